#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/chain/SessionSettings.h"
#include "core/tuning/sections/EngineTuning.h"

#include <cstdint>
#include <span>

namespace vantrel::session
{
/** The picture of a session every chain-settings reader works on: the constant tuning, the
    session's target and overrides, its source's format, the offered stages, a view of its
    analysis items and whether its excursion analysis fits today's threshold. Made for one call
    and dropped at its end; it points into the session and allocates nothing. */
struct SessionTuning
{
    EngineTuning engine;
    TargetRowIndex targetIndex = 0;
    OptionalNumber lufsOverride;
    OptionalNumber tpOverride;
    OptionalByte modeOverride;
    std::uint8_t sessionFlag = 0;
    std::uint32_t channels = 0;       ///< 0 without a source
    std::uint32_t sampleRate = 0;
    std::uint64_t frames = 0;
    std::int32_t bitDepth = 0;        ///< the source's declared bit depth
    std::uint32_t stageMask = 0;      ///< bit 1 << StageKind for each offered stage
    const AnalysisItem* items = nullptr;
    std::uint32_t itemCount = 0;      ///< 14 with a source, 0 without
    std::uint8_t excursionsValid = 0; ///< 1 when the excursion item was made for this source and threshold

    /** The analysis items, empty without a source. */
    std::span<const AnalysisItem> analysisItems() const noexcept { return { items, itemCount }; }

    /** The item of this kind, or null when the tuning holds no such item. */
    const AnalysisItem* item (AnalysisKind kind) const noexcept
    {
        const auto k = static_cast<std::uint32_t> (kind);
        return k < itemCount ? items + k : nullptr;
    }

    /** True when the stage's bit is in the stage mask. */
    bool offers (std::uint8_t stageKind) const noexcept { return stageKind < 32 && (stageMask >> stageKind & 1u) != 0; }
};

/** A session tuning with the engine tuning and the settings' target, overrides and flag copied
    in; no source, items or stages yet. */
SessionTuning tuningForSettings (const EngineTuning& engine, const SessionSettings& settings) noexcept;
} // namespace vantrel::session
