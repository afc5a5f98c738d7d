/*
 * Fills the constant tables, working from the FFT outward: a window scaled to sound pressure, a
 * weight per bin, the band tables, then the harmonic structure's window. The FFT buffer must exist
 * beforehand, because calibration transforms a test sine in it. The spreading normalisation comes
 * after the band loop, as it is made by running `spread` itself.
 */
#include "core/grading/EarModel.h"

#include "core/numeric/FftPlan.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double halfPi = 1.5707963267948966;
constexpr double log2E = 1.4426950408889634;
constexpr double binHz = 48000.0 / 2048.0;

double exponential (double x) noexcept
{
    return portableExp2 (x * log2E);
}

// The arctangent of the loudness threshold's index, from the core's own operations: arguments
// above 1 through π/2 − atan (1 / |x|), the argument halved twice by t → t / (1 + √(1 + t²)),
// then the odd series up to the t^43 term, times 4.
double arctangent (double x) noexcept
{
    if (x != x)
        return x;
    const bool negative = x < 0.0;
    double t = negative ? -x : x;
    const bool inverted = t > 1.0;
    if (inverted)
        t = 1.0 / t;
    // Each pass halves the angle, so t ends at most tan(π/16), about 0.199, where the series
    // converges quickly; the factor 4 below undoes both halvings.
    for (int i = 0; i < 2; ++i)
        t = t / (1.0 + std::sqrt (1.0 + t * t));

    const double z = t * t;
    double series = 0.0;
    // Horner's scheme in t², from the t^43 coefficient down; odd j carry the minus sign.
    for (int j = 21; j >= 0; --j)
        series = series * z + ((j & 1) != 0 ? -1.0 : 1.0) / static_cast<double> (2 * j + 1);
    double r = 4.0 * (series * t);
    if (inverted)
        r = halfPi - r;
    return negative ? -r : r;
}
} // namespace

