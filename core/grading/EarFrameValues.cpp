/*
 * Turns one frame's band patterns and power spectra into stored numbers: loudness, modulation
 * difference, noise loudness, noise-to-mask ratio, bandwidth, error harmonics and detection
 * probability. `storeFrameValues` runs once a frame for each channel and moves that channel's
 * smoothed states on by one frame, so a repeated call would count the frame twice. It reads
 * scratch patterns and spectra that the next channel overwrites, so it must finish before that
 * channel starts. `binaural` then joins the per-band results the channels left in their states
 * into one record for the frame.
 */
#include "core/grading/EarModel.h"

#include "core/grading/EarModelScratch.h"
#include "core/numeric/FftPlan.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
using namespace detail;

namespace
{
constexpr double log2E = 1.4426950408889634;
// Frames advance by 1024 samples at 48 kHz, so this is 46.875 frames a second; it turns a change
// per frame into a change per second.
constexpr double frameRate = 48000.0 / 1024.0;
constexpr double perBand = 24.0 / 109.0;
constexpr double perBandPercent = 100.0 / 109.0;

// The total loudness in sone of an excitation pattern: the standard's specific loudness with
// c = 1.07664 and E0 = 10^4, summed where it is positive.
double totalLoudness (const double* excitation, const double* constant, const double* index,
                      const double* threshold) noexcept
{
    double sum = 0.0;
    for (std::int32_t z = 0; z < earBandCount; ++z)
    {
        const double s = index[z];
        // At an excitation equal to the threshold the base is 1 − s + s = 1 and n is 0, whatever s
        // is. Below the threshold n turns negative, and the test that follows keeps such a band
        // from lowering the sum.
        const double n = constant[z] * (portablePow (1.0 - s + s * excitation[z] / threshold[z], 0.23) - 1.0);
        if (n > 0.0)
            sum += n;
    }
    return perBand * sum;
}

// The modulation of one signal's unsmeared excitation, band by band, with its smoothed states.
void modulation (const double* unsmeared, double* derivative, double* smoothed, double* previous,
                 const double* b, const double* oneMinusB, double* out) noexcept
{
    for (std::int32_t z = 0; z < earBandCount; ++z)
    {
        const double level = portablePow (unsmeared[z], 0.3);
        // The change is taken against the last frame's level, so `previous` may be overwritten
        // only after this line. After a reset `previous` is 0, and the first frame counts its
        // whole level as change.
        derivative[z] = b[z] * derivative[z] + oneMinusB[z] * frameRate * std::fabs (level - previous[z]);
        smoothed[z] = b[z] * smoothed[z] + oneMinusB[z] * level;
        previous[z] = level;
        out[z] = derivative[z] / (1.0 + smoothed[z] / 0.3);
    }
}
} // namespace

