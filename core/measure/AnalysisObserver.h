#pragma once

#include "core/measure/LoudnessReport.h"

namespace tamblet
{
/** Receives a measurement's progress and partial reports, on the measuring thread. */
class AnalysisObserver
{
public:
    virtual ~AnalysisObserver() = default;

    /** The fraction read so far, 0.0 to 1.0: at most one call per whole percent. */
    virtual void progress (double fraction) = 0;

    /** Asked after each progress call: whether to build a partial report now. */
    virtual bool wantsPartial() = 0;

    /** A partial report, the observer's own copy. */
    virtual void partial (LoudnessReport report) = 0;

    /** Asked before every block, also when the source's length is unknown: true ends the
        measurement as cancelled. Lets an owner stop a run whose cancel came before it started. */
    virtual bool stopRequested() { return false; }
};
} // namespace tamblet
