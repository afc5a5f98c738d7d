// The chain's block step and the entry that gathers runs of any length into blocks: one block
// through clean-up, input gain, the 24 equaliser bands, the stereo stage, the peak cut, the glue, the
// saturation, the output gain, the limiter with its bypass switch and the dither, in that order.
#include "core/engine/ProcessingChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace vantrel::session
{
namespace
{
bool on (std::uint8_t flag) noexcept
{
    return flag != 0;
}

void clearFrames (float* trace, int frames) noexcept
{
    if (trace != nullptr)
        std::fill (trace, trace + frames, 0.0f);
}

// The dry rows a delay line gives, one per channel.
std::array<const float*, 16> dryRows (const ChainDelayLine& line, int channels) noexcept
{
    std::array<const float*, 16> rows {};
    for (int c = 0; c < channels && c < 16; ++c)
        rows[(size_t) c] = line.output (c);
    return rows;
}

void copyDry (float* const* channels, const std::array<const float*, 16>& dry, int channelCount, int frames) noexcept
{
    for (int c = 0; c < channelCount; ++c)
        if (dry[(size_t) c] != nullptr)
            std::copy (dry[(size_t) c], dry[(size_t) c] + frames, channels[c]);
}
} // namespace

bool ProcessingChain::process (float* const* io, int channelCount, int frames) noexcept
{
    if (channelCount < 0 || frames < 0 || prepared == 0 || io == nullptr || channelCount != channels || block <= 0)
        return false;
    for (int c = 0; c < channelCount; ++c)
        if (io[c] == nullptr)
            return false;
    error = 0;
    if (frames == 0)
        return true;

    // The caller's frames change places with the buffer's, so each frame comes back one block
    // later, processed: the in-place exchange needs no second buffer.
    float* buffer = mainBuffer.data();
    for (int taken = 0; taken < frames;)
    {
        const int n = std::min (frames - taken, block - position);
        for (int c = 0; c < channelCount; ++c)
            std::swap_ranges (io[c] + taken, io[c] + taken + n, buffer + (size_t) c * (size_t) block + (size_t) position);
        position += n;
        taken += n;
        if (position == block)
        {
            processBlock();
            position = 0;
        }
    }
    return error == 0;
}

bool ProcessingChain::processWithTraces (float* const* io, int channelCount, int frames, TraceTaps& taps) noexcept
{
    taps.position = 0;
    taps.oversampledPosition = 0;
    taps.blocks = 0;
    if (channelCount < 0 || frames < 0 || prepared == 0 || io == nullptr || channelCount != channels || block <= 0)
        return false;

    // Only the blocks that complete in this call write traces.
    const std::int64_t end = (std::int64_t) position + frames;
    const std::int64_t completed = end - end % block;
    const bool frameTrace = taps.glueTrace != nullptr || taps.preLimiterCapture != nullptr || taps.saturationTrace != nullptr;
    const bool limiterTrace = taps.limiterTraceA != nullptr || taps.limiterTraceB != nullptr || taps.limiterTraceC != nullptr;
    if (frameTrace && taps.frameCapacity < completed)
        return false;
    if (limiterTrace && taps.oversampledCapacity < completed * limiterFactor)
        return false;
    if (taps.bandTrace != nullptr && taps.blockCapacity < end / block)
        return false;
    if (on (replayCache) && (taps.glueTrace != nullptr || taps.saturationTrace != nullptr || taps.bandTrace != nullptr))
        return false;
    if (taps.preLimiterCapture != nullptr)
        for (int c = 0; c < channelCount; ++c)
            if (taps.preLimiterCapture[c] == nullptr)
                return false;

    traceTaps = frameTrace || limiterTrace || taps.bandTrace != nullptr ? &taps : nullptr;
    const bool ok = process (io, channelCount, frames);
    traceTaps = nullptr;
    return ok;
}

bool ProcessingChain::feedPreLimiter (const float* const* in, int channelCount, int frames) noexcept
{
    // The recorded blocks of a replayed pass stand in for these stages, so they cannot be fed.
    if (channelCount < 0 || frames < 0 || prepared == 0 || channelCount != channels || block <= 0 || on (replayCache))
        return false;
    if (in != nullptr)
        for (int c = 0; c < channelCount; ++c)
            if (in[c] == nullptr)
                return false;
    error = 0;
    if (frames == 0)
        return true;

    std::array<float*, 16> table {};
    float* buffer = mainBuffer.data();
    for (int c = 0; c < channels && c < 16; ++c)
        table[(size_t) c] = buffer + (size_t) c * (size_t) block;
    for (int taken = 0; taken < frames;)
    {
        const int n = std::min (frames - taken, block - position);
        for (int c = 0; c < channelCount; ++c)
        {
            float* to = table[(size_t) c] + position;
            if (in != nullptr)
                std::copy (in[c] + taken, in[c] + taken + n, to);
            else
                std::fill (to, to + n, 0.0f);
        }
        position += n;
        taken += n;
        if (position < block)
            continue;

        if (on (settingsApplied))
        {
            updateStages();
            settingsApplied = 0;
        }
        rampsAtOnce = 0;
        preLimiterStages (table.data());
        if (on (feedGlue))
            glueStage (table.data(), nullptr);
        if (blockSink != nullptr)
        {
            std::array<const float*, 16> rows {};
            std::copy (table.begin(), table.end(), rows.begin());
            if (! blockSink (sinkContext, rows.data(), channels, block))
                error = 1;
        }
        changed.fill (0);
        switchAtOnce = 0;
        position = 0;
    }
    return error == 0;
}

void ProcessingChain::processBlock() noexcept
{
    std::array<float*, 16> table {};
    float* buffer = mainBuffer.data();
    for (int c = 0; c < channels && c < 16; ++c)
        table[(size_t) c] = buffer + (size_t) c * (size_t) block;
    float* const* rows = table.data();

    if (on (settingsApplied))
    {
        updateStages();
        settingsApplied = 0;
    }
    rampsAtOnce = 0;

    stagesBeforeOutputGain (rows);
    TraceTaps* taps = traceTaps;
    if (taps != nullptr && taps->preLimiterCapture != nullptr)
        for (int c = 0; c < channels; ++c)
            std::copy (rows[c], rows[c] + block, taps->preLimiterCapture[c] + taps->position);

    gainRamp (rows, channels, block, secondGainRamp);
    limiterStage (rows);
    if (on (layout.dither) && ! on (stages.ditherBypassed))
        if (! ditherBlock (dither, rows, channels, block))
            error = 1;

    if (taps != nullptr)
    {
        taps->position += block;
        taps->oversampledPosition += block * limiterFactor;
        taps->blocks += 1;
    }
    framesThisPass += block;
    changed.fill (0);
    switchAtOnce = 0;
}

void ProcessingChain::stagesBeforeOutputGain (float* const* rows) noexcept
{
    // A replayed pass takes the recorded pre-limiter signal and skips every stage before the
    // limiter; only the output gain, the limiter and the dither follow the cache.
    if (on (replayCache))
    {
        replayBlock (rows);
        return;
    }
    TraceTaps* taps = traceTaps;
    const auto at = [&] (float* trace) { return taps != nullptr && trace != nullptr ? trace + taps->position : nullptr; };
    preLimiterStages (rows);
    glueStage (rows, taps != nullptr ? at (taps->glueTrace) : nullptr);
    saturationStage (rows, taps != nullptr ? at (taps->saturationTrace) : nullptr);
}

void ProcessingChain::replayBlock (float* const* rows) noexcept
{
    const bool shortOfFrames = cacheReadPos + block > cacheFrames;
    for (int c = 0; c < channels; ++c)
    {
        const float* from = cacheChannels[(size_t) c];
        if (shortOfFrames || from == nullptr)
            std::fill (rows[c], rows[c] + block, 0.0f);
        else
            std::copy (from + cacheReadPos, from + cacheReadPos + block, rows[c]);
        if (from == nullptr)
            error = 1;
    }
    if (shortOfFrames)
        error = 1;
    cacheReadPos += block;
}

void ProcessingChain::stagePreLimiterCache (const float* const* capture, std::int64_t frames) noexcept
{
    stagedChannels = {};
    stagedFrames = 0;
    if (capture == nullptr || frames <= 0 || channels < 1)
        return;
    for (int c = 0; c < channels && c < 16; ++c)
    {
        if (capture[c] == nullptr)
        {
            stagedChannels = {};
            return;
        }
        stagedChannels[(size_t) c] = capture[c];
    }
    stagedFrames = frames;
}

void ProcessingChain::preLimiterStages (float* const* rows) noexcept
{
    // Clean-up: a sample whose exponent bits are all ones (NaN or infinity) becomes 0 and is
    // counted, and everything is held to ±1e6 so that no stage meets an absurd level.
    for (int c = 0; c < channels; ++c)
    {
        float* x = rows[c];
        std::uint64_t bad = 0;
        for (int i = 0; i < block; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, x + i, sizeof bits);
            if ((bits & 0x7f800000u) == 0x7f800000u)
            {
                x[i] = 0.0f;
                ++bad;
            }
            x[i] = std::clamp (x[i], -1000000.0f, 1000000.0f);
        }
        nonFiniteCount += bad;
    }

    gainRamp (rows, channels, block, inputGainRamp);

    // The 24 equaliser bands. A bypassed equaliser is skipped; on the block its bypass arrives
    // the bank restarts once, so that releasing it later resumes from cleared states.
    if (bandBank != nullptr)
    {
        if (on (stages.bandsBypassed))
        {
            if (on (changed[(size_t) ChainStage::bands]))
            {
                bandBank->reset();
                bandBank->apply (stages.bands);
            }
        }
        else
        {
            if (! bandBank->process (rows, channels, block))
                error = 1;
            if (traceTaps != nullptr && traceTaps->bandTrace != nullptr)
                bandBank->dynamicGains (std::span<float, bandCount * bandSlotCount> (traceTaps->bandTrace + (size_t) traceTaps->blocks * bandCount * bandSlotCount,
                                                                                     bandCount * bandSlotCount));
        }
    }

    if (on (layout.monoBassA) || on (layout.monoBassB))
        if (! monoBass.process (rows, channels, block))
            error = 1;

    if (on (layout.truePeak))
        peakCut.process (rows, channels, block);
}

