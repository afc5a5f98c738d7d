/*
 * Judges a request before anything acts on it and leaves the session unchanged. A request passes
 * the kind and floating-point checks, then two early exits for queued masters, then the table of
 * kinds and phases, and last the checks of its own payload. The phase folds the session's state, a
 * running master and the chain's readiness into one column number. The verdict is an acceptance or
 * a refusal code; for a load it also carries memory and work figures, derived from the same plan
 * costs that `loadCost` reports.
 */
#include "core/session/Session.h"

#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/chain/KnobDomains.h"
#include "core/chain/StageDecisions.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/measure/MeasureSignal.h"
#include "core/numeric/Utf8.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/RefusalTable.h"
#include "core/tuning/SettingsCost.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t phaseCount = 15;
// Once the counter stands here no id is left: the next increment would wrap to 0, which `cancel`
// treats as no job.
constexpr std::uint32_t exhaustedIds = 0xFFFFFFFFu;
// 2^53 - 1: up to here a double holds every whole number exactly, which matters because the costs
// are computed as doubles.
constexpr std::uint64_t largestExact = (std::uint64_t { 1 } << 53) - 1;

// Whole kinds refused in whole phases; rows by request kind, columns phases 0..14.
constexpr RefusalCode none = notRejected;
constexpr RefusalCode noSource = rejectedNoSource;
constexpr RefusalCode notPlaced = rejectedNotPlaced;
constexpr RefusalCode notMeasured = rejectedNotMeasured;
constexpr RefusalCode busy = rejectedBusy;
constexpr RefusalCode noJob = rejectedNoJob;
constexpr RefusalCode noMaster = rejectedNoMaster;
// The kind's number is the row index, so the rows must keep the order of `RequestKind`. For
// example, a master in phase 2 passes, while in phase 4, with another master running, the table
// answers `rejectedBusy`. A new phase needs a column in each row and a matching number from
// `Session::phase`.
constexpr RefusalCode refusals[lastRequestKind + 1][phaseCount] = {
    { none, none, none, none, none, none, none, none, none, none, none, none, none, none, none }, // loadSource
    { none, none, none, none, none, none, none, none, none, none, none, none, none, none, none }, // setTarget
    { none, none, none, none, none, none, none, none, none, none, none, none, none, none, none }, // setLevels
    { noSource, notPlaced, none, none, none, none, notPlaced, none, none, none, none, none, none, none, none }, // setStage
    { noSource, notPlaced, none, none, none, none, notPlaced, none, none, none, none, none, none, none, none }, // clearStage
    { none, none, none, none, none, none, none, none, none, none, none, none, none, none, none }, // setHold
    { noSource, notMeasured, none, none, busy, busy, notMeasured, none, busy, none, none, busy, busy, none, busy }, // master
    { noJob, none, none, none, none, none, none, none, none, none, none, none, none, none, none }, // cancel
    { noSource, noMaster, none, none, none, none, noMaster, none, none, none, none, none, none, none, none }, // dropMaster
    { noSource, notPlaced, none, none, none, none, notPlaced, none, none, notPlaced, notPlaced, notPlaced, notPlaced, notPlaced,
      notPlaced }, // settingsDocument
    { noJob, noJob, noJob, noJob, noJob, noJob, none, none, none, noJob, noJob, noJob, noJob, none, none }, // restartAnalysis
    { noSource, notPlaced, none, none, none, none, notPlaced, none, none, notPlaced, notPlaced, notPlaced, notPlaced, notPlaced,
      notPlaced }, // dropSettingsDocument
    { noSource, noMaster, none, none, none, none, noMaster, none, none, none, none, none, none, none, none }, // deliver
};

