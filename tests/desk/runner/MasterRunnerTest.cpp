/*
 * Checks a MasterRunner against a desk with no audio rendered: the runner gets a ScriptedJobs,
 * which records the order and the observer of each job, and the tests play the pool themselves. A
 * test starts masters through the runner, reports on their jobs through the recorded observers
 * with fromWorker, lets the reports through with runPendingMessages, and then reads the desk. Desk
 * state read before that pump is still the state from before the report. Several tests write a
 * master's fields on the desk by hand where a finished job would be needed to get there.
 */
#include "brimvale/desk/DeskWords.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/store/ProjectStore.h"
#include "core/messages/MessageLanguage.h"
#include "dorvel/i18n/Phrasebook.h"
#include "tests/desk/runner/ProjectSetup.h"
#include "tests/desk/runner/ScriptedJobs.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempUser.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
using messagepump::runPendingMessages;

using projectsetup::newSource;
using projectsetup::openAndRead;
using scriptedjobs::fromWorker;
using scriptedjobs::ScriptedJobs;

/** Counts the desk's change notices of one master. */
class MasterCalls : public Desk::Listener
{
public:
    // The numbers stay in the order heard, so one comparison with a vector checks both which
    // masters changed and how many notices came.
    std::vector<std::int32_t> heard;
    void masterChanged (std::int32_t number) override { heard.push_back (number); }
};

// Each test starts with its source open and read on an empty desk, so go starts jobs at once
// instead of leaving masters queued. The desk is declared before the runner that refers to it, and
// so outlives it.
class MasterRunnerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { projectsetup::prepareOnce(); }

    // The raw pointer is taken before the move, since the runner owns the jobs afterwards. A fatal
    // failure to open the source skips the test's body, but TearDown still runs.
    void SetUp() override
    {
        auto scripted = std::make_unique<ScriptedJobs>();
        jobs = scripted.get();
        runner = std::make_unique<MasterRunner> (desk, std::move (scripted));
        runner->onClipped = [this] { ++asked; };
        source = newSource ("tone.wav");
        ASSERT_TRUE (openAndRead (*runner, source));
    }

    void TearDown() override
    {
        // The runner goes before the last messages are delivered, so that reports still in the
        // queue find no runner and cannot leak into the next test. For tests that already dropped
        // the runner, the reset does nothing.
        runner.reset();
        runPendingMessages();
    }

    /** The number of masters on the desk for the key. */
    int mastersOf (const std::string& key) const
    {
        // Masters in every state are counted, failed ones too, so a retry beside a failed master
        // gives 2.
        int count = 0;
        for (const auto& m : desk.masters())
            count += m.targetKey == key ? 1 : 0;
        return count;
    }

    /** The project's folder. */
    juce::File folder() const { return projectFolderFor (source); }

    Desk desk { Edition::one };
    // Owned by the runner: this pointer dangles once the runner is reset, so whatever a test needs
    // from the jobs must be copied out before.
    ScriptedJobs* jobs = nullptr;
    std::unique_ptr<MasterRunner> runner;
    juce::File source;
    // How often the runner called onClipped, the question whether a clipped original may be used.
    int asked = 0;
};

TEST_F (MasterRunnerTest, ReportsAfterTheRunnerIsGoneChangeNothing)
{
    runner->go ({ "curve4Dense" });
    ASSERT_EQ (jobs->jobs.size(), 1u);
    // Copied out now, because the recorded jobs die with the runner in the next step. The copy
    // keeps the observer usable for late reports.
    const auto observer = jobs->jobs[0].observer;
    runner.reset();

    fromWorker ([observer] {
        MasterProgress progress;
        progress.fraction = 0.5;
        observer->progress (progress);
        observer->failed ("late", FailReason::other);
    });
    runPendingMessages();

    const Desk::Master* m = desk.find (1);
    ASSERT_NE (m, nullptr);
    // The desk outlives the runner and keeps the master as it was last left: neither the 0.5 nor
    // the failure arrived.
    EXPECT_EQ (m->state, MasterState::making);
    EXPECT_EQ (m->progress.fraction, 0.0);
    EXPECT_TRUE (m->error.empty());
}

