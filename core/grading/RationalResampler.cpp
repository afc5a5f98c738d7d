#include "core/grading/RationalResampler.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <limits>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr double fourPi = 12.566370614359172;
constexpr std::uint32_t largestFactor = 4096;
constexpr std::uint64_t largestPrototype = std::uint64_t { 1 } << 22;

// A ratio the filter can be built from: resampleRatio only makes such ones, but a caller's copy
// is checked again so that no size below can overflow.
bool fitsTogether (const ResampleRatio& r) noexcept
{
    return r.valid == 1 && r.up >= 1 && r.up <= largestFactor && r.down >= 1 && r.down <= largestFactor
           && r.tapsPerPhase >= 1 && r.totalTaps <= largestPrototype
           && r.totalTaps == std::uint64_t { r.up } * r.tapsPerPhase;
}
} // namespace

bool RationalResampler::prepare (const ResampleRatio& newRatio, std::int32_t channelCount) noexcept
{
    ratio = ResampleRatio {};
    channels = 0;
    skip = 0;
    coefficients.reset();
    history.reset();
    pos = 0;
    inputCount = 0;
    outputIndex = 0;

    if (! fitsTogether (newRatio) || channelCount < 1 || channelCount > 2)
        return false;

    const std::uint64_t historySize = std::uint64_t (channelCount) * 2 * newRatio.tapsPerPhase;
    coefficients.reset (new (std::nothrow) double[newRatio.totalTaps]());
    history.reset (new (std::nothrow) double[historySize]());
    if (coefficients == nullptr || history == nullptr)
    {
        coefficients.reset();
        history.reset();
        return false;
    }

    ratio = newRatio;
    channels = channelCount;
    design();

    // The filter delays by (N − 1) / 2 samples at the upsampled rate, i.e. that over `down`
    // output samples.
    const double delay = (static_cast<double> (ratio.totalTaps) - 1.0) / 2.0 / static_cast<double> (ratio.down);
    skip = static_cast<std::int32_t> (delay + 0.5);
    return true;
}

void RationalResampler::design() noexcept
{
    const std::uint64_t n = ratio.totalTaps;
    const double last = static_cast<double> (n) - 1.0;
    const double centre = last / 2.0;
    // 0.45 of the lower of the two rates, in cycles per sample of the upsampled rate.
    const double cutoff = 0.45 / static_cast<double> (std::max (ratio.up, ratio.down));
    // Inserting up − 1 zeros between inputs lowers the level by `up`; the gain restores it.
    const double gain = 2.0 * static_cast<double> (ratio.up) * cutoff;

    for (std::uint64_t i = 0; i < n; ++i)
    {
        const double x = static_cast<double> (i);
        const double m = 2.0 * cutoff * (x - centre);
        const double sinc = m == 0.0 ? 1.0 : portableSin (pi * m) / (pi * m);
        // A single tap (N = 1) has nothing to window.
        const double window = last > 0.0 ? 0.42 - 0.5 * portableCos (twoPi * x / last) + 0.08 * portableCos (fourPi * x / last)
                                         : 1.0;
        coefficients[i / ratio.up + (i % ratio.up) * ratio.tapsPerPhase] = gain * sinc * window;
    }
}

std::int32_t RationalResampler::process (const float* const* input, std::int32_t frames, float* const* output,
                                         std::int64_t most) noexcept
{
    if (channels == 0 || frames < 0)
        return 0;

    const std::int64_t limit = std::clamp<std::int64_t> (most, 0, std::numeric_limits<std::int32_t>::max());

    for (std::int32_t c = 0; c < channels; ++c)
    {
        if (input != nullptr && input[c] == nullptr)
            return 0;
        if (limit > 0 && (output == nullptr || output[c] == nullptr))
            return 0;
    }

    const std::int64_t up = ratio.up;
    const std::int64_t down = ratio.down;
    const std::int32_t taps = static_cast<std::int32_t> (ratio.tapsPerPhase);
    const std::int64_t stride = 2 * std::int64_t { taps };
    std::int32_t written = 0;

    for (std::int32_t j = 0; j < frames; ++j)
    {
        for (std::int32_t c = 0; c < channels; ++c)
        {
            const double x = input != nullptr ? static_cast<double> (input[c][j]) : 0.0;
            double* ring = history.get() + c * stride;
            ring[pos] = x;
            ring[pos + taps] = x;
        }

        // Every output sample whose upsampled position falls on this input frame.
        while (outputIndex * down / up == inputCount)
        {
            if (outputIndex >= skip && written < limit)
            {
                const double* branch = coefficients.get() + (outputIndex * down) % up * taps;

                for (std::int32_t c = 0; c < channels; ++c)
                {
                    // The doubled ring keeps the newest `taps` inputs contiguous, newest last.
                    const double* newest = history.get() + c * stride + pos + taps;
                    double y = 0.0;
                    for (std::int32_t t = 0; t < taps; ++t)
                        y += branch[t] * newest[-t];
                    output[c][written] = static_cast<float> (y);
                }
                ++written;
            }
            ++outputIndex;
        }

        ++inputCount;
        pos = pos + 1 == taps ? 0 : pos + 1;
    }
    return written;
}

void RationalResampler::reset() noexcept
{
    if (history != nullptr)
        std::fill_n (history.get(), std::uint64_t (channels) * 2 * ratio.tapsPerPhase, 0.0);
    pos = 0;
    inputCount = 0;
    outputIndex = 0;
}

void RationalResampler::startAt (std::int64_t inputFrame) noexcept
{
    reset();
    const std::int64_t n = std::max<std::int64_t> (inputFrame, 0);
    inputCount = n;
    // The first output whose upsampled position falls on frame n or later: the outputs passed
    // by a resampler fed every frame before it.
    outputIndex = (n * std::int64_t { ratio.up } + ratio.down - 1) / ratio.down;
}
} // namespace vantrel::session
