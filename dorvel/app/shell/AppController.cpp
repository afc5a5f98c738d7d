/*
 * Ties one window's track model, player, loader, screen and menus together through the callbacks
 * that wire() and wireMenu() install. A file enters through open(): a measurement the screen has
 * stored goes straight to measured(), otherwise the loader measures the file and calls measured()
 * with the outcome, which loads the player and sets the report. Buttons, menu items and keys act
 * on the player, and followPlayhead() copies its position into the model. Changes in the model
 * come back through the listener methods, which set the deck's voice or store the wave view.
 * showPlayingNow() starts and stops the timer that moves the playhead.
 */
#include "dorvel/app/shell/AppController.h"

#include "appkit/KitWords.h"
#include "brimvale/desk/OpenErrorWords.h"
#include "core/measure/AudioFormats.h"
#include "core/measure/NormalizationPolicy.h"
#include "dorvel/app/SettingsFile.h"
#include "dorvel/app/SettingsLanguage.h"
#include "dorvel/app/WaveViewSettings.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/widgets/OutputSelector.h"

namespace tamblet::dorvel
{
namespace
{
constexpr int playheadHz = 30;
constexpr double skipSeconds = 5.0;

// The length goes along because a string_view need not end in a zero byte.
juce::String utf8 (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

// Looks the key up at each call, so a text is in the language set at that moment; a string already
// handed out does not change with the language.
juce::String words (std::string_view key)
{
    return i18n::Phrasebook::instance().words (key);
}

/** Space and the arrows count only on their own: with Shift, Ctrl or Alt they belong to
    someone else's shortcut. */
bool isPlainKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
}
} // namespace

juce::String audioFilePatterns()
{
    // The same registration as the readers', so MP3 and Opus are offered too.
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    // The patterns come joined by semicolons, the form juce::FileChooser takes as its filter.
    return formats.getWildcardForAllFormats();
}

vantrel::appkit::UpdateChecker::Config checkerConfig (const AppFace& face, std::function<juce::PropertiesFile*()> settings)
{
    auto config = vantrel::appkit::updateCheckerConfig (face, "1.0.0", std::move (settings), utf8 (face.updateSite));
    // Assigned in every case, so a face without a request maker leaves this empty whatever the
    // kit's function had put there.
    config.makeRequest = face.updateRequest;
    return config;
}

vantrel::appkit::VersionBadge::Config aboutConfig (const AppFace& face, const vantrel::session::BuildInfo& build,
                                                   UsageConsent* consent)
{
    vantrel::appkit::VersionBadge::Config config;
    // Only the ProductCard part of the face goes in here; the page, the logo and the components
    // are taken one by one below.
    config.productCard = static_cast<const vantrel::appkit::ProductCard&> (face);
    config.productPage = utf8 (face.productPage);
    // A face without a logo gets a painter that draws nothing, so the panel can call productMark
    // without checking it.
    config.productMark = face.paintLogo ? face.paintLogo : [] (juce::Graphics&, float, float, float) {};
    config.commit = utf8 (build.commit);
    config.buildTime = static_cast<std::int64_t> (build.builtAt);
    config.dirty = build.dirty;
    config.channel = utf8 (build.channel);
    config.osName = juce::SystemStats::getOperatingSystemName().replace ("Mac OSX", "macOS");
    config.architecture = "x86_64";
    // The rows keep the order of the face's list. A name the build information does not know still
    // gets its row, with the "aboutUnknown" words as its version and no commit or kind.
    for (const std::string& name : face.components)
    {
        vantrel::appkit::VersionBadge::ComponentRow row;
        row.name = utf8 (name);
        if (const auto* part = build.component (name))
        {
            row.version = utf8 (part->version);
            row.commit = utf8 (part->commit);
            row.kind = utf8 (part->pinning);
        }
        else
            row.version = words ("aboutUnknown");
        config.components.push_back (std::move (row));
    }
    // The row's two functions keep the bare pointer, so the consent must outlive whatever holds
    // this configuration. Any state other than yes reads as switched off.
    if (consent != nullptr && face.offerUsageData && ! face.web)
        config.usageRow = vantrel::appkit::VersionBadge::UsageRow {
            words ("rowUsageData"), words ("usageDataTip"),
            [consent] { return consent->state() == UsageConsent::State::yes; },
            [consent] (bool send) { consent->set (send); } };
    return config;
}

void toggleFullScreen (juce::Component& component)
{
    // The search begins at the parent, so a window passed in as `component` is not itself
    // switched.
    if (auto* window = component.findParentComponentOfClass<juce::ResizableWindow>())
        window->setFullScreen (! window->isFullScreen());
}

// Members are built in the order the header declares them, and later ones take earlier ones: the
// loader and the model take the services, the consent and the player take the settings file, the
// sharing takes the dialog, and the menu takes the content's screen. Moving a declaration in the
// header can hand a constructor something that is not built yet.
AppController::AppController (AppFace appFace, Player::DeviceTypes deviceTypes)
    : face (std::move (appFace)),
      services (streamingServices()),
      model (services),
      settings (openSettingsFile (utf8 (face.productName), utf8 (face.makerName))),
      checker (checkerConfig (face, [this] { return settings.get(); })),
      consent (*settings),
      audio (*settings, std::move (deviceTypes)),
      loader (sources, services),
      appContent (model, checker, face),
      sharing (model, appContent, face, confirm, *this),
      appMenu (menuOptions (face, appContent.screen()))
{
    addAndMakeVisible (appContent);
    bar = std::make_unique<WindowMenuBar> (appMenu, appContent.header());
    addAndMakeVisible (*bar);
    // JUCE asks a component's key listeners before its own keyPressed(), so a menu shortcut wins
    // over the keys handled there.
    addKeyListener (appMenu.commands.getKeyMappings());

    // The stored wave view and language are put in place before this object listens to the model
    // and the phrasebook, so restoring them does not come back as a change to be written again.
    model.setWaveView (readWaveView (*settings));
    i18n::Phrasebook::instance().setLanguage (settingsLanguage (*settings));
    // languageChanged() is not registered yet, so the kit's language has to be set by hand this
    // once.
    vantrel::appkit::setKitLanguage (kitCode());

    auto& screen = appContent.screen();
    screen.useSettings (*settings);
    if (! face.web)
        screen.useConsent (consent);

    model.listeners().add (this);
    i18n::Phrasebook::instance().addListener (this);
    wire();

    setWantsKeyboardFocus (true);
    // Comes after the bar exists, because setting the size runs resized(), which places the bar
    // and the content. A face 600 px high gives a controller of 624 px.
    setSize (face.width, face.height + (bar != nullptr ? menuBarHeight : 0));
}

AppController::~AppController()
{
    stopTimer();
    // The mappings belong to appMenu, which is destroyed before the Component base that keeps the
    // list of key listeners.
    removeKeyListener (appMenu.commands.getKeyMappings());
    // The phrasebook is shared and not owned here; left registered, it would call a destroyed
    // controller at the next change of language.
    i18n::Phrasebook::instance().removeListener (this);
    model.listeners().remove (this);
    // A chooser still open must not call back into what is being taken down.
    chooser.reset();
    // The content is declared after the player and so goes first; a change the player reported
    // after that would reach showPlayingNow() and a destroyed content.
    audio.onChange = nullptr;
}

void AppController::open (const juce::File& file)
{
    audio.stop();
    // Whatever was being measured is superseded, also when the new file needs no measuring.
    loader.cancel();

    // A stored measurement is wrapped as a successful outcome, so it takes the same way through
    // measured() as a fresh one.
    if (auto stored = appContent.screen().storedMeasurement (file))
    {
        MeasureOutcome outcome;
        outcome.measured = std::move (stored);
        measured (file, std::move (outcome));
        return;
    }

    // A source name that is not empty marks a measurement under way: the menu's canClose and
    // closeTrack() both read it, and measured() empties it again.
    model.setSource (file.getFileName().toStdString());
    loader.measure (
        file,
        [this] (juce::File measuredFile, MeasureOutcome outcome) { measured (measuredFile, std::move (outcome)); },
        [this] (juce::File, Measured partial) { model.setPartial (std::move (partial)); });
}

void AppController::measured (const juce::File& file, MeasureOutcome outcome)
{
    // Emptied before the outcome is looked at, so a failed measurement ends the measuring state
    // too.
    model.setSource ("");
    if (outcome.measured.has_value())
    {
        // The player gets the file before the model gets the report, because reportChanged() sets
        // the voice of the current deck, which should by then hold the new file.
        const auto error = audio.load (file);
        model.setReport (std::move (*outcome.measured));
        appContent.showPlaying (false);
        // A file that was measured but that the player cannot load still shows its report; the
        // dialog tells only why it will not play.
        if (error.isNotEmpty())
            confirm.ask (*this, okMessage (file.getFileName(), error), {}, {});
        return;
    }
    const auto text = brimvale::openErrorWords (outcome, utf8 (sources.readableFormats()));
    confirm.ask (*this, okMessage (file.getFileName(), text), {}, {});
}

void AppController::chooseFile()
{
    const auto title = words ("openAudioFileTitle");
    const auto patterns = audioFilePatterns();
    // The answer can come long after this call, so the controller is held by a SafePointer and
    // checked first. A cancelled chooser gives an empty file, which is ignored.
    auto done = [safe = juce::Component::SafePointer<AppController> (this)] (juce::File result)
    {
        if (safe != nullptr && result != juce::File() && result.existsAsFile())
            safe->open (result);
    };
    if (launchChooser)
    {
        launchChooser (title, patterns, std::move (done));
        return;
    }
    // Kept as a member because the dialog lives only as long as its FileChooser; a local one would
    // be gone before the user could answer.
    chooser = std::make_unique<juce::FileChooser> (title, juce::File(), patterns, true, false, nullptr);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [done] (const juce::FileChooser& chosen) { done (chosen.getResult()); });
}

