#include "core/measure/TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
float largestMagnitude (const float* data, int count) noexcept
{
    float e = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float a = std::fabs (data[i]);
        if (a > e) // a NaN never compares larger, so it is passed over
            e = a;
    }
    return e;
}
} // namespace

bool TruePeakMeter::prepare (double sampleRate, int blockFrames, int channelCount)
{
    prepared = false;
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || blockFrames < 1 || channelCount < 1 || channelCount > 16)
        return false;

    interpolators[0].prepare (factor, tapsPerPhase, 1);
    for (int i = 1; i < channelCount; ++i)
        interpolators[static_cast<size_t> (i)] = interpolators[0];
    for (int i = channelCount; i < 16; ++i)
        interpolators[static_cast<size_t> (i)].clear();

    scratch.assign (static_cast<size_t> (chunkFrames * factor), 0.0f);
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

        auto& interpolator = interpolators[static_cast<size_t> (j)];
        float* out[1] = { scratch.data() };
        for (int start = 0; start < frames; start += chunkFrames)
        {
            const int count = std::min (chunkFrames, frames - start);
            const float* in[1] = { data + start };
            interpolator.upsample (in, 1, count, out);
            b = std::max (b, static_cast<double> (largestMagnitude (scratch.data(), count * factor)));
        }
    }

    blockPeak = b;
    truePeak = std::max (b, truePeak);
    return true;
}

void TruePeakMeter::updateMax() noexcept
{
    if (! prepared)
        return;
    for (int i = 0; i < channels; ++i)
        truePeak = std::max (truePeak, flushChannel (i));
}

void TruePeakMeter::reset() noexcept
{
    for (auto& interpolator : interpolators)
        interpolator.reset();
    truePeak = samplePeak = blockPeak = 0.0;
    activeChannels = 0;
}
} // namespace vantrel::session
