/*
 * Designs the digital filter sections behind the equaliser curve and measures their power. The
 * bell and the shelf with a q place their poles first, then choose a numerator whose power hits
 * set values at DC, at Nyquist or at the corner. Power is handled as a weighted sum of three
 * numbers, which makes those conditions linear, and the coefficients are recovered by square roots
 * at the end. Cuts are inverted boosts where that is possible, and a shelf that strays too far
 * gives way to a simpler matched shelf without q. The functions keep no state between calls.
 */
#include "core/chain/EqDesigns.h"

#include "core/numeric/DeterministicTan.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session::eqcurve
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double rangeCap = 1e300;

// std::sqrt is correctly rounded by IEEE 754, so it is the same on every machine.
double rootOf (double x) noexcept { return std::sqrt (std::max (x, 0.0)); }

double naturalExp (double x) noexcept { return portableExp2 (x * portable::INV_LN2); }

/** The power sums of the poles at omega0 (φ weights and the pole powers at DC and Nyquist). */
struct PowerSums
{
    double phi0, phi1, phi2, A0, A1, A2;

    /** The poles' power at omega0. */
    double atCorner() const noexcept { return A0 * phi0 + A1 * phi1 + A2 * phi2; }
};

// The denominator's power at any frequency is A0 phi0 + A1 phi1 + A2 phi2, where phi1 is the
// squared sine of half the angle, phi0 its cosine counterpart and phi2 the squared sine of the
// full angle. A0 is the power at DC and A1 at Nyquist, since phi2 vanishes at both.
PowerSums powerSums (const Poles& p, double omega0) noexcept
{
    const double s = portableSin (omega0 * 0.5);
    PowerSums r {};
    r.phi1 = s * s;
    r.phi0 = 1.0 - r.phi1;
    r.phi2 = 4.0 * r.phi0 * r.phi1;
    r.A0 = (1.0 + p.a1 + p.a2) * (1.0 + p.a1 + p.a2);
    r.A1 = (1.0 - p.a1 + p.a2) * (1.0 - p.a1 + p.a2);
    r.A2 = -4.0 * p.a2;
    return r;
}

/** The inverse filter: numerator and denominator swapped, scaled so a0 stays 1. */
Section inverseOf (const Section& s) noexcept
{
    return { 1.0 / s.b0, s.a1 / s.b0, s.a2 / s.b0, s.b1 / s.b0, s.b2 / s.b0 };
}

// Both tests run for each value because the range starts reversed: the first value has to set both
// ends. A NaN fails both and leaves the range alone.
void include (ValueRange& range, double v) noexcept
{
    if (v < range.lo)
        range.lo = v;
    if (v > range.hi)
        range.hi = v;
}

double ratioAt (double a, double b, double c, double d, double e, double f, double x) noexcept
{
    return (a * x * x + b * x + c) / (d * x * x + e * x + f);
}
} // namespace

// Evaluates both polynomials on the unit circle. The imaginary parts carry the opposite sign of
// z⁻¹, which squaring removes.
double powerAt (const Section& s, double omega) noexcept
{
    const double c1 = portableCos (omega), c2 = portableCos (2.0 * omega);
    const double s1 = portableSin (omega), s2 = portableSin (2.0 * omega);
    const double nr = s.b0 + s.b1 * c1 + s.b2 * c2;
    const double ni = s.b1 * s1 + s.b2 * s2;
    const double dr = 1.0 + s.a1 * c1 + s.a2 * c2;
    const double di = s.a1 * s1 + s.a2 * s2;
    return (nr * nr + ni * ni) / (dr * dr + di * di);
}

Poles matchedPoles (double omega0, double q) noexcept
{
    const double zeta = 1.0 / (2.0 * q);
    const double decay = naturalExp (-zeta * omega0);
    Poles p;
    // A q of 0.5 or more gives a complex pair and a cosine; a lower q gives two real poles, where
    // the cosine turns into a hyperbolic cosine, written out from exponentials. Both forms meet at
    // q 0.5. With positive omega0 and q, a2 stays below 1.
    if (zeta <= 1.0)
    {
        p.a1 = -2.0 * decay * portableCos (std::sqrt (1.0 - zeta * zeta) * omega0);
    }
    else
    {
        const double x = std::sqrt (zeta * zeta - 1.0) * omega0;
        p.a1 = -2.0 * decay * ((naturalExp (x) + naturalExp (-x)) * 0.5);
    }
    p.a2 = naturalExp (-2.0 * zeta * omega0);
    return p;
}

