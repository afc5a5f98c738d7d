/*
 * Turns float samples into integer codes times a step, with triangular noise added and past
 * rounding errors fed back. `set` derives the grid and filter from a settings record, `seed`
 * restarts the generators, and `prepare` runs both before it marks the stage ready, without which
 * `ditherBlock` refuses to work. Generator, error history and silence count live per channel and
 * carry over between blocks, so with a steady channel count the output does not depend on how the
 * signal is cut into blocks.
 */
#include "core/engine/Dither.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::uint64_t pcgMultiplier = 6364136223846793005ull;
constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ull;

constexpr std::array<double, 9> twoTap { 1.5, -0.5 };
// The published nine-tap F-weighted shaper: its error spectrum follows the ear's threshold curve.
constexpr std::array<double, 9> nineTap { 2.412, -3.37, 3.937, -4.174, 3.353, -2.205, 1.281, -0.569, 0.0847 };

// Each step can be undone, so two different inputs never give the same output and the channels'
// seeds stay distinct.
std::uint64_t splitMix (std::uint64_t x) noexcept
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

/** One PCG32 (XSH-RR) output from the state before the step. */
std::uint32_t pcgNext (DitherChannel& c) noexcept
{
    const std::uint64_t old = c.state;
    c.state = old * pcgMultiplier + c.increment;
    const auto shifted = static_cast<std::uint32_t> (((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<std::uint32_t> (old >> 59);
    // The mask keeps the left shift within 0..31; for a rotation of 0 a plain 32 - rotation would
    // shift by 32, which is undefined.
    return (shifted >> rotation) | (shifted << ((0u - rotation) & 31u));
}

double uniform (DitherChannel& c) noexcept
{
    // The top 24 bits fit a double exactly, giving 0 up to 1 - 2^-24, never 1.
    return static_cast<double> (pcgNext (c) >> 8) * 0x1p-24;
}
} // namespace

bool Dither::prepare (double sampleRate, int channelCount) noexcept
{
    ready = 0;
    if (channelCount < 1 || channelCount > maxChannels)
        return false;
    channels = channelCount;
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    set (settings);
    seed();
    ready = 1;
    return true;
}

void Dither::set (const DitherSettings& s) noexcept
{
    settings = s;
    bits = s.bits;
    // 16 bits give a scale of 32768 and codes -32768..32767. `bits` itself stays unclamped,
    // because `ditherBlock` tests it for the 32-bit bypass.
    const int b = std::clamp (s.bits, 2, 31);
    scale = std::ldexp (1.0, b - 1);
    step = 1.0 / scale;
    lowestCode = -(std::int64_t { 1 } << (b - 1));
    highestCode = (std::int64_t { 1 } << (b - 1)) - 1;
    autoBlank = s.autoBlank;
    autoBlankSamples = std::max (s.autoBlankSamples, 1);
    if (s.shaping == 0)
    {
        taps = 0;
    }
    else if (s.shaping == 1)
    {
        taps = 2;
        coefficients = twoTap;
    }
    else if (s.shaping == 2)
    {
        taps = 9;
        coefficients = nineTap;
    }
}

void Dither::seed() noexcept
{
    for (int i = 0; i < maxChannels; ++i)
    {
        DitherChannel& c = channelStates[static_cast<std::size_t> (i)];
        const std::uint64_t z = settings.seed ^ (static_cast<std::uint64_t> (i + 1) * golden);
        const std::uint64_t s = splitMix (z + golden);
        const std::uint64_t inc = (splitMix (z + 2 * golden) << 1) | 1u;
        // Equals starting from state 0, stepping once, adding `s` and stepping again; the
        // increment is odd, which the generator needs for its full period.
        c.state = (s + inc) * pcgMultiplier + inc;
        c.increment = inc;
        c.errors = {};
        c.silentRun = 0;
    }
    liveChannels = 0;
}

bool ditherBlock (Dither& d, float* const* channels, int channelCount, int frames) noexcept
{
    if (channelCount < 0 || frames < 0 || d.ready == 0 || channelCount > d.channels || channelCount > Dither::maxChannels)
        return false;
    if (frames == 0 || d.bits >= 32)
        return true;

    // A channel that dropped out since the last block loses its error history, so stale errors are
    // not fed into its first samples when it returns.
    for (int c = channelCount; c < d.liveChannels && c < Dither::maxChannels; ++c)
        d.channelStates[static_cast<std::size_t> (c)].errors = {};
    d.liveChannels = channelCount;

    // Absent channels age as silence, so one that comes back after a long gap is blanked at once.
    for (int c = channelCount; c < Dither::maxChannels; ++c)
    {
        std::int32_t& run = d.channelStates[static_cast<std::size_t> (c)].silentRun;
        if (run < d.autoBlankSamples)
            run = static_cast<std::int32_t> (std::min<std::int64_t> (std::int64_t { run } + frames, d.autoBlankSamples));
    }

    const int taps = std::clamp (d.taps, 0, 9);
    for (int c = 0; c < channelCount; ++c)
    {
        DitherChannel& ch = d.channelStates[static_cast<std::size_t> (c)];
        float* samples = channels[c];
        for (int i = 0; i < frames; ++i)
        {
            const float raw = samples[i];
            const double x = std::isfinite (raw) ? static_cast<double> (raw) : 0.0;
            // Non-finite samples count as silence too. With a run length of 4096, the first 4095
            // zeros are still dithered and the 4096th is the first written as plain 0; blanked
            // samples draw no random numbers.
            if (d.autoBlank != 0 && x == 0.0)
            {
                if (ch.silentRun < d.autoBlankSamples)
                    ++ch.silentRun;
                if (ch.silentRun >= d.autoBlankSamples)
                {
                    ch.errors = {};
                    samples[i] = 0.0f;
                    continue;
                }
            }
            else
            {
                ch.silentRun = 0;
            }

            double feedback = 0.0;
            for (int k = 0; k < taps; ++k)
                feedback += d.coefficients[static_cast<std::size_t> (k)] * ch.errors[static_cast<std::size_t> (k)];
            const double v = x - d.step * feedback;

            const double u1 = uniform (ch);
            const double u2 = uniform (ch);
            // The sum of two uniform values lies from -1 to just under 1 step, with a triangular
            // distribution.
            const double noise = (u1 - 0.5) + (u2 - 0.5);

            const double level = std::floor ((noise * d.step + v) * d.scale + 0.5);
            // The limits are compared as doubles first, since casting a level outside the 64-bit
            // range would be undefined.
            std::int64_t q;
            if (level <= static_cast<double> (d.lowestCode))
                q = d.lowestCode;
            else if (level >= static_cast<double> (d.highestCode))
                q = d.highestCode;
            else
                q = static_cast<std::int64_t> (level);
            const double out = static_cast<double> (q) * d.step;

            if (taps > 0)
            {
                // The error is taken against `v`, so it holds the noise as well as the rounding.
                // Clipping can make it huge: 2.0 at 16 bits with no noise or feedback is off by
                // -32769 steps, and the clamp keeps -8 of that out of the next samples' way.
                const double e = std::clamp ((out - v) * d.scale, -8.0, 8.0);
                for (int k = 8; k > 0; --k)
                    ch.errors[static_cast<std::size_t> (k)] = ch.errors[static_cast<std::size_t> (k - 1)];
                ch.errors[0] = e;
            }
            samples[i] = static_cast<float> (out);
        }
    }
    return true;
}
} // namespace vantrel::session
