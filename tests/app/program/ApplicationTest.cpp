/*
 * Runs the whole application in the test process, from initialise to shutdown, with a fake audio
 * device and an update server that never reaches the network. ApplicationRig builds the
 * application and clears it away, even when a test stops early. Work finishes through the message
 * queue, so tests deliver messages until a condition holds before they look at the window. They
 * cover opening a file, staying idle, repairing an entry for the command-line tool, damaged
 * settings and the update check.
 */
#include "brimvale/app/BrimvaleApplication.h"
#include "brimvale/app/BrimvaleFace.h"
#include "brimvale/screens/desk/DeskScreen.h"
#include "dorvel/app/SettingsFile.h"

#include "FakeAudioDevices.h"
#include "tests/appkit/FakeUpdateServer.h"
#include "Gallery.h"
#include "MessagePump.h"
#include "RepairFixtures.h"
#include "TempUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::brimvale;
using namespace repairfixtures;

namespace
{
/** The application as the program makes it, its window playing on a fake output device; shut
    down (when it still has a window) and its leftover messages delivered when the test ends. */
struct ApplicationRig
{
    // Shared with the device types made from it, and kept by the test as well.
    std::shared_ptr<fakeaudio::Rig> rig = std::make_shared<fakeaudio::Rig>();
    std::unique_ptr<BrimvaleApplication> application;

    /** No update check reaches the network: requests go to `updates`, or none is made. */
    explicit ApplicationRig (std::shared_ptr<const mcpclients::Registry> registry,
                             decltype (dorvel::AppFace::updateRequest) updates = {})
    {
        // One device type with a single output, so there is something to play on without any sound
        // hardware.
        rig->types.push_back ({ "Fake", { fakeaudio::DeviceSpec { "Out" } }, 0 });
        auto face = withWebSwitch (registry);
        // Without a factory each request comes back null, so tests that do not care about updates
        // ask for nothing.
        face.updateRequest = updates ? std::move (updates)
                                     : [] (const juce::URL&, const juce::String&, int) -> std::unique_ptr<vantrel::appkit::UpdateChecker::Request>
                                       { return nullptr; };
        application = std::make_unique<BrimvaleApplication> (std::move (face), registry);
        // Set before any test calls initialise(), so the window finds the fake device types when
        // it is made.
        application->deviceTypes = fakeaudio::typesOf (rig);
    }

    ~ApplicationRig()
    {
        // A failed ASSERT leaves the test early with the window still open, so shutdown happens
        // here. After a normal test the window is already null and shutdown is not called twice.
        if (application->window() != nullptr)
            application->shutdown();
        application.reset();
        // Runs after the application is gone, so messages it left behind are delivered now and not
        // during the next test.
        messagepump::runPendingMessages();
    }

    // Lets tests write app->initialise() as if the rig were the application.
    BrimvaleApplication* operator->() { return application.get(); }
};

using messagepump::deliverUntil;

/** The first DeskScreen inside the component; null when there is none. */
DeskScreen* deskScreenIn (juce::Component& component)
{
    // Checks the component itself before its children and goes down one branch at a time, so the
    // first match in child order is returned.
    if (auto* screen = dynamic_cast<DeskScreen*> (&component))
        return screen;
    for (auto* child : component.getChildren())
        if (auto* screen = deskScreenIn (*child))
            return screen;
    return nullptr;
}

/** Writes a stereo 16-bit WAV of a 1 kHz sine with a peak of -20 dBFS. */
juce::File writeWav (const juce::File& file, double seconds)
{
    const double rate = 48000.0;
    const int frames = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> buffer (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        // An amplitude of 0.1 is 20 * log10 (0.1) = -20 dBFS. The rate is a double, so i / rate is
        // not an integer division.
        const float v = 0.1f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * static_cast<float> (i / rate));
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
    file.getParentDirectory().createDirectory();
    // A JUCE file output stream appends to a file that already exists, so an old one has to go
    // first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the stream. Both are closed when it goes out of scope on return, which
    // completes the file before a caller opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write the test file");
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}
} // namespace

