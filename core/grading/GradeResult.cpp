/*
 * Builds the grade of a master identical to its source without analysing any audio. The fixed
 * figures go in first, then the window count is worked out from the source's length at 48 kHz and
 * the tuning's hop and window. No step reports failure: an unusable rate or tuning only changes
 * the count.
 */
#include "core/grading/GradeResult.h"

#include "core/grading/DamagePlan.h"
#include "core/grading/DamageTuning.h"
#include "core/grading/ResampleRatio.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::int64_t largestFrames = 2147483647;
constexpr double modelRate = 48000.0;

OptionalNumber present (double value) noexcept
{
    return { value, true };
}
} // namespace

void unchangedSourceGrade (std::int32_t sampleRate, std::int64_t frames, GradeResult& result) noexcept
{
    const DamageTuning tuning = damageTuning();

    // Clearing first lets a reused record keep nothing old; the distortion index stays absent and
    // the below-floor and ungraded counts stay 0.
    result = GradeResult {};
    result.status = GradeStatus::graded;
    result.windowStatus = 2;
    result.grade = 5;
    result.worstOdg = present (0.0);
    result.worstStartSeconds = present (0.0);
    result.belowFloorShare = present (0.0);
    result.loudnessDifferenceLu = present (0.0);
    result.windowSeconds = tuning.windowSeconds;
    result.hopSeconds = tuning.hopSeconds;

    // The length the grading would render at 48 kHz, as the damage plan works it out.
    std::int64_t n = std::clamp<std::int64_t> (frames, 0, largestFrames);
    if (sampleRate != 48000)
    {
        // The rate is checked before the cast, as a negative one would wrap to a huge unsigned
        // value.
        const ResampleRatio ratio = sampleRate > 0 ? resampleRatio (static_cast<std::uint32_t> (sampleRate), tuning.resamplerTaps)
                                                   : ResampleRatio {};
        // Rounds up: at 44100 Hz (160 / 147) one frame gives 306 / 147 = 2. With n below 2^31 and
        // `up` at most 4096, the product fits 64 bits.
        n = ratio.valid != 0 ? (n * std::int64_t { ratio.up } + ratio.down - 1) / ratio.down : 0;
    }

    const double hopSeconds = tuning.hopSeconds;
    const double windowSeconds = tuning.windowSeconds;
    const double h = std::isfinite (hopSeconds) ? std::floor (hopSeconds * modelRate + 0.5) : 0.0;
    // The window is counted in whole hops, so the hop must be above zero before dividing.
    const double w = std::isfinite (hopSeconds) && std::isfinite (windowSeconds) && hopSeconds > 0.0
                         ? std::floor (windowSeconds / hopSeconds + 0.5)
                         : 0.0;

    // Bounds both values before the casts below, since converting an out-of-range double to an
    // integer is undefined.
    const bool usable = h >= 1.0 && w >= 1.0 && h <= static_cast<double> (largestFrames) && w <= static_cast<double> (largestFrames);
    const std::int64_t count = usable ? damageWindowCount (n, static_cast<std::int64_t> (h), static_cast<std::int64_t> (w))
                                      : (n > 0 ? 1 : 0);
    result.gradedWindows = static_cast<std::uint32_t> (std::clamp<std::int64_t> (count, 1, 4294967295));
}
} // namespace vantrel::session
