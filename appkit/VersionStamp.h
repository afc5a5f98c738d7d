#pragma once

#include "appkit/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantrel::appkit
{
/** The small version label at the right of the window header: "v" and the running version,
    followed, when there is room, by " · " and the program's format word. A dot in front of it
    says that a newer release is known, asked again whenever the checker tells of a changed
    answer; a click calls `onClick`. Message thread only. */
class VersionStamp final : public juce::Component,
                           public juce::SettableTooltipClient,
                           private juce::ChangeListener
{
public:
    /** Answers whether a release newer than the running version is known. */
    using NewerTest = std::function<bool()>;

    /** The stamp of the checker's running version, asking the checker about newer releases again
        each time it tells of a changed answer; the checker must outlive the stamp. */
    VersionStamp (UpdateChecker& checker, const juce::String& formatWord);

    /** The stamp of `version` (as the checker's configuration gives it) that asks `newerTest`,
        which may be empty (never newer), now and at each `askAgain`: its texts built, the
        pointing-hand cursor and the tooltip of the first answer. */
    VersionStamp (const juce::String& version, NewerTest newerTest, const juce::String& formatWord);
    /** Stops listening to the checker. */
    ~VersionStamp() override;

    VersionStamp (const VersionStamp&) = delete;
    VersionStamp& operator= (const VersionStamp&) = delete;

    /** Called when a click is released within the stamp; empty at first. */
    std::function<void()> onClick;

    /** The typeface the text is drawn in; null (the default) takes JUCE's default font. Repaints. */
    void setTypeface (juce::Typeface::Ptr typeface);
    /** The letter-spacing as a share of the font height (0 at first, below 0 counts as 0). Repaints. */
    void setTracking (float tracking);
    /** The text's colour at rest (0x6bffffff at first). Repaints. */
    void setRestColour (juce::Colour colour);
    /** The text's colour under the mouse (0xffd8d8d8 at first). Repaints. */
    void setHoverColour (juce::Colour colour);
    /** The newer-release dot's colour (0xffff8a3d at first). Repaints. */
    void setDotColour (juce::Colour colour);

    /** The text's font: the typeface at 11 px, or the default font at 11 px without one. */
    juce::Font font() const;
    /** The width `text` takes when drawn: its glyphs in `font` and the tracking between them. */
    float preferredWidth (const juce::String& text) const;

    /** "v" and the version up to its first dash ("0.0.0" when that leaves nothing), with a "+"
        unless the version is exactly three groups of 1 to 6 digits ("1.0.0" gives "v1.0.0",
        "1.0.0-3-g1a2b3c4" "v1.0.0+"); a leading "v" or "V" and surrounding blanks are allowed. */
    const juce::String& shortText() const noexcept { return shortLabel; }
    /** The short text, " · " and the format word: what shows when the stamp is wide enough. */
    const juce::String& longText() const noexcept { return longLabel; }
    /** The last answer about a newer release. */
    bool hasNewer() const noexcept { return newer; }

    /** Asks about a newer release; a changed answer changes the tooltip and the dot, lays the
        parent out again and repaints. */
    void askAgain();

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** The tooltip while a newer release is known. */
    static constexpr const char* newerTooltip = "A newer release is available. Click for version and updates";
    /** The tooltip otherwise. */
    static constexpr const char* plainTooltip = "Version, build stamp and updates";

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    UpdateChecker* followed = nullptr;
    NewerTest newerTest;
    juce::String shortLabel, longLabel;
    juce::Typeface::Ptr face;
    float letterSpacing = 0.0f;
    juce::Colour restColour { 0x6bffffff }, hoverColour { 0xffd8d8d8 }, dotColour { 0xffff8a3d };
    bool newer = false;
    bool hovered = false;
};
} // namespace vantrel::appkit