// Walks the text one sequence at a time and fails at the first position where no valid sequence
// starts.
bool validUtf8 (const std::uint8_t* bytes, std::uint64_t length) noexcept
{
    // Tested before the pointer, so an empty name passes even when its pointer is null.
    if (length == 0)
        return true;
    if (bytes == nullptr)
        return false; // a length without bytes is no text
    const std::string_view text (reinterpret_cast<const char*> (bytes), static_cast<std::size_t> (length));
    for (std::size_t i = 0; i < text.size();)
    {
        // The length in bytes of the sequence at `i`. A zero has to end the loop, since `i` would
        // no longer advance.
        const std::size_t n = utf8SequenceAt (text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// The records a load creates beside the source copy; the session counts them before it makes them.
constexpr double loadRecordBytes = static_cast<double> (sizeof (MeasureState) + sizeof (EnvelopeIndex) + sizeof (AnalyzerSet));

// The session object and its full event storage, which `costOfPlan` adds to the plan's own peaks.
constexpr double sessionRecordBytes = static_cast<double> (sizeof (Session) + sessionEventCapacity * sizeof (SessionEvent));

// What a load costs beside `inUse`; a lent source (`lent`) is read where its caller holds it, so
// neither the copy nor the moment of copying counts.
LoadCost costOfPlan (const AnalysisPlan& planned, double inUse, bool lent) noexcept
{
    // A copy, because a lent source changes the figures and the caller still holds the plan.
    AnalysisPlan plan = planned;
    if (lent)
    {
        // The load peak loses the source twice, the analysis peak once: with 100 source bytes,
        // peaks of 260 and 180 become 60 and 80. `sourceBytes` is zeroed last because both
        // subtractions read it.
        plan.loadPeak -= 2.0 * plan.sourceBytes;
        plan.analysisPeak -= plan.sourceBytes;
        // Taken anew without the source, which may have been the largest block.
        plan.largestBlock = std::max ({ plan.valueBytes, plan.memoryBytes, plan.scratchBytes });
        plan.sourceBytes = 0.0;
    }
    LoadCost cost;
    cost.sourceBytes = plan.sourceBytes;
    cost.valueBytes = plan.valueBytes;
    cost.memoryBytes = plan.memoryBytes;
    cost.workBytes = plan.workBytes;
    cost.scratchBytes = plan.scratchBytes;
    cost.baseBytes = plan.baseBytes;
    // The larger of two views: what is in use now plus what the load adds, or the plan's load peak
    // plus the session's records. With 50 in use, 100 of source, 5 of records and 10 of base
    // against a peak of 140 plus 20, the result is 165.
    cost.inUseEstimate = std::max (inUse + plan.sourceBytes + loadRecordBytes + plan.baseBytes, plan.loadPeak + sessionRecordBytes);
    cost.fixedEstimate = plan.analysisPeak + sessionRecordBytes;
    cost.peakMemory = std::max (cost.fixedEstimate, cost.inUseEstimate);
    cost.work = plan.largestBlock;
    return cost;
}

// Bit k of the mask stands for stage k: a mask of binary 101 offers stages 0 and 2 but not 1. The
// range test comes first, because a shift by the mask's width or more is undefined.
bool stageOffered (std::uint32_t offeredStages, StageKind stage) noexcept
{
    const auto k = static_cast<unsigned> (stage);
    return k < static_cast<unsigned> (stageKindCount) && ((offeredStages >> k) & 1u) != 0;
}
// The payload checks every master request passes, waiting or not.
RequestVerdict checkMasterPayload (const Session& s, const MasterPayload& m) noexcept
{
    // Asked before the range, since NaN compares false with both bounds and would pass the next
    // test.
    if (m.hasBudgetResolution != 0 && ! std::isfinite (m.budgetResolution))
        return refusedVerdict (rejectedNotFinite);
    // Both bounds are themselves allowed.
    if (m.hasBudgetResolution != 0 && (m.budgetResolution < 0.05 || m.budgetResolution > 1.0))
        return refusedVerdict (rejectedOutOfDomain);
    // An expected key or generation of 0 means the caller expects nothing in particular. Any other
    // value must equal the session's, so a master requested against an earlier source or
    // generation is refused.
    if ((m.expectedSourceKey != 0 && m.expectedSourceKey != s.sourceKey)
        || (m.expectedGeneration != 0 && m.expectedGeneration != s.generation) || m.chain.settingsOrigin > 1)
        return refusedVerdict (rejectedContract);
    return {};
}

// A master that waits for its turn: the queue's room, its payload, the landing check and an id.
RequestVerdict validateQueuedMaster (const Session& s, const MasterPayload& m) noexcept
{
    if (s.queuedMasterCount >= masterQueueCapacity)
        return refusedVerdict (rejectedBusy);
    if (const RequestVerdict v = checkMasterPayload (s, m); v.status != requestAccepted)
        return v;
    // Whatever code the landing check gives, the caller sees `rejectedClippedGain`.
    if (s.landingCheck (m, s.settings) != notRejected)
        return refusedVerdict (rejectedClippedGain);
    if (s.idCounter == exhaustedIds)
        return refusedVerdict (rejectedNoJobId);
    return {};
}

// Searches the records in `masters` only; for masters in the queue, `isQueuedMaster` is asked
// separately.
bool holdsMaster (const Session& s, std::uint32_t id) noexcept
{
    for (std::uint64_t i = 0; i < s.masterCount; ++i)
        if (s.masters[i].id == id)
            return true;
    return false;
}
} // namespace


// Both numbers are checked before they index the table. `lastRequestKind` itself is valid, as the
// table has one row more than that number.
RefusalCode refusalCode (std::uint8_t kind, std::uint8_t phase) noexcept
{
    if (kind > lastRequestKind || phase >= phaseCount)
        return rejectedContract;
    return refusals[kind][phase];
}

// Gives the column of the refusal table. Without a source or while measuring, neither chain nor
// master matters; after that, for example, a measured session with a running master is in phase 4
// when its chain is ready and in 11 when it is not.
std::uint8_t Session::phase() const noexcept
{
    const bool ready = chainReady != 0 && chainState == 3;
    const bool running = masterActive != 0;
    switch (state)
    {
        case SessionState::noSource: return 0;
        case SessionState::measuring: return 1;
        case SessionState::measured: return running ? (ready ? 4 : 11) : (ready ? 2 : 9);
        case SessionState::analysed: return running ? (ready ? 5 : 12) : (ready ? 3 : 10);
        case SessionState::analysisStopped:
            if (running)
                return ready ? 8 : 14;
            // The analysis was stopped before the loudness was known. Phase 6 refuses stages and
            // masters with the same codes as phase 1, but permits `restartAnalysis`.
            if (stateBeforeStop != SessionState::measured && stateBeforeStop != SessionState::analysed)
                return 6;
            return ready ? 7 : 13;
        // A state byte outside the enum traps, so no made-up column reaches the table.
        default: tuningTrap();
    }
}

// Prices a format without a load request, through the same `costOfPlan` that `validate` uses. A
// rate below 8000, a channel count other than 1 or 2, or zero frames gives an empty cost.
LoadCost Session::loadCost (const AnalysisFormat& format) const noexcept
{
    if (format.sampleRate < 8000 || (format.channels != 1 && format.channels != 2) || format.frames == 0)
        return {};
    return costOfPlan (analysisPlan (format, analysisSettings (format)), memoryInUse(), lendingSource != nullptr);
}

// True when a master has to wait its turn instead of starting at once. False sends the request
// down the ordinary path of `validate`, where the table can name the reason for a refusal.
bool Session::mustQueueMaster (const SessionRequest& request) const noexcept
{
    // Waiting is no option without samples, a source or its loudness, so such a request is not
    // queued.
    if (! holdsSourceSamples() || state == SessionState::noSource || loudnessMissing())
        return false;
    const std::uint8_t p = phase();
    if (p == 6)
        return false;
    // The request uses the session's own settings while stages of the chain are still outstanding.
    const bool heldPlan = request.master.chain.settingsOrigin == 0 && settings.sessionFlag != 0 && chainStageBits != 0;
    // A queue that already holds a master is reason enough: a newcomer joins it and cannot
    // overtake those waiting.
    return masterActive != 0 || queuedMasterCount != 0 || deliveredOutputHeld
           || refusalCode (static_cast<std::uint8_t> (RequestKind::master), p) != notRejected || heldPlan;
}

// The order of the checks decides which code a request with several faults gets: the first failing
// check answers.
RequestVerdict Session::validate (const SessionRequest& request) const noexcept
{
    // Has to be first, since the kind goes on to select a table row and a payload.
    if (! knownRequestKind (request.kind))
        return refusedVerdict (rejectedContract);
    if (checkFloatEnvironment())
        return refusedVerdict (rejectedFloatingPointEnvironment);

    const auto kind = request.kind;
    // Must precede the table, which would answer `rejectedBusy` to a master that can be queued.
    if (kind == RequestKind::master && mustQueueMaster (request))
        return validateQueuedMaster (*this, request.master);
    // A queued master can be dropped in any phase, so neither the table nor `holdsMaster` is
    // asked.
    if (kind == RequestKind::dropMaster && isQueuedMaster (request.masterId))
        return RequestVerdict {};

    // The cases below rely on this: `setStage` and `clearStage`, for instance, get past it only
    // with a source whose loudness has been measured.
    if (const RefusalCode code = refusalCode (static_cast<std::uint8_t> (request.kind), phase()); code != notRejected)
        return refusedVerdict (code);

    const EngineTuning& tuning = *engineTuning();
    const auto rate = static_cast<std::uint32_t> (sampleRate);
    switch (kind)
    {
        case RequestKind::loadSource:
        {
            const LoadSourcePayload& load = request.load;
            if (idCounter == exhaustedIds)
                return refusedVerdict (rejectedNoJobId);
            if (! validUtf8 (load.name, load.nameLength))
                return refusedVerdict (rejectedInvalidUtf8);
            // Also guarantees a divisor other than zero for the length limits below.
            if (load.channels != 1 && load.channels != 2)
                return refusedVerdict (rejectedBadChannels);
            if (load.sampleRate < 8000)
                return refusedVerdict (rejectedBadRate);
            if (load.sampleRate > limits.rateLimitHz)
                return refusedVerdict (rejectedRateAboveLimit);
            if (load.frames == 0)
                return refusedVerdict (rejectedNoAudio);
            // Dividing the limits avoids an overflow in channels times frames. The second limit
            // keeps the samples, at four bytes each, below 2^53, so the subtraction for the name
            // cannot wrap.
            if (load.frames > 0x3FFFFFFFFFFFFFFFull / load.channels || load.frames > 0x7FFFFFFFFFFFFull / load.channels
                || load.nameLength > largestExact - std::uint64_t { load.channels } * load.frames * 4)
                return refusedVerdict (rejectedTooLong);

            const AnalysisFormat format { load.channels, load.frames, load.sampleRate };
            const AnalysisPlan plan = analysisPlan (format, analysisSettings (format));
            // The plan has refusals of its own, which are passed on unchanged.
            if (plan.status != notRejected)
                return refusedVerdict (plan.status);

            const double inUse = memoryInUse();
            const LoadCost cost = costOfPlan (plan, inUse, lendingSource != nullptr);
            // The name is charged at eight bytes per byte. Keeping the total below 2^53 means the
            // conversions to whole numbers that follow stay in range.
            if (load.nameLength > 0x3FFFFFFFFFFFFull
                || static_cast<double> (load.nameLength) * 8.0 + cost.peakMemory >= 9007199254740992.0)
                return refusedVerdict (rejectedTooLong);

            // Until the session renders deliveries it holds none of their bytes to free.
            const std::uint64_t held = 0;
            const auto inUseBytes = static_cast<std::uint64_t> (inUse);
            const std::uint64_t adds = static_cast<std::uint64_t> (cost.peakMemory) + 8 * load.nameLength
                                       + std::min (held, inUseBytes);
            RequestVerdict verdict;
            // The peak already includes the memory in use, so that is taken out again: 900 needed
            // with 300 in use leaves 600 extra. The minimum keeps the unsigned subtraction from
            // wrapping.
            verdict.extraMemory = adds - std::min (adds, inUseBytes);
            verdict.freedMemory = held;
            verdict.work = static_cast<std::uint64_t> (cost.work) + 6 * load.nameLength;
            return verdict;
        }
        case RequestKind::setTarget:
            return tuning.targetIndexOf (request.targetKey).has_value() ? RequestVerdict {} : refusedVerdict (rejectedUnknownTarget);
        case RequestKind::setLevels:
        {
            const SetLevelsPayload& levels = request.levels;
            // Setting and clearing the same value contradict each other, and this is checked
            // before the values are looked at. The second argument names the field: 0 for
            // loudness, 1 for peak, 2 for mode.
            if (levels.setLufs != 0 && levels.clearLufs != 0)
                return refusedVerdict (rejectedContract, 0);
            if (levels.setDbtp != 0 && levels.clearDbtp != 0)
                return refusedVerdict (rejectedContract, 1);
            if (levels.setMode != 0 && levels.clearMode != 0)
                return refusedVerdict (rejectedContract, 2);
            if (levels.setMode != 0 && levels.loudnessMode > 16)
                return refusedVerdict (rejectedNotOneOf, 2);
            if (levels.setLufs != 0)
            {
                // A NaN or infinity gets its own code before the tuning's domain is consulted.
                if (! std::isfinite (levels.lufs))
                    return refusedVerdict (rejectedNotFinite, 0);
                if (! inDomain (tuning.domainOf (KnobSlot::targetLufs), levels.lufs, rate))
                    return refusedVerdict (rejectedOutOfDomain, 0);
            }
            if (levels.setDbtp != 0)
            {
                if (! std::isfinite (levels.dbtp))
                    return refusedVerdict (rejectedNotFinite, 1);
                if (! inDomain (tuning.domainOf (KnobSlot::targetTp), levels.dbtp, rate))
                    return refusedVerdict (rejectedOutOfDomain, 1);
            }
            // A request that only clears, or sets nothing at all, is accepted too.
            return {};
        }
        case RequestKind::setStage:
        {
            const StageKind stage = request.stage.stage;
            // Two separate gates: the session's limits must offer the stage, and it must apply to
            // the current target and channel count.
            if (! stageOffered (limits.offeredStages, stage)
                || ! stageApplies (tuning, settings.targetIndex, static_cast<std::int32_t> (channels), stage))
                return refusedVerdict (rejectedNotOffered);
            // The status of the setting check becomes the verdict as it stands, with no memory or
            // work claimed.
            return RequestVerdict { validateStageSetting (request.stage, tuning, rate).status(), 0, 0.0, 0, 0 };
        }
        case RequestKind::clearStage:
        {
            // A dither hand value stays clearable when the target no longer applies dither.
            const StageKind stage = request.clear.stage;
            if (stageOffered (limits.offeredStages, stage)
                && (stage == StageKind::dither || stageApplies (tuning, settings.targetIndex, static_cast<std::int32_t> (channels), stage)))
                return {};
            return refusedVerdict (rejectedNotOffered);
        }
        case RequestKind::settingsDocument:
            if (resolvedStagePending)
                return refusedVerdict (rejectedPlanPending);
            return estimateSettingsCost (request.settingsText);
        case RequestKind::restartAnalysis:
            // A restart takes a fresh id in `beginAnalysisRun`, so one must be left.
            return idCounter == exhaustedIds ? refusedVerdict (rejectedNoJobId) : RequestVerdict {};
        case RequestKind::cancel:
        {
            // Separates two refusals: nothing is running at all, or something is, but not under
            // the given id.
            const bool anyJob = masterActive != 0 || analysisId != 0 || excursionId != 0 || deliveryCount != 0
                                || queuedMasterCount != 0 || deliveryRender != nullptr;
            if (! anyJob)
                return refusedVerdict (rejectedNoJob);
            const std::uint32_t id = request.jobId;
            // Zero is excluded first because idle ids such as `analysisId` are 0 and would match
            // it. The active master's id counts only while `masterActive` is set.
            const bool known = id != 0
                               && ((masterActive != 0 && id == activeMasterId) || id == analysisId || id == excursionId
                                   || deliveryIndex (id) < deliveryCount || isQueuedMaster (id)
                                   || (deliveryRender != nullptr && id == deliveryRenderMasterId));
            return known ? RequestVerdict {} : refusedVerdict (rejectedUnknownJob);
        }
        case RequestKind::master:
            // What needs the plan (the ids, the plan's status and its memory) is checked as
            // the master begins, by `checkMaster`.
            return checkMasterPayload (*this, request.master);
        case RequestKind::dropMaster:
            return holdsMaster (*this, request.masterId) ? RequestVerdict {} : refusedVerdict (rejectedUnknownMaster);
        case RequestKind::deliver:
        {
            // Also what lets the search below run without a bound.
            if (! holdsMaster (*this, request.masterId))
                return refusedVerdict (rejectedUnknownMaster);
            // A master can stand in the delivery rows only once.
            for (std::uint32_t i = 0; i < deliveryCount; ++i)
                if (deliveries[i].masterId == request.masterId)
                    return refusedVerdict (rejectedDamageQueued);
            // A master qualifies with its grading set-up and a grading not yet settled.
            std::uint64_t m = 0;
            // Ends because `holdsMaster` has just found the id.
            while (masters[m].id != request.masterId)
                ++m;
            const MasterRun* run = masterRun (m);
            const MasterGrading grading = masters[m].result.grading;
            // States 0 and 3 are open, and so is state 2 when the reason was memory, so a grading
            // that ran short of memory can be requested again.
            const bool unsettled = grading.state == 0 || grading.state == 3 || (grading.state == 2 && grading.reason == MeasureReason::memory);
            if (run == nullptr || run->grading.present == 0 || ! unsettled)
                return refusedVerdict (rejectedDamageSettled);
            if (idCounter == exhaustedIds)
                return refusedVerdict (rejectedNoJobId);
            if (deliveryCount >= deliveryRowCapacity)
                return refusedVerdict (rejectedDamageQueueFull);
            return {};
        }
        // Neither kind has a payload to check; the table has already decided.
        case RequestKind::setHold:
        case RequestKind::dropSettingsDocument:
            return {};
        default:
            return refusedVerdict (rejectedContract);
    }
}
} // namespace vantrel::session
