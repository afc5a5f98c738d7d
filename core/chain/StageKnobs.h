#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The number of each knob within its stage, as the per-track settings document and the
    stage-setting requests index them (saturation has no knob 3, the limiter no "on"). */
namespace knob
{
inline constexpr std::uint8_t hpfOn = 0, hpfFq = 1, hpfSlope = 2;
inline constexpr std::uint8_t monoBassOn = 0, monoBassFq = 1, monoBassWidth = 2;
inline constexpr std::uint8_t glueOn = 0, glueUpToDb = 1, glueMix = 2, glueThresholdDb = 3, glueRatio = 4, glueKneeDb = 5,
                              glueAttackMs = 6, glueReleaseMs = 7, glueShare = 8;
inline constexpr std::uint8_t saturationOn = 0, saturationDrive = 1, saturationMix = 2, saturationType = 4, saturationShare = 5;
inline constexpr std::uint8_t tiltOn = 0, tiltDb = 1;
inline constexpr std::uint8_t limiterNeedles = 0, limiterNeedlesDb = 1, limiterReleaseMs = 2, limiterLookaheadMs = 3,
                              limiterOversampling = 4, limiterCutShare = 5;
inline constexpr std::uint8_t ditherOn = 0;
inline constexpr std::uint8_t lowOn = 0, lowDb = 1;
inline constexpr std::uint8_t bandsBody = 0, bandsMud = 1, bandsForward = 2, bandsBrightness = 3, bandsAir = 4, bandsOn = 5;
} // namespace knob
} // namespace vantrel::session