void AppController::followPlayhead()
{
    // Without a report the position stays as it is, so a late call after closeTrack() moves
    // nothing.
    if (model.report().has_value())
        model.setPosition (audio.currentDeck().transport().getCurrentPosition());
}

void AppController::showAbout()
{
    // The old badge's panel is closed before the badge that opened it is replaced.
    if (badge != nullptr)
        badge->closeAbout();
    // Built afresh for each About, so the panel's words are in the present language. The badge is
    // declared after the consent and is destroyed before it, which keeps the pointer in the usage
    // row valid.
    badge = std::make_unique<vantrel::appkit::VersionBadge> (checker, aboutConfig (face, vantrel::session::buildInfo(),
                                                                                    face.web ? nullptr : &consent),
                                                             "Standalone");
    badge->showAbout (*this);
}

void AppController::windowShown()
{
    // A start that could not read whether the user turned the look-ups off looks for none.
    if (knowsChoice (*settings, settingsKey::updateAutoCheck))
        checker.maybeAutoCheck ({});
    appContent.screen().askUsage();
}

bool AppController::keyPressed (const juce::KeyPress& key)
{
    // The dialog gets each key first, then the screen, and only what both leave reaches the
    // playback keys. Returning false passes the key on to the parent components.
    if (confirm.handleKey (key))
        return true;
    if (appContent.screen().handleKey (key))
        return true;
    if (! isPlainKey (key))
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey)
    {
        togglePlay();
        return true;
    }
    if (code == juce::KeyPress::leftKey)
        audio.skip (-skipSeconds);
    else if (code == juce::KeyPress::rightKey)
        audio.skip (skipSeconds);
    else if (code == juce::KeyPress::homeKey)
        audio.seek (0.0);
    else
        return false;
    // Reached by the arrows and Home only. While nothing plays no timer runs, so the new position
    // has to be copied into the model here.
    followPlayhead();
    return true;
}