void EarModel::storeFrameValues (std::int32_t channel, bool passes) noexcept
{
    const double* noise = table (internalNoise);
    const double* noisePow03 = table (internalNoisePow03);
    const double* b = table (adaptB);
    const double* oneMinusB = table (adaptOneMinusB);
    const double* excitedRef = scratch (scratchExcitedRef);
    const double* excitedTest = scratch (scratchExcitedTest);
    double* v = frameValues (frames, channel);

    v[loudnessRef] = totalLoudness (excitedRef, table (loudnessConstant), table (thresholdIndex), table (thresholdExcitation));
    v[loudnessTest] = totalLoudness (excitedTest, table (loudnessConstant), table (thresholdIndex), table (thresholdExcitation));

    double* modRef = scratch (scratchModulationRef);
    double* modTest = scratch (scratchModulationTest);
    modulation (scratch (scratchUnsmearedRef), state (channel, derivativeRef), state (channel, smoothedRef),
                state (channel, previousRef), b, oneMinusB, modRef);
    modulation (scratch (scratchUnsmearedTest), state (channel, derivativeTest), state (channel, smoothedTest),
                state (channel, previousTest), b, oneMinusB, modTest);
    {
        // Read after `modulation` has run, so the smoothed level already includes this frame.
        const double* smoothed = state (channel, smoothedRef);
        double diff1 = 0.0;
        double diff2 = 0.0;
        double weight = 0.0;
        for (std::int32_t z = 0; z < earBandCount; ++z)
        {
            const double d = std::fabs (modTest[z] - modRef[z]);
            diff1 += d / (1.0 + modRef[z]);
            // Modulation the test has lost weighs a tenth of modulation it has gained. With modRef
            // 1, a modTest of 1.5 adds 0.5 / 1.01 ≈ 0.495, while a modTest of 0.5 adds only
            // 0.0495.
            diff2 += (modRef[z] > modTest[z] ? 0.1 : 1.0) * d / (0.01 + modRef[z]);
            weight += smoothed[z] / (smoothed[z] + 100.0 * noisePow03[z]);
        }
        v[modDiff1] = perBandPercent * diff1;
        v[modDiff2] = perBandPercent * diff2;
        v[modWeight] = weight;
    }

    // Level adaptation: one correction for the whole frame, which lowers the louder signal.
    double* adaptedRef = scratch (scratchAdaptedRef);
    double* adaptedTest = scratch (scratchAdaptedTest);
    {
        double* levelR = state (channel, levelRef);
        double* levelT = state (channel, levelTest);
        double cross = 0.0;
        double testSum = 0.0;
        for (std::int32_t z = 0; z < earBandCount; ++z)
        {
            levelR[z] = b[z] * levelR[z] + oneMinusB[z] * excitedRef[z];
            levelT[z] = b[z] * levelT[z] + oneMinusB[z] * excitedTest[z];
            cross += std::sqrt (levelR[z] * levelT[z]);
            testSum += levelT[z];
        }
        double correction = 1.0;
        if (testSum > 0.0)
        {
            // A test four times the reference in every band gives r = 2 / 4 and a correction of
            // 0.25, which scales the test down to the reference. A test at a quarter of it gives r
            // = 2 and a correction of 4, by which the reference is divided instead. A silent test
            // history keeps the correction at 1 and avoids the division by zero.
            const double r = cross / testSum;
            correction = r * r;
        }
        for (std::int32_t z = 0; z < earBandCount; ++z)
        {
            if (correction > 1.0)
            {
                adaptedRef[z] = excitedRef[z] / correction;
                adaptedTest[z] = excitedTest[z];
            }
            else
            {
                adaptedRef[z] = excitedRef[z];
                adaptedTest[z] = correction * excitedTest[z];
            }
        }
    }

    // Pattern adaptation: per band, the louder signal is lowered by the ratio of the smoothed
    // products, averaged over the neighbouring bands.
    {
        double* numerator = state (channel, patternNumerator);
        double* denominator = state (channel, patternDenominator);
        double* ratioRef = scratch (scratchRatioRef);
        double* ratioTest = scratch (scratchRatioTest);
        for (std::int32_t z = 0; z < earBandCount; ++z)
        {
            // Neither sum is scaled by 1 − b, unlike the other smoothed states: only their
            // quotient is used, and a common factor would cancel in it.
            numerator[z] = b[z] * numerator[z] + adaptedTest[z] * adaptedRef[z];
            denominator[z] = b[z] * denominator[z] + adaptedRef[z] * adaptedRef[z];
            const double num = numerator[z];
            const double den = denominator[z];
            if (den > 0.0)
            {
                // At most one of the two ratios is below 1. With num 2 and den 4 the reference
                // gets 0.5 and the test 1; with num 4 and den 2 it is the other way round.
                ratioRef[z] = num >= den ? 1.0 : num / den;
                ratioTest[z] = num >= den ? den / num : 1.0;
            }
            else if (num > 0.0)
            {
                ratioRef[z] = 1.0;
                ratioTest[z] = 0.0;
            }
            else
            {
                // With no history in this band there is no ratio to form, so the next lower band's
                // is carried up; band 0 has none below it and takes 1.
                ratioRef[z] = z == 0 ? 1.0 : ratioRef[z - 1];
                ratioTest[z] = z == 0 ? 1.0 : ratioTest[z - 1];
            }
        }
        double* corrRef = state (channel, correctionRef);
        double* corrTest = state (channel, correctionTest);
        for (std::int32_t z = 0; z < earBandCount; ++z)
        {
            // The average spans three bands below to four above, cut off at the ends: band 0
            // averages the five bands 0 to 4, band 108 the four bands 105 to 108. It needs a loop
            // of its own because it reads ratios of higher bands, and `count` follows the real
            // width.
            const std::int32_t lo = std::max (0, z - 3);
            const std::int32_t hi = std::min (earBandCount - 1, z + 4);
            double sumRef = 0.0;
            double sumTest = 0.0;
            for (std::int32_t i = lo; i <= hi; ++i)
            {
                sumRef += ratioRef[i];
                sumTest += ratioTest[i];
            }
            const double count = static_cast<double> (hi - lo + 1);
            corrRef[z] = b[z] * corrRef[z] + oneMinusB[z] * (sumRef / count);
            corrTest[z] = b[z] * corrTest[z] + oneMinusB[z] * (sumTest / count);
        }
        for (std::int32_t z = 0; z < earBandCount; ++z)
        {
            adaptedRef[z] *= corrRef[z];
            adaptedTest[z] *= corrTest[z];
        }
    }

    // Noise loudness of the adapted patterns, the thresholds raised by each band's modulation.
    {
        double sum = 0.0;
        for (std::int32_t z = 0; z < earBandCount; ++z)
        {
            const double sRef = 0.15 * modRef[z] + 0.5;
            const double sTest = 0.15 * modTest[z] + 0.5;
            const double d = sTest * adaptedTest[z] - sRef * adaptedRef[z];
            if (d > 0.0)
            {
                // The factor log2E turns exp2 into a natural exponential. Where the test is twice
                // the reference beta is exp (−1.5) ≈ 0.22, so the larger the excess, the less the
                // reference masks it in the denominator below.
                const double beta = portableExp2 (-1.5 * (adaptedTest[z] - adaptedRef[z]) / adaptedRef[z] * log2E);
                sum += portablePow (noise[z] / sTest, 0.23)
                       * (portablePow (1.0 + d / (sRef * adaptedRef[z] * beta + noise[z]), 0.23) - 1.0);
            }
        }
        v[noiseLoudness] = std::max (0.0, perBand * sum);
    }

    {
        const double* noisePattern = scratch (scratchNoise);
        const double* mask = table (maskFactor);
        double sum = 0.0;
        double largest = 0.0;
        for (std::int32_t z = 0; z < earBandCount; ++z)
        {
            // Kept as a plain power ratio; no logarithm is taken here for the mean or the maximum.
            const double ratio = noisePattern[z] / (mask[z] * excitedRef[z]);
            sum += ratio;
            largest = std::max (largest, ratio);
        }
        v[nmrMean] = sum / static_cast<double> (earBandCount);
        v[nmrMax] = largest;
    }

    // Bandwidths: where each spectrum last rises above the test's floor at 21.6 kHz and up.
    {
        const double* powerRef = at (regions.spectra);
        const double* powerTest = powerRef + 1025;
        double floor = 0.0;
        double referenceTop = 0.0;
        for (int k = 921; k <= 1023; ++k)
        {
            floor = std::max (floor, powerTest[k]);
            referenceTop = std::max (referenceTop, powerRef[k]);
        }
        double widthRef = 0.0;
        double widthTest = 0.0;
        int k = 920;
        // Written as a negated comparison so that a NaN bin counts as not reaching the level and
        // the search goes on. If the last bin to reach it is 700, the width is 701; 0 means that
        // none did.
        while (k >= 0 && ! (powerRef[k] >= 10.0 * floor))
            --k;
        if (k >= 0)
        {
            widthRef = static_cast<double> (k + 1);
            // Goes on from the reference's edge rather than from the top, so the test's width
            // never exceeds the reference's.
            while (k >= 0 && ! (powerTest[k] >= fiveDb * floor))
                --k;
            if (k >= 0)
                widthTest = static_cast<double> (k + 1);
        }
        v[bandwidthRef] = widthRef;
        v[bandwidthTest] = widthTest;
        // The search takes the test's level up there for a floor under the signal. A reference
        // within 10 dB of it (the search's own margin) has signal up to the top band and no edge
        // below to find: the search stops, if at all, wherever one bin happens to stand 10 dB
        // over. `finish` falls back on these frames when none of the window's gives a bandwidth
        // it averages.
        if (! (widthRef > narrowestBandwidth) && floor > 0.0 && 10.0 * referenceTop >= floor)
            ++topBandFrames[channel];
    }

    // Detection probability and steps above threshold per band, kept for the binaural values.
    // The integer powers are products: 2^(y log2 x) has no value at x ≤ 0, where e is 0 or
    // negative.
    {
        double* probability = state (channel, bandProbability);
        double* steps = state (channel, bandSteps);
        for (std::int32_t z = 0; z < earBandCount; ++z)
        {
            const double lr = 10.0 * portableLog10 (excitedRef[z]);
            const double lt = 10.0 * portableLog10 (excitedTest[z]);
            const double e = lr - lt;
            const double level = e > 0.0 ? 0.3 * lr + 0.7 * lt : lt;
            // For a level at or below 0 dB this huge step makes x practically 0, and with it both
            // the probability and the steps.
            double step = 1e30;
            if (level > 0.0)
            {
                const double l2 = level * level;
                step = 5.95072 * portablePow (6.39468 / level, 1.71332) + 9.01033e-11 * (l2 * l2)
                       + 5.05622e-6 * (l2 * level) - 0.00102438 * l2 + 0.0550197 * level - 0.198719;
            }
            const double x = e / step;
            const double x2 = x * x;
            // The exponent is 4 where the reference is louder and 6 otherwise. A difference of
            // exactly one step gives a power of 1 either way, and so a probability of 1 − 2^−1 =
            // 0.5.
            const double power = e > 0.0 ? x2 * x2 : x2 * x2 * x2;
            probability[z] = 1.0 - portableExp2 (-power);
            // Only whole decibels count: a difference of 0.9 dB adds nothing, and 2.7 dB at a step
            // of 0.5 gives 4.
            steps[z] = std::fabs (std::trunc (e)) / step;
        }
    }

    // A real result is a largest power and so not negative, which leaves −1 free to mark a frame
    // that failed the energy test.
    v[ehs] = passes ? harmonicStructure() : -1.0;
}

