#pragma once

#include "core/jobs/DamageResult.h"
#include "core/jobs/FailReason.h"
#include "core/jobs/FitResult.h"
#include "core/jobs/MasterProgress.h"
#include "core/jobs/MasterResult.h"
#include "core/jobs/SettledResult.h"
#include "core/jobs/StopResult.h"

#include <string>

namespace tamblet::brimvale
{
/** The receiver of one master job's events. A plain master reports any number of `progress`,
    then `mastered`, `settled` and, when its order grades damage, `damaged`; a Damage-stop search
    ends with `stopped`, a Knee fit with `fitted`. `failed` comes at most once and ends the job.
    Events come on the worker that runs the job, except the `failed` of a job cancelled while it
    waited, which comes on the cancelling thread: an observer used from several threads must be
    thread-safe itself. Records are moved in and point into nothing of the job's. */
class MasterObserver
{
public:
    virtual ~MasterObserver() = default;

    /** The job's progress so far. */
    virtual void progress (const MasterProgress& progress) = 0;
    /** The master is made. */
    virtual void mastered (MasterResult result) = 0;
    /** The master's analysis has settled. */
    virtual void settled (SettledResult result) = 0;
    /** The master's damage is graded (or found ungradable). */
    virtual void damaged (DamageResult result) = 0;
    /** A Damage-stop search has chosen its try. */
    virtual void stopped (StopResult result) = 0;
    /** A Knee fit has ended. */
    virtual void fitted (FitResult result) = 0;
    /** The job failed with `text`; nothing follows. */
    virtual void failed (std::string text, FailReason reason) = 0;
};
} // namespace tamblet::brimvale
