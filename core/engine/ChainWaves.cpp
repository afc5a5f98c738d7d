// The chain's blocks with the limiter's work shared by a team: the stages before the limiter run
// in order over a wave of blocks, the team limits the wave at once, and the dither and the
// hand-back of each block follow in order, so the frames come back as `process` gives them.
#include "core/engine/ProcessingChain.h"

#include "core/measure/LimiterWaves.h"
#include "core/numeric/WorkerTeam.h"

#include <algorithm>
#include <array>

namespace vantrel::session
{
namespace
{
bool on (std::uint8_t flag) noexcept
{
    return flag != 0;
}
} // namespace

bool ProcessingChain::wavesServe (const LimiterWaves& waves, const WorkerTeam* team) const noexcept
{
    return team != nullptr && team->members() > 1 && traceTaps == nullptr && traceStatistics == nullptr && on (layout.limiter)
           && limiter.isPrepared() && channels <= 16 && waves.fits (sampleRate, block, channels, chainLimiterLayout (layout));
}

bool ProcessingChain::readyForWave() const noexcept
{
    // A block that takes settings over may switch or ramp the limiter: it runs as `process` runs
    // it. Within a call nothing else changes them, so the blocks after it are plain.
    return position == 0 && ! on (settingsApplied) && ! on (switchAtOnce) && limiterFade.state == CrossfadeState::on
           && std::none_of (changed.begin(), changed.end(), [] (std::uint8_t f) { return f != 0; });
}

bool ProcessingChain::processOnTeam (float* const* io, int channelCount, int frames, LimiterWaves& waves, WorkerTeam* team) noexcept
{
    if (channelCount < 0 || frames < 0 || prepared == 0 || io == nullptr || channelCount != channels || block <= 0)
        return false;
    for (int c = 0; c < channelCount; ++c)
        if (io[c] == nullptr)
            return false;
    if (! wavesServe (waves, team))
        return process (io, channelCount, frames);

    bool ok = true;
    std::int64_t taken = 0;
    std::array<float*, 16> at {};
    const auto from = [&] (std::int64_t offset) {
        for (int c = 0; c < channels; ++c)
            at[(size_t) c] = io[c] + offset;
        return at.data();
    };
    // The block under way is filled first; a call too short to fill it only waits in it.
    if (position != 0)
    {
        const std::int64_t n = std::min<std::int64_t> (frames, block - position);
        ok = process (from (0), channels, (int) n);
        taken = n;
    }
    while (frames - taken >= block)
    {
        if (! readyForWave())
        {
            ok = process (from (taken), channels, block) && ok;
            taken += block;
            continue;
        }
        const std::int64_t blocks = std::min<std::int64_t> ((frames - taken) / block, waves.waveFrames / block);
        stageWave (from (taken), blocks, waves);
        ok = limitStagedWave (from (taken), blocks, waves, team) && ok;
        taken += blocks * block;
    }
    if (taken < frames)
        ok = process (from (taken), channels, (int) (frames - taken)) && ok;
    return ok;
}

void ProcessingChain::stageWave (const float* const* io, std::int64_t blocks, LimiterWaves& waves, int wave) noexcept
{
    error = 0;
    rampsAtOnce = 0;
    std::array<float*, 16> rows {};
    if (wave < 0 || wave >= waves.waves || blocks * block > waves.waveFrames)
    {
        error = 1;
        return;
    }

    // The stages before the limiter, block after block, into the wave's room; the limiter's dry
    // delay takes each block as the limiter stage gives it.
    for (std::int64_t j = 0; j < blocks; ++j)
    {
        for (int c = 0; c < channels; ++c)
        {
            rows[(size_t) c] = waves.row (c, wave) + j * block;
            std::copy (io[c] + j * block, io[c] + (j + 1) * block, rows[(size_t) c]);
        }
        stagesBeforeOutputGain (rows.data());
        gainRamp (rows.data(), channels, block, secondGainRamp);
        limiterDelay.process (rows.data(), channels, block, limiterLatency);
    }
}

bool ProcessingChain::limitStagedWave (float* const* io, std::int64_t blocks, LimiterWaves& waves, WorkerTeam* team, int wave) noexcept
{
    const std::int64_t frames = blocks * block;
    std::array<float*, 16> rows {};
    std::array<const float*, 16> inputs {};
    std::array<float*, 16> outputs {};
    if (wave < 0 || wave >= waves.waves || frames > waves.waveFrames)
        return false;

    for (int c = 0; c < channels; ++c)
    {
        inputs[(size_t) c] = waves.row (c, wave);
        outputs[(size_t) c] = io[c];
    }
    if (! waves.segments.continueRun (limiter, limiterSettings, inputs.data(), outputs.data(), channels, frames,
                                      waves.segmentsFor (frames), team))
        error = 1;

    // The dither in order, then each block handed back a block later: the block buffer's frames
    // go out first, and the last limited block waits in it.
    float* buffer = mainBuffer.data();
    for (std::int64_t j = 0; j < blocks; ++j)
    {
        for (int c = 0; c < channels; ++c)
            rows[(size_t) c] = io[c] + j * block;
        if (on (layout.dither) && ! on (stages.ditherBypassed))
            if (! ditherBlock (dither, rows.data(), channels, block))
                error = 1;
        for (int c = 0; c < channels; ++c)
            std::swap_ranges (rows[(size_t) c], rows[(size_t) c] + block, buffer + (size_t) c * (size_t) block);
        framesThisPass += block;
    }
    return error == 0;
}
} // namespace vantrel::session
