#pragma once

#include "appkit/IconButton.h"
#include "appkit/ProductHeader.h"
#include "appkit/UpdateChecker.h"
#include "appkit/VersionStamp.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/app/shell/AppFace.h"
#include "dorvel/app/shell/TrackScreen.h"
#include "dorvel/widgets/FileLine.h"
#include "dorvel/widgets/GlyphButton.h"
#include "dorvel/widgets/KeptWords.h"
#include "dorvel/widgets/TipKeeper.h"
#include "dorvel/widgets/TipLook.h"
#include "dorvel/widgets/TransportBar.h"
#include "dorvel/widgets/WaveViewBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tamblet::dorvel
{
/** What the user sees of the main window under its menu bar: the product header with the brand
    mark, the product's own screen, and, as the face asks, the transport bar, the file line, the
    wave view bar and the share, full-screen and sound-output buttons. It keeps the window title
    in step with the open track and hands the product's screen the version text. It only shows and
    reports: every button calls one of the callbacks its owner sets. Message thread only. */
class AppContent : public juce::Component, private TrackModel::Listener, private juce::ChangeListener
{
public:
    // What the content's parts ask of its owner; an empty callback does nothing.
    /** Sets the window title. */
    std::function<void (const juce::String&)> onTitle;
    /** Opens the about panel. */
    std::function<void()> onAbout;
    /** Switches full screen on or off. */
    std::function<void()> onFullScreen;
    /** Lets the user choose the sound output. */
    std::function<void()> onOutput;
    /** Opens the report menu. */
    std::function<void()> onShare;

    /** The content of the face's window over `model`, which must outlive it; the product's screen
        comes from the face's content factory, which every face carries (std::logic_error when it
        has none or makes nothing). Its size is the face's window size. */
    AppContent (TrackModel& model, vantrel::appkit::UpdateChecker& checker, const AppFace& face);
    ~AppContent() override;

    AppContent (const AppContent&) = delete;
    AppContent& operator= (const AppContent&) = delete;

    /** Shows play or pause on the transport bar and on the product's screen. */
    void showPlaying (bool playing);

    /** The version stamp the header shows unless the product brings its own header. */
    vantrel::appkit::VersionStamp& versionStamp() noexcept { return stamp; }

    /** Makes `action` what a click on the open file's name does, in the transport bar and in the
        file line (it receives the name's area in screen coordinates), and lays the strip out
        again. */
    void setAction (std::function<void (juce::Rectangle<int>)> action);

    /** Places the transport bar, the file line and the wave view bar in the header's strip beside
        the brand plate; nothing with the product's taller header or without a header. */
    void layoutStrip();

    TrackScreen& screen() noexcept { return *productScreen; }
    TransportBar& transport() noexcept { return transportBar; }
    /** The separate file line; null when the face shows none. */
    FileLine* fileLine() noexcept { return fileNameLine.get(); }
    /** The wave view bar; null when the face shows none. */
    WaveViewBar* waveViewBar() noexcept { return waveBar.get(); }
    vantrel::appkit::chrome::ProductHeader& header() noexcept { return productHeaderStrip; }
    juce::Component& shareButton() noexcept { return share; }
    GlyphButton& outputButton() noexcept { return output; }
    /** What the product's screen shows in the taller header; null when it shows nothing there. */
    juce::Component* screenHeader() noexcept { return screenStrip; }
    /** Whether the product's screen may offer its own option (off in the web form); the screen
        reads it once it is placed in the content. */
    bool screenOption() const noexcept { return screenOptionAllowed; }
    /** The tooltip window's keeper: the window is there only while the pointer moves over the
        content, and a while after. */
    const TipKeeper& tipKeeper() const noexcept { return tips; }

    void resized() override;

private:
    void reportChanged() override;
    /** Hands the product's screen the version again: the checker's answer about a newer release
        changed. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The width of the stamp's slot: its short text, and room for the dot when it shows. */
    int stampWidth() const;

    TrackModel* model;
    /** The checker whose answers the product's screen is given; null when the screen shows no
        version. */
    vantrel::appkit::UpdateChecker* versionChecker = nullptr;
    juce::String appName;
    juce::String productName;
    bool productHeader;
    bool fileInTitle;
    bool web;
    bool screenOptionAllowed;
    vantrel::appkit::chrome::ProductHeader productHeaderStrip;
    TransportBar transportBar;
    std::unique_ptr<WaveViewBar> waveBar;
    std::unique_ptr<FileLine> fileNameLine;
    vantrel::appkit::VersionStamp stamp;
    GlyphButton share { 7, "share" };
    vantrel::appkit::IconButton fullScreen { 8 };
    GlyphButton output { 8, "output" };
    std::unique_ptr<TrackScreen> productScreen;
    juce::Component* screenStrip = nullptr;
    bool screenFillsContent;
    i18n::KeptWords words;
    TipLook tipLook;
    TipKeeper tips { *this, tipLook, 600 };
};

/** Lays the content out again a little later on the message thread: the content, then every
    component below it, depth first, each repainted, so that every text takes its room in a new
    language. Nothing happens when the content is gone by then. */
void postToContent (AppContent& content);

/** The version as the program shows it: "v" and the version up to its first dash ("0.0.0" when
    that leaves nothing), with a "+" unless it is a release, exactly three groups of 1 to 6
    digits ("1.0.0" gives "v1.0.0", "1.0.0-beta" "v1.0.0+", "1.0" "v1.0+"). A leading "v" or "V"
    and surrounding blanks are allowed. */
juce::String versionText (const juce::String& version);

/** The version text of the checker's running version. */
juce::String versionText (const vantrel::appkit::UpdateChecker& checker);
} // namespace tamblet::dorvel
