#pragma once

#include "core/tuning/Binder.h"

#include <cstdint>

namespace vantrel::session::config
{
/** Block length and oversampling of the mastering chain. */
struct ChainTuning
{
    std::int32_t internalBlock = 0;    ///< frames per processing block
    std::int32_t oversampleFactor = 0; ///< of the oversampled stages
    std::int32_t tapsPerPhase = 0;     ///< filter taps per polyphase phase
};

/** Finds the root's required chain table and reads its three integers; true when all three
    bound without a problem. */
bool bindChain (Binder& root, ChainTuning& out);

/** True when the chain, with these settings and every stage the tuning can switch on, plans at
    each supported sample rate with one and with two channels. */
bool chainPlanFits (const ChainTuning& chain, double compressorLookaheadMs, double limiterLookaheadMs, double sidechainHpfHz) noexcept;
} // namespace vantrel::session::config