Section numeratorFromPowers (double B0, double B1, double B2) noexcept
{
    // The roots are the coefficient sums at DC and Nyquist: b0 + b1 + b2 = root0 and b0 - b1 + b2
    // = root1, so b0 + b2 = W. The condition -4 b0 b2 = B2 then gives a quadratic, and its larger
    // root goes to b0. For B0 = 4, B1 = 1, B2 = 0 this yields 1.5, 0.5 and 0.
    const double root0 = rootOf (B0), root1 = rootOf (B1);
    const double W = (root0 + root1) * 0.5;
    Section s;
    s.b0 = (W + rootOf (W * W + B2)) * 0.5;
    s.b1 = (root0 - root1) * 0.5;
    s.b2 = s.b0 == 0.0 ? 0.0 : -B2 / (4.0 * s.b0);
    return s;
}

// Extremes can lie only at the ends or where the derivative is zero, so those points alone are
// sampled. This holds while the denominator has no zero inside the range.
ValueRange quadraticRatioRange (double a, double b, double c, double d, double e, double f, double lo, double hi) noexcept
{
    ValueRange range;
    if (std::isnan (lo) || std::isnan (hi) || lo > hi)
        return range;

    const auto end = [&] (double x)
    {
        if (std::isinf (x))
        {
            if (d != 0.0)
                include (range, a / d);
        }
        else
        {
            include (range, ratioAt (a, b, c, d, e, f, x));
        }
    };
    end (lo);
    end (hi);

    // The derivative's numerator: (2ax + b)(dx² + ex + f) − (ax² + bx + c)(2dx + e).
    const double o = a * e - b * d;
    const double r = 2.0 * (a * f - c * d);
    const double t = b * f - c * e;
    const auto inside = [&] (double x)
    {
        if (x > lo && x < hi)
            include (range, ratioAt (a, b, c, d, e, f, x));
    };
    // The cubic terms cancel, leaving o x² + r x + t. When o vanishes it is a line with one root;
    // when r vanishes too, the ends suffice.
    if (std::fabs (o) < 1e-300)
    {
        if (std::fabs (r) > 1e-300)
            inside (-t / r);
    }
    else
    {
        const double disc = r * r - 4.0 * o * t;
        if (disc >= 0.0)
        {
            const double root = std::sqrt (disc);
            inside ((-r + root) / (2.0 * o));
            inside ((-r - root) / (2.0 * o));
        }
    }
    range.lo = std::clamp (range.lo, -rangeCap, rangeCap);
    range.hi = std::clamp (range.hi, -rangeCap, rangeCap);
    return range;
}

Section designPeak (double f, double fs, double q, double G) noexcept
{
    // Recurses once, since 1/G is above 1: G = 0.5 becomes the inverse of the bell for 2.
    if (G > 0.0 && G < 1.0)
        return inverseOf (designPeak (f, fs, q, 1.0 / G));

    const double omega0 = 2.0 * pi * f / fs;
    const auto poles = matchedPoles (omega0, q);
    const auto p = powerSums (poles, omega0);
    // R1 fixes the numerator's power at f to G² times the poles' power. R2 does the same for the
    // slope there, which keeps the extreme of the bell at f. B0 equal to A0 gives gain 1 at DC,
    // and B2 and B1 follow from the two conditions. The division by phi1 needs f above 0.
    const double R1 = p.atCorner() * G * G;
    const double R2 = (p.A1 - p.A0 + 4.0 * (p.phi0 - p.phi1) * p.A2) * G * G;
    const double B0 = p.A0;
    const double B2 = (R1 - R2 * p.phi1 - B0) / (4.0 * p.phi1 * p.phi1);
    const double B1 = R2 + B0 + 4.0 * (p.phi1 - p.phi0) * B2;
    auto s = numeratorFromPowers (B0, B1, B2);
    s.a1 = poles.a1;
    s.a2 = poles.a2;
    return s;
}

