/*
 * Turns a filter slot's kind, frequency, Q, gain and slope into biquad sections normalised to a0 =
 * 1. designFilter bounds the parameters and picks a design, which may be one section or a cascade.
 * The matched second-order designs place their poles with matchedPoles and then solve a numerator
 * whose power meets chosen targets at frequencies such as DC, Nyquist and w0; the two-point
 * shelves solve both halves from their match points. The single designs do not check their
 * arguments, so a direct caller has to pass a positive rate and Q and a frequency above 0 and
 * below half the rate.
 */
#include "core/engine/FilterDesign.h"

#include "core/chain/EqDesigns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
constexpr double pi = 3.141592653589793;

// Power terms that should be 0 can come out slightly negative by rounding; they count as 0 here
// instead of turning the coefficients into NaN.
double rootOf (double x) noexcept { return std::sqrt (std::max (x, 0.0)); }

/** The terms every matched design shares: the weights p0, p1 of DC and Nyquist at w0 and the
    poles' power at DC (A0), at Nyquist (A1) and at w0 (R1). */
struct MatchTerms
{
    MatchedPoles poles;
    double p0 = 0.0, p1 = 0.0, A0 = 0.0, A1 = 0.0, R1 = 0.0;
};

// With p1 = sin^2 (w0 / 2) and p0 = 1 - p1, the power of a biquad's denominator is a quadratic in
// p1. That is why its values at DC and Nyquist plus the a2 product term are enough to give it at
// w0.
MatchTerms matchTerms (double w0, double q) noexcept
{
    MatchTerms t;
    t.poles = matchedPoles (w0, q);
    const double s = std::sin (0.5 * w0);
    t.p1 = s * s;
    t.p0 = 1.0 - t.p1;
    const double a1 = t.poles.a1, a2 = t.poles.a2;
    t.A0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
    t.A1 = (1.0 - a1 + a2) * (1.0 - a1 + a2);
    t.R1 = t.A0 * t.p0 + t.A1 * t.p1 - 16.0 * a2 * t.p0 * t.p1;
    return t;
}

/** The numerator of the power sums B0, B1, B2 over the given poles. The numerator's solution
    uses no transcendental function, so the curve's portable one serves the chain too. */
BiquadSection fromPowers (double B0, double B1, double B2, const MatchedPoles& poles) noexcept
{
    const auto n = eqcurve::numeratorFromPowers (B0, B1, B2);
    return { n.b0, n.b1, n.b2, poles.a1, poles.a2 };
}

/** Numerator and denominator swapped, scaled so that a0 stays 1. */
BiquadSection inverseOf (const BiquadSection& s) noexcept
{
    // Needs b0 other than 0. The old zeros become the poles, so the result is stable only when
    // those zeros lie inside the unit circle.
    return { 1.0 / s.b0, s.a1 / s.b0, s.a2 / s.b0, s.b1 / s.b0, s.b2 / s.b0 };
}

/** Evaluates a row of z-power coefficients (z^0 .. z^8) at z. */
double zSeries (const double (&row)[9], double z) noexcept
{
    double sum = 0.0, zk = 1.0;
    for (const double c : row)
    {
        sum += c * zk;
        zk *= z;
    }
    return sum;
}

