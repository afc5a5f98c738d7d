/*
 * Runs the desktop shell whole, with real windows, controllers and application objects, against a
 * fake audio device, a recording product screen and WAV files synthesised on disk. The rigs build
 * a face whose factory hands back a raw pointer to the screen, so a test can set the screen's
 * answers and read what the shell told it. Measuring and dialogs arrive through the message queue:
 * a test opens a file, pumps messages until a condition holds, then checks the model, player,
 * title or dialog. Windows share one settings file, so a test that changes a kept setting has to
 * put it back.
 */
#include "dorvel/app/shell/AppController.h"
#include "dorvel/app/shell/AppWindow.h"
#include "dorvel/app/shell/FamilyApplication.h"

#include "core/measure/NormalizationPolicy.h"
#include "dorvel/i18n/Phrasebook.h"

#include "FakeAudioDevices.h"
#include "Gallery.h"
#include "MessagePump.h"
#include "ProgramFace.h"
#include "TempUser.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::dorvel;

namespace
{
using messagepump::runPendingMessages;

using messagepump::deliverUntil;

/** A folder of its own for each test's files, inside the temporary user folder. */
juce::File testFolder()
{
    // The suite and test name make the path, such as
    // controller/Opening.OneDroppedFileOpensAndAFolderOrTwoFilesDoNot, so tests do not see each
    // other's files. The folder is wiped on entry to drop what an earlier run left. A second call
    // within one test would therefore delete the files already written; a test with several files
    // calls this once and keeps the result.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto folder = juce::File (tempuser::userFolder().string()).getChildFile ("controller")
                      .getChildFile (juce::String (info->test_suite_name()) + "." + info->name());
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

/** Writes a stereo 16-bit WAV of a 1 kHz sine at the given peak level. */
juce::File writeWav (const juce::File& file, double seconds, double peakDb = -20.0, double rate = 48000.0)
{
    // The product is cut down to whole frames: 2.0 s at 48000 Hz gives 96000 frames.
    const int frames = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> buffer (2, frames);
    // The level is an amplitude peak: -20 dB gives a gain of 0.1, and -40 dB gives 0.01.
    const float peak = juce::Decibels::decibelsToGain (static_cast<float> (peakDb));
    for (int i = 0; i < frames; ++i)
    {
        // The time is divided in double and then narrowed. At 48000 Hz one cycle takes 48 samples.
        // Both channels get the same value, so the file is a centred tone.
        const float v = peak * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * static_cast<float> (i / rate));
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
    // A juce::FileOutputStream on an existing file starts at its end, so an old file has to go
    // first or the new WAV would be appended to it.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream. Its destructor completes the header and closes the file as this
    // function returns, so the caller receives a file that is ready to be read.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write the test file");
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/** The product screen of the tests: it records what the shell asks of it, and answers as told. */
class TestScreen final : public TrackScreen
{
public:
    // Answers handlesListening. When true, the controller leaves the player's service voice to the
    // screen.
    bool listening = false;
    bool projects = false;
    // Keyed by full path name. A file found here is shown without being measured; the default
    // empty map sends each opened file through the measurement.
    std::map<juce::String, Measured> stored;
    // Left empty, the screen takes no key, so the controller's own shortcuts get their turn.
    std::function<bool (const juce::KeyPress&)> keys;
    std::vector<bool> playingShown;
    std::vector<juce::String> versions;
    int usageAsked = 0;
    bool gotConsent = false;
    bool gotSettings = false;
    // The shell gets a plain pointer to this strip, which stays a member of the screen and so
    // lives exactly as long as the screen does.
    juce::Component strip;

    bool handlesListening() override { return listening; }
    juce::Component* headerComponent() override { return &strip; }
    void showPlaying (bool playing) override { playingShown.push_back (playing); }
    bool handleKey (const juce::KeyPress& key) override { return keys != nullptr && keys (key); }
    std::optional<Measured> storedMeasurement (const juce::File& file) override
    {
        const auto found = stored.find (file.getFullPathName());
        if (found == stored.end())
            return std::nullopt;
        return found->second;
    }
    bool hasProjects() override { return projects; }
    void setVersion (juce::String text, std::function<bool()>) override { versions.push_back (text); }
    void useSettings (juce::PropertiesFile&) override { gotSettings = true; }
    void useConsent (UsageConsent&) override { gotConsent = true; }
    void askUsage() override { ++usageAsked; }

    void paint (juce::Graphics& g) override
    {
        // Something to see in the snapshot once a track is measured.
        g.fillAll (juce::Colour (0xff202040));
        g.setColour (juce::Colours::white);
        g.drawText (name, getLocalBounds(), juce::Justification::centred);
    }
    juce::String name;
};

/** The desktop program's face with the test screen. */
AppFace testFace (TestScreen** made, bool web = false, std::function<void (TestScreen&)> setUp = {})
{
    // Starts from the program's real face and replaces just the web flag, the update request and
    // the screen, so sizes and names under test are the ones the program uses.
    AppFace face = shellcheck::programFace();
    face.web = web;
    // No update check reaches the network: a request is never made.
    face.updateRequest = [] (const juce::URL&, const juce::String&, int) { return nullptr; };
    // The factory runs later than this function, while the window is being built, so it copies the
    // pointer and the callback. The variable that `made` points to must still exist by then.
    face.contentFactory = [made, setUp] (TrackModel&) -> std::unique_ptr<TrackScreen>
    {
        auto screen = std::make_unique<TestScreen>();
        // The callback runs before the shell sees the screen, so stored reports or key handlers
        // are in place for the first question the shell asks.
        if (setUp)
            setUp (*screen);
        // The test receives a borrowed pointer; ownership goes to the caller of the factory. It
        // dangles once the window is gone. A test that does not look at the screen passes null.
        if (made != nullptr)
            *made = screen.get();
        return screen;
    };
    return face;
}

/** A window with the test screen, playing on a fake output device. */
struct WindowRig
{
    std::shared_ptr<fakeaudio::Rig> rig = std::make_shared<fakeaudio::Rig>();
    TestScreen* screen = nullptr;
    std::unique_ptr<AppWindow> window;

    explicit WindowRig (bool web = false, std::function<void (TestScreen&)> setUp = {})
    {
        // The fake device has to be in the list before the window is built, since the window
        // receives its device types as a constructor argument.
        rig->types.push_back ({ "Fake", { fakeaudio::DeviceSpec { "Out" } }, 0 });
        window = std::make_unique<AppWindow> ("Pellory Brimvale", testFace (&screen, web, std::move (setUp)),
                                              fakeaudio::typesOf (rig));
        // Lets whatever the construction posted arrive, so that a test starts from a settled
        // window.
        runPendingMessages();
    }

    ~WindowRig()
    {
        // The window goes first, while the fake devices and the screen pointer still exist.
        // Pumping afterwards handles what its teardown posted, so that no message spills over into
        // the next test.
        window.reset();
        runPendingMessages();
    }

    AppController& controller() { return window->controller(); }
    TrackModel& model() { return controller().trackModel(); }

    bool measuredFile (const juce::File& file)
    {
        // All three conditions are needed. A partial report already carries the new path while
        // measuring goes on, and a finished report may still be that of the track opened before.
        // Comparing the path as well as the measuring state rules out both.
        return deliverUntil ([&]
                             {
                                 const auto& report = model().report();
                                 return report.has_value() && ! model().measuring()
                                        && report->path == file.getFullPathName().toStdString();
                             });
    }

    // Calls the controller directly, so keyboard focus plays no part. The result tells whether the
    // key was taken; false means it is left for others.
    bool press (const juce::KeyPress& key) { return controller().keyPressed (key); }
};

/** The application object over the test face; its window plays on a fake device. */
struct ApplicationRig
{
    std::shared_ptr<fakeaudio::Rig> rig = std::make_shared<fakeaudio::Rig>();
    TestScreen* screen = nullptr;
    std::unique_ptr<FamilyApplication> application;

    ApplicationRig()
    {
        // Here the device types are set on the application after construction, so they must be in
        // place before the test calls initialise, which creates the window. The rig leaves that
        // call to the test.
        rig->types.push_back ({ "Fake", { fakeaudio::DeviceSpec { "Out" } }, 0 });
        application = std::make_unique<FamilyApplication> (testFace (&screen));
        application->deviceTypes = fakeaudio::typesOf (rig);
    }

    ~ApplicationRig()
    {
        // Shutdown closes the window before the application object is destroyed, and the last pump
        // runs while the fake devices are still alive.
        application->shutdown();
        application.reset();
        runPendingMessages();
    }

    // Valid between initialise and shutdown, as there is no window to ask outside that span.
    TrackModel& model() { return application->window()->controller().trackModel(); }
};
} // namespace

TEST (AppWindow, HasTheFacesSizesLimitsAndHeader)
{
    WindowRig w;
    auto& controller = w.controller();
    EXPECT_EQ (controller.getWidth(), 1440);
    EXPECT_EQ (controller.getHeight(), 924) << "900 and the menu bar's 24";
    auto* constrainer = w.window->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 820);
    EXPECT_EQ (constrainer->getMinimumHeight(), 664);
    EXPECT_EQ (constrainer->getMaximumWidth(), 10000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 10000);
    EXPECT_TRUE (w.window->isResizable());
    EXPECT_TRUE (w.window->isVisible());

    ASSERT_NE (controller.menuBar(), nullptr);
    EXPECT_EQ (controller.menuBar()->getBounds(), juce::Rectangle<int> (0, 0, 1440, 24));
    auto& content = controller.content();
    // The content lies below the 24 px menu bar and keeps the face's full height: 924 - 24 = 900.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 24, 1440, 900));
    EXPECT_EQ (content.header().getBounds(), juce::Rectangle<int> (0, 0, 1440, 60));
    // The button starts at x = 1402 and is 30 px wide, which leaves 8 px to the right edge.
    EXPECT_EQ (content.outputButton().getBounds(), juce::Rectangle<int> (1440 - 38, 14, 30, 30));
    const int plateRight = content.header().plate().getRight();
    // The screen's strip begins 29 px to the left of the plate's right edge, so the two overlap.
    // It is 59 px high, one less than the 60 px header.
    EXPECT_EQ (w.screen->strip.getX(), plateRight - 29);
    EXPECT_EQ (w.screen->strip.getY(), 0);
    EXPECT_EQ (w.screen->strip.getHeight(), 59);
    // Measured within the content, not the window: the header takes the top 60 px, leaving 900 -
    // 60 = 840.
    EXPECT_EQ (w.screen->getBounds(), juce::Rectangle<int> (0, 60, 1440, 840));
    EXPECT_EQ (w.window->getName(), "Pellory Brimvale");

    EXPECT_TRUE (w.screen->gotSettings);
    EXPECT_TRUE (w.screen->gotConsent);
    EXPECT_EQ (w.screen->usageAsked, 1) << "the window asks once it shows";

    // A window resized to a content 50 px high leaves the screen no room, never a negative one.
    content.setSize (1440, 50);
    // Simple subtraction would give 50 - 60 = -10 here.
    EXPECT_EQ (w.screen->getHeight(), 0);
}

TEST (AppWindow, TheLeastHeightIsTheFacesAndTheMenuBarsWhateverTheFacesHeight)
{
    // A face's height out of range must not move the least height: it stays 640 and the bar's 24.
    for (const int height : { 900, 0, -30 })
    {
        SCOPED_TRACE (height);
        auto rig = std::make_shared<fakeaudio::Rig>();
        rig->types.push_back ({ "Fake", { fakeaudio::DeviceSpec { "Out" } }, 0 });
        auto face = testFace (nullptr);
        face.height = height;
        AppWindow window ("Pellory Brimvale", face, fakeaudio::typesOf (rig));
        runPendingMessages();
        EXPECT_EQ (window.getConstrainer()->getMinimumHeight(), 664);
        // A face height of 900 gives a controller of 924. Heights of 0 and -30 are lifted to the
        // least height, so the content below still gets at least 664 - 24 = 640.
        EXPECT_GE (window.controller().getHeight(), 664);
        EXPECT_EQ (window.controller().content().getHeight(), window.controller().getHeight() - 24);
    }
    runPendingMessages();
}

TEST (FamilyApplication, TheNameShownHasTypographicApostrophesUnlessTheFaceNamesItself)
{
    struct Case
    {
        const char* maker;
        const char* product;
        std::string applicationName;
        const char* shown;
    };
    // The bytes e2 80 99 are the UTF-8 form of the typographic apostrophe. The second literal is
    // split before "Brim" because B is a hexadecimal digit and would otherwise be read as part of
    // the \x99 escape. The last case keeps its straight apostrophe: a name the face gives itself
    // is shown as it stands.
    const std::vector<Case> cases {
        { "Pellory", "Brimvale", "", "Pellory Brimvale" },
        { "Pel'lory", "O'Brim", "", "Pel\xe2\x80\x99lory O\xe2\x80\x99" "Brim" },
        { "Pel'lory", "O'Brim", "It's Brimvale", "It's Brimvale" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        AppFace face;
        face.makerName = c.maker;
        face.productName = c.product;
        face.applicationName = c.applicationName;
        FamilyApplication application (face);
        // The application is built but not initialised, so this checks the name without opening a
        // window.
        EXPECT_EQ (application.getApplicationName(), juce::String::fromUTF8 (c.shown));
    }
}

TEST (AppWindow, WithTheWebFlagTheScreenFillsTheContentAndGetsNoConsent)
{
    // With the flag set the shell's own header and output button are hidden, and the screen gets
    // their room as well.
    WindowRig w (true);
    auto& content = w.controller().content();
    EXPECT_EQ (w.screen->getBounds(), content.getLocalBounds());
    EXPECT_FALSE (content.header().isVisible());
    EXPECT_FALSE (content.outputButton().isVisible());
    EXPECT_FALSE (w.screen->gotConsent);
}

TEST (AppWindow, TheTitleFollowsTheReportAndTheSnapshotShowsTheTrack)
{
    WindowRig w;
    // Twenty seconds of audio give the measurement time to deliver a partial report before the
    // final one; the title during measuring is seen through that.
    const auto file = writeWav (testFolder().getChildFile ("song.wav"), 20.0);
    std::vector<juce::String> titles;
    bool sawMeasuringTitle = false;
    struct TitleWatch : TrackModel::Listener
    {
        std::function<void()> changed;
        void reportChanged() override { changed(); }
    } watch;
    // Set before the watch is registered, because calling an empty std::function throws. The flag
    // latches: one notification that finds the model measuring and the title already naming the
    // file is enough.
    watch.changed = [&]
    {
        if (w.model().measuring() && w.window->getName() == juce::String (juce::CharPointer_UTF8 ("song.wav \xe2\x80\x94 Brimvale")))
            sawMeasuringTitle = true;
    };
    w.model().listeners().add (&watch);
    w.controller().open (file);
    ASSERT_TRUE (w.measuredFile (file));
    // The watch is destroyed before the window rig, so it has to leave the listener list first or
    // the model would keep a dangling pointer.
    w.model().listeners().remove (&watch);

    EXPECT_TRUE (sawMeasuringTitle) << "a partial report names the file already";
    EXPECT_EQ (w.window->getName(), juce::String (juce::CharPointer_UTF8 ("song.wav \xe2\x80\x94 Brimvale")));

    w.screen->name = "song.wav measured";
    const auto snapshot = w.controller().createComponentSnapshot (w.controller().getLocalBounds());
    gallery::keep (snapshot, "app-window-measured");
    // The header's row, the screen and the menu bar differ: the picture is not one flat colour.
    std::set<juce::uint32> colours;
    // Samples one pixel in 16 each way, which for 1440 by 924 is 90 by 58 points, instead of
    // reading the whole picture.
    for (int y = 0; y < snapshot.getHeight(); y += 16)
        for (int x = 0; x < snapshot.getWidth(); x += 16)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u);

    // Closing the track brings the application's name back.
    w.controller().menu().onClose();
    EXPECT_FALSE (w.model().report().has_value());
    EXPECT_EQ (w.window->getName(), "Pellory Brimvale");
}

/** The working folder set to `folder` for a test's length, the run's own put back after. */
struct InFolder
{
    // This initialiser runs before the constructor's body changes the folder, so it holds the old
    // one. The working folder belongs to the whole process; restoring it in the destructor also
    // covers a test that an ASSERT leaves early.
    juce::File before = juce::File::getCurrentWorkingDirectory();
    explicit InFolder (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~InFolder() { before.setAsCurrentWorkingDirectory(); }
};

TEST (Opening, EachArgumentIsOnePathAndTheFirstExistingFileOpens)
{
    const auto folder = testFolder();
    const auto spaced = writeWav (folder.getChildFile ("with blanks.wav"), 2.0);
    const auto lines = writeWav (folder.getChildFile ("two\nlines.wav"), 2.0);
    const auto tabbed = writeWav (folder.getChildFile ("tab\there.wav"), 2.0);
    // JUCE would read a leading tilde as a home folder.
    const auto tilde = writeWav (folder.getChildFile ("./~tilde.wav"), 2.0);
    const auto other = writeWav (folder.getChildFile ("other.wav"), 2.0);
    folder.getChildFile ("sub").createDirectory();
    const InFolder here (folder);
    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        juce::File opened;
    };
    // The last case walks the whole selection: "--web" is an option, the empty string names
    // nothing, missing.wav does not exist and "sub" is a folder, so other.wav opens. The existing
    // file after it is ignored.
    const std::vector<Case> cases {
        { "a relative name with blanks", { "with blanks.wav" }, spaced },
        { "a relative name through a folder", { "sub/../other.wav" }, other },
        { "a name with a line feed", { "two\nlines.wav" }, lines },
        { "an absolute name with a tab", { tabbed.getFullPathName() }, tabbed },
        { "a name beginning with a tilde", { "~tilde.wav" }, tilde },
        { "options and missing files before", { "--web", "", "missing.wav", "sub", other.getFullPathName(), spaced.getFullPathName() }, other },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh application for each case, so a report left from the case before cannot satisfy
        // the wait.
        ApplicationRig a;
        a.application->initialise ({});
        ASSERT_NE (a.application->window(), nullptr);
        a.application->openArguments (c.arguments);
        // Waits for any finished report and compares the path afterwards, so that opening the
        // wrong file shows up as a wrong path and not as a timeout.
        ASSERT_TRUE (deliverUntil ([&] { return a.model().report().has_value() && ! a.model().measuring(); }));
        EXPECT_EQ (a.model().report()->path, c.opened.getFullPathName().toStdString());
        EXPECT_FALSE (a.application->window()->controller().dialog().isVisible());
    }
}

TEST (Opening, AnArgumentThatNamesNoFileIsSaidInTheOpenDialog)
{
    const auto folder = testFolder();
    folder.getChildFile ("a folder").createDirectory();
    // The link itself exists but its target does not, so a check that stops at the link would let
    // it through.
    ASSERT_TRUE (folder.getChildFile ("dangling.wav").createSymbolicLink (folder.getChildFile ("nowhere.wav"), true));
    const auto pipe = folder.getChildFile ("pipe.wav");
    // A named pipe exists and has a .wav name, yet it is no regular file. Opening one for reading
    // normally blocks until a writer appears, so it must be turned away before anything tries to
    // read it.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const InFolder here (folder);
    struct Case
    {
        const char* what;
        juce::String argument;
        juce::String title;
    };
    for (const Case& c : { Case { "a folder", "a folder", "a folder" },
                           Case { "a missing file", folder.getChildFile ("gone.wav").getFullPathName(), "gone.wav" },
                           Case { "a dangling link", "dangling.wav", "dangling.wav" },
                           Case { "a named pipe", "pipe.wav", "pipe.wav" } })
    {
        SCOPED_TRACE (c.what);
        ApplicationRig a;
        a.application->initialise ({});
        auto& controller = a.application->window()->controller();
        // The option in front must be passed over without being reported itself: the dialog's
        // title has to be the name of the second argument, without its folder.
        a.application->openArguments ({ "--web", c.argument });
        ASSERT_TRUE (deliverUntil ([&] { return controller.dialog().isVisible(); }));
        EXPECT_EQ (controller.dialog().shown().title, c.title);
        EXPECT_EQ (controller.dialog().shown().message, "File not found.");
        EXPECT_FALSE (a.model().report().has_value());
        // An empty source shows that no measurement was started for the argument either.
        EXPECT_TRUE (a.model().source().empty());
    }
}

TEST (Opening, ArgumentsThatAreNoPathsOpenNothingForAScreenThatOffersNothing)
{
    auto rig = std::make_shared<fakeaudio::Rig>();
    rig->types.push_back ({ "Fake", { fakeaudio::DeviceSpec { "Out" } }, 0 });
    AppFace face;
    face.productName = "Plain";
    face.updateRequest = [] (const juce::URL&, const juce::String&, int) { return nullptr; };
    // The interface's own answers: no keys, no projects, no header strip, nothing stored.
    face.contentFactory = [] (TrackModel&) { return std::make_unique<TrackScreen>(); };
    FamilyApplication application (face);
    application.deviceTypes = fakeaudio::typesOf (rig);
    application.initialise ("");
    ASSERT_NE (application.window(), nullptr);
    // No arguments, an empty one, and options with an empty one: none of these counts as a path,
    // so unlike a missing file they bring up no dialog.
    for (const juce::StringArray& arguments : { juce::StringArray(), juce::StringArray { "" }, juce::StringArray { "--", "--web", "" } })
        application.openArguments (arguments);
    runPendingMessages();
    auto& controller = application.window()->controller();
    EXPECT_TRUE (controller.trackModel().source().empty());
    EXPECT_FALSE (controller.trackModel().report().has_value());
    EXPECT_FALSE (controller.dialog().isVisible());

    // Every key and menu path that reaches the screen takes its empty answers in its stride.
    EXPECT_TRUE (controller.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (controller.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (controller.trackModel().position(), 0.0) << "no report, so the model stays at the start";
    // getNumItems leaves separators out, so the four are commands.
    EXPECT_EQ (controller.menu().getMenuForIndex (0, "File").getNumItems(), 4) << "Open, Report, Close and Quit: nothing of projects";
    controller.menu().onClose();
    controller.menu().onKeys();
    controller.menu().onAllProjects();
    // Calls the callbacks the controller put on the screen with awkward input: a seek before the
    // start, a file that does not exist, and a close with nothing open. Each must return and leave
    // the model without a report.
    controller.content().screen().onSeek (-5.0);
    controller.content().screen().onPlayFile (juce::File ("/nowhere/at/all.wav"), 3.0, 1.0);
    controller.content().screen().onCloseTrack();
    runPendingMessages();
    EXPECT_FALSE (controller.trackModel().report().has_value());
    application.shutdown();
    EXPECT_EQ (application.window(), nullptr);
    runPendingMessages();
}

/** The application over the test face that counts the requests to quit instead of quitting. */
struct CountingApplication final : FamilyApplication
{
    using FamilyApplication::FamilyApplication;
    // Counting in place of quitting keeps the message loop and the window alive, so one test can
    // send a second signal.
    void systemRequestedQuit() override { ++quits; }
    int quits = 0;
};

// Ending the program by a signal goes the way of its Quit command, on the message thread, so the
// window's parts close their files; without a window to quit, a signal still does not end the
// process, and once the application is gone the signals do what they did before it.
TEST (Quitting, SigtermAndSighupAskTheApplicationToQuit)
{
    auto rig = std::make_shared<fakeaudio::Rig>();
    rig->types.push_back ({ "Fake", { fakeaudio::DeviceSpec { "Out" } }, 0 });
    for (const int signal : { SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (signal);
        // Read before the application exists, as its signal handling is what changes the
        // disposition. A null new action makes sigaction a plain query.
        struct sigaction before {};
        ASSERT_EQ (::sigaction (signal, nullptr, &before), 0);
        {
            CountingApplication application (testFace (nullptr));
            application.deviceTypes = fakeaudio::typesOf (rig);
            application.initialise ({});
            ASSERT_NE (application.window(), nullptr);
            ASSERT_EQ (::raise (signal), 0);
            // raise returns once the handler has run, but the request to quit is delivered as a
            // message, so the count changes when messages are pumped.
            ASSERT_TRUE (deliverUntil ([&] { return application.quits == 1; }));
            // The second signal shows that the handler is still installed after the first. With
            // the default action back in place, it would end the test process.
            ASSERT_EQ (::raise (signal), 0);
            ASSERT_TRUE (deliverUntil ([&] { return application.quits == 2; }));
            application.shutdown();
            runPendingMessages();
        }
        // Read after the inner block, when the application has been destroyed, so the handler must
        // again be the one found at the start.
        struct sigaction after {};
        ASSERT_EQ (::sigaction (signal, nullptr, &after), 0);
        EXPECT_EQ (after.sa_handler, before.sa_handler);
    }
}

TEST (Opening, ASecondOpenWhileTheFirstMeasuresGivesOnlyTheSecondsResults)
{
    WindowRig w;
    const auto folder = testFolder();
    // Ten minutes of audio, 28.8 million frames or about 115 MB on disk, keep the first
    // measurement busy long enough for the second open to overtake it.
    const auto first = writeWav (folder.getChildFile ("first.wav"), 600.0);
    const auto second = writeWav (folder.getChildFile ("second.wav"), 3.0);
    std::vector<std::string> paths;
    struct Watch : TrackModel::Listener
    {
        TrackModel* model = nullptr;
        std::vector<std::string>* paths = nullptr;
        void reportChanged() override
        {
            // A notification can come while there is no report, and an empty optional must not be
            // dereferenced.
            if (model->report().has_value())
                paths->push_back (model->report()->path);
        }
    } watch;
    watch.model = &w.model();
    watch.paths = &paths;

    w.controller().open (first);
    ASSERT_TRUE (deliverUntil ([&] { return w.model().measuring(); })) << "the first file is being measured";
    // Registered once the first run is under way and with no messages pumped before the second
    // open, so any path recorded from here on has to be the second file's.
    w.model().listeners().add (&watch);
    w.controller().open (second);
    ASSERT_TRUE (w.measuredFile (second));
    // Whatever the first run still had on its way is dropped.
    juce::Thread::sleep (200);
    runPendingMessages();
    w.model().listeners().remove (&watch);
    ASSERT_FALSE (paths.empty());
    for (const auto& path : paths)
        EXPECT_EQ (path, second.getFullPathName().toStdString());
    EXPECT_EQ (w.model().report()->path, second.getFullPathName().toStdString());
}

TEST (Opening, AStoredMeasurementShowsAtOnceAndSupersedesAMeasuringFile)
{
    const auto folder = testFolder();
    const auto kept = writeWav (folder.getChildFile ("kept.wav"), 3.0);
    const auto slow = writeWav (folder.getChildFile ("slow.wav"), 600.0);
    Measured stored;
    stored.path = kept.getFullPathName().toStdString();
    stored.report.seconds = 3.0;
    // A stereo 1 kHz sine peaking at -20 dBFS measures about -20 LUFS, so finding -14.5 proves
    // that the stored report was used and not a fresh measurement.
    stored.report.integratedLufs = -14.5;
    WindowRig w (false, [&] (TestScreen& screen) { screen.stored[kept.getFullPathName()] = stored; });

    w.controller().open (slow);
    ASSERT_TRUE (deliverUntil ([&] { return w.model().measuring(); }));
    w.controller().open (kept);
    // No measuring phase: the stored report is there before any message is delivered.
    ASSERT_TRUE (w.model().report().has_value());
    EXPECT_FALSE (w.model().measuring());
    EXPECT_EQ (w.model().report()->report.integratedLufs, -14.5);
    // The source names a file that is being measured. Here it is empty because the stored report
    // replaced the slow file's run and started none of its own.
    EXPECT_TRUE (w.model().source().empty());
    EXPECT_TRUE (w.controller().player().currentDeck().loaded()) << "and the player has the file";

    juce::Thread::sleep (200);
    runPendingMessages();
    EXPECT_EQ (w.model().report()->path, stored.path) << "the slow file's run was cancelled";
}

TEST (Opening, AFailedOpenShowsOneDialogAndChangesNothing)
{
    WindowRig w;
    const auto folder = testFolder();
    // A track is open first, so that the failed opens below have something they could wrongly
    // replace.
    const auto good = writeWav (folder.getChildFile ("good.wav"), 2.0);
    w.controller().open (good);
    ASSERT_TRUE (w.measuredFile (good));

    const auto missing = folder.getChildFile ("gone.wav");
    w.controller().open (missing);
    ASSERT_TRUE (deliverUntil ([&] { return w.controller().dialog().isVisible(); }));
    const auto& shown = w.controller().dialog().shown();
    EXPECT_EQ (shown.title, "gone.wav");
    EXPECT_EQ (shown.message, "File not found.");
    EXPECT_EQ (w.model().report()->path, good.getFullPathName().toStdString()) << "the model keeps the last track";
    EXPECT_TRUE (w.model().source().empty());

    // A file that is no audio names the formats the program reads.
    const auto text = folder.getChildFile ("notes.wav");
    // The name ends in .wav but the content is text, so the refusal has to come from reading the
    // file and not from its extension.
    text.replaceWithText ("not audio at all");
    // The first dialog must be gone before the next open; otherwise the wait below would end at
    // once on the old one.
    w.controller().dialog().dismiss();
    w.controller().open (text);
    ASSERT_TRUE (deliverUntil ([&] { return w.controller().dialog().isVisible(); }));
    EXPECT_EQ (w.controller().dialog().shown().title, "notes.wav");
    EXPECT_TRUE (w.controller().dialog().shown().message.contains ("MP3")) << w.controller().dialog().shown().message;
    EXPECT_EQ (w.model().report()->path, good.getFullPathName().toStdString());
}

TEST (Opening, OneDroppedFileOpensAndAFolderOrTwoFilesDoNot)
{
    WindowRig w;
    const auto folder = testFolder();
    const auto a = writeWav (folder.getChildFile ("a.wav"), 2.0);
    const auto b = writeWav (folder.getChildFile ("b.wav"), 2.0);
    auto& controller = w.controller();
    EXPECT_FALSE (controller.isInterestedInFileDrag ({ folder.getFullPathName() }));
    EXPECT_FALSE (controller.isInterestedInFileDrag ({ a.getFullPathName(), b.getFullPathName() }));
    EXPECT_FALSE (controller.isInterestedInFileDrag ({ "relative.wav" }));
    EXPECT_FALSE (controller.isInterestedInFileDrag ({ folder.getChildFile ("none.wav").getFullPathName() }));
    EXPECT_TRUE (controller.isInterestedInFileDrag ({ a.getFullPathName() }));

    // The drop is checked again, apart from the interest shown during the drag. A drop of two
    // files must not fall back to opening the first.
    controller.filesDropped ({ a.getFullPathName(), b.getFullPathName() }, 10, 10);
    controller.filesDropped ({ folder.getFullPathName() }, 10, 10);
    // No pumping is needed before this check: an accepted drop sets the source at once, as the
    // single file further down shows.
    EXPECT_TRUE (w.model().source().empty());

    controller.fileDragEnter ({ a.getFullPathName() }, 10, 10);
    const auto hover = controller.createComponentSnapshot (controller.getLocalBounds());
    gallery::keep (hover, "app-window-drag-hover");
    // The point lies one pixel in from the left edge, about halfway down, so it falls on the
    // border and away from the content.
    EXPECT_EQ (hover.getPixelAt (1, 400).getARGB(), 0xff9778ffu) << "the accent border";
    controller.filesDropped ({ a.getFullPathName() }, 10, 10);
    EXPECT_EQ (w.model().source(), "a.wav");
    ASSERT_TRUE (w.measuredFile (a));
}

TEST (Opening, TheChooserOffersEveryFormatTheProgramReads)
{
    WindowRig w;
    const auto file = writeWav (testFolder().getChildFile ("chosen.wav"), 2.0);
    juce::String patterns, title;
    std::function<void (juce::File)> answer;
    // Replaces the system's file dialog. The callback is kept, so the test can answer it several
    // times: with no file, with a missing one and with a real one.
    w.controller().launchChooser = [&] (const juce::String& chosenTitle, const juce::String& offered,
                                        std::function<void (juce::File)> done)
    {
        title = chosenTitle;
        patterns = offered;
        answer = std::move (done);
    };
    w.controller().chooseFile();
    EXPECT_EQ (title, "Open an audio file");
    for (const auto* pattern : { "*.wav", "*.aif", "*.flac", "*.ogg", "*.mp3", "*.opus" })
        EXPECT_TRUE (patterns.contains (pattern)) << pattern << " in " << patterns;

    ASSERT_TRUE (answer != nullptr);
    answer (juce::File());  // cancelled
    EXPECT_TRUE (w.model().source().empty());
    answer (file.getSiblingFile ("missing.wav"));
    EXPECT_TRUE (w.model().source().empty());
    answer (file);
    EXPECT_EQ (w.model().source(), "chosen.wav");
}

TEST (Keys, SpaceAndTheArrowsReachThePlayerOnlyOnTheirOwn)
{
    int screenKeys = 0;
    WindowRig w (false, [&] (TestScreen& screen)
                 {
                     screen.keys = [&] (const juce::KeyPress& key)
                     {
                         // The screen takes "j" and lets everything else through.
                         ++screenKeys;
                         return key.getKeyCode() == 'J';
                     };
                 });
    const auto file = writeWav (testFolder().getChildFile ("keys.wav"), 30.0);
    w.controller().open (file);
    ASSERT_TRUE (w.measuredFile (file));
    auto& transport = w.controller().player().currentDeck().transport();

    const juce::KeyPress space (juce::KeyPress::spaceKey);
    // With a modifier held, Space is neither acted on nor claimed, so a shortcut that combines
    // them stays free for others.
    for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        EXPECT_FALSE (w.press (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys (mods), 0)));
        EXPECT_FALSE (transport.isPlaying());
    }
    EXPECT_TRUE (w.press (space));
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_TRUE (w.press (space));
    EXPECT_FALSE (transport.isPlaying());

    // Each arrow moves five seconds. The 30 s file leaves room for the trace that follows: 0 to 5,
    // on to 10, back to 5, then Home to 0.
    EXPECT_TRUE (w.press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_NEAR (transport.getCurrentPosition(), 5.0, 0.01);
    EXPECT_DOUBLE_EQ (w.model().position(), transport.getCurrentPosition()) << "the model follows";
    EXPECT_TRUE (w.press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (w.press (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_NEAR (transport.getCurrentPosition(), 5.0, 0.01);
    EXPECT_FALSE (w.press (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NEAR (transport.getCurrentPosition(), 5.0, 0.01);
    EXPECT_TRUE (w.press (juce::KeyPress (juce::KeyPress::homeKey)));
    EXPECT_DOUBLE_EQ (transport.getCurrentPosition(), 0.0);

    // The screen is asked first, and a key it takes goes no further.
    const int asked = screenKeys;
    EXPECT_TRUE (w.press (juce::KeyPress ('J')));
    EXPECT_EQ (screenKeys, asked + 1);
    // The screen is asked about K and declines, and the controller has no use for the key, so it
    // stays unclaimed. This is the second question since `asked` was stored.
    EXPECT_FALSE (w.press (juce::KeyPress ('K')));

    // While the dialog shows it takes the keys: Space never starts playback.
    w.controller().dialog().ask (w.controller(), okMessage ("Title", "Message"), {}, {});
    EXPECT_TRUE (w.press (space));
    EXPECT_FALSE (transport.isPlaying());
    // J and K account for the two. Had the Space above reached the screen, the count would be
    // three higher than `asked`.
    EXPECT_EQ (screenKeys, asked + 2) << "the dialog answered before the screen was asked";
}

TEST (Listening, TheServiceVoiceTakesTheChosenServicesGainOnlyInListenModeOne)
{
    WindowRig w;
    // A quiet file: the chosen service raises it.
    const auto file = writeWav (testFolder().getChildFile ("quiet.wav"), 4.0, -40.0);
    w.controller().open (file);
    ASSERT_TRUE (w.measuredFile (file));
    // The pointer is null when there is no reading for the chosen service, so it is checked before
    // use.
    const Verdict* row = w.model().chosenServiceReading();
    ASSERT_NE (row, nullptr);
    auto& voice = w.controller().player().currentDeck().voice();
    // The gain is already set in listen mode 0. Changing the mode switches the voice on or off and
    // leaves its values as they are.
    EXPECT_FLOAT_EQ (static_cast<float> (voice.gain()), static_cast<float> (row->gainDb));
    EXPECT_EQ (voice.limits(), row->upward == Upward::withLimiter);
    EXPECT_FALSE (voice.isOn()) << "listen mode 0 plays the file as it is";

    w.model().setListenAs (1);
    EXPECT_TRUE (voice.isOn());
    EXPECT_FLOAT_EQ (static_cast<float> (voice.gain()), static_cast<float> (row->gainDb));
    w.model().setListenAs (0);
    EXPECT_FALSE (voice.isOn());
    EXPECT_FLOAT_EQ (static_cast<float> (voice.gain()), static_cast<float> (row->gainDb)) << "the values stay";
}

TEST (Listening, TheVoiceIsLeftAloneWhileTheScreenHandlesListening)
{
    WindowRig w (false, [] (TestScreen& screen) { screen.listening = true; });
    const auto file = writeWav (testFolder().getChildFile ("quiet.wav"), 4.0, -40.0);
    auto& voice = w.controller().player().currentDeck().voice();
    // Set before the file opens, with values the controller would not choose: a quiet file would
    // get a raise, not -7 dB, and listen mode 0 would switch the voice off. Any write by the
    // controller during opening, measuring or the mode changes would therefore show.
    voice.set (-7.0, true, true, false);
    w.controller().open (file);
    ASSERT_TRUE (w.measuredFile (file));
    w.model().setListenAs (1);
    w.model().setListenAs (0);
    EXPECT_FLOAT_EQ (static_cast<float> (voice.gain()), -7.0f);
    EXPECT_TRUE (voice.limits());
    EXPECT_TRUE (voice.isOn());
}

TEST (MenuWiring, TheMenusAskTheModelAndCloseTheTrack)
{
    WindowRig w;
    auto& menu = w.controller().menu();
    EXPECT_FALSE (menu.reportReady());
    EXPECT_FALSE (menu.canClose());
    EXPECT_FALSE (menu.hasProject());
    EXPECT_FALSE (menu.isFullScreen());

    const auto file = writeWav (testFolder().getChildFile ("menu.wav"), 2.0);
    w.controller().open (file);
    EXPECT_FALSE (menu.canClose()) << "not while it is measured";
    ASSERT_TRUE (w.measuredFile (file));
    EXPECT_TRUE (menu.reportReady());
    EXPECT_TRUE (menu.canClose());

    // Playback is started so that closing has something to stop. The screen must then be told
    // false last, or it would go on showing a playing state for a closed track.
    w.controller().player().togglePlay();
    menu.onClose();
    EXPECT_FALSE (w.model().report().has_value());
    EXPECT_FALSE (w.controller().player().currentDeck().loaded());
    // Asserted first, because back() on an empty vector is undefined.
    ASSERT_FALSE (w.screen->playingShown.empty());
    EXPECT_FALSE (w.screen->playingShown.back());
}

TEST (MenuWiring, ClosingWhileAFileIsMeasuredClosesThatFileToo)
{
    WindowRig w;
    const auto slow = writeWav (testFolder().getChildFile ("slow.wav"), 600.0);
    w.controller().open (slow);
    ASSERT_TRUE (deliverUntil ([&] { return w.model().measuring(); }));
    // The screen may close the track while the menu's Close waits for the measurement.
    w.screen->onCloseTrack();
    EXPECT_TRUE (w.model().source().empty());
    EXPECT_FALSE (w.model().report().has_value());
    juce::Thread::sleep (200);
    runPendingMessages();
    EXPECT_FALSE (w.model().report().has_value()) << "the closed file's report does not come back";
    EXPECT_FALSE (w.controller().player().currentDeck().loaded());
}

TEST (Settings, TheLanguageAndTheWaveViewAreKept)
{
    // The phrasebook is one instance for the whole process and outlives the windows, so its
    // language carries over from one rig to the next unless it is set again.
    auto& words = i18n::Phrasebook::instance();
    {
        WindowRig w;
        words.setLanguage (1);
        WaveView view = w.model().waveView();
        view.method = 1;
        w.model().setWaveView (view);
        const auto& settings = w.controller().settingsFile();
        EXPECT_EQ (settings.getValue ("language"), "de");
        EXPECT_EQ (settings.getIntValue ("waveMethod"), 1);
    }
    // Changed while no window exists, so the settings file keeps "de". The next window then has to
    // fetch language 1 from the file; without this reset the check would pass on the value still
    // held in memory.
    words.setLanguage (0);
    {
        WindowRig w;
        EXPECT_EQ (words.language(), 1) << "the kept language comes back";
        EXPECT_EQ (w.model().waveView().method, 1);
        // Back to English for the tests that follow, which read the same settings file.
        words.setLanguage (0);
        WaveView plain = w.model().waveView();
        plain.method = 3;
        w.model().setWaveView (plain);
    }
}
