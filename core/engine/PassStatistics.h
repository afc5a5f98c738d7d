#pragma once

#include "core/engine/SectionSplitter.h"
#include "core/engine/SectionStatistic.h"
#include "core/engine/TraceStatistic.h"

#include <cstdint>
#include <limits>
#include <span>

namespace vantrel::session
{
/** One tap of a pass: a band and one of its five values in the block value table, with the
    statistics the pass runner keeps for it. */
struct PassTapStatistics
{
    std::int32_t band = 0;              ///< 0..23
    std::int32_t valueIndex = 0;        ///< 0..4
    TraceStatistic* trace = nullptr;
    SectionStatistic* section = nullptr;
    SectionSplitter* splitter = nullptr;
};

/** What one block of a pass hands its statistics. Every trace points at this block's frames;
    the three limiter traces hold one value per frame and channel, frame after frame. */
struct PassBlock
{
    std::int64_t frames = 0;
    std::int64_t hopFrames = 1;         ///< frames per row of the block value table; below 1 counts as 1
    std::int64_t rows = 0;              ///< rows of the block value table
    const float* bandValues = nullptr;  ///< per row 24 bands x 5 values
    const float* blockTrace = nullptr;  ///< the pass runner's per-frame trace, or null
    const float* lateTrace = nullptr;   ///< its late per-frame trace, or null
    std::int32_t channels = 0;          ///< of the three limiter traces, 0..16
    const float* channelTrace = nullptr;   ///< the limiter's first trace, value of frame u, channel c at u x channels + c
    const float* companionTrace = nullptr; ///< its second
    const float* combineTrace = nullptr;   ///< its third
};

/** The statistics of one pass, which the pass runner owns and sizes before the pass and links
    here; a null link is a statistic the pass does not keep. Each trace's region starts at its
    own frame and lasts the measured length; a splitter is handed positions within its region. */
struct PassStatistics
{
    std::int64_t measuredFrames = 0;
    std::span<PassTapStatistics> taps;

    std::int64_t blockStart = 0;        ///< region of the block trace
    TraceStatistic* blockTrace = nullptr;
    SectionSplitter* blockSplitter = nullptr;

    std::int64_t lateStart = 0;         ///< region of the late trace
    SectionSplitter* lateSplitter = nullptr;

    std::int64_t channelStart = 0;      ///< region of the limiter traces
    TraceStatistic* channelTrace = nullptr;
    SectionStatistic* combined = nullptr;  ///< its open peak follows the companion trace
    std::uint8_t combine = 0;           ///< the combined value adds the combine trace
    SectionSplitter* companionSplitter = nullptr;
    double companionMaximum = -std::numeric_limits<double>::infinity(); ///< the largest companion value, signed

    std::int64_t secondWindowStart = 0; ///< region of the second window
    SectionSplitter* secondWindowSplitter = nullptr;
    SectionSplitter* pumpingSplitter = nullptr; ///< a finer split of the second window's values
};

/** Adds one block of a pass, whose first frame lies at `firstFrame`, to every statistic: the
    taps' magnitudes once per row of the block value table, then every frame's traces in their
    regions. Nothing allocates. */
void accumulatePassBlock (PassStatistics& statistics, const PassBlock& block, std::int64_t firstFrame) noexcept;
} // namespace vantrel::session
