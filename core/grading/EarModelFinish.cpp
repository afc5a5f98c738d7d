#include "core/grading/EarModel.h"

#include "core/grading/PeaqNetwork.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t frameHop = 1024;

// The modulation variables skip the first half second of a window (24 frames of 1024 samples).
constexpr std::int64_t modulationDelay = 24;

// The noise loudness starts 50 ms (3 frames) after both signals first reach 0.1 sone.
constexpr std::int64_t loudnessDelay = 3;

// The fourth power as products: 2^(4 log2 x) has no value for a difference of 0.
double fourth (double x) noexcept
{
    const double x2 = x * x;
    return x2 * x2;
}
} // namespace

bool EarModel::reachesTopBand (std::int32_t channel) const noexcept
{
    // Every frame whose reference bandwidth is not found above the narrowest one, in the whole
    // window (frames outside its data boundary too, so the test can only be stricter), must be
    // one whose reference reaches the top band; a reference that is narrow in any of them keeps
    // the window undefined.
    std::int64_t narrow = 0;
    for (std::int64_t f = 0; f < frames; ++f)
        if (! (frameValues (f, channel)[bandwidthRef] > narrowestBandwidth))
            ++narrow;
    return narrow > 0 && topBandFrames[channel] == narrow;
}

void EarModel::finish() noexcept
{
    WindowGrade grade;
    grade.frames = frames;
    grade.nonFiniteSamples = nonFiniteSamples;
    grade.overRangeSamples = overRangeSamples;

    if (nonFiniteSamples > 0)
        grade.status = WindowStatus::nonFiniteInput;
    else if (overRangeSamples > 0)
        grade.status = WindowStatus::overRange;
    else if (prepared == 0 || boundaryStart == -1 || frames == 0)
        grade.status = WindowStatus::noData;
    if (grade.status != WindowStatus::unfinished)
    {
        result = grade;
        return;
    }

    const std::int64_t first = boundaryStart >= 2048 ? (boundaryStart - frameHop) / frameHop : 0;
    const std::int64_t last = std::min (boundaryEnd / frameHop, frames - 1);
    if (last < first)
    {
        grade.status = WindowStatus::noData;
        result = grade;
        return;
    }
    const std::int64_t count = last - first + 1;
    const std::int64_t modulationStart = std::max (first, modulationDelay);

    std::int64_t loudStart = last + 1;
    for (std::int32_t c = 0; c < channels; ++c)
    {
        std::int64_t refLoud = -1;
        std::int64_t testLoud = -1;
        for (std::int64_t f = first; f <= last && (refLoud < 0 || testLoud < 0); ++f)
        {
            const double* v = frameValues (f, c);
            if (refLoud < 0 && v[loudnessRef] >= 0.1)
                refLoud = f;
            if (testLoud < 0 && v[loudnessTest] >= 0.1)
                testLoud = f;
        }
        if (refLoud >= 0 && testLoud >= 0)
            loudStart = std::min (loudStart, std::max (refLoud, testLoud) + loudnessDelay);
    }
    const std::int64_t noiseStart = std::max (modulationStart, loudStart);
    const double distortedNmr = portableExp10 (0.15);

    double movs[movCount] {};
    for (std::int32_t c = 0; c < channels; ++c)
    {
        // The channel's variables in `Mov` order; the binaural ones (ADB, MFPD) come after the loop.
        double ch[movCount] {};

        double widthRef = 0.0, widthTest = 0.0, nmr = 0.0, ehsSum = 0.0;
        std::int64_t wide = 0, distorted = 0, loud = 0;
        for (std::int64_t f = first; f <= last; ++f)
        {
            const double* v = frameValues (f, c);
            if (v[bandwidthRef] > narrowestBandwidth)
            {
                widthRef += v[bandwidthRef];
                widthTest += v[bandwidthTest];
                ++wide;
            }
            nmr += v[nmrMean];
            if (v[nmrMax] >= distortedNmr)
                ++distorted;
            if (binauralValues (f)[loudEnough] > 0.5)
            {
                ehsSum += v[ehs];
                ++loud;
            }
        }
        const double n = static_cast<double> (count);
        ch[int (Mov::bandwidthRef)] = wide > 0 ? widthRef / static_cast<double> (wide) : notANumber;
        ch[int (Mov::bandwidthTest)] = wide > 0 ? widthTest / static_cast<double> (wide) : notANumber;
        if (wide == 0 && reachesTopBand (c))
        {
            // The reference has no edge below the top band to measure: both signals are as wide
            // as the search reaches, as they are when nothing at all lies above 21.6 kHz.
            ch[int (Mov::bandwidthRef)] = topBandwidth;
            ch[int (Mov::bandwidthTest)] = topBandwidth;
        }
        ch[int (Mov::totalNmr)] = 10.0 * portableLog10 (nmr / n);
        ch[int (Mov::relDistFrames)] = static_cast<double> (distorted) / n;
        ch[int (Mov::ehs)] = loud > 0 ? 1000.0 * (ehsSum / static_cast<double> (loud)) : notANumber;

        // Modulation differences from the modulation start on: a sliding mean of four square
        // roots to the fourth power, and means weighted by the frames' modulation weights.
        const std::int64_t m = last - modulationStart + 1;
        double windowed = notANumber;
        if (m >= 4)
        {
            double sum = 0.0;
            for (std::int64_t k = modulationStart + 3; k <= last; ++k)
            {
                const double s = std::sqrt (frameValues (k - 3, c)[modDiff1]) + std::sqrt (frameValues (k - 2, c)[modDiff1])
                                 + std::sqrt (frameValues (k - 1, c)[modDiff1]) + std::sqrt (frameValues (k, c)[modDiff1]);
                sum += fourth (s / 4.0);
            }
            windowed = std::sqrt (sum / static_cast<double> (m - 3));
        }
        double weightSum = 0.0, weighted1 = 0.0, weighted2 = 0.0;
        for (std::int64_t f = modulationStart; f <= last; ++f)
        {
            const double* v = frameValues (f, c);
            weightSum += v[modWeight];
            weighted1 += v[modWeight] * v[modDiff1];
            weighted2 += v[modWeight] * v[modDiff2];
        }
        const bool weightedValid = weightSum > 0.0 && modulationStart <= last;
        ch[int (Mov::winModDiff1)] = windowed;
        ch[int (Mov::avgModDiff1)] = weightedValid ? weighted1 / weightSum : notANumber;
        ch[int (Mov::avgModDiff2)] = weightedValid ? weighted2 / weightSum : notANumber;

        double squares = 0.0;
        std::int64_t noisy = 0;
        for (std::int64_t f = noiseStart; f <= last; ++f)
        {
            const double nl = frameValues (f, c)[noiseLoudness];
            squares += nl * nl;
            ++noisy;
        }
        ch[int (Mov::rmsNoiseLoud)] = noisy > 0 ? std::sqrt (squares / static_cast<double> (noisy)) : notANumber;

        const double referenceEnergy = channelData (c)[referenceEnergyAt];
        const double differenceEnergy = channelData (c)[differenceEnergyAt];
        grade.nmrDb[c] = ch[int (Mov::totalNmr)];
        if (differenceEnergy == 0.0)
            grade.differenceDb[c] = -std::numeric_limits<double>::infinity();
        else if (referenceEnergy <= 0.0)
            grade.differenceDb[c] = std::numeric_limits<double>::infinity();
        else
            grade.differenceDb[c] = 10.0 * portableLog10 (differenceEnergy / referenceEnergy);

        for (int i = 0; i < movCount; ++i)
            movs[i] += ch[i];
    }
    for (int i = 0; i < movCount; ++i)
        movs[i] /= static_cast<double> (channels);

    // The binaural variables: the largest smoothed detection probability, and the mean steps
    // above threshold of the frames a difference is probably heard in. The steps are summed over
    // those frames only, so that ADB is the average of a distorted block as BS.1387 defines it.
    double smoothed = 0.0;
    double largest = 0.0;
    double stepSum = 0.0;
    std::int64_t heard = 0;
    for (std::int64_t f = first; f <= last; ++f)
    {
        const double* v = binauralValues (f);
        smoothed = 0.9 * smoothed + 0.1 * v[detectProbability];
        largest = std::max (largest, smoothed);
        if (v[detectProbability] > 0.5)
        {
            ++heard;
            stepSum += v[detectSteps];
        }
    }
    movs[int (Mov::mfpd)] = largest;
    movs[int (Mov::adb)] = heard == 0 ? 0.0 : stepSum > 0.0 ? portableLog10 (stepSum / static_cast<double> (heard)) : -0.5;

    std::copy (movs, movs + movCount, grade.movs);
    grade.distortionIndex = peaqNetwork (movs);
    grade.odgRaw = objectiveDifferenceGrade (grade.distortionIndex);

    bool finite = std::isfinite (grade.distortionIndex);
    for (int i = 0; i < movCount; ++i)
        finite = finite && std::isfinite (movs[i]);
    bool identical = true;
    for (std::int32_t c = 0; c < channels; ++c)
        identical = identical && grade.nmrDb[c] < -90.0 && grade.differenceDb[c] < -40.0;

    // An identical pair is decided by its noise and difference alone, which are defined however
    // short or wide the window is; its grade does not wait on variables it does not use.
    if (identical)
    {
        grade.status = WindowStatus::identical;
        grade.odg = 0.0;
    }
    else if (! finite)
    {
        grade.status = WindowStatus::notFinite;
        grade.odg = grade.odgRaw;
    }
    else
    {
        grade.status = WindowStatus::scored;
        grade.odg = grade.odgRaw;
    }
    grade.firstFrame = first;
    grade.lastFrame = last;
    result = grade;
}
} // namespace vantrel::session
