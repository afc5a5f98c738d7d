#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageWriter.h"
#include "core/messages/PassLog.h"
#include "core/chain/LandingRules.h"
#include "core/chain/LoudnessModes.h"
#include "core/chain/TuningLaws.h"
#include "core/session/EngineHolder.h"
#include "core/engine/GainSearch.h"
#include "core/session/work/MasterFinish.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace worksources;

namespace
{
/** A session that has analysed 6 s of a stereo sine at -20 dBFS to the end. */
std::unique_ptr<Session> analysedSession()
{
    auto s = std::make_unique<Session>();
    Source source = sine (2, 6.0, 440.0, -20.0);
    SessionRequest load = loadRequest (source);
    EXPECT_EQ (s->apply (load).code, 0);
    runToEnd (*s);
    EXPECT_EQ (s->state, 3);
    return s;
}

std::uint8_t slotStatus (const Session& s, std::uint32_t id)
{
    for (std::uint32_t i = 0; i < s.statusSlotCount; ++i)
        if (s.statusSlots[i].id == id)
            return s.statusSlots[i].status;
    return 0xFF;
}

int countNotes (const std::vector<SessionEvent>& events, std::uint16_t id)
{
    int n = 0;
    for (const SessionEvent& e : events)
        n += e.kind == EventKind::note && e.note.message.id == id ? 1 : 0;
    return n;
}
} // namespace

TEST (SessionMaster, AMasterBeginsItsRunWithRecordsEngineAndIdentity)
{
    auto s = analysedSession();
    const std::uint32_t before = s->idCounter;
    const SessionResult r = s->apply (masterRequest (7));
    ASSERT_EQ (r.code, 0);
    EXPECT_EQ (r.id, before + 1);
    EXPECT_EQ (s->activeMasterId, r.id);
    EXPECT_EQ (s->masterActive, 1);
    EXPECT_EQ (slotStatus (*s, r.id), 1);
    EXPECT_EQ (s->masterStatus.phase, 3);
    EXPECT_EQ (s->masterStatus.unitsTotal, 12u);
    ASSERT_NE (s->engineHolder, nullptr);
    EXPECT_GT (s->masterEngineBytes, 0u);
    // The first master grows the list from nothing to one record, with its run record.
    EXPECT_EQ (s->masterCapacity, 1u);
    EXPECT_EQ (s->masterCount, 0u);
    EXPECT_EQ (s->runs[0].identity.masterId, r.id);
    EXPECT_EQ (s->runs[0].identity.sourceKey, s->sourceKey);
    EXPECT_EQ (s->runs[0].identity.planFingerprint, s->activeRequest.planFingerprint);
    EXPECT_EQ (s->runs[0].buffers.sections.length(), 31u);
    EXPECT_EQ (s->activeRequest.sourceKey, s->sourceKey);
    EXPECT_EQ (s->activeRequest.runRate, 48000u);
}

TEST (SessionMaster, MastersWaitInOrderAndANinthIsRefused)
{
    auto s = analysedSession();
    const std::uint32_t first = s->apply (masterRequest()).id;
    std::uint32_t queued[8] {};
    for (std::uint32_t i = 0; i < 8; ++i)
    {
        const SessionResult r = s->apply (masterRequest (i));
        ASSERT_EQ (r.code, 0) << i;
        queued[i] = r.id;
        EXPECT_TRUE (s->isQueuedMaster (r.id));
        EXPECT_EQ (slotStatus (*s, r.id), 0);
    }
    EXPECT_EQ (s->queuedMasterCount, 8u);
    EXPECT_EQ (s->activeMasterId, first);

    const std::uint64_t generation = s->generation;
    const SessionResult ninth = s->apply (masterRequest (99));
    EXPECT_EQ (ninth.code, 5);
    EXPECT_EQ (s->generation, generation);
    const auto events = eventsOf (*s);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].kind, EventKind::answered);
    EXPECT_EQ (s->queuedMasterCount, 8u);

    // Cancelling a waiting master takes it out of line and leaves the active one running.
    ASSERT_EQ (s->apply (idRequest (RequestKind::cancel, queued[2])).code, 0);
    EXPECT_FALSE (s->isQueuedMaster (queued[2]));
    EXPECT_EQ (slotStatus (*s, queued[2]), 4);
    EXPECT_EQ (s->queuedMasterCount, 7u);
    EXPECT_EQ (s->queue[2].id, queued[3]);
    EXPECT_EQ (s->queue[7].id, 0u);
    EXPECT_EQ (s->activeMasterId, first);
    EXPECT_EQ (countNotes (eventsOf (*s), messageId::cancelled), 1);

    // Dropping a waiting master forgets it and its status slot.
    ASSERT_EQ (s->apply (idRequest (RequestKind::dropMaster, queued[0])).code, 0);
    EXPECT_FALSE (s->isQueuedMaster (queued[0]));
    EXPECT_EQ (slotStatus (*s, queued[0]), 0xFF);
    EXPECT_EQ (s->queue[0].id, queued[1]);
}

TEST (SessionMaster, CancellingTheRunningMasterLeavesItsRunRecordAtItsDefaultAndTheNextBegins)
{
    auto s = analysedSession();
    const std::uint32_t first = s->apply (masterRequest()).id;
    const std::uint32_t second = s->apply (masterRequest (5)).id;
    ASSERT_NE (s->runs[0].buffers.sections.data(), nullptr);
    ASSERT_NE (s->runs[0].buffers.passRecords.data(), nullptr);
    s->excursionSourceKey = 0; // the excursion item no longer fits the source

    ASSERT_EQ (s->apply (idRequest (RequestKind::cancel, first)).code, 0);
    EXPECT_EQ (s->excursionSourceKey, s->sourceKey); // started again for it
    EXPECT_EQ (s->landingInProgress, 0);
    EXPECT_EQ (s->landingReport.kind, 4);
    EXPECT_EQ (s->masterActive, 0);
    EXPECT_EQ (s->activeMasterId, 0u);
    EXPECT_EQ (s->engineHolder, nullptr);
    EXPECT_EQ (s->masterEngineBytes, 0u);
    EXPECT_EQ (slotStatus (*s, first), 4);
    EXPECT_EQ (s->runs[0].identity.masterId, 0u);
    EXPECT_EQ (s->runs[0].buffers.sections.data(), nullptr);
    EXPECT_EQ (s->runs[0].buffers.gainReduction.length(), 0u);
    EXPECT_EQ (s->runs[0].buffers.passRecords.data(), nullptr);
    EXPECT_EQ (countNotes (eventsOf (*s), messageId::cancelled), 1);

    // The queued master's turn comes in the next run.
    ASSERT_TRUE (s->canStartNextMaster());
    s->run (1);
    EXPECT_EQ (s->activeMasterId, second);
    EXPECT_EQ (slotStatus (*s, second), 1);
    EXPECT_EQ (s->queuedMasterCount, 0u);
    EXPECT_EQ (s->runs[0].identity.masterId, second);
    bool progress = false;
    for (const SessionEvent& e : eventsOf (*s))
        progress = progress || (e.kind == EventKind::progress && e.itemId == second && e.status.phase == 3);
    EXPECT_TRUE (progress);
}

