#pragma once

#include "core/jobs/DamageResult.h"
#include "core/jobs/MasterResult.h"
#include "core/messages/MasterLog.h"

#include <optional>
#include <vector>

namespace tamblet::brimvale
{
/** The end of a Damage-stop search: which try it chose and, when that was not the first (already
    reported), the chosen try's master and damage. */
struct StopResult
{
    /** Index of the chosen try, 0 for the first. */
    int choice = 0;
    /** The chosen try's master when a later try was chosen and made; absent for the first try. */
    std::optional<MasterResult> master;
    /** The chosen try's damage, present with `master`. */
    std::optional<DamageResult> damage;
    /** The search's and the job's new log lines when `master` is absent; empty when present, since
        the lines are then inside the master's own. */
    std::vector<vantrel::session::LogLine> lines;
};
} // namespace tamblet::brimvale