void AppController::resized()
{
    int top = 0;
    if (bar != nullptr)
    {
        // Keeps the content's height from going below zero: in a height of 10 px the bar takes all
        // 10 and the content gets 0.
        top = std::min (menuBarHeight, getHeight());
        bar->setBounds (0, 0, getWidth(), top);
    }
    appContent.setBounds (0, top, getWidth(), getHeight() - top);
}

// Painted over the children because the content covers the area under the menu bar and would hide
// a highlight drawn in paint().
void AppController::paintOverChildren (juce::Graphics& g)
{
    if (! dragHover)
        return;
    const juce::Colour accent (face.accent);
    g.fillAll (accent.withAlpha (0.12f));
    g.setColour (accent);
    g.drawRect (getLocalBounds(), 3);
}

// Accepts exactly one existing file; several files at once or a folder are refused.
bool AppController::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A relative path names no file here (and juce::File insists on absolute ones).
    return files.size() == 1 && juce::File::isAbsolutePath (files[0]) && juce::File (files[0]).existsAsFile();
}

void AppController::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void AppController::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void AppController::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the drag without a fileDragExit(), so the highlight is taken away here as well.
    dragHover = false;
    repaint();
    // Asked again because the file may have gone since the drag came in.
    if (isInterestedInFileDrag (files))
        open (juce::File (files[0]));
}

