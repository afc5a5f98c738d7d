/*
 * Scales float samples to integer steps, adds noise if asked, then rounds, clamps and shifts them
 * to the top of 32 bits. The generator's state moves on by two draws per dithered sample, so the
 * output depends on the order in which blocks are passed.
 */
#include "brimvale/shared/Quantizer.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale::files
{
double DitherRandom::next() noexcept
{
    constexpr std::uint64_t mask = (std::uint64_t (1) << 48) - 1;
    // The product may wrap at 2^64; the low 48 bits kept by the mask are still right.
    seed = (seed * 25214903917ull + 11) & mask;
    const auto drawn = static_cast<std::uint32_t> (seed >> 16);
    // A float's step below 1, so the value never reaches 1 (the float form of the same rule).
    return std::min (static_cast<double> (drawn) * 0x1p-32, 0.9999999);
}

Quantizer::Quantizer (int b, bool d) noexcept
    : bits (std::clamp (b, 1, 32)), scale (std::ldexp (1.0, std::clamp (b, 1, 32) - 1)), dither (d)
{
}

bool Quantizer::exact (std::span<const std::vector<float>> channels, int bits) noexcept
{
    const double scale = std::ldexp (1.0, bits - 1);
    for (const std::vector<float>& channel : channels)
        for (float sample : channel)
        {
            const double v = static_cast<double> (sample) * scale;
            // Negated so that NaN, which fails every comparison, counts as off the grid.
            if (! (std::fabs (v - std::round (v)) <= 1e-6))
                return false;
        }
    return true;
}

void Quantizer::run (const float* in, std::int32_t* out, int count) noexcept
{
    const int shift = 32 - bits;
    for (int i = 0; i < count; ++i)
    {
        double v = static_cast<double> (in[i]) * scale;
        if (dither)
        {
            const double r1 = random.next();
            const double r2 = random.next();
            v += r1 - r2;
        }
        if (std::isnan (v))
            v = 0.0;
        // At 16 bits a sample of 1.0 scales to 32768 and is held at 32767.
        v = std::clamp (std::round (v), -scale, scale - 1.0);
        const auto whole = static_cast<std::int64_t> (v);
        out[i] = static_cast<std::int32_t> (static_cast<std::uint32_t> (whole) << shift);
    }
}
} // namespace tamblet::brimvale::files
