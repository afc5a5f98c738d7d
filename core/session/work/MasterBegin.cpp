/*
 * Takes a master request from its check to a finished record, or to a stop. `checkMaster` judges a
 * request without changing the session; `beginMaster` then makes it the active one and either
 * leaves it waiting for chain stages or hands its plan to `startMasterRun`, which builds the
 * engine. `completeMaster` and `cancelMaster` end it, and `startNextMaster` feeds the next queued
 * request through the same check and begin. The active master works in the run slot at index
 * `masterCount`, one past the finished records, so raising the count is what turns that slot into
 * a finished master's run.
 */
#include "core/session/Session.h"
#include "core/tuning/sections/LoadedDocuments.h"

#include "core/analysis/ObservationStore.h"
#include "core/analysis/plan/AnalysisPassState.h"
#include "core/chain/ModeLaws.h"
#include "core/chain/session/ChainResolver.h"
#include "core/chain/session/SessionChain.h"
#include "core/engine/LandingOutcome.h"
#include "core/measure/steps/ExcursionSteps.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/MessageIds.h"
#include "core/session/BuildIdentity.h"
#include "core/session/EngineHolder.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/RefusalTable.h"
#include "core/session/work/DeliveryCrest.h"
#include "core/session/work/MasterPlanBuilder.h"
#include "core/session/work/SessionWork.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t masterKind = static_cast<std::uint8_t> (RequestKind::master);
constexpr std::uint32_t excursionBit = 0x1000;
// 2^53 - 1: up to here every whole number has an exact double, so byte counts kept within it
// survive conversion without rounding.
constexpr std::uint64_t largestExact = (std::uint64_t { 1 } << 53) - 1;
constexpr std::uint32_t sectionRows = 31;
constexpr std::uint64_t reportRowValues = 5;

std::uint64_t blocksOf (std::uint64_t frames) noexcept
{
    // Rounds up: 2048 frames give 2 blocks, 2049 give 3, none give 0. Testing the remainder avoids
    // an addition that could overflow.
    return frames / 1024 + (frames % 1024 != 0 ? 1 : 0);
}

std::uint32_t clampedUnits (std::uint64_t units) noexcept
{
    // Caps the count where a plain cast would wrap: 2^32 + 5 units would otherwise read as 5.
    return static_cast<std::uint32_t> (std::min<std::uint64_t> (units, 0xFFFFFFFFu));
}

// A master needs an analysis begun when its chain is resolved from the session, it waits for
// more than the excursions and no analysis runs to give them.
bool mustBeginAnalysis (const Session& s, const MasterPayload& request, std::uint32_t needed) noexcept
{
    // The excursions bit is masked out because an analysis is not what supplies them. With
    // `needed` at 0x1000 nothing remains and the answer is false; with 0x1001 an analysis is
    // needed unless one has an id already.
    return request.chain.settingsOrigin == 0 && (needed & ~excursionBit) != 0 && s.analysisId == 0;
}

// Fails a master whose engine or records could not get their memory although the budget
// allowed it: one class-3 `failed` event, the master stopped, the session going on.
void failMasterMemory (Session& s) noexcept
{
    // Status and id are copied first, because `cancelMaster` resets both and the event has to
    // carry them.
    const WorkStatus status = s.masterStatus;
    const std::uint32_t id = s.activeMasterId;
    SessionEvent e;
    e.itemId = id;
    e.kind = EventKind::failed;
    e.failureClass = 3;
    SessionEvent::setMessage (e.failure, makeMessage (messageId::sessionMemory));
    s.cancelMaster();
    ++s.generation;
    s.appendEvent (e, status);
}

