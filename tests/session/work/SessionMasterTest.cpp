/*
 * Drives a Session through mastering by applying requests, running it in small steps and reading
 * its public state and events. Most cases start from analysedSession, apply a master request and
 * then follow one path: begin, wait in the queue, cancel, drop, refuse or finish. One master is
 * active at a time, and its engine holder, list capacity and run record are checked together
 * because they have to appear and vanish together. Order matters: a source is loaded and analysed
 * before mastering, and after a master finishes, its delivered output must be taken before the
 * next can start.
 */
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
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // stand in a function that returns one. A failed load therefore still hands back a session.
    EXPECT_EQ (s->apply (load).code, notRejected);
    runToEnd (*s);
    EXPECT_EQ (s->state, SessionState::analysed);
    return s;
}
} // namespace

TEST (SessionMaster, AMasterBeginsItsRunWithRecordsEngineAndIdentity)
{
    auto s = analysedSession();
    // The counter is read before the request, since the id given is the counter's next value: a
    // counter at 5 must give master 6.
    const std::uint32_t before = s->idCounter;
    const SessionResult r = s->apply (masterRequest (7));
    ASSERT_EQ (r.code, notRejected);
    EXPECT_EQ (r.id, before + 1);
    EXPECT_EQ (s->activeMasterId, r.id);
    EXPECT_EQ (s->masterActive, 1);
    EXPECT_EQ (slotStatus (*s, r.id), MasterSlotStatus::begun);
    EXPECT_EQ (s->masterStatus.phase, WorkPhase::rendering);
    EXPECT_EQ (s->masterStatus.unitsTotal, 12u);
    ASSERT_NE (s->engineHolder, nullptr);
    EXPECT_GT (s->masterEngineBytes, 0u);
    // The first master grows the list from nothing to one record, with its run record.
    EXPECT_EQ (s->masterCapacity, 1u);
    // Room for the record is made when the master begins, but the record is not counted until the
    // master finishes. So capacity is 1 and count 0 here, while runs[0] already carries the
    // identity.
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
    // With one master running, eight more fit in the queue. The ids are kept in order of request,
    // so queued[i] is expected at queue[i] until something is taken out.
    std::uint32_t queued[8] {};
    for (std::uint32_t i = 0; i < 8; ++i)
    {
        const SessionResult r = s->apply (masterRequest (i));
        ASSERT_EQ (r.code, notRejected) << i;
        queued[i] = r.id;
        EXPECT_TRUE (s->isQueuedMaster (r.id));
        EXPECT_EQ (slotStatus (*s, r.id), MasterSlotStatus::queued);
    }
    EXPECT_EQ (s->queuedMasterCount, 8u);
    EXPECT_EQ (s->activeMasterId, first);

    // A refused request must leave the generation as it was. An accepted master raises it by one,
    // as the clipped consent case below checks.
    const std::uint64_t generation = s->generation;
    const SessionResult ninth = s->apply (masterRequest (99));
    EXPECT_EQ (ninth.code, rejectedBusy);
    EXPECT_EQ (s->generation, generation);
    const auto events = eventsOf (*s);
    // The refusal is reported by one answer and nothing else, and the events of the eight accepted
    // requests are no longer in the list.
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].kind, EventKind::answered);
    EXPECT_EQ (s->queuedMasterCount, 8u);

    // Cancelling a waiting master takes it out of line and leaves the active one running.
    ASSERT_EQ (s->apply (idRequest (RequestKind::cancel, queued[2])).code, notRejected);
    EXPECT_FALSE (s->isQueuedMaster (queued[2]));
    EXPECT_EQ (slotStatus (*s, queued[2]), MasterSlotStatus::cancelledWaiting);
    EXPECT_EQ (s->queuedMasterCount, 7u);
    // The queue closes up without a gap. With waiting ids q0 to q7, taking out q2 leaves q0, q1,
    // q3 to q7, so index 2 now holds q3 and the freed last place goes back to id 0.
    EXPECT_EQ (s->queue[2].id, queued[3]);
    EXPECT_EQ (s->queue[7].id, 0u);
    EXPECT_EQ (s->activeMasterId, first);
    EXPECT_EQ (countNotes (eventsOf (*s), messageId::cancelled), 1);

    // Dropping a waiting master forgets it and its status slot.
    ASSERT_EQ (s->apply (idRequest (RequestKind::dropMaster, queued[0])).code, notRejected);
    EXPECT_FALSE (s->isQueuedMaster (queued[0]));
    // Here dropping differs from cancelling: a cancelled master can still be looked up as
    // cancelledWaiting, a dropped one has no status left at all.
    EXPECT_EQ (slotStatus (*s, queued[0]), std::nullopt);
    // The head was dropped, so the whole line moves up by one place and queued[1] is next.
    EXPECT_EQ (s->queue[0].id, queued[1]);
}

