#pragma once

#include "core/analysis/PumpingRow.h"
#include "core/analysis/SectionCompare.h"
#include "core/chain/LevelStatistics.h"
#include "core/engine/CostReadings.h"
#include "core/engine/DeliveryRounds.h"
#include "core/engine/SearchSettings.h"
#include "core/engine/LoudnessTraceSet.h"
#include "core/engine/RebalanceState.h"
#include "core/engine/TraceRow.h"
#include "core/grading/GradeResult.h"
#include "core/messages/DeviceShares.h"
#include "core/numeric/GrowBuffer.h"
#include "core/numeric/TraceAccumulator.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace vantrel::session
{
/** The series of the session's analysis of the source that the finishing states read: the
    momentary loudness with its reasons and the short-term loudness, one value per 100 ms block,
    all borrowed. */
struct SourceSeries
{
    const double* momentary = nullptr;
    std::uint64_t momentaryCount = 0;
    std::uint8_t momentaryPresent = 0;    ///< the analysis holds the series (it may be empty)
    const double* momentaryReasons = nullptr; ///< per block: 0 measured, 7 silent, else why not
    std::uint64_t momentaryReasonCount = 0;
    std::uint8_t momentaryReasonsPresent = 0;
    const double* shortTerm = nullptr;
    std::uint64_t shortTermCount = 0;
    std::uint8_t shortTermPresent = 0;
};

/** The stores and positions of the step machine's finishing and delivery states, sized when the
    engine is set up so that stepping allocates nothing: the trace rows and loudness traces of the
    output, the cost readings with their published copy, the compared sections of the source,
    the level statistics and rows of the delivery render, and the grade of a copied master. */
struct EngineRunStore
{
    static constexpr std::int64_t traceRowsPerChannel = 1000;

    // The trace pass (`EngineState::tracePass`).
    GrowBuffer<TraceRow> traceRows;       ///< traceRowsPerChannel rows per traced channel, channel c at c x traceRowsPerChannel
    std::int32_t tracedChannels = 0;      ///< at most 2
    std::int64_t tracePosition = 0;       ///< output frames traced
    std::int64_t lastTraceRow = -1;       ///< the newest row reached
    std::int32_t hopFrames = 0;           ///< frames between two loudness-trace values; 0 keeps no trace
    std::uint8_t loudnessTraceOn = 0;     ///< the loudness meter feeds the trace; a meter failure clears it
    std::uint8_t keepMomentary = 1;       ///< the momentary array is kept beside the short-term one
    GrowBuffer<double> shortTerm;         ///< one value per hop, LUFS
    GrowBuffer<double> momentary;
    std::uint64_t loudnessCapacity = 0;   ///< values each array holds
    LoudnessTraceSet loudness;            ///< what the pass wrote
    std::uint8_t spectralOn = 0;          ///< the rows also keep the accumulator's band statistics
    GrowBuffer<std::array<tamblet::dorvel::SignalStats, 4>> spectralRows; ///< per trace row: left, right, mid, side
    std::uint64_t spectralCount = 0;      ///< rows whose band statistics are complete
    tamblet::dorvel::TraceAccumulator accumulator;
    tamblet::dorvel::TraceState accumulatorState;
    std::int32_t groupFill = 0;           ///< frames since the block peak was last folded

    // The first landing, kept for the share report when the plan lets the search rebalance.
    std::uint8_t landingKept = 0;
    SearchSettings landingSettings;
    std::int32_t landingRebalances = 0;
    std::array<RebalanceState::Settle, 3> landingSettled {}; ///< glue, saturation, limiter: how each stage's share settled

    // The readings (`EngineState::readings` to `publish`).
    CostReadings costs;
    DeviceShares shares;                  ///< the share report of a master with hand-set stage shares
    CostReadings published;
    std::uint8_t publishedPresent = 0;
    std::int64_t itemPosition = 0;        ///< rows, blocks or sections a slicing state has done
    std::uint64_t counted = 0;            ///< activity: blocks counted, worst section: flagged sections
    std::uint64_t active = 0;             ///< activity: active blocks
    std::int64_t worst = -1;              ///< worst section: the index kept so far
    SectionCompare compare;
    std::uint8_t compareBegun = 0;
    GrowBuffer<Section> sectionStore;     ///< one per source short-term value
    GrowBuffer<double> sectionHeap;
    std::uint64_t comparedSections = 0;
    std::uint8_t gradingPending = 0;
    PumpingRow pumping;                   ///< the pumping of the limiter's gain in the landing pass
    GrowBuffer<GainTracePoint> pumpingPoints; ///< that pass's limiter gain view, as the measure reads it
    PumpingTrace pumpingTrace;            ///< over `pumpingPoints`

    // The delivery render (`EngineState::deliveryPrepare` to `deliveryRows`); its record is the
    // search-end results' `delivery`.
    std::unique_ptr<LevelStatistics> levels; ///< what the delivery render renders into
    std::int64_t renderLength = 0;        ///< frames the delivery render gives the statistics
    std::int64_t rendered = 0;
    std::uint64_t rowCapacity = 0;        ///< statistics rows the store holds
    std::uint64_t rowCount = 0;           ///< W, the rows the flushed statistics make
    std::uint64_t rowPosition = 0;
    GrowBuffer<double> rows;              ///< 10 per row: peak and mean square of bands 1 to 4 and the whole signal
    GrowBuffer<double> floorRows;         ///< 5 per row
    std::uint8_t floorApplied = 0;
    DeliveryRounds rounds;                ///< the render's rounds on a lent team of two or more

    GradeResult grade;                    ///< the master's grade when the route decides it (a copy is graded as its source)
};
} // namespace vantrel::session
