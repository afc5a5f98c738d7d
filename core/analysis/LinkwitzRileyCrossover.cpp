#include "core/analysis/LinkwitzRileyCrossover.h"

#include "core/numeric/DeterministicTan.h"

namespace vantrel::session
{
namespace
{
// The damping of a Butterworth section: √2 as its 16-digit decimal, which parses to one ulp below
// the double nearest √2. Every crossover of the core is designed with this value.
constexpr double damping = 1.414213562373095;
constexpr double pi = 3.141592653589793;

void design (SvfSection& s, double hz, bool lowPass) noexcept
{
    // NaN stays NaN through both limits, so a broken frequency shows as broken coefficients.
    double fc = hz < 1.0 ? 1.0 : hz;
    const double top = 0.49 * s.sampleRate;
    if (fc > top)
        fc = top;
    const double g = deterministicTan ((fc * pi) / s.sampleRate);
    s.a1 = 1.0 / ((damping + g) * g + 1.0);
    s.a2 = s.a1 * g;
    s.a3 = s.a2 * g;
    if (lowPass)
    {
        s.m0 = 0.0;
        s.m1 = 0.0;
        s.m2 = 1.0;
    }
    else
    {
        s.m0 = 1.0;
        s.m1 = -damping;
        s.m2 = -1.0;
    }
}

void clearStates (SvfSection& s) noexcept
{
    for (int c = 0; c < 16; ++c)
        s.ic1eq[c] = s.ic2eq[c] = 0.0f;
}
} // namespace

void LinkwitzRileyCrossover::prepare (double sampleRate, std::int32_t channels) noexcept
{
    low1.prepare (sampleRate, channels);
    low2.prepare (sampleRate, channels);
    high1.prepare (sampleRate, channels);
    high2.prepare (sampleRate, channels);
    setFrequency (frequency);
}

void LinkwitzRileyCrossover::setFrequency (float hz) noexcept
{
    frequency = hz;
    const double f = hz;
    design (low1, f, true);
    design (low2, f, true);
    design (high1, f, false);
    design (high2, f, false);
}

void LinkwitzRileyCrossover::reset() noexcept
{
    clearStates (low1);
    clearStates (low2);
    clearStates (high1);
    clearStates (high2);
}
} // namespace vantrel::session
