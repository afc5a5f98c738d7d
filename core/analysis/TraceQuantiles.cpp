/*
 * Computes the mean of the largest 5% of per-block crest losses between a source and its master,
 * for one column, in bounded portions. begin resets the object and checks the inputs; step then
 * gathers one loss per weighted block into a max-heap and afterwards pops the largest ones into a
 * running sum. The heap lies in the caller's memory, so the same span, left untouched, must be
 * passed to each step.
 */
#include "core/analysis/TraceQuantiles.h"

#include "core/analysis/HeapPopMax.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::uint32_t columns = 5;
constexpr std::uint32_t mostPerStep = 1024;

// Zero is refused along with non-finite values because the loss takes logarithms of ratios of
// these numbers.
bool usable (double x) noexcept { return std::isfinite (x) && x > 0.0; }
} // namespace

void TraceQuantiles::finish (MeasureReason why) noexcept
{
    reason = why;
    valid = why == MeasureReason::none ? 1 : 0;
    state = TraceQuantilesState::finished;
}

void TraceQuantiles::begin (const CrestRows& source, const MasterCrest& master, std::uint32_t col,
                            std::span<double> heap) noexcept
{
    *this = TraceQuantiles {};
    column = col;

    const std::uint64_t blocks = master.blocks;
    // Sizes are compared by division so that no product of a huge block count can wrap.
    const bool accepted = col < columns && master.done && master.complete != 0 && source.invalidReason == CrestInvalidReason::none
                          && blocks == source.values.size() / 10 && master.rows.size() / 10 == blocks
                          && master.rows.size() % 10 == 0 && master.weights.size() / 5 == blocks
                          && master.weights.size() % 5 == 0 && heap.size() >= blocks;
    if (! accepted)
    {
        reason = MeasureReason::unsupported;
        return;
    }
    state = TraceQuantilesState::gathering;
}

bool TraceQuantiles::step (const CrestRows& source, const MasterCrest& master, std::span<double> heap,
                           std::uint32_t quantum) noexcept
{
    const std::uint32_t rounds = std::min (quantum, mostPerStep);
    // One round handles one block, one pop or the change of phase, so a call does at most 1024 of
    // them whatever the quantum.
    for (std::uint32_t r = 0; r < rounds && state != TraceQuantilesState::finished; ++r)
    {
        // The spans arrive anew with each call, so their sizes are checked again before any
        // indexing.
        if (master.rows.size() / 10 < master.blocks
            || master.weights.size() / 5 < master.blocks || heap.size() < master.blocks)
        {
            finish (MeasureReason::unsupported);
            break;
        }

        if (state == TraceQuantilesState::gathering)
        {
            if (block >= master.blocks)
            {
                if (heapCount == 0)
                {
                    finish (MeasureReason::noSignal);
                    break;
                }
                // The tail may be fractional: 50 losses give 2.5, so three are popped. A single
                // loss gives 0.05 and still one pop.
                tail = static_cast<double> (heapCount) * 0.05;
                popCount = static_cast<std::uint64_t> (std::ceil (tail));
                state = TraceQuantilesState::averagingTail;
                continue;
            }

            const std::uint64_t i = block++;
            // Blocks without a positive weight, NaN included, are skipped and don't count towards
            // the 5%.
            if (! (master.weights[i * 5 + column] > 0.0))
                continue;

            // A block missing from the source reads as 0, fails usable and ends the run as
            // nonFinite.
            const bool inSource = i < source.values.size() / 10;
            const double ps = inSource ? source.values[i * 10 + 2 * column] : 0.0;
            const double qs = inSource ? source.values[i * 10 + 2 * column + 1] : 0.0;
            const double pm = master.rows[i * 10 + 2 * column];
            const double qm = master.rows[i * 10 + 2 * column + 1];
            if (! (usable (ps) && usable (qs) && usable (pm) && usable (qm)))
            {
                finish (MeasureReason::nonFinite);
                break;
            }

            // The source's crest factor minus the master's.
            const double loss = 20.0 * portableLog10 (ps / pm) - 10.0 * portableLog10 (qs / qm);
            if (! std::isfinite (loss))
            {
                finish (MeasureReason::nonFinite);
                break;
            }
            // A block where the master has the larger crest factor counts as a loss of 0 instead
            // of offsetting others. There is at most one push per block, so the heap span can't
            // overflow.
            heapPushMax (heap.data(), heapCount, std::max (loss, 0.0));
            ++heapCount;
            continue;
        }

        // Popped values collect behind the shrinking heap, so the current maximum is read at live
        // - 1.
        const std::uint64_t live = heapCount - popped;
        heapPopMax (heap.data(), heap.data() + live);
        const double v = heap[live - 1];
        const double whole = std::floor (tail);
        // Only the last pop can carry a fraction: a tail of 2.5 weights the three largest losses
        // 1, 1 and 0.5, and dividing the sum by 2.5 gives their mean.
        const double w = static_cast<double> (popped) < whole ? 1.0 : tail - whole;
        tailSum += w * v;
        ++popped;
        if (popped == popCount)
        {
            value = tailSum / tail;
            finish (MeasureReason::none);
        }
    }
    return state == TraceQuantilesState::finished;
}
} // namespace vantrel::session