double EarModel::harmonicStructure() noexcept
{
    const double* powerRef = at (regions.spectra);
    const double* powerTest = powerRef + 1025;
    // These 512 values lie behind the band slots, in room that `prepare` adds to the scratch
    // region for them.
    double* logRatio = at (regions.bandScratch + std::uint64_t (scratchSlotCount) * earBandCount);
    // Starts at bin 1, leaving out the constant component. The floors keep the division and the
    // logarithm finite in empty bins; where both spectra are empty the ratio is 1 and its
    // logarithm 0.
    for (int j = 0; j < 512; ++j)
        logRatio[j] = portableLog2 (std::max (1e-30, powerTest[j + 1]) / std::max (1e-30, powerRef[j + 1]));

    // The autocorrelation of the log ratio over 256 lags by one complex transform: the window of
    // 256 values as the real part, the 512 values it slides over as the imaginary part.
    double* z = reinterpret_cast<double*> (correlationFft.get());
    // The highest value a lag reaches is 255 + 255 = 510, inside the 512 points, so the circular
    // correlation does not wrap round.
    for (int i = 0; i < 512; ++i)
    {
        z[2 * i] = i < 256 ? logRatio[i] : 0.0;
        z[2 * i + 1] = logRatio[i];
    }
    fftTransform (correlationPlan, correlationFft.get(), 512, -1);
    // Each pass handles a bin and its mirror, and all four numbers are read before any is written
    // because the results go back into the same buffer. At k = 0 and 256 the two are the same bin,
    // where xi is 0 and the double write does no harm.
    for (int k = 0; k <= 256; ++k)
    {
        const int kk = (512 - k) & 511;
        const double re = z[2 * k], im = z[2 * k + 1];
        const double reMirror = z[2 * kk], imMirror = z[2 * kk + 1];
        // The real part's spectrum A and the imaginary part's B, separated by symmetry; the cross
        // spectrum is conj (A) B.
        const double ar = (re + reMirror) * 0.5;
        const double ai = (im - imMirror) * 0.5;
        const double br = (im + imMirror) * 0.5;
        const double bi = -(re - reMirror) * 0.5;
        const double xr = ar * br + ai * bi;
        const double xi = ar * bi - ai * br;
        z[2 * k] = xr;
        z[2 * k + 1] = xi;
        z[2 * kk] = xr;
        z[2 * kk + 1] = -xi;
    }
    fftTransform (correlationPlan, correlationFft.get(), 512, 1);

    double* correlation = at (regions.correlation);
    double first = 0.0;
    for (int i = 0; i < 256; ++i)
        first += logRatio[i] * logRatio[i];
    double running = first;
    correlation[0] = 1.0;
    for (int l = 1; l < 256; ++l)
    {
        // Slides the energy of the 256 compared values by one place: at lag 1 it adds value 256
        // and drops value 0. A product that is not positive, as with identical spectra, gives a
        // correlation of 1.
        running = running + logRatio[l + 255] * logRatio[l + 255] - logRatio[l - 1] * logRatio[l - 1];
        const double product = first * running;
        correlation[l] = product > 0.0 ? z[2 * l] * (1.0 / 512.0) / std::sqrt (product) : 1.0;
    }

    double mean = 0.0;
    for (int l = 0; l < 256; ++l)
        mean += correlation[l];
    mean /= 256.0;
    const double* window = at (regions.ehsWindow);
    double* x = reinterpret_cast<double*> (ehsFft.get());
    for (int l = 0; l < 256; ++l)
    {
        // The mean is removed before the window is applied, so a constant correlation leaves
        // nothing to transform.
        x[2 * l] = (correlation[l] - mean) * window[l];
        x[2 * l + 1] = 0.0;
    }
    fftTransform (ehsPlan, ehsFft.get(), 256, -1);

    auto power = [x] (int f) noexcept { return x[2 * f] * x[2 * f] + x[2 * f + 1] * x[2 * f + 1]; };
    int f = 1;
    // Walks down the slope that starts at bin 0 to the first bin that rises again, so that the
    // slope itself is not taken for a peak. A spectrum that never rises up to bin 128 has no peak
    // and gives 0.
    while (f <= 128 && ! (power (f) > power (f - 1)))
        ++f;
    if (f > 128)
        return 0.0;
    double largest = 0.0;
    for (int g = f; g <= 128; ++g)
        largest = std::max (largest, power (g));
    return largest;
}

// Takes the better detecting channel in every band, then combines the bands as independent
// chances: two bands at 0.5 leave a miss of 0.25 and a detection of 0.75. It needs the states of
// all channels for the current frame and writes at index `frames`, so it belongs after the last
// `frameChannel` and before the count goes up.
void EarModel::binaural (bool passes) noexcept
{
    double miss = 1.0;
    double steps = 0.0;
    for (std::int32_t z = 0; z < earBandCount; ++z)
    {
        double p = 0.0;
        double q = 0.0;
        for (std::int32_t c = 0; c < channels; ++c)
        {
            p = std::max (p, state (c, bandProbability)[z]);
            q = std::max (q, state (c, bandSteps)[z]);
        }
        miss *= 1.0 - p;
        steps += q;
    }
    double* v = binauralValues (frames);
    v[detectProbability] = 1.0 - miss;
    v[detectSteps] = steps;
    v[loudEnough] = passes ? 1.0 : 0.0;
}
} // namespace vantrel::session
