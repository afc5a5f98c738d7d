#include "brimvale/screens/desk/DeskScreen.h"

#include "brimvale/shared/OwnTarget.h"
#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/ProjectStore.h"
#include "core/measure/CoreTargets.h"
#include "dorvel/app/shell/AppContent.h"
#include "dorvel/app/shell/AppController.h"
#include "dorvel/widgets/EmbeddedFonts.h"
#include "dorvel/widgets/Pill.h"
#include "tests/app/shell/ProgramFace.h"
#include "tests/desk/runner/ProjectSetup.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/Gallery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tamblet;
using namespace tamblet::brimvale;

namespace
{
const std::vector<StreamingService>& services()
{
    static const std::vector<StreamingService> rows = streamingServices();
    return rows;
}

/** A measurement of the file as the shell hands it over: 20 s at −20 LUFS. */
Measured measuredOf (const juce::File& file, double seconds = 20.0)
{
    Measured measured;
    measured.path = file.getFullPathName().toStdString();
    measured.report.sampleRate = 48000.0;
    measured.report.channels = 2;
    measured.report.seconds = seconds;
    measured.report.integratedLufs = -20.0;
    measured.report.truePeakDbtp = -3.0;
    return measured;
}

/** The program's content over a desk screen of the edition: the screen built inside it and its
    toolbar taken into the window header. */
struct DeskRig
{
    explicit DeskRig (Edition edition = Edition::zero)
    {
        projectsetup::prepareOnce();
        static const bool fonts = [] {
            dorvel::loadUiFonts();
            return true;
        }();
        juce::ignoreUnused (fonts);
        auto face = shellcheck::programFace();
        face.contentFactory = [edition] (dorvel::TrackModel& on) -> std::unique_ptr<dorvel::TrackScreen>
        { return std::make_unique<DeskScreen> (on, edition); };
        content = std::make_unique<dorvel::AppContent> (model, checker, face);
        screen = dynamic_cast<DeskScreen*> (&content->screen());
        screen->moveToTrash = [this] (const juce::File& folder) {
            trashed.push_back (folder);
            return trashAnswer;
        };
    }

    ~DeskRig()
    {
        if (screen->runner().sourceFile() != juce::File())
            projectsetup::settle (screen->runner());
        content.reset();
        messagepump::runPendingMessages();
    }

    /** Opens the file as the shell does once it measured it, and waits for its samples. */
    void open (const juce::File& file)
    {
        model.setReport (measuredOf (file));
        for (int i = 0; i < 20000 && screen->runner().sourceSamples() == nullptr; ++i)
        {
            messagepump::runPendingMessages();
            juce::Thread::sleep (1);
        }
        projectsetup::settle (screen->runner());
    }

    /** The pill of the screen's dialog showing the text; null when none shows it. */
    dorvel::Pill* dialogPill (const juce::String& text)
    {
        for (auto* child : screen->dialog().getChildren())
            if (auto* pill = dynamic_cast<dorvel::Pill*> (child); pill != nullptr && pill->isVisible() && pill->getText() == text)
                return pill;
        return nullptr;
    }

    juce::Rectangle<int> inScreen (juce::Component& part) const
    {
        return screen->getLocalArea (&part, part.getLocalBounds());
    }

    dorvel::TrackModel model { services() };
    /** Never started: no test here checks for updates. */
    vantrel::appkit::UpdateChecker checker { [] {
        vantrel::appkit::UpdateChecker::Config config;
        config.productName = "Brimvale";
        config.version = "1.0.0";
        return config;
    }() };
    std::unique_ptr<dorvel::AppContent> content;
    DeskScreen* screen = nullptr;
    std::vector<juce::File> trashed;
    bool trashAnswer = true;
};

/** Puts one made and measured Spotify master, #1, in the project of `source` (its `folder`). */
void storeOneMaster (const juce::File& source, const juce::File& folder)
{
    auto store = projectsetup::storeOf (source);
    ASSERT_NE (store, nullptr);
    const auto master = projectsetup::storedMaster (folder, 1, "spotify", "Spotify", true);
    store->put (master);
    projectsetup::storeMeasured (*store, 1, master.file);
}

/** Opens `source` on the rig with one stored master (`storeOneMaster`) and gives its file,
    which must be there. */
void openWithOneMaster (DeskRig& rig, const juce::File& source, const juce::File& folder, juce::File& masterFile)
{
    ASSERT_NO_FATAL_FAILURE (storeOneMaster (source, folder));
    rig.open (source);
    ASSERT_EQ (rig.screen->desk().masters().size(), 1u);
    masterFile = rig.screen->desk().masters()[0].file;
    ASSERT_TRUE (masterFile.existsAsFile());
}

juce::KeyPress typed (juce::juce_wchar c)
{
    return juce::KeyPress (c, juce::ModifierKeys(), c);
}

juce::KeyPress cursor (int code, bool shift = false)
{
    return juce::KeyPress (code, shift ? juce::ModifierKeys::shiftModifier : 0, 0);
}
} // namespace