Section designShelf (double f, double fs, double G, double q, bool high) noexcept
{
    if (G > 0.0 && G < 1.0)
    {
        const auto boost = designShelf (f, fs, 1.0 / G, q, high);
        const double k1 = boost.b1 / boost.b0, k2 = boost.b2 / boost.b0;
        // The inverse's poles are the boost's zeros: take it only when they lie inside the circle.
        if (std::fabs (k1) < 2.0 && std::fabs (k1) - 1.0 < k2 && k2 < 1.0)
            return inverseOf (boost);
    }

    const double omega0 = 2.0 * pi * f / fs;
    const auto poles = matchedPoles (omega0, q);
    const auto p = powerSums (poles, omega0);
    // V and U are the numerator's powers at DC and Nyquist; only the shelved end gets G². C is
    // then solved so that the power at f matches cornerPower: for q² = 0.5 and G = 2 that is 2.5,
    // between 1 and 4.
    const double V = high ? p.A0 : G * G * p.A0;
    const double U = high ? G * G * p.A1 : p.A1;
    const double cornerPower = q * q * (G - 1.0) * (G - 1.0) + G;
    const double C = (p.atCorner() * cornerPower - V * p.phi0 - U * p.phi1) / (4.0 * p.phi0 * p.phi1);
    const double W = (rootOf (V) + rootOf (U)) * 0.5;

    // Otherwise the square root in numeratorFromPowers would be clamped to 0 and the corner
    // condition lost.
    if (W * W + C > 0.0)
    {
        auto s = numeratorFromPowers (V, U, C);
        s.a1 = poles.a1;
        s.a2 = poles.a2;

        const double m = 1.0 / (q * q) - 2.0;
        // The analog power is a ratio of quadratics in the squared frequency relative to f, the
        // digital one in the cosine of the angle, hence 0 to infinity against -1 to 1.
        const auto analog = high ? quadraticRatioRange (G * G, m * G, 1.0, 1.0, m, 1.0, 0.0, portable::infinity())
                                 : quadraticRatioRange (1.0, m * G, G * G, 1.0, m, 1.0, 0.0, portable::infinity());
        const auto digital = quadraticRatioRange (4.0 * s.b0 * s.b2, 2.0 * s.b1 * (s.b0 + s.b2),
                                                  (s.b0 - s.b2) * (s.b0 - s.b2) + s.b1 * s.b1, 4.0 * s.a2,
                                                  2.0 * s.a1 * (1.0 + s.a2), (1.0 - s.a2) * (1.0 - s.a2) + s.a1 * s.a1,
                                                  -1.0, 1.0);
        // Accepts up to twice the analog maximum and down to half its minimum, about 3 dB either
        // way. The shelves below take no q, so a rejected design loses its resonance.
        if (! (digital.hi > 2.0 * analog.hi || digital.lo < analog.lo * 0.5))
            return s;
    }
    return high ? secondOrderHighShelf (f, fs, G) : secondOrderLowShelf (f, fs, G);
}

int designHighPass (double f, std::int32_t slope, double fs, std::span<Section> out) noexcept
{
    const int n = slope / 6;
    if (n <= 0)
        return 0;

    const int pairs = slope / 12;
    // A slope of 18 has 3 poles: one first-order section and one pair, so 2 sections. The count is
    // worked out beforehand because the loop below stops once out is full.
    const int needed = (n % 2 != 0 ? 1 : 0) + pairs;
    int at = 0;
    const auto put = [&] (const Section& s)
    {
        if (static_cast<std::size_t> (at) < out.size())
            out[static_cast<std::size_t> (at)] = s;
        ++at;
    };

    if (n % 2 != 0)
    {
        const double d = deterministicTan (pi * f / fs);
        const double e = 1.0 / (d + 1.0);
        // The zero at z = 1 blocks DC, and e brings the gain at Nyquist to 1.
        put ({ e, -e, 0.0, (d - 1.0) * e, 0.0 });
    }
    const double omega0 = 2.0 * pi * f / fs;
    for (int i = 1; i <= pairs && static_cast<std::size_t> (at) < out.size(); ++i)
    {
        // Pairs run from the lowest q to the highest. For slope 24 they are about 0.541 and 1.307,
        // whose product 0.707 is the -3 dB expected at the corner.
        const double theta = (2.0 * (pairs - i) + 1.0) * pi / (2.0 * n);
        const double q = 1.0 / (2.0 * portableSin (theta));
        const auto poles = matchedPoles (omega0, q);
        const auto p = powerSums (poles, omega0);
        // Scaled so that the section's gain at the corner is q, as the analog Butterworth pair's.
        const double B = std::sqrt (p.atCorner()) * q / (4.0 * p.phi1);
        put ({ B, -2.0 * B, B, poles.a1, poles.a2 });
    }
    return needed;
}