// Grows the master list and its spare array by one record when it is full, and rebuilds the
// run records for the capacity with the existing ones moved in. False when the memory is not
// there; nothing has changed then.
bool makeRoomForMaster (Session& s) noexcept
{
    // Grows by a single record and only when full: 3 masters in room for 3 give 4, while 2 in room
    // for 3 leave it at 3.
    const std::uint64_t capacity = s.masterCount < s.masterCapacity ? s.masterCapacity : s.masterCount + 1;
    std::unique_ptr<MasterRecord[]> masters;
    std::unique_ptr<MasterRecord[]> spare;
    if (capacity != s.masterCapacity)
    {
        masters.reset (new (std::nothrow) MasterRecord[capacity]);
        spare.reset (new (std::nothrow) MasterRecord[capacity]);
        if (masters == nullptr || spare == nullptr)
            return false;
    }
    std::unique_ptr<MasterRun[]> runs (new (std::nothrow) MasterRun[capacity]);
    if (runs == nullptr)
        return false;

    // All allocations are behind this point, so the session changes only once everything is in
    // hand. The arrays are replaced here, so a reference to a record or run taken before the call
    // must not be used after it.
    if (masters != nullptr)
    {
        std::copy (s.masters.get(), s.masters.get() + s.masterCount, masters.get());
        s.masters = std::move (masters);
        s.spareMasters = std::move (spare);
    }
    // The loop runs over the old capacity, which is why `masterCapacity` is updated only after the
    // move.
    if (s.runs != nullptr)
        for (std::uint64_t i = 0; i < s.masterCapacity; ++i)
            MasterRun::moveFrom (runs[i], s.runs[i]);
    s.runs = std::move (runs);
    s.masterCapacity = capacity;
    return true;
}

// The run's buffers as its plan sizes them; false when one cannot be had.
bool allocateRunBuffers (MasterRun& run, const MasterPlan& plan) noexcept
{
    MasterRunBuffers& b = run.buffers;
    try
    {
        // A negative bucket count is taken as none, since the cast alone would turn it into a huge
        // size.
        const auto buckets = static_cast<std::uint64_t> (std::max (plan.grTraceBuckets, 0));
        b.sections.assign (sectionRows, 0.0);
        b.gainReduction.assign (2 * buckets, CopiedTracePoint {});
        b.glueTrace.assign (plan.glueTraceOn != 0 ? buckets : 0, CopiedTracePoint {});
        b.saturationTrace.assign (plan.saturationTraceOn != 0 ? buckets : 0, CopiedTracePoint {});
        b.passRecords.assign (passRecordCapacity, PassRecord {});
        // Twice the hops, because the second half holds the report rows: 100 hops give 1000
        // values, the last 500 being room for 100 rows of five.
        b.bandEnergy.assign (2 * plan.bandEnergyHops * reportRowValues, 0.0);
        b.blockValues.assign (plan.blocks100ms, 0.0);
        b.blockValuesSecond.assign (plan.blocks100ms, 0.0);
        b.blockRows.assign (plan.blocks100ms, 0.0);
        b.statistics.assign (plan.statisticBlocks, 0.0);
        b.traceSamples.assign (plan.traceBlockSamples, TraceRow {});
        b.traceFrames.assign (plan.traceBlockFrames, EnvelopeNode {});
        b.eqCurves.assign (2 * eqCurvePointCount, CurvePoint {});
    }
    catch (...)
    {
        // Gives back the buffers already obtained, so a failed run does not hold on to part of its
        // memory. Catching everything also covers a size the vector refuses outright.
        b = MasterRunBuffers {};
        return false;
    }
    return true;
}

// Resets the session's fields for the active master only. The engine, its byte count and the run
// slot are left to the callers, which treat them differently when a master finishes and when it is
// cancelled.
void clearActiveMaster (Session& s) noexcept
{
    s.masterActive = 0;
    s.activeMasterId = 0;
    s.activeRequest = MasterRequestCopy {};
    s.activePayload = MasterPayload {};
    s.masterStatus = WorkStatus {};
    s.masterWaiting = 0;
    s.keptForceChain = 0;
    s.keptHasBudgetResolution = 0;
    s.keptBudgetResolution = 0.0;
    s.activeDocumentFlag = 0;
    s.engineStepCount = 0;
}
/** The source's loudness series the engine's finishing states compare the master with, borrowed
    from the loudness item; a series the item lacks is left absent. */
