/*
 * Reduces the step from a source rate to 48000 Hz to lowest terms and sizes the filter for it.
 * Each failed check returns the untouched default record, and the fields are set only after the
 * last check, so a partly filled ratio never gets out.
 */
#include "core/grading/ResampleRatio.h"

namespace vantrel::session
{
namespace
{
constexpr std::uint32_t modelRate = 48000;
constexpr std::uint32_t largestFactor = 4096;
constexpr std::uint32_t largestWidening = 16;
constexpr std::uint64_t largestPrototype = std::uint64_t { 1 } << 22;

std::uint32_t greatestCommonDivisor (std::uint32_t a, std::uint32_t b) noexcept
{
    // Euclid's algorithm: 48000 and 44100 leave 3900, 1200, 300, then 0, giving 300.
    while (b != 0)
    {
        const std::uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}
} // namespace

ResampleRatio resampleRatio (std::uint32_t rate, std::int32_t taps) noexcept
{
    ResampleRatio ratio;

    if (rate < 8000 || taps < 8 || taps > 256)
        return ratio;

    const std::uint32_t g = greatestCommonDivisor (modelRate, rate);
    const std::uint32_t up = modelRate / g;
    const std::uint32_t down = rate / g;

    // Refuses rates sharing too small a divisor with 48000: 44101 Hz shares only 1, so `up` would
    // be 48000.
    if (up > largestFactor || down > largestFactor)
        return ratio;

    // Decimating narrows the passband by down / up, so each branch grows to keep the cutoff sharp.
    std::uint32_t widening = 1;

    // 96000 Hz has factors 1 and 2, so its branches double in length.
    if (up < down)
        widening = (down + up - 1) / up;

    // 768000 Hz widens by exactly 16 and is the highest rate accepted.
    if (widening > largestWidening)
        return ratio;

    const std::uint32_t tapsPerPhase = static_cast<std::uint32_t> (taps) * widening;
    const std::uint64_t totalTaps = std::uint64_t { up } * tapsPerPhase;

    if (totalTaps > largestPrototype)
        return ratio;

    ratio.up = up;
    ratio.down = down;
    ratio.tapsPerPhase = tapsPerPhase;
    ratio.totalTaps = totalTaps;
    ratio.valid = 1;
    return ratio;
}
} // namespace vantrel::session