Section firstOrderLowShelf (double f, double fs, double c) noexcept
{
    // Keeping d below Nyquist holds e above 1, so e - 1 stays positive, and keeps the tangent
    // finite.
    const double d = std::min (0.495 * fs, f);
    const double e = (fs / (2.0 * d)) * (fs / (2.0 * d));
    const double g = deterministicTan (pi * d / fs);
    const double l = std::sqrt ((e * c + 1.0) / (e - 1.0)) / g;
    // r is the gain the section reaches at Nyquist, close to 1 when the corner is low: with c = 4
    // and e = 100 it is about 1.019. At DC the coefficients sum to exactly the ratio c.
    const double r = std::sqrt ((e + c) * c / (e * c + 1.0));
    const double o = 1.0 / (l + 1.0);
    return { (r * l + c) * o, (c - r * l) * o, 0.0, (1.0 - l) * o, 0.0 };
}

Section firstOrderHighShelf (double f, double fs, double c) noexcept
{
    // A low shelf of 1/c scaled by c: DC becomes 1 and the top c. b2 is 0 and needs no scaling.
    auto s = firstOrderLowShelf (f, fs, 1.0 / c);
    s.b0 *= c;
    s.b1 *= c;
    return s;
}

ShelfMatch shelfMatchPoints (double w, double G) noexcept
{
    const double e = w * w * w * w;
    // g is the analog shelf's power at Nyquist, and matchAt gives it at the two other frequencies,
    // all as fractions of Nyquist. At the corner itself the same formula gives G, half the gain in
    // dB.
    const double g = (e + G) / (e + 1.0 / G);
    const double f1 = w / std::sqrt (0.16 + 1.543 * w * w);
    const double f2 = w / std::sqrt (0.947 + 3.806 * w * w);
    const auto matchAt = [&] (double fk, double& pk, double& sk)
    {
        const double f4 = fk * fk * fk * fk;
        pk = (f4 * G + e) / (f4 / G + e);
        const double s = portableSin (pi * fk * 0.5);
        sk = s * s;
    };
    double p1 = 0.0, s1 = 0.0, p2 = 0.0, s2 = 0.0;
    matchAt (f1, p1, s1);
    matchAt (f2, p2, s2);

    const double X = s2 * s2 * (g - p2);
    const double Y = (1.0 - s1) * (p1 - 1.0);
    const double Z = (1.0 - s2) * (p2 - 1.0);
    const double V = s1 * s1 * (g - p1);
    // With s the squared sine, the numerator power is 1 - s + beta s(1 - s) + g gamma s² and the
    // denominator's the same without g. Both are 1 at DC. Requiring their ratio to be p1 at s1 and
    // p2 at s2 gives two equations for beta and gamma.
    const double beta = (X * Y - Z * V) / (-s1 * X * Y + s2 * Z * V);
    const double gamma = Y * (1.0 + s1 * beta) / V;

    ShelfMatch m;
    m.F = (beta - gamma) * 0.25;
    const double Gp = gamma * g;
    m.H = (beta - Gp) * 0.25;
    m.r0 = (rootOf (gamma) + 1.0) * 0.5;
    m.r1 = (rootOf (Gp) + 1.0) * 0.5;
    m.r2 = (rootOf (m.r0 * m.r0 + m.F) + m.r0) * 0.5;
    return m;
}

Section secondOrderHighShelf (double f, double fs, double c) noexcept
{
    // A gain of exactly 1 makes the match points' system singular.
    const double gain = std::fabs (1.0 - c) < 1e-6 ? 1.00001 : c;
    const auto m = shelfMatchPoints (2.0 * f / fs, gain);
    // Numerator and denominator are recovered as in numeratorFromPowers, then divided by r2, the
    // denominator's leading coefficient. b0 must be set before b2, which divides by it.
    const double h = 1.0 / m.r2;
    Section s;
    s.a1 = (1.0 - m.r0) * h;
    s.a2 = -m.F * h * h * 0.25;
    s.b1 = (1.0 - m.r1) * h;
    s.b0 = h * (rootOf (m.r1 * m.r1 + m.H) + m.r1) * 0.5;
    s.b2 = -m.H * h * h / (4.0 * s.b0);
    return s;
}

Section secondOrderLowShelf (double f, double fs, double c) noexcept
{
    const double inverse = std::fabs (1.0 - c) < 1e-6 ? 1.00001 : 1.0 / c;
    // For c = 4 the high shelf of 0.25 has gain 0.5 at f; scaling by 4 gives 4 at DC, 2 at f and 1
    // at the top.
    auto s = secondOrderHighShelf (f, fs, inverse);
    s.b0 *= c;
    s.b1 *= c;
    s.b2 *= c;
    return s;
}
} // namespace vantrel::session::eqcurve