SourceSeries sourceSeriesOf (const AnalysisItem& loudness) noexcept
{
    SourceSeries series;
    const auto take = [&loudness] (std::string_view name, const double*& values, std::uint64_t& count,
                                   std::uint8_t& present)
    {
        // An empty series counts as present even with a null pointer, but a null pointer with a
        // count above zero is treated as absent, so the engine is not handed values it cannot
        // read.
        if (const ObservationArray* a = findArray (loudness, name); a != nullptr && (a->values != nullptr || a->count == 0))
        {
            values = a->values;
            count = a->count;
            present = 1;
        }
    };
    take ("momentary", series.momentary, series.momentaryCount, series.momentaryPresent);
    take ("momentaryReasons", series.momentaryReasons, series.momentaryReasonCount, series.momentaryReasonsPresent);
    take ("shortTerm", series.shortTerm, series.shortTermCount, series.shortTermPresent);
    return series;
}
} // namespace

// Works through the refusals in order and stops at the first. The accepted verdict carries byte
// figures only; weighing them against the budget is a separate step, `checkMemoryBudget`.
RequestVerdict Session::checkMaster (const MasterPayload& request, const SessionSettings& masterSettings,
                                     std::uint8_t fromQueue) const noexcept
{
    if (! holdsSourceSamples())
        return refusedVerdict (rejectedNoAudio);
    if (const RefusalCode c = landingCheck (request, masterSettings); c != notRejected)
        return refusedVerdict (c);
    // A request from the queue passes this test, since it may wait for the stages after it has
    // begun.
    if (fromQueue == 0 && request.chain.settingsOrigin == 0 && settings.sessionFlag != 0 && chainStageBits != 0)
        return refusedVerdict (rejectedPlanPending);
    const bool twoIds = mustBeginAnalysis (*this, request, chainStageBits);
    // The counter must not wrap to 0, which stands for no id. At 0xFFFFFFFE one id is left: enough
    // for a master alone, but not for one that also needs an analysis begun.
    if (idCounter == 0xFFFFFFFFu || (twoIds && idCounter == 0xFFFFFFFEu))
        return refusedVerdict (rejectedNoJobId);

    const MasterPlan plan = planForMaster (*this, request, masterSettings);
    if (plan.status != notRejected)
        return refusedVerdict (plan.status);

    const std::uint64_t extra = masterRecordBytes (*this);
    // The first comparison makes the subtraction in the second valid for unsigned values; together
    // they bound the sum without computing one that could overflow.
    if (largestExact < plan.memoryBytes || largestExact - plan.memoryBytes < extra)
        return refusedVerdict (rejectedTooLong);
    RequestVerdict verdict;
    verdict.extraMemory = extra + plan.memoryBytes;
    verdict.work = std::max (plan.peakWorkBytes, extra);
    // Delivery memory counts as freed because `beginMaster` suspends the delivery and stops its
    // render before it allocates.
    verdict.freedMemory = activeDeliveryBytes + deliveryEngineBytes;
    return verdict;
}

