#include "core/measure/WaveTraceMeter.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
using tamblet::dorvel::SignalStats;
using tamblet::dorvel::TraceAccumulator;
using tamblet::dorvel::TraceState;

bool WaveTraceMeter::prepare (double sampleRate, int channels, std::int64_t declaredFrames)
{
    mode = channels < 2 ? channels : 2;
    inColumn = 0;
    columns.clear();
    // Rates far outside the meter's limits are refused before any of them is rounded.
    if (! (sampleRate >= 7999.5 && sampleRate < 768000.5))
        return false;
    step = static_cast<int> (std::max<std::int64_t> (1, portable::roundHalfAway (sampleRate * 0.01)));
    // Reserved from the declared length, up to four hours: a header can declare any length, and
    // only columns of audio that really arrives should take memory.
    if (declaredFrames > 0)
        columns.reserve (static_cast<size_t> (std::min<std::int64_t> (declaredFrames / step + 1, 4 * 3600 * 100)));

    const auto r = portable::roundHalfAway (sampleRate);
    if (r < 8000 || r > 768000 || (mode != 1 && mode != 2))
        return false;

    accumulator.setRate (mode, static_cast<double> (r));
    state = TraceState {};
    sampleCount = 0;
    window = TraceAccumulator::groupLength (r);
    return true;
}

void WaveTraceMeter::process (const float* const* channelData, int frames)
{
    if (frames < 1)
        return;
    const float* left = channelData[0];
    const float* right = mode == 2 ? channelData[1] : nullptr;
    for (int i = 0; i < frames; ++i)
    {
        accumulator.add (left[i], right != nullptr ? right[i] : 0.0, state, true);
        ++sampleCount;
        if (sampleCount % static_cast<std::uint64_t> (window) == 0)
            TraceAccumulator::flushPeak (state);
        if (++inColumn == step)
            emitColumn();
    }
}

void WaveTraceMeter::emitColumn()
{
    inColumn = 0;
    TraceAccumulator::flushPeak (state);
    const SignalStats left = state.stats[TraceState::left];
    const SignalStats right = state.stats[TraceState::right];
    const SignalStats mid = state.stats[TraceState::mid];
    for (auto& s : state.stats)
        s = SignalStats {};

    auto magnitude = [] (const SignalStats& s) { return s.count > 0 ? std::max (std::fabs (s.max), std::fabs (s.min)) : 0.0; };
    double peak = magnitude (left);
    if (mode == 2 && right.count > 0)
        peak = std::max (peak, magnitude (right));

    WaveColumn column;
    column.peak = static_cast<float> (peak);
    column.envelope = static_cast<float> (mid.envelope);
    if (mid.count > 0)
    {
        const auto n = static_cast<double> (mid.count);
        column.rms = std::sqrt (static_cast<float> (mid.sumSquares / n));
        column.low = static_cast<float> (mid.lowEnergy / n);
        column.mid = static_cast<float> (mid.midEnergy / n);
        column.high = static_cast<float> (mid.highEnergy / n);
    }
    columns.push_back (column);
}

std::vector<WaveColumn> WaveTraceMeter::points()
{
    if (inColumn > 0)
        emitColumn();
    std::vector<WaveColumn> out;
    out.swap (columns);
    return out;
}
} // namespace vantrel::session
