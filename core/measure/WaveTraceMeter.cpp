/*
 * Turns a stream of sample blocks into a list of fixed-length columns holding peak, envelope, RMS
 * and band energies. Each frame adds to running statistics in `state`; when a column is full they
 * are reduced, appended and cleared, while the filters run on. The column and averaging-window
 * counters are independent and survive block edges, so the block size does not change the result.
 * `prepare` must succeed before the first block, and `points` ends the programme by closing the
 * last column.
 */
#include "core/measure/WaveTraceMeter.h"

#include "core/measure/EnvelopeIndex.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vantrel::session
{
using tamblet::dorvel::SignalStats;
using tamblet::dorvel::TraceAccumulator;
using tamblet::dorvel::TraceState;

void WaveTraceMeter::clearState (EnvelopeIndex& r) noexcept
{
    r.nodes.reset();
    r.leafStarts.reset();
    r.leafCount = 0;
    r.nodeCount = 0;
    r.levels = 0;
    r.boxFrames = 0;
    r.leafFrames = 0;
    r.totalFrames = 0;
    r.framesDone = 0;
    r.leavesWritten = 0;
    std::fill (std::begin (r.levelOffset), std::end (r.levelOffset), 0);
    std::fill (std::begin (r.levelSize), std::end (r.levelSize), 0);
    r.channels = 0;
    r.accumulator = TraceAccumulator {};
}

bool WaveTraceMeter::prepare (double sampleRate, int channels, std::int64_t declaredFrames)
{
    // Channels past the second are ignored; 0 and negative counts pass through here and are
    // refused below.
    mode = channels < 2 ? channels : 2;
    inColumn = 0;
    columns.clear();
    // Rates far outside the meter's limits are refused before any of them is rounded.
    if (! (sampleRate >= 7999.5 && sampleRate < 768000.5))
        return false;
    // One column per 10 ms, to the nearest frame: 441 at 44100 Hz, 110 at 11025 Hz.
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
    untilWindowEnd = window;
    return true;
}

void WaveTraceMeter::process (const float* const* channelData, int frames)
{
    if (frames < 1)
        return;
    const float* left = channelData[0];
    const float* right = mode == 2 ? channelData[1] : nullptr;
    // The accumulator's frame step, cut down to what a column reads: the first two channels'
    // extremes and the mid signal's bands, sums and window means; the side signal and the other
    // signals' bands would only be thrown away. A countdown keeps the averaging windows' phase
    // from the programme's start without a division per frame.
    SignalStats& l = state.stats[TraceState::left];
    SignalStats& r = state.stats[TraceState::right];
    SignalStats& m = state.stats[TraceState::mid];
    double& lo = state.lowPass250[TraceState::mid];
    double& hi = state.lowPass2500[TraceState::mid];
    double& groupSum = state.groupSums[TraceState::mid];
    std::int32_t& groupCount = state.groupCounts[TraceState::mid];
    const double a250 = accumulator.a250;
    const double a2500 = accumulator.a2500;
    auto extremes = [] (SignalStats& s, double x) {
        if (! std::isfinite (x))
            return;
        // The first finite sample sets both ends, so a column of 0.2 and 0.5 has a minimum of 0.2
        // and not 0.
        if (s.count == 0)
        {
            s.min = x;
            s.max = x;
        }
        else
        {
            s.min = std::min (s.min, x);
            s.max = std::max (s.max, x);
        }
        s.count += 1;
    };

    for (int i = 0; i < frames; ++i)
    {
        const double x = left[i];
        extremes (l, x);
        double mid = x;
        if (right != nullptr)
        {
            const double y = right[i];
            extremes (r, y);
            mid = (x + y) * 0.5;
        }
        if (std::isfinite (mid))
        {
            // The bands are lo, hi − lo and mid − hi, which add up to mid: 0.5 with lo at 0.1 and
            // hi at 0.4 splits into 0.1, 0.3 and 0.1.
            lo += (mid - lo) * a250;
            hi += (mid - hi) * a2500;
            m.sumSquares += mid * mid;
            m.lowEnergy += lo * lo;
            m.midEnergy += (hi - lo) * (hi - lo);
            m.highEnergy += (mid - hi) * (mid - hi);
            m.count += 1;
            groupSum += mid;
            groupCount += 1;
        }
        else
        {
            // A NaN or infinity fed to the filters would stay in them, so they restart from zero;
            // the frame is left out of the means but still counts towards the column's length.
            lo = 0.0;
            hi = 0.0;
        }
        ++sampleCount;
        if (--untilWindowEnd == 0)
        {
            untilWindowEnd = window;
            TraceAccumulator::flushPeak (state);
        }
        if (++inColumn == step)
            emitColumn();
    }
}

void WaveTraceMeter::emitColumn()
{
    inColumn = 0;
    // Closes the open averaging window before the copies are taken, because the envelope comes
    // from this flush alone. The window countdown in `process` is not restarted by it.
    TraceAccumulator::flushPeak (state);
    const SignalStats left = state.stats[TraceState::left];
    const SignalStats right = state.stats[TraceState::right];
    const SignalStats mid = state.stats[TraceState::mid];
    // Cleared in place: the references `process` holds stay valid, and the filter memories are not
    // part of these stats.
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
    // A short last column is averaged over its own frames: 1000 frames at 441 per column give two
    // full ones and one of 118.
    if (inColumn > 0)
        emitColumn();
    std::vector<WaveColumn> out;
    out.swap (columns);
    return out;
}
} // namespace vantrel::session
