#pragma once

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The cascade of 2x stages that `planOversampler` chooses for a sample rate and factor. */
struct OversamplerPlan
{
    int stageCount = 0;          ///< log2 of the factor, 1..6
    int factor = 0;              ///< 2, 4, 8, 16, 32 or 64
    double passEdgeHz = 0.0;     ///< min(fs × 20000/44100, 20000)
    int halfLength = 0;          ///< n, 16..1024; the first stage has 2n taps
    double cutoffHz = 0.0;       ///< the first stage's cut-off
    double cutoff = 0.0;         ///< cutoffHz / (2·fs), cycles per sample at twice the base rate
    std::array<int, 6> stageTaps {};  ///< 2n, then 4·order(k) + 3; 0 beyond stageCount
    std::array<int, 6> stageShift {}; ///< the output phase each stage's decimator keeps
    int latencyFrames = 0;       ///< round-trip delay in base-rate frames
    int totalDelay = 0;          ///< round-trip delay in oversampled samples
};

/** Where each stage's coefficients and per-channel state lie; counts are in floats. */
struct HalfbandStageLayout
{
    std::array<int, 6> rowLength {};
    int firstHistoryLength = 0;
    std::array<int, 6> upCoefficients {};
    std::array<int, 6> downCoefficients {};
    std::array<int, 6> upHistory {};
    std::array<int, 6> downHistory {};
    std::array<int, 6> centreDelay {};
    int coefficientCount = 0;
    int stateCount = 0;
};

/** The four element counts an oversampler needs, planned before it is prepared. */
struct OversamplerSizes
{
    std::int64_t coefficientFloats = 0;
    std::int64_t stateFloats = 0;
    std::int64_t scratchFloats = 0;
    std::int64_t writePositions = 0;
};

/** Half-band order of cascade stage k (1..5): the stage has 4·order + 3 taps. */
int halfbandOrder (int stage) noexcept;

/** Plans the cascade for fs (8000..3,000,000 Hz) and a power-of-two factor 2..64; false when
    either is outside its range or no whole-frame round-trip delay exists. */
bool planOversampler (double fs, int factor, OversamplerPlan& plan) noexcept;

/** Lays out the coefficient arena and a channel's state block for a plan. */
void halfbandStageLayout (const OversamplerPlan& plan, HalfbandStageLayout& layout) noexcept;

/** The sizes of a cascade for fs, factor and 1..16 channels; false when it cannot be planned. */
bool oversamplerFootprint (double fs, int factor, int channels, OversamplerSizes& sizes) noexcept;
} // namespace vantrel::session
