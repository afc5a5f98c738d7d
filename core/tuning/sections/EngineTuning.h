#pragma once

#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/KnobDomain.h"
#include "core/tuning/sections/SaturationTuning.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::session
{
/** The index of a row of the targets table in document order, 0 .. targetCount - 1. */
using TargetRowIndex = std::uint16_t;

/** The engine's constant view of the built-in documents, the same for every session and thread. */
struct EngineTuning
{
    NodeRef targets;            ///< root of the targets document
    NodeRef tuning;             ///< root of the tuning document
    NodeRef bands;              ///< the `bands` table of the bands document
    std::uint16_t targetCount = 0;  ///< rows of the `targets` table
    TargetRowIndex defaultRow = 0;  ///< row of the target named by `default`

    /** One domain per knob slot, in `KnobSlot` order. */
    std::array<KnobDomain, knobSlotCount> knobDomains {};

    double hpfMachineTopHz = 0.0;     ///< "hpf.machineTopHz": the highest corner the machine picks itself
    double monoBassLowWidth = 0.0;    ///< "monoBass.lowWidth": the width kept below the crossover
    double glueDefault = 0.0;         ///< "glue.default": the glue in dB when nothing sets it
    double glueMix = 0.0;             ///< "glue.mix"
    double saturationDriveDb = 0.0;   ///< "saturation.driveDb"
    double saturationMix = 0.0;       ///< "saturation.mix"
    config::SaturationShape saturationShape = config::SaturationShape::tanh; ///< "saturation.shape"
    double limiterNeedlesDb = 0.0;    ///< the needle cut between short and long needles, "limiter.peakClipper.betweenCutDb"
    double limiterReleaseMs = 0.0;    ///< "limiter.releaseMs"
    double limiterLookaheadMs = 0.0;  ///< "limiter.lookaheadMs"
    std::int32_t limiterOversampling = 0; ///< the chain's oversampling factor, "chain.oversampleFactor"
    std::uint8_t stageEq = 0;         ///< "stages.eq"
    std::uint8_t stageMonoBass = 0;   ///< "stages.monoBass"
    std::uint8_t stageCompressor = 0; ///< "stages.compressor"
    std::uint8_t stageClipper = 0;    ///< "stages.clipper"
    std::uint8_t stageDither = 0;     ///< "stages.dither"
    std::int32_t ditherOnUpToBits = 0; ///< "dither.onUpToBits": dither applies up to this bit depth

    /** The domain of one knob slot. */
    const KnobDomain& domainOf (KnobSlot slot) const noexcept { return knobDomains[static_cast<std::size_t> (slot)]; }

    /** The row whose key has exactly these bytes among the first targetCount rows; absent for
        any other text, the empty text included. */
    std::optional<TargetRowIndex> targetIndexOf (std::string_view key) const noexcept;
};

/** A number node as an exact decimal: a decimal as written, an integer as a scale-1 decimal
    (-14 as -140). False, with out untouched, for a missing node, another kind or an integer too
    large to carry one more digit. */
bool decimalOf (NodeRef node, Decimal& out) noexcept;

/** The one constant EngineTuning, built from the compiled documents on first use. Never fails;
    a document this build does not hold yet leaves its reference invalid. */
const EngineTuning* engineTuning() noexcept;
} // namespace vantrel::session
