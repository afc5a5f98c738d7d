/*
 * Runs the session's excursion item as a resumable job: one call derives the threshold and admits
 * or refuses the work, and repeated calls then carry it out in small steps. A nonzero excursionId
 * marks a job in flight, and the item must also be pending for a step to do anything. The analysis
 * object holds the working state between steps and is freed at the end, while the report stays
 * because the item's readings and arrays point into it. A step that ends the job posts its events
 * before clearing the id they carry.
 */
#include "core/measure/steps/ExcursionSteps.h"

#include "core/chain/session/SessionChain.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/MeasureReasonMessage.h"
#include "core/messages/MessageIds.h"
#include "core/numeric/Fnv1a.h"
#include "core/session/BuildIdentity.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/Session.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::session
{
namespace
{

std::uint64_t continueFnv (std::uint64_t hash, double value) noexcept
{
    Fnv1a k { hash };
    k.number (value);
    return k.h;
}

// Compares representations, not values: a NaN matches an identical NaN, and 0.0 differs from -0.0.
bool sameBits (double a, double b) noexcept
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Replaces the item as a whole, so no figures or pointers of an earlier run remain in it.
void resetItem (Session& s, std::uint64_t key) noexcept
{
    AnalysisItem item;
    item.kind = AnalysisKind::excursions;
    item.state = ItemState::notRun;
    item.reason = MeasureReason::pending;
    item.key = key;
    s.item (AnalysisKind::excursions) = item;
}

void dropExcursionAnalysis (Session& s) noexcept
{
    s.excursionAnalysis.reset();
    s.excursionBytes = 0;
}

void postExcursionsResult (Session& s) noexcept
{
    s.postEvent (s.publishResult (s.excursionId, s.item (AnalysisKind::excursions)));
}

// Ends a job early. The item is settled first, then the failure and the result are posted, and
// only then is the id cleared. The code serves both as the item's reason and as the key to the
// message. Callers must return at once, since a reference they hold to the analysis may dangle
// afterwards.
void failExcursions (Session& s, std::uint8_t code, std::uint8_t detail, double amount) noexcept
{
    AnalysisItem& item = s.item (AnalysisKind::excursions);
    item.state = ItemState::notRun;
    item.reason = static_cast<MeasureReason> (code);
    // The report is freed below: the item must not keep pointing into it.
    item.readings = nullptr;
    item.readingCount = 0;
    item.arrays = nullptr;
    item.arrayCount = 0;

    SessionEvent e;
    e.itemId = s.excursionId;
    e.kind = EventKind::failed;
    e.failureClass = detail;
    e.bytesNeeded = amount;
    SessionEvent::setMessage (e.failure, makeMessage (measureReasonMessageId (code)));
    s.postEvent (e);

    postExcursionsResult (s);
    s.excursionId = 0;
    dropExcursionAnalysis (s);
    s.excursionReport.reset();
}

ExcursionSettings defaultSettings (double threshold) noexcept
{
    ExcursionSettings settings;
    settings.thresholdDbTp = threshold;
    return settings;
}

// For 2 channels: (8192 + 1240 + 786432) * 4 + 352008 = 3535464.
std::uint64_t excursionTotalMemory (std::uint64_t channels) noexcept
{
    return (channels * 4096 + channels * 620 + 12 * 65536ull) * 4 + 352008;
}

// The first term, 3145728, is the largest, so the result is the same for every source.
std::uint64_t excursionPeakMemory() noexcept
{
    return std::max<std::uint64_t> ({ 48 * 65536ull, 35400, 234384 });
}

// Reading 8 of the report decides the outcome: exactly 1.0 gives done, anything else leaves the
// item not run, though with its readings attached. Either way the item stops being pending, so
// this must happen in the job's last step.
void publish (Session& s)
{
    const ExcursionAnalysis& a = *s.excursionAnalysis;
    ExcursionReport& r = *s.excursionReport;
    recordExcursions (r, a);
    AnalysisItem& item = s.item (AnalysisKind::excursions);
    const bool valid = r.readings[8].value == 1.0;
    item.state = valid ? ItemState::done : ItemState::notRun;
    item.reason = valid ? MeasureReason::none : MeasureReason::nonFinite;
    item.frames = static_cast<std::uint64_t> (a.framesConsumed);
    // The excursion item counts runs in its first figure and marks a run-free source in its flag.
    item.rowsFound = static_cast<std::uint64_t> (a.runCount);
    item.rowsKept = 0;
    item.complete = a.runCount == 0 ? 1 : 0;
    item.readings = r.readings.data();
    item.readingCount = excursionReadingCount;
    item.arrays = r.arrays.data();
    item.arrayCount = excursionArrayCount;
}
} // namespace

void excursionsFor (Session& s)
{
    const OptionalNumber delta = excursionDeltaFor (s, s.settings);
    double threshold = 0.0;
    if (delta.present)
    {
        const AnalysisItem& source = s.item (AnalysisKind::loudness);
        const Observation* peak = findFiniteReading (source.readings, source.readingCount, "truePeakDb");
        // A true peak of -1.0 with a need of 4.0 puts the threshold at -5.0.
        threshold = peak->value - delta.value;
    }

    // A failed or refused item has neither an id nor the done state, so the next call starts it
    // over even when the threshold is unchanged.
    const bool live = s.excursionId != 0 || s.item (AnalysisKind::excursions).state == ItemState::done;
    if (delta.present && s.excursionSourceKey == s.sourceKey && s.excursionThresholdKnown
        && sameBits (s.excursionThreshold, threshold) && live)
        return;

    dropExcursionAnalysis (s);
    s.excursionReport.reset();
    s.excursionId = 0;
    s.excursionSourceKey = s.sourceKey;
    s.excursionThreshold = threshold;
    s.excursionThresholdKnown = delta.present;
    resetItem (s, delta.present ? continueFnv (s.analysisBaseHash, threshold) : s.analysisBaseHash);
    AnalysisItem& item = s.item (AnalysisKind::excursions);
    if (s.excursionsWanted == 0)
        return;

    if (! s.holdsSourceSamples())
    {
        item.reason = MeasureReason::unsupported;
        return;
    }
    if (! delta.present)
    {
        item.reason = s.sourceAnalysisDone ? MeasureReason::noSignal : s.sourceAnalysisReason;
        return;
    }
    // This must precede the comparison below: a NaN need would pass there, because comparing with
    // NaN yields false.
    if (! std::isfinite (delta.value) || ! std::isfinite (threshold))
    {
        item.reason = MeasureReason::unsupported;
        return;
    }
    if (peakClipperNumber ("littleNeedDb") >= delta.value)
    {
        item.reason = MeasureReason::needNotAbove3;
        return;
    }

    // Rounds up without adding to the frame count, which could overflow: 2500 frames give 2 + 1 =
    // 3 blocks.
    const std::uint64_t blocks = s.frames / 1024 + (s.frames % 1024 != 0 ? 1 : 0);
    std::uint16_t admission = requestAccepted;
    // The first refusal that applies is the one recorded. The block limit leaves room for two more
    // steps: 0xFFFFFFFD + 2 just fits in 32 bits.
    if (checkFloatEnvironment())
        admission = refusedStatus (rejectedFloatingPointEnvironment);
    else if (s.channels == 0)
        admission = refusedStatus (rejectedNoSource);
    else if (blocks > 0xFFFFFFFDull)
        admission = refusedStatus (rejectedTooLong);
    else if (! excursionSettingsValid (s.sampleRate, static_cast<int> (s.channels), defaultSettings (threshold)).ok)
        admission = refusedStatus (rejectedOutOfDomain);
    s.excursionAdmission = admission;
    s.excursionMemoryTotal = 0;
    s.excursionMemoryPeak = 0;
    if (admission != requestAccepted)
    {
        item.reason = MeasureReason::unsupported;
        return;
    }

    s.excursionMemoryTotal = excursionTotalMemory (s.channels);
    s.excursionMemoryPeak = excursionPeakMemory();
    // Stopping here keeps the id from wrapping to 0, which stands for no job.
    if (s.idCounter == 0xFFFFFFFFu)
    {
        item.reason = MeasureReason::capacity;
        return;
    }
    s.excursionId = ++s.idCounter;
    item.state = ItemState::pending;
    item.reason = MeasureReason::pending;

    s.excursionStepsDone = 0;
    // One step creates the analysis, each block takes one, and one finishes: 2500 frames need 3 +
    // 2 = 5 steps.
    s.excursionStepsExpected = static_cast<std::uint32_t> (blocks + 2);
    WorkStatus status;
    status.phase = WorkPhase::excursions;
    status.stamp = coreBuildIdentity().first;
    status.unitsTotal = s.excursionStepsExpected;
    s.excursionStatus = status;
}

void runExcursions (Session& s)
{
    if (s.excursionId == 0 || s.item (AnalysisKind::excursions).state != ItemState::pending)
        return;

    if (s.excursionAnalysis == nullptr)
    {
        RequestVerdict ask;
        ask.extraMemory = s.excursionMemoryTotal;
        ask.work = s.excursionMemoryPeak;
        const RequestVerdict verdict = s.checkMemoryBudget (ask);
        if (verdict.status != requestAccepted)
        {
            failExcursions (s, 10, 3, verdict.memoryNeeded);
            return;
        }
        auto analysis = std::make_shared<ExcursionAnalysis>();
        analysis->sourceKey = s.sourceKey;
        analysis->fingerprint = s.item (AnalysisKind::excursions).key;
        analysis->itemId = s.excursionId;
        analysis->memoryEstimate = s.excursionMemoryTotal;
        analysis->settings = defaultSettings (s.excursionThreshold);
        // Handed to the session before preparation, so that a failure there is cleaned up like any
        // other.
        s.excursionAnalysis = analysis;
        s.excursionReport = std::make_shared<ExcursionReport>();
        s.excursionBytes = s.excursionMemoryTotal;
        if (! prepareExcursions (*analysis, s.sampleRate, static_cast<int> (s.channels)))
        {
            failExcursions (s, 3, 1, 0.0);
            return;
        }
    }
    else
    {
        ExcursionAnalysis& a = *s.excursionAnalysis;
        if (a.sourceKey != s.sourceKey || a.fingerprint != s.item (AnalysisKind::excursions).key || a.itemId != s.excursionId)
        {
            failExcursions (s, 2, 5, 0.0);
            return;
        }
        const auto frames = static_cast<std::int64_t> (s.frames);
        if (a.framesDone < frames)
        {
            const std::int64_t n = std::min<std::int64_t> (excursionChunkFrames, frames - a.framesDone);
            std::array<const float*, 16> pointers {};
            const bool fits = s.channels <= 16 && s.holdsSourceSamples() && s.holdsWholeSource();
            if (fits)
                for (std::uint32_t c = 0; c < s.channels; ++c)
                    pointers[c] = s.sourceChannel (c) + static_cast<std::uint64_t> (a.framesDone);
            if (! fits || ! feedExcursions (a, pointers.data(), static_cast<int> (s.channels), n))
            {
                failExcursions (s, 3, 1, 0.0);
                return;
            }
            a.framesDone += n;
            s.item (AnalysisKind::excursions).frames = static_cast<std::uint64_t> (a.framesDone);
        }
        else if (! a.finished)
        {
            finishExcursions (a);
            publish (s);
        }
    }

    ++s.excursionStepsDone;
    // The finishing step has to be the one that reaches the expected total. After it the item is
    // no longer pending, so a further call would return at the top and the result would never be
    // posted.
    const bool last = s.excursionStepsDone >= s.excursionStepsExpected;
    s.excursionStatus.unitsDone = s.excursionStepsDone;
    s.excursionStatus.fraction = static_cast<double> (s.excursionStepsDone) / s.excursionStepsExpected;
    if (last)
        s.excursionStatus.phase = WorkPhase::done;
    SessionEvent progress;
    progress.itemId = s.excursionId;
    progress.kind = EventKind::progress;
    progress.status = s.excursionStatus;
    s.postEvent (progress);

    if (! last)
        return;
    postExcursionsResult (s);
    if (s.excursionReport != nullptr && s.excursionReport->truncated)
    {
        SessionEvent note;
        note.itemId = s.excursionId;
        note.kind = EventKind::note;
        SessionEvent::setMessage (note.note, makeMessage (messageId::needlesRunsTruncated));
        s.postEvent (note);
    }
    s.excursionId = 0;
    // Only the working state goes; the item still points into the report.
    dropExcursionAnalysis (s);
}

// Keeps the item's key and posts nothing. Without an id or the done state the item no longer
// counts as live, so the next excursionsFor rebuilds it even for the same source and threshold.
void clearExcursions (Session& s)
{
    dropExcursionAnalysis (s);
    s.excursionReport.reset();
    s.excursionId = 0;
    resetItem (s, s.item (AnalysisKind::excursions).key);
}
} // namespace vantrel::session
