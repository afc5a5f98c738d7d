/*
 * Measures band peaks and energies per section of a signal and reads them back per sliding window.
 * Frames are oversampled four times in chunks, then either run through the band split at once or
 * written out for other threads to split. prepare must succeed first; flush then pushes out the
 * interpolators' delay, closes the last section and bars further frames. Refusals and errors are
 * counted along the way, and failureKind turns the counters into one verdict.
 */
#include "core/chain/LevelStatistics.h"

#include "core/numeric/ZeroedArray.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <new>

// The level sections of `LevelStatistics`: the delivery statistics' per-section band levels.
namespace vantrel::session
{
namespace
{
constexpr int factor = 4;
constexpr int tapsPerPhase = 32;
constexpr std::int32_t chunkFrames = 1024; // 4096 oversampled samples: one work buffer per channel
constexpr std::int64_t workPerChannel = 4096;
} // namespace

bool LevelStatistics::prepare (double rate, std::int32_t channelCount, std::int64_t sourceFrames) noexcept
{
    // Cleared first and set last, so a failed preparation leaves the object inactive and process
    // refuses frames.
    active = 0;
    flushed = 0;
    const BandMeterFootprint f = planBandMeterFootprint (rate, channelCount, sourceFrames, setup);
    if (! f.ok)
        return false;
    if (! allocateZeroed (sectionRows, f.bandValues) || ! allocateZeroed (sectionValues, f.hops)
        || ! allocateZeroed (work, f.channelScratch))
        return false;
    // The function is noexcept, so an allocation failure escaping from here would end the program.
    try
    {
        if (! interpolators.prepare (factor, tapsPerPhase, channelCount))
            return false;
    }
    catch (const std::bad_alloc&)
    {
        interpolators.clear();
        return false;
    }

    sampleRate = rate;
    channels = channelCount;
    sectionFrames = f.hopFrames;
    windowSections = setup.blockHops;
    sectionCount = static_cast<std::int64_t> (f.hops);
    // The split sees oversampled data, so its filters are designed for four times the source rate.
    designBandSplit (split, factor * rate, channelCount, setup.bandEdgesHz);
    split.sectionFrames = sectionFrames;
    // The split borrows these arrays, which this object owns. They must be set again whenever the
    // arrays are reallocated.
    split.rows = sectionRows.get();
    split.rowSamples = sectionValues.get();
    split.rowCapacity = sectionCount;
    split.reset();
    interpolatorErrors = 0;
    droppedFrames = 0;
    framesCounted = 0;
    active = 1;
    return true;
}

bool LevelStatistics::process (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frameCount) noexcept
{
    return oversampleChunks (channelPointers, channelCount, frameCount, nullptr, 0);
}

bool LevelStatistics::oversampleInto (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frameCount,
                                      float* into, std::int64_t stride) noexcept
{
    if (frameCount == 0 && active != 0)
        return true;
    // Dividing the stride avoids an overflow that multiplying the frame count could cause: a
    // stride of 4096 admits 1024 frames.
    if (into == nullptr || channelCount != channels || stride / factor < frameCount)
    {
        if (frameCount > 0)
            droppedFrames += frameCount;
        return false;
    }
    return oversampleChunks (channelPointers, channelCount, frameCount, into, stride);
}

bool LevelStatistics::oversampleChunks (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frameCount,
                                        float* into, std::int64_t stride) noexcept
{
    if (frameCount == 0 && active != 0)
        return true;
    bool usable = active != 0 && flushed == 0 && channelCount >= 1 && channelCount <= channels && frameCount > 0
                  && channelPointers != nullptr;
    // The usable test in the loop condition keeps a null pointer table or an excessive channel
    // count from being indexed.
    for (std::int32_t k = 0; usable && k < channelCount; ++k)
        usable = channelPointers[k] != nullptr;
    if (! usable)
    {
        // A refused call is dropped whole, and a negative count adds nothing to the tally.
        if (frameCount > 0)
            droppedFrames += frameCount;
        return false;
    }

    // The interpolators keep a history per channel and give every frame the same four values
    // however the frames are cut, so the chunks written out need not fall where the split's own
    // chunks fall.
    for (std::int64_t done = 0; done < frameCount;)
    {
        // 2500 frames are cut into chunks of 1024, 1024 and 452.
        const auto n = static_cast<std::int32_t> (std::min<std::int64_t> (chunkFrames, frameCount - done));
        const float* in[16] {};
        float* out[16] {};
        for (std::int32_t k = 0; k < channelCount; ++k)
        {
            in[k] = channelPointers[k] + done;
            // The work buffer is overwritten by the next chunk, so the split below must consume it
            // first. Caller memory is filled contiguously, hence the offset of four values per
            // frame done.
            out[k] = into != nullptr ? into + stride * k + factor * done : work.get() + workPerChannel * k;
        }
        // An interpolator error does not stop the run; it shows up later in failureKind.
        if (interpolators.upsample (in, channelCount, n, out) != n)
            ++interpolatorErrors;
        if (into == nullptr)
            multibandEnergy (split, work.get(), factor * n, channelCount, -1);
        // Counted in both output modes, because flush derives the samples still owed from it.
        framesCounted += n;
        done += n;
    }
    return true;
}

void LevelStatistics::takeShares (const MultibandCounters& reached, std::uint64_t failures) noexcept
{
    // flush and windowCount read the split's counters, so a team has to hand over its shares
    // before either is called.
    takeMultibandShares (split, reached, failures);
}

void LevelStatistics::closeSection() noexcept
{
    split.closeSection();
}

void LevelStatistics::flush() noexcept
{
    if (active == 0 || flushed != 0)
        return;
    // Set before the tail is pushed, so a second call does nothing and later frames are refused.
    flushed = 1;

    // The interpolators hold the last frames in their delay: silence pushes them out, and the
    // band split counts just as many samples as make every frame taken four.
    static constexpr float silence[tapsPerPhase] {};
    const float* in[16] {};
    float* out[16] {};
    for (std::int32_t k = 0; k < channels; ++k)
    {
        in[k] = silence;
        out[k] = work.get() + workPerChannel * k;
    }
    interpolators.upsample (in, channels, tapsPerPhase, out);
    // After 1000 frames 4000 samples are due; if the split has counted 3936, 64 of the 128 tail
    // samples still count.
    const std::int64_t owed = std::max<std::int64_t> (0, factor * framesCounted - split.countedSamples);
    multibandEnergy (split, work.get(), factor * tapsPerPhase, channels, owed);
    // Skipping an empty section avoids storing a row without samples.
    if (split.sectionSamples > 0)
        closeSection();
}

std::int64_t LevelStatistics::windowCount() const noexcept
{
    if (active == 0 || windowSections < 1)
        return 0;
    // Windows advance by one section and overlap: 10 stored sections with 4 per window make 7
    // windows, while 3 sections make none.
    return std::max<std::int64_t> (0, split.rowsStored - windowSections + 1);
}

double LevelStatistics::windowPeak (std::int64_t row, std::int32_t band) const noexcept
{
    if (band < 0 || band > 4 || row < 0 || row >= windowCount())
        return 0.0;
    double peak = 0.0;
    for (std::int64_t s = row; s < row + windowSections; ++s)
        peak = std::max (peak, sectionRows[static_cast<std::size_t> (10 * s + 2 * band)]);
    // Rows hold five pairs of peak and energy, so section 2, band index 3 has its peak at 26 and
    // its energy at 27.
    return peak;
}

double LevelStatistics::windowMeanSquare (std::int64_t row, std::int32_t band) const noexcept
{
    if (band < 0 || band > 4 || row < 0 || row >= windowCount())
        return 0.0;
    double energy = 0.0;
    double samples = 0.0;
    for (std::int64_t s = row; s < row + windowSections; ++s)
    {
        energy += sectionRows[static_cast<std::size_t> (10 * s + 2 * band + 1)];
        samples += sectionValues[static_cast<std::size_t> (s)];
    }
    // Dividing the sums weights sections by length, which matters for a short last one: energies 8
    // over 400 samples and 1 over 100 give 9 / 500 = 0.018, not the 0.015 of averaged means.
    return samples > 0.0 ? energy / samples : 0.0;
}

LevelStatistics::Failure LevelStatistics::failureKind() const noexcept
{
    // Tested first, since the other counters mean nothing without a successful prepare. After that
    // the order decides which of several failures is reported.
    if (active == 0)
        return notActive;
    if (split.droppedRows > 0)
        return sectionsDropped;
    if (split.failures > 0 || interpolatorErrors > 0)
        return bandValuesNotFinite;
    if (droppedFrames > 0)
        return framesDropped;
    return noFailure;
}
} // namespace vantrel::session
