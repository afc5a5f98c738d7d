#pragma once

#include "appkit/UpdateChecker.h"
#include "appkit/VersionBadge.h"
#include "core/jobs/BuildInfo.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/measure/Measurer.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/StreamingService.h"
#include "dorvel/app/TrackLoader.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/app/UsageConsent.h"
#include "dorvel/app/shell/AppContent.h"
#include "dorvel/app/shell/AppFace.h"
#include "dorvel/app/shell/AppMenu.h"
#include "dorvel/app/shell/Sharing.h"
#include "dorvel/app/shell/WindowMenuBar.h"
#include "dorvel/audio/Player.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/ConfirmDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tamblet::dorvel
{
/** What fills the main window and runs the shell: it owns the settings file, the track model,
    the player, the track loader, the content with the product's screen, the dialog, the report
    sharing and the window's menus; it opens and measures files, keeps the model and the player in
    step, and routes the keys and every callback of the content, the screen and the menus.
    Message thread only. */
class AppController final : public juce::Component,
                            public juce::FileDragAndDropTarget,
                            private juce::Timer,
                            private TrackModel::Listener,
                            private i18n::Phrasebook::Listener
{
public:
    /** The height of the window's menu bar, in px. */
    static constexpr int menuBarHeight = 24;

    /** Lets the user choose a file under the title among the patterns, and hands the result (no
        file when cancelled) to `done`. */
    using ChooserLauncher = std::function<void (const juce::String& title, const juce::String& patterns,
                                                std::function<void (juce::File)> done)>;

    /** Builds everything for the face; the player's devices come from `deviceTypes` when it is
        set (the tests' own), else JUCE's. */
    explicit AppController (AppFace face, Player::DeviceTypes deviceTypes = {});
    ~AppController() override;

    AppController (const AppController&) = delete;
    AppController& operator= (const AppController&) = delete;

    /** Opens a file: stops the player, then shows the screen's stored measurement of it at once,
        or measures it, the partial reports reaching the model on the way. */
    void open (const juce::File& file);
    /** Takes the outcome of measuring a file: the report and the player's file, or a dialog
        titled with the file's name that says why it failed, the model keeping what it had. */
    void measured (const juce::File& file, MeasureOutcome outcome);
    /** Lets the user choose an audio file of a format the program reads, and opens it. */
    void chooseFile();
    /** Moves the model's position to the heard deck's while a report is shown. */
    void followPlayhead();
    /** The playhead is being followed 30 times a second: only while the heard deck plays. */
    bool followsPlayhead() const noexcept { return isTimerRunning(); }
    /** Opens the about panel over the controller: a new badge on the update checker, filled from
        the face, the build information and the usage consent. */
    void showAbout();

    /** Called once by the window once it shows: the automatic update check runs when it is due,
        then the screen may ask for the usage consent. */
    void windowShown();

    /** Shows the file chooser; the system's own dialog unless the owner sets another (the tests
        answer it themselves). */
    ChooserLauncher launchChooser;

    TrackModel& trackModel() noexcept { return model; }
    Player& player() noexcept { return audio; }
    AppContent& content() noexcept { return appContent; }
    ConfirmDialog& dialog() noexcept { return confirm; }
    AppMenu& menu() noexcept { return appMenu; }
    /** The window's menu bar; null when there is none. */
    WindowMenuBar* menuBar() noexcept { return bar.get(); }
    juce::PropertiesFile& settingsFile() noexcept { return *settings; }
    vantrel::appkit::UpdateChecker& updateChecker() noexcept { return checker; }
    /** The badge of the last About; null before the first. */
    vantrel::appkit::VersionBadge* versionBadge() noexcept { return badge.get(); }
    const AppFace& appFace() const noexcept { return face; }

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void wire();
    void wireMenu();
    /** Sets the heard deck's service voice from the chosen service, unless the screen does. */
    void applyServiceVoice();
    void playFile (const juce::File& file, double gainDb, double seconds);
    /** Plays or pauses; when nothing can play for want of an output, says so and offers the
        output selector. */
    void togglePlay();
    void closeTrack();
    void showPlayingNow();

    void timerCallback() override;
    void reportChanged() override;
    void serviceChanged() override;
    void listenChanged() override;
    void waveViewChanged() override;
    void languageChanged() override;
    /** The code of the words' language, which the kit's own words follow. */
    static juce::String kitCode();

    AppFace face;
    JuceSourceFactory sources;
    std::vector<StreamingService> services;
    TrackModel model;
    std::unique_ptr<juce::PropertiesFile> settings;
    vantrel::appkit::UpdateChecker checker;
    UsageConsent consent;
    Player audio;
    TrackLoader loader;
    AppContent appContent;
    ConfirmDialog confirm;
    Sharing sharing;
    AppMenu appMenu;
    std::unique_ptr<WindowMenuBar> bar;
    std::unique_ptr<vantrel::appkit::VersionBadge> badge;
    std::unique_ptr<juce::FileChooser> chooser;
    bool dragHover = false;
};

/** The update checker's configuration for the face: version 1.0.0, the face's site and, when the
    face has one, its request maker. */
vantrel::appkit::UpdateChecker::Config checkerConfig (const AppFace& face, std::function<juce::PropertiesFile*()> settings);

/** What the about panel shows of the program: the face's card, page, logo and parts, the build
    information, the system line, and the usage-data choice when there is a consent, the face
    offers it and is not the web form. */
vantrel::appkit::VersionBadge::Config aboutConfig (const AppFace& face, const vantrel::session::BuildInfo& build,
                                                   UsageConsent* consent);

/** The file patterns of every audio format the program reads ("*.wav;*.mp3;…"). */
juce::String audioFilePatterns();

/** Switches the first window around `component` in or out of full screen; nothing without one. */
void toggleFullScreen (juce::Component& component);
} // namespace tamblet::dorvel