TEST (BrimvaleApplication, TheRegistryIsMadeOnlyWhenTheToolIsBesideTheProgram)
{
    TempHome user;
    const auto folder = user.root / "program";
    const auto executable = folder / "Brimvale";
    TempHome::write (executable, "program\n", 0755);
    const auto program = juce::File (executable.string());

    // The program stands alone in its folder here, so there is no tool to register.
    EXPECT_EQ (registryBeside (program), nullptr);
    std::filesystem::create_directories (folder / "brimvale-cli");
    EXPECT_EQ (registryBeside (program), nullptr) << "a folder is not the tool";
    // Clears the name, so the next case has only the .exe beside the program.
    std::filesystem::remove (folder / "brimvale-cli");
    TempHome::write (folder / "brimvale-cli.exe", "tool\n", 0755);
    EXPECT_EQ (registryBeside (program), nullptr) << "the tool has no extension here";

    TempHome::write (folder / "brimvale-cli", "tool\n", 0755);
    const auto registry = registryBeside (program);
    ASSERT_NE (registry, nullptr);
    // The registry's command is the full path of the tool that was found, not just its name.
    EXPECT_EQ (registry->ownCommand(), folder / "brimvale-cli");
}

TEST (BrimvaleApplication, OpensTheCommandLinesFileOnTheDesk)
{
    ApplicationRig app (nullptr);
    EXPECT_EQ (app->getApplicationName(), juce::String ("Pellory Brimvale"));
    EXPECT_TRUE (app->moreThanOneInstanceAllowed());
    const auto file = writeWav (juce::File (tempuser::userFolder().string()).getChildFile ("program/Night Tone.wav"), 3.0);

    app->initialise ({});
    // The window is looked up only after initialise() and openArguments() have both run, in that
    // order.
    app->openArguments ({ file.getFullPathName() });
    auto* window = app->window();
    ASSERT_NE (window, nullptr);
    auto* screen = deskScreenIn (*window);
    ASSERT_NE (screen, nullptr);
    ASSERT_TRUE (screen->isBuilt());
    const auto& model = window->controller().trackModel();
    // The measurement finishes through messages. A report alone is not enough, since a partial is
    // one too: measuring must have ended and the source line must be empty again.
    ASSERT_TRUE (deliverUntil ([&] { return model.report().has_value() && ! model.measuring() && model.source().empty(); }));
    // The bytes are an em dash in UTF-8, which juce::String takes correctly only through fromUTF8.
    EXPECT_EQ (window->getName(), juce::String::fromUTF8 ("Night Tone.wav \xe2\x80\x94 Brimvale"));
    EXPECT_EQ (screen->runner().sourceFile(), file);
    EXPECT_FALSE (screen->recentPanel().isVisible());
    EXPECT_TRUE (screen->blockStack()->isVisible());
    // A 1 kHz sine of -20 dBFS peak in both channels: -20 LUFS (the channels' power sums 3 dB over
    // one's -23 dB, and at 1 kHz the K-weighting's lift and the scale's -0.691 dB cancel).
    ASSERT_TRUE (model.report()->report.integratedLufs.has_value());
    EXPECT_NEAR (*model.report()->report.integratedLufs, -20.0, 0.05);
    messagepump::runPendingMessages();
    // Pending messages were delivered just above, so the picture shows the settled window.
    gallery::keep (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "brimvale-application-window");

    // Destroys the window, so the window, screen and model taken from it above must not be used
    // after this line.
    app->shutdown();
    EXPECT_EQ (app->window(), nullptr);
}

// With a project open and nothing playing or being made, nothing of the program runs a timer or a
// read-ahead that would wake it: not the playhead, not a block, not the version's look-ups. Play
// starts the playhead and the read-ahead, and a stop ends them again.
TEST (BrimvaleApplication, AnIdleProjectRunsNoTimerAndPlayingStartsThePlayhead)
{
    ApplicationRig app (nullptr);
    const auto file = writeWav (juce::File (tempuser::userFolder().string()).getChildFile ("program/Idle Tone.wav"), 3.0);
    app->initialise ({});
    app->openArguments ({ file.getFullPathName() });
    auto* window = app->window();
    ASSERT_NE (window, nullptr);
    auto& controller = window->controller();
    auto* screen = deskScreenIn (*window);
    ASSERT_NE (screen, nullptr);
    const auto& model = controller.trackModel();
    ASSERT_TRUE (deliverUntil ([&] { return model.report().has_value() && ! model.measuring() && model.source().empty(); }));
    ASSERT_TRUE (screen->hasOpenProject());
    // Delivers what opening the file left in the queue, so the idle check sees the resting state.
    messagepump::runPendingMessages();

    // Used both before playing and after stopping. An ASSERT inside a lambda ends only the lambda,
    // so the test itself goes on after a null block stack.
    const auto idle = [&] (const char* when) {
        EXPECT_FALSE (controller.followsPlayhead()) << when;
        EXPECT_FALSE (controller.player().readsAhead()) << when;
        ASSERT_NE (screen->blockStack(), nullptr);
        for (const auto& block : screen->blockStack()->blocks())
            EXPECT_FALSE (block->isTimerRunning()) << when << ": block " << block->number;
    };
    idle ("opened");

    const juce::KeyPress space (juce::KeyPress::spaceKey);
    // Space is the play switch: the first press starts playing and the second, further down, stops
    // it.
    ASSERT_TRUE (controller.keyPressed (space));
    // The playhead starts and stops through messages, not within the key press, so both changes
    // are waited for.
    ASSERT_TRUE (deliverUntil ([&] { return controller.followsPlayhead(); }));
    EXPECT_TRUE (controller.player().readsAhead());

    ASSERT_TRUE (controller.keyPressed (space));
    ASSERT_TRUE (deliverUntil ([&] { return ! controller.followsPlayhead(); }));
    idle ("stopped");
    app->shutdown();
}