TEST (SessionMaster, CancellingTheRunningMasterLeavesItsRunRecordAtItsDefaultAndTheNextBegins)
{
    auto s = analysedSession();
    // No master is active yet, so this one begins at once and the second has to wait.
    const std::uint32_t first = s->apply (masterRequest()).id;
    const std::uint32_t second = s->apply (masterRequest (5)).id;
    // Both buffers must exist now, or the null checks after the cancel would pass without showing
    // that anything was released.
    ASSERT_NE (s->runs[0].buffers.sections.data(), nullptr);
    ASSERT_NE (s->runs[0].buffers.passRecords.data(), nullptr);
    s->excursionSourceKey = 0; // the excursion item no longer fits the source

    ASSERT_EQ (s->apply (idRequest (RequestKind::cancel, first)).code, notRejected);
    EXPECT_EQ (s->excursionSourceKey, s->sourceKey); // started again for it
    EXPECT_EQ (s->landingInProgress, 0);
    EXPECT_EQ (s->landingReport.kind, LandingOutcome::Kind::otherEnd);
    EXPECT_EQ (s->masterActive, 0);
    // The cancel does not begin the queued master by itself. The session stays without an active
    // master until it is run again.
    EXPECT_EQ (s->activeMasterId, 0u);
    EXPECT_EQ (s->engineHolder, nullptr);
    EXPECT_EQ (s->masterEngineBytes, 0u);
    // A master cancelled while running ends with the same status as one cancelled in the queue, so
    // the status does not tell which of the two happened.
    EXPECT_EQ (slotStatus (*s, first), MasterSlotStatus::cancelledWaiting);
    // The run record is read after the cancel, so the runs array has to stay in place. Its entry
    // goes back to default values and gives up its buffers.
    EXPECT_EQ (s->runs[0].identity.masterId, 0u);
    EXPECT_EQ (s->runs[0].buffers.sections.data(), nullptr);
    EXPECT_EQ (s->runs[0].buffers.gainReduction.length(), 0u);
    EXPECT_EQ (s->runs[0].buffers.passRecords.data(), nullptr);
    EXPECT_EQ (countNotes (eventsOf (*s), messageId::cancelled), 1);

    // The queued master's turn comes in the next run.
    ASSERT_TRUE (s->canStartNextMaster());
    // A single small run is enough for the queued master to take over as the active one.
    s->run (1);
    EXPECT_EQ (s->activeMasterId, second);
    EXPECT_EQ (slotStatus (*s, second), MasterSlotStatus::begun);
    EXPECT_EQ (s->queuedMasterCount, 0u);
    // The second master takes over run record 0, which the cancelled one had left empty.
    EXPECT_EQ (s->runs[0].identity.masterId, second);
    // The id is compared as well as the phase, so progress reported for the cancelled master would
    // not satisfy the check.
    bool progress = false;
    for (const SessionEvent& e : eventsOf (*s))
        progress = progress || (e.kind == EventKind::progress && e.itemId == second && e.status.phase == WorkPhase::rendering);
    EXPECT_TRUE (progress);
}

TEST (SessionMaster, WithOneIdLeftOnlyAMasterThatNeedsNoAnalysisIsAccepted)
{
    struct Case
    {
        std::uint32_t origin;
        RefusalCode code;
    };
    // Both rounds have one id to spare. Origin 0 is refused because its master also waits for an
    // analysis, which needs an id of its own; origin 1 goes ahead with the single id.
    for (const Case c : { Case { 0, rejectedNoJobId }, Case { 1, notRejected } })
    {
        auto s = analysedSession();
        // The next id is the counter plus one, here 0xFFFFFFFF, the highest value 32 bits can
        // hold. A second id would wrap round to 0, which elsewhere stands for no master.
        s->idCounter = 0xFFFFFFFEu;
        s->chainStageBits = 1u << 3; // a stage decision still waits for an analysis
        const SessionResult r = s->apply (masterRequest (0, c.origin));
        EXPECT_EQ (r.code, c.code) << c.origin;
        EXPECT_EQ (s->masterActive, c.code == notRejected ? 1 : 0);
    }
}