// The band-pass's B1 / w0^2 and B2 / w0^2 as power series in w0 (rows) and z = 1 / 2Q (columns):
// below w0 = 0.02 the closed form loses its digits to cancellation.
constexpr double bandPassB1[7][9] {
    { 0, 0, 32.0 / 3.0, 0, 0, 0, 0, 0, 0 },
    { 0, 0, 0, -64.0 / 3.0, 0, 0, 0, 0, 0 },
    { 0, 0, -128.0 / 45.0, 0, 1168.0 / 45.0, 0, 0, 0, 0 },
    { 0, 0, 0, 256.0 / 45.0, 0, -352.0 / 15.0, 0, 0, 0 },
    { 0, 0, 82.0 / 315.0, 0, -6088.0 / 945.0, 0, 1072.0 / 63.0, 0, 0 },
    { 0, 0, 0, -164.0 / 315.0, 0, 5008.0 / 945.0, 0, -1952.0 / 189.0, 0 },
    { 0, 0, -46.0 / 4725.0, 0, 8131.0 / 14175.0, 0, -49376.0 / 14175.0, 0, 76528.0 / 14175.0 },
};
constexpr double bandPassB2[7][9] {
    { 0, 0, 4.0 / 3.0, 0, 0, 0, 0, 0, 0 },
    { 0, 0, 0, -8.0 / 3.0, 0, 0, 0, 0, 0 },
    { 0, 0, 2.0 / 45.0, 0, 128.0 / 45.0, 0, 0, 0, 0 },
    { 0, 0, 0, -4.0 / 45.0, 0, -32.0 / 15.0, 0, 0, 0 },
    { 0, 0, 1.0 / 630.0, 0, 94.0 / 945.0, 0, 44.0 / 35.0, 0, 0 },
    { 0, 0, 0, -1.0 / 315.0, 0, -76.0 / 945.0, 0, -584.0 / 945.0, 0 },
    { 0, 0, 1.0 / 18900.0, 0, 209.0 / 56700.0, 0, 734.0 / 14175.0, 0, 3728.0 / 14175.0 },
};

double bandPassSeries (const double (&table)[7][9], double w0, double z) noexcept
{
    double sum = 0.0, wk = 1.0;
    for (const auto& row : table)
    {
        sum += zSeries (row, z) * wk;
        wk *= w0;
    }
    // The tables hold B1 and B2 divided by w0^2, so the factor is put back here.
    return w0 * w0 * sum;
}

/** The two-point shelf from its match values, its numerator scaled by numeratorScale. */
BiquadSection shelfFromPoints (const ShelfPoints& m, double numeratorScale) noexcept
{
    const double h = 1.0 / m.p2;
    const double scaled = h * numeratorScale;
    // This root makes b0 + b2 equal p1 times the scale, as p2 does for the denominator with p0.
    // Before scaling, both coefficient sums are then 1, which leaves numeratorScale as the gain at
    // DC.
    const double r = 0.5 * (rootOf (m.p1 * m.p1 + m.p4) + m.p1);
    BiquadSection s;
    s.a1 = (1.0 - m.p0) * h;
    s.a2 = -0.25 * m.p3 * h * h;
    s.b1 = (1.0 - m.p1) * scaled;
    s.b0 = r * scaled;
    s.b2 = -0.25 * m.p4 * scaled / r;
    return s;
}

bool stable (const BiquadSection& s) noexcept
{
    // The stability triangle of a second-order denominator: both poles lie inside the unit circle
    // exactly when all three hold. NaN coefficients fail the comparisons and count as unstable.
    return std::fabs (s.a1) < 2.0 && s.a2 > std::fabs (s.a1) - 1.0 && s.a2 < 1.0;
}

// Has to run before a clamp, since std::clamp hands a NaN through.
double finiteOr (double v, double fallback) noexcept { return std::isfinite (v) ? v : fallback; }

/** The first-order section of an odd-order high-pass or low-pass. */
BiquadSection firstOrderPass (FilterKind kind, double f, double fs) noexcept
{
    if (kind == FilterKind::highPass)
    {
        // The tangent places the corner exactly at f, and b1 = -b0 puts the zero at DC. At a
        // quarter of the rate K is 1, giving b0 = 0.5 and a1 = 0.
        const double K = std::tan (pi * f / fs);
        const double b0 = 1.0 / (1.0 + K);
        return { b0, -b0, 0.0, (K - 1.0) / (K + 1.0), 0.0 };
    }
    const double fm = std::min (f, 0.495 * fs);
    const double E = 0.5 * fs / fm;
    // H is the analogue low-pass's gain at Nyquist, which the numerator below reproduces together
    // with a gain of 1 at DC. For 12 kHz at a rate of 48 kHz, E is 2 and H about 0.447.
    const double H = 1.0 / std::sqrt (E * E + 1.0);
    const double c = std::cos (2.0 * pi * fm / fs);
    const double J = 0.5 * (1.0 + c);
    const double Kq = 0.5 * H * H * (1.0 - c);
    const double L = Kq + J - 0.5;
    const double M = c + 2.0 * (Kq - J);
    const double D = M * M - 4.0 * L * L;
    // The pole O solves L O^2 + M O + L = 0, the condition of half power at fm. The two roots are
    // reciprocals, and since M is negative this form takes the one inside the unit circle. In the
    // 12 kHz example L = 0.1 and M = -0.8 give O of about 0.127.
    const double V = rootOf (D) - M;
    const double O = V > 1e-12 ? 2.0 * L / V : 0.0;
    return { 0.5 * ((1.0 - O) + (O + 1.0) * H), 0.5 * ((1.0 - O) - (O + 1.0) * H), 0.0, -O, 0.0 };
}

