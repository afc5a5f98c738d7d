/*
 * Runs the pass that measures the engine's output into level rows, spectral rows and loudness
 * points. beginTracePass clears the rows and counters and has to come before the stepping; each
 * tracePassStep then takes a limited run of frames, feeds the loudness meter and traceFrames, and
 * advances tracePosition. That position, the accumulator state and the open group live in the
 * store, so the pass can stop and resume between steps.
 */
#include "core/engine/EngineSteps.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session::detail
{
namespace
{
/** A loudness in LUFS from a mean square: -120 for one not above 1e-12. */
double lufsOf (double meanSquare) noexcept
{
    // A NaN fails the comparison as well, so it reads -120 and never reaches the logarithm. A mean
    // square of 1 gives -0.691.
    return meanSquare > 1e-12 ? 10.0 * portableLog10 (meanSquare) - 0.691 : -120.0;
}

void traceFrames (MasterEngine& e, std::int64_t position, std::int64_t n) noexcept
{
    EngineRunStore& s = e.store;
    const std::int64_t rowsPerChannel = EngineRunStore::traceRowsPerChannel;
    const std::int64_t total = e.outFrames;
    for (std::int32_t c = 0; c < s.tracedChannels; ++c)
    {
        const float* samples = e.outputs[static_cast<std::size_t> (c)];
        TraceRow* rows = s.traceRows.data() + static_cast<std::int64_t> (c) * rowsPerChannel;
        for (std::int64_t j = 0; j < n; ++j)
        {
            const std::int64_t frame = position + j;
            // Rounding down here agrees with the rounded-up bounds of traceRowBounds: 10 frames in
            // 4 rows have the bounds 0, 3, 5, 8 and 10, and frame 2 gives 8 / 10 = row 0 while
            // frame 3 gives 12 / 10 = row 1.
            const std::int64_t r = std::min (rowsPerChannel * frame / total, rowsPerChannel - 1);
            const float x = samples[frame];
            if (! std::isfinite (x))
                continue;
            TraceRow& row = rows[r];
            // The first finite sample seeds both extremes; starting from the cleared 0 would hide
            // a minimum above 0 or a maximum below it.
            if (row.finiteCount == 0)
                row.minimum = row.maximum = x;
            row.minimum = std::min<double> (row.minimum, x);
            row.maximum = std::max<double> (row.maximum, x);
            row.squares += static_cast<double> (x) * static_cast<double> (x);
            ++row.finiteCount;
        }
    }
    if (n > 0)
        s.lastTraceRow = std::min (rowsPerChannel * (position + n - 1) / total, rowsPerChannel - 1);
    if (s.spectralOn == 0)
        return;

    // The band statistics of the wave trace, folded into each row's record at its last frame.
    const float* left = e.outputs[0];
    const float* right = e.channels > 1 ? e.outputs[1] : nullptr;
    const TraceRow* rows = s.traceRows.data();
    for (std::int64_t j = 0; j < n; ++j)
    {
        const std::int64_t frame = position + j;
        s.accumulator.add (left[frame], right != nullptr ? right[frame] : 0.0, s.accumulatorState, true);
        if (++s.groupFill >= e.traceStep)
        {
            tamblet::dorvel::TraceAccumulator::flushPeak (s.accumulatorState);
            s.groupFill = 0;
        }
        const std::int64_t r = std::min (rowsPerChannel * frame / total, rowsPerChannel - 1);
        if (frame + 1 == rows[r].endFrame && static_cast<std::uint64_t> (r) < s.spectralRows.length())
        {
            tamblet::dorvel::TraceAccumulator::flushPeak (s.accumulatorState);
            std::copy (std::begin (s.accumulatorState.stats), std::end (s.accumulatorState.stats), s.spectralRows.data()[r].begin());
            // Only the stats are cleared; the rest of the accumulator state and groupFill run on
            // into the next row.
            std::fill (std::begin (s.accumulatorState.stats), std::end (s.accumulatorState.stats), tamblet::dorvel::SignalStats {});
            s.spectralCount = static_cast<std::uint64_t> (r) + 1;
        }
    }
}
} // namespace

std::int32_t tracePassStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const std::int64_t position = s.tracePosition;
    const std::int64_t left = static_cast<std::int64_t> (e.outFrames) - position;
    std::int64_t n = std::min (mostFrames, left);
    // A step never crosses a hop boundary, which lets the test after the trace catch each one:
    // with hops of 480 frames, position 1000 leaves 480 - 40 = 440 frames, up to 1440.
    if (s.hopFrames > 0)
        n = std::min (n, s.hopFrames - position % s.hopFrames);
    n = std::min (n, budget);

    if (n > 0)
    {
        if (s.loudnessTraceOn != 0)
        {
            const auto rows = outputsFrom (e, position);
            // A refused block switches the loudness trace off for the rest of the pass; points
            // already taken stay, and the level rows go on.
            if (! e.measures.loudness.process (rows.data(), e.channels, static_cast<std::int32_t> (n)))
                s.loudnessTraceOn = 0;
        }
        traceFrames (e, position, n);
        s.tracePosition += n;
        // Points are taken at full hops only, so a last hop cut short by the end of the output
        // adds none.
        if (s.loudnessTraceOn != 0 && s.tracePosition % s.hopFrames == 0 && s.loudness.count < s.loudnessCapacity)
        {
            const std::uint64_t k = s.loudness.count;
            if (s.keepMomentary != 0)
                s.momentary.data()[k] = lufsOf (recentMean (e.measures.loudness, 40));
            s.shortTerm.data()[k] = lufsOf (recentMean (e.measures.loudness, 300));
            s.loudness.count = k + 1;
            s.loudness.hopFrames = s.hopFrames;
        }
    }
    // Tested even when n is 0, so an output without frames moves on at once.
    if (s.tracePosition >= e.outFrames)
        e.state = EngineState::readings;
    return goOn;
}
} // namespace vantrel::session::detail

namespace vantrel::session
{
using namespace detail;

void MasterEngine::beginTracePass() noexcept
{
    EngineRunStore& s = store;
    const std::int64_t rowsPerChannel = EngineRunStore::traceRowsPerChannel;
    for (std::int32_t c = 0; c < s.tracedChannels; ++c)
        for (std::int64_t r = 0; r < rowsPerChannel; ++r)
        {
            TraceRow& row = s.traceRows.data()[c * rowsPerChannel + r];
            row = TraceRow {};
            row.channel = c;
            traceRowBounds (r, outFrames, rowsPerChannel, row.firstFrame, row.endFrame);
        }
    s.tracePosition = 0;
    s.lastTraceRow = -1;
    s.spectralCount = 0;
    s.accumulatorState = tamblet::dorvel::TraceState {};
    s.groupFill = 0;
    s.loudness = LoudnessTraceSet {};
    s.loudness.shortTerm = s.shortTerm.data();
    s.loudness.momentary = s.keepMomentary != 0 ? s.momentary.data() : nullptr;
    s.loudness.hopFrames = s.hopFrames;
    // The hop must be above 0 because tracePassStep takes the position modulo hopFrames while this
    // flag is set.
    s.loudnessTraceOn = meterOn != 0 && s.hopFrames > 0 && s.loudnessCapacity > 0 ? 1 : 0;
    if (s.loudnessTraceOn != 0)
        measures.loudness.reset();
    s.costs = CostReadings {};
    s.publishedPresent = 0;
    s.itemPosition = 0;
    s.counted = 0;
    s.active = 0;
    s.worst = -1;
    s.compareBegun = 0;
    s.comparedSections = 0;
    state = EngineState::tracePass;
}
} // namespace vantrel::session