TEST (SessionMaster, PayloadChecksRefuseBeforeAnythingIsAllocated)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing. The session is
        // passed in so that a case can build a wrong value from the current key or generation.
        void (*change) (MasterPayload&, const Session&);
        RefusalCode code;
    };
    // Each case spoils one property of a request that is otherwise the default one, so the code
    // returned belongs to that property. Adding 1 to the session's own key or generation gives a
    // value sure to differ from it.
    const Case cases[] = {
        { "budget not finite", [] (MasterPayload& m, const Session&) { m.hasBudgetResolution = 1; m.budgetResolution = std::nan (""); }, rejectedNotFinite },
        { "budget too fine", [] (MasterPayload& m, const Session&) { m.hasBudgetResolution = 1; m.budgetResolution = 0.01; }, rejectedOutOfDomain },
        { "another source", [] (MasterPayload& m, const Session& s) { m.expectedSourceKey = s.sourceKey + 1; }, rejectedContract },
        { "another generation", [] (MasterPayload& m, const Session& s) { m.expectedGeneration = s.generation + 1; }, rejectedContract },
        { "origin 2", [] (MasterPayload& m, const Session&) { m.chain.settingsOrigin = 2; }, rejectedContract },
    };
    auto s = analysedSession();
    for (const Case& c : cases)
    {
        // The request is built afresh for each case so that no earlier change carries over. The
        // session is shared between them, which works because a refusal leaves nothing active or
        // allocated.
        SessionRequest r = masterRequest();
        c.change (r.master, *s);
        EXPECT_EQ (s->apply (r).code, c.code) << c.what;
        EXPECT_EQ (s->masterActive, 0) << c.what;
        // The first accepted master would grow the list to one record, so a capacity still at 0
        // shows that the refusal came before that step.
        EXPECT_EQ (s->masterCapacity, 0u) << c.what;
    }
}

TEST (SessionMaster, AMasterWithoutASourceOrForAnUnknownRecordIsRefused)
{
    Session empty;
    EXPECT_EQ (empty.apply (masterRequest()).code, rejectedNoSource);

    auto s = analysedSession();
    EXPECT_EQ (s->apply (idRequest (RequestKind::dropMaster, 12345)).code, rejectedUnknownMaster);
    EXPECT_EQ (s->apply (idRequest (RequestKind::deliver, 12345)).code, rejectedUnknownMaster);
    // The same unknown id gets a different answer here: cancel looks for a job to stop and reports
    // that there is none, whereas dropMaster and deliver look for a master.
    EXPECT_EQ (s->apply (idRequest (RequestKind::cancel, 12345)).code, rejectedNoJob);
}

TEST (SessionMaster, ANewSourceForgetsTheActiveAndQueuedMasters)
{
    auto s = analysedSession();
    // The first master begins and the second waits, so the load that follows has both an active
    // and a queued master to clear away.
    s->apply (masterRequest());
    s->apply (masterRequest());
    Source other = sine (2, 2.0, 220.0, -18.0);
    ASSERT_EQ (s->apply (loadRequest (other)).code, notRejected);
    EXPECT_EQ (s->masterActive, 0);
    EXPECT_EQ (s->engineHolder, nullptr);
    EXPECT_EQ (s->queuedMasterCount, 0u);
    EXPECT_EQ (s->masterCapacity, 0u);
    // A new source gives up the whole list with its run records. Cancelling a master resets its
    // own entry but leaves the array in place.
    EXPECT_EQ (s->runs, nullptr);
}


