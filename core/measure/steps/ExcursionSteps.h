#pragma once

#include "core/measure/ExcursionAnalysis.h"

namespace vantrel::session
{
struct Session;

/** Decides the threshold from the source analysis and the target's limiter need, and (re)starts
    the session's excursion item when the source, the threshold or the need changed. */
void excursionsFor (Session& session);

/** One bounded step of the pending excursion item: creating the analysis, feeding at most 1024
    frames, or finishing and publishing. Does nothing when the item is not pending. */
void runExcursions (Session& session);

/** Frees the analysis and the report and resets the item to not run (reason pending). */
void clearExcursions (Session& session);
} // namespace vantrel::session
