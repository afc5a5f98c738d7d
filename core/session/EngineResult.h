#pragma once

#include "core/engine/CostReadings.h"
#include "core/engine/SearchEndResults.h"
#include "core/grading/GradeResult.h"
#include "core/messages/DeviceShares.h"
#include "core/session/DeliveryRow.h"
#include "core/session/MasterReadings.h"

#include <cstdint>

namespace vantrel::session
{
/** What a finished master's engine left behind, as its master record keeps it: the engine's
    result block and cost readings copied whole when the master finishes, the readings rows made
    from them, and its damage grade with where its grading stands (the engine's own grade at
    first, the grader's once a delivery has graded it). */
struct EngineResult
{
    SearchEndResults block;
    CostReadings costs;
    std::uint8_t costsPresent = 0;      ///< the run measured its cost readings
    std::uint32_t checkPasses = 0;      ///< renders the final peak check measured
    MasterReadings readings;
    MasterGrading grading;              ///< where its damage grading stands
    GradeResult grade;                  ///< the grader's result once a grading completed
    DeviceShares shares;                ///< the share plan of a master with hand-set stage shares
};

/** Clears the views of `result` that reach into its engine's memory: the compared sections and
    trace rows of the cost readings, and the delivery rows of the result block. The notes read
    them while the engine lives; the record outlives it, and its crest keeps its own rows. */
inline void dropEngineViews (EngineResult& result) noexcept
{
    CostRun& costs = result.costs.run;
    costs.sections = nullptr;
    costs.sectionCount = 0;
    costs.traceRows = nullptr;
    costs.traceRowCount = 0;
    DeliveryStats& rows = result.block.delivery;
    rows.statisticsRows = nullptr;
    rows.statisticsDoubles = 0;
    rows.floorRows = nullptr;
    rows.floorDoubles = 0;
}
} // namespace vantrel::session
