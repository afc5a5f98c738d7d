#pragma once

#include "cli/BatchResult.h"
#include "cli/ReferenceTarget.h"

#include <ostream>
#include <vector>

namespace tamblet::cli
{
/** Writes the reference block ("Reference <path>", its readings and its ceiling), then for each
    result an empty line and its master report, closed by a "Difference" row when a file was
    written for a made master. */
void printReferenceReport (std::ostream& out, const ReferenceTarget& reference, const std::vector<BatchResult>& results);
} // namespace tamblet::cli
