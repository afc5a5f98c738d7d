#pragma once

#include "core/chain/ChainLayout.h"
#include "core/chain/CompressorBlock.h"
#include "core/chain/LevelStatistics.h"
#include "core/engine/WaveShaper.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/PeakDetector.h"
#include "core/numeric/GrowBuffer.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The output stages a rule-4 render measures the pre-limiter signal with: a scratch block and
    its oversampled copy, the pump model, the saturation, the limiter's oversampler and a core
    loudness meter. Sized by `prepareEngineStages`; the block hook then allocates nothing. */
struct EngineStages
{
    std::int32_t blockCapacity = 0;
    std::int32_t factor = 1;                      ///< the oversampling factor, 1 when the limiter does not oversample
    GrowBuffer<float> scratch;                    ///< channels x blockCapacity
    GrowBuffer<float> oversampledScratch;         ///< channels x blockCapacity x factor
    std::unique_ptr<LevelStatistics> pumpModel;
    WaveShaper shaper;
    PeakDetector oversampler;
    CoreLoudnessMeter loudness;
    SaturationBlock saturation;                   ///< the current curve and options
    double driveDb = 0.0;                         ///< the current saturation drive
    double driveWeight = 1.0;
    std::uint8_t shaperBypassed = 0;              ///< the rule-4 plan leaves the saturation out
    double runningPeak = 0.0;                     ///< the largest |sample| the hook has seen
    GrowBuffer<float> frameScratch;               ///< one channel-max peak per oversampled frame of a block
    GrowBuffer<float> envelope;                   ///< the pre-limiter envelope: one peak per block of envelopeBlock oversampled frames
    std::int64_t envelopeBlock = 0;               ///< oversampled frames per envelope value
    std::uint64_t envelopeCount = 0;              ///< finished envelope values
    std::int64_t envelopeFill = 0;                ///< oversampled frames in the open envelope value
};

/** Prepares the output stages for `rate`, 1 or more channels, blocks of `block` frames and the
    limiter plan's oversampling, with the loudness meter and the pre-limiter envelope (one peak
    per oversampled block) planned for a programme of `frames` frames. False when a count is not above 0, a stage refuses or memory cannot be had. */
bool prepareEngineStages (EngineStages& stages, double rate, std::int32_t channels, std::int32_t block,
                          const ChainLayout& plan, double frames) noexcept;

/** The block the stages' saturation runs with: their curve and options, lifted by their drive
    through its weight. */
SaturationBlock shaperSettings (const EngineStages& stages) noexcept;
} // namespace vantrel::session
