#pragma once

#include "core/analysis/steps/ProgrammeFloorReport.h"
#include "core/engine/DeliveryStats.h"
#include "core/tuning/AnalyzerSettings.h"

namespace vantrel::session
{
/** Whether the programme floor report `report` of the source belongs to the delivery statistics
    `stats` of a master measured with the plan's statistics set-up `setup`, so that its floor rows
    may stand beside the statistics rows. True only when all of these hold:
    - the statistics have not failed and left no frame out;
    - the report counts no dropped hop, no non-finite sample and no reason to be invalid;
    - the report's rate is positive and the statistics' rate; its frames are the source frames;
    - the report was made with `setup` (band edges, hop, sections per window, floor and band-share
      floor) and the statistics keep that set-up (`deliverySetupOf`);
    - the report holds ten numbers per statistics row and five floor marks per row, where the
      statistics make one row per window of `setup.blockHops` of their sections (none when they
      hold fewer), and the numbers are there.
    Everything is compared exactly; a NaN never matches. */
bool floorReportMatches (const DeliveryStats& stats, const ProgrammeFloorReport& report, const CrestSettings& setup) noexcept;
} // namespace vantrel::session
