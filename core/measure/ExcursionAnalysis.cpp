/*
 * Finds the runs in which an oversampled signal rises above a threshold and gathers their length,
 * strength and likely frequency. With the settings filled in, prepareExcursions sizes the buffers,
 * feedExcursions takes audio in blocks, and finishExcursions drains the resamplers and closes a
 * run still open; resetExcursions starts again with the same set-up. Audio is upsampled channel by
 * channel into one planar buffer and reduced to the largest channel magnitude per frame, so a run
 * belongs to all channels together. The state lives in the ExcursionAnalysis record, so a run can
 * go on from one block to the next.
 */
#include "core/measure/ExcursionAnalysis.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::session
{
namespace
{
// The oversampler's group delay: these first oversampled frames after a reset hold no signal
// yet and are not analysed, which also lines the run indices up with the source's time.
constexpr std::int64_t warmupFrames = 63;
// The zero frames that push the delayed tail of the signal out of each oversampler at the end.
constexpr int flushFrames = 32;
// The most oversampled frames that finishExcursions analyses from the flushed tail.
constexpr std::int64_t tailAllowance = 128;

bool isNonFiniteBits (float x) noexcept
{
    // An exponent of all ones marks an infinity or a NaN: 0x7f800000 is infinity, 0x7f7fffff the
    // largest finite float.
    std::uint32_t bits = 0;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}

void closeExcursionRun (ExcursionAnalysis& a, bool final) noexcept
{
    // The length runs from the first to the last frame above the threshold. Quiet frames bridged
    // inside count, those after the last one do not.
    const std::int64_t length = a.openLast - a.openStart + 1;
    if (a.runCount < a.settings.maxStoredRuns)
        a.runs[static_cast<std::size_t> (a.runCount)] = { a.openStart, length, a.openAboveCount, a.openPeak, a.openDose, final };
    // Counted even when `runs` is full, so runCount can exceed the number stored; a reader must
    // stop at the smaller of the two.
    ++a.runCount;

    const double oversampledRate = a.sampleRate * excursionOversampling;
    // Bins are 1/32 ms wide, so a run of 2.5 ms falls in bin 80. The last bin, 2047, also takes
    // the runs of 64 ms and longer.
    const double bin = std::floor (((static_cast<double> (length) * 1000.0) / oversampledRate) * 32.0);
    a.durationHistogram[static_cast<std::size_t> (std::clamp (bin, 0.0, 2047.0))] += 1;

    // The first bound that is not below the length decides, so a run exactly on a bound belongs to
    // the shorter class. Class 4 takes what is longer than all four bounds.
    std::size_t k = 4;
    for (std::size_t b = 0; b < 4; ++b)
        if (length <= a.classBounds[b])
        {
            k = b;
            break;
        }
    a.classCount[k] += 1;
    a.classDose[k] += a.openDose;

    const double t = static_cast<double> (length) / oversampledRate;
    if (t > 0.0 && a.openPeak > a.thresholdLinear && a.openPeak > 0.0)
    {
        // A sine of this peak whose crest, taken as a parabola, stays above the threshold for t.
        double f = std::sqrt ((a.openPeak - a.thresholdLinear) * 8.0 / (a.openPeak * t * t)) / 6.283185307179586;
        if (! std::isfinite (f))
            f = 0.0;
        if (f > 0.0)
        {
            // Bands are a third of an octave wide from 20 Hz, with lower and higher values put in
            // the end bands. A peak of 1.0 over a threshold of 0.5 for 1 ms gives sqrt (0.5 * 8 /
            // 0.000001) = 2000 rad/s, about 318 Hz, and log2 (318 / 20) * 3 is about 11.98, so
            // band 11.
            const double band = std::clamp (std::floor (portableLog2 (f / 20.0) * 3.0), 0.0, 29.0);
            a.crestCount[static_cast<std::size_t> (band)] += 1;
            a.crestDose[static_cast<std::size_t> (band)] += a.openDose;
        }
    }
    a.open = false;
}

/** The largest channel magnitude of oversampled frame `i`, NaNs and infinities as 0, counting
    each channel above the threshold. */
template <int channels>
double framePeak (ExcursionAnalysis& a, const float* oversampled, int i, int count, double threshold) noexcept
{
    double peak = 0.0;
    const int n = channels > 0 ? channels : count;
    for (int c = 0; c < n; ++c)
    {
        // Each channel has its own stretch of 4096 floats, the same stride that feedExcursions and
        // finishExcursions write with.
        const double v = oversampled[static_cast<std::size_t> (c) * 4096 + static_cast<std::size_t> (i)];
        const double m = std::isfinite (v) ? std::fabs (v) : 0.0;
        if (m > threshold)
            a.aboveByChannel[static_cast<std::size_t> (c)] += 1;
        peak = std::max (peak, m);
    }
    return peak;
}

/** The frames of the oversampled buffer in order. The state the loop moves on every frame is
    held in locals and stored back at the end, so that the stores into the histograms, which
    the compiler cannot tell apart from the record's other counters, do not reload it. */
template <int channels>
void analyseFrames (ExcursionAnalysis& a, int n, int count) noexcept
{
    const float* oversampled = a.oversampled.data();
    const double threshold = a.thresholdLinear;
    const std::int64_t end = a.framesConsumed * excursionOversampling + tailAllowance;
    // Only values that closeExcursionRun does not use may be held in locals. The open run's fields
    // are updated in the record, because it reads them there.
    std::int64_t done = a.oversampledDone;
    std::int64_t warmup = a.warmup;
    double reconstructed = a.reconstructedPeak;
    double previous = a.previousMax, beforePrevious = a.previousPreviousMax;
    bool havePrevious = a.havePrevious;
    for (int i = 0; i < n; ++i)
    {
        const double peak = framePeak<channels> (a, oversampled, i, count, threshold);

        if (warmup < warmupFrames)
        {
            ++warmup;
            continue;
        }
        if (done >= end)
            break;

        reconstructed = std::max (reconstructed, peak);

        // The frame before this one is a local peak when it rose above its predecessor and is not
        // exceeded now. The strict test on one side counts a flat top once, at its first frame.
        if (havePrevious && previous > beforePrevious && previous >= peak && previous > 0.0)
        {
            // Bins are 0.05 dB wide and run downwards from +12 dB, so louder peaks have lower
            // numbers. A peak of 0.5 is about -6.02 dB, and 18.02 / 0.05 puts it in bin 360.
            const double bin = std::floor ((12.0 - 20.0 * portableLog10 (previous)) / 0.05);
            a.ceilingHistogram[static_cast<std::size_t> (std::clamp (bin, 0.0, 2239.0))] += 1;
            ++a.ceilingTotal;
        }
        beforePrevious = previous;
        previous = peak;
        havePrevious = true;

        const double excess = peak - threshold;
        if (excess > 0.0)
        {
            ++a.aboveCount;
            // The dose is the linear excess summed over oversampled frames, not a value in dB.
            a.totalDose += excess;
            a.maxExcess = std::max (a.maxExcess, excess);
            if (! a.open)
            {
                a.open = true;
                a.openStart = done;
                a.openAboveCount = 0;
                a.openPeak = 0.0;
                a.openDose = 0.0;
            }
            ++a.openAboveCount;
            a.openLast = done;
            a.openDose += excess;
            a.openPeak = std::max (a.openPeak, peak);
        }
        else if (a.open && done - a.openLast > a.mergeFrames)
        {
            // With mergeFrames at 10 and the last loud frame at 100, quiet frames 101 to 110 are
            // bridged and frame 111, if quiet too, closes the run. With 0 the first quiet frame
            // closes it.
            closeExcursionRun (a, false);
        }
        ++done;
    }
    a.oversampledDone = done;
    a.warmup = warmup;
    a.reconstructedPeak = reconstructed;
    a.previousMax = previous;
    a.previousPreviousMax = beforePrevious;
    a.havePrevious = havePrevious;
}

void analyseOversampled (ExcursionAnalysis& a, int n, int channels) noexcept
{
    if (channels == 1)
        analyseFrames<1> (a, n, channels);
    else if (channels == 2)
        analyseFrames<2> (a, n, channels);
    else
        analyseFrames<0> (a, n, channels);
}
} // namespace

ExcursionSizes excursionSettingsValid (double rate, int channels, const ExcursionSettings& s) noexcept
{
    const auto& b = s.classBoundsMs;
    // The tests are written as what must hold, so a NaN in the rate or the settings fails them and
    // is refused.
    const bool ok = rate >= 8000.0 && rate <= 768000.0 && channels >= 1 && channels <= 16
                    && s.thresholdDbTp >= -200.0 && s.thresholdDbTp <= 200.0 && s.mergeMs >= 0.0
                    && s.mergeMs <= 1000.0 && s.maxStoredRuns >= 0 && b[0] > 0.0 && b[0] < b[1] && b[1] < b[2]
                    && b[2] < b[3] && b[3] <= 1000.0;
    if (! ok)
        return {};
    // The 4096 floats per channel must hold a whole oversampled chunk; a larger chunk or factor
    // needs a larger stride here and wherever the buffer is indexed.
    return { true, s.maxStoredRuns, static_cast<std::int64_t> (channels) * 4096, channels };
}

bool prepareExcursions (ExcursionAnalysis& a, double rate, int channels)
{
    // Cleared first, so after a failed call feedExcursions refuses audio instead of using a
    // half-built record.
    a.prepared = false;
    a.finished = false;
    const ExcursionSizes sizes = excursionSettingsValid (rate, channels, a.settings);
    if (! sizes.ok)
        return false;

    // Amplitude ratio from decibels: 0 dB gives 1.0 and -20 dB gives 0.1.
    const double linear = portableExp10 (a.settings.thresholdDbTp / 20.0);
    if (! std::isfinite (linear))
        return false;

    a.maxChannels = channels;
    a.sampleRate = rate;
    a.thresholdLinear = linear;
    const double oversampledRate = excursionOversampling * rate;
    // Times become whole oversampled frames here, so the analysis compares integers and gives the
    // same runs however the audio is split.
    a.mergeFrames = std::max (std::llrint (oversampledRate * a.settings.mergeMs / 1000.0), 0ll);
    for (std::size_t k = 0; k < 4; ++k)
        a.classBounds[k] = std::llrint (oversampledRate * a.settings.classBoundsMs[k] / 1000.0);

    // The slots are made in advance because closeExcursionRun is noexcept and writes by index,
    // without growing the vector.
    a.runs.assign (static_cast<std::size_t> (sizes.maxStoredRuns), ExcursionRun {});
    a.oversampled.assign (static_cast<std::size_t> (sizes.oversampledFloats), 0.0f);
    a.resamplers.assign (static_cast<std::size_t> (channels), PolyphaseResampler {});
    // Excursions are read as the true-peak meter reads peaks, over the whole band.
    for (auto& r : a.resamplers)
        if (! r.prepare (excursionOversampling, 32, 1, PolyphaseResampler::fullBand))
            return false;

    a.prepared = true;
    resetExcursions (a);
    return true;
}

void resetExcursions (ExcursionAnalysis& a) noexcept
{
    a.finished = false;
    // With 0 the next feed may choose its channel count again, up to maxChannels. Old entries stay
    // in `runs`, but a runCount of 0 marks them as stale.
    a.channels = 0;
    a.framesConsumed = a.oversampledDone = a.warmup = a.runCount = a.aboveCount = 0;
    a.aboveByChannel.fill (0);
    a.totalDose = a.maxExcess = a.reconstructedPeak = a.samplePeak = 0.0;
    a.nonFiniteSamples = 0;
    a.firstNonFiniteAt = -1;
    a.open = false;
    a.openStart = a.openLast = a.openAboveCount = 0;
    a.openPeak = a.openDose = 0.0;
    a.previousMax = a.previousPreviousMax = 0.0;
    a.havePrevious = false;
    a.classCount.fill (0);
    a.classDose.fill (0.0);
    a.durationHistogram.fill (0);
    a.ceilingHistogram.fill (0);
    a.ceilingTotal = 0;
    a.crestCount.fill (0);
    a.crestDose.fill (0.0);
    for (auto& r : a.resamplers)
        r.reset();
}

bool feedExcursions (ExcursionAnalysis& a, const float* const* channelData, int count, std::int64_t frames) noexcept
{
    // The arguments are checked before the record changes, so a refused block leaves the analysis
    // as it was.
    if (! a.prepared || a.finished || count < 1 || count > a.maxChannels || channelData == nullptr || frames < 0)
        return false;
    for (int c = 0; c < count; ++c)
        if (channelData[c] == nullptr)
            return false;
    if (a.channels != 0 && count != a.channels)
        return false;
    // The first accepted block fixes the channel count until the next reset, even if it has no
    // frames.
    a.channels = count;

    for (std::int64_t done = 0; done < frames;)
    {
        const int chunk = static_cast<int> (std::min<std::int64_t> (excursionChunkFrames, frames - done));
        for (int c = 0; c < count; ++c)
        {
            const float* in = channelData[c] + done;
            float* slot = a.oversampled.data() + static_cast<std::size_t> (c) * 4096;
            a.resamplers[static_cast<std::size_t> (c)].upsample (&in, 1, chunk, &slot);
        }
        for (int k = 0; k < chunk; ++k)
            for (int c = 0; c < count; ++c)
            {
                const float x = channelData[c][done + k];
                if (isNonFiniteBits (x))
                {
                    // Counts samples, not frames, and stops at the largest value instead of
                    // wrapping to 0.
                    if (a.nonFiniteSamples != UINT64_MAX)
                        ++a.nonFiniteSamples;
                    // Frames are the outer loop, so this is the earliest bad frame in any channel,
                    // counted from the start of the source. It needs framesConsumed as it was
                    // before this chunk.
                    if (a.firstNonFiniteAt < 0)
                        a.firstNonFiniteAt = a.framesConsumed + k;
                }
                else
                {
                    a.samplePeak = std::max (a.samplePeak, static_cast<double> (std::fabs (x)));
                }
            }
        // Must come before the analysis, which works out its end from framesConsumed.
        a.framesConsumed += chunk;
        analyseOversampled (a, excursionOversampling * chunk, count);
        done += chunk;
    }
    return true;
}

void finishExcursions (ExcursionAnalysis& a) noexcept
{
    if (! a.prepared || a.finished)
        return;
    const std::array<float, flushFrames> zeros {};
    const int channels = a.channels;
    for (int c = 0; c < channels; ++c)
    {
        const float* in = zeros.data();
        float* slot = a.oversampled.data() + static_cast<std::size_t> (c) * 4096;
        a.resamplers[static_cast<std::size_t> (c)].upsample (&in, 1, flushFrames, &slot);
    }
    // Skipping the warm-up leaves oversampledDone 63 frames behind the input once enough audio was
    // fed, so the tail is then 63 frames and the analysis ends level with the source.
    const std::int64_t tail = std::min (a.framesConsumed * excursionOversampling - a.oversampledDone, tailAllowance);
    if (tail > 0 && channels > 0)
        analyseOversampled (a, static_cast<int> (tail), channels);
    // Marked as final because the signal ended before a long enough quiet gap could close the run.
    if (a.open)
        closeExcursionRun (a, true);
    a.finished = true;
}

double ceilingDensity (const ExcursionAnalysis& a, double rangeDb, double withinDb) noexcept
{
    // A result of -1 means there is no answer; the negated tests also catch NaN arguments.
    if (! (withinDb > 0.0) || ! (rangeDb > 0.0) || a.ceilingTotal <= 0)
        return -1.0;
    constexpr std::size_t bins = 2240;
    std::size_t first = 0;
    while (first < bins && a.ceilingHistogram[first] == 0)
        ++first;
    if (first == bins)
        return -1.0;
    // There are 20 bins to a decibel, counted from the loudest filled bin. With withinDb 1 and
    // rangeDb 10, `within` covers 20 bins and `total` 201, as its far end is included.
    const auto c = static_cast<std::size_t> (std::ceil (std::min (withinDb * 20.0, 2240.0)));
    const auto d = static_cast<std::size_t> (std::floor (std::min (rangeDb * 20.0, 2240.0)));
    double total = 0.0;
    double within = 0.0;
    for (std::size_t i = first; i < bins && i <= first + d; ++i)
        total += static_cast<double> (a.ceilingHistogram[i]);
    for (std::size_t i = first; i < bins && i < first + c; ++i)
        within += static_cast<double> (a.ceilingHistogram[i]);
    // The total holds at least the peaks of the first filled bin, so it is not 0. The result is a
    // share from 0 to 1 as long as withinDb is not above rangeDb.
    return within / total;
}
} // namespace vantrel::session
