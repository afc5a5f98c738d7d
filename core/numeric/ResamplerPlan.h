#pragma once

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** One rational stage of a rate converter: inRate × up / down = outRate. */
struct ResamplerStage
{
    std::int64_t inRate = 0;         ///< Hz
    std::int64_t outRate = 0;        ///< Hz
    std::int32_t up = 1;
    std::int32_t down = 1;
    std::int32_t tapsPerPhase = 0;
    std::int32_t paddedTaps = 0;     ///< 2 × taps per phase + 4, down to a multiple of 4
    double passbandHz = 0.0;
    double stopbandHz = 0.0;
    double nyquistHz = 0.0;          ///< half the lower of the stage's two rates
};

/** How a rate converter goes from one sample rate to another, in at most three stages. */
struct ResamplerPlan
{
    std::uint8_t valid = 0;
    std::uint8_t sameRate = 0;
    std::uint32_t stageCount = 0;
    std::array<ResamplerStage, 3> stages {};
    double cost = 0.0;               ///< multiply-adds per second of output: padded taps × output rate, summed
    std::uint64_t coefficients = 0;  ///< up × padded taps, summed
};

/** What a converter is asked to do. */
struct ResamplerRequest
{
    double sourceRate = 0.0;
    double targetRate = 0.0;
    double passbandFraction = 0.0;   ///< of the lower rate's Nyquist, in (0, 1)
    double attenuationDb = 0.0;      ///< stopband attenuation, 20..300 dB
};

/** Clears every field to 0, except the three stages' up and down, which become 1. */
void resetResamplerPlan (ResamplerPlan& plan) noexcept;

/** The cheapest chain of one to three rational stages that keeps the passband and reaches the
    attenuation; equal rates give a valid plan without stages. Not valid for rates that are not
    whole numbers within 8000..3,000,000 Hz, a fraction outside (0, 1), an attenuation outside
    20..300 dB, or when no chain fits the converter's limits. */
ResamplerPlan planResampler (const ResamplerRequest& request) noexcept;

/** The frame count after converting `frames` frames (rounded up); -1 for negative frames, rates
    the converter cannot plan, or a count beyond 64 bits. */
std::int64_t resampledFrames (double sourceRate, double targetRate, std::int64_t frames) noexcept;
} // namespace vantrel::session