// Expects a request that `checkMaster` has accepted: the plan is built again here, but its status
// is not looked at. On a shortage of memory the master is already failed and `masterActive` is 0
// on return, which is how `startNextMaster` notices.
void Session::beginMaster (const MasterPayload& request, const SessionSettings& masterSettings,
                           std::uint8_t settingsDocumentFlag, std::uint32_t id) noexcept
{
    suspendDelivery();
    stopDeliveryRender (MeasureReason::cancelled, true);
    const MasterPlan plan = planForMaster (*this, request, masterSettings);
    // A queued master brings the id it was given earlier; 0 asks for a new one.
    const std::uint32_t masterId = id != 0 ? id : ++idCounter;
    activeMasterId = masterId;
    masterActive = 1;
    engineStepCount = 0;
    resetLandingReport();

    // Kept beside the request for a master that has to wait; once the engine is set up,
    // `startMasterRun` clears the two flags.
    keptForceChain = request.forceChain;
    keptHasBudgetResolution = request.hasBudgetResolution;
    keptBudgetResolution = request.budgetResolution;
    activeDocumentFlag = settingsDocumentFlag;
    activePayload = request;
    activeRequest = MasterRequestCopy {};
    activeRequest.settings = masterSettings;
    activeRequest.sourceKey = sourceKey;
    activeRequest.buildWord = coreBuildIdentity().second;
    activeRequest.settingsOrigin = plan.chain.settingsOrigin;

    if (! makeRoomForMaster (*this))
    {
        failMasterMemory (*this);
        return;
    }

    // Only a chain resolved from the session can wait. One that comes with its own settings starts
    // at once, whatever stages are outstanding.
    masterWaiting = request.chain.settingsOrigin == 0 && chainStageBits != 0 ? 1 : 0;
    if (masterWaiting == 0)
    {
        startMasterRun (plan);
        return;
    }
    masterStatus = WorkStatus {};
    masterStatus.phase = WorkPhase::analysing;
    masterStatus.stamp = coreBuildIdentity().first;
    masterStatus.passesExpected = expectedPasses (engineTuning()->tuning, plan.mode);
    // A provisional total for the waiting time: 48000 frames make 47 blocks, so 47 * 3 + 64 = 205
    // units. `startMasterRun` replaces the whole status.
    masterStatus.unitsTotal = clampedUnits (blocksOf (frames) * 3 + 64);
    masterStatus.phaseMark = 1;
}