// Before a track: the drop zone fills the block area less 16 px and the ruler, the stack and the
// lanes hide, a lane placed under the blocks included. The toolbar sits in the window header,
// the popups under it, the closed drawer keeps its tab. A report shows stack, ruler and lanes.
TEST (DeskScreen, LaysOutThePanelsAndPopupsAroundTheBlocks)
{
    DeskRig rig (Edition::one);
    DeskScreen& screen = *rig.screen;
    ASSERT_TRUE (screen.isBuilt());
    EXPECT_EQ (screen.toolbar()->getParentComponent(), rig.content.get());
    EXPECT_FALSE (screen.toolbar()->inScreen());
    screen.desk().setPlace (0, LanePlace::lane);

    const int w = screen.getWidth();
    EXPECT_TRUE (screen.dropZone().isVisible());
    EXPECT_FALSE (screen.blockStack()->isVisible());
    EXPECT_FALSE (screen.ruler()->isVisible());
    EXPECT_FALSE (screen.gainLane()->isVisible());
    const auto stackArea = screen.blockStack()->getBounds().withTrimmedLeft (-8);
    EXPECT_EQ (screen.dropZone().getBounds(), stackArea.reduced (16));
    EXPECT_EQ (screen.ruler()->getY(), 6);
    EXPECT_EQ (screen.legend()->getBottom(), screen.getHeight());
    EXPECT_EQ (screen.legend()->getHeight(), 28);

    screen.desk().setDrawerOpen (false);
    EXPECT_EQ (screen.drawer()->getWidth(), 22);
    EXPECT_EQ (screen.drawer()->getRight(), w);
    screen.desk().setDrawerOpen (true);
    EXPECT_EQ (screen.drawer()->getWidth(), 320);

    for (juce::Component* popup : { static_cast<juce::Component*> (screen.setupPanel()), static_cast<juce::Component*> (screen.notesPanel()) })
    {
        EXPECT_EQ (popup->getX(), w - 432);
        EXPECT_EQ (popup->getWidth(), 420);
        EXPECT_EQ (popup->getY(), 4);
    }
    const auto masterPill = rig.inScreen (screen.toolbar()->masterPill());
    EXPECT_EQ (screen.targetPicker()->getRight(), std::max (8 + screen.targetPicker()->getWidth(), masterPill.getRight()));
    EXPECT_EQ (screen.mastersPanel()->getX(), rig.inScreen (screen.toolbar()->mastersPill()).getX());
    EXPECT_EQ (screen.mastersPanel()->getWidth(), 380);

    rig.open (projectsetup::newSource ("Layout.wav"));
    // A new project's view has the lanes off; placed again, the lane shows.
    screen.desk().setPlace (0, LanePlace::lane);
    EXPECT_FALSE (screen.dropZone().isVisible());
    EXPECT_FALSE (screen.recentPanel().isVisible());
    EXPECT_TRUE (screen.blockStack()->isVisible());
    EXPECT_TRUE (screen.ruler()->isVisible());
    EXPECT_TRUE (screen.gainLane()->isVisible());
    EXPECT_GT (screen.gainLane()->getHeight(), 0);
    EXPECT_EQ (screen.gainLane()->getBottom(), screen.deltaView()->getY());
    gallery::keep (rig.content->createComponentSnapshot (rig.content->getLocalBounds(), true, 1.0f), "desk-screen");
}

