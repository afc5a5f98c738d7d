#pragma once

#include "core/tuning/sections/ProgressTuning.h"
#include "core/tuning/sections/TuningSections.h"

namespace vantrel::session
{
/** The weights of the steps of a master landed by rule 4, as the bound tuning's
    progress.master.rule4 holds them. */
using Rule4ProgressWeights = config::Rule4ProgressTuning;

/** Reads progress.master.rule4 from the bound tuning into `out` and returns it. */
Rule4ProgressWeights& readRule4ProgressWeights (Rule4ProgressWeights& out, const config::TuningSections& tuning) noexcept;
} // namespace vantrel::session
