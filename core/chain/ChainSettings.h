#pragma once

#include "core/chain/ChainLayout.h"
#include "core/chain/StageSettings.h"

#include <cstdint>

namespace vantrel::session
{
/** The settings every pass of a master renders with: where the stage values come from, the
    chain's layout, the stages' parameters and the delivery format. */
struct ChainSettings
{
    std::uint32_t settingsOrigin = 0; ///< 0 resolved from the tuning and the session, 1 supplied as they are
    ChainLayout layout;
    StageSettings stages;
    std::uint32_t sampleRate = 0;     ///< the delivery rate
    std::uint8_t bitDepth = 0;        ///< the output bit depth
};
} // namespace vantrel::session
