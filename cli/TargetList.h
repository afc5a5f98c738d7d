#pragma once

#include "core/jobs/TargetCatalogue.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::cli
{
/** Writes the target listing: a header, one aligned line per row (the word to type, the display
    name, the loudness, the ceiling, the sample rate and the bit depth), an empty line, the footer
    and a line feed. A text longer than its column is written whole and pushes the line on. */
void printTargetList (std::ostream& stream, const std::vector<vantrel::session::CatalogueEntry>& rows, std::string_view footer);

/** The number with one decimal in fixed notation, C locale ("-14.0", "-0.5"). */
std::string oneDecimalText (double value);
} // namespace tamblet::cli