TEST (SessionMaster, WithOneIdLeftOnlyAMasterThatNeedsNoAnalysisIsAccepted)
{
    struct Case
    {
        std::uint32_t origin;
        std::uint8_t code;
    };
    for (const Case c : { Case { 0, 19 }, Case { 1, 0 } })
    {
        auto s = analysedSession();
        s->idCounter = 0xFFFFFFFEu;
        s->chainStageBits = 1u << 3; // a stage decision still waits for an analysis
        const SessionResult r = s->apply (masterRequest (0, c.origin));
        EXPECT_EQ (r.code, c.code) << c.origin;
        EXPECT_EQ (s->masterActive, c.code == 0 ? 1 : 0);
    }
}

TEST (SessionMaster, PayloadChecksRefuseBeforeAnythingIsAllocated)
{
    struct Case
    {
        const char* what;
        void (*change) (MasterPayload&, const Session&);
        std::uint8_t code;
    };
    const Case cases[] = {
        { "budget not finite", [] (MasterPayload& m, const Session&) { m.hasBudgetResolution = 1; m.budgetResolution = std::nan (""); }, 12 },
        { "budget too fine", [] (MasterPayload& m, const Session&) { m.hasBudgetResolution = 1; m.budgetResolution = 0.01; }, 14 },
        { "another source", [] (MasterPayload& m, const Session& s) { m.expectedSourceKey = s.sourceKey + 1; }, 31 },
        { "another generation", [] (MasterPayload& m, const Session& s) { m.expectedGeneration = s.generation + 1; }, 31 },
        { "origin 2", [] (MasterPayload& m, const Session&) { m.chain.settingsOrigin = 2; }, 31 },
    };
    auto s = analysedSession();
    for (const Case& c : cases)
    {
        SessionRequest r = masterRequest();
        c.change (r.master, *s);
        EXPECT_EQ (s->apply (r).code, c.code) << c.what;
        EXPECT_EQ (s->masterActive, 0) << c.what;
        EXPECT_EQ (s->masterCapacity, 0u) << c.what;
    }
}

TEST (SessionMaster, AMasterWithoutASourceOrForAnUnknownRecordIsRefused)
{
    Session empty;
    EXPECT_EQ (empty.apply (masterRequest()).code, 2);

    auto s = analysedSession();
    EXPECT_EQ (s->apply (idRequest (RequestKind::dropMaster, 12345)).code, 11);
    EXPECT_EQ (s->apply (idRequest (RequestKind::deliver, 12345)).code, 11);
    EXPECT_EQ (s->apply (idRequest (RequestKind::cancel, 12345)).code, 6);
}

TEST (SessionMaster, ANewSourceForgetsTheActiveAndQueuedMasters)
{
    auto s = analysedSession();
    s->apply (masterRequest());
    s->apply (masterRequest());
    Source other = sine (2, 2.0, 220.0, -18.0);
    ASSERT_EQ (s->apply (loadRequest (other)).code, 0);
    EXPECT_EQ (s->masterActive, 0);
    EXPECT_EQ (s->engineHolder, nullptr);
    EXPECT_EQ (s->queuedMasterCount, 0u);
    EXPECT_EQ (s->masterCapacity, 0u);
    EXPECT_EQ (s->runs, nullptr);
}