/** A Butterworth high-pass or low-pass of the slope's order: one first-order section for an odd
    order, then matched pairs with the Butterworth Qs. */
void designPass (SectionCascade& out, FilterKind kind, double f, double fs, std::int32_t slope) noexcept
{
    // Each order adds 6 dB per octave, and a slope under 12 still gives order 1.
    const int order = std::clamp (slope / 6, 1, 16);
    const int pairs = order / 2;
    int n = 0;
    if (order % 2 != 0)
        out.sections[static_cast<std::size_t> (n++)] = firstOrderPass (kind, f, fs);
    for (int j = 1; j <= pairs && n < SectionCascade::capacity; ++j)
    {
        // The Qs rise from pair to pair: order 4 gives about 0.541 and then 1.307, while order 3
        // has a single pair with Q 1 beside its first-order section.
        const double qj = 1.0 / (2.0 * std::sin (pi * (2.0 * (pairs - j) + 1.0) / (2.0 * order)));
        out.sections[static_cast<std::size_t> (n++)] = kind == FilterKind::highPass ? matchedHighPass (f, fs, qj) : matchedLowPass (f, fs, qj);
    }
    out.count = n;
}
} // namespace

MatchedPoles matchedPoles (double w0, double q) noexcept
{
    const double z = 1.0 / (2.0 * q);
    MatchedPoles p;
    p.a2 = std::exp (-2.0 * z * w0);
    // The analogue poles are carried over exactly through the exponential. For q of 0.5 or more
    // they are a complex pair or a double pole, for lower q two real ones, where the square root
    // would turn negative without the cosh form. a2 stays below 1 for positive w0 and q.
    if (z <= 1.0)
        p.a1 = -2.0 * std::exp (-z * w0) * std::cos (std::sqrt (1.0 - z * z) * w0);
    else
        p.a1 = -2.0 * std::exp (-z * w0) * std::cosh (std::sqrt (z * z - 1.0) * w0);
    return p;
}

BiquadSection matchedBandPass (double f, double fs, double q) noexcept
{
    const double w0 = 2.0 * pi * f / fs;
    const auto t = matchTerms (w0, q);
    double B1 = 0.0, B2 = 0.0;
    // At a rate of 48 kHz the switch to the series lies near 153 Hz.
    if (w0 >= 0.02)
    {
        const double R2 = t.A1 - t.A0 - 16.0 * t.poles.a2 * (t.p0 - t.p1);
        B2 = (t.R1 - R2 * t.p1) / (4.0 * t.p1 * t.p1);
        B1 = R2 + 4.0 * (t.p1 - t.p0) * B2;
    }
    else
    {
        const double z = 1.0 / (2.0 * q);
        B1 = bandPassSeries (bandPassB1, w0, z);
        B2 = bandPassSeries (bandPassB2, w0, z);
    }
    BiquadSection s;
    s.b1 = -0.5 * rootOf (B1);
    s.b0 = 0.5 * (rootOf (s.b1 * s.b1 + B2) - s.b1);
    // Makes the numerator's sum 0, so DC is blocked whatever rounding did to b0 and b1.
    s.b2 = -s.b0 - s.b1;
    s.a1 = t.poles.a1;
    s.a2 = t.poles.a2;
    return s;
}

BiquadSection matchedHighPass (double f, double fs, double q) noexcept
{
    const auto t = matchTerms (2.0 * pi * f / fs, q);
    // The double zero at DC has the magnitude 4 p1 at w0, so this b0 sets the gain there to q, as
    // in the analogue filter: 0.7071 gives -3 dB.
    const double b0 = rootOf (t.R1) * q / (4.0 * t.p1);
    return { b0, -2.0 * b0, b0, t.poles.a1, t.poles.a2 };
}

