#include "core/engine/BlockFeeder.h"

#include "core/engine/MasterEngine.h"
#include "core/engine/TraceTaps.h"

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
} // namespace vantrel::session