TEST (BrimvaleApplication, WithoutTheToolThereIsNoRepair)
{
    // Made before the application, so it is already there for lines written from the start on.
    KeptLines log;
    ApplicationRig app (nullptr);
    app->initialise ({});
    EXPECT_EQ (app->toolRegistry(), nullptr);
    EXPECT_FALSE (app->repairStarted());
    app->shutdown();
    // Checked after shutdown, so a line written while closing would be caught as well.
    EXPECT_TRUE (log.lines().empty());
}

TEST (BrimvaleApplication, ShutdownWaitsForTheRepairsLastLine)
{
    TempHome user;
    const auto config = user.home / ".codex/config.toml";
    // This path is never created, so the entry written below names a tool that does not exist.
    const auto gone = user.root / "old/brimvale-cli";
    TempHome::write (config, tomlEntry (gone.string()), 0600);
    // Codex's own program takes its time, so the repair is still running when shutdown begins.
    slowCodex (user, writesEntry (config));

    KeptLines log;
    ApplicationRig app (registryFor (user));
    app->initialise ({});
    // Shows that the repair was begun before shutdown; without this the wait would not be tested.
    EXPECT_TRUE (app->repairStarted());
    // No messages are delivered between this call and the checks below, so the line and the
    // rewritten entry must be there by the time it returns.
    app->shutdown();
    EXPECT_FALSE (app->repairStarted());
    EXPECT_EQ (log.lines(), std::vector<std::string> { "brimvale: Codex's entry ran a brimvale-cli no longer there; now "
                                                        + user.tool.string() });
    EXPECT_EQ (TempHome::read (config), tomlEntry (user.tool.string()));
}

TEST (BrimvaleApplication, NothingStaleWritesNoLine)
{
    TempHome user;
    const auto config = user.home / ".codex/config.toml";
    // The entry already names the tool in use, so there is nothing to repair and the file must
    // come out unchanged.
    TempHome::write (config, tomlEntry (user.tool.string()), 0600);

    KeptLines log;
    ApplicationRig app (registryFor (user));
    app->initialise ({});
    messagepump::runPendingMessages();
    app->shutdown();
    EXPECT_TRUE (log.lines().empty());
    EXPECT_EQ (TempHome::read (config), tomlEntry (user.tool.string()));
}

// A settings file cut short keeps the user's "no" to update look-ups, and a start that could not
// read the choice at all looks for none: no request reaches the (fake) server.
TEST (BrimvaleApplication, AnUnreadableSettingsFileMakesNoUpdateRequest)
{
    const auto settingsFile = dorvel::settingsFileLocation (dorvel::settingsFileOptions ("Brimvale", "Pellory"));
    // A complete settings file whose first value turns the automatic check off. Each case stores
    // only the beginning of it.
    const std::string whole = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                              "  <VALUE name=\"updateAutoCheck\" val=\"0\"/>\n  <VALUE name=\"usageData\" val=\"no\"/>\n"
                              "  <VALUE name=\"updateLastCheckEpoch\" val=\"1700000000000\"/>\n</PROPERTIES>\n";
    struct Case
    {
        const char* what;
        std::size_t length;
        // Whether the "no" to automatic checks can still be read from what is left of the file.
        bool choiceKept;
    };
    // The first cut falls four letters into the third name, so the two values before it are whole.
    // The second falls just before val="0", which leaves updateAutoCheck with a name and no value.
    for (const Case& c : { Case { "cut after the choice", whole.find ("updateLastCheckEpoch") + 4, true },
                           Case { "cut inside the choice", whole.find ("val=\"0\""), false } })
    {
        SCOPED_TRACE (c.what);
        settingsFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile.replaceWithText (juce::String (whole.substr (0, c.length))));
        const auto server = std::make_shared<updatefixtures::FakeServer>();
        // The server would report a newer release if asked, but the test expects that no request
        // is made.
        server->answer.body = R"({"schema":1,"latest":"1.2.0","outdated":true})";
        {
            // The inner scope ends the application before the file is read again, so the checks
            // see what it left on disk.
            ApplicationRig app (nullptr, server->factory());
            app->initialise ({});
            ASSERT_NE (app->window(), nullptr);
            messagepump::runPendingMessages();
            app->shutdown();
        }
        EXPECT_TRUE (server->requests().empty());
        // The damaged file is set aside under this name instead of being lost.
        EXPECT_TRUE (settingsFile.getSiblingFile ("Brimvale.settings.bad").existsAsFile());
        // Read through a new PropertiesFile, so the value comes from disk. The fallback "missing"
        // tells a lost choice from a stored one.
        juce::PropertiesFile after (settingsFile, dorvel::settingsFileOptions ("Brimvale", "Pellory"));
        EXPECT_EQ (after.getValue ("updateAutoCheck", "missing"), c.choiceKept ? "0" : "missing") << settingsFile.loadFileAsString();
    }
}

