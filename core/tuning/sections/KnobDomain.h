#pragma once

#include "core/tuning/Decimal.h"

#include <cstdint>

namespace vantrel::session
{
/** How a knob's domain is written. */
enum class KnobDomainKind : std::uint8_t
{
    pair = 0,         ///< an explicit [low, high] pair
    finite = 1,       ///< "finite": any value
    sourceNyquist = 2 ///< "sourceNyquist": strictly between 0 and half the source's rate
};

/** One knob's bound domain: the span offered for it, its step and the values it accepts. */
struct KnobDomain
{
    Decimal rangeLow { 0, 1, false };   ///< low end of the usual span (the hard pair for an EQ gain)
    Decimal rangeHigh { 0, 1, false };  ///< high end of the usual span
    Decimal step { 0, 1, false };       ///< 0 for a continuous knob
    KnobDomainKind kind = KnobDomainKind::pair;
    Decimal low { 0, 1, false };        ///< lowest accepted value, for a pair
    Decimal high { 0, 1, false };       ///< highest accepted value, for a pair
};

/** The slots of the knob domain table, in table order. */
enum class KnobSlot : std::uint8_t
{
    targetLufs = 0,
    targetTp,
    hpfFq,
    monoBassFq,
    monoBassWidth,
    glueUpToDb,
    glueMix,
    glueThresholdDb,
    glueRatio,
    glueKneeDb,
    glueAttackMs,
    glueReleaseMs,
    saturationDrive,
    saturationMix,
    tiltDb,
    lowDb,
    bandsBody,
    bandsMud,
    bandsForward,
    bandsBrightness,
    bandsAir,
    limiterNeedlesDb,
    limiterReleaseMs,
    limiterLookaheadMs
};

/** Slots in the knob domain table. */
inline constexpr int knobSlotCount = 24;

/** The domain of the three share knobs (glue, saturation, limiter cut): 0.0 to 1.0. */
inline constexpr KnobDomain shareKnobDomain { { 0, 1, false }, { 10, 1, false }, { 0, 1, false },
                                              KnobDomainKind::pair, { 0, 1, false }, { 10, 1, false } };
} // namespace vantrel::session