TEST (SessionMaster, AMasterRunsFromItsRequestToMasterFinished)
{
    auto s = std::make_unique<Session>();
    Source source = musicLike();
    ASSERT_EQ (s->apply (loadRequest (source)).code, 0);
    SessionRequest target;
    target.kind = static_cast<std::uint8_t> (RequestKind::setTarget);
    target.targetKey = "spotify";
    ASSERT_EQ (s->apply (target).code, 0);
    runToEnd (*s);
    ASSERT_EQ (s->state, 3);

    const SessionResult r = s->apply (masterRequest (3));
    ASSERT_EQ (r.code, 0);
    const SessionResult queued = s->apply (masterRequest (8));
    ASSERT_EQ (queued.code, 0);
    ASSERT_TRUE (s->isQueuedMaster (queued.id));
    bool finished = false;
    int passes = 0;
    bool sawDone = false;
    bool sawReady = false;
    double highestRunning = 0.0;
    for (int call = 0; call < 200000 && ! finished; ++call)
    {
        s->run (16);
        for (const SessionEvent& e : eventsOf (*s))
        {
            if (e.itemId != r.id)
                continue;
            if (e.kind == EventKind::progress && e.status.phase == 3)
                highestRunning = std::max (highestRunning, e.status.fraction);
            if (e.kind == EventKind::progress && e.status.phase == 7)
            {
                EXPECT_EQ (e.status.fraction, 1.0);
                sawDone = true;
            }
            if (e.kind == EventKind::note && e.note.message.id == messageId::masterReady)
                sawReady = true;
            passes += e.kind == EventKind::note && e.note.message.id == messageId::masterPass ? 1 : 0;
            if (e.kind == EventKind::masterFinished)
            {
                EXPECT_TRUE (sawDone);
                EXPECT_TRUE (sawReady);
                EXPECT_EQ (e.masterId, r.id);
                finished = true;
            }
        }
    }
    ASSERT_TRUE (finished);
    EXPECT_LE (highestRunning, 0.999999);
    EXPECT_EQ (s->masterActive, 0);
    EXPECT_EQ (s->engineHolder, nullptr);
    ASSERT_EQ (s->masterCount, 1u);
    EXPECT_EQ (s->masters[0].id, r.id);
    EXPECT_EQ (s->masters[0].request.sourceKey, s->sourceKey);
    EXPECT_EQ (slotStatus (*s, r.id), 2);
    ASSERT_NE (s->masterRun (0), nullptr);
    EXPECT_EQ (s->masterRun (0)->identity.masterId, r.id);

    // The record keeps how it landed, with its pass records and traces in its run record, and
    // the engine's result with its readings rows.
    const MasterRecord& record = s->masters[0];
    const MasterRun& runRecord = *s->masterRun (0);
    ASSERT_EQ (record.hasLanding, 1);
    EXPECT_EQ (record.landing.kind, LandingOutcome::solved);
    EXPECT_EQ (record.landing.deliverPcm, 1);
    EXPECT_EQ (record.landing.readingPasses, static_cast<std::uint32_t> (passes));
    EXPECT_EQ (record.landing.outcome.passRecords, runRecord.buffers.passRecords.data());
    EXPECT_EQ (record.landing.outcome.passRecordCount, static_cast<std::uint32_t> (passes));
    ASSERT_TRUE (record.landing.outcome.summaries[1].present);
    EXPECT_EQ (record.landing.outcome.summaries[0].rows, runRecord.buffers.gainReduction.data());
    EXPECT_GT (record.landing.outcome.summaries[1].rowsCopied, 0u);
    EXPECT_EQ (s->landingReport.kind, 4); // the session's own is back at its default
    EXPECT_EQ (s->landingInProgress, 0);
    ASSERT_EQ (record.hasResult, 1);
    EXPECT_EQ (record.result.block.readingsValid, 1);
    EXPECT_EQ (record.result.costsPresent, 1);
    // Nothing of the record reaches into the engine, which goes on to the delivery render and ends.
    EXPECT_EQ (record.result.costs.run.sections, nullptr);
    EXPECT_EQ (record.result.costs.run.traceRows, nullptr);
    EXPECT_EQ (record.result.block.delivery.statisticsRows, nullptr);
    const MasterReadings& readings = record.result.readings;
    ASSERT_GE (readings.count, 6);
    EXPECT_EQ (readings.rows[0].code, readingCode::integrated);
    EXPECT_NEAR (readings.rows[0].message.arguments[0].number, -14.0, 0.1);
    std::uint8_t targetRows = 0;
    for (std::uint8_t i = 0; i < readings.count; ++i)
        targetRows += readings.rows[i].code == readingCode::target ? 1 : 0;
    EXPECT_EQ (targetRows, 1);

    // The next master waits until the delivered output is taken.
    EXPECT_FALSE (s->canStartNextMaster());
    EXPECT_TRUE (s->isQueuedMaster (queued.id));

    // The delivered output, measured by the application's meter, sits at the target.
    ASSERT_TRUE (s->deliveredOutputHeld);
    EXPECT_EQ (s->deliveredKey[2], r.id);
    const std::int64_t frames = s->deliveredFrames;
    const std::uint32_t channels = s->deliveredChannels;
    const double rate = s->deliveredRate;
    ASSERT_EQ (channels, 2u);
    std::unique_ptr<float[]> pcm = s->takeDeliveredPcm();
    ASSERT_NE (pcm, nullptr);
    EXPECT_FALSE (s->deliveredOutputHeld);
    EXPECT_TRUE (s->canStartNextMaster());
    tamblet::PcmSource delivered (rate, { pcm.get(), pcm.get() + frames }, frames);
    std::atomic<bool> flag { false };
    const tamblet::MeterRun run = tamblet::measureSource (flag, delivered, nullptr);
    ASSERT_EQ (run.kind, tamblet::MeterRun::done);
    ASSERT_TRUE (run.report.integratedLufs.has_value());
    EXPECT_NEAR (*run.report.integratedLufs, -14.0, 0.1);
    ASSERT_TRUE (run.report.truePeakDbtp.has_value());
    EXPECT_LE (*run.report.truePeakDbtp, -1.0);
}

TEST (SessionMaster, RaisingAnAlreadyMasteredSourceNeedsTheClippedConsent)
{
    struct Case
    {
        std::uint8_t consent;
        std::uint8_t code;
    };
    for (const Case c : { Case { 0, 39 }, Case { 1, 0 } })
    {
        auto s = std::make_unique<Session>();
        Source hot = sine (1, 3.0, 1000.0, -1.2); // about -4.2 LUFS with its peaks at -1.2 dBTP
        ASSERT_EQ (s->apply (loadRequest (hot)).code, 0);
        runToEnd (*s);
        SessionRequest levels;
        levels.kind = static_cast<std::uint8_t> (RequestKind::setLevels);
        levels.levels.lufs = -2.0;
        levels.levels.setLufs = 1;
        levels.levels.loudnessMode = 0; // aimed at the level set, not at a max mode's ceiling
        levels.levels.setMode = 1;
        ASSERT_EQ (s->apply (levels).code, 0);

        SessionRequest r = masterRequest();
        r.master.forceChain = 1;
        r.master.clippedConsent = c.consent;
        const std::uint64_t generation = s->generation;
        EXPECT_EQ (s->apply (r).code, c.code) << int (c.consent);
        EXPECT_EQ (s->generation, generation + (c.code == 0 ? 1 : 0));
        EXPECT_EQ (s->masterActive, c.code == 0 ? 1 : 0);
    }
}

TEST (SessionMaster, AMasterBeyondTheMemoryLimitIsRefusedWithOneMemoryFailure)
{
    auto s = analysedSession();
    const double before = s->memoryInUse();
    s->limits.memoryLimitBytes = static_cast<std::uint64_t> (before) + 1000;
    const SessionResult r = s->apply (masterRequest (4));
    EXPECT_EQ (r.code, 30);
    EXPECT_GT (r.memoryNeeded, before + 1000);
    EXPECT_EQ (s->masterActive, 0);
    EXPECT_EQ (s->masterCapacity, 0u);
    int failures = 0;
    int answers = 0;
    for (const SessionEvent& e : eventsOf (*s))
    {
        failures += e.kind == EventKind::failed && e.failureClass == 3 ? 1 : 0;
        answers += e.kind == EventKind::answered ? 1 : 0;
    }
    EXPECT_EQ (failures, 1);
    EXPECT_EQ (answers, 1);

    // A begun master is counted in what the session holds.
    s->limits.memoryLimitBytes = (std::uint64_t { 1 } << 53) - 1;
    ASSERT_EQ (s->apply (masterRequest (5)).code, 0);
    EXPECT_GE (s->memoryInUse(), before + static_cast<double> (s->masterEngineBytes));
}