void ProcessingChain::glueStage (float* const* rows, float* trace) noexcept
{
    if (! on (layout.glue))
    {
        clearFrames (trace, block);
        return;
    }
    glueDelay.process (rows, channels, block, glue.prepared != 0 ? glue.latency() : 0);

    // The key high-pass: one transposed direct-form II section per channel, double coefficients
    // over float states, into the key buffer; the audio itself is left as it is.
    std::array<const float*, 16> key {};
    const bool keyed = layout.hpfHz > 0.0 && hpfBuffer.length() >= (std::uint64_t) channels * (std::uint64_t) block;
    if (keyed)
    {
        float* keyBuffer = hpfBuffer.data();
        for (int c = 0; c < channels; ++c)
        {
            const BiquadSection& s = hpf[(size_t) c].section;
            float s1 = hpf[(size_t) c].states[0];
            float s2 = hpf[(size_t) c].states[1];
            float* out = keyBuffer + (size_t) c * (size_t) block;
            for (int i = 0; i < block; ++i)
            {
                const double x = rows[c][i];
                const double y = s.b0 * x + s1;
                s1 = static_cast<float> (s.b1 * x - s.a1 * y + s2);
                s2 = static_cast<float> (s.b2 * x - s.a2 * y);
                out[i] = static_cast<float> (y);
            }
            if (! std::isfinite (s1) || ! std::isfinite (s2))
                s1 = s2 = 0.0f;
            if (std::fabs (s1) < 1e-15f)
                s1 = 0.0f;
            if (std::fabs (s2) < 1e-15f)
                s2 = 0.0f;
            hpf[(size_t) c].states = { s1, s2 };
            key[(size_t) c] = out;
        }
    }

    if (! glue.process (rows, channels, block, keyed ? key.data() : nullptr, keyed ? channels : 0, trace, trace != nullptr ? block : 0))
        error = 1;
    mixGlue (rows);
}