// The first start, with no project yet: the drop zone's words show in full, under nothing. A
// recent-projects card without projects would only repeat them, over the headline and dimmed.
TEST (DeskScreen, NothingCoversTheDropZoneOnTheFirstStart)
{
    // A first start: no project yet, even when other tests of this run made some.
    projectsRoot().deleteRecursively();
    DeskRig rig;
    rig.content->setSize (1100, 760);
    DeskScreen& screen = *rig.screen;
    ASSERT_TRUE (screen.recentPanel().rows().empty());
    ASSERT_TRUE (screen.dropZone().isVisible());

    const auto zone = screen.dropZone().getBounds();
    const int zoneIndex = screen.getIndexOfChildComponent (&screen.dropZone());
    for (int i = zoneIndex + 1; i < screen.getNumChildComponents(); ++i)
    {
        const auto* child = screen.getChildComponent (i);
        EXPECT_FALSE (child->isVisible() && child->getBounds().intersects (zone)) << "child " << i << " lies over the drop zone";
    }

    // The headline is drawn in the light text colour; a card or a dim over it leaves no such pixel.
    const auto image = screen.createComponentSnapshot (zone, true, 1.0f);
    gallery::keep (image, "desk-first-start");
    int light = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200)
                ++light;
    EXPECT_GT (light, 200);
}

// Settings: one of the own target's two keys alone leaves the default; both are snapped; a
// change of the scroll mode or the own target is written back, and the recent sort is read.
TEST (DeskScreen, ReadsAndWritesItsSettings)
{
    const juce::File file (juce::String ((tempuser::userFolder() / "desk-settings.xml").string()));
    file.deleteFile();
    juce::PropertiesFile settings (file, {});
    settings.setValue ("ownLufs", -9.0);
    settings.setValue ("recentSort", "masters reversed");
    {
        DeskRig rig;
        rig.screen->useSettings (settings);
        EXPECT_EQ (rig.screen->desk().own().lufs, OwnTarget {}.lufs);
        EXPECT_EQ (rig.screen->desk().own().dbtp, OwnTarget {}.dbtp);
        EXPECT_EQ (rig.screen->desk().scroll(), ScrollMode::smooth);
        EXPECT_EQ (rig.screen->recentPanel().sort().by, RecentSort::Column::masters);
        EXPECT_TRUE (rig.screen->recentPanel().sort().reversed);
    }
    settings.setValue ("ownDbtp", -0.33);
    settings.setValue ("scroll", "pages");
    DeskRig rig;
    rig.screen->useSettings (settings);
    const auto snapped = snapOwnTarget ({ -9.0, -0.33 });
    EXPECT_EQ (rig.screen->desk().own().dbtp, snapped.dbtp);
    EXPECT_EQ (rig.screen->desk().scroll(), ScrollMode::pages);

    rig.screen->desk().setScroll (ScrollMode::smooth);
    EXPECT_EQ (settings.getValue ("scroll"), "smooth");
    rig.screen->desk().setOwnTarget ({ -11.0, -1.5 });
    EXPECT_EQ (settings.getDoubleValue ("ownLufs"), -11.0);
    EXPECT_EQ (settings.getDoubleValue ("ownDbtp"), -1.5);
}

