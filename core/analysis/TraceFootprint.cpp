/*
 * Checks a loudness-trace configuration and derives its buffer and window sizes in one pass. Any
 * refusal returns the default footprint, with valid false and sizes of zero, because the fields
 * are filled only after the last check.
 */
#include "core/analysis/TraceFootprint.h"

#include "core/numeric/LoudnessHopPlan.h"
#include "core/numeric/PortableMath.h"

#include <cmath>

namespace vantrel::session
{
TraceFootprint traceFootprint (double rate, std::int32_t blockFrames, std::int32_t channels,
                               const TraceSettings& s) noexcept
{
    TraceFootprint f;
    // The ranges are written as negated conditions so that NaN, which fails every comparison, is
    // refused too.
    if (! (rate >= 8000.0 && rate <= 768000.0))
        return f;
    if (blockFrames < 1 || blockFrames > 16777216 || channels < 1 || channels > 16)
        return f;
    if (! (s.stepMs > 0.0 && s.stepMs <= 60000.0))
        return f;
    if (! (s.splitHz >= 1.0 && s.splitHz <= 0.45 * rate))
        return f;
    if (! (s.floorDb >= -400.0 && s.floorDb <= 0.0))
        return f;
    if (! (s.durationSeconds > 0.0 && s.durationSeconds <= 360000.0))
        return f;

    // At 48000 Hz, 400 ms gives 19200 frames; 0.01 ms rounds to 0 and is refused below.
    const auto step = portable::roundHalfAway (s.stepMs * rate / 1000.0);
    if (step < 1)
        return f;
    LoudnessHopPlan plan;
    // Only the success of the plan counts here; its contents are not used.
    if (! loudnessHopPlan (rate, rate * s.durationSeconds, plan))
        return f;
    const auto roundedHop = portable::roundHalfAway (rate * 0.01);
    const std::int64_t hop = roundedHop < 1 ? 1 : roundedHop;
    // Ten hops make one block: 10 s at 48000 Hz is 480000 / 4800 = 100 blocks, hence 108 rows.
    const double blocks = std::ceil (rate * s.durationSeconds) / static_cast<double> (10 * hop);
    if (! (blocks <= 1e8))
        return f;

    f.valid = true;
    f.channels = channels;
    f.scratchFloats = static_cast<std::int64_t> (channels) * blockFrames;
    f.stepFrames = step;
    f.hopFrames = hop;
    f.traceRows = static_cast<std::uint64_t> (std::floor (blocks)) + 8;
    return f;
}
} // namespace vantrel::session
