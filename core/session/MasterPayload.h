#pragma once

#include "core/chain/ChainSettings.h"

#include <cstdint>

namespace vantrel::session
{
/** What a master request carries: the chain to render with and how it is to be planned. */
struct MasterPayload
{
    std::uint64_t tag = 0;
    ChainSettings chain;                  ///< origin 0 resolves the stages from the session, 1 takes them as they are
    std::uint64_t expectedSourceKey = 0;  ///< 0 fits any source
    std::uint64_t expectedGeneration = 0; ///< 0 fits any generation
    std::uint8_t clippedConsent = 0;      ///< the caller accepts a gain into clipping
    std::uint8_t forceChain = 0;          ///< master through the chain even when the source could stay as it is
    double budgetResolution = 0.0;        ///< the gain search's step in dB, 0.05..1
    std::uint8_t hasBudgetResolution = 0;
};
} // namespace vantrel::session