TEST (SessionMaster, CancellingTheAnalysisAWaitingMasterNeedsCancelsTheMaster)
{
    struct Case
    {
        std::uint32_t bits; // what the waiting master still needs when the analysis stops
        bool cancelled;
    };
    for (const Case c : { Case { 1u << 3, true }, Case { 0x1000, false } })
    {
        auto s = std::make_unique<Session>();
        Source source = sine (2, 6.0, 440.0, -20.0);
        ASSERT_EQ (s->apply (loadRequest (source)).code, 0);
        for (int i = 0; i < 100000 && s->state < 2; ++i)
            s->run (1);
        ASSERT_EQ (s->state, 2);
        ASSERT_NE (s->analysisId, 0u);
        s->chainStageBits = 1u << 3;
        const SessionResult r = s->apply (masterRequest());
        ASSERT_EQ (r.code, 0);
        ASSERT_EQ (s->masterWaiting, 1);
        EXPECT_EQ (s->masterStatus.phase, 2);
        EXPECT_EQ (s->engineHolder, nullptr);

        s->chainStageBits = c.bits;
        ASSERT_EQ (s->apply (idRequest (RequestKind::cancel, s->analysisId)).code, 0);
        const auto events = eventsOf (*s);
        int masterNotes = 0;
        for (const SessionEvent& e : events)
            masterNotes += e.kind == EventKind::note && e.itemId == r.id && e.note.message.id == messageId::cancelled ? 1 : 0;
        EXPECT_EQ (masterNotes, c.cancelled ? 1 : 0) << c.bits;
        EXPECT_EQ (s->masterActive, c.cancelled ? 0 : 1) << c.bits;
        EXPECT_EQ (slotStatus (*s, r.id), c.cancelled ? 4 : 1) << c.bits;
    }
}

namespace
{
int countNotesIn (const std::vector<SessionEvent>& events, std::uint16_t low, std::uint16_t high)
{
    int n = 0;
    for (const SessionEvent& e : events)
        n += e.kind == EventKind::note && e.note.message.id >= low && e.note.message.id <= high ? 1 : 0;
    return n;
}

int noteIndex (const std::vector<SessionEvent>& events, std::uint16_t low, std::uint16_t high)
{
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == EventKind::note && events[i].note.message.id >= low && events[i].note.message.id <= high)
            return static_cast<int> (i);
    return -1;
}
} // namespace

TEST (SessionMaster, AFinishedMasterPostsOnePassNoteEachPassAndItsResultNotes)
{
    struct Case
    {
        const char* target;
        bool maxMode;
    };
    Source source = musicLike();
    for (const Case c : { Case { "spotify", false }, Case { "maxNuke", true } })
    {
        SCOPED_TRACE (c.target);
        auto s = sessionFor (source, c.target);
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, 0);
        ASSERT_NE (s->engineHolder, nullptr);
        ASSERT_EQ (s->engineHolder->engine.plan.asIsKind, 0);
        const std::vector<SessionEvent> events = masterEvents (*s, r.id);
        ASSERT_FALSE (events.empty());
        ASSERT_EQ (events.back().kind, EventKind::masterFinished);

        // The passes are told once each, numbered 1, 2, ...
        std::int64_t expected = 1;
        for (const SessionEvent& e : events)
            if (e.kind == EventKind::note && e.note.message.id == messageId::masterPass)
            {
                ASSERT_EQ (e.note.message.count, 1);
                EXPECT_EQ (e.note.message.arguments[0].integer, expected);
                ++expected;
            }
        EXPECT_GE (expected, 2);

        const int maxNotes = countNotesIn (events, messageId::masterMaxBudget, messageId::masterMaxFloor);
        const int landingNotes = countNotesIn (events, messageId::masterLandingSolved, messageId::masterLandingFailed)
                                 + countNotes (events, messageId::masterLandingBudget)
                                 + countNotes (events, messageId::masterLandingOverBudget)
                                 + countNotes (events, messageId::masterLandingWall);
        if (c.maxMode)
        {
            EXPECT_EQ (maxNotes, 1);
            EXPECT_EQ (landingNotes, 0);
        }
        else
        {
            EXPECT_EQ (maxNotes, 0);
            EXPECT_EQ (landingNotes, 1);
        }
        EXPECT_EQ (countNotesIn (events, messageId::masterDamage, messageId::masterDamageUnmeasured), 1);
        EXPECT_EQ (countNotesIn (events, messageId::masterLraChange, messageId::masterLraUnmeasured), 1);
        const int damage = noteIndex (events, messageId::masterDamage, messageId::masterDamageUnmeasured);
        const int range = noteIndex (events, messageId::masterLraChange, messageId::masterLraUnmeasured);
        const int ready = noteIndex (events, messageId::masterReady, messageId::masterReady);
        EXPECT_LT (damage, range);
        EXPECT_LT (range, ready);
        EXPECT_EQ (ready + 1, static_cast<int> (events.size()) - 1);
    }
}

