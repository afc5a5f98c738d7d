/*
 * Lends the chain trace memory in two rounds and later hands the recorded blocks to the pass
 * statistics. After prepare and begin, each chunk goes through link, the chain's run and record;
 * replay then takes a round in and empties it for reuse. One buffer holds all slots, and a round's
 * chunk count is both the next slot's index and the number of blocks to replay.
 */
#include "core/engine/TraceRounds.h"

#include <algorithm>
#include <new>

namespace vantrel::session
{
bool TraceRounds::prepare (std::int32_t chunks, std::int64_t frames, std::int64_t oversampled, std::int64_t blocks) noexcept
{
    constexpr std::int64_t mostSlotFloats = std::int64_t { 1 } << 26;
    // These limits keep the size arithmetic far inside 64 bits: a slot is at most 6 x 2^26 floats,
    // and there are at most 128 slots.
    if (chunks < 1 || chunks > mostChunks || frames < 1 || oversampled < 0 || blocks < 0 || frames > mostSlotFloats
        || oversampled > mostSlotFloats || blocks > mostSlotFloats / bandValuesPerBlock)
    {
        chunksPerRound = 0;
        return false;
    }
    const std::int64_t floats = 2 * frames + 3 * oversampled + bandValuesPerBlock * blocks;
    const auto total = static_cast<std::uint64_t> (2 * chunks) * static_cast<std::uint64_t> (floats);
    // A kept store retains its slot sizes, even when larger than asked, and its recorded chunks
    // are not cleared here; begin does that.
    if (chunks == chunksPerRound && fits (frames, oversampled, blocks) && store.length() >= total)
        return true;
    // Zeroed before allocating, so a failure leaves the rounds unprepared: full then holds for
    // both, and link and record do nothing.
    chunksPerRound = 0;
    try
    {
        store.assign (total, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    slotFrames = frames;
    slotOversampled = oversampled;
    slotBlocks = blocks;
    chunksPerRound = chunks;
    rounds = {};
    return true;
}

bool TraceRounds::fits (std::int64_t frames, std::int64_t oversampled, std::int64_t blocks) const noexcept
{
    return chunksPerRound > 0 && frames <= slotFrames && oversampled <= slotOversampled && blocks <= slotBlocks;
}

void TraceRounds::begin (const TraceTaps& taps) noexcept
{
    wanted = taps;
    for (Round& round : rounds)
        round.chunks = 0;
}

bool TraceRounds::full (std::int32_t r) const noexcept
{
    return rounds[static_cast<std::size_t> (r)].chunks >= chunksPerRound;
}

std::uint64_t TraceRounds::bytes (std::int32_t feederFrames, std::int32_t block, std::int32_t factor, std::int32_t members) noexcept
{
    if (members < 2 || feederFrames < 1 || block < 1)
        return 0;
    // A slot holds one feeder chunk and the chain block it may run into, as the traces' steps do.
    const std::int64_t frames = static_cast<std::int64_t> (feederFrames) + block;
    const std::int64_t oversampled = static_cast<std::int64_t> (std::max (1, factor)) * frames;
    const std::int64_t blocks = (block - 1 + static_cast<std::int64_t> (feederFrames)) / block;
    // A feeder of 1024 frames, blocks of 256 and a factor of 4 give 1280 frames, 5120 oversampled
    // values and 4 blocks: 2560 + 15360 + 480 = 18400 floats a slot, or 2355200 bytes for 32 slots
    // of four-byte floats.
    const std::int64_t floats = 2 * frames + 3 * oversampled + bandValuesPerBlock * blocks;
    return sizeof (float) * 2 * static_cast<std::uint64_t> (standardChunks) * static_cast<std::uint64_t> (floats);
}

std::int64_t TraceRounds::slotFloats() const noexcept
{
    return 2 * slotFrames + 3 * slotOversampled + bandValuesPerBlock * slotBlocks;
}

float* TraceRounds::slot (std::int32_t r, std::int32_t k) noexcept
{
    return store.data() + (static_cast<std::int64_t> (r) * chunksPerRound + k) * slotFloats();
}

void TraceRounds::link (std::int32_t r, TraceTaps& taps) noexcept
{
    // On a full round the taps still point wherever they did before the call, so the caller has to
    // test full first.
    if (full (r))
        return;
    float* at = slot (r, rounds[static_cast<std::size_t> (r)].chunks);
    // The place advances even for a trace the pass does not want, so each trace keeps a fixed
    // offset within its slot.
    const auto take = [&at] (const float* asked, std::int64_t values) {
        float* here = asked != nullptr ? at : nullptr;
        at += values;
        return here;
    };
    taps.glueTrace = take (wanted.glueTrace, slotFrames);
    taps.saturationTrace = take (wanted.saturationTrace, slotFrames);
    taps.limiterTraceA = take (wanted.limiterTraceA, slotOversampled);
    taps.limiterTraceB = take (wanted.limiterTraceB, slotOversampled);
    taps.limiterTraceC = take (wanted.limiterTraceC, slotOversampled);
    taps.bandTrace = take (wanted.bandTrace, bandValuesPerBlock * slotBlocks);
    taps.frameCapacity = slotFrames;
    taps.oversampledCapacity = slotOversampled;
    taps.blockCapacity = wanted.bandTrace != nullptr ? slotBlocks : 0;
}

void TraceRounds::record (std::int32_t r, const PassBlock& block, std::int64_t firstFrame) noexcept
{
    Round& round = rounds[static_cast<std::size_t> (r)];
    if (round.chunks >= chunksPerRound)
        return;
    round.blocks[static_cast<std::size_t> (round.chunks)] = block;
    round.firstFrames[static_cast<std::size_t> (round.chunks)] = firstFrame;
    // Only this count claims the slot; a second link without a record in between returns the same
    // memory.
    ++round.chunks;
}

void TraceRounds::replay (std::int32_t r, PassStatistics& statistics) noexcept
{
    Round& round = rounds[static_cast<std::size_t> (r)];
    for (std::int32_t k = 0; k < round.chunks; ++k)
        accumulatePassBlock (statistics, round.blocks[static_cast<std::size_t> (k)], round.firstFrames[static_cast<std::size_t> (k)]);
    round.chunks = 0;
}
} // namespace vantrel::session
