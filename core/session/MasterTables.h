#pragma once

#include "core/session/AnalysisTables.h"

namespace vantrel::session
{
/** The plan of a master's table (kinds 7 to 13, and 3 and 4 naming a master) whose request
    passed `checkTableRequest`: 2 without a master of that id or without the list the kind reads,
    6 when the key is not the master's, 4 for a span outside the list, 3 for an empty one, 1 for a
    trace without data; otherwise ready with 16 x values + 256 bytes at the peak, 8 x values + 128
    kept (kind 11: the one-master report's bytes). */
TablePlan planMasterTable (const Session& session, const AnalysisTableRequest& request) noexcept;

/** Fills a master table whose plan is `plan`: its status and reason (7 for an absent glue or
    saturation trace of a master that exists under the request's key), the memory check, and the
    rows of its kind. */
void fillMasterTable (const Session& session, const TablePlan& plan, AnalysisTable& table) noexcept;
} // namespace vantrel::session