TEST (SessionMaster, AMasterRunsFromItsRequestToMasterFinished)
{
    auto s = std::make_unique<Session>();
    Source source = musicLike();
    ASSERT_EQ (s->apply (loadRequest (source)).code, notRejected);
    // The target is set before the analysis runs, so the master is requested on a session that
    // already knows what loudness to aim for.
    SessionRequest target;
    target.kind = RequestKind::setTarget;
    target.targetKey = "spotify";
    ASSERT_EQ (s->apply (target).code, notRejected);
    runToEnd (*s);
    ASSERT_EQ (s->state, SessionState::analysed);

    const SessionResult r = s->apply (masterRequest (3));
    ASSERT_EQ (r.code, notRejected);
    // A second master is queued to show later that it is held back by output not yet taken, even
    // though the first one is over.
    const SessionResult queued = s->apply (masterRequest (8));
    ASSERT_EQ (queued.code, notRejected);
    ASSERT_TRUE (s->isQueuedMaster (queued.id));
    bool finished = false;
    int passes = 0;
    bool sawDone = false;
    bool sawReady = false;
    double highestRunning = 0.0;
    // The call limit is a backstop: a session that never finishes fails the assertion after the
    // loop instead of hanging the test program.
    for (int call = 0; call < 200000 && ! finished; ++call)
    {
        s->run (16);
        // Events are gathered after each run. The pass notes among them are added up and compared
        // with the record later, so an event skipped or seen twice would upset that count.
        for (const SessionEvent& e : eventsOf (*s))
        {
            // Events of other items, such as the queued master, are passed over so that they
            // cannot set the flags for this one.
            if (e.itemId != r.id)
                continue;
            if (e.kind == EventKind::progress && e.status.phase == WorkPhase::rendering)
                highestRunning = std::max (highestRunning, e.status.fraction);
            if (e.kind == EventKind::progress && e.status.phase == WorkPhase::done)
            {
                EXPECT_EQ (e.status.fraction, 1.0);
                sawDone = true;
            }
            if (e.kind == EventKind::note && e.note.message.id == messageId::masterReady)
                sawReady = true;
            passes += e.kind == EventKind::note && e.note.message.id == messageId::masterPass ? 1 : 0;
            if (e.kind == EventKind::masterFinished)
            {
                // The flags are tested at the moment masterFinished is met, which fixes the order:
                // the done progress and the masterReady note must both come before it, even within
                // one batch of events.
                EXPECT_TRUE (sawDone);
                EXPECT_TRUE (sawReady);
                EXPECT_EQ (e.masterId, r.id);
                finished = true;
            }
        }
    }
    ASSERT_TRUE (finished);
    // Progress while rendering stays just below 1.0, so a fraction of exactly 1.0 is seen with the
    // done phase and not earlier.
    EXPECT_LE (highestRunning, 0.999999);
    EXPECT_EQ (s->masterActive, 0);
    EXPECT_EQ (s->engineHolder, nullptr);
    ASSERT_EQ (s->masterCount, 1u);
    EXPECT_EQ (s->masters[0].id, r.id);
    EXPECT_EQ (s->masters[0].request.sourceKey, s->sourceKey);
    EXPECT_EQ (slotStatus (*s, r.id), MasterSlotStatus::finished);
    ASSERT_NE (s->masterRun (0), nullptr);
    EXPECT_EQ (s->masterRun (0)->identity.masterId, r.id);

    // The record keeps how it landed, with its pass records and traces in its run record, and
    // the engine's result with its readings rows.
    const MasterRecord& record = s->masters[0];
    const MasterRun& runRecord = *s->masterRun (0);
    ASSERT_EQ (record.hasLanding, 1);
    EXPECT_EQ (record.landing.kind, LandingOutcome::Kind::solved);
    EXPECT_EQ (record.landing.deliverPcm, 1);
    // One masterPass note is expected for each reading pass, so the notes counted in the loop must
    // match the landing's own number.
    EXPECT_EQ (record.landing.readingPasses, static_cast<std::uint32_t> (passes));
    // Pointers are compared, not contents: the landing refers to the run record's buffer and holds
    // no copy. The run record must therefore stay alive as long as its master record is read.
    EXPECT_EQ (record.landing.outcome.passRecords, runRecord.buffers.passRecords.data());
    EXPECT_EQ (record.landing.outcome.passRecordCount, static_cast<std::uint32_t> (passes));
    ASSERT_TRUE (record.landing.outcome.summaries[1].present);
    // The rows of the first summary start at the beginning of the run record's gain reduction
    // buffer, again by reference.
    EXPECT_EQ (record.landing.outcome.summaries[0].rows, runRecord.buffers.gainReduction.data());
    EXPECT_GT (record.landing.outcome.summaries[1].rowsCopied, 0u);
    EXPECT_EQ (s->landingReport.kind, LandingOutcome::Kind::otherEnd); // the session's own is back at its default
    EXPECT_EQ (s->landingInProgress, 0);
    ASSERT_EQ (record.hasResult, 1);
    EXPECT_EQ (record.result.block.readingsValid, 1);
    EXPECT_EQ (record.result.costsPresent, 1);
    // Nothing of the record reaches into the engine, which goes on to the delivery render and ends.
    EXPECT_EQ (record.result.costs.run.sections, nullptr);
    EXPECT_EQ (record.result.costs.run.traceRows, nullptr);
    EXPECT_EQ (record.result.block.delivery.statisticsRows, nullptr);
    const MasterReadings& readings = record.result.readings;
    // This has to hold before rows[0] is read. The order of the rows matters too, as integrated
    // loudness is expected first.
    ASSERT_GE (readings.count, 6);
    EXPECT_EQ (readings.rows[0].code, readingCode::integrated);
    EXPECT_NEAR (readings.rows[0].message.arguments[0].number, -14.0, 0.1);
    // The rows are counted through to the end, so a target row that is doubled fails just as one
    // that is absent does.
    std::uint8_t targetRows = 0;
    for (std::uint8_t i = 0; i < readings.count; ++i)
        targetRows += readings.rows[i].code == readingCode::target ? 1 : 0;
    EXPECT_EQ (targetRows, 1);

    // The next master waits until the delivered output is taken.
    EXPECT_FALSE (s->canStartNextMaster());
    EXPECT_TRUE (s->isQueuedMaster (queued.id));

    // The delivered output, measured by the application's meter, sits at the target.
    ASSERT_TRUE (s->deliveredOutputHeld);
    // The third part of the delivered key names the master the output belongs to.
    EXPECT_EQ (s->deliveredKey[2], r.id);
    // Frames, channels and rate are copied before the samples are taken, because taking them ends
    // the session's hold on the delivered output.
    const std::int64_t frames = s->deliveredFrames;
    const std::uint32_t channels = s->deliveredChannels;
    const double rate = s->deliveredRate;
    ASSERT_EQ (channels, 2u);
    std::unique_ptr<float[]> pcm = s->takeDeliveredPcm();
    ASSERT_NE (pcm, nullptr);
    EXPECT_FALSE (s->deliveredOutputHeld);
    EXPECT_TRUE (s->canStartNextMaster());
    // The samples lie channel after channel, not interleaved: the first channel starts at 0 and
    // the second at frames. With 48000 frames the second would start at float 48000. The layout
    // relies on the two channels asserted above, and pcm has to outlive the source that reads
    // through these pointers.
    tamblet::PcmSource delivered (rate, { pcm.get(), pcm.get() + frames }, frames);
    std::atomic<bool> flag { false };
    const tamblet::MeterRun run = tamblet::measureSource (flag, delivered, nullptr);
    ASSERT_EQ (run.kind, tamblet::MeterRun::Kind::done);
    ASSERT_TRUE (run.report.integratedLufs.has_value());
    EXPECT_NEAR (*run.report.integratedLufs, -14.0, 0.1);
    ASSERT_TRUE (run.report.truePeakDbtp.has_value());
    // The loudness may miss by 0.1 either way, but the peak is a ceiling and gets no tolerance
    // upwards.
    EXPECT_LE (*run.report.truePeakDbtp, -1.0);
}

