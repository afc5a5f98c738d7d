#pragma once

#include <cstdint>

namespace vantrel::session::detail
{
/** The band-sized slots of the ear model's scratch region, which hold one frame's patterns of the
    channel being analysed; the error harmonic structure's log ratio follows the last slot. */
enum EarModelScratch : std::int32_t
{
    scratchPitchRef = 0,   ///< pitch patterns with the internal noise
    scratchPitchTest,
    scratchUnsmearedRef,   ///< excitation after the frequency spreading
    scratchUnsmearedTest,
    scratchExcitedRef,     ///< excitation after the time spreading
    scratchExcitedTest,
    scratchAdaptedRef,     ///< level-adapted, then pattern-adapted excitation
    scratchAdaptedTest,
    scratchModulationRef,  ///< modulation per band
    scratchModulationTest,
    scratchNoise,          ///< the noise pattern
    scratchSlope,          ///< spreading: each band's upper slope factor to the power 0.4
    scratchPart,           ///< spreading: each band's normalised share to the power 0.4
    scratchRatioRef,       ///< pattern adaptation: the frame's correction ratios
    scratchRatioTest,
    scratchSlotCount
};
} // namespace vantrel::session::detail
