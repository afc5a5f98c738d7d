#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/analysis/CrestInvalidReason.h"

#include <cstdint>

namespace vantrel::session
{
/** The crest item's summary as the views and the report rows read it: the block layout, the
    programme floor and the blocks with their activity marks. The defaults stand for what the item
    does not hold. */
struct ProgrammeFloorReport
{
    /** Numbers borrowed from the item's array, with their count. */
    struct Values
    {
        const double* values = nullptr;
        std::uint64_t count = 0;
    };

    double sampleRate = 0.0;
    double bandEdgeHz[3] { 120.0, 2000.0, 6000.0 };
    double configuredHopMs = 100.0;
    std::int32_t blockHops = 4;
    double configuredProgrammeFloorDb = -70.0;
    double bandShareFloorDb = -40.0;
    std::uint64_t hopSamples = 0;       ///< the second axis word of "blocks"
    std::uint64_t frames = 0;
    std::uint64_t droppedHops = 0;
    std::uint64_t nonFiniteSamples = 0;
    CrestInvalidReason invalidReason = CrestInvalidReason::noBlocks;
    double programmeMeanSquareDb = -200.0;
    double activityFloorDb = -70.0;
    Values blocks;                      ///< 10 numbers a block
    Values active;                      ///< 5 marks a block
};

/** The summary of a crest item (kind 9) in whatever state; the defaults for any other item. Each
    valid, finite reading fills its field by exact name when it lies in the field's range; the
    arrays are matched by name and column count, the last match winning. */
ProgrammeFloorReport programmeFloorReport (const AnalysisItem& item) noexcept;
} // namespace vantrel::session