// The daily check runs once the window shows: it asks the maker's site, finds 1.2.0 and the
// legend's dot shows it; About opens the panel over the window. With the
// automatic check off, nothing is asked.
TEST (BrimvaleApplication, TheDailyCheckRunsOnceWhenDueAndTheLegendShowsANewerRelease)
{
    const auto settingsFile = dorvel::settingsFileLocation (dorvel::settingsFileOptions ("Brimvale", "Pellory"));
    const auto store = [&settingsFile] (bool autoCheck) {
        juce::PropertiesFile settings (settingsFile, dorvel::settingsFileOptions ("Brimvale", "Pellory"));
        // With no time of a last check the next one is due. Dropping the last seen release as well
        // means a dot in the legend can only come from this run's answer.
        settings.removeValue ("updateLastCheckEpoch");
        settings.removeValue ("updateLastSeenLatest");
        settings.setValue ("updateAutoCheck", autoCheck);
        settings.setValue ("usageData", "no");
        ASSERT_TRUE (settings.save());
    };
    // Shared by both runs below, so its list of requests covers the whole test.
    const auto server = std::make_shared<updatefixtures::FakeServer>();
    server->answer.body = R"({"schema":1,"latest":"1.2.0","outdated":true})";
    {
        store (true);
        ApplicationRig app (nullptr, server->factory());
        app->initialise ({});
        auto* window = app->window();
        ASSERT_NE (window, nullptr);
        auto& checker = window->controller().updateChecker();
        // The answer arrives through messages, so they are delivered until the checker has it.
        ASSERT_TRUE (deliverUntil ([&] { return checker.hasNewerRelease(); }));
        ASSERT_EQ (server->requests().size(), 1u);
        // The request carries the product and the running version, 1.0.0, which is older than the
        // 1.2.0 in the answer.
        EXPECT_EQ (server->requests()[0].url, "https://pellory.com/api/latest?product=brimvale&v=1.0.0");

        auto* screen = deskScreenIn (*window);
        ASSERT_NE (screen, nullptr);
        // The legend is told as the check's outcome is stored.
        const auto until = juce::Time::getMillisecondCounter() + 600;
        // Gives the legend up to 600 ms. When no message is waiting it sleeps for a millisecond
        // instead of spinning.
        while (juce::Time::getMillisecondCounter() < until && ! screen->legend()->newerShown())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        EXPECT_TRUE (screen->legend()->newerShown());

        window->controller().showAbout();
        ASSERT_NE (window->controller().versionBadge(), nullptr);
        const auto& children = window->controller().getChildren();
        // The panel is found by its type among the controller's children, and it must be visible
        // as well as present.
        EXPECT_TRUE (std::any_of (children.begin(), children.end(), [] (juce::Component* child) {
            return dynamic_cast<vantrel::appkit::VersionBadge::AboutOverlay*> (child) != nullptr && child->isVisible();
        }));
        messagepump::runPendingMessages();
        gallery::keep (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "brimvale-about");
        app->shutdown();
    }
    // This removes the last check's time again, so a check would be due and only the switch can
    // prevent it.
    store (false);
    ApplicationRig app (nullptr, server->factory());
    app->initialise ({});
    messagepump::runPendingMessages();
    // Still the one request from the first run; the second run added none.
    EXPECT_EQ (server->requests().size(), 1u);
    app->shutdown();
}