void EarModel::computeConstants() noexcept
{
    double* window = at (regions.window);
    for (int n = 0; n < 2048; ++n)
        window[n] = 0.5 * (1.0 - portableCos (twoPi * static_cast<double> (n) / 2047.0));

    // Calibration: the largest bin of a full-scale 1019.5 Hz sine, over ten hops of its phase,
    // reads 92 dB SPL.
    double* fft = reinterpret_cast<double*> (frameFft.get());
    double largest = 0.0;
    // 1019.5 Hz lies at bin 43.5, between two bins, so the peak reading shifts with phase and the
    // largest is kept.
    for (int j = 0; j < 10 * 1024; j += 1024)
    {
        for (int n = 0; n < 2048; ++n)
        {
            fft[2 * n] = window[n] * portableSin (twoPi * 1019.5 * static_cast<double> (n + j) / 48000.0);
            fft[2 * n + 1] = 0.0;
        }
        fftTransform (framePlan, frameFft.get(), 2048, -1);
        for (int k = 0; k <= 1024; ++k)
            largest = std::max (largest, std::sqrt (fft[2 * k] * fft[2 * k] + fft[2 * k + 1] * fft[2 * k + 1]));
    }
    // The peak is an amplitude, so 92 dB is 10^(92 / 20) = 10^4.6. Scaling the window itself
    // spares every later spectrum a gain.
    const double scale = portableExp10 (4.6) / largest;
    for (int n = 0; n < 2048; ++n)
        window[n] *= scale;

    // The outer and middle ear: BS.1387's weighting in dB, applied to power.
    double* weight = at (regions.weights);
    // Set apart because the formula raises the frequency to −0.8, which has no finite value at 0
    // Hz.
    weight[0] = 0.0;
    for (int k = 1; k <= 1024; ++k)
    {
        const double fk = static_cast<double> (k) * binHz / 1000.0;
        const double d = fk - 3.3;
        const double db = -2.184 * portablePow (fk, -0.8) + 6.5 * exponential (-0.6 * d * d)
                          - 0.001 * portablePow (fk, 3.6);
        weight[k] = portableExp10 (db / 10.0);
    }

    lowerSlope = portableExp10 (-0.675);
    lowerSlopePow04 = portablePow (lowerSlope, 0.4);
    fiveDb = portableExp10 (0.5);

    double lowerSum = 0.0;
    double lowerPower = 1.0;
    for (std::int32_t b = 0; b < earBandCount; ++b)
    {
        const double fl = earBandLowerHz[b];
        const double fc = earBandCentreHz[b];
        const double fu = earBandUpperHz[b];

        // The first bin whose upper edge lies above the band's lower edge, and the last whose
        // lower edge lies below its upper edge, each weighted by its share inside the band.
        std::int32_t m = 0;
        // A band starting at 80 Hz gives m = 3: bin 2 ends at 58.6 Hz, bin 3 at 82.03 Hz. If the
        // band reaches past that, the bin's share is 2.03 / 23.4375, about 0.087.
        while (m <= 1024 && ! ((static_cast<double> (m) + 0.5) * binHz > fl))
            ++m;
        if (m > 1024)
            m = 0;
        std::int32_t g = 1024;
        while (g >= 0 && ! ((static_cast<double> (g) - 0.5) * binHz < fu))
            --g;
        if (g < 0)
            g = 0;
        firstBin[b] = m;
        lastBin[b] = g;
        const double md = static_cast<double> (m);
        const double gd = static_cast<double> (g);
        table (lowerWeight)[b] = (std::min ((md + 0.5) * binHz, fu) - std::max ((md - 0.5) * binHz, fl)) / binHz;
        // In a one-bin band the lower weight is already clipped at both edges, so a second share
        // would count the bin twice.
        table (upperWeight)[b] = m == g ? 0.0
                                        : (std::min ((gd + 0.5) * binHz, fu) - std::max ((gd - 0.5) * binHz, fl)) / binHz;

        const double fkc = portablePow (fc / 1000.0, -0.8);
        const double noise = portableExp10 (0.1456 * fkc);
        // The internal noise's exponent is 0.4 times this one, 0.1456 against 0.364.
        const double threshold = portableExp10 (0.364 * fkc);
        const double ratio = fc / 1600.0;
        const double index = portableExp10 ((-2.0 - 2.05 * arctangent (fc / 4000.0) - 0.75 * arctangent (ratio * ratio)) / 10.0);
        table (internalNoise)[b] = noise;
        table (internalNoisePow03)[b] = portablePow (noise, 0.3);
        table (thresholdExcitation)[b] = threshold;
        table (thresholdIndex)[b] = index;
        table (loudnessConstant)[b] = 1.07664 * portablePow (threshold / (index * 1.0e4), 0.23);
        // Bands are 0.25 Bark apart: at 1000 Hz, −24.23 dB per Bark becomes a factor of about
        // 0.248 per band.
        table (upperSlopeBase)[b] = portableExp10 ((-2.4 - 23.0 / fc) * 0.25);

        // Added before the power advances, so band 0 holds 1 and band 1 about 1.211.
        lowerSum += lowerPower;
        lowerPower *= lowerSlope;
        table (lowerSlopeSum)[b] = lowerSum;

        const double bark = static_cast<double> (b) * 0.25;
        // Both branches meet at 3 dB at 12 Bark (band 48); band 80 gets 5 dB.
        const double offsetDb = bark <= 12.0 ? 3.0 : 0.25 * bark;
        table (maskFactor)[b] = portableExp10 (-offsetDb / 10.0);

        // Decay over one hop of 1024 samples: at 100 Hz the time constant is 30 ms and a is about
        // 0.491.
        const double a = exponential (-1024.0 / ((0.008 + 0.022 * 100.0 / fc) * 48000.0));
        const double adapt = exponential (-1024.0 / ((0.008 + 0.042 * 100.0 / fc) * 48000.0));
        table (timeA)[b] = a;
        table (timeOneMinusA)[b] = 1.0 - a;
        table (adaptB)[b] = adapt;
        table (adaptOneMinusB)[b] = 1.0 - adapt;
    }

    double* ones = at (regions.ones);
    std::fill (ones, ones + earBandCount, 1.0);
    // Null means division by 1, since this output is itself the divisor.
    spread (ones, table (spreadNormalisation), nullptr);

    double* ehsWindow = at (regions.ehsWindow);
    const double ehsScale = std::sqrt (8.0 / 3.0) / 512.0;
    for (int l = 0; l < 256; ++l)
        ehsWindow[l] = (1.0 - portableCos (twoPi * static_cast<double> (l) / 255.0)) * ehsScale;
}
} // namespace vantrel::session
