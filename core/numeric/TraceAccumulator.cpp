#include "core/numeric/TraceAccumulator.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
void TraceAccumulator::setRate (int channelMode, double sampleRate) noexcept
{
    mode = channelMode;
    // 2π·f / (fs + 2π·f) for f = 250 Hz and 2500 Hz.
    a250 = 1570.7963267948965 / (sampleRate + 1570.7963267948965);
    a2500 = 15707.963267948966 / (sampleRate + 15707.963267948966);
}

int TraceAccumulator::groupLength (std::int64_t roundedRate) noexcept
{
    return static_cast<int> (std::max<std::int64_t> (1, (roundedRate + 4000) / 8000));
}

void TraceAccumulator::add (double leftSample, double rightSample, TraceState& state, bool full) const noexcept
{
    const double mid = mode == 1 ? leftSample : (leftSample + rightSample) * 0.5;
    const double side = (leftSample - rightSample) * 0.5;
    const double values[4] = { leftSample, rightSample, mid, side };
    static constexpr int monoSignals[] = { TraceState::left, TraceState::mid };
    static constexpr int stereoSignals[] = { TraceState::left, TraceState::right, TraceState::mid, TraceState::side };
    const int* signals = mode == 1 ? monoSignals : stereoSignals;
    const int signalCount = mode == 1 ? 2 : 4;

    for (int i = 0; i < signalCount; ++i)
    {
        const int s = signals[i];
        const double x = values[s];
        double& lo = state.lowPass250[s];
        double& hi = state.lowPass2500[s];
        if (! std::isfinite (x))
        {
            lo = 0.0;
            hi = 0.0;
            continue;
        }
        lo += (x - lo) * a250;
        hi += (x - hi) * a2500;
        if (! full)
            continue;

        SignalStats& st = state.stats[s];
        if (st.count == 0)
        {
            st.min = x;
            st.max = x;
        }
        else
        {
            st.min = std::min (st.min, x);
            st.max = std::max (st.max, x);
        }
        st.sumSquares += x * x;
        st.lowEnergy += lo * lo;
        st.midEnergy += (hi - lo) * (hi - lo);
        st.highEnergy += (x - hi) * (x - hi);
        st.count += 1;
        state.groupSums[s] += x;
        state.groupCounts[s] += 1;
    }
}

void TraceAccumulator::flushPeak (TraceState& state) noexcept
{
    for (int s = 0; s < 4; ++s)
    {
        if (state.groupCounts[s] != 0)
            state.stats[s].envelope = std::max (state.stats[s].envelope,
                                                std::fabs (state.groupSums[s] / static_cast<double> (state.groupCounts[s])));
        state.groupSums[s] = 0.0;
        state.groupCounts[s] = 0;
    }
}
} // namespace tamblet::dorvel