TEST_F (MasterRunnerTest, ReportsOfAnEarlierProjectChangeNothing)
{
    runner->go ({ "curve4Dense" });
    ASSERT_EQ (jobs->jobs.size(), 1u);
    // Taken by value, as it has to report again after the second project is open.
    const auto observer = jobs->jobs[0].observer;
    // Reported before the project changes, delivered after: the message is dropped as well.
    fromWorker ([observer] { observer->failed ("in flight", FailReason::other); });
    ASSERT_TRUE (openAndRead (*runner, newSource ("other.wav")));
    // The new project's master #1 has the old one's number; the old job's reports are not its.
    runner->go ({ "curve4Dense" });
    // The same ScriptedJobs serves both projects, so its list goes on growing: the new project's
    // job is the second entry.
    ASSERT_EQ (jobs->jobs.size(), 2u);
    fromWorker ([observer] { observer->failed ("late", FailReason::other); });
    runPendingMessages();

    ASSERT_NE (desk.find (1), nullptr);
    EXPECT_EQ (desk.find (1)->state, MasterState::making);
    EXPECT_TRUE (desk.find (1)->error.empty());
}

TEST_F (MasterRunnerTest, ABurstOfProgressReachesTheDeskOnceWithTheLast)
{
    runner->go ({ "curve4Dense" });
    const auto observer = jobs->jobs[0].observer;
    MasterCalls calls;
    desk.addListener (&calls);

    fromWorker ([observer] {
        // The fractions run from 0.01 to 1.0. Nothing is delivered until the pump below, so the
        // hundred reports must merge into one change notice that carries the last value.
        for (int i = 1; i <= 100; ++i)
        {
            MasterProgress progress;
            progress.fraction = i / 100.0;
            progress.stage = MasterStage::rendering;
            observer->progress (progress);
        }
    });
    runPendingMessages();
    // The listener is a local and the desk lives longer, so it has to be taken off before the test
    // ends.
    desk.removeListener (&calls);

    EXPECT_EQ (calls.heard, std::vector<std::int32_t> { 1 });
    EXPECT_EQ (desk.find (1)->progress.fraction, 1.0);

    // Once delivered, the next report posts again.
    fromWorker ([observer] {
        // A lower fraction than the 1.0 already shown is passed on as it is: progress is not held
        // to rising values.
        MasterProgress progress;
        progress.fraction = 0.25;
        observer->progress (progress);
    });
    runPendingMessages();
    EXPECT_EQ (desk.find (1)->progress.fraction, 0.25);
}

TEST_F (MasterRunnerTest, AJobStartedWithConsentNeverFailsForClipping)
{
    // Consent comes before go, because it travels in the order of the job being started.
    runner->consentClipped();
    runner->go ({ "curve4Dense" });
    ASSERT_EQ (jobs->jobs.size(), 1u);
    EXPECT_TRUE (jobs->jobs[0].order.clippedConsent);
    const auto observer = jobs->jobs[0].observer;

    fromWorker ([observer] { observer->failed ("the session refused", FailReason::clippedRefused); });
    runPendingMessages();

    const Desk::Master* m = desk.find (1);
    EXPECT_EQ (m->state, MasterState::failed);
    // With consent given, the refusal counts as an ordinary failure: the job's own text is kept,
    // the user is not asked and no new job starts.
    EXPECT_FALSE (m->clippedRefused);
    EXPECT_EQ (m->error, "the session refused");
    EXPECT_EQ (asked, 0);
    EXPECT_EQ (jobs->jobs.size(), 1u);
}

TEST_F (MasterRunnerTest, GoAddsASecondMasterForAKeyWhoseMasterFailed)
{
    runner->go ({ "ebu" });
    // Called directly, this fails the master at once, with no report from the job and no message
    // to pump.
    runner->fail (1, "no disk", FailReason::other);
    runner->go ({ "ebu" });

    EXPECT_EQ (mastersOf ("ebu"), 2);
    EXPECT_EQ (desk.find (1)->state, MasterState::failed);
    EXPECT_EQ (desk.find (1)->error, "no disk");
    EXPECT_EQ (desk.find (2)->state, MasterState::making);
    EXPECT_EQ (desk.active(), 2);
}