// A master whose glue and saturation are switched on and given shares of the loudness work by
// hand keeps the engine's share plan: what each stage was asked (the limiter the rest) and what it
// took of the landing pass's total reduction, which its pass details tell. One without hand-set
// shares keeps none.
TEST (SessionMaster, AMasterWithHandSetSharesKeepsItsSharePlan)
{
    Source source = musicLike (8.0);
    for (const bool shares : { true, false })
    {
        SCOPED_TRACE (shares);
        auto s = sessionFor (source, "maxClean");
        if (shares)
        {
            s->settings.stages.glue.hand.on = { 1, true };
            s->settings.stages.glue.hand.share = { 0.3, true };
            s->settings.stages.saturation.hand.on = { 1, true };
            s->settings.stages.saturation.hand.share = { 0.2, true };
        }
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, 0);
        const std::vector<SessionEvent> events = masterEvents (*s, r.id);
        ASSERT_FALSE (events.empty());
        ASSERT_EQ (events.back().kind, EventKind::masterFinished);
        const DeviceShares& plan = s->masters[s->masterCount - 1].result.shares;
        EXPECT_EQ (plan.planned, shares);
        if (! shares)
            continue;
        const DeviceShare& glue = plan.entries[DeviceShares::glue];
        const DeviceShare& saturation = plan.entries[DeviceShares::saturation];
        const DeviceShare& limiter = plan.entries[DeviceShares::limiter];
        ASSERT_TRUE (glue.asked && saturation.asked && limiter.asked);
        EXPECT_DOUBLE_EQ (*glue.asked, 0.3);
        EXPECT_DOUBLE_EQ (*saturation.asked, 0.2);
        EXPECT_DOUBLE_EQ (*limiter.asked, 0.5) << "the limiter is asked the rest";
        EXPECT_EQ (limiter.stop, 8);
        const std::vector<std::string> lines = passDetailLines (plan);
        ASSERT_GE (lines.size(), 4u);
        EXPECT_EQ (lines[0].rfind ("Glue: asked 30", 0), 0u) << lines[0];
        EXPECT_EQ (lines[3].rfind ("Limiter: asked 50", 0), 0u) << lines[3];
        ASSERT_TRUE (plan.totalReduction.has_value());
        EXPECT_GE (*plan.totalReduction, 0.0);
        if (*plan.totalReduction > 0.0)
        {
            // Every stage's take is its part of the one total.
            double took = 0.0;
            for (const DeviceShare& d : plan.entries)
                took += d.took.value_or (0.0);
            EXPECT_NEAR (took, 1.0, 1e-9);
        }
    }
}

// A master's progress is its whole run's share, rising through its passes: a mode master climbs
// through its approach and renders (by the rule-4 weights) and a plain one through its expected
// passes, never back and never to 1 before it is done, instead of standing at each phase's end.
TEST (SessionMaster, AMastersProgressRisesThroughItsWholeRun)
{
    Source source = musicLike (8.0);
    for (const char* target : { "curve4Dense", "maxClean" })
    {
        SCOPED_TRACE (target);
        auto s = sessionFor (source, "youtube");
        if (std::string (target) == "curve4Dense")
            s->settings.modeOverride = { static_cast<std::uint8_t> (config::LoudnessMode::curve4Dense), true };
        else
            s->settings.modeOverride = { static_cast<std::uint8_t> (config::LoudnessMode::maxClean), true };
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, 0);
        ASSERT_EQ (s->engineHolder->engine.plan.asIsKind, 0);
        std::vector<double> running;
        for (const SessionEvent& e : masterEvents (*s, r.id))
            if (e.kind == EventKind::progress && e.status.phase == 3)
                running.push_back (e.status.fraction);
        ASSERT_GT (running.size(), 20u);
        EXPECT_LT (running.front(), 0.1);
        for (std::size_t i = 1; i < running.size(); ++i)
            ASSERT_GE (running[i], running[i - 1]) << i;
        EXPECT_LT (running.back(), 1.0);
        // Its middle is told on the way, not jumped over.
        const auto within = std::count_if (running.begin(), running.end(), [] (double f) { return f > 0.2 && f < 0.7; });
        EXPECT_GT (within, 5);
    }
}

// While a master runs, its progress carries how far its current stage has come (the scan or the
// pass under way); once it is done it carries none. A curve master that follows the level rules
// then tells its delivery render the same way, its bar moving while the render runs.
TEST (SessionMaster, AMastersProgressCarriesItsStagesShareUntilItIsDone)
{
    Source source = musicLike (8.0);
    const struct
    {
        const char* name;
        std::uint8_t mode;
        bool tellsDelivery;
    } cases[] { { "curve4Dense", static_cast<std::uint8_t> (config::LoudnessMode::curve4Dense), true },
                { "maxClean", static_cast<std::uint8_t> (config::LoudnessMode::maxClean), false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = sessionFor (source, "youtube");
        s->settings.modeOverride = { c.mode, true };
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, 0);
        int running = 0;
        int withShare = 0;
        int done = 0;
        for (const SessionEvent& e : masterEvents (*s, r.id))
        {
            if (e.kind != EventKind::progress)
                continue;
            if (e.status.phase == 3)
            {
                ++running;
                if (e.status.hasDetail != 0)
                {
                    ++withShare;
                    EXPECT_GE (e.status.detail, 0.0);
                    EXPECT_LE (e.status.detail, 1.0);
                }
            }
            else if (e.status.phase == 7)
            {
                ++done;
                EXPECT_EQ (e.status.hasDetail, 0);
            }
        }
        EXPECT_EQ (done, 1);
        ASSERT_GT (running, 20);
        EXPECT_GT (withShare, 20) << "the passes tell how far they have come, of " << running;

        std::vector<SessionEvent> delivery;
        for (int call = 0; call < 200000 && s->deliveryRender != nullptr; ++call)
        {
            s->run (1);
            for (const SessionEvent& e : eventsOf (*s))
                if (e.itemId == r.id && e.kind == EventKind::progress && e.status.phase == 4)
                    delivery.push_back (e);
        }
        if (! c.tellsDelivery)
        {
            EXPECT_TRUE (delivery.empty());
            continue;
        }
        ASSERT_GT (delivery.size(), 3u);
        const SessionEvent& last = delivery.back();
        EXPECT_EQ (last.status.fraction, 1.0);
        EXPECT_EQ (last.status.hasDetail, 0);
        int rendering = 0;
        for (std::size_t i = 0; i + 1 < delivery.size(); ++i)
        {
            const WorkStatus& st = delivery[i].status;
            if (i > 0)
            {
                EXPECT_GE (st.fraction, delivery[i - 1].status.fraction) << i;
            }
            if (st.hasDetail != 0)
            {
                EXPECT_EQ (st.detail, st.fraction) << i;
            }
            if (st.fraction > 0.0 && st.fraction < 0.4)
            {
                ++rendering;
                EXPECT_EQ (st.hasDetail, 1) << i;
            }
        }
        // 8 s rendered 1024 frames a step: the render's part of the bar is told step by step.
        EXPECT_GT (rendering, 100);
    }
}