// Needs the room made by `makeRoomForMaster`, as it writes the slot at `masterCount`. Each failure
// on the way ends in `failMasterMemory`, which also clears that slot, so the caller has nothing to
// undo.
void Session::startMasterRun (const MasterPlan& plan) noexcept
{
    MasterRun& run = runs[masterCount];
    run = MasterRun {};
    run.chain = plan.chain;
    run.curve4 = plan.curve4;
    // A plan with `asIsKind` set gets no run buffers, so its run keeps them empty.
    if (plan.asIsKind == 0 && ! allocateRunBuffers (run, plan))
    {
        failMasterMemory (*this);
        return;
    }

    // The old engine goes before the new one is allocated, so the two never take up memory
    // together.
    engineHolder.reset();
    masterEngineBytes = 0;
    engineHolder.reset (new (std::nothrow) EngineHolder);
    if (engineHolder == nullptr)
    {
        failMasterMemory (*this);
        return;
    }
    // Every master's PCM is kept for its delivery render; the engine keeps it only where it is
    // the signal that render would make.
    const std::uint64_t records = masterCount + 1;
    engineHolder->keepPcm.reset (new (std::nothrow) std::uint8_t[records]);
    if (engineHolder->keepPcm == nullptr)
    {
        engineHolder.reset();
        failMasterMemory (*this);
        return;
    }
    std::fill_n (engineHolder->keepPcm.get(), records, std::uint8_t { 1 });
    EngineJob& job = engineHolder->job;
    // Null when the session holds no copy of its own, as with a lent source; the channel pointers
    // set next are then the way to the samples.
    job.source = samples.empty() ? nullptr : samples.data();
    job.sourceChannels = sourceChannels();
    job.channels = static_cast<std::int32_t> (channels);
    job.sourceRate = static_cast<std::uint32_t> (sampleRate);
    job.sourceFrames = static_cast<std::int64_t> (frames);
    // The index of the new master, while `masterCount` in the job includes it: with two finished
    // masters the index is 2 and the count 3.
    job.currentMaster = masterCount;
    job.keepPcm = engineHolder->keepPcm.get();
    job.masterCount = records;
    const AnalysisItem& loudness = item (AnalysisKind::loudness);
    // These pointers borrow from the session's items, so the analysis they belong to must stay in
    // place for as long as the engine may read them.
    job.sourceReadings = loudness.readings;
    job.sourceReadingCount = loudness.readingCount;
    job.sourceReadingsPresent = loudness.readingCount != 0 ? 1 : 0;
    job.crestItem = &item (AnalysisKind::crest);
    job.floorMatches = crestFloorMatches;
    const AnalysisItem& programme = item (AnalysisKind::traces);
    job.sourceTraceReadings = programme.readings;
    job.sourceTraceReadingCount = programme.readingCount;
    job.series = sourceSeriesOf (loudness);
    // The weights a curve-4 master's progress counts its work with.
    job.tuning = &config::builtInLoaded().tuning;
    // The engine measures its probes' true peaks, and takes their statistics beside the chain, on
    // the session's team, lent as to the grader.
    engineHolder->engine.team = team;
    // A set-up fails only when an allocation fails: an ordinary shortage, not a broken plan.
    if (! engineHolder->engine.setUp (job, plan))
    {
        failMasterMemory (*this);
        return;
    }
    // Scratch memory is left out of what the engine is counted as holding. The comparison keeps
    // the unsigned difference from wrapping when the scratch figure is the larger.
    masterEngineBytes = plan.memoryBytes > plan.scratchBytes ? plan.memoryBytes - plan.scratchBytes : 0;
    masterWaiting = 0;
    keptForceChain = 0;
    keptHasBudgetResolution = 0;

    const std::uint64_t fingerprint = MasterPlan::fingerprint (plan.chain);
    // The request copy is completed from the plan actually run, because `completeMaster` stores it
    // in the record. The run's identity gets the same fingerprint, rate and frames, so the two
    // agree.
    activeRequest.planFingerprint = fingerprint;
    activeRequest.runRate = plan.runRate;
    activeRequest.runFrames = plan.runFrames;
    activeRequest.settingsOrigin = plan.chain.settingsOrigin;
    activeRequest.outputBits = plan.chain.bitDepth;
    run.identity.masterId = activeMasterId;
    run.identity.sourceKey = sourceKey;
    run.identity.analysisKey = analysisKey;
    run.identity.planFingerprint = fingerprint;
    run.identity.buildWord = activeRequest.buildWord;
    run.identity.runRate = plan.runRate;
    run.identity.runFrames = plan.runFrames;
    run.identity.crest = plan.crest;
    engineStepCount = 0;
    resetLandingReport();

    masterStatus = WorkStatus {};
    masterStatus.phase = WorkPhase::rendering;
    masterStatus.stamp = coreBuildIdentity().first;
    // Without a valid profile there is no pass estimate to ask for, and a fixed count of 12 is
    // used.
    masterStatus.passesExpected = plan.profile.valid != 0 ? expectedPasses (engineTuning()->tuning, plan.mode) : 12;
    masterStatus.unitsTotal = 12;
}

// Also serves a master that is still waiting or failed half-way through its start, so the engine
// and the run slot are each tested before use.
void Session::cancelMaster() noexcept
{
    // Read before `clearActiveMaster` sets it to 0; the status call below still needs it.
    const std::uint32_t id = activeMasterId;
    if (engineHolder != nullptr)
    {
        // The gain search is ended while the engine still exists; the reset after it destroys the
        // engine.
        engineHolder->engine.endGainSearch (9);
        engineHolder.reset();
    }
    masterEngineBytes = 0;
    resetLandingReport();
    // Releases the buffers of the unfinished run. `masterCount` has not moved, so the next master
    // uses this slot.
    if (runs != nullptr && masterCount < masterCapacity)
        runs[masterCount] = MasterRun {};
    setMasterStatus (id, MasterSlotStatus::stopped);
    clearActiveMaster (*this);
    refreshExcursions();
}

