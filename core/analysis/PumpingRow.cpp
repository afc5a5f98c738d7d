/*
 * Feeds a trace's points through the pumping filter in bounded steps and copies the filter's
 * result out at the end. The trace itself is not kept, only a cursor into it, so each step must be
 * given the trace that the measure began with.
 */
#include "core/analysis/PumpingRow.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::uint32_t mostPerStep = 1024;
} // namespace

void PumpingRow::begin (const PumpingTrace& trace, std::uint32_t sampleRate, const CostSettings& settings) noexcept
{
    *this = PumpingRow {};
    const std::uint64_t n = trace.points.size();
    if (trace.present != 0 && trace.usable != 0 && n > 0 && sampleRate > 0 && trace.frames > 0)
    {
        // Points per second: 100 points over 480000 frames at 48000 Hz give 10.
        const double traceRate = static_cast<double> (n) * sampleRate / static_cast<double> (trace.frames);
        if (filter.design (traceRate, settings))
        {
            state = PumpingState::running;
            return;
        }
    }
    // The reset left the state finished, so step returns true without touching the trace.
    reason = MeasureReason::unsupported;
}

bool PumpingRow::step (const PumpingTrace& trace, std::uint32_t quantum) noexcept
{
    const std::uint32_t rounds = std::min (quantum, mostPerStep);
    for (std::uint32_t r = 0; r < rounds && state == PumpingState::running; ++r)
    {
        // The end takes a round of its own: 1024 points at a quantum of 1024 need a second call to
        // finish.
        if (cursor >= trace.points.size())
        {
            const PumpingResult result = filter.result();
            reason = result.reason;
            rms = result.rms;
            valid = result.valid;
            count = result.count;
            state = PumpingState::finished;
            break;
        }

        const GainTracePoint& point = trace.points[cursor];
        if (! std::isfinite (point.value) || point.unusable != 0)
        {
            reason = MeasureReason::nonFinite;
            valid = 0;
            count = filter.accumulated;
            state = PumpingState::finished;
            break;
        }
        filter.tick (point.value);
        ++cursor;
    }
    return state == PumpingState::finished;
}
} // namespace vantrel::session