TEST (SessionMaster, AnAsIsMasterPostsExactlyOneDeliveryNoteThenReadyAndFinished)
{
    Source hot = sine (2, 6.0, 1000.0, -1.2);
    auto s = sessionFor (hot, "spotify");
    const SessionResult r = s->apply (masterRequest (6));
    ASSERT_EQ (r.code, 0);
    ASSERT_NE (s->engineHolder, nullptr);
    ASSERT_NE (s->engineHolder->engine.plan.asIsKind, 0);
    const std::vector<SessionEvent> events = masterEvents (*s, r.id);
    ASSERT_GE (events.size(), 3u);
    const int delivery = countNotesIn (events, messageId::rule4AsIs, messageId::rule4AsIsPeaksGain)
                         + countNotes (events, messageId::rule4Quiet) + countNotes (events, messageId::sourceDeliveryAsIs)
                         + countNotes (events, messageId::sourceDeliveryPeaksOnly);
    EXPECT_EQ (delivery, 1);
    EXPECT_EQ (countNotes (events, messageId::masterPass), 0);
    const std::size_t n = events.size();
    EXPECT_EQ (events[n - 1].kind, EventKind::masterFinished);
    EXPECT_EQ (events[n - 2].kind, EventKind::note);
    EXPECT_EQ (events[n - 2].note.message.id, messageId::masterReady);
    EXPECT_EQ (events[n - 3].kind, EventKind::note);
    EXPECT_TRUE (s->deliveredOutputHeld);
    EXPECT_NE (s->deliveredPcm, nullptr);
    EXPECT_EQ (s->engineHolder, nullptr);
    ASSERT_EQ (s->masterCount, 1u);
    const MasterRecord& record = s->masters[0];
    EXPECT_EQ (record.hasResult, 1);
    EXPECT_EQ (record.hasLanding, 0);
    EXPECT_EQ (record.landing.kind, 4);
    const MasterReadings& readings = record.result.readings;
    ASSERT_GE (readings.count, 2);
    // An as-is master ran no landing pass.
    EXPECT_EQ (readings.rows[readings.count - 2].code, readingCode::passes);
    EXPECT_EQ (readings.rows[readings.count - 2].message.arguments[0].number, 0.0);
}

TEST (SessionMaster, TheAsIsDeliveryNoteFollowsTheLevelRulesDecision)
{
    struct Case
    {
        std::uint8_t decided;
        std::uint8_t quiet;
        std::uint8_t kind;
        double remainder;
        std::vector<std::uint16_t> ids;
        std::uint8_t approach = 0;   // the quiet landing went by the approach route, its remainder kept there
    };
    const Case cases[] = {
        { 1, 1, 2, 0.8, { messageId::rule4Quiet, messageId::rule4QuietHeld } },
        { 1, 1, 2, 0.0, { messageId::rule4Quiet } },
        { 1, 1, 1, 0.0, { messageId::rule4Quiet } },
        { 1, 0, 1, 0.0, { messageId::rule4AsIs } },
        { 1, 0, 2, 0.0, { messageId::rule4AsIsPeaks } },
        { 0, 0, 1, 0.0, { messageId::sourceDeliveryAsIs } },
        { 0, 0, 2, 0.0, { messageId::sourceDeliveryPeaksOnly } },
        { 0, 1, 2, 0.8, { messageId::rule4Quiet, messageId::rule4QuietHeld }, 1 },
        { 0, 1, 2, 0.0, { messageId::rule4Quiet }, 1 },
        { 0, 0, 2, 0.0, { messageId::sourceDeliveryPeaksOnly }, 1 },
    };
    for (const Case& c : cases)
    {
        EnginePlan plan;
        plan.landingDecided = c.decided;
        plan.landingQuiet = c.quiet;
        plan.asIsKind = c.kind;
        plan.approach = c.approach;
        (c.approach != 0 ? plan.approachRemainderDb : plan.asIsRemainderDb) = c.remainder;
        plan.asIsPushDb = 1.0;
        plan.landingTargetLufs = -16.0;
        const LandingNotes notes = asIsDeliveryNotes (plan);
        std::vector<std::uint16_t> ids;
        for (std::uint8_t i = 0; i < notes.count; ++i)
            ids.push_back (notes.messages[i].id);
        EXPECT_EQ (ids, c.ids) << int (c.decided) << int (c.quiet) << int (c.kind) << " " << c.remainder << " " << int (c.approach);
    }

    // With the master's own reading, the quiet note quotes how far the file stays under its
    // target, whatever the plan estimated: a plan that held nothing back, a master 10.9 LU under.
    EnginePlan quiet;
    quiet.landingDecided = 1;
    quiet.landingQuiet = 1;
    quiet.asIsKind = 2;
    quiet.asIsPushDb = 0.4;
    quiet.asIsRemainderDb = 0.0;
    quiet.landingTargetLufs = -14.0;
    const LandingNotes held = asIsDeliveryNotes (quiet, -24.93);
    ASSERT_EQ (held.count, 2);
    EXPECT_EQ (renderMessage (held.messages[1], 0), "The limiter stops at 0.4\u00a0dB: the master stays 10.9\u00a0LU under the target.");
    quiet.asIsRemainderDb = 2.7;
    EXPECT_EQ (asIsDeliveryNotes (quiet, -13.98).count, 1) << "a master at its target stays under it by nothing";
}