TEST (SessionMaster, RaisingAnAlreadyMasteredSourceNeedsTheClippedConsent)
{
    struct Case
    {
        std::uint8_t consent;
        RefusalCode code;
    };
    for (const Case c : { Case { 0, rejectedClippedGain }, Case { 1, notRejected } })
    {
        auto s = std::make_unique<Session>();
        Source hot = sine (1, 3.0, 1000.0, -1.2); // about -4.2 LUFS with its peaks at -1.2 dBTP
        ASSERT_EQ (s->apply (loadRequest (hot)).code, notRejected);
        runToEnd (*s);
        SessionRequest levels;
        levels.kind = RequestKind::setLevels;
        // From about -4.2 to -2.0 LUFS is a rise of some 2.2 dB. Plain gain of that size would
        // carry the peaks from -1.2 to about +1.0 dBTP, past full scale, which is why consent is
        // asked for.
        levels.levels.lufs = -2.0;
        levels.levels.setLufs = 1;
        levels.levels.loudnessMode = 0; // aimed at the level set, not at a max mode's ceiling
        levels.levels.setMode = 1;
        ASSERT_EQ (s->apply (levels).code, notRejected);

        SessionRequest r = masterRequest();
        r.master.forceChain = 1;
        // Everything else is the same in both rounds, so the consent alone decides between refusal
        // and acceptance.
        r.master.clippedConsent = c.consent;
        const std::uint64_t generation = s->generation;
        EXPECT_EQ (s->apply (r).code, c.code) << int (c.consent);
        EXPECT_EQ (s->generation, generation + (c.code == notRejected ? 1 : 0));
        EXPECT_EQ (s->masterActive, c.code == notRejected ? 1 : 0);
    }
}

