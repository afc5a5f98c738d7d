#pragma once

#include "core/analysis/CrestInvalidReason.h"
#include "core/messages/MeasureReason.h"

#include <cstdint>
#include <span>

namespace vantrel::session
{
/** The source's crest rows: ten values per block, for each of the five columns (low, low-mid,
    high-mid, high, full band) the block's peak and mean square, in column order. Borrowed from
    the crest item's programme floor report. */
struct CrestRows
{
    std::span<const double> values;
    CrestInvalidReason invalidReason = CrestInvalidReason::noBlocks;
};

/** A rendered master's crest record, borrowed from the engine's crest analysis. */
struct MasterCrest
{
    bool done = false;               ///< the crest analysis has finished
    std::uint64_t blocks = 0;
    std::uint8_t complete = 0;       ///< set when every block was kept
    std::span<const double> rows;    ///< ten values per block, laid out as `CrestRows`
    std::span<const double> weights; ///< five per block; a window with a weight above 0 is suitable
};

/** Where an impact-loss measure stands. */
enum class TraceQuantilesState : std::uint8_t
{
    gathering = 0,
    averagingTail = 1,
    finished = 2
};

/** The impact loss of one band column: how much crest factor the master lost against its source
    in the worst 5% of suitable windows, in dB, the window at the 5% boundary counting with its
    fractional share. Runs in bounded steps over a heap the caller owns; only the largest losses
    are popped. */
struct TraceQuantiles
{
    TraceQuantilesState state = TraceQuantilesState::finished;
    MeasureReason reason = MeasureReason::notImplemented; ///< until finished
    double value = 0.0;              ///< the impact loss in dB, meaningful when valid
    std::uint8_t valid = 0;
    std::uint64_t heapCount = 0;     ///< losses on the heap
    std::uint64_t block = 0;         ///< the next block to read
    std::uint64_t popped = 0;
    std::uint64_t popCount = 0;      ///< ceil (tail)
    double tail = 0.0;               ///< heapCount × 0.05
    double tailSum = 0.0;
    std::uint32_t column = 0;        ///< 0..4

    /** Starts afresh for a column. Refused (finished, unsupported) unless the column is below 5,
        the master is done and complete, the source rows are readable and hold as many blocks as
        the master, the master's rows and weights are whole and the heap holds every block. */
    void begin (const CrestRows& source, const MasterCrest& master, std::uint32_t column, std::span<double> heap) noexcept;

    /** Does up to min (quantum, 1024) blocks or pops; true once finished. The inputs and heap
        must be those given to `begin`; a heap that shrank ends the measure as unsupported. */
    bool step (const CrestRows& source, const MasterCrest& master, std::span<double> heap, std::uint32_t quantum) noexcept;

private:
    void finish (MeasureReason why) noexcept;
};
} // namespace vantrel::session