TEST (SessionMaster, ALandingThatFailedOrWasCancelledFinishesWithItsNotesButDeliversNothing)
{
    struct Case
    {
        std::int32_t code;
        std::uint8_t kind;
        int failedNotes;
    };
    Source source = musicLike (8.0);
    for (const Case c : { Case { 8, LandingOutcome::failed, 1 }, Case { 9, LandingOutcome::cancelled, 0 } })
    {
        SCOPED_TRACE (c.code);
        auto s = sessionFor (source, "spotify");
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, 0);
        const std::uint32_t next = s->apply (masterRequest (5)).id;
        ASSERT_NE (s->engineHolder, nullptr);
        for (int i = 0; i < 40; ++i)
            s->run (1);
        ASSERT_EQ (s->activeMasterId, r.id);
        ASSERT_NE (s->engineHolder, nullptr);
        s->engineHolder->engine.endGainSearch (c.code);

        const std::vector<SessionEvent> events = masterEvents (*s, r.id);
        ASSERT_FALSE (events.empty());
        EXPECT_EQ (events.back().kind, EventKind::masterFinished);
        int failures = 0;
        for (const SessionEvent& e : events)
            failures += e.kind == EventKind::failed ? 1 : 0;
        EXPECT_EQ (failures, 0);
        EXPECT_EQ (countNotes (events, messageId::masterLandingFailed), c.failedNotes);
        EXPECT_EQ (countNotesIn (events, messageId::masterDamage, messageId::masterDamageUnmeasured), 1);
        EXPECT_EQ (countNotesIn (events, messageId::masterLraChange, messageId::masterLraUnmeasured), 1);
        EXPECT_EQ (countNotes (events, messageId::masterReady), 0);
        EXPECT_FALSE (s->deliveredOutputHeld);
        EXPECT_EQ (s->deliveredPcm, nullptr);
        EXPECT_EQ (slotStatus (*s, r.id), 2);
        ASSERT_EQ (s->masterCount, 1u);
        const MasterRecord& record = s->masters[0];
        EXPECT_EQ (record.hasLanding, 1);
        EXPECT_EQ (record.landing.kind, c.kind);
        EXPECT_EQ (record.landing.deliverPcm, 0);
        EXPECT_EQ (record.hasResult, 1);
        // Nothing is held, so the next master may begin at once.
        EXPECT_TRUE (s->canStartNextMaster() || s->activeMasterId == next);
    }
}

TEST (SessionMaster, AKeptGlueTraceShowsTheGlueThroughItsMix)
{
    struct Case
    {
        std::uint64_t glueRows; // 0: the run kept no glue trace
        double mix;
        std::uint8_t kind;
        bool mixed;
    };
    const Case cases[] = { { 2, 0.5, 0, true }, { 2, 1.7, 0, true }, { 0, 0.5, 0, false }, { 2, 0.5, 1, false } };
    for (const Case& c : cases)
    {
        auto run = std::make_unique<MasterRun>();
        run->buffers.gainReduction.assign (4, CopiedTracePoint { -1.0, 6.0, 0.0, 3, 0 });
        run->buffers.glueTrace.assign (c.glueRows, CopiedTracePoint {});
        run->chain.stages.glueRouting.glueMix = c.mix;
        LandingReport report;
        TraceHeader& glue = report.outcome.summaries[0];
        glue.present = 1;
        glue.kind = c.kind;
        glue.rows = run->buffers.gainReduction.data();
        glue.rowsCopied = 2;
        mixGlueTrace (*run, report);

        const double mix = std::min (c.mix, 1.0);
        const double expected = c.mixed ? static_cast<double> (static_cast<float> (mixGainDb (6.0, mix))) : 6.0;
        const CopiedTracePoint& first = run->buffers.gainReduction[0];
        EXPECT_EQ (first.maximum, expected) << c.glueRows << " " << c.mix << " " << int (c.kind);
        EXPECT_EQ (first.minimum, -1.0);  // no reduction: left as it is
        EXPECT_EQ (first.mean, 0.0);
        EXPECT_EQ (run->buffers.gainReduction[2].maximum, 6.0); // the limiter's trace beside it
    }
}

TEST (SessionMaster, TheResultNotesOpenWithTheTooHotNoteAndCloseWithTheVinylAndQuietNotes)
{
    struct Case
    {
        std::uint8_t overLimit;
        std::uint8_t assessed;
        std::uint8_t delivered;
        std::vector<std::uint16_t> ids;
    };
    const Case cases[] = {
        { 1, 0, 0, { messageId::rule4AsIsTooHot, messageId::masterDamageUnmeasured, messageId::masterLraUnmeasured,
                     messageId::masterVinylUncheckable } },
        { 0, 1, 1, { messageId::masterDamageUnmeasured, messageId::masterLraUnmeasured, messageId::masterVinylDeparts,
                     messageId::masterQuietInput } },
    };
    for (const Case& c : cases)
    {
        auto engine = std::make_unique<MasterEngine>();
        engine->plan.overLimit = c.overLimit;
        engine->plan.asIsAtLufs = -9.0;
        engine->plan.asIsRemainderDb = 2.5;
        engine->plan.vinyl.wanted = 1;
        engine->plan.vinyl.assessed = c.assessed;
        engine->plan.vinyl.quietInput = 1;
        EngineResult result;
        result.block.delivered = c.delivered;
        result.block.headline[SearchEndResults::gainApplied] = { 20.0, 1 };
        const LandingReport report; // kind 4: no landing note
        const MasterResultNotes notes = masterResultNotes (*engine, report, result);
        std::vector<std::uint16_t> ids;
        for (std::uint8_t i = 0; i < notes.count; ++i)
            ids.push_back (notes.messages[i].id);
        EXPECT_EQ (ids, c.ids) << int (c.overLimit);
    }
}

TEST (SessionMaster, ALandingReportSpansStepsAndTheFinishKeepsTheEnginesOwnAnswer)
{
    // The engine's answer when the report began decides the delivery, not the 1 the steps
    // that only build the report take it as.
    Source source = musicLike (8.0);
    for (const std::int32_t answer : { 1, 2 })
    {
        SCOPED_TRACE (answer);
        auto s = sessionFor (source, "spotify");
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, 0);
        for (int i = 0; i < 5; ++i)
            s->run (1);
        ASSERT_NE (s->engineHolder, nullptr);
        GainSearch& search = s->engineHolder->engine.search;
        // The limiter's and the peak cut's views, which every master copies; no glue or saturation.
        for (const std::size_t t : { copiedTraceViews[0], copiedTraceViews[1] })
        {
            search.reductionTraces[t].points.assign (2000, SearchTracePoint {});
            search.reductionTraces[t].frameCount = 8 * 48000;
            search.reductionTraces[t].means = 1;
        }
        search.reductionTraces[copiedTraceViews[2]].points.clear();
        search.reductionTraces[copiedTraceViews[3]].points.clear();
        MasterRun& run = s->runs[0];
        run.buffers.gainReduction.assign (4000, CopiedTracePoint {});
        run.buffers.glueTrace.assign (0, CopiedTracePoint {});
        run.buffers.saturationTrace.assign (0, CopiedTracePoint {});
        ASSERT_TRUE (beginLandingReport (search, 0, 0, run, s->landingReport));
        s->landingReport.deliverPcm = 1;
        s->landingInProgress = 1;
        s->landingCounter = 0;
        s->landingEngineResult = answer;

        s->run (1);
        EXPECT_EQ (s->landingCounter, 1024u);
        EXPECT_EQ (s->landingInProgress, 1);
        EXPECT_EQ (s->activeMasterId, r.id);
        s->run (1);
        EXPECT_EQ (s->landingInProgress, 0);
        EXPECT_EQ (s->masterActive, 0);
        const auto events = eventsOf (*s);
        ASSERT_FALSE (events.empty());
        EXPECT_EQ (events.back().kind, EventKind::masterFinished);
        EXPECT_EQ (countNotes (events, messageId::masterReady), answer == 1 ? 1 : 0);
        EXPECT_EQ (s->deliveredOutputHeld, answer == 1);
        ASSERT_EQ (s->masterCount, 1u);
        EXPECT_EQ (s->masters[0].landing.deliverPcm, answer == 1 ? 1 : 0);
        EXPECT_EQ (s->masters[0].landing.outcome.summaries[1].rowsCopied, 2000u);
    }
}

