#pragma once

#include "core/analysis/steps/ProgrammeFloorReport.h"
#include "core/engine/MasterEngine.h"
#include "core/session/MasterCrestResult.h"
#include "core/session/Session.h"
#include "core/tuning/AnalyzerSettings.h"

namespace vantrel::session
{
/** Gives the master record just completed (the last in the list) the crest result its engine
    left (`crestResultOf` of the engine's delivery statistics, read before the engine went) and
    its trace-quantile blocks, present when the master went through a gain search (`searched`);
    marks its result as copied in. A crest already known leaves nothing for the report rows.
    Nothing without a master record. */
void keepFinishedCrest (Session& session, const MasterCrestResult& crest, bool searched) noexcept;

/** True when a master's delivered crest, the source's programme floor report and the crest
    settings the run was planned with belong together: the floor report matches the delivered
    statistics under those settings, and both hold the same number of rows. */
/** A trace-quantile block as a cost reading: its loss with the windows it was taken over, or the
    reason it has none. */
Reading impactReading (const TraceQuantileBlock& block) noexcept;

/** Writes a record's trace-quantile blocks into the five impact slots of its cost readings (the
    four bands, then the whole signal), as `impactReading` gives them. The cost readings are what a master's impact is read from, and they wait
    as pending until the blocks are done. Nothing when the record has no blocks or measured no
    costs. */
void keepImpactReadings (MasterRecord& record) noexcept;

bool settingsMatch (const MasterCrestResult& crest, const ProgrammeFloorReport& report, const CrestSettings& kept) noexcept;

/** The programme floor check a delivery render is given: the crest item's programme floor report
    against the render's statistics (`floorReportMatches`), with the report's floor values. */
bool crestFloorMatches (const AnalysisItem& crest, const DeliveryStats& stats, const CrestSettings& setup,
                        const double*& floorValues) noexcept;

/** Where a run record keeps its report rows: the second half of its band-energy hop buffer,
    five values a row. */
struct ReportRowArea
{
    double* values = nullptr;
    std::uint64_t rows = 0;             ///< rows it has room for
};

/** The report-row area of `run`. */
ReportRowArea reportRowArea (MasterRun& run) noexcept;
} // namespace vantrel::session
