/*
 * Walks stored loudness powers in slices, so that a caller can spread a long measurement over many
 * calls. Both functions keep their place in the meter itself: the pass, the read position, the
 * sums and the histogram. They share these fields, so one measurement must finish and the walk
 * state be reset before the other begins.
 */
#include "core/engine/LoudnessSteps.h"

#include "core/measure/LoudnessGating.h"

namespace vantrel::session
{
namespace
{
double storedValue (const DoubleStore& store, std::int32_t at) noexcept
{
    return store.data[static_cast<std::size_t> (at)];
}

// The stored count as far as the store really holds values.
std::int32_t storedCount (const DoubleStore& store, std::int32_t count) noexcept
{
    // A missing store or a count of 0 or less walks as empty, which gives −120 LUFS for the
    // loudness and 0 LU for the range.
    if (count <= 0 || store.data == nullptr)
        return 0;
    return static_cast<std::uint64_t> (count) > store.size ? static_cast<std::int32_t> (store.size) : count;
}
} // namespace

bool gatedLoudnessStep (CoreLoudnessMeter& m, std::int32_t budget, double& out, std::int32_t& done) noexcept
{
    done = 0;
    if (budget <= 0)
        return false;
    const std::int32_t count = storedCount (m.momentary, m.momentaryCount);
    for (;;)
    {
        if (m.readPosition >= count)
        {
            if (m.pass == relativeGatePass)
            {
                out = gating::gatedLufs (m.sum, m.counted);
                return true;
            }
            if (m.counted == 0)
            {
                out = -120.0;
                return true;
            }
            // Turning to the relative gate takes no unit of the budget.
            m.relativeGate = gating::relativeGateOf (m.sum, m.counted, 0.1);
            // The second pass reads the same values again from the start, now against the relative
            // gate, so the count and the sum of the first pass must go before it begins.
            m.pass = relativeGatePass;
            m.counted = 0;
            m.sum = 0.0;
            m.readPosition = 0;
            continue;
        }
        const double p = storedValue (m.momentary, m.readPosition++);
        if (gating::blockTaken (p, m.pass == relativeGatePass ? m.relativeGate : 0.0))
        {
            ++m.counted;
            m.sum += p;
        }
        // The budget counts values read, not values taken: a block the gate refuses costs a unit
        // too.
        if (++done >= budget)
            return false;
    }
}

bool loudnessRangeStep (CoreLoudnessMeter& m, std::int32_t budget, double& out, std::int32_t& done) noexcept
{
    done = 0;
    if (budget <= 0)
        return false;
    const std::int32_t count = storedCount (m.shortTerm, m.shortTermCount);
    for (;;)
    {
        switch (m.pass)
        {
            case absoluteGatePass:
                if (m.readPosition < count)
                {
                    const double p = storedValue (m.shortTerm, m.readPosition++);
                    if (gating::rangeValueTaken (p, 0.0))
                    {
                        ++m.counted;
                        m.sum += p;
                    }
                    break;
                }
                if (m.counted == 0)
                {
                    out = 0.0;
                    return true;
                }
                // The first bin is cleared in the unit that ends the pass.
                m.relativeGate = gating::relativeGateOf (m.sum, m.counted, 0.01);
                // The clearing starts at bin 1 because bin 0 is done here. The other 999 bins take
                // one unit each, so the histogram can be cleared over several calls.
                m.histogram[0] = 0;
                m.readPosition = 1;
                m.pass = clearingBins;
                break;

            case clearingBins:
                m.histogram[m.readPosition < 0 || m.readPosition > 999 ? 999 : m.readPosition] = 0;
                if (++m.readPosition >= 1000)
                {
                    m.readPosition = 0;
                    m.pass = relativeGatePass;
                }
                break;

            case relativeGatePass:
                if (m.readPosition < count)
                {
                    const double p = storedValue (m.shortTerm, m.readPosition++);
                    if (gating::rangeValueTaken (p, m.relativeGate))
                    {
                        ++m.histogram[gating::loudnessBin (p)];
                        // The clearing pass empties the bins but not this count, which has to be 0
                        // from the reset of the walk state.
                        ++m.histogramCount;
                    }
                    break;
                }
                if (m.histogramCount < 2)
                {
                    out = 0.0;
                    return true;
                }
                m.lowRank = static_cast<std::int32_t> (gating::quantileRank (m.histogramCount, 0.1));
                m.highRank = static_cast<std::int32_t> (gating::quantileRank (m.histogramCount, 0.95));
                m.cumulative = 0;
                m.lowBin = -1;
                m.readPosition = 0;
                m.pass = percentileWalk;
                // Unlike the end of the first pass, this turn costs no unit. `done` is still below
                // the budget here, so the first bin can be read at once.
                continue;

            case percentileWalk:
            {
                // The ranks lie below the histogram count, so the walk ends by bin 999.
                const std::int32_t bin = m.readPosition < 0 || m.readPosition > 999 ? 999 : m.readPosition;
                m.cumulative += static_cast<std::int32_t> (m.histogram[bin]);
                // The low bin is the first whose running count exceeds the low rank. With counts
                // 1, 3, 6 and a low rank of 2, that is the second bin.
                if (m.lowBin < 0 && m.cumulative > m.lowRank)
                    m.lowBin = bin;
                ++done;
                if (m.cumulative > m.highRank || bin == 999)
                {
                    // The range is the distance between two bins, so it moves in steps of the bin
                    // width. When both ranks fall into one bin it is 0.
                    out = gating::binLufs (bin) - gating::binLufs (m.lowBin < 0 ? bin : m.lowBin);
                    return true;
                }
                ++m.readPosition;
                if (done >= budget)
                    return false;
                // The unit was counted above, so the walk goes round the loop without reaching the
                // count at its foot.
                continue;
            }

            default:
                // A pass this walk does not know: nothing can be measured from it.
                out = 0.0;
                return true;
        }
        if (++done >= budget)
            return false;
    }
}
} // namespace vantrel::session
