#pragma once

#include "cli/CheckedMix.h"
#include "core/measure/LoudnessReport.h"

#include <optional>
#include <ostream>
#include <string>

namespace tamblet::cli::check
{
/** Writes one file's check report: the path, the Loudness and Hint lines when it was measured,
    then a Failed line, or the found findings (errors first) with their details, the ones not
    measured and one line naming the kinds checked and not found. */
void printCheckedMix (std::ostream& out, const CheckedMix& mix);

/** Two blanks, the label padded to 16 characters (a longer one is not cut), the value, a newline. */
void labelLine (std::ostream& out, const std::string& label, const std::string& value);

/** "-23.0 LUFS, true peak -1.0 dBTP, LRA 5.0 LU, PLR 22.0 dB", "—" for a reading not at hand. */
std::string loudnessLine (const LoudnessReport& report);

/** A present and finite reading with one decimal, a blank and the unit; "—" alone otherwise. */
std::string readingWithUnit (std::optional<double> reading, const std::string& unit);

/** The number's name, a blank and its value written by its unit: a share in per cent with two
    decimals, a full-scale offset with four, a bare number whole when it is one. */
std::string numberText (const FindingNumber& number);

/** Seconds as minutes and two-digit seconds, rounded to a whole second (ties to even): 2.5 gives
    "0:02", 3660 "61:00". Negative values and NaN read 0:00; a time beyond any whole count of
    seconds (infinity) reads "—". */
std::string clockText (double seconds);

/** The number in fixed notation with "." as the decimal point, whatever the locale. */
std::string fixedText (double value, int decimals);
} // namespace tamblet::cli::check
