/*
 * Designs the filter table of one resampler stage. designKaiserPolyphase builds a windowed sinc
 * prototype, scales it and deals its taps out to L phase rows; kaiserBeta gives the window's shape
 * and the Bessel series its value at each tap. Nothing is kept between calls, and the design
 * allocates, so it can throw.
 */
#include "core/engine/KaiserPolyphase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantrel::session
{
namespace
{
constexpr double pi = 3.141592653589793;
} // namespace

BesselSum converterBesselSum (double x) noexcept
{
    const double q = x * x / 4.0;
    BesselSum s;
    double term = 1.0;
    for (int k = 1; k <= 199; ++k)
    {
        // Each term follows from the one before, so no power or factorial is formed separately.
        // For x = 2, q is 1 and the terms run 1, 1, 1/4, 1/36.
        term = term * q / static_cast<double> (k * k);
        s.value += term;
        s.terms = k;
        if (term < s.value * 1e-18)
            break;
    }
    return s;
}

double converterBesselI0 (double x) noexcept
{
    return converterBesselSum (x).value;
}

double kaiserBeta (double a) noexcept
{
    // 60 dB gives 0.1102 * 51.3, about 5.65.
    if (a > 50.0)
        return 0.1102 * (a - 8.7);
    if (a >= 21.0)
        return 0.5842 * std::pow (a - 21.0, 0.4) + 0.07886 * (a - 21.0);
    return 0.0;
}

std::vector<double> designKaiserPolyphase (const ResamplerStage& stage, double attenuationDb)
{
    const std::int64_t L = stage.up;
    const std::int64_t n = stage.paddedTaps;
    const std::int64_t c = static_cast<std::int64_t> (stage.tapsPerPhase) * L;
    const std::int64_t N = 2 * c + 1;
    if (L < 1 || n < 1 || c < 0)
        return {};

    const double beta = kaiserBeta (attenuationDb);
    const double windowScale = converterBesselI0 (beta);
    // The cutoff is a fraction of the upsampled rate: 20000 and 24000 Hz with an input rate of
    // 48000 and L = 2 give 22000 / 96000, about 0.229.
    const double fc = (stage.passbandHz + stage.stopbandHz) / 2.0 / (static_cast<double> (stage.inRate) * static_cast<double> (L));

    std::vector<double> h (static_cast<std::size_t> (N));
    double sum = 0.0;
    for (std::int64_t i = 0; i < N; ++i)
    {
        const double v = static_cast<double> (i - c);
        // The centre tap would be 0 / 0, so the sinc's limit 2 fc stands in.
        const double sinc = std::fabs (v) < 1e-13 ? 2.0 * fc : std::sin (2.0 * pi * fc * v) / (pi * v);
        // The window's half width is c + 1, so that its end taps are not zero.
        const double r = v / static_cast<double> (c + 1);
        const double window = converterBesselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / windowScale;
        h[static_cast<std::size_t> (i)] = window * sinc;
        sum += h[static_cast<std::size_t> (i)];
    }
    // An interpolator by L needs a DC gain of L.
    if (sum != 0.0)
        for (double& tap : h)
            tap *= static_cast<double> (L) / sum;

    // Prototype tap k * L + j goes to row j, column k. With L = 2 and 5 taps, row 0 takes taps 0,
    // 2 and 4, and row 1 takes taps 1 and 3 and then a zero.
    std::vector<double> table (static_cast<std::size_t> (L * n), 0.0);
    for (std::int64_t j = 0; j < L; ++j)
        for (std::int64_t k = 0; k < n; ++k)
            if (k * L + j < N)
                table[static_cast<std::size_t> (j * n + k)] = h[static_cast<std::size_t> (k * L + j)];
    return table;
}
} // namespace vantrel::session