TEST (SessionMaster, TheEngineComparesTheMasterWithTheSourcesRangeAndSeries)
{
    auto s = analysedSession();
    ASSERT_EQ (s->apply (masterRequest()).code, 0);
    for (int i = 0; i < 1000 && s->masterWaiting != 0; ++i)
        s->run (1);
    ASSERT_NE (s->engineHolder, nullptr);
    const EngineJob& job = s->engineHolder->job;
    EXPECT_NE (job.series.momentaryPresent, 0);
    EXPECT_NE (job.series.momentaryReasonsPresent, 0);
    EXPECT_NE (job.series.shortTermPresent, 0);
    EXPECT_EQ (job.series.momentaryCount, job.series.momentaryReasonCount);

    MasterEngine& engine = s->engineHolder->engine;
    std::int32_t step = 0;
    for (int i = 0; i < 1000000 && step == 0; ++i)
        step = engine.step (1024);
    ASSERT_EQ (step, 1);
    // The source's range is a programme reading, not a loudness one: the change finds it.
    EXPECT_EQ (engine.results.rangeChange.sourceFound, 1);
    // The activity walks the source's momentary blocks.
    EXPECT_TRUE (engine.store.costs[sourceActiveShare].present());
}

// The limiter's cut stands against the peak it sees before the master's gain. That offset is
// measured on a probe; when the hand-set shares move the clipper in front of the limiter, the
// peak moves in a way no estimate follows, so the offset the search lands with is measured
// again: it is the peak the landed probe fed the limiter, less that probe's gain.
TEST (SessionMaster, TheLandedCutOffsetIsThePeakTheLimiterSawLessTheGain)
{
    struct Case
    {
        double glueShare;
        double cutShare;
    };
    Source source = musicLike (8.0);
    for (const Case c : { Case { 0.3, 0.3 }, Case { 0.2, 0.5 } })
    {
        SCOPED_TRACE (c.cutShare);
        auto s = sessionFor (source, "spotify");
        s->settings.stages.glue.hand.on = { 1, true };
        s->settings.stages.glue.hand.share = { c.glueShare, true };
        s->settings.stages.limiter.hand.cutShare = { c.cutShare, true };
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, 0);
        bool landed = false;
        for (int call = 0; call < 200000 && ! landed; ++call)
        {
            s->run (16);
            ASSERT_NE (s->engineHolder, nullptr);
            landed = s->engineHolder->engine.search.state == 11;
        }
        ASSERT_TRUE (landed);
        const GainSearch& g = s->engineHolder->engine.search;
        EXPECT_GT (g.rebalanceCount, 0);
        ASSERT_TRUE (g.stages.limiter.peakCut);
        ASSERT_TRUE (g.stages.peakClipper.bypass == 0 && ! std::isnan (g.stages.peakClipper.expectedInputTruePeakDbTp))
            << "the clipper takes part";
        const double seen = g.rebalance.limiterPeakDb - g.rows[static_cast<std::size_t> (g.rowCount - 1)].gainDb;
        EXPECT_NEAR (g.stages.peakClipper.referenceDb, seen, 0.005);
    }
}

// The session's master options are the landing rules of its curve-3 masters: with none set a
// curve-3 master steers without rules; given a family's rule it runs the rule's approach beside
// its render search, as a curve-4 master of that family does, and still finishes.
TEST (SessionMaster, ACurve3MasterLandsByTheSessionsMasterOptions)
{
    const LandingRules clean = readLandingRules (engineTuning()->tuning, config::LoudnessMode::curve4Clean, {}, LandingRules::nan,
                                                 LandingRules::nan);
    ASSERT_TRUE (std::isfinite (clean.lambda));
    const struct
    {
        const char* name;
        LandingRules options;
        bool ruled;
    } cases[] = { { "no rule", LandingRules {}, false }, { "the clean family's rule", clean, true } };

    for (const auto& c : cases)
    {
        auto s = analysedSession();
        s->masterOptions = c.options;
        SessionRequest levels;
        levels.kind = static_cast<std::uint8_t> (RequestKind::setLevels);
        levels.levels.loudnessMode = static_cast<std::uint8_t> (config::LoudnessMode::curve3Clean);
        levels.levels.setMode = 1;
        ASSERT_EQ (s->apply (levels).code, 0) << c.name;
        SessionRequest master = masterRequest (1);
        master.master.forceChain = 1;
        ASSERT_EQ (s->apply (master).code, 0) << c.name;
        ASSERT_NE (s->engineHolder, nullptr) << c.name;

        const MasterEngine& engine = s->engineHolder->engine;
        ASSERT_NE (engine.renderSearch, nullptr) << c.name;
        EXPECT_EQ (engine.renderSearch->curveRulesPresent, c.ruled ? 1 : 0) << c.name;
        EXPECT_EQ (engine.approach != nullptr, c.ruled) << c.name;
        if (c.ruled)
            EXPECT_EQ (engine.renderSearch->curveRules.ceilingLufs, clean.ceilingLufs) << c.name;

        runToEnd (*s);
        EXPECT_EQ (s->masterCount, 1u) << c.name;
        EXPECT_EQ (s->masterActive, 0) << c.name;
    }
}
