/*
 * Maintains a session's bounded event list, gives access to its source samples and level trace,
 * and weighs new work against the memory and work limits. A finished analysis is wrapped by
 * publishResult, which only builds the event; postEvent then drops the cached tables it outdates
 * and picks the matching progress figures, and appendEvent numbers, stamps and stores it. The
 * memory check builds on memoryInUse, which adds up what the session holds at the moment of the
 * call.
 */
#include "core/session/Session.h"

#include "core/analysis/ObservationStore.h"
#include "core/analysis/plan/AnalysisPassState.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/measure/MeasureSignal.h"
#include "core/numeric/WorkerTeam.h"
#include "core/session/AnalysisTables.h"
#include "core/session/BuildIdentity.h"
#include "core/session/EngineHolder.h"
#include "core/session/GradingHolder.h"
#include "core/tuning/sections/EngineTuning.h"

#include <algorithm>

namespace vantrel::session
{
Session::Session()
    : eventList (std::make_unique<SessionEvent[]> (sessionEventCapacity))
{
    // An item's kind equals its index in the array.
    for (std::size_t k = 0; k < analysisKindCount; ++k)
        items[k].kind = static_cast<AnalysisKind> (k);
    item (AnalysisKind::excursions).state = ItemState::notRun;
    settings.targetIndex = engineTuning()->defaultRow;
}

// A finished analysis is not enough: both the integrated loudness and the true peak must also be
// present and finite.
bool Session::hasLoudnessReadings() const noexcept
{
    const AnalysisItem& loudness = item (AnalysisKind::loudness);
    return loudness.state == ItemState::done
           && findFiniteReading (loudness.readings, loudness.readingCount, "integratedLufs") != nullptr
           && findFiniteReading (loudness.readings, loudness.readingCount, "truePeakDb") != nullptr;
}

Session::~Session() = default;

const EnvelopeIndex* Session::levelTrace() const noexcept
{
    // The session's own envelope counts only once its nodes exist; until then the adopted trace is
    // served.
    return envelope != nullptr && envelope->nodes != nullptr ? envelope.get() : adoptedLevelTrace;
}

SessionEvent Session::publishResult (std::uint32_t itemId, const AnalysisItem& item) noexcept
{
    // Raised before it is stamped, so every published result carries a new number, even when the
    // same item is published again.
    ++resultCounter;
    SessionEvent e;
    e.itemId = itemId;
    e.kind = EventKind::analysisFinished;
    e.analysisKind = item.kind;
    e.itemState = item.state;
    e.itemReason = item.reason;
    e.itemKey = item.key;
    e.itemSourceKey = sourceKey;
    e.item = item;
    e.resultNumber = resultCounter;
    return e;
}

// The sequence counter is left alone, so numbering runs on across a clear.
void Session::clearEvents() noexcept
{
    eventsPosted = 0;
    restampFrom = 0;
}

void Session::postEvent (SessionEvent event) noexcept
{
    // A table made from an item that has just changed must not be served again from the cache.
    if (event.kind == EventKind::analysisFinished && static_cast<std::size_t> (event.analysisKind) < analysisKindCount)
        forgetCachedTables (*this, event.analysisKind);
    else if (event.kind == EventKind::measured)
    {
        forgetCachedTables (*this, AnalysisKind::loudness);
        forgetCachedTables (*this, AnalysisKind::clipRuns);
    }
    // The figures come from the event itself for progress, otherwise from the job whose id
    // matches. Id 0 matches no job, and an event without a match goes out with a default status.
    WorkStatus status;
    if (event.kind == EventKind::progress)
        status = event.status;
    else if (event.itemId != 0 && event.itemId == activeMasterId)
        status = masterStatus;
    else if (event.itemId != 0 && event.itemId == excursionId)
        status = excursionStatus;
    else if (event.itemId != 0 && event.itemId == analysisId)
        status = analysisStatus;
    appendEvent (event, status);
}

void Session::appendEvent (SessionEvent event, const WorkStatus& status) noexcept
{
    // The crest analysis settling lets the masters' report rows go on, or fails them.
    if (event.kind == EventKind::analysisFinished && event.analysisKind == AnalysisKind::crest)
    {
        // Done before the capacity check below, so the report rows move on even when the event
        // itself is dropped.
        if (event.itemState == ItemState::notRun)
            requestReportRows (event.itemReason);
        else if (event.itemState == ItemState::done)
            resumeReportRows();
    }
    SessionEvent* list = eventList.get();
    if (event.kind == EventKind::progress)
    {
        // A new progress event replaces the waiting one of the same item, so frequent progress
        // cannot fill the list. A waiting final one is kept unless the new one is final too.
        const bool final = event.status.phase == WorkPhase::done;
        for (std::uint32_t i = 0; i < eventsPosted; ++i)
        {
            const SessionEvent& e = list[i];
            if (e.kind != EventKind::progress || e.itemId != event.itemId || (e.status.phase == WorkPhase::done && ! final))
                continue;
            for (std::uint32_t j = i + 1; j < eventsPosted; ++j)
            {
                // Later events close the gap in place and in number. With 5, 6 and 7 waiting and 5
                // removed, the others become 5 and 6, the counter falls to 6 and the new event
                // takes 7.
                list[j - 1] = list[j];
                list[j - 1].sequence -= 1;
            }
            --eventsPosted;
            --sequence;
            // The index moves down with the events so that it still points at the same one.
            if (restampFrom > i)
                --restampFrom;
            break;
        }
    }

    if (eventsPosted >= sessionEventCapacity)
    {
        // A dropped event takes no sequence number; only this counter shows the loss.
        ++eventsDropped;
        return;
    }

    event.sequence = ++sequence;
    event.sourceKey = sourceKey;
    event.generation = generation;
    event.sessionState = state;
    event.phase = status.phase;
    event.unitsDone = status.unitsDone;
    event.unitsTotal = status.unitsTotal;
    list[eventsPosted++] = event;
}

std::int32_t Session::teamMembers() const noexcept
{
    return team != nullptr ? team->members() : 1;
}

const float* Session::sourceChannel (std::uint32_t c) const noexcept
{
    if (c >= channels)
        return nullptr;
    if (sourceKeeper != nullptr)
        return c < lentChannels.size() ? lentChannels[c] : nullptr;
    // Dividing avoids overflow in channels times frames, and channels cannot be 0 here because the
    // check above has already returned.
    if (samples.size() / channels < frames)
        return nullptr;
    // Channels lie one after another: with 1000 frames, channel 1 starts at sample 1000.
    return samples.data() + static_cast<std::uint64_t> (c) * frames;
}

// The total is in bytes. Master records are charged at full capacity, however many are in use.
double Session::memoryInUse() const noexcept
{
    const double record = static_cast<double> (sizeof (Session) + sessionEventCapacity * sizeof (SessionEvent));
    double held = static_cast<double> (samples.size()) * sizeof (float) + static_cast<double> (excursionBytes)
                  + static_cast<double> (adoptedBytes) + static_cast<double> (sourceName.size());
    if (analysisPass != nullptr)
        held += static_cast<double> (sizeof (AnalysisPassState) + analysisPass->bookedBytes);
    if (analyzers != nullptr)
        held += static_cast<double> (analyzers->footprint());
    if (measurement != nullptr)
        held += static_cast<double> (sizeof (MeasureState) + measurement->blockBytes());
    if (envelope != nullptr)
        held += static_cast<double> (envelope->memoryCharged);
    if (tableCache != nullptr)
        held += static_cast<double> (tableCache->bytes());
    // The master records with their spare array and run records, the delivered output and the
    // engines of the active master and of the delivery render.
    held += static_cast<double> (masterCapacity) * static_cast<double> (sizeof (MasterRecord) + sizeof (MasterRun))
            + static_cast<double> (spareMasterBytes());
    if (deliveredPcm != nullptr)
        held += static_cast<double> (deliveredChannels) * static_cast<double> (deliveredFrames) * sizeof (float);
    held += static_cast<double> (masterEngineBytes) + static_cast<double> (deliveryEngineBytes)
            + static_cast<double> (activeDeliveryBytes);
    return record + held;
}

RequestVerdict Session::checkMemoryBudget (const RequestVerdict& verdict) const noexcept
{
    // A request that needs no extra memory passes unchanged, without a look at the work limit
    // either.
    if (verdict.extraMemory == 0)
        return verdict;

    const auto inUse = static_cast<std::uint64_t> (memoryInUse());
    // Clamped so the unsigned subtraction cannot wrap: 100 in use with 150 to be freed gives 0.
    const std::uint64_t after = inUse - std::min (inUse, verdict.freedMemory);
    // Up to 2^53 - 1 a double holds every whole number exactly, and the total is reported as a
    // double. Comparing against the remaining room keeps the sum from overflowing.
    constexpr std::uint64_t largest = (std::uint64_t { 1 } << 53) - 1;
    if (after > largest || verdict.extraMemory > largest - after)
        return refusedVerdict (rejectedTooLong);

    const std::uint64_t total = after + verdict.extraMemory;
    // A total or work figure exactly at its limit still passes. The refusal carries the total that
    // would have been reached.
    if (total > limits.memoryLimitBytes || verdict.work > limits.workLimit)
        return RequestVerdict { refusedStatus (rejectedMemory), verdict.extraMemory, static_cast<double> (total), verdict.work, 0 };
    return verdict;
}
} // namespace vantrel::session