TEST (SessionMaster, AMasterBeyondTheMemoryLimitIsRefusedWithOneMemoryFailure)
{
    auto s = analysedSession();
    const double before = s->memoryInUse();
    // The limit leaves at most 1000 bytes above what the session already holds, far too little for
    // a master.
    s->limits.memoryLimitBytes = static_cast<std::uint64_t> (before) + 1000;
    const SessionResult r = s->apply (masterRequest (4));
    EXPECT_EQ (r.code, rejectedMemory);
    // memoryNeeded is compared with the whole limit, so it stands for the total the session would
    // need and not just for the part the master adds.
    EXPECT_GT (r.memoryNeeded, before + 1000);
    EXPECT_EQ (s->masterActive, 0);
    EXPECT_EQ (s->masterCapacity, 0u);
    int failures = 0;
    int answers = 0;
    for (const SessionEvent& e : eventsOf (*s))
    {
        // The refusal must show up as one failure of class 3 and one answer. Both are counted, so
        // a second report of the same failure is caught.
        failures += e.kind == EventKind::failed && e.failureClass == 3 ? 1 : 0;
        answers += e.kind == EventKind::answered ? 1 : 0;
    }
    EXPECT_EQ (failures, 1);
    EXPECT_EQ (answers, 1);

    // A begun master is counted in what the session holds.
    s->limits.memoryLimitBytes = (std::uint64_t { 1 } << 53) - 1;
    ASSERT_EQ (s->apply (masterRequest (5)).code, notRejected);
    // At least, not exactly: the engine's bytes are a lower bound, which leaves room for whatever
    // else a begun master holds.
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
        ASSERT_EQ (s->apply (loadRequest (source)).code, notRejected);
        // Small steps stop the session at the moment it is measured, while the analysis is still
        // under way and has an id to cancel. The comparison relies on the states being declared in
        // the order they are passed through.
        for (int i = 0; i < 100000 && s->state < SessionState::measured; ++i)
            s->run (1);
        ASSERT_EQ (s->state, SessionState::measured);
        ASSERT_NE (s->analysisId, 0u);
        s->chainStageBits = 1u << 3;
        const SessionResult r = s->apply (masterRequest());
        ASSERT_EQ (r.code, notRejected);
        // The stage bit makes the master wait: it is accepted and active, but its phase is
        // analysing and it has no engine until the analysis it needs is there.
        ASSERT_EQ (s->masterWaiting, 1);
        EXPECT_EQ (s->masterStatus.phase, WorkPhase::analysing);
        EXPECT_EQ (s->engineHolder, nullptr);

        // The bits are changed after the master has begun to wait, so the cancel has to judge by
        // what is needed now. With bit 3 still set the master goes down with the analysis; with
        // 0x1000 it stays active and its slot reads begun.
        s->chainStageBits = c.bits;
        ASSERT_EQ (s->apply (idRequest (RequestKind::cancel, s->analysisId)).code, notRejected);
        const auto events = eventsOf (*s);
        int masterNotes = 0;
        // The item id is compared because the cancelled analysis may leave a note of its own,
        // which must not be counted as the master's.
        for (const SessionEvent& e : events)
            masterNotes += e.kind == EventKind::note && e.itemId == r.id && e.note.message.id == messageId::cancelled ? 1 : 0;
        EXPECT_EQ (masterNotes, c.cancelled ? 1 : 0) << c.bits;
        EXPECT_EQ (s->masterActive, c.cancelled ? 0 : 1) << c.bits;
        EXPECT_EQ (slotStatus (*s, r.id), c.cancelled ? MasterSlotStatus::cancelledWaiting : MasterSlotStatus::begun) << c.bits;
    }
}


