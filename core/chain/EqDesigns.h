#pragma once

#include <cstdint>
#include <span>

namespace vantrel::session::eqcurve
{
// The equaliser curve's filter designs. They use the core's portable maths only, so a curve and
// its warning are the same bits on every machine; the engine's own designs of the same names
// use the platform's functions and live outside this namespace.

/** One second-order section b0 + b1 z⁻¹ + b2 z⁻² over 1 + a1 z⁻¹ + a2 z⁻²; the default passes
    its input unchanged. A first-order section has b2 = a2 = 0. */
struct Section
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The denominator a1, a2 of a section. */
struct Poles
{
    double a1 = 0.0, a2 = 0.0;
};

/** The lowest and highest value of a function over a range; empty as [1e300, -1e300]. */
struct ValueRange
{
    double lo = 1e300, hi = -1e300;
};

/** The five numbers of the two-point shelf match. */
struct ShelfMatch
{
    double r0 = 0.0, r1 = 0.0, r2 = 0.0, F = 0.0, H = 0.0;
};

/** The squared magnitude of a section at the angular frequency omega (radians per sample). */
double powerAt (const Section& s, double omega) noexcept;

/** The poles of the analog resonator of this q at omega0, mapped by the impulse-invariant rule. */
Poles matchedPoles (double omega0, double q) noexcept;

/** The numerator whose power response is B0 at DC and B1 at Nyquist, shaped between by B2;
    returned in b0, b1, b2 with the denominator left at 1. */
Section numeratorFromPowers (double B0, double B1, double B2) noexcept;

/** Minimum and maximum of (a x² + b x + c) / (d x² + e x + f) over [lo, hi], an end at infinity
    taking a / d; capped to ±1e300. A NaN or reversed range gives the empty range. */
ValueRange quadraticRatioRange (double a, double b, double c, double d, double e, double f, double lo, double hi) noexcept;

/** A bell of linear gain G at f: exactly G at f and 1 at DC; a cut is the exact inverse of
    the boost by 1/G. */
Section designPeak (double f, double fs, double q, double G) noexcept;

/** A low or high shelf of linear gain G whose power at f is q²(G − 1)² + G times the poles'
    power there; falls back to the two-point matched shelf when the matched design strays from
    the analog shelf's range. */
Section designShelf (double f, double fs, double G, double q, bool high) noexcept;

/** A Butterworth high-pass of slope dB per octave (slope / 6 poles: one first-order section
    when odd, then slope / 12 second-order sections) into out. Returns the sections needed,
    which may exceed out's size (only those that fit are written); 0 for a slope below 6. */
int designHighPass (double f, std::int32_t slope, double fs, std::span<Section> out) noexcept;

/** A first-order shelf from the bilinear transform: gain c at DC, 1 at high frequencies. */
Section firstOrderLowShelf (double f, double fs, double c) noexcept;

/** A first-order shelf: 1 at DC, gain c at high frequencies. */
Section firstOrderHighShelf (double f, double fs, double c) noexcept;

/** The matched analog shelf at w = 2 f / fs and two more frequencies, G the gain at high
    frequencies. */
ShelfMatch shelfMatchPoints (double w, double G) noexcept;

/** A second-order shelf: 1 at DC, gain c at high frequencies, half the gain in dB at f. */
Section secondOrderHighShelf (double f, double fs, double c) noexcept;

/** A second-order shelf: gain c at DC, 1 at high frequencies, half the gain in dB at f. */
Section secondOrderLowShelf (double f, double fs, double c) noexcept;
} // namespace vantrel::session::eqcurve
