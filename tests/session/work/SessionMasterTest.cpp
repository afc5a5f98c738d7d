#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/messages/MessageIds.h"
#include "core/session/EngineHolder.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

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

SessionRequest masterRequest (std::uint64_t tag = 0, std::uint32_t origin = 0)
{
    SessionRequest r;
    r.tag = tag;
    r.kind = static_cast<std::uint8_t> (RequestKind::master);
    r.master.tag = tag;
    r.master.chain.settingsOrigin = origin;
    return r;
}

SessionRequest idRequest (RequestKind kind, std::uint32_t id)
{
    SessionRequest r;
    r.kind = static_cast<std::uint8_t> (kind);
    r.jobId = id;
    r.masterId = id;
    return r;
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

    ASSERT_EQ (s->apply (idRequest (RequestKind::cancel, first)).code, 0);
    EXPECT_EQ (s->masterActive, 0);
    EXPECT_EQ (s->activeMasterId, 0u);
    EXPECT_EQ (s->engineHolder, nullptr);
    EXPECT_EQ (s->masterEngineBytes, 0u);
    EXPECT_EQ (slotStatus (*s, first), 4);
    EXPECT_EQ (s->runs[0].identity.masterId, 0u);
    EXPECT_EQ (s->runs[0].buffers.sections.data(), nullptr);
    EXPECT_EQ (s->runs[0].buffers.gainReduction.length(), 0u);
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
    bool finished = false;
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
/** Runs the master `id` to its masterFinished and returns its events in order. */
std::vector<SessionEvent> runMaster (Session& s, std::uint32_t id)
{
    std::vector<SessionEvent> events;
    for (int call = 0; call < 200000; ++call)
    {
        s.run (16);
        for (const SessionEvent& e : eventsOf (s))
        {
            if (e.itemId != id)
                continue;
            events.push_back (e);
            if (e.kind == EventKind::masterFinished)
                return events;
        }
    }
    return events;
}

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

std::unique_ptr<Session> sessionFor (Source& source, const char* targetKey)
{
    auto s = std::make_unique<Session>();
    EXPECT_EQ (s->apply (loadRequest (source)).code, 0);
    SessionRequest target;
    target.kind = static_cast<std::uint8_t> (RequestKind::setTarget);
    target.targetKey = targetKey;
    EXPECT_EQ (s->apply (target).code, 0);
    runToEnd (*s);
    EXPECT_EQ (s->state, 3);
    return s;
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
        const std::vector<SessionEvent> events = runMaster (*s, r.id);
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

TEST (SessionMaster, AnAsIsMasterPostsExactlyOneDeliveryNoteThenReadyAndFinished)
{
    Source hot = sine (2, 6.0, 1000.0, -1.2);
    auto s = sessionFor (hot, "spotify");
    const SessionResult r = s->apply (masterRequest (6));
    ASSERT_EQ (r.code, 0);
    ASSERT_NE (s->engineHolder, nullptr);
    ASSERT_NE (s->engineHolder->engine.plan.asIsKind, 0);
    const std::vector<SessionEvent> events = runMaster (*s, r.id);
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