void AppController::wire()
{
    auto& transport = appContent.transport();
    transport.onToStart = [this]
    {
        audio.seek (0.0);
        followPlayhead();
    };
    transport.onBack = [this]
    {
        audio.skip (-skipSeconds);
        followPlayhead();
    };
    transport.onStop = [this]
    {
        audio.stop();
        followPlayhead();
    };
    transport.onPlay = [this] { togglePlay(); };
    transport.onForward = [this]
    {
        audio.skip (skipSeconds);
        followPlayhead();
    };
    transport.onOpen = [this] { chooseFile(); };

    auto& screen = appContent.screen();
    screen.onSeek = [this] (double seconds)
    {
        audio.seek (seconds);
        followPlayhead();
    };
    screen.onChooseFile = [this] { chooseFile(); };
    screen.onOpen = [this] (const juce::File& file) { open (file); };
    // The file's name becomes clickable only when the screen keeps projects, since the click opens
    // its recent list at the name's place.
    if (screen.hasProjects())
        appContent.setAction ([this] (juce::Rectangle<int> anchor) { appContent.screen().toggleRecent (anchor); });
    screen.onTogglePlay = [this] { togglePlay(); };
    screen.onStop = [this]
    {
        audio.stop();
        followPlayhead();
    };
    screen.onCloseTrack = [this] { closeTrack(); };
    screen.onPlayFile = [this] (const juce::File& file, double gainDb, double seconds) { playFile (file, gainDb, seconds); };
    screen.isPlaying = [this] { return audio.currentDeck().transport().isPlaying(); };

    appContent.onAbout = [this] { showAbout(); };
    appContent.onOutput = [this] { showOutputSelector (confirm, *this, audio.audioDevices()); };
    appContent.onFullScreen = [this] { toggleFullScreen (*this); };
    appContent.onShare = [this] { sharing.showMenu (appContent.shareButton(), &appContent.header().menuLook()); };
    screen.onReportItem = [this] (ReportItem item) { sharing.share (item); };
    appContent.onTitle = [this] (const juce::String& title)
    {
        // Until the controller sits in a window there is nothing to name, and the title is
        // dropped.
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            window->setName (title);
    };
    audio.onChange = [this] { showPlayingNow(); };

    wireMenu();
}

void AppController::wireMenu()
{
    appMenu.setPopupLook (&appContent.header().menuLook());
    appMenu.reportReady = [this] { return model.report().has_value(); };
    // Off while a file is being measured, even when an earlier track's report is still shown.
    appMenu.canClose = [this] { return model.report().has_value() && model.source().empty(); };
    appMenu.hasProject = [this] { return appContent.screen().hasOpenProject(); };
    appMenu.isFullScreen = [this]
    {
        auto* window = findParentComponentOfClass<juce::ResizableWindow>();
        return window != nullptr && window->isFullScreen();
    };
    appMenu.recentProjects = [this] { return appContent.screen().recentFiles (10); };
    appMenu.onOpen = [this] { chooseFile(); };
    appMenu.onOpenRecent = [this] (juce::File file) { open (file); };
    appMenu.onAllProjects = [this] { appContent.screen().showAllProjects(); };
    // The menu passes a plain number, which must be the value of a ReportItem.
    appMenu.onReport = [this] (int item) { sharing.share (static_cast<ReportItem> (item)); };
    appMenu.onClose = [this] { closeTrack(); };
    appMenu.onClearProject = [this] { appContent.screen().askClearProject(); };
    appMenu.onDeleteProject = [this] { appContent.screen().askDeleteProject(); };
    // Asks the application to quit instead of ending it, so the application can still refuse or
    // tidy up first.
    appMenu.onQuit = []
    {
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
    };
    appMenu.onFullScreen = [this] { toggleFullScreen (*this); };
    appMenu.onProductPage = [this]
    {
        const auto page = appMenu.options().productPage;
        if (page.isNotEmpty())
            juce::URL (page).launchInDefaultBrowser();
    };
    appMenu.onOtherProducts = [this]
    {
        const auto page = appMenu.options().otherProducts;
        if (page.isNotEmpty())
            juce::URL (page).launchInDefaultBrowser();
    };
    appMenu.onKeys = [this] { appContent.screen().showKeys (appMenu.shortcuts()); };
    appMenu.onAbout = [this] { showAbout(); };
}

