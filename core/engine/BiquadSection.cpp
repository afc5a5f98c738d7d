/*
 * Measures filter responses by evaluating the transfer function on the unit circle; both cascade
 * overloads end in one loop that multiplies the section magnitudes.
 */
#include "core/engine/BiquadSection.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace vantrel::session
{
double sectionMagnitude (const BiquadSection& s, double omega) noexcept
{
    // z^-1 on the unit circle; numerator and denominator as polynomials in it.
    const std::complex<double> z1 = std::polar (1.0, -omega);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = s.b0 + s.b1 * z1 + s.b2 * z2;
    const std::complex<double> den = 1.0 + s.a1 * z1 + s.a2 * z2;
    return std::abs (num) / std::abs (den);
}

double cascadeMagnitude (const BiquadSection* sections, int count, double omega) noexcept
{
    // Starting from 1 makes a count of 0 or below give unity gain, and limiting a larger count to
    // 8 keeps the loop within a cascade's array.
    double m = 1.0;
    const int n = std::clamp (count, 0, SectionCascade::capacity);
    for (int i = 0; i < n; ++i)
        m *= sectionMagnitude (sections[i], omega);
    return m;
}

double cascadeMagnitude (const SectionCascade& cascade, double omega) noexcept
{
    return cascadeMagnitude (cascade.sections.data(), cascade.count, omega);
}
} // namespace vantrel::session
