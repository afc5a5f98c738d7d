#pragma once

#include "core/chain/ChainSettings.h"
#include "core/engine/CostReadings.h"
#include "core/grading/GradeResult.h"
#include "core/messages/DeviceSummary.h"
#include "core/messages/HelpNotes.h"
#include "core/messages/PassLog.h"
#include "core/session/MasterRecord.h"

#include <vector>

namespace vantrel::session
{
// What a master's notes, log and figures read of the session's record of it, copied into the
// plain records of the messages layer.

/** The chain settings as the devices note reads them: a stage is on when the layout runs it and
    it is not bypassed. */
ChainFacts chainFactsOf (const ChainSettings& settings);

/** The cost readings as the notes read them, with the compared sections the readings still
    reach (none once the engine that measured them is gone). */
NoteCosts noteCostsOf (const CostReadings& costs);

/** A damage grade as the notes read it. */
GradeFigures gradeFiguresOf (const GradeResult& grade);

/** The curve plan a finished master's record tells of: for a curve mode the mode's family and
    budget with the limiter's plan, take and stop, and for curve 4 the push; absent otherwise. */
CurvePlan curvePlanOf (const MasterRecord& record);

/** The result block the notes read of an engine's headline readings, statuses and check passes;
    a reading that is not valid or not finite is absent. */
ResultBlock resultBlockOf (const SearchEndResults& results, std::uint32_t checkPasses);

/** Everything the notes read of a finished master's record: its results, costs, crest, grade,
    mode and passes. */
MasterResults masterResultsOf (const MasterRecord& record);

/** The pass records of a finished master's landing, in pass order (none without a landing). */
std::vector<MasterPassRecord> passRecordsOf (const MasterRecord& record);

/** What the device figures read of a master's record: its curve plan; the record keeps no
    device statistics and no share plan. */
DeviceFigures deviceFiguresOf (const MasterRecord& record);

/** The summary of a master's chain from the settings it rendered with: only the limiter and the
    dither for a master whose chain did not run, else every device of the settings. */
DeviceSummary chainSummaryOf (const MasterRecord& record, const ChainSettings& chain);
} // namespace vantrel::session