BiquadSection matchedLowPass (double f, double fs, double q) noexcept
{
    const auto t = matchTerms (2.0 * pi * f / fs, q);
    // Chosen so that the power at w0 is q^2. Since b0 + b1 equals s0 below, the gain at DC is 1.
    const double B1 = (t.R1 * q * q - t.A0 * t.p0) / t.p1;
    // The signed DC sum of the poles, not its magnitude.
    const double s0 = 1.0 + t.poles.a1 + t.poles.a2;
    const double b0 = 0.5 * (rootOf (B1) + s0);
    return { b0, s0 - b0, 0.0, t.poles.a1, t.poles.a2 };
}

BiquadSection matchedNotch (double f, double fs, double q) noexcept
{
    const double w0 = 2.0 * pi * f / fs;
    const auto p = matchedPoles (w0, q);
    const double c0 = std::cos (w0);
    // The zeros sit on the unit circle at w0, and b0 scales the section to a gain of 1 at DC. The
    // divisor vanishes at w0 = 0, so f must be above 0.
    const double b0 = (1.0 + p.a1 + p.a2) / (2.0 - 2.0 * c0);
    return { b0, -2.0 * b0 * c0, b0, p.a1, p.a2 };
}

BiquadSection matchedBell (double f, double fs, double q, double g) noexcept
{
    // A cut is the exact inverse of the boost of the same size, so g = 0.5 undoes g = 2. The inner
    // call has a gain above 1 and does not come back here.
    if (g > 0.0 && g < 1.0)
        return inverseOf (matchedBell (f, fs, q, 1.0 / g));

    const auto t = matchTerms (2.0 * pi * f / fs, q);
    const double G2 = g * g;
    // The numerator's slope at w0 is G2 times the denominator's, so the ratio is flat there and
    // the peak stays on w0 with power G2.
    const double R2 = G2 * (t.A1 - t.A0 - 16.0 * t.poles.a2 * (t.p0 - t.p1));
    const double B0 = t.A0;
    const double B2 = (G2 * t.R1 - R2 * t.p1 - t.A0) / (4.0 * t.p1 * t.p1);
    const double B1 = 4.0 * (t.p1 - t.p0) * B2 + R2 + t.A0;
    return fromPowers (B0, B1, B2, t.poles);
}

BiquadSection matchedAllPass (double f, double fs, double q) noexcept
{
    const auto p = matchedPoles (2.0 * pi * f / fs, q);
    // Reversing the denominator's coefficients gives a numerator of equal magnitude at every
    // frequency, so only the phase changes.
    return { p.a2, p.a1, 1.0, p.a1, p.a2 };
}

BiquadSection firstOrderLowShelf (double f, double fs, double c) noexcept
{
    // The cap keeps e above 1, and with it the divisor e - 1 below positive.
    const double fm = std::min (f, 0.495 * fs);
    const double e = (0.5 * fs / fm) * (0.5 * fs / fm);
    const double K = std::tan (pi * fm / fs);
    const double l = std::sqrt ((e * c + 1.0) / (e - 1.0)) / K;
    const double o = 1.0 / (l + 1.0);
    // c is the gain at DC and r the gain at Nyquist. r nears 1 when f is far below Nyquist and
    // equals 1 when c is 1.
    const double r = std::sqrt ((e + c) * c / (e * c + 1.0));
    return { (r * l + c) * o, (c - r * l) * o, 0.0, (1.0 - l) * o, 0.0 };
}

