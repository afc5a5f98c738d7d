/*
 * Builds band-pass and band-stop filters of order n as second-order sections in the caller's array
 * and returns how many it wrote. Both designs take the prototype poles on or above the real axis
 * and split each into two band poles. The band-pass maps these bilinearly and scales the cascade
 * to unity at f. The band-stop maps them with exp(s T), corrects sections when the response near
 * Nyquist would be off, and backs the correction off if the cascade then overshoots. Orders of 1
 * or less go to the matched designs instead.
 */
#include "core/engine/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>

// The higher-order band-pass and band-stop designs of FilterDesign.h, built from the analogue
// Butterworth prototype pole by pole.
namespace vantrel::session
{
namespace
{
using Complex = std::complex<double>;

constexpr double pi = 3.141592653589793;

/** The k-th prototype pole of order n, on the left half of the unit circle for k = 1..n. */
Complex prototypePole (int j, int n) noexcept
{
    // The angle stays between pi/2 and 3 pi/2, so the real part is negative: n = 2 gives 3 pi/4
    // and 5 pi/4, a conjugate pair.
    const double A = (2.0 * j - 1.0) * pi / (2.0 * n) + pi / 2.0;
    return { std::cos (A), std::sin (A) };
}

/** The root of larger magnitude of (b ± sqrt(d)) / 2. */
Complex largerRoot (Complex b, Complex d) noexcept
{
    // b is the sum of the roots and d the discriminant. The larger root escapes the cancellation
    // the smaller can suffer; callers get the other by dividing the known product by it.
    const Complex root = std::sqrt (d);
    const Complex plus = (b + root) / 2.0;
    const Complex minus = (b - root) / 2.0;
    return std::abs (plus) >= std::abs (minus) ? plus : minus;
}

/** A band-stop section while its poles are corrected: the analogue pole pair it came from, the
    pole it was made from and its pole height. */
struct StopSection
{
    Complex s1, s2;
    Complex origin;
    double height = 0.0;
    bool marked = false;
};

/** The notch numerator for the poles a1, a2: zeros at exp(±j w0), unity gain at DC. */
BiquadSection notchSection (double a1, double a2, double c0) noexcept
{
    // At z = 1 the numerator sums to b0 (2 - 2 c0), which this b0 makes equal to the denominator's
    // sum. c0 must not be 1.
    const double b0 = (1.0 + a1 + a2) / (2.0 - 2.0 * c0);
    return { b0, -2.0 * b0 * c0, b0, a1, a2 };
}

/** The analogue magnitude of one band-stop section at s = jx (x in rad/s). */
double analogueStop (const StopSection& s, double W0, double x) noexcept
{
    const Complex jx (0.0, x);
    // The factor |s1 s2| / W0^2 makes the magnitude 1 at x = 0, like the digital section's, so
    // their ratio shows only the mapping error.
    return std::fabs (W0 * W0 - x * x) * std::abs (s.s1 * s.s2) / (W0 * W0 * std::abs (jx - s.s1) * std::abs (jx - s.s2));
}

/** The product over the unmarked sections of the analogue magnitude over the digital one at w
    (radians per sample). */
double notchGainRatio (const StopSection* stops, const BiquadSection* out, int count, double W0, double fs, double w) noexcept
{
    double ratio = 1.0;
    for (int i = 0; i < count; ++i)
        if (! stops[i].marked)
            ratio *= analogueStop (stops[i], W0, w * fs) / sectionMagnitude (out[i], w);
    return ratio;
}

/** Whether the cascade rises above 1.0006 at any of the 48 test frequencies from 0.002 pi to pi. */
bool notchOvershoots (const BiquadSection* out, int count) noexcept
{
    for (int i = 0; i < 48; ++i)
        if (cascadeMagnitude (out, count, pi * std::pow (0.002, 1.0 - i / 47.0)) > 1.0006)
            return true;
    return false;
}

/** The corrected pole values (c = -a1 / 2, r = a2) of a marked section. */
struct PoleValues
{
    double c = 0.0, r = 0.0;
};

PoleValues correctedPoles (const StopSection& s, double W0, double fs, double c0, double wm, double Yn, double Ym) noexcept
{
    const double T = 1.0 / fs;
    const double nyquist = pi * fs;
    const Complex jn (0.0, nyquist);
    const double Kn = std::fabs (W0 * W0 - nyquist * nyquist) * std::abs (s.s1 * s.s2)
                      / (W0 * W0 * std::abs (jn - s.s1) * std::abs (jn - s.s2)) * Yn * (1.0 - c0) / (1.0 + c0);
    // Tying c to N (1 + r) meets the Nyquist target whatever r is, because (1 - 2N) / (1 + 2N) =
    // Kn; Kn = 1/3 gives N = 1/4.
    const double N = (1.0 - Kn) / (2.0 * (Kn + 1.0));

    const double H = analogueStop (s, W0, wm * fs) * Ym;
    const double cm = std::cos (wm);
    const double sm = std::sin (wm);
    const double M = -4.0 * sm * sm;
    const double H2 = H * H;
    // With x = 1 + r as the remaining unknown, equating squared magnitudes at wm gives O x^2 + P x
    // + H2 M = 0.
    const double O = 4.0 * (1.0 - 2.0 * N) * (1.0 - 2.0 * N) * (cm - c0) * (cm - c0) / ((2.0 - 2.0 * c0) * (2.0 - 2.0 * c0))
                     - (4.0 * N * N + 1.0 - 4.0 * N * cm) * H2;
    const double P = -H2 * M;

    double x = 0.0;
    bool found = false;
    if (std::fabs (O) > 1e-300)
    {
        const double D = P * P - 4.0 * O * H2 * M;
        if (D >= 0.0)
        {
            const double g1 = (std::sqrt (D) - P) / (2.0 * O);
            const double g2 = (-P - std::sqrt (D)) / (2.0 * O);
            const bool ok1 = g1 > 0.0 && g1 < 2.0;
            const bool ok2 = g2 > 0.0 && g2 < 2.0;
            if (ok1 && ok2)
            {
                // Both roots can give |r| < 1, so the one closer to the uncorrected pole's squared
                // radius wins, which keeps the section near its original shape.
                const double R = std::exp (T * s.origin.real());
                const double aim = R * R + 1.0;
                x = std::fabs (g2 - aim) <= std::fabs (g1 - aim) ? g2 : g1;
                found = true;
            }
            else if (ok1 || ok2)
            {
                x = ok1 ? g1 : g2;
                found = true;
            }
        }
    }
    else if (std::fabs (P) > 1e-300)
    {
        x = -H2 * M / P;
        found = x > 0.0 && x < 2.0;
    }

    if (found)
    {
        const double c = N * x, r = x - 1.0;
        // This is the stability triangle for a1 = -2c and a2 = r: both poles lie inside the unit
        // circle.
        if (std::fabs (2.0 * c) < 2.0 && r > std::fabs (2.0 * c) - 1.0 && r < 1.0)
            return { c, r };
    }
    // A double real pole that still meets the Nyquist target.
    const double k = std::sqrt (std::max (Kn, 0.0));
    // Only the Nyquist condition is kept here: (1 + u) / (1 - u) = k. For k = 0.5, u is -1/3 and
    // both poles sit at 1/3.
    const double u = (k - 1.0) / (k + 1.0);
    return { -u, u * u };
}
} // namespace

int butterworthBandPass (double f, double fs, double q, int n, BiquadSection* out) noexcept
{
    if (n <= 1)
    {
        out[0] = matchedBandPass (f, fs, q);
        return 1;
    }
    n = std::min (n, 8);

    // Before limiting, the edges multiply to f^2 and differ by f / q: f = 1000 and q = 1 give
    // about 618 and 1618. q must be positive.
    const double z = 1.0 / (2.0 * q);
    const double r = std::sqrt (z * z + 1.0);
    const double fl = std::max (std::min ((r - z) * f, 0.49 * fs), 1.0);
    // The upper edge stays below Nyquist, where the tangent is still finite, and above the lower
    // edge, so that W stays positive.
    const double fu = std::max (std::min ((r + z) * f, 0.4999 * fs), 1.0001 * fl);
    const double tl = std::tan (pi * fl / fs);
    const double tu = std::tan (pi * fu / fs);
    const double W = tu - tl;
    const double C = tu * tl;

    const auto section = [] (Complex s1, Complex s2)
    {
        // The normalised bilinear map z = (1 + s) / (1 - s).
        const Complex z1 = (1.0 + s1) / (1.0 - s1);
        const Complex z2 = (1.0 + s2) / (1.0 - s2);
        return BiquadSection { 1.0, 0.0, -1.0, -(z1.real() + z2.real()), (z1 * z2).real() };
    };

    int count = 0;
    for (int j = 1; j <= n && count < 8; ++j)
    {
        const Complex p = prototypePole (j, n);
        // Poles below the real axis are skipped because their conjugates already produce those
        // sections; n = 3 thus gives two sections from j = 1 and one from j = 2.
        if (p.imag() < -1e-12)
            continue;
        const Complex s1 = largerRoot (W * p, W * W * p * p - 4.0 * C);
        const Complex s2 = C / s1;
        // An odd order's middle pole is real only up to rounding, hence the tolerance. Its two
        // band poles are real or conjugate and share one section.
        if (std::fabs (p.imag()) < 1e-12)
        {
            out[count++] = section (s1, s2);
        }
        else
        {
            out[count++] = section (s1, std::conj (s1));
            if (count < 8)
                out[count++] = section (s2, std::conj (s2));
        }
    }

    const double gain = cascadeMagnitude (out, count, 2.0 * pi * f / fs);
    if (gain > 0.0)
    {
        // The first section carries the whole correction; its b1 is 0 and needs no scaling.
        out[0].b0 /= gain;
        out[0].b2 /= gain;
    }
    return count;
}

int butterworthBandStop (double f, double fs, double q, int n, BiquadSection* out) noexcept
{
    if (n <= 1)
    {
        out[0] = matchedNotch (f, fs, q);
        return 1;
    }
    n = std::min (n, 8);

    const double T = 1.0 / fs;
    const double W0 = 2.0 * pi * f;
    const double BW = W0 / q;
    const double w0 = W0 * T;
    const double c0 = std::cos (w0);

    StopSection stops[8];
    int count = 0;
    for (int j = 1; j <= n && count < 8; ++j)
    {
        const Complex p = prototypePole (j, n);
        if (p.imag() < -1e-12)
            continue;
        // The band poles solve s^2 + qq s + W0^2 = 0, so their product is W0^2 and the second
        // follows by division.
        const Complex qq = -BW / p;
        const Complex s1 = largerRoot (-qq, qq * qq - 4.0 * W0 * W0);
        const Complex s2 = W0 * W0 / s1;
        const Complex z1 = std::exp (s1 * T);
        const Complex z2 = std::exp (s2 * T);
        if (std::fabs (p.imag()) < 1e-12)
        {
            out[count] = notchSection (-(z1.real() + z2.real()), z1.real() * z2.real() - z1.imag() * z2.imag(), c0);
            stops[count++] = { s1, s2, s1, std::fabs (s1.imag()) * T, false };
        }
        else
        {
            out[count] = notchSection (-2.0 * z1.real(), std::norm (z1), c0);
            stops[count++] = { s1, std::conj (s1), s1, std::fabs (s1.imag()) * T, false };
            if (count < 8)
            {
                out[count] = notchSection (-2.0 * z2.real(), std::norm (z2), c0);
                stops[count++] = { s2, std::conj (s2), s2, std::fabs (s2.imag()) * T, false };
            }
        }
    }

    int marked = 0;
    // A pole higher than pi radians per sample folds to a lower frequency under exp(s T), so its
    // section cannot be used as mapped.
    for (int i = 0; i < count; ++i)
        if (stops[i].height > pi)
        {
            stops[i].marked = true;
            ++marked;
        }
    if (marked == 0)
    {
        const double nyquist = pi * fs;
        const double target = 1.0 / std::sqrt (1.0 + std::pow (std::fabs (nyquist * BW / (W0 * W0 - nyquist * nyquist)), 2.0 * n));
        // Even without folded poles the cascade can miss the analogue magnitude at Nyquist. Within
        // about 0.05 dB it is accepted; otherwise the section with the highest pole is corrected.
        const double ratio = target / cascadeMagnitude (out, count, pi);
        if (ratio >= 0.9943 && ratio <= 1.0058)
            return count;
        int highest = 0;
        for (int i = 1; i < count; ++i)
            if (stops[i].height > stops[highest].height)
                highest = i;
        stops[highest].marked = true;
        marked = 1;
    }

    // The second matching point is the geometric mean of the notch frequency and Nyquist, so it
    // lies between them.
    const double wm = std::sqrt (pi * w0);
    // The marked sections share the error of the unmarked ones equally: a ratio of 0.81 over two
    // marked sections asks 0.9 of each.
    const double k = 1.0 / marked;
    const double Yn = std::pow (notchGainRatio (stops, out, count, W0, fs, pi), k);
    const double Ym = std::pow (notchGainRatio (stops, out, count, W0, fs, wm), k);

    PoleValues before[8], after[8];
    for (int i = 0; i < count; ++i)
        if (stops[i].marked)
        {
            before[i] = { -out[i].a1 / 2.0, out[i].a2 };
            after[i] = correctedPoles (stops[i], W0, fs, c0, wm, Yn, Ym);
        }

    const auto blend = [&] (double t)
    {
        // The stability triangle is convex, so blending two stable pole pairs stays stable, and
        // rebuilding the numerator keeps unity at DC for each t.
        for (int i = 0; i < count; ++i)
            if (stops[i].marked)
                out[i] = notchSection (-2.0 * (before[i].c + (after[i].c - before[i].c) * t),
                                       before[i].r + (after[i].r - before[i].r) * t, c0);
    };
    blend (1.0);
    if (notchOvershoots (out, count))
    {
        // Seven halvings find the blend to within 1/128. lo is the largest tried value that did
        // not overshoot, or 0, the uncorrected poles, if each one did.
        double lo = 0.0, hi = 1.0;
        for (int step = 0; step < 7; ++step)
        {
            const double mid = 0.5 * (lo + hi);
            blend (mid);
            (notchOvershoots (out, count) ? hi : lo) = mid;
        }
        // The last trial may have been a rejected one, so the sections are rebuilt at lo.
        blend (lo);
    }
    return count;
}
} // namespace vantrel::session
