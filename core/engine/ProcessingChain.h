#pragma once

#include "core/analysis/LinkwitzRileyCrossover.h"
#include "core/chain/CompressorBlock.h"
#include "core/chain/StageSettings.h"
#include "core/engine/Dither.h"
#include "core/engine/WaveShaper.h"
#include "core/measure/PeakLimiter.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** The block layout words a chain and a master plan both start from; the pass engine gives each
    its role when it sets the chain up. */
struct ChainHeader
{
    std::array<std::uint32_t, 5> words { 1, 256, 16777217, 256, 1 }; ///< 16777217 is stored as bytes 1, 0, 0, 1
    std::array<double, 2> gains { 1.0, 1.0 };
    std::int32_t blockCount = 4;
    std::int32_t blockFrames = 64;
};

/** The single-precision settings a band crossover runs with: its two edges and a level, with its
    switches. */
struct CrossoverSettings
{
    float lowHz = 120.0f;
    float level = -1.0f;
    float highHz = 6000.0f;
    std::uint8_t on = 0;
    std::uint8_t changed = 0;
};

/** One of the chain's own compressors: its rate and its parameter set. */
struct ChainCompressor
{
    double rate = 48000.0;
    CompressorBlock block;
    double setting = 0.0;           ///< a compressor-specific value the engine assigns
};

/** A small two-list record of the chain: each list holds one value, then three counts. */
struct ChainListRecord
{
    std::array<std::int32_t, 1> first {};
    std::array<std::int32_t, 1> second {};
    std::int32_t a = 1;
    std::int32_t b = 2;
    std::int32_t c = 1;
};

/** A gain with its smoothing state. */
struct ChainGainSlot
{
    double gain = 1.0;
    double state = 0.0;
};

/** The chain state of a master: the stage parameters it renders with and the records of its
    stages before the pass engine prepares them. A new record holds the defaults
    `chainStateDefaults` writes. */
struct ProcessingChain
{
    double sampleRate = 48000.0;
    ChainHeader header;
    StageSettings stages;           ///< the parameters the chain renders with
    StageSettings targetStages;     ///< the parameters it moves towards
    CrossoverSettings crossoverSettings0;
    LinkwitzRileyCrossover crossover0;
    CrossoverSettings crossoverSettings1;
    LinkwitzRileyCrossover crossover1;
    LinkwitzRileyCrossover crossover2;
    LinkwitzRileyCrossover crossover3;
    std::array<ChainCompressor, 3> compressors { ChainCompressor {}, ChainCompressor {}, ChainCompressor { 48000.0, CompressorBlock {}, 24.0 } };
    WaveShaper shaper;
    PeakLimiter limiter;
    Dither dither;
    std::array<ChainListRecord, 4> lists {};
    std::array<std::uint8_t, 9> stageBlock {};  ///< one byte per stage, cleared
    std::int32_t stageCount = 4;
    float ceiling = std::numeric_limits<float>::infinity();
    std::array<std::uint8_t, 1024> scratch {};
    std::array<ChainGainSlot, 16> gainSlots {};
};

/** Fills a chain state in place with its defaults: whatever it held is released first. */
void chainStateDefaults (ProcessingChain& chain) noexcept;
} // namespace vantrel::session