ShelfPoints shelfMatchPoints (double x, double g) noexcept
{
    const double e = x * x * x * x;
    // x is the corner relative to Nyquist, and gq is the analogue shelf's power there. With the
    // corner at Nyquist and g = 4, gq is 5 / 1.25 = 4, an amplitude of 2 and so half the shelf's
    // decibels.
    const double gq = (e + g) / (e + 1.0 / g);
    const auto at = [&] (double k, double& ratio, double& weight)
    {
        const double k4 = k * k * k * k;
        ratio = (k4 * g + e) / (k4 / g + e);
        const double s = std::sin (k * pi * 0.5);
        weight = s * s;
    };
    double o = 0.0, r = 0.0, w = 0.0, A = 0.0;
    at (x / std::sqrt (1.543 * x * x + 0.16), o, r);
    at (x / std::sqrt (3.806 * x * x + 0.947), w, A);

    // DC is fixed at 1 and Nyquist at gq. The two unknowns that remain, B and C, follow from the
    // power ratios o and w at the two match frequencies, whose weights are r and A.
    const double Bq = A * A * (gq - w);
    const double Cq = (1.0 - r) * (o - 1.0);
    const double Dq = (1.0 - A) * (w - 1.0);
    const double Eq = r * r * (gq - o);
    const double B = (Bq * Cq - Dq * Eq) / (A * Dq * Eq - r * Bq * Cq);
    const double C = Cq * (1.0 + B * r) / Eq;

    ShelfPoints m;
    m.p3 = (B - C) / 4.0;
    m.p4 = (B - C * gq) / 4.0;
    m.p0 = (rootOf (C) + 1.0) / 2.0;
    m.p1 = (rootOf (C * gq) + 1.0) / 2.0;
    m.p2 = (rootOf (m.p0 * m.p0 + m.p3) + m.p0) / 2.0;
    return m;
}

BiquadSection matchedHighShelf (double f, double fs, double g) noexcept
{
    // At a gain of exactly 1 the match's system is singular.
    const double gain = std::fabs (1.0 - g) < 1e-6 ? 1.00001 : g;
    return shelfFromPoints (shelfMatchPoints (2.0 * f / fs, gain), 1.0);
}

BiquadSection matchedLowShelf (double f, double fs, double g) noexcept
{
    // A low shelf is the high shelf of the inverse gain, lifted as a whole. For g = 2 the high
    // shelf falls to about 0.5 above the corner, and the scale of 2 makes that 2 at DC and about 1
    // at the top.
    const double d = std::fabs (1.0 - g) < 1e-6 ? 1.00001 : 1.0 / g;
    return shelfFromPoints (shelfMatchPoints (2.0 * f / fs, d), 1.0 / d);
}

BiquadSection matchedShelf (double f, double fs, double g, double q, bool high) noexcept
{
    if (g > 0.0 && g < 1.0)
    {
        // The inverse's poles are the boost's zeros: it is taken only when they lie inside.
        const auto inverse = inverseOf (matchedShelf (f, fs, 1.0 / g, q, high));
        if (stable (inverse))
            return inverse;
    }

    const double w0 = 2.0 * pi * f / fs;
    const auto t = matchTerms (w0, q);
    const double G2 = g * g;
    const double B0 = high ? t.A0 : G2 * t.A0;
    const double B1 = high ? G2 * t.A1 : t.A1;
    // Sets the power at w0 to the analogue shelf's q^2 (g - 1)^2 + g. With g = 2 and q = 1 that is
    // 3, between the powers 1 and 4 of the two ends.
    const double B2 = (t.R1 * (q * q * (g - 1.0) * (g - 1.0) + g) - B0 * t.p0 - B1 * t.p1) / (4.0 * t.p0 * t.p1);
    const double W = (std::sqrt (B0) + std::sqrt (B1)) / 2.0;
    if (W * W + B2 > 0.0)
    {
        const auto s = fromPowers (B0, B1, B2, t.poles);
        const double m = 1.0 / (q * q) - 2.0;
        const double inf = std::numeric_limits<double>::infinity();
        // Compares the extremes of the power response: the analogue curve over squared frequency
        // from 0 to infinity, the digital one over cos w from -1 to 1. A peak more than twice as
        // high or a dip less than half as deep in power, about 3 dB, sends the design to the
        // two-point shelf, which takes no q.
        const auto analog = high ? eqcurve::quadraticRatioRange (G2, g * m, 1.0, 1.0, m, 1.0, 0.0, inf)
                                 : eqcurve::quadraticRatioRange (1.0, g * m, G2, 1.0, m, 1.0, 0.0, inf);
        const auto digital = eqcurve::quadraticRatioRange (4.0 * s.b0 * s.b2, 2.0 * s.b1 * (s.b0 + s.b2),
                                                           (s.b0 - s.b2) * (s.b0 - s.b2) + s.b1 * s.b1, 4.0 * s.a2,
                                                           2.0 * s.a1 * (1.0 + s.a2), (1.0 - s.a2) * (1.0 - s.a2) + s.a1 * s.a1,
                                                           -1.0, 1.0);
        if (! (digital.hi > 2.0 * analog.hi || digital.lo < 0.5 * analog.lo))
            return s;
    }
    return high ? matchedHighShelf (f, fs, g) : matchedLowShelf (f, fs, g);
}

