/*
 * Plans a cascade of 2x stages and the storage it needs. The planner sizes the first filter from
 * the sample rate, takes the later ones from a fixed table, then picks decimator phases that make
 * the round trip a whole number of base-rate frames. The layout turns that plan into offsets
 * within two arenas, one for coefficients and one for a channel's state, and the footprint runs
 * both steps to get the totals. Results are written only on success.
 */
#include "core/numeric/OversamplerPlan.h"

#include "core/numeric/FirKernels.h"

#include <algorithm>
#include <bit>

namespace vantrel::session
{
int halfbandOrder (int stage) noexcept
{
    // Stage 0 has no order, as halfLength sizes it.
    static constexpr int orders[6] = { 0, 6, 5, 5, 3, 3 };
    return stage >= 1 && stage <= 5 ? orders[stage] : 0;
}

bool planOversampler (double fs, int factor, OversamplerPlan& plan) noexcept
{
    // The negated form turns away a NaN rate too.
    if (! (fs >= 8000.0 && fs <= 3000000.0))
        return false;
    if (factor < 2 || factor > 64 || (factor & (factor - 1)) != 0)
        return false;
    const int stageCount = std::countr_zero (static_cast<unsigned> (factor));

    OversamplerPlan p;
    p.stageCount = stageCount;
    p.factor = factor;
    // Below 44.1 kHz the pass edge scales with the rate; above, it stays at 20 kHz.
    p.passEdgeHz = std::min (fs * 0x1.d0662af4f8742p-2, 20000.0);
    const double width = fs * 0.5 - p.passEdgeHz;

    // Takes the shortest half-length whose transition fits between the pass edge and Nyquist: at
    // 48 kHz the width is 4000 Hz, so n = 70 and the first stage has 140 taps.
    int n = 1024;
    for (int candidate = 16; candidate <= 1023; ++candidate)
    {
        const double c = static_cast<double> (candidate);
        if (width >= (((3.0 / c) + 5.755) * fs) / c)
        {
            n = candidate;
            break;
        }
    }
    p.halfLength = n;
    const double nd = static_cast<double> (n);
    p.cutoffHz = fs * 0.5 - ((1.6 / nd + 3.01) * fs) / nd;
    p.cutoff = p.cutoffHz / (fs + fs);

    p.stageTaps[0] = 2 * n;
    for (int k = 1; k < stageCount; ++k)
        p.stageTaps[static_cast<size_t> (k)] = 4 * halfbandOrder (k) + 3;

    // Choose the decimators' output phases so that the whole round trip is a whole number of
    // base-rate frames, trying the combinations in order.
    for (int i = 0; i < (1 << stageCount); ++i)
    {
        // s counts the delay in top-rate samples, so each stage is weighted by e. With factor 2,
        // phase 0 leaves an odd 2n - 1; phase 1 gives 2n - 2, a latency of n - 1 frames.
        long long s = 0;
        long long total = 0;
        for (int k = 0; k < stageCount; ++k)
        {
            const long long e = factor >> (k + 1);
            const int bit = (i >> k) & 1;
            s += (p.stageTaps[static_cast<size_t> (k)] - 1 - bit) * e;
            total += (p.stageTaps[static_cast<size_t> (k)] - 1) * e;
        }
        if (s % factor == 0)
        {
            p.latencyFrames = static_cast<int> (s / factor);
            p.totalDelay = static_cast<int> (total);
            for (int k = 0; k < stageCount; ++k)
                p.stageShift[static_cast<size_t> (k)] = (i >> k) & 1;
            plan = p;
            return true;
        }
    }
    return false;
}

void halfbandStageLayout (const OversamplerPlan& plan, HalfbandStageLayout& layout) noexcept
{
    HalfbandStageLayout l;
    const int n = plan.halfLength;
    const int r0 = detail::roundUpTo4 (n);
    const int h0 = detail::roundUpTo4 (2 * n);
    l.rowLength[0] = r0;
    l.firstHistoryLength = h0;
    l.upCoefficients[0] = 0;
    l.downCoefficients[0] = 2 * r0;
    l.upHistory[0] = 0;
    l.downHistory[0] = 2 * r0;

    // Later stages are packed after the first, whose histories each take twice their length: n =
    // 70 gives 284 coefficients and 424 state floats here.
    int coefficients = 2 * r0 + h0;
    int state = 2 * (h0 + r0);
    for (int k = 1; k < plan.stageCount; ++k)
    {
        const auto s = static_cast<size_t> (k);
        const int order = halfbandOrder (k);
        const int row = detail::roundUpTo4 (2 * order + 2);
        l.rowLength[s] = row;
        l.upCoefficients[s] = coefficients;
        coefficients += row;
        l.downCoefficients[s] = coefficients;
        coefficients += row;
        l.upHistory[s] = state;
        state += 2 * row;
        l.downHistory[s] = state;
        state += 2 * row;
        l.centreDelay[s] = state;
        state += 2 * (order + 1);
    }
    l.coefficientCount = coefficients;
    l.stateCount = state;
    layout = l;
}

bool oversamplerFootprint (double fs, int factor, int channels, OversamplerSizes& sizes) noexcept
{
    if (channels < 1 || channels > 16)
        return false;
    OversamplerPlan plan;
    if (! planOversampler (fs, factor, plan))
        return false;
    HalfbandStageLayout layout;
    halfbandStageLayout (plan, layout);
    // Channels share the coefficients, while state and write positions are counted per channel.
    sizes.coefficientFloats = layout.coefficientCount;
    sizes.stateFloats = static_cast<std::int64_t> (channels) * layout.stateCount;
    sizes.scratchFloats = static_cast<std::int64_t> (factor / 2) * 128;
    sizes.writePositions = static_cast<std::int64_t> (channels) * plan.stageCount * 3;
    return true;
}
} // namespace vantrel::session
