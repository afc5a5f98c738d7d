/*
 * Holds the peaks of a block under a ceiling at the oversampled rate: each piece is upsampled,
 * scaled down wherever its loudest channel exceeds the ceiling, and brought back to the base rate
 * in place. A delay line fed with the same input supplies the output while bypassed. `prepare` has
 * to succeed before `process` does anything; the peak figures and the excess histogram add up over
 * calls until `reset`.
 */
#include "core/engine/PeakCutStage.h"

#include "core/measure/PeakLimiter.h"
#include "core/numeric/PortableMath.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace vantrel::session
{
bool PeakCutStage::prepare (double sampleRate, int maxBlock, int channelCount, int oversamplingFactor, int tapsPerPhase) noexcept
{
    // Zeroed first, so that after a failure on any path below `process` returns at once.
    block = factor = channels = latency = 0;
    if (channelCount < 1 || channelCount > maxChannels)
        return false;
    FirFootprint plan;
    if (! planFirFootprint (sampleRate, maxBlock, channelCount, oversamplingFactor, tapsPerPhase, plan))
        return false;
    try
    {
        if (! PeakLimiter::setup (oversampler, 0, sampleRate, oversamplingFactor, channelCount, tapsPerPhase))
            return false;
        oversampled.assign (plan.oversampledSamples, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (! delay.prepare (channelCount, maxBlock, static_cast<int> (plan.latencyFrames) + 2))
        return false;
    block = maxBlock;
    factor = oversamplingFactor;
    channels = channelCount;
    latency = static_cast<std::int32_t> (plan.latencyFrames);
    reset();
    return true;
}

void PeakCutStage::setSettings (bool bypassed, double newCeilingDb) noexcept
{
    bypass = bypassed ? 1 : 0;
    ceilingDb = newCeilingDb;
    // A ceiling that is not finite switches the cut off, while the peak is still measured.
    cutOn = std::isfinite (newCeilingDb) ? 1 : 0;
    ceiling = cutOn != 0 ? static_cast<float> (portableExp10 (newCeilingDb / 20.0)) : std::numeric_limits<float>::infinity();
}

void PeakCutStage::process (float* const* channelData, int channelCount, int frames) noexcept
{
    if (block < 1 || factor < 1 || channelCount < 1 || frames < 1)
        return;
    const int count = std::min (channelCount, channels);
    std::array<float*, maxChannels> up {};
    const std::int64_t stride = static_cast<std::int64_t> (block) * factor;
    // Channels lie one after another, a full prepared block apart: with block 512 and factor 8,
    // channel 1 starts at sample 4096.
    for (int c = 0; c < count; ++c)
        up[static_cast<std::size_t> (c)] = oversampled.data() + c * stride;

    // Blocks longer than the prepared one are taken a block at a time.
    for (int offset = 0; offset < frames; offset += block)
    {
        const int n = std::min (block, frames - offset);
        std::array<float*, maxChannels> base {};
        for (int c = 0; c < count; ++c)
            base[static_cast<std::size_t> (c)] = channelData[c] + offset;

        // Fed before the block is overwritten, and also while not bypassed, so that its history is
        // current when bypass comes on. Its delay equals the planned latency, which keeps the
        // timing alike on both paths.
        delay.process (base.data(), count, n, latency);
        if (bypass != 0)
        {
            for (int c = 0; c < count; ++c)
                std::copy_n (delay.output (c), n, base[static_cast<std::size_t> (c)]);
            continue;
        }

        if (oversampler.mode != 0 && oversampler.cascade != nullptr)
            oversampler.cascade->upsample (base.data(), count, n, up.data());
        else
            oversampler.resampler.upsample (base.data(), count, n, up.data());

        cutOversampled (up.data(), count, n * factor);
        oversampler.process (up.data(), count, n, base.data());
    }
}

void PeakCutStage::cutOversampled (float* const* up, int count, int samples) noexcept
{
    for (int j = 0; j < samples; ++j)
    {
        float p = 0.0f;
        for (int c = 0; c < count; ++c)
            p = std::max (p, std::fabs (up[c][j]));
        // Taken before the cut, so this is the peak of the incoming signal.
        if (p > highestPeak)
            highestPeak = p;
        if (cutOn == 0)
            continue;
        // Counts oversampled positions, not base-rate frames, and one per position whatever the
        // channel count.
        ++framesExamined;
        if (! (ceiling < p))
            continue;
        // One gain for all channels keeps their balance: with a ceiling of 0.5, peaks of 0.8 and
        // 0.4 are scaled by 0.625 to 0.5 and 0.25.
        const float gain = ceiling / p;
        for (int c = 0; c < count; ++c)
            up[c][j] *= gain;
        ++framesCut;
        const double excess = 20.0 * portableLog10 (std::max (static_cast<double> (p), 1e-12)) - ceilingDb;
        if (excess > largestExcessDb)
            largestExcessDb = excess;
        const double bin = std::trunc (excess / 0.1);
        // Bins are 0.1 dB wide, so an excess of 4.08 dB lands in bin 40, and the last bin gathers
        // everything beyond. Limiting before the cast keeps huge values from overflowing the
        // integer; a rounding result just below 0 goes to bin 0.
        const int k = bin >= histogramBins - 1 ? histogramBins - 1 : (bin > 0.0 ? static_cast<int> (bin) : 0);
        ++excessHistogram[static_cast<std::size_t> (k)];
    }
}

// Clears signal history and figures but leaves the bypass and ceiling settings as they are.
void PeakCutStage::reset() noexcept
{
    oversampler.reset();
    delay.clear();
    std::fill (oversampled.begin(), oversampled.end(), 0.0f);
    highestPeak = 0.0f;
    framesExamined = framesCut = 0;
    largestExcessDb = 0.0;
    excessHistogram = {};
}
} // namespace vantrel::session
