#pragma once

#include "core/tuning/Binder.h"
#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/sections/KnobDomain.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vantrel::session
{
/** Names a numeric knob for the domain and comfort lookups: 3 target lufs, 4 target tp, 5 hpf
    fq, 7 mono-bass fq, 8 mono-bass width, 9 glue upToDb, 10 saturation drive, 11 saturation mix,
    13 tilt, 15 limiter needlesDb, 16 low, 134..138 the bands body to air, 151 glue mix, 154..158
    glue threshold, ratio, knee, attack and release, 159 limiter release, 160 limiter look-ahead. */
using KnobId = std::uint16_t;

/** The knob ids that have a domain; they are the catalogue's "field" terms of the same knobs. */
namespace knobId
{
inline constexpr KnobId targetLufs = 3, targetTp = 4, hpfFq = 5, monoBassFq = 7, monoBassWidth = 8, glueUpToDb = 9,
                        saturationDrive = 10, saturationMix = 11, tiltDb = 13, limiterNeedlesDb = 15, lowDb = 16,
                        bandsBody = 134, bandsMud = 135, bandsForward = 136, bandsBrightness = 137, bandsAir = 138,
                        glueMix = 151, glueThresholdDb = 154, glueRatio = 155, glueKneeDb = 156, glueAttackMs = 157,
                        glueReleaseMs = 158, limiterReleaseMs = 159, limiterLookaheadMs = 160;
} // namespace knobId

/** The values where the engine is at ease with a knob, inside the wider band past which it warns. */
struct ComfortRange
{
    config::Comfort bounds;
    bool present = false;   ///< false for a knob without a comfort range
};

/** The knob's domain in the tuning's table; none for an id without one. */
std::optional<KnobDomain> knobDomain (const EngineTuning& tuning, KnobId knob) noexcept;

/** The knob's comfort range as the tuning and targets documents write it; absent for an id
    without one. A missing entry of a knob that has one stops the program. */
ComfortRange comfortRange (const EngineTuning& tuning, KnobId knob) noexcept;

/** A two-number range: an array's first two elements, or a table's "min" and "max"; integers or
    exact decimals. Anything else stops the program. */
std::array<double, 2> readRangePair (NodeRef node) noexcept;
} // namespace vantrel::session