void Session::refreshExcursions() noexcept
{
    if (channels == 0)
        return;
    // The settings are resolved into a temporary only to learn whether the present excursions
    // still suit them; they are asked for again only when they do not.
    SessionTuning tuning;
    sessionTuning (*this, settings, tuning);
    if (tuning.excursionsValid == 0)
        excursionsFor (*this);
}

bool Session::completeMaster (std::uint32_t id) noexcept
{
    const std::uint8_t p = phase();
    const bool running = p == 4 || p == 5 || p == 8 || p == 11 || p == 12 || p == 14;
    // Every condition is tested before the first write, so a refused call leaves the session as it
    // was. The capacity test protects the write into the record slot.
    if (id == 0 || id != activeMasterId || masterActive == 0 || ! running || checkFloatEnvironment()
        || masters == nullptr || masterCount >= masterCapacity)
        return false;
    MasterRecord& record = masters[masterCount];
    record = MasterRecord {};
    record.id = id;
    // Has to come before `clearActiveMaster`, which empties the active request.
    record.request = activeRequest;
    ++masterCount;
    setMasterStatus (id, MasterSlotStatus::finished);
    // The finish still reads an engine whose landing report is being built.
    if (landingInProgress == 0)
    {
        // Whatever a caller wants from the engine, such as its delivery statistics, must be read
        // before this call, unless a landing report keeps the engine alive.
        engineHolder.reset();
        masterEngineBytes = 0;
    }
    clearActiveMaster (*this);
    resolveChain (*this);
    ++generation;
    return true;
}

void Session::startNextMaster() noexcept
{
    if (queuedMasterCount == 0)
        return;
    QueuedMaster entry = queue[0];
    // Moves the rest up by one, so requests start in the order they stand. The entry is gone from
    // the queue before it is judged, so a refused one is not tried again.
    for (std::uint32_t i = 1; i < queuedMasterCount; ++i)
        queue[i - 1] = queue[i];
    --queuedMasterCount;
    queue[queuedMasterCount] = QueuedMaster {};

    // Stages may have been resolved since the request was queued, so its settings are brought up
    // to date here. Settings that came from a document stay as they are.
    if (entry.settingsDocumentFlag == 0 && chainReady != 0)
        resolveChainStages (*this, entry.settings);

    const std::uint8_t p = phase();
    const RefusalCode r = refusalCode (masterKind, p);
    // The table's refusal for the phase counts only when loudness is missing or the phase is 6; in
    // other cases `checkMaster` decides, told that the request comes from the queue.
    RequestVerdict verdict = r != notRejected && (loudnessMissing() || p == 6) ? refusedVerdict (r) : checkMaster (entry.request, entry.settings, 1);
    if (verdict.status == requestAccepted)
        verdict = checkMemoryBudget (verdict);
    if (verdict.status == requestAccepted)
    {
        beginMaster (entry.request, entry.settings, entry.settingsDocumentFlag, entry.id);
        if (masterActive == 0)
            return; // failed for its memory, already told
        setMasterStatus (entry.id, MasterSlotStatus::begun);
        resolveChain (*this);
        ++generation;
        SessionEvent progress;
        progress.itemId = entry.id;
        progress.kind = EventKind::progress;
        progress.status = masterStatus;
        postEvent (progress);
        return;
    }

    // A refusal uses up this call: the next queued master is not tried here. The requester learns
    // of it through the event, matched by its tag, with the low eight bits of the status as the
    // code.
    setMasterStatus (entry.id, MasterSlotStatus::stopped);
    ++generation;
    SessionEvent answer;
    answer.itemId = entry.id;
    answer.kind = EventKind::answered;
    answer.answerTag = entry.request.tag;
    answer.answerCode = static_cast<std::uint8_t> (verdict.status & 0xFF);
    appendEvent (answer, WorkStatus {});
}
} // namespace vantrel::session
