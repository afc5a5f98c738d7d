#pragma once

#include "cli/BatchResult.h"
#include "core/jobs/DamageResult.h"
#include "mcp/Json.h"

#include <string_view>

namespace tamblet::mcp
{
// The master object: one master of a master run as the mastering tools return it, with its
// readings, devices, damage and, with precise, the more careful master's search. Its keys are
// camelCase, unlike the other tools' snake_case results.

/** The master object of one job's result, keys in their fixed order: who and what, then for a
    written master its format, readings, devices, what the engine said, its damage and the
    precise object, or else why no master was written. */
Json masterJson (const cli::BatchResult& result);

/** The damage number of a grade: minus its objective difference grade limited to 0..4; null when
    the master was not graded or the grade is not a finite number. */
Json damageNumberJson (const brimvale::DamageResult* damage);

/** The schema of `masterJson`. */
Json masterSchema();

/** The schema of the master object's "precise". */
Json preciseSchema();
} // namespace tamblet::mcp