TEST_F (MasterRunnerTest, GoServesOwnOnlyForTheSameOwnTarget)
{
    // An own master serves a later go if its loudness and peak are those set on the desk. The
    // second go with -12 / -1 therefore adds nothing, while -10 / -0.5 adds master 2.
    desk.setOwnTarget ({ -12.0, -1.0 });
    runner->go ({ "own" });
    runner->go ({ "own" });
    EXPECT_EQ (mastersOf ("own"), 1);

    desk.setOwnTarget ({ -10.0, -0.5 });
    runner->go ({ "own" });
    ASSERT_EQ (mastersOf ("own"), 2);
    const Desk::Master* second = desk.find (2);
    ASSERT_TRUE (second->own.has_value());
    EXPECT_EQ (second->own->lufs, -10.0);
    EXPECT_EQ (second->own->dbtp, -0.5);
    ASSERT_EQ (jobs->jobs.size(), 2u);
    EXPECT_EQ (jobs->jobs[1].order.ownLufs, -10.0);
    EXPECT_EQ (jobs->jobs[1].order.ownDbtp, -0.5);

    // Back to the first own target: its master serves again.
    desk.setOwnTarget ({ -12.0, -1.0 });
    runner->go ({ "own" });
    EXPECT_EQ (mastersOf ("own"), 2);
    EXPECT_EQ (desk.active(), 1);
}

TEST_F (MasterRunnerTest, GoWithOneKeyWhoseMasterExistsOnlyActivatesIt)
{
    runner->go ({ "curve4Clean", "curve4Dense" });
    ASSERT_EQ (jobs->jobs.size(), 2u);
    EXPECT_EQ (desk.active(), 0) << "two keys make no master active";

    // Masters are numbered in the order of the keys, so curve4Dense is master 2. Its master is
    // still being made, and that is enough to serve the key.
    runner->go ({ "curve4Dense" });
    EXPECT_EQ (desk.active(), 2);
    EXPECT_EQ (jobs->jobs.size(), 2u);
    EXPECT_EQ (desk.masters().size(), 2u);
}

TEST_F (MasterRunnerTest, AClippedOriginalWithoutConsentAsksOncePerGo)
{
    runner->go ({ "curve4Clean", "curve4Dense", "curve4Extreme" });
    ASSERT_EQ (jobs->jobs.size(), 3u);
    // A copy of the list, so the worker walks its own entries and not the ones the runner may add
    // to.
    const auto all = jobs->jobs;
    fromWorker ([all] {
        for (const auto& job : all)
            job.observer->failed ("clips", FailReason::clippedRefused);
    });
    runPendingMessages();

    // Three refusals from one go lead to one question.
    EXPECT_EQ (asked, 1);
    for (const auto& m : desk.masters())
    {
        EXPECT_EQ (m.state, MasterState::failed);
        EXPECT_TRUE (m.clippedRefused);
        // The desk shows the runner's own wording here, not the "clips" that the job reported.
        EXPECT_EQ (m.error, "the original clips");
    }

    // The refused masters still serve their keys: a second GO asks again and adds nothing.
    runner->go ({ "curve4Clean", "curve4Dense", "curve4Extreme" });
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (desk.masters().size(), 3u);
    EXPECT_EQ (jobs->jobs.size(), 3u);

    // Consent restarts the refused masters in place: three new jobs join the list, entries 3 to 5,
    // while the desk still holds three masters.
    runner->consentClipped();
    ASSERT_EQ (jobs->jobs.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i)
        EXPECT_TRUE (jobs->jobs[i].order.clippedConsent);
    for (const auto& m : desk.masters())
    {
        EXPECT_EQ (m.state, MasterState::making);
        EXPECT_FALSE (m.clippedRefused);
        EXPECT_TRUE (m.error.empty());
    }
    EXPECT_EQ (asked, 2);
}

TEST_F (MasterRunnerTest, StopOnAMasterWaitingForTheSourceFailsItAtOnce)
{
    // Another source, not read yet: its masters wait for it.
    runner->open (newSource ("waiting.wav"));
    // The source's reading ends through a message, and none has been pumped since open.
    ASSERT_EQ (runner->sourceSamples(), nullptr);
    runner->go ({ "ebu" });
    ASSERT_EQ (desk.find (1)->state, MasterState::queued);
    EXPECT_TRUE (jobs->jobs.empty());

    runner->stop (1);
    EXPECT_EQ (desk.find (1)->state, MasterState::failed);
    EXPECT_EQ (desk.find (1)->error, "cancelled");
    // No job had been started for the master, so there was nothing to cancel in the pool.
    EXPECT_TRUE (jobs->cancelled.empty());
}

