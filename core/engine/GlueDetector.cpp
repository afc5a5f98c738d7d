/*
 * Turns a compressor's key signal into a smoothed gain in dB, frame by frame. gainAt and gainOf
 * reduce a frame to one non-negative level and pass it to step, which moves the envelope, asks
 * targetAt for the static curve's gain and smooths towards it. The envelope and gainDb carry over
 * between frames, and the envelope's unit depends on mode, so the law is switched through setMode.
 * A changed setting needs configure, since step reads the derived curve and coefficients.
 * advanceSilence replays zero samples on the same state.
 */
#include "core/engine/GlueDetector.h"

#include "core/engine/SmoothingCoefficient.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vantrel::session
{
namespace
{
// The finiteness test comes first because the clamp does not remove a NaN. With the limit, a
// square in RMS mode stays at or below 1e12, well inside the float range.
float cleanKey (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    return std::clamp (x, -1.0e6f, 1.0e6f);
}

// Compares bit patterns, so a repeated NaN counts as unchanged and +0 differs from -0; == would do
// neither.
bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

double finiteOr (double x, double fallback) noexcept
{
    return std::isfinite (x) ? x : fallback;
}
} // namespace

void GlueDetector::setMode (std::int32_t newMode) noexcept
{
    if (newMode == mode)
        return;
    if (newMode == 1)
    {
        // An envelope of 0.5 becomes 0.25 on the way to RMS and 0.5 again on the way back, so the
        // level handed to the curve does not jump.
        const float square = envelope * envelope;
        envelope = std::isfinite (square) ? square : 0.0f;
    }
    else
    {
        envelope = envelope > 0.0f ? std::sqrt (envelope) : 0.0f;
    }
    mode = newMode;
}

void GlueDetector::configure() noexcept
{
    curve.thresholdDb = finiteOr (thresholdDb, 0.0);
    curve.ratio = std::isfinite (ratio) && ratio > 1.0 ? ratio : 1.0;
    curve.kneeDb = std::isfinite (kneeDb) && kneeDb > 0.0 ? kneeDb : 0.0;
    curve.rangeDb = std::isfinite (rangeDb) && rangeDb > 0.0 ? std::min (rangeDb, 400.0) : 0.0;
    // A kind outside the three curves gives no gain at all (the curve's unknown mode).
    curve.mode = kind >= 0 && kind <= 2 ? static_cast<config::CompressorMode> (kind) : static_cast<config::CompressorMode> (255);
    gainAttack = smoothingCoefficient (sampleRate, attackMs);
    gainRelease = smoothingCoefficient (sampleRate, releaseMs);
    // The law is switched before the envelope's time is chosen, because the next line reads the
    // new mode.
    setMode (detectorMode);
    const double envelopeMs = mode == 1 ? rmsWindowMs : 0.0;
    envelopeAttack = envelopeRelease = smoothingCoefficient (sampleRate, envelopeMs);
}

float GlueDetector::targetAt (float level) const noexcept
{
    // The floor keeps the logarithm finite; a level that is not a number counts as silence.
    const double l = static_cast<double> (level);
    // 20 * log10 (1e-12) is -240 dB, the lowest level the curve is asked for.
    const double floored = l > 1e-12 ? l : 1e-12;
    return static_cast<float> (gainComputerDb (curve, 20.0 * std::log10 (floored)));
}

// Both one-pole moves have the form target + (old - target) * coefficient: a coefficient of 0
// lands on the target at once, one near 1 moves slowly. From a gain of 0 dB, a target of -6 dB and
// a coefficient of 0.5 give -3 dB.
float GlueDetector::step (float a) noexcept
{
    const float x = mode == 1 ? a * a : std::fabs (a);
    const float c = x > envelope ? envelopeAttack : envelopeRelease;
    envelope = x + (envelope - x) * c;
    // The smoothing runs over squares, so the root comes after it; the curve gets a linear level
    // in both modes.
    const float level = mode == 1 ? std::sqrt (envelope) : envelope;
    const double t = targetAt (level);
    const double g = gainDb;
    // Attack applies while the gain's magnitude grows, as from -2 towards -6 dB, and release
    // otherwise.
    const float k = std::fabs (t) > std::fabs (g) ? gainAttack : gainRelease;
    gainDb = static_cast<float> (t + (g - t) * static_cast<double> (k));
    return gainDb;
}

float GlueDetector::gainAt (const float* const* key, int keyChannels, int frame) noexcept
{
    // Without key channels the level stays 0, and the frame counts as silence.
    float a = 0.0f;
    if (keyChannels == 1)
    {
        a = std::fabs (cleanKey (key[0][frame]));
    }
    else if (keyChannels > 1)
    {
        if (powerLink != 0)
        {
            double sum = 0.0;
            for (int c = 0; c < keyChannels; ++c)
            {
                const double x = cleanKey (key[c][frame]);
                sum += x * x;
            }
            // Channels at 0.6 and 0.8 give sqrt ((0.36 + 0.64) / 2), about 0.707, where the other
            // branch gives 0.8.
            a = static_cast<float> (std::sqrt (sum / keyChannels));
        }
        else
        {
            for (int c = 0; c < keyChannels; ++c)
                a = std::max (a, std::fabs (cleanKey (key[c][frame])));
        }
    }
    return step (a);
}

float GlueDetector::gainOf (float x) noexcept
{
    return step (std::fabs (cleanKey (x)));
}

// Runs whole steps while the level is above the curve's floor, then separate loops for the gain
// and the envelope. Each loop ends once a step returns the same bits, since later steps would
// repeat it, so a long silence need not cost one step per frame.
void GlueDetector::advanceSilence (std::int64_t frames) noexcept
{
    std::int64_t left = frames;
    while (left > 0)
    {
        const float level = mode == 1 ? std::sqrt (envelope) : envelope;
        if (! (static_cast<double> (level) > 1e-12))
            break;
        const float e = envelope, g = gainDb;
        step (0.0f);
        --left;
        // Both values must stand still here, because the gain's target depends on the envelope.
        if (sameBits (e, envelope) && sameBits (g, gainDb))
            return;
        if (std::isnan (e) && std::isnan (envelope))
            break;
    }
    if (left <= 0)
        return;

    // From here on the level stays at the floor (or is not a number and stays so), so the curve's
    // target is fixed and the gain and the envelope move independently of each other.
    const double t = targetAt (mode == 1 ? std::sqrt (envelope) : envelope);
    for (std::int64_t i = 0; i < left; ++i)
    {
        const double g = gainDb;
        const float k = std::fabs (t) > std::fabs (g) ? gainAttack : gainRelease;
        // The same expression and rounding to float as in step; the bit-for-bit match depends on
        // it.
        const float next = static_cast<float> (t + (g - t) * static_cast<double> (k));
        const bool still = sameBits (next, gainDb) || (! std::isfinite (next) && ! std::isfinite (gainDb));
        gainDb = next;
        if (still)
            break;
    }
    // Counts the same remaining frames again, since the loop above moved only the gain.
    for (std::int64_t i = 0; i < left; ++i)
    {
        const float c = 0.0f > envelope ? envelopeAttack : envelopeRelease;
        const float next = 0.0f + (envelope - 0.0f) * c;
        const bool still = sameBits (next, envelope) || (! std::isfinite (next) && ! std::isfinite (envelope));
        envelope = next;
        if (still)
            break;
    }
}

void GlueDetector::flush() noexcept
{
    // The RMS floor is the square of the peak floor, so both modes cut at the same level.
    const float floor = mode == 1 ? 1e-30f : 1e-15f;
    if (! std::isfinite (envelope) || std::fabs (envelope) < floor)
        envelope = 0.0f;
    if (! std::isfinite (gainDb) || std::fabs (gainDb) < 1e-15f)
        gainDb = 0.0f;
}
} // namespace vantrel::session
