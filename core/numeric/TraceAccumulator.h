#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tamblet::dorvel
{
/** The statistics of one signal over the point being built. */
struct SignalStats
{
    double min = 0.0;
    double max = 0.0;
    double sumSquares = 0.0;
    double envelope = 0.0;
    double lowEnergy = 0.0;
    double midEnergy = 0.0;
    double highEnergy = 0.0;
    std::uint64_t count = 0;
};

/** What an accumulator works on, owned by the host that feeds it. Signals are in the order
    left, right, mid, side. */
struct TraceState
{
    double lowPass250[4] {};
    double lowPass2500[4] {};
    SignalStats stats[4] {};
    double groupSums[4] {};
    std::int32_t groupCounts[4] {};

    enum Signal { left = 0, right = 1, mid = 2, side = 3 };
};

/** Turns frames into trace statistics: four signals (left, right, mid, side), each with a
    250 Hz and a 2500 Hz one-pole smoother splitting it into three bands. Plain data, shared by
    the meters, the analysis, the session and the engine. */
struct TraceAccumulator
{
    /** Sets the mode (1 or 2 channels) and the smoothing coefficients for a sample rate. */
    void setRate (int channelMode, double sampleRate) noexcept;

    /** The frame-group length for a whole-number rate: max(1, (rate + 4000) / 8000). */
    static int groupLength (std::int64_t roundedRate) noexcept;

    /** Adds one frame. With `full` false only the smoothers advance. A non-finite value resets
        its signal's smoothers and is left out of every statistic. */
    void add (double leftSample, double rightSample, TraceState& state, bool full) const noexcept;

    /** Ends the current frame group: folds each group mean's magnitude into the envelope. */
    static void flushPeak (TraceState& state) noexcept;

    std::int32_t mode = 0;
    double a250 = 0.0;
    double a2500 = 0.0;
};

// Defined here so that the per-frame loops that call it inline it.
inline void TraceAccumulator::add (double leftSample, double rightSample, TraceState& state, bool full) const noexcept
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
} // namespace tamblet::dorvel