TEST_F (MasterRunnerTest, StopOnAMakingMasterWaitsForThePoolsReport)
{
    runner->go ({ "ebu" });
    runner->stopMaking();
    ASSERT_EQ (jobs->cancelled, std::vector<std::int64_t> { jobs->jobs[0].id });
    // Stopping asks the pool to cancel; the master changes state when the pool's own report is
    // delivered.
    EXPECT_EQ (desk.find (1)->state, MasterState::making);

    const auto observer = jobs->jobs[0].observer;
    fromWorker ([observer] { observer->failed ("cancelled", FailReason::other); });
    runPendingMessages();
    EXPECT_EQ (desk.find (1)->state, MasterState::failed);
    EXPECT_EQ (desk.find (1)->error, "cancelled");
}

TEST_F (MasterRunnerTest, StopOnAMadeMasterKeepsItAndDropsItsSearch)
{
    runner->go ({ "curve4Dense" });
    Desk::Master* m = desk.find (1);
    // Puts the master by hand where a made master stands during its damage search: it has a
    // result, is still grading and still holds its job.
    m->state = MasterState::made;
    m->result = MasterResult {};
    m->grading = MasterProgress {};
    // Saved before stop, which sets the master's job to 0.
    const std::int64_t job = m->job;

    runner->stop (1);
    // Looked up afresh after each call to the runner, so the test does not lean on a pointer into
    // the desk's list staying valid.
    m = desk.find (1);
    EXPECT_EQ (m->state, MasterState::made);
    EXPECT_TRUE (m->result.has_value());
    EXPECT_EQ (m->job, 0);
    EXPECT_FALSE (m->grading.has_value());
    EXPECT_EQ (jobs->cancelled, std::vector<std::int64_t> { job });

    // The pool ends the dropped search with its "cancelled": the master it had made stands.
    const auto observer = jobs->jobs[0].observer;
    fromWorker ([observer] { observer->failed ("cancelled", FailReason::other); });
    runPendingMessages();
    m = desk.find (1);
    EXPECT_EQ (m->state, MasterState::made);
    EXPECT_TRUE (m->error.empty());

    // stopMaking leaves made masters alone.
    runner->stopMaking();
    EXPECT_EQ (jobs->cancelled.size(), 1u);
}

