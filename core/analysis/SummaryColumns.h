#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/messages/EngineMessage.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The headline readings a report shows in a table, each named by the term 92 + id of the group
    "reading". */
enum class SummaryColumnId : std::uint8_t
{
    integrated = 0,
    truePeak = 1,
    lra = 2,
    plr = 3,
    dcOffset = 4,
    dcOffsetLeft = 5,
    dcOffsetRight = 6,
    lowestBand = 7,
    pcmBits = 8,
    correlation = 9,
    burstsMid = 10,
    burstsSide = 11,
    hum = 12,
    tempo = 13,
    tempoConfidence = 14,
    clipRuns = 15,
    longestRun = 16,
    clippedSamples = 17,
    samplePeak = 18,
    lowSide = 19,
    stereoWindows = 20,
    crestBlocksLow = 21,
    crestBlocksLowMid = 22,
    crestBlocksHighMid = 23,
    crestBlocksHigh = 24,
    crestBlocksFull = 25
};

/** Columns a source can have, one per id. */
inline constexpr std::size_t summaryColumnCount = 26;

/** One column: its id and the message that shows its reading. */
struct SummaryColumn
{
    SummaryColumnId id = SummaryColumnId::integrated;
    EngineMessage message = makeMessage (1);
};

/** The columns a source has, slots 0 .. count-1 in ascending id order; later slots stay free. */
struct SummaryColumns
{
    std::array<SummaryColumn, summaryColumnCount> slots {};
    std::uint8_t count = 0;
};

/** Stores a column in the next free slot; a column beyond the last slot is dropped. */
void appendColumn (SummaryColumns& columns, SummaryColumnId id, const EngineMessage& message) noexcept;

/** The headline readings of a source's items (item k of kind k; items at or beyond `itemCount`
    count as missing) as columns: message 1 "value" with the reading in its unit, or 438
    "tempoConfidence" with the confidence's term. A reading that is absent, not finite or of an
    item that is not done gives no column. */
SummaryColumns summaryColumns (const AnalysisItem* items, std::uint64_t itemCount, std::uint32_t channels) noexcept;
} // namespace vantrel::session