void ProcessingChain::saturationStage (float* const* rows, float* trace) noexcept
{
    if (! on (layout.saturation))
    {
        clearFrames (trace, block);
        return;
    }
    saturationDelay.process (rows, channels, block, saturationLatency);
    if (on (changed[(size_t) ChainStage::saturation]))
        if (saturationFade.change (on (stages.saturationBypassed), on (switchAtOnce), tenMs))
            shaper.reset();

    const auto dry = dryRows (saturationDelay, channels);
    if (saturationFade.state == CrossfadeState::off)
    {
        copyDry (rows, dry, channels, block);
    }
    else
    {
        if (! shaper.process (rows, channels, block))
            error = 1;
        if (saturationFade.state == CrossfadeState::on)
        {
            recordSaturationBlock (rows, trace);
            return;
        }
        saturationFade.advance (rows, dry.data(), channels, block, tenMs, saturationWindow);
    }
    clearFrames (trace, block);
}

void ProcessingChain::limiterStage (float* const* rows) noexcept
{
    // The limiter's three traces of this block, when the pass asks for them: gain in dB, peak
    // before the cut and cut depth in dB, one value per oversampled frame.
    const std::int64_t traceValues = (std::int64_t) limiterFactor * block;
    std::array<float*, 3> linked {};
    if (traceTaps != nullptr)
    {
        const auto at = [&] (float* trace) { return trace != nullptr ? trace + traceTaps->oversampledPosition : nullptr; };
        linked = { at (traceTaps->limiterTraceA), at (traceTaps->limiterTraceB), at (traceTaps->limiterTraceC) };
    }
    const auto clearLinked = [&] {
        for (float* trace : linked)
            if (trace != nullptr)
                std::fill (trace, trace + traceValues, 0.0f);
    };
    if (! on (layout.limiter))
    {
        clearLinked();
        return;
    }
    limiterDelay.process (rows, channels, block, limiterLatency);
    if (on (changed[(size_t) ChainStage::limiter]))
        if (limiterFade.change (on (stages.limiterBypassed), on (switchAtOnce), tenMs))
            limiter.reset();

    const auto dry = dryRows (limiterDelay, channels);
    if (limiterFade.state == CrossfadeState::off)
    {
        copyDry (rows, dry, channels, block);
        clearLinked();
        return;
    }
    // The level statistics, when attached, take the peak trace: the pass's own, or else their
    // side buffer's.
    LimiterTraces traces { linked[0], linked[1], traceValues, linked[2] };
    const bool statistics = traceStatistics != nullptr && traceValues > 0
                            && (traces.peak != nullptr || (std::int64_t) traceStatistics->side.size() >= traceValues);
    if (statistics && traces.peak == nullptr)
        traces.peak = traceStatistics->side.data();
    if (! limiter.process (rows, channels, block, traces))
        error = 1;
    else if (statistics)
        traceStatistics->add (traces.peak, traceValues);
    if (limiterFade.state != CrossfadeState::on)
        limiterFade.advance (rows, dry.data(), channels, block, tenMs, limiterWindow);
}
} // namespace vantrel::session