TEST_F (MasterRunnerTest, TargetNames)
{
    const std::string dense = MasterRunner::platformName ("curve4Dense");
    ASSERT_NE (dense, "curve4Dense") << "the catalogue names the mode";
    struct Case
    {
        std::string key;
        bool warm;
        double lufs;
        double dbtp;
        std::string name;
    };
    // The literals are split after the minus sign's UTF-8 bytes because a hex escape takes in
    // every hex digit that follows: joined, \x92 and 14 would be read as one escape. Whole numbers
    // lose their decimals, so -14.0 gives 14 and -9.5 gives 9.5. Warm is added to a mode's name,
    // but not to own, ebu or an unknown key, which stands as its own name.
    const std::vector<Case> cases {
        { "own", false, -14.0, -1.0, "Own \xe2\x88\x92" "14 / \xe2\x88\x92" "1" },
        { "own", true, -9.5, -0.3, "Own \xe2\x88\x92" "9.5 / \xe2\x88\x92" "0.3" },
        { "curve4Dense", false, -14.0, -1.0, dense },
        { "curve4Dense", true, -14.0, -1.0, dense + " Warm" },
        { "ebu", true, -14.0, -1.0, MasterRunner::platformName ("ebu") },
        { "noSuchTarget", true, -14.0, -1.0, "noSuchTarget" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MasterRunner::targetName (c.key, c.warm, c.lufs, c.dbtp), c.name) << c.key << " warm " << c.warm;
    EXPECT_EQ (MasterRunner::platformName ("noSuchTarget"), "noSuchTarget");
}

TEST_F (MasterRunnerTest, AWarmGoMakesWarmModeMastersNamedSo)
{
    desk.setWarm (true);
    runner->go ({ "curve4Dense", "ebu" });
    ASSERT_EQ (jobs->jobs.size(), 2u);
    EXPECT_TRUE (desk.find (1)->warm);
    EXPECT_TRUE (jobs->jobs[0].order.warm);
    EXPECT_EQ (desk.find (1)->targetName, MasterRunner::platformName ("curve4Dense") + " Warm");
    // Warm on the desk applies to modes; ebu, started by the same go, stays without it in both the
    // master and the order.
    EXPECT_FALSE (desk.find (2)->warm);
    EXPECT_FALSE (jobs->jobs[1].order.warm);
}

TEST_F (MasterRunnerTest, TheEnginesMessagesFollowTheWordsLanguage)
{
    auto& book = tamblet::i18n::Phrasebook::instance();
    book.setLanguage (1);
    EXPECT_EQ (vantrel::session::messageLanguage(), "de");
    // The phrasebook is shared by the whole process, so the last step also leaves language 0 for
    // the tests that follow.
    book.setLanguage (0);
    EXPECT_EQ (vantrel::session::messageLanguage(), "en");
}

TEST_F (MasterRunnerTest, GoWithoutAProjectDoesNothing)
{
    // The fixture's runner already has a project, so a second runner that never opened one is used
    // on the same desk.
    MasterRunner idle (desk, std::make_unique<ScriptedJobs>());
    idle.go ({ "ebu" });
    EXPECT_TRUE (desk.masters().empty());
    EXPECT_TRUE (idle.stopIo (0));
}
TEST_F (MasterRunnerTest, APreciseMasterFitsFromItsSourceAndGoesWhenNoneIsFound)
{
    runner->go ({ "curve4Dense" });
    Desk::Master* from = desk.find (1);
    // fitFrom starts from a made master. The job here never finishes, so its measurements, result
    // and damage grade are filled in by hand.
    from->state = MasterState::made;
    from->measured = tamblet::Measured {};
    from->result = MasterResult {};
    from->result->integratedLufs = -9.0;
    from->result->rule4 = Rule4Facts { 3.5, -12.0, -8.5, false };
    from->damageGrade = 4;
    from->damage = DamageScore { -1.2, 0.1 };
    std::vector<FitOutcome> told;
    runner->onFitOutcome = [&told] (FitOutcome outcome) { told.push_back (outcome); };

    runner->fitFrom (1);
    ASSERT_EQ (jobs->jobs.size(), 2u);
    const Desk::Master* precise = desk.find (2);
    ASSERT_NE (precise, nullptr);
    EXPECT_EQ (precise->fitOf, 1);
    EXPECT_EQ (precise->targetName, desk.find (1)->targetName);
    EXPECT_EQ (precise->state, MasterState::making);
    EXPECT_TRUE (jobs->jobs[1].fit);
    EXPECT_EQ (jobs->jobs[1].order.targetKey, "curve4Dense");

    // Master 2 is still being made, so this second call adds nothing.
    runner->fitFrom (1);
    EXPECT_EQ (desk.masters().size(), 2u) << "one precise master at a time";

    const auto observer = jobs->jobs[1].observer;
    fromWorker ([observer] {
        FitResult result;
        result.outcome = FitResult::keptStart;
        observer->fitted (result);
    });
    runPendingMessages();
    // A fit that ends by keeping its start found nothing better: its master leaves the desk, the
    // one it came from stays, and the outcome is told through onFitOutcome.
    EXPECT_EQ (desk.find (2), nullptr);
    EXPECT_NE (desk.find (1), nullptr);
    EXPECT_EQ (told, std::vector<FitOutcome> { FitResult::keptStart });
}

TEST_F (MasterRunnerTest, DeletingAMasterRemovesItsFileAndTheDownloadSaysItIsNotMade)
{
    runner->go ({ "ebu" });
    const juce::File file = folder().getChildFile ("#1 EBU.wav");
    ASSERT_TRUE (file.replaceWithText ("not really audio"));
    desk.find (1)->file = file;

    runner->deleteMaster (1);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (desk.masters().empty());
    // The master was still being made, so deleting it also cancels its job.
    EXPECT_EQ (jobs->cancelled.size(), 1u);
    EXPECT_EQ (runner->writeDownload (1, folder().getChildFile ("out.wav"), {}), "the master is not made yet");
}

TEST_F (MasterRunnerTest, TheClippedConsentIsKeptInTheProject)
{
    runner->consentClipped();
    // The answer is read from the project's database once the runner is gone, so it shows what was
    // stored and not what the runner held in memory.
    runner.reset();

    EXPECT_EQ (projectsetup::askSqlite (source, "SELECT clipped_consent FROM project"), "1");
}
} // namespace
