#pragma once

#include "core/analysis/CostSettings.h"
#include "core/analysis/PumpingFilter.h"
#include "core/messages/MeasureReason.h"

#include <cstdint>
#include <span>

namespace vantrel::session
{
/** One point of a gain-reduction trace: five 64-bit words, of which the pumping measure reads
    the value and the unusable mark. The other three words hold nothing; they stay because the
    master plan books each point's memory by its size, and a smaller point would change what a
    plan asks for. */
struct GainTracePoint
{
    std::uint64_t padFirst = 0;   ///< padding: the value is the second word
    double value = 0.0;           ///< the reduction, dB
    std::uint64_t padThird = 0;   ///< padding
    std::uint64_t unusable = 0;   ///< nonzero when the point must not be measured
    std::uint64_t padFifth = 0;   ///< padding: a point is five words
};

static_assert (sizeof (GainTracePoint) == 40, "the master plan books a pumping point as five words");

/** A gain-reduction trace, borrowed from its writer: its points cover `frames` frames evenly. */
struct PumpingTrace
{
    std::span<const GainTracePoint> points;
    std::uint64_t frames = 0;
    std::uint8_t present = 0;
    std::uint8_t usable = 0;
};

/** Where a pumping measure stands. */
enum class PumpingState : std::uint8_t
{
    running = 0,
    finished = 1
};

/** The pumping of one gain-reduction trace, measured in bounded steps with a `PumpingFilter`
    at the trace's own rate of points per second. */
struct PumpingRow
{
    PumpingState state = PumpingState::finished;
    MeasureReason reason = MeasureReason::notImplemented; ///< until finished
    double rms = 0.0;            ///< dB, meaningful when valid
    std::uint8_t valid = 0;
    std::uint64_t count = 0;     ///< values measured after the settle time
    std::uint64_t cursor = 0;    ///< the next point
    PumpingFilter filter;

    /** Starts afresh; finished at once as unsupported when the trace is absent or unusable, empty,
        covers no frames, the rate is 0, or the filter refuses the trace's rate. */
    void begin (const PumpingTrace& trace, std::uint32_t sampleRate, const CostSettings& settings) noexcept;

    /** Takes up to min (quantum, 1024) points; true once finished. A point that is not a number
        or is marked unusable ends the measure as non-finite. */
    bool step (const PumpingTrace& trace, std::uint32_t quantum) noexcept;
};
} // namespace vantrel::session