TEST (SessionMaster, TheEngineComparesTheMasterWithTheSourcesRangeAndSeries)
{
    auto s = analysedSession();
    ASSERT_EQ (s->apply (masterRequest()).code, notRejected);
    // The engine is made once the master no longer waits, so the session is run until then before
    // the holder is looked at.
    for (int i = 0; i < 1000 && s->masterWaiting != 0; ++i)
        s->run (1);
    ASSERT_NE (s->engineHolder, nullptr);
    const EngineJob& job = s->engineHolder->job;
    EXPECT_NE (job.series.momentaryPresent, 0);
    EXPECT_NE (job.series.momentaryReasonsPresent, 0);
    EXPECT_NE (job.series.shortTermPresent, 0);
    // Reasons go with the momentary blocks one to one, so the two series must have the same
    // length.
    EXPECT_EQ (job.series.momentaryCount, job.series.momentaryReasonCount);

    // From here the engine is stepped directly and not through the session, which keeps its holder
    // in place so that the results can still be read at the end.
    MasterEngine& engine = s->engineHolder->engine;
    std::int32_t step = 0;
    // step returns 0 while there is more to do. The loop stops at the first other value, and the
    // assertion after it accepts 1 alone, so a different ending counts as a failure.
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
        // The second member marks the value as set by hand; without it the number beside it would
        // not count.
        s->settings.stages.glue.hand.on = { 1, true };
        s->settings.stages.glue.hand.share = { c.glueShare, true };
        s->settings.stages.limiter.hand.cutShare = { c.cutShare, true };
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        bool landed = false;
        for (int call = 0; call < 200000 && ! landed; ++call)
        {
            s->run (16);
            // The holder is checked in every turn because the next line reads through it, and a
            // master that ends takes its engine with it.
            ASSERT_NE (s->engineHolder, nullptr);
            landed = s->engineHolder->engine.search.state == GainSearchState::landed;
        }
        ASSERT_TRUE (landed);
        const GainSearch& g = s->engineHolder->engine.search;
        // Without at least one rebalance the offset would not have been measured again, and the
        // comparison below would say nothing about that path.
        EXPECT_GT (g.rebalanceCount, 0);
        ASSERT_TRUE (g.stages.limiter.peakCut);
        // A NaN expected peak means that no value was set, so both conditions are needed to know
        // that the clipper really works ahead of the limiter.
        ASSERT_TRUE (g.stages.peakClipper.bypass == 0 && ! std::isnan (g.stages.peakClipper.expectedInputTruePeakDbTp))
            << "the clipper takes part";
        // The last row is the probe the search landed on. If that probe fed the limiter a peak of
        // -3.0 dB at a gain of 5.0 dB, the offset before the gain is -3.0 - 5.0 = -8.0 dB.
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
    // The second case needs a rule that is really there. Without a finite lambda it could fall
    // back to the same behaviour as the case without rules.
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
        // The options are set before the master is requested, because the render search already
        // carries its rules right after the request.
        s->masterOptions = c.options;
        SessionRequest levels;
        levels.kind = RequestKind::setLevels;
        levels.levels.loudnessMode = static_cast<std::uint8_t> (config::LoudnessMode::curve3Clean);
        levels.levels.setMode = 1;
        ASSERT_EQ (s->apply (levels).code, notRejected) << c.name;
        SessionRequest master = masterRequest (1);
        master.master.forceChain = 1;
        ASSERT_EQ (s->apply (master).code, notRejected) << c.name;
        ASSERT_NE (s->engineHolder, nullptr) << c.name;

        // This reference is good until the master ends, as the engine is released then. The checks
        // through it must stay above runToEnd.
        const MasterEngine& engine = s->engineHolder->engine;
        ASSERT_NE (engine.renderSearch, nullptr) << c.name;
        EXPECT_EQ (engine.renderSearch->curveRulesPresent, c.ruled ? 1 : 0) << c.name;
        // The approach exists just when a rule is given; without one the render search works
        // alone.
        EXPECT_EQ (engine.approach != nullptr, c.ruled) << c.name;
        if (c.ruled)
            EXPECT_EQ (engine.renderSearch->curveRules.ceilingLufs, clean.ceilingLufs) << c.name;

        runToEnd (*s);
        EXPECT_EQ (s->masterCount, 1u) << c.name;
        EXPECT_EQ (s->masterActive, 0) << c.name;
    }
}
