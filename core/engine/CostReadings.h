#pragma once

#include "core/analysis/SectionCompare.h"
#include "core/engine/Reading.h"
#include "core/engine/TraceRow.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The sixteen cost readings of a finished master, by slot. */
enum CostSlot : std::uint8_t
{
    impactLossLow = 0,
    impactLossLowMid = 1,
    impactLossHighMid = 2,
    impactLossHigh = 3,
    impactLossWhole = 4,         ///< of the whole signal
    shapeComparison = 5,         ///< the short-term section comparison
    worstSectionValue = 6,       ///< extra: the number of flagged sections
    limiterPumping = 7,
    limiterReductionMedian = 8,  ///< gain plus peak cut, 0.5 quantile
    limiterReductionTop = 9,     ///< gain plus peak cut, 0.95 quantile
    limiterActiveShare = 10,     ///< share of samples over the total-reduction threshold
    sourceActiveShare = 11,      ///< of the source's momentary blocks; extra: blocks counted
    glueReductionTop = 12,       ///< at 0.95, through the glue mix
    glueReductionMax = 13,       ///< through the glue mix
    saturationRatioOne = 14,     ///< dB
    saturationRatioTwo = 15,     ///< dB
};

/** The rates, lengths, compared sections and trace rows the cost readings were made over. The
    sections and rows belong to the run record. */
struct CostRun
{
    std::uint32_t sourceRate = 0;
    std::uint32_t outputRate = 0;
    std::int64_t sourceFrames = 0;
    std::int64_t outputFrames = 0;
    const Section* sections = nullptr;
    std::uint64_t sectionCount = 0;
    const TraceRow* traceRows = nullptr;
    std::uint64_t traceRowCount = 0;
};

/** The cost readings of a finished master: twelve readings, the worst compared section with its
    named flag, the run they were made over, then four readings. Every reading starts not
    computed. */
struct CostReadings
{
    std::array<Reading, 12> head {};
    std::int32_t worstSection = -1;      ///< index into the compared sections, −1 when none
    std::uint8_t worstSectionNamed = 0;
    CostRun run;
    std::array<Reading, 4> tail {};

    /** The reading in `slot`. */
    Reading& operator[] (CostSlot slot) noexcept { return slot < 12 ? head[slot] : tail[static_cast<std::size_t> (slot - 12)]; }

    /** The reading in `slot`. */
    const Reading& operator[] (CostSlot slot) const noexcept { return slot < 12 ? head[slot] : tail[static_cast<std::size_t> (slot - 12)]; }
};
} // namespace vantrel::session
