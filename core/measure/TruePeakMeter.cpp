#include "core/measure/TruePeakMeter.h"

#include "core/numeric/PeakScan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
// Each output is a float dot product of 32 products, each rounded once and summed in a tree at
// most 32 deep, so its rounding stays far under 2^-16 of the sum of absolute products; the
// absolute term covers underflow at subnormal levels. A window of zeros gives exact zeros.
double outputBound (float windowPeak, double phaseGain) noexcept
{
    if (windowPeak == 0.0f)
        return 0.0;
    return static_cast<double> (windowPeak) * phaseGain * (1.0 + 0x1p-16) + 0x1p-120;
}
} // namespace

bool TruePeakMeter::prepare (double sampleRate, int blockFrames, int channelCount, Readings wanted, Grid grid)
{
    prepared = false;
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || blockFrames < 1 || channelCount < 1 || channelCount > 16
        || (grid != Grid::bs1770 && grid != Grid::ceiling))
        return false;

    factor = static_cast<int> (grid);
    interpolators[0].prepare (factor, tapsPerPhase, 1, PolyphaseResampler::fullBand);
    for (int i = 1; i < channelCount; ++i)
        interpolators[static_cast<size_t> (i)] = interpolators[0];
    for (int i = channelCount; i < 16; ++i)
        interpolators[static_cast<size_t> (i)].clear();

    scratch.assign (static_cast<size_t> (chunkFrames * factor), 0.0f);
    // The bound comes from the kernel as built, so a change of its design cannot make skipping
    // inexact.
    phaseGain = interpolators[0].largestPhaseGain();
    historyPeaks.fill (0.0f);
    readings = wanted;
    channels = channelCount;
    truePeak = samplePeak = blockPeak = 0.0;
    activeChannels = 0;
    prepared = true;
    return true;
}

double TruePeakMeter::flushChannel (int i) noexcept
{
    static const float zeros[tapsPerPhase] = {};
    const float* in[1] = { zeros };
    float* out[1] = { scratch.data() };
    interpolators[static_cast<size_t> (i)].upsample (in, 1, tapsPerPhase, out);
    historyPeaks[static_cast<size_t> (i)] = 0.0f;
    return largestMagnitude (scratch.data(), tapsPerPhase * factor);
}

bool TruePeakMeter::process (const float* const* channelData, int channelCount, int frames) noexcept
{
    if (channelCount < 0 || frames < 0 || ! prepared || channelCount > channels)
        return false;
    if (frames == 0)
        return true;
    if (channelCount > 0)
    {
        if (channelData == nullptr)
            return false;
        for (int j = 0; j < channelCount; ++j)
            if (channelData[j] == nullptr)
                return false;
    }

    double b = 0.0;
    for (int i = channelCount; i < activeChannels; ++i)
        b = std::max (b, flushChannel (i));
    activeChannels = channelCount;

    for (int j = 0; j < channelCount; ++j)
    {
        const float* data = channelData[j];
        const double e = largestMagnitude (data, frames);
        samplePeak = std::max (samplePeak, e);
        b = std::max (b, e);
        for (int start = 0; start < frames; start += skipFrames)
            interpolateChunk (j, data + start, std::min (skipFrames, frames - start),
                              readings == Readings::maximumOnly ? std::max (b, truePeak) : b, b);
    }

    blockPeak = readings == Readings::maximumOnly ? std::numeric_limits<double>::quiet_NaN() : b;
    truePeak = std::max (b, truePeak);
    return true;
}

// A chunk whose every interpolated output is bound to stay at or under `floor` only enters the
// history: nothing is computed that could change b. The floor is the block's peak so far, so
// lastBlockPeak stays exact; where only the maximum is read, it is the running maximum, and most
// of a programme after its loudest moment is skipped.
bool TruePeakMeter::interpolateChunk (int j, const float* data, int frames, double floor, double& b) noexcept
{
    auto& interpolator = interpolators[static_cast<size_t> (j)];
    float& history = historyPeaks[static_cast<size_t> (j)];
    const float peak = largestMagnitude (data, frames);
    const bool skipped = outputBound (std::max (history, peak), phaseGain) <= floor;
    if (skipped)
        interpolator.pushOnly (0, data, frames);
    else
    {
        const float* in[1] = { data };
        float* out[1] = { scratch.data() };
        interpolator.upsample (in, 1, frames, out);
        b = std::max (b, static_cast<double> (largestMagnitude (scratch.data(), frames * factor)));
    }
    // The next window reaches back over the newest rowLength inputs.
    history = frames >= interpolator.rowLength ? peak : interpolator.recentPeak (0);
    return skipped;
}

void TruePeakMeter::updateMax() noexcept
{
    if (! prepared)
        return;
    for (int i = 0; i < channels; ++i)
        truePeak = std::max (truePeak, flushChannel (i));
}

bool TruePeakMeter::prime (const float* const* channelData, int channelCount, int frames) noexcept
{
    if (channelCount < 0 || frames < 0 || ! prepared || channelCount > channels || (channelCount > 0 && channelData == nullptr))
        return false;
    for (int j = 0; j < channelCount; ++j)
        if (channelData[j] == nullptr)
            return false;
    if (frames == 0)
        return true;
    activeChannels = channelCount;
    for (int j = 0; j < channelCount; ++j)
    {
        auto& interpolator = interpolators[static_cast<size_t> (j)];
        interpolator.pushOnly (0, channelData[j], frames);
        historyPeaks[static_cast<size_t> (j)] = interpolator.recentPeak (0);
    }
    return true;
}

bool TruePeakMeter::fold (const TruePeakMeter& later) noexcept
{
    if (! prepared || ! later.prepared || later.channels != channels || later.factor != factor || later.readings != readings)
        return false;
    // Prepared alike, the two interpolators hold stores of the same sizes: the assignment copies
    // into them and allocates nothing.
    for (int i = 0; i < channels; ++i)
        interpolators[static_cast<size_t> (i)] = later.interpolators[static_cast<size_t> (i)];
    historyPeaks = later.historyPeaks;
    activeChannels = later.activeChannels;
    // A NaN never enters either maximum, so the larger of the two is the larger of every value.
    truePeak = std::max (truePeak, later.truePeak);
    samplePeak = std::max (samplePeak, later.samplePeak);
    blockPeak = later.blockPeak;
    return true;
}

void TruePeakMeter::reset() noexcept
{
    for (auto& interpolator : interpolators)
        interpolator.reset();
    historyPeaks.fill (0.0f);
    truePeak = samplePeak = blockPeak = 0.0;
    activeChannels = 0;
}
} // namespace vantrel::session
