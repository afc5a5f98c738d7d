/*
 * Turns a cutoff into state-variable coefficients with √2 damping, so that each section is
 * Butterworth and two equal ones in cascade make a Linkwitz-Riley slope.
 */
#include "core/engine/CrossoverTuning.h"

#include <cmath>
#include <numbers>

namespace vantrel::session
{
namespace
{
void tune (SvfSection& s, double hz, bool lowPass) noexcept
{
    const double fs = s.sampleRate;
    // The upper limit keeps the tangent finite and positive; a NaN `hz` tunes to 1 Hz, as std::max
    // then returns its first argument.
    const double f = std::min (0.49 * fs, std::max (1.0, hz));
    const double g = std::tan (std::numbers::pi * f / fs);
    constexpr double k = std::numbers::sqrt2;
    s.a1 = 1.0 / ((k + g) * g + 1.0);
    s.a2 = s.a1 * g;
    s.a3 = s.a2 * g;
    s.m0 = lowPass ? 0.0 : 1.0;
    s.m1 = lowPass ? 0.0 : -k;
    s.m2 = lowPass ? 1.0 : -1.0;
}
} // namespace

void crossoverSetFrequency (LinkwitzRileyCrossover& crossover, float hz) noexcept
{
    crossover.frequency = hz;
    tune (crossover.low1, hz, true);
    tune (crossover.low2, hz, true);
    tune (crossover.high1, hz, false);
    tune (crossover.high2, hz, false);
}
} // namespace vantrel::session
