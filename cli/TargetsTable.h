#pragma once

#include "core/measure/NormalizationPolicy.h"
#include "core/measure/StreamingService.h"

#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** Writes the streaming services' table: each service's target, the true-peak ceiling to master
    to for it and what it does with a quieter track, then two closing lines. */
void printTargetsTable (std::ostream& stream, const std::vector<StreamingService>& services);

/** What a service of this policy kind does with a quieter track, the ceiling (dBTP) with one
    decimal; empty for a kind outside the four. */
std::string policyWords (PolicyKind kind, double ceiling);

/** "within_headroom", "with_limiter", "never", or "unknown" for any other kind. */
std::string policyKey (PolicyKind kind);
} // namespace tamblet::cli
