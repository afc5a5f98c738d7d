#include "core/engine/BlockFeeder.h"

#include "core/chain/ProgressReporter.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/PassStatistics.h"
#include "core/engine/TraceRounds.h"
#include "core/engine/TraceTaps.h"
#include "core/measure/LimiterWaves.h"
#include "core/numeric/WorkerTeam.h"

#include <algorithm>
#include <new>

namespace vantrel::session
{
bool BlockFeeder::begin (MasterEngine& owner, const float* const* inputChannels, float* const* outputChannels,
                         std::int32_t channelCount, std::int32_t frameCount, const TraceTaps& taps) noexcept
{
    running = 0;
    const ProcessingChain& chain = owner.chain;
    if (blockFrames < 1 || chain.prepared == 0 || channelCount != chain.channels || channelCount < 1
        || channelCount > channelCapacity || buffer.length() == 0 || frameCount < 0
        || (frameCount > 0 && (inputChannels == nullptr || outputChannels == nullptr)))
        return false;
    const std::int64_t needed = static_cast<std::int64_t> (chain.block) + blockFrames - 1;
    if (taps.wantsFrames() && taps.frameCapacity < needed)
        return false;
    if (taps.wantsOversampled() && taps.oversampledCapacity < needed * chain.limiterFactor)
        return false;

    owner.chain.rollPassTotals();
    engine = &owner;
    inputs = inputChannels;
    outputs = outputChannels;
    channels = channelCount;
    frames = frameCount;
    latency = chain.latency;
    readPosition = 0;
    written = 0;
    finished = latency + frames == 0 ? 1 : 0;
    running = 1;
    return true;
}

namespace
{
/** The block of statistics one chunk's traces make: whatever the chain wrote into the taps in
    this call, from their starts. */
PassBlock tracedBlock (const TraceTaps& taps, const ProcessingChain& chain) noexcept
{
    PassBlock b;
    b.frames = taps.position;
    b.hopFrames = chain.block;
    b.rows = taps.bandTrace != nullptr ? taps.blocks : 0;
    b.bandValues = taps.bandTrace;
    b.blockTrace = taps.glueTrace;
    b.lateTrace = taps.saturationTrace;
    // One limiter value per oversampled frame: frame u holds the factor's values from
    // u x factor on, which is the layout of one value per frame and "channel".
    const bool limiterValues = chain.limiterFactor >= 1 && chain.limiterFactor <= 16
                               && (std::int64_t) taps.oversampledPosition == (std::int64_t) taps.position * chain.limiterFactor;
    b.channels = limiterValues ? chain.limiterFactor : 0;
    b.channelTrace = limiterValues ? taps.limiterTraceA : nullptr;
    b.companionTrace = limiterValues ? taps.limiterTraceB : nullptr;
    b.combineTrace = limiterValues ? taps.limiterTraceC : nullptr;
    return b;
}
} // namespace

std::int32_t BlockFeeder::feed (MasterEngine& owner, ProcessingChain& chain, std::int64_t budget, std::int64_t available,
                                ProgressReporter* reporter) noexcept
{
    return run (owner, chain, nullptr, nullptr, 0, budget, available, reporter, wavesServe (owner, chain, reporter));
}

bool BlockFeeder::prepareWaveRoom (std::int32_t channelCount, std::int64_t frames) noexcept
{
    waveFrames = 0;
    if (frames <= 0 || channelCount < 1 || channelCount > 16)
    {
        waveRoom = GrowBuffer<float> {};
        return frames == 0;
    }
    try
    {
        waveRoom.assign (static_cast<std::uint64_t> (channelCount) * static_cast<std::uint64_t> (frames), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    waveFrames = frames;
    return true;
}

bool BlockFeeder::wavesServe (const MasterEngine& owner, const ProcessingChain& chain, const ProgressReporter* reporter) const noexcept
{
    // A trace or a capture is written block by block at the taps' positions, and a progress
    // callback is called a chunk at a time: those passes stay in line.
    const TraceTaps& t = owner.taps;
    const bool traced = t.wantsFrames() || t.wantsOversampled() || t.limiterTraceC != nullptr || t.bandTrace != nullptr
                        || t.preLimiterCapture != nullptr;
    const bool called = reporter != nullptr && reporter->callback != nullptr;
    return owner.waves != nullptr && waveFrames >= owner.waves->waveFrames && owner.waves->waveFrames > 0
           && waveRoom.length() >= static_cast<std::uint64_t> (channels) * static_cast<std::uint64_t> (waveFrames) && ! traced
           && ! called && chain.wavesServe (*owner.waves, owner.team);
}

std::int32_t BlockFeeder::feedWithTraces (MasterEngine& owner, ProcessingChain& chain, PassStatistics& statistics,
                                          std::int64_t budget, std::int64_t available, ProgressReporter* reporter) noexcept
{
    return run (owner, chain, &statistics, nullptr, 0, budget, available, reporter);
}

std::int32_t BlockFeeder::feedIntoRound (MasterEngine& owner, ProcessingChain& chain, TraceRounds& rounds, std::int32_t round,
                                         std::int64_t budget, std::int64_t available, ProgressReporter* reporter) noexcept
{
    if (round < 0 || round > 1)
        return 2;
    return run (owner, chain, nullptr, &rounds, round, budget, available, reporter);
}

std::int32_t BlockFeeder::run (MasterEngine& owner, ProcessingChain& chain, PassStatistics* statistics, TraceRounds* rounds,
                               std::int32_t round, std::int64_t budget, std::int64_t available, ProgressReporter* reporter,
                               bool inWaves) noexcept
{
    if (running == 0 || engine != &owner || budget < 0 || available < 0 || available > frames)
        return 2;
    if (finished != 0)
        return 1;
    if (budget == 0)
        return 0;

    // In waves the chunks are the room's, a wave beyond the budget at most.
    std::array<float*, 16> rows {};
    float* room = inWaves ? waveRoom.data() : buffer.data();
    const std::int64_t stride = inWaves ? waveFrames : blockFrames;
    for (int c = 0; c < channels && c < 16; ++c)
        rows[(size_t) c] = room + (std::size_t) c * (std::size_t) stride;
    const std::int64_t end = frames + latency;
    std::int64_t left = budget;
    while (readPosition < end && left > 0)
    {
        const bool inside = readPosition < frames;
        // Wait for the caller's input: inside the signal for the next frames, past it until the
        // whole signal has been made available.
        if ((inside && readPosition >= available) || (! inside && available < frames))
            break;
        if (rounds != nullptr)
        {
            if (rounds->full (round))
                break;
            rounds->link (round, owner.taps);
        }
        std::int64_t chunk = inWaves ? std::min (end - readPosition, owner.waves->waveFrames)
                                     : std::min ({ end - readPosition, left, (std::int64_t) blockFrames });
        if (reporter != nullptr && reporter->callback != nullptr && reporter->interval > 0)
            chunk = std::min (chunk, reporter->interval);
        if (inside)
            chunk = std::min (chunk, available - readPosition);

        const auto n = (int) chunk;
        for (int c = 0; c < channels; ++c)
        {
            const std::int64_t fromSignal = inside ? std::min (chunk, frames - readPosition) : 0;
            if (fromSignal > 0)
                std::copy (inputs[c] + readPosition, inputs[c] + readPosition + fromSignal, rows[(size_t) c]);
            std::fill (rows[(size_t) c] + fromSignal, rows[(size_t) c] + n, 0.0f);
        }
        if (inWaves ? ! chain.processOnTeam (rows.data(), channels, n, *owner.waves, owner.team)
                    : ! chain.processWithTraces (rows.data(), channels, n, owner.taps))
            return 2;
        // Frame i of the chunk left the chain `latency` frames after it entered.
        for (std::int64_t i = 0; i < chunk; ++i)
        {
            const std::int64_t out = readPosition + i - latency;
            if (out >= 0 && out < frames)
                for (int c = 0; c < channels; ++c)
                    outputs[c][out] = rows[(size_t) c][i];
        }
        if (statistics != nullptr && owner.taps.position > 0)
            accumulatePassBlock (*statistics, tracedBlock (owner.taps, chain), (std::int64_t) written);
        if (rounds != nullptr && owner.taps.position > 0)
            rounds->record (round, tracedBlock (owner.taps, chain), (std::int64_t) written);
        if (! inWaves)
            written += (std::uint64_t) owner.taps.position;
        readPosition += chunk;
        left -= chunk;
        if (reporter != nullptr && ! reporter->advance (chunk))
            return 2;
        // A pre-limiter capture is linked at the frames written before this call: a second chunk
        // would record its blocks over the first's, and a replay of the cache would run early.
        if (owner.taps.preLimiterCapture != nullptr)
            break;
    }
    finished = readPosition == end ? 1 : 0;
    return finished != 0 ? 1 : 0;
}
} // namespace vantrel::session