void AppController::applyServiceVoice()
{
    // Such a screen sets the deck's voice itself; setting it here too would overwrite its choice.
    if (appContent.screen().handlesListening())
        return;
    // Null when the chosen service has no reading; the deck then gets 0 dB and no limiter.
    const Verdict* row = model.chosenServiceReading();
    const double gainDb = row != nullptr ? row->gainDb : 0.0;
    const bool limiting = row != nullptr && row->upward == Upward::withLimiter;
    // For example, a reading of -3.2 dB whose `upward` is not withLimiter, with listen() at 1,
    // gives set (-3.2, false, true, false).
    audio.currentDeck().voice().set (gainDb, limiting, model.listen() == 1, false);
}

void AppController::playFile (const juce::File& file, double gainDb, double seconds)
{
    // The last setting is on only for a gain other than zero: -2.5 dB gives { -2.5, false, true },
    // and 0 dB gives { 0, false, false }.
    const auto error = audio.switchFile (file, seconds, VoiceSettings { gainDb, false, gainDb != 0.0 });
    if (error.isNotEmpty())
        return;
    showPlayingNow();
}

void AppController::togglePlay()
{
    // False means there is no output to play through; the dialog's first button then leads to the
    // output selector.
    if (audio.togglePlay())
        return;
    confirm.ask (*this,
                 choiceMessage (words ("noOutputTitle"), words ("noOutputMessage"), words ("noOutputChoose"),
                                words ("ok")),
                 [this] { showOutputSelector (confirm, *this, audio.audioDevices()); }, {});
}

void AppController::closeTrack()
{
    // A file still being measured is closed too: its report must not come back afterwards.
    if (! model.source().empty())
    {
        // Closing while a second file is measured over an open track drops both: the measurement
        // here, the open track below.
        loader.cancel();
        model.setSource ("");
    }
    audio.unloadAll();
    appContent.showPlaying (false);
    model.clear();
}

void AppController::showPlayingNow()
{
    const bool playing = audio.currentDeck().transport().isPlaying();
    appContent.showPlaying (playing);
    // Runs before the timer may stop, so the place where playback ended is still shown. A timer
    // already running is left alone, as starting it again would reset its interval.
    followPlayhead();
    // The playhead moves only while something plays; a stopped program is not woken for it.
    if (playing && ! isTimerRunning())
        startTimerHz (playheadHz);
    else if (! playing)
        stopTimer();
}

void AppController::timerCallback()
{
    // A track that reaches its end stops without a button being pressed; the next tick, some 33 ms
    // later at most, sees it, and showPlayingNow() then shows pause and stops the timer.
    if (audio.currentDeck().transport().isPlaying())
        followPlayhead();
    else
        showPlayingNow();
}

// A new report can bring another gain for the same chosen service, so the voice is set again, as
// it is after a change of service or of listening.
void AppController::reportChanged()
{
    applyServiceVoice();
}

void AppController::serviceChanged()
{
    applyServiceVoice();
}

void AppController::listenChanged()
{
    applyServiceVoice();
}

void AppController::waveViewChanged()
{
    writeWaveView (*settings, model.waveView());
    // Writes the file at once instead of leaving the change to a later save.
    settings->saveIfNeeded();
}

void AppController::languageChanged()
{
    // The kit keeps a language of its own and would otherwise go on showing its words in the old
    // one.
    vantrel::appkit::setKitLanguage (kitCode());
    putSettingsLanguage (*settings, i18n::Phrasebook::instance().language());
}

juce::String AppController::kitCode()
{
    const auto code = i18n::languageCode (i18n::Phrasebook::instance().language());
    // The length is passed because the code need not end in a zero byte; this constructor expects
    // plain ASCII characters.
    return juce::String (code.data(), code.size());
}
} // namespace tamblet::dorvel
