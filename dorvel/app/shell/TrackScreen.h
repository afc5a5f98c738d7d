#pragma once

#include "core/measure/Measurer.h"
#include "dorvel/app/UsageConsent.h"
#include "dorvel/app/shell/ReportItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tamblet::dorvel
{
/** A product's main screen as the shell sees it: the shell places it in the window's content,
    fills its callbacks, and calls the operations below, each of which a product overrides when it
    offers it. Without an override an operation does nothing, answers false, null, none or an
    empty list. Message thread only. */
class TrackScreen : public juce::Component
{
public:
    /** A project the screen offers in the window's Recent menu. */
    struct RecentFile
    {
        juce::String label;
        /** Handed back when the item is chosen. */
        juce::File file;
        /** Shown ticked: the project that is open. */
        bool current = false;
    };

    /** A keyboard shortcut as the keys sheet lists it: the key's description and the command's
        name. */
    using Shortcut = std::pair<juce::String, juce::String>;

    // What the shell does for the screen; an empty callback does nothing and answers false.
    /** Moves the playhead to a time in seconds. */
    std::function<void (double seconds)> onSeek;
    /** Lets the user choose a file to open. */
    std::function<void()> onChooseFile;
    /** Opens a file. */
    std::function<void (const juce::File&)> onOpen;
    /** Plays another file in place of the current one, `gainDb` louder, from `seconds`. */
    std::function<void (const juce::File&, double gainDb, double seconds)> onPlayFile;
    /** Whether the player's heard deck plays. */
    std::function<bool()> isPlaying;
    std::function<void()> onTogglePlay;
    std::function<void()> onStop;
    /** Takes the report out of the program. */
    std::function<void (ReportItem)> onReportItem;
    /** Closes the open track. */
    std::function<void()> onCloseTrack;
    /** Opens the about panel. */
    std::function<void()> onAbout;

    /** Whether the screen sets the player's service voice itself (the shell's own step is then
        skipped). */
    virtual bool handlesListening() { return false; }
    /** The strip the screen shows in the window's header when the product owns the header; asked
        once. */
    virtual juce::Component* headerComponent() { return nullptr; }
    /** Shows play or pause. */
    virtual void showPlaying (bool playing) { juce::ignoreUnused (playing); }
    /** The screen's own keys, asked before the shell's; true when it took the key. */
    virtual bool handleKey (const juce::KeyPress& key)
    {
        juce::ignoreUnused (key);
        return false;
    }
    /** A measurement of the file the screen already keeps, shown in place of measuring it again. */
    virtual std::optional<Measured> storedMeasurement (const juce::File& file)
    {
        juce::ignoreUnused (file);
        return std::nullopt;
    }
    /** Whether the screen works with projects (the menus then offer them). */
    virtual bool hasProjects() { return false; }
    /** Opens or closes the recent-projects panel beside the anchor (screen coordinates). */
    virtual void toggleRecent (juce::Rectangle<int> anchor) { juce::ignoreUnused (anchor); }
    /** Opens the recent-projects panel. */
    virtual void showAllProjects() {}
    /** The newest projects, at most `maxCount`. */
    virtual std::vector<RecentFile> recentFiles (int maxCount)
    {
        juce::ignoreUnused (maxCount);
        return {};
    }
    /** Whether a project is open. */
    virtual bool hasOpenProject() { return false; }
    /** Whether the screen has a keyboard-shortcuts sheet. */
    virtual bool hasKeysSheet() { return false; }
    /** Shows the keyboard-shortcuts sheet with these rows. */
    virtual void showKeys (const std::vector<Shortcut>& shortcuts) { juce::ignoreUnused (shortcuts); }
    /** Asks whether to clear the open project, and clears it. */
    virtual void askClearProject() {}
    /** Asks whether to delete the open project, and deletes it. */
    virtual void askDeleteProject() {}
    /** The program's version text; `newerRelease` tells whether a newer one is out. Given at
        first and again whenever a check changed that answer. */
    virtual void setVersion (juce::String text, std::function<bool()> newerRelease)
    {
        juce::ignoreUnused (text, newerRelease);
    }
    /** The settings file, which outlives the screen; given once. */
    virtual void useSettings (juce::PropertiesFile& settings) { juce::ignoreUnused (settings); }
    /** The usage consent, which outlives the screen; given once, never in the web form. */
    virtual void useConsent (UsageConsent& consent) { juce::ignoreUnused (consent); }
    /** Asks for the usage-data consent when it was never given. */
    virtual void askUsage() {}
};
} // namespace tamblet::dorvel
