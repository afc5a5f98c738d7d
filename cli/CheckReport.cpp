/*
 * Lays out one checked mix as labelled lines whose values share a column. `printCheckedMix` sets
 * the order of the lines and takes the findings from `splitFindings`; the small text functions
 * turn numbers, times and absent readings into words. Decimals go through `fixedText`, so one
 * function governs how they are written.
 */
#include "cli/CheckReport.h"

#include "cli/LineEscape.h"
#include "cli/TextLayout.h"
#include "core/messages/NumberFormat.h"
#include "core/messages/reports/ReportHints.h"

#include <cmath>

namespace tamblet::cli::check
{
namespace
{
/** The dash that stands for a reading not at hand (U+2014). */
const std::string noReading = "\xE2\x80\x94";

std::string capitalised (std::string word)
{
    // Only the letters a to z are shifted, so an empty word or one that starts otherwise comes
    // back unchanged.
    if (! word.empty() && word[0] >= 'a' && word[0] <= 'z')
        word[0] = static_cast<char> (word[0] - 'a' + 'A');
    return word;
}

std::string detailText (const CheckedFinding& finding)
{
    // Joins up to three parts with "; ": the numbers, the places and the grades. Places 2.5 and 65
    // with no numbers give "at 0:02, 1:05; severity 0.50, confidence 0.90" for grades of 0.5 and
    // 0.9. With neither numbers nor places the text starts at "severity".
    std::string text;
    for (const auto& number : finding.numbers)
        text += (text.empty() ? "" : ", ") + numberText (number);
    if (! finding.places.empty())
    {
        text += text.empty() ? "at " : "; at ";
        for (std::size_t i = 0; i < finding.places.size(); ++i)
            text += (i > 0 ? ", " : "") + clockText (finding.places[i]);
    }
    text += text.empty() ? "" : "; ";
    text += "severity " + fixedText (finding.severity, 2) + ", confidence " + fixedText (finding.confidence, 2);
    return text;
}
} // namespace

void labelLine (std::ostream& out, const std::string& label, const std::string& value)
{
    out << "  " << leftAligned (label, 16) << value << '\n';
}

std::string fixedText (double value, int decimals)
{
    return vantrel::session::formatFixed (value, decimals);
}

std::string readingWithUnit (std::optional<double> reading, const std::string& unit)
{
    if (! reading.has_value() || ! std::isfinite (*reading))
        return noReading;
    return fixedText (*reading, 1) + " " + unit;
}

std::string loudnessLine (const LoudnessReport& report)
{
    return readingWithUnit (report.integratedLufs, "LUFS") + ", true peak " + readingWithUnit (report.truePeakDbtp, "dBTP")
           + ", LRA " + readingWithUnit (report.lraLu, "LU") + ", PLR " + readingWithUnit (report.plrDb, "dB");
}

std::string numberText (const FindingNumber& number)
{
    std::string text = number.name + " ";
    // A share is held as a fraction: 0.0123 is written "1.23 %".
    if (number.unit == "share")
        return text + fixedText (number.value * 100.0, 2) + " %";
    if (number.unit == "of full scale")
        return text + fixedText (number.value, 4) + " of full scale";
    // 12 is written "12" and 0.5 "0.5"; a negative whole number also loses its decimal.
    if (number.unit.empty())
        return text + fixedText (number.value, number.value == std::floor (number.value) ? 0 : 1);
    return text + fixedText (number.value, 1) + " " + number.unit;
}

std::string clockText (double seconds)
{
    // NaN needs its own test because it is not less than zero, and would otherwise reach the cast
    // below.
    if (std::isnan (seconds) || seconds < 0.0)
        seconds = 0.0;
    // Rounded in the default mode, to nearest with ties to even.
    const double whole = std::nearbyint (seconds);
    // Also keeps the cast in range, since converting a double too large for the integer type is
    // undefined. Rounding comes before the split into minutes, so 59.7 becomes 60 and reads
    // "1:00", not "0:60".
    if (! (whole < 9007199254740992.0))
        return noReading;
    const auto count = static_cast<std::uint64_t> (whole);
    const auto rest = count % 60;
    return std::to_string (count / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string (rest);
}

void printCheckedMix (std::ostream& out, const CheckedMix& mix)
{
    out << escapeForLine (mix.file) << '\n';
    if (mix.loudness.has_value())
    {
        labelLine (out, "Loudness", loudnessLine (*mix.loudness));
        const std::string hint = vantrel::session::unmasteredHint (*mix.loudness);
        if (! hint.empty())
            labelLine (out, "Hint", hint);
    }
    if (! mix.sourceDamage.empty())
        labelLine (out, "Source", mix.sourceDamage);
    // Comes after the loudness and source lines, so what was measured before the failure is still
    // shown. Returning here keeps "Found nothing" from being written for a mix that failed.
    if (! mix.failure.empty())
    {
        // A reader's text may hold the path as typed, which must not break the line.
        labelLine (out, "Failed", escapeForLine (mix.failure));
        return;
    }

    // The lists refer to elements of `mix.findings`, which outlives them here.
    const FindingLists lists = splitFindings (mix.findings);
    // Looks at the found list alone, so "nothing" can still be followed by findings that were not
    // measured.
    if (lists.found.empty())
        labelLine (out, "Found", "nothing");
    for (const CheckedFinding& finding : lists.found)
    {
        labelLine (out, capitalised (finding.style), finding.words);
        // The empty label is padded like any other, which puts the details right under the
        // finding's words.
        labelLine (out, "", detailText (finding));
    }
    for (const CheckedFinding& finding : lists.notMeasured)
        labelLine (out, "Not measured", finding.words);
    if (! lists.notFound.empty())
    {
        std::string names;
        for (const CheckedFinding& finding : lists.notFound)
            names += (names.empty() ? "" : ", ") + finding.name;
        labelLine (out, "Not found", names);
    }
}
} // namespace tamblet::cli::check