SectionCascade designFilter (const FilterSlotParams& params, double fs) noexcept
{
    SectionCascade out;
    if (! (std::isfinite (fs) && fs > 0.0))
        return out;

    // The upper bound is applied last, so it wins when 0.49 fs is under 10 Hz. std::clamp would
    // not allow such crossed bounds.
    const double f = std::min (std::max (finiteOr (params.frequencyHz, 1000.0), 10.0), 0.49 * fs);
    const double q = std::clamp (finiteOr (params.q, 1.0), 0.05, 40.0);
    const double gainDb = std::clamp (finiteOr (params.gainDb, 0.0), -30.0, 30.0);
    const double G = std::pow (10.0, gainDb / 20.0);
    const bool cascade = params.singleSection == 0;
    const int order = std::clamp (params.slope / 6, 1, 16);
    // Half the order, rounded up: a slope of 18 is order 3 and gives 2 bands.
    const int bands = std::clamp ((order + 1) / 2, 1, 8);

    switch (params.kind)
    {
        case FilterKind::highPass:
        case FilterKind::lowPass:
            if (cascade)
                designPass (out, params.kind, f, fs, params.slope);
            else
                out.sections[0] = params.kind == FilterKind::highPass ? matchedHighPass (f, fs, q) : matchedLowPass (f, fs, q);
            break;
        case FilterKind::notch:
            out.count = cascade ? butterworthBandStop (f, fs, q, bands, out.sections.data()) : 1;
            if (! cascade)
                out.sections[0] = matchedNotch (f, fs, q);
            break;
        case FilterKind::bandPass:
            out.count = cascade ? butterworthBandPass (f, fs, q, bands, out.sections.data()) : 1;
            if (! cascade)
                out.sections[0] = matchedBandPass (f, fs, q);
            break;
        case FilterKind::tilt:
        {
            // The tilt lowers one side and raises the other around f. A gain of 6 dB gives about
            // 0.5 at the bottom and 2 at the top.
            const double C = std::pow (10.0, -gainDb / 20.0);
            if (params.slope == 6)
            {
                out.sections[0] = firstOrderLowShelf (f, fs, C);
                // A low shelf of 1 / G multiplied by G leaves DC at 1 and lifts the top to about
                // G. Scaling b0 and b1 is enough, because b2 is 0 in a first-order section.
                out.sections[1] = firstOrderLowShelf (f, fs, 1.0 / G);
                out.sections[1].b0 *= G;
                out.sections[1].b1 *= G;
            }
            else
            {
                out.sections[0] = matchedLowShelf (f, fs, C);
                out.sections[1] = matchedHighShelf (f, fs, G);
            }
            out.count = 2;
            break;
        }
        case FilterKind::bell: out.sections[0] = matchedBell (f, fs, q, G); break;
        case FilterKind::lowShelf: out.sections[0] = matchedShelf (f, fs, G, q, false); break;
        case FilterKind::highShelf: out.sections[0] = matchedShelf (f, fs, G, q, true); break;
        case FilterKind::allPass: out.sections[0] = matchedAllPass (f, fs, q); break;
        default: break;
    }
    return out;
}

double clampBandFrequency (double fs, double f) noexcept
{
    const double rate = std::isfinite (fs) && fs > 0.0 ? fs : 48000.0;
    // These bounds, like those in clampBandQ, repeat designFilter's and must change together with
    // them. An unusable rate counts as 48000, which puts the upper bound at 23520 Hz.
    return std::min (std::max (finiteOr (f, 1000.0), 10.0), 0.49 * rate);
}

double clampBandQ (double q) noexcept
{
    return std::clamp (finiteOr (q, 1.0), 0.05, 40.0);
}
} // namespace vantrel::session
