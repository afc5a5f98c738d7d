#pragma once

#include "core/measure/LoudnessReport.h"

#include <string>
#include <string_view>

namespace vantrel::session
{
// The English sentences a measurement report adds about the file as a whole.

/** The web page of the product that finishes an unmastered mix, printed after the hint. */
inline constexpr std::string_view productPageAddress = "https://pellory.com/audio-tools/brimvale";

/** Why a report has no streaming verdicts: empty when it has an integrated loudness, else "the
    file is shorter than 0.4 s" below 0.4 s, else "the file is silent or quieter than -70 LUFS". */
std::string noVerdictReason (const tamblet::LoudnessReport& report);

/** The one-line hint for a mix that looks unmastered ("Looks like an unmastered mix: ..."), by
    the report's unmastered kind; empty when the kind is none. */
std::string unmasteredHint (const tamblet::LoudnessReport& report);
} // namespace vantrel::session
