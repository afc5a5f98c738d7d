#pragma once

#include "core/numeric/OversamplerPlan.h"

#include <vector>

namespace vantrel::session
{
/** A cascade of 2x stages for power-of-two factors: a long Kaiser-windowed first stage and short
    half-band stages after it. Sized once by `prepare`; processing never allocates. */
class HalfbandCascade
{
public:
    /** Takes the plan, lays out and designs the coefficients and zeroes the state for 1..16
        channels; false (and nothing changed) for another channel count. */
    bool prepare (const OversamplerPlan& newPlan, int newChannels);

    /** Fills the coefficient arena from the plan and layout. */
    void design();

    /** Interpolates `frames` base-rate frames of min(channelCount, channels) channels into
        factor × frames samples per channel, in chunks of at most 64 frames. */
    int upsample (const float* const* input, int channelCount, int frames, float* const* output) noexcept;

    /** Brings factor × frames oversampled samples per channel back to `frames` base-rate samples,
        the stages running from the last down to the first. */
    void downsample (const float* const* input, int channelCount, int frames, float* const* output) noexcept;

    /** Decimator of half-band stage k ≥ 1: two inputs per output. */
    void downsampleStage (int stage, int channel, const float* input, int inputCount, float* output) noexcept;

    /** Decimator of the first stage: two inputs per output. */
    void downsampleStageAlt (int channel, const float* input, int inputCount, float* output) noexcept;

    /** Zeroes the state, scratch and write positions; the coefficients stay. */
    void reset() noexcept;

    OversamplerPlan plan;
    HalfbandStageLayout layout;
    int channels = 0;
    std::vector<float> coefficients;
    std::vector<float> state;
    std::vector<float> scratch;
    std::vector<int> positions;

private:
    enum PositionSlot { upSlot = 0, downSlot = 1, centreSlot = 2 };
    int& position (int channel, int stage, PositionSlot slot) noexcept;
    float* channelState (int channel) noexcept;
    float* scratchHalf (int stage) noexcept;
    void upsampleFirstStage (int channel, const float* input, int count, float* output) noexcept;
    void upsampleStage (int stage, int channel, const float* input, int count, float* output) noexcept;
};
} // namespace vantrel::session