// The desk's keys over an open track, one case after another on the same screen.
TEST (DeskScreen, KeysStepZoomChooseBlocksAndClose)
{
    DeskRig rig;
    DeskScreen& screen = *rig.screen;
    rig.open (projectsetup::newSource ("Keys.wav"));
    int stops = 0;
    screen.onStop = [&] { ++stops; };

    rig.model.setPosition (3.0);
    EXPECT_TRUE (screen.handleKey (cursor (juce::KeyPress::leftKey, true)));
    EXPECT_EQ (rig.model.position(), 0.0);
    EXPECT_TRUE (screen.handleKey (cursor (juce::KeyPress::rightKey)));
    EXPECT_EQ (rig.model.position(), 1.0);

    // A digit whose master is missing is taken and changes nothing.
    EXPECT_TRUE (screen.handleKey (typed ('5')));
    EXPECT_EQ (screen.desk().active(), 0);

    // "+" keeps the play position, in view, under the same place of the view.
    rig.model.setPosition (4.0);
    EXPECT_TRUE (screen.handleKey (typed ('+')));
    EXPECT_NEAR (screen.desk().viewFrom(), 0.1, 1e-12);
    EXPECT_NEAR (screen.desk().viewTo(), 0.6, 1e-12);
    // Out of view, the view's middle stays.
    rig.model.setPosition (19.0);
    EXPECT_TRUE (screen.handleKey (typed ('-')));
    EXPECT_NEAR (screen.desk().viewFrom(), 0.0, 1e-12);
    EXPECT_NEAR (screen.desk().viewTo(), 1.0, 1e-12);

    screen.toolbar()->onSetup();
    ASSERT_TRUE (screen.setupPanel()->isVisible());
    EXPECT_TRUE (screen.handleKey (cursor (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (screen.setupPanel()->isVisible());
    EXPECT_EQ (stops, 0);
    EXPECT_TRUE (screen.handleKey (cursor (juce::KeyPress::escapeKey)));
    EXPECT_EQ (stops, 1);
    EXPECT_FALSE (screen.handleKey (cursor (juce::KeyPress::homeKey)));
}

// The keys sheet: the shell's rows first, then the desk's seven with their exact key texts.
TEST (DeskScreen, TheKeysSheetListsTheShellsRowsThenTheDesks)
{
    DeskRig rig;
    rig.screen->showKeys ({ { "Ctrl+O", "Open a file" } });
    ASSERT_TRUE (rig.screen->dialog().isVisible());
    const auto& shown = rig.screen->dialog().shown();
    EXPECT_EQ (shown.kind, dorvel::ConfirmDialog::notice);
    EXPECT_EQ (shown.title, "Keyboard shortcuts");
    const std::vector<juce::String> keys { "Ctrl+O",
                                           "Space",
                                           juce::String::fromUTF8 ("0\xe2\x80\x93" "9"),
                                           juce::String::fromUTF8 ("\xe2\x86\x90 \xe2\x86\x92"),
                                           juce::String::fromUTF8 ("Shift \xe2\x86\x90 \xe2\x86\x92"),
                                           juce::String::fromUTF8 ("+ \xe2\x88\x92"),
                                           "Home",
                                           "Esc" };
    ASSERT_EQ (shown.rows.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ (shown.rows[i].first, keys[i]) << i;
    EXPECT_EQ (shown.rows[1].second, "Play, pause");
    EXPECT_EQ (shown.rows[7].second, "Close what is open; nothing open: stop, back to the start");
}

// Clearing stops and deletes every master with its file and rows; the original's measurement
// stays with the project.
TEST (DeskScreen, ClearingDeletesTheMastersAndKeepsTheSourcesMeasurement)
{
    DeskRig rig;
    const juce::File source = projectsetup::newSource ("Clear.wav");
    const juce::File folder = projectFolderForSource (source);
    juce::File masterFile;
    ASSERT_NO_FATAL_FAILURE (openWithOneMaster (rig, source, folder, masterFile));

    rig.screen->askClearProject();
    ASSERT_TRUE (rig.screen->dialog().isVisible());
    EXPECT_EQ (rig.screen->dialog().shown().message,
               "Every master of Clear.wav is stopped and deleted, with its files and what was measured. The original stays.");
    ASSERT_NE (rig.dialogPill ("Clear"), nullptr);
    rig.dialogPill ("Clear")->onClick();
    projectsetup::settle (rig.screen->runner());
    EXPECT_TRUE (rig.screen->desk().masters().empty());
    EXPECT_FALSE (masterFile.exists());
    EXPECT_EQ (projectsetup::askSqlite (source, "SELECT count(*) FROM masters;"), "0");
    EXPECT_EQ (projectsetup::askSqlite (source, "SELECT group_concat(master) FROM measures;"), "0");
}

// Deleting: a normal project takes two presses and goes to the Trash once, with the track
// closed; one whose folder holds the user's own source under another name is refused.
TEST (DeskScreen, DeletingAProjectTakesTwoPressesAndSparesTheUsersFile)
{
    DeskRig rig;
    const juce::File source = projectsetup::newSource ("Delete.wav");
    rig.open (source);
    const juce::File folder = *rig.screen->runner().projectFolder();
    std::uint32_t now = 1000;
    rig.screen->dialog().clock = [&] { return now; };

    rig.screen->askDeleteProject();
    const auto& asked = rig.screen->dialog().shown();
    EXPECT_EQ (asked.kind, dorvel::ConfirmDialog::dangerousQuestion);
    EXPECT_TRUE (asked.message.endsWith ("The original file stays where it is."));
    rig.dialogPill ("Delete project")->onClick();
    EXPECT_TRUE (rig.trashed.empty());
    ASSERT_NE (rig.dialogPill ("Really delete? This can't be undone"), nullptr);
    now += 2000;
    rig.dialogPill ("Really delete? This can't be undone")->onClick();
    ASSERT_EQ (rig.trashed.size(), 1u);
    EXPECT_EQ (rig.trashed[0], folder);
    EXPECT_FALSE (rig.model.report().has_value());
    EXPECT_EQ (rig.screen->runner().sourceFile(), juce::File());
    EXPECT_TRUE (rig.screen->recentPanel().isVisible());

    // The user's own file inside a project folder, under another name than the project's.
    const juce::File inside = folder.getChildFile ("My Own Take.wav");
    ASSERT_TRUE (source.copyFileTo (inside));
    rig.open (inside);
    ASSERT_EQ (*rig.screen->runner().projectFolder(), folder);
    rig.screen->askDeleteProject();
    EXPECT_EQ (rig.screen->dialog().shown().kind, dorvel::ConfirmDialog::notice);
    EXPECT_EQ (rig.screen->dialog().shown().message,
               "Its folder holds My Own Take.wav, the file it was opened from: deleting the project would take that file with it.");
    EXPECT_EQ (rig.trashed.size(), 1u);
}

// Opened from its copy with the original gone, the question says the copy is the only one.
TEST (DeskScreen, TheDeleteQuestionSaysWhenTheCopyIsTheOnlyOne)
{
    DeskRig rig;
    const juce::File source = projectsetup::newSource ("Only.wav");
    rig.open (source);
    const juce::File folder = *rig.screen->runner().projectFolder();
    const juce::File copy = folder.getChildFile ("Only.wav");
    ASSERT_TRUE (copy.existsAsFile());
    rig.model.clear();
    messagepump::runPendingMessages();

    rig.open (copy);
    rig.screen->askDeleteProject();
    EXPECT_TRUE (rig.screen->dialog().shown().message.endsWith ("The original file stays where it is."));
    rig.screen->dialog().dismiss();
    ASSERT_TRUE (source.deleteFile());
    rig.screen->askDeleteProject();
    EXPECT_TRUE (rig.screen->dialog().shown().message.endsWith ("this copy is the only one left."))
        << rig.screen->dialog().shown().message;
}

// A file job still writing into the folder keeps it out of the Trash, and the notice says so; a
// Trash that refuses says the same.
TEST (DeskScreen, AFolderStillWrittenOrRefusedIsNotTrashed)
{
    DeskRig rig;
    const juce::File source = projectsetup::newSource ("Busy.wav");
    rig.open (source);
    const juce::File folder = *rig.screen->runner().projectFolder();

    std::atomic<bool> release { false };
    auto hold = [&release] {
        for (int i = 0; i < 30000 && ! release; ++i)
            juce::Thread::sleep (1);
    };
    rig.screen->runner().io().post (hold);
    rig.screen->runner().io().post (hold);
    juce::Thread::sleep (50);
    rig.screen->deleteProject (folder);
    release = true;
    EXPECT_TRUE (rig.trashed.empty());
    EXPECT_EQ (rig.screen->dialog().shown().message, "Its folder " + folder.getFullPathName() + " was not moved to the Trash.");
    rig.screen->dialog().dismiss();

    rig.open (source);
    rig.trashAnswer = false;
    rig.screen->deleteProject (folder);
    EXPECT_EQ (rig.trashed.size(), 1u);
    EXPECT_TRUE (rig.screen->dialog().isVisible());
    EXPECT_EQ (rig.screen->dialog().shown().title, "The project was not deleted");
}

// A master whose file the Trash refuses (here a Trash that cannot be made) is not deleted, and
// the notice names its file.
TEST (DeskScreen, AMasterWhoseFileTheTrashRefusesStaysAndTheNoticeSaysSo)
{
    DeskRig rig;
    const juce::File source = projectsetup::newSource ("Refused.wav");
    const juce::File folder = projectFolderForSource (source);
    juce::File masterFile;
    ASSERT_NO_FATAL_FAILURE (openWithOneMaster (rig, source, folder, masterFile));

    const auto refusing = tempuser::userFolder() / "refusing-desk";
    ASSERT_TRUE (juce::File (refusing.string()).createDirectory().wasOk());
    ASSERT_TRUE (juce::File ((refusing / "Trash").string()).replaceWithText ("a file where the Trash would be"));
    const juce::String data = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    ::setenv ("XDG_DATA_HOME", refusing.c_str(), 1);
    rig.screen->runner().deleteMaster (1);
    ::setenv ("XDG_DATA_HOME", data.toRawUTF8(), 1);

    EXPECT_EQ (rig.screen->desk().masters().size(), 1u);
    EXPECT_TRUE (masterFile.existsAsFile());
    ASSERT_TRUE (rig.screen->dialog().isVisible());
    EXPECT_EQ (rig.screen->dialog().shown().kind, dorvel::ConfirmDialog::notice);
    EXPECT_EQ (rig.screen->dialog().shown().title, "The master was not deleted");
    EXPECT_EQ (rig.screen->dialog().shown().message, "Its file " + masterFile.getFullPathName() + " was not moved to the Trash.");
}

// The usage question comes only while no answer is stored and goes without one on Esc; without
// a consent (the web switch) it never comes.
TEST (DeskScreen, AsksForUsageDataOnlyWhileUnanswered)
{
    const juce::File file (juce::String ((tempuser::userFolder() / "desk-usage.xml").string()));
    file.deleteFile();
    juce::PropertiesFile settings (file, {});
    dorvel::UsageConsent consent (settings);

    DeskRig web;
    web.screen->askUsage();
    EXPECT_FALSE (web.screen->dialog().isVisible());

    DeskRig rig;
    rig.screen->useConsent (consent);
    rig.screen->askUsage();
    ASSERT_TRUE (rig.screen->dialog().isVisible());
    EXPECT_EQ (rig.screen->dialog().shown().kind, dorvel::ConfirmDialog::choice);
    EXPECT_TRUE (rig.screen->handleKey (cursor (juce::KeyPress::escapeKey)));
    EXPECT_EQ (consent.state(), dorvel::UsageConsent::State::notAsked);

    rig.screen->askUsage();
    rig.dialogPill ("Don't send")->onClick();
    EXPECT_EQ (consent.state(), dorvel::UsageConsent::State::no);
    rig.screen->askUsage();
    EXPECT_FALSE (rig.screen->dialog().isVisible());
}

// The recent menu ticks the open project whether it was opened from the original or from the
// project's copy.
TEST (DeskScreen, TheRecentMenuMarksTheOpenProjectByItsCopyOrItsSource)
{
    DeskRig rig;
    const juce::File source = projectsetup::newSource ("Recent Mark.wav");
    rig.open (source);
    const juce::File copy = rig.screen->runner().projectFolder()->getChildFile ("Recent Mark.wav");
    ASSERT_TRUE (copy.existsAsFile());

    const auto currentOf = [&rig] (const juce::File& file) {
        for (const auto& entry : rig.screen->recentFiles (10))
            if (entry.file == file)
                return entry.current;
        ADD_FAILURE() << "no entry for " << file.getFullPathName();
        return false;
    };
    EXPECT_TRUE (currentOf (copy));
    rig.model.clear();
    messagepump::runPendingMessages();
    EXPECT_FALSE (currentOf (copy));
    rig.open (copy);
    EXPECT_TRUE (currentOf (copy));
}

// The recent panel's trash runs the same guards as deleting the open project: the user's own
// file inside a project folder keeps that folder out of the Trash.
TEST (DeskScreen, TheRecentPanelsTrashSparesTheUsersFile)
{
    DeskRig rig;
    const juce::File normal = projectsetup::newSource ("Trash Me.wav");
    const juce::File normalFolder = projectFolderForSource (normal);
    ASSERT_NE (projectsetup::storeOf (normal), nullptr);

    const juce::File other = projectsetup::newSource ("Keep Me.wav");
    const juce::File otherFolder = projectFolderForSource (other);
    ASSERT_NE (projectsetup::storeOf (other), nullptr);
    const juce::File inside = otherFolder.getChildFile ("Users Take.wav");
    ASSERT_TRUE (other.copyFileTo (inside));
    juce::String error;
    ASSERT_NE (ProjectStore::open (otherFolder, inside, error), nullptr) << error;

    ASSERT_TRUE (rig.screen->recentPanel().onRemove != nullptr);
    rig.screen->recentPanel().onRemove (otherFolder);
    EXPECT_TRUE (rig.trashed.empty());
    EXPECT_EQ (rig.screen->dialog().shown().message,
               "Its folder holds Users Take.wav, the file it was opened from: deleting the project would take that file with it.");
    rig.screen->dialog().dismiss();

    rig.screen->recentPanel().onRemove (normalFolder);
    ASSERT_EQ (rig.trashed.size(), 1u);
    EXPECT_EQ (rig.trashed[0], normalFolder);
}

// A project whose file is refused is told at its opening, with why, and the file keeps its
// bytes; each kind of refusal has its own words.
TEST (DeskScreen, ARefusedProjectFileIsToldWithWhy)
{
    const juce::String kept = juce::String::fromUTF8 (
        "The file is left as it is. Masters made now are kept as files in the project\xe2\x80\x99s folder, but not in the project.");
    {
        DeskRig rig;
        const juce::File source = projectsetup::newSource ("Damaged.wav");
        const juce::File db = projectFolderFor (source).getChildFile ("project.db");
        const juce::String junk = juce::String::repeatedString ("junk ", 2000);
        ASSERT_TRUE (db.replaceWithText (junk));
        rig.open (source);
        ASSERT_TRUE (rig.screen->dialog().isVisible());
        const auto& shown = rig.screen->dialog().shown();
        EXPECT_EQ (shown.kind, dorvel::ConfirmDialog::notice);
        EXPECT_EQ (shown.title, "This project keeps nothing now");
        EXPECT_EQ (shown.message, "Its file " + db.getFullPathName() + " is damaged.\n" + kept);
        EXPECT_EQ (db.loadFileAsString(), junk);
    }
    DeskRig rig;
    const juce::File file ("/music/project.db");
    const struct
    {
        StoreRefusal refusal;
        const char* first;
    } cases[] {
        { StoreRefusal::newer, "Its file /music/project.db was made by a newer version of Brimvale." },
        { StoreRefusal::unwritable, "Its file /music/project.db cannot be written." },
        { StoreRefusal::notProject,
          "Its file /music/project.db is not a Brimvale project but another program\xe2\x80\x99s database." },
        { StoreRefusal::failed, "Its file could not be opened: database is locked" },
        { StoreRefusal::busy,
          "Its file /music/project.db is in use by another program and could not be brought up to date." },
    };
    for (const auto& row : cases)
    {
        rig.screen->tellStoreRefused (row.refusal, file, "database is locked");
        EXPECT_EQ (rig.screen->dialog().shown().message, juce::String::fromUTF8 (row.first) + "\n" + kept) << row.first;
        rig.screen->dialog().dismiss();
    }
}

// Writes that wait on a project.db another program holds are said with the masters they hold,
// and so are writes given up; once they are all in, that is said too.
TEST (DeskScreen, WritesThatWaitOrAreGivenUpNameTheirMasters)
{
    DeskRig rig;
    const struct
    {
        StoreDelay delay;
        juce::StringArray names;
        const char* title;
        const char* message;
    } cases[] {
        { { StoreDelay::Kind::waiting, { 1, 3 }, true }, { "#1 Spotify", "#3 CD" }, "Not kept in the project yet",
          "The project\xe2\x80\x99s file is in use by another program, so these are not in the project yet: #1 Spotify, #3 CD, "
          "the project\xe2\x80\x99s view, wishes and notes. They are written as soon as the file is free, and the master "
          "files are kept in the project\xe2\x80\x99s folder." },
        { { StoreDelay::Kind::lost, { 2 }, false }, { "#2 Club" }, "Not kept in the project",
          "These could not be written to the project: #2 Club. The master files are kept in the project\xe2\x80\x99s folder." },
        { { StoreDelay::Kind::caughtUp, {}, false }, {}, "Kept in the project",
          "The project\xe2\x80\x99s file is free again: everything made is kept in the project." },
    };
    for (const auto& row : cases)
    {
        rig.screen->tellStoreDelayed (row.delay, row.names);
        const auto& shown = rig.screen->dialog().shown();
        EXPECT_EQ (shown.title, juce::String::fromUTF8 (row.title));
        EXPECT_EQ (shown.message, juce::String::fromUTF8 (row.message));
        rig.screen->dialog().dismiss();
    }
}

namespace
{
/** The whole program over a desk screen, its player on fake devices: the devices given, each
    refusing to open when `refusing` is set. */
struct ProgramRig
{
    ProgramRig (std::vector<fakeaudio::DeviceSpec> devices, bool refusing)
    {
        projectsetup::prepareOnce();
        rig->types.push_back ({ "Fake", std::move (devices), 0 });
        if (refusing)
            rig->refuse = [] (const fakeaudio::OpenRequest&) { return juce::String ("the device is busy"); };
        auto face = shellcheck::programFace();
        face.updateRequest = [] (const juce::URL&, const juce::String&, int) { return nullptr; };
        face.contentFactory = [] (dorvel::TrackModel& on) -> std::unique_ptr<dorvel::TrackScreen>
        { return std::make_unique<DeskScreen> (on, Edition::zero); };
        controller = std::make_unique<dorvel::AppController> (face, fakeaudio::typesOf (rig));
        screen = dynamic_cast<DeskScreen*> (&controller->content().screen());
    }

    ~ProgramRig()
    {
        if (screen->runner().sourceFile() != juce::File())
            projectsetup::settle (screen->runner());
        controller.reset();
        messagepump::runPendingMessages();
    }

    /** Opens the file as the shell does once it measured it: into the player and the screen. */
    void open (const juce::File& file)
    {
        MeasureOutcome outcome;
        outcome.measured = measuredOf (file, 1.0);
        controller->measured (file, std::move (outcome));
        for (int i = 0; i < 20000 && screen->runner().sourceSamples() == nullptr; ++i)
        {
            messagepump::runPendingMessages();
            juce::Thread::sleep (1);
        }
        projectsetup::settle (screen->runner());
    }

    std::shared_ptr<fakeaudio::Rig> rig = std::make_shared<fakeaudio::Rig>();
    std::unique_ptr<dorvel::AppController> controller;
    DeskScreen* screen = nullptr;
};
} // namespace

// Without an output (no device, or one that refuses to open) Space and the play pill start
// nothing: the pill keeps its play glyph, the ruler stays at 0:00, and a notice says that there is
// no audio output and offers the output selector.
TEST (DeskScreen, PlayWithoutAnOutputStaysStoppedAndSaysWhy)
{
    constexpr int playGlyph = 16;
    for (const bool refusing : { false, true })
    {
        SCOPED_TRACE (refusing ? "the device refuses to open" : "no device");
        ProgramRig rig (refusing ? std::vector<fakeaudio::DeviceSpec> { fakeaudio::DeviceSpec { "Out" } }
                                 : std::vector<fakeaudio::DeviceSpec> {},
                        refusing);
        rig.open (projectsetup::newSource (refusing ? "Refused.wav" : "Deviceless.wav", 48000));
        auto& play = rig.screen->toolbar()->playPill();
        auto& dialog = rig.controller->dialog();
        ASSERT_EQ (play.getGlyph(), playGlyph);
        ASSERT_FALSE (dialog.isVisible());

        for (const bool bySpace : { true, false })
        {
            SCOPED_TRACE (bySpace ? "Space" : "the play pill");
            if (bySpace)
                EXPECT_TRUE (rig.controller->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
            else
                play.onClick();
            messagepump::runPendingMessages();
            EXPECT_FALSE (rig.controller->player().currentDeck().transport().isPlaying());
            EXPECT_EQ (play.getGlyph(), playGlyph);
            EXPECT_FALSE (play.isOn());
            EXPECT_TRUE (rig.screen->ruler()->readoutText().startsWith ("0:00 / ")) << rig.screen->ruler()->readoutText();
            ASSERT_TRUE (dialog.isVisible());
            EXPECT_EQ (dialog.shown().title, "No audio output");
            EXPECT_EQ (dialog.shown().message, "No sound device is open, so the track cannot play. Choose an output to hear it.");
            EXPECT_EQ (dialog.shown().confirmText, "Choose output");
            if (bySpace)
            {
                gallery::keep (rig.controller->createComponentSnapshot (rig.controller->getLocalBounds(), true, 1.0f),
                               "desk-no-output");
                dialog.dismiss();
            }
        }

        // The offer opens the output selector in the dialog.
        dorvel::Pill* choose = nullptr;
        for (auto* child : dialog.getChildren())
            if (auto* pill = dynamic_cast<dorvel::Pill*> (child); pill != nullptr && pill->getText() == "Choose output")
                choose = pill;
        ASSERT_NE (choose, nullptr);
        choose->onClick();
        messagepump::runPendingMessages();
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.shown().title, "Output");
        dialog.dismiss();
    }
}
