#include "core/analysis/steps/AnalysisPassSteps.h"

#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/analysis/steps/AnalysisPass.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <new>
#include <span>

namespace vantrel::session::analysispass
{
namespace
{
using Phase = AnalysisPassState::Phase;
using EarlyFeed = AnalysisPassState::EarlyFeed;

std::uint64_t storeBooking (std::uint64_t numbers) noexcept
{
    return saturatingAdd (saturatingAdd (saturatingMul (numbers, 8), storeBytes), bookingBytes);
}

// Frees the store of `kind` with its value pool and its booking; the item no longer points at it.
void dropStore (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    if (pass.stores[kind] != nullptr)
    {
        pass.bookedBytes -= std::min (pass.bookedBytes, storeBooking (pass.stores[kind]->poolCapacity));
        s.items[kind].readings = nullptr;
        s.items[kind].readingCount = 0;
        s.items[kind].arrays = nullptr;
        s.items[kind].arrayCount = 0;
    }
    pass.finishing.stores[kind] = nullptr;
    pass.stores[kind].reset();
    pass.pools[kind].reset();
}

// A fresh store for `kind` whose value pool holds exactly the plan's numbers; one left from an
// earlier run of the kind is freed first. False when the memory cannot be had.
bool makeStore (Session& s, AnalysisPassState& pass, std::uint8_t kind, std::uint64_t numbers) noexcept
{
    dropStore (s, pass, kind);

    std::unique_ptr<ObservationStore> store (new (std::nothrow) ObservationStore());
    std::unique_ptr<double[]> pool;
    if (numbers != 0)
        pool.reset (new (std::nothrow) double[numbers] {});
    if (store == nullptr || (numbers != 0 && pool == nullptr))
        return false;
    store->pool = pool.get();
    store->poolCapacity = pool != nullptr ? numbers : 0;
    pass.stores[kind] = std::move (store);
    pass.pools[kind] = std::move (pool);
    pass.finishing.stores[kind] = pass.stores[kind].get();
    pass.bookedBytes = saturatingAdd (pass.bookedBytes, storeBooking (numbers));
    return true;
}

// What preparing `kinds` asks of the memory budget: their analysers, stores and value pools to
// keep, each with its share for scratch records, and the larger of the analysers' and the
// stores' memory as the work.
RequestVerdict askFor (const AnalysisPlan& plan, std::span<const std::uint8_t> kinds) noexcept
{
    std::uint64_t kept = 0;
    std::uint64_t memory = 0;
    std::uint64_t values = 0;
    for (const std::uint8_t k : kinds)
    {
        memory = saturatingAdd (memory, plan.entries[k].memoryBytes);
        values = saturatingAdd (values, storeBooking (plan.entries[k].numbers) - bookingBytes);
        kept = saturatingAdd (kept, saturatingAdd (storeBooking (plan.entries[k].numbers), plan.entries[k].memoryBytes + bookingBytes));
    }
    const std::uint64_t share = saturatingMul (bookingBytes, kinds.size());
    RequestVerdict ask;
    ask.extraMemory = kept;
    ask.work = std::max (saturatingAdd (memory, share), saturatingAdd (values, share));
    return ask;
}

// The budgets of the analysers prepared ahead of their turns: without a team the session would
// not hold them yet, so a kind's own budget check leaves them out and answers as it would there.
std::uint64_t heldAhead (const Session& s, const AnalysisPassState& pass) noexcept
{
    std::uint64_t bytes = 0;
    for (std::size_t k = 0; k < std::size (pass.early); ++k)
        if (pass.early[k] != EarlyFeed::notAhead)
            bytes = saturatingAdd (bytes, s.analyzers->budgets[k]);
    return bytes;
}

// The order positions whose own turns are still to come after the current one: those after
// it, or, while tempo runs ahead, those from where the pass will go back to; tempo's own place
// is skipped once it has run.
std::span<const std::uint8_t> turnsToCome (const AnalysisPassState& pass) noexcept
{
    const std::uint32_t first = pass.resumeIndex < analysisOrderEnd ? pass.resumeIndex : pass.orderIndex + 1;
    const std::uint32_t end = pass.resumeIndex < analysisOrderEnd || pass.tempoEarly != 0 ? tempoPosition : analysisOrderEnd;
    if (first >= end)
        return {};
    return std::span<const std::uint8_t> (analysisOrder + first, end - first);
}

// With a team, the crest analyser's two runs of oversampled values, for its band split's shares
// to run on other members while it oversamples the next run. Without the memory the crest kind
// is fed whole on one member, to the same bits.
void prepareCrestWork (Session& s, AnalysisPassState& pass) noexcept
{
    if (! teamed (pass) || pass.crestWork != nullptr)
        return;
    const std::uint64_t stride = 4 * blocksPerTeamCall * blockFrames;
    pass.crestWork.reset (new (std::nothrow) float[2 * s.channels * stride]);
    pass.crestStride = pass.crestWork != nullptr ? stride : 0;
    pass.crestPending = 0;
    pass.crestHalf = 0;
}

// With a team, the current kind's prepare step also prepares every kind still to come that its
// own turn would prepare and that the budget holds beside what the session holds and will book:
// the stores of the kinds prepared ahead come with their turns. Nothing is posted or settled
// for them. The low-end kinds are only ever prepared together in their turn, and a kind the
// plan cannot run or the budget refuses is left to its turn.
void prepareAhead (Session& s, AnalysisPassState& pass, std::uint8_t current, const AnalysisPlan& plan,
                   const AnalysisFormat& format) noexcept
{
    if (! teamed (pass))
        return;
    std::uint64_t toBook = 0;
    for (std::size_t k = 0; k < std::size (pass.early); ++k)
        if (pass.early[k] != EarlyFeed::notAhead && k != current)
            toBook = saturatingAdd (toBook, storeBooking (plan.entries[k].numbers));
    for (const std::uint8_t k : turnsToCome (pass))
    {
        if (k == current || isLowEnd (k) || pass.early[k] != EarlyFeed::notAhead || plan.entries[k].canRun == 0)
            continue;
        RequestVerdict ask = askFor (plan, std::span<const std::uint8_t> (&k, 1));
        ask.extraMemory = saturatingAdd (ask.extraMemory, toBook);
        if (s.checkMemoryBudget (ask).status != requestAccepted || ! s.analyzers->prepare (k, format, plan, 1))
            continue;
        pass.early[k] = EarlyFeed::riding;
        toBook = saturatingAdd (toBook, storeBooking (plan.entries[k].numbers));
        if (k == crest)
            prepareCrestWork (s, pass);
    }
}

} // namespace

// Phase 0: the kind's plan, its memory and its analyser.
void prepareStep (Session& s, AnalysisPassState& pass, std::uint8_t kind, const AnalysisSettings& settings) noexcept
{
    const AnalysisFormat format = formatOf (s);
    const AnalysisPlan plan = analysisPlan (format, settings);

    if (isLowEnd (kind) && kind != lowEnd)
    {
        // Kinds 13 and 4 are only ever fed and finished with kind 3.
        if (pass.lowEndTogether != 0 && pass.stores[kind] != nullptr && s.items[kind].state == ItemState::pending)
        {
            pass.phase = Phase::rows;
            return;
        }
        if (pass.lowEndTogether == 0 && s.items[kind].state == ItemState::pending)
            settleItem (s, kind, MeasureReason::unsupported);
        finishAnalysisItem (s, pass, kind);
        return;
    }

    // The three low-end kinds share one feed: unless all three can run, none does.
    const std::uint8_t together[3] { lowEnd, lowEnd150, infraLow };
    const std::span<const std::uint8_t> kinds = kind == lowEnd ? std::span<const std::uint8_t> (together)
                                                               : std::span<const std::uint8_t> (&kind, 1);
    const auto settleAll = [&] (MeasureReason reason)
    {
        for (const std::uint8_t k : kinds)
            if (s.items[k].state == ItemState::pending || k == kind)
                settleItem (s, k, reason);
        pass.lowEndTogether = kind == lowEnd ? 1 : 0;
        finishAnalysisItem (s, pass, kind);
    };

    bool canRun = true;
    for (const std::uint8_t k : kinds)
        canRun = canRun && plan.entries[k].canRun != 0;
    if (! canRun)
    {
        settleAll (MeasureReason::unsupported);
        return;
    }

    RequestVerdict ask = askFor (plan, kinds);
    ask.freedMemory = heldAhead (s, pass);
    bool fits = s.checkMemoryBudget (ask).status == requestAccepted;
    // The stores of 13 and 4 first, then the kind's own.
    for (std::size_t i = 1; fits && i <= kinds.size(); ++i)
    {
        const std::uint8_t k = kinds[i % kinds.size()];
        fits = makeStore (s, pass, k, plan.entries[k].numbers);
    }
    if (! fits)
    {
        // A store made before the refusal would send kind 13 or 4 to the rows of an analyser
        // that never ran.
        for (const std::uint8_t k : kinds)
            dropStore (s, pass, k);
        settleAll (MeasureReason::memory);
        return;
    }

    // The plan accepted these kinds for this source: a refusal now can only be a broken build. A
    // kind prepared ahead is ready already, and is not prepared again.
    for (std::size_t i = 1; i < kinds.size(); ++i)
        if (! s.analyzers->prepare (kinds[i], format, plan, 0))
            tuningTrap();
    if (! s.analyzers->prepare (kind, format, plan, 1))
        tuningTrap();
    if (kind == crest)
        prepareCrestWork (s, pass);
    pass.finishing.declaredBits = s.bitDepth;
    pass.framesDone = 0;
    pass.framesFed = 0;
    pass.phase = Phase::feed;
    prepareAhead (s, pass, kind, plan, format);
}
} // namespace vantrel::session::analysispass
