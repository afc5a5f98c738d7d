#pragma once

#include "core/numeric/ResamplerPlan.h"

#include <array>
#include <cstdint>

// The rate converter's sizes, planned before it is built: its stages for a block, and the bytes of
// its tables, histories and buffers. The plan builder budgets a master with them and the converter
// builds itself from the same numbers, so that what was admitted is what is allocated.
namespace vantrel::session
{
/** A converter's stages planned for a channel count and a block. */
struct ConverterStages
{
    std::uint8_t valid = 0;
    ResamplerPlan plan;                        ///< from `planResampler`
    std::int64_t minBlock = 0;                 ///< the converter's delay in input frames, plus 1; 0 at equal rates
    std::int64_t block = 0;                    ///< the block it works in: max (block, minBlock)
    std::array<std::int64_t, 3> stageFrames {}; ///< per stage the most output frames for one block
    std::uint64_t words = 0;                   ///< values of its tables, histories, work and input buffers
    std::uint32_t stageCount = 0;
    std::uint64_t bufferCount = 0;             ///< (2 × channels + 1) per stage, plus one input per channel
};

/** The bytes a converter holds, and the most output frames one input block gives. */
struct ConverterFootprint
{
    std::uint8_t valid = 0;
    std::uint64_t stateBytes = 0;      ///< tables, histories and work buffers
    std::uint64_t bufferBytes = 0;     ///< the output block and two staging blocks
    std::int64_t mostOutputFrames = 0; ///< for one block of input
};

/** The design the engine converts a source with: the passband of 20 kHz at 44.1 kHz as a fraction
    of the lower rate's Nyquist frequency, and 146 dB of stopband attenuation. */
ResamplerRequest converterDesign (double sourceRate, double targetRate) noexcept;

/** Plans the stages of `design` for 1..16 channels and a block of 1..4,194,304 frames. Not valid
    when an argument is out of range, the plan is not valid or a stage would give more than
    16,777,216 frames for a block. */
ConverterStages planConverterStages (const ResamplerRequest& design, std::int32_t channels, std::int32_t block) noexcept;

/** The footprint of the engine's converter from `sourceRate` to `targetRate` (the design of
    `converterDesign`) for `channels` and `block`: valid only when its stages plan and one block
    gives 1..67,108,864 output frames; zero sizes otherwise. */
ConverterFootprint converterFootprint (double sourceRate, double targetRate, std::int32_t channels, std::int32_t block) noexcept;
} // namespace vantrel::session
