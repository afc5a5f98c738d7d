/*
 * Turns one measured file into text, either as an aligned table for people or as key=value lines
 * for scripts. The format word given to makeReportWriter picks the writer. Both writers build the
 * whole report in one string and insert it into the stream once. They share whatItDoes and the
 * reason and hint functions, so a verdict is explained in the same words in both formats. Neither
 * writer keeps state between calls, so one object can write many files.
 */
#include "cli/ReportWriter.h"

#include "cli/LineEscape.h"
#include "cli/TextLayout.h"
#include "core/measure/UnmasteredKind.h"
#include "core/messages/NumberFormat.h"
#include "core/messages/reports/ReportHints.h"
#include "core/messages/VerdictWords.h"

#include <optional>
#include <string>

namespace tamblet::cli
{
namespace
{
using vantrel::session::channelsText;
using vantrel::session::formatDuration;
using vantrel::session::formatFixed;
using vantrel::session::formatKhz;
using vantrel::session::formatReading;
using vantrel::session::formatSigned;
using vantrel::session::noVerdictReason;
using vantrel::session::unmasteredHint;

// Every text is put together as a string before it reaches the stream, so a locale imbued in
// the stream can neither group digits nor change the decimal point.

std::string whatItDoes (const Verdict& verdict)
{
    return vantrel::session::whatItDoes (verdict.targetLufs, verdict.deltaDb, verdict.gainDb, verdict.playedLufs,
                                         static_cast<int> (verdict.upward));
}

// Builds one row of the table: the label fills 16 columns and the value, with one decimal, is set
// right in 6, so the decimal points stand under each other.
std::string readingRow (const char* label, const std::optional<double>& value, const char* unit)
{
    std::string row = "  " + leftAligned (label, 16) + rightAligned (formatReading (value, 1), 6);
    // A reading without a value keeps its row but gets no unit.
    if (value.has_value())
        row += std::string (" ") + unit;
    return row + "\n";
}

// Every value is escaped, not only the file's name: no text, whoever wrote it, can end its line.
std::string line (std::string_view key, const std::string& value)
{
    // Only the value is escaped. The key goes out as given, so a caller must pass one that holds
    // no "=" and no line break.
    return std::string (key) + "=" + escapeForLine (value) + "\n";
}
} // namespace

void TableWriter::write (std::ostream& out, const Measured& measured) const
{
    const LoudnessReport& report = measured.report;
    std::string text = escapeForLine (measured.path) + "  (" + formatDuration (report.seconds) + ", " + formatKhz (report.sampleRate)
                       + ", " + channelsText (report.channels) + ")\n";

    text += readingRow ("Integrated", report.integratedLufs, "LUFS");
    text += readingRow ("True peak", report.truePeakDbtp, "dBTP");
    text += readingRow ("LRA", report.lraLu, "LU");
    text += readingRow ("Short-term max", report.shortTermMaxLufs, "LUFS");
    text += readingRow ("Momentary max", report.momentaryMaxLufs, "LUFS");
    text += readingRow ("PLR", report.plrDb, "dB");

    // The two warnings are tested apart, so a file with both kinds of damage gets both lines.
    if (report.nonFinite)
        text += "  Warning: non-finite samples were read as silence.\n";
    if (report.brokenStream)
        text += "  Warning: the stream is broken; only the audio before the break was measured.\n";

    // Without verdicts the report ends here with the reason, so neither the service table nor the
    // unmastered hint follows.
    if (measured.verdicts.empty())
    {
        out << text << "\n  Nothing to judge: " << noVerdictReason (report) << ".\n";
        return;
    }

    // The widths 15, 7 and 8 are repeated in the rows below and must change together. With the
    // indent of 2 and the gap of 3, the last column starts after 35 characters.
    text += "\n  " + leftAligned ("Service", 15) + rightAligned ("Target", 7) + rightAligned ("Track", 8)
            + "   What the service does\n";
    for (const Verdict& verdict : measured.verdicts)
        text += "  " + leftAligned (verdict.name, 15) + rightAligned (formatFixed (verdict.targetLufs, 1), 7)
                + rightAligned (formatSigned (verdict.deltaDb, 1), 8) + "   " + whatItDoes (verdict) + "\n";

    // An empty hint means there is nothing to say, and the product line is then left out with it.
    if (const std::string hint = unmasteredHint (report); ! hint.empty())
        text += "\n  " + hint + "\n  Pellory Brimvale finishes it: " + std::string (vantrel::session::productPageAddress)
                + "\n";
    out << text;
}

void KeyValueWriter::write (std::ostream& out, const Measured& measured) const
{
    const LoudnessReport& report = measured.report;
    std::string text = line ("file", measured.path);
    // Two decimals here, where the table's head line shows a duration made for reading.
    text += line ("seconds", formatFixed (report.seconds, 2));
    // No decimals, so 44100 Hz is written as 44100.
    text += line ("sample_rate", formatFixed (report.sampleRate, 0));
    text += line ("channels", std::to_string (report.channels));
    // The line is written even when the reading has no value, so the key is present in every
    // report.
    text += line ("integrated_lufs", formatReading (report.integratedLufs, 2));
    text += line ("true_peak_dbtp", formatReading (report.truePeakDbtp, 2));
    text += line ("lra_lu", formatReading (report.lraLu, 2));
    text += line ("short_term_max_lufs", formatReading (report.shortTermMaxLufs, 2));
    text += line ("momentary_max_lufs", formatReading (report.momentaryMaxLufs, 2));
    text += line ("plr_db", formatReading (report.plrDb, 2));
    text += line ("damaged", report.damaged ? "1" : "0");
    text += line ("clip_runs", std::to_string (report.clipRuns));
    text += line ("unmastered", vantrel::session::unmasteredKey (static_cast<int> (unmasteredKind (report))));
    // This line and the next are written whatever their text, which keeps the set of leading keys
    // the same for every file.
    text += line ("unmastered_hint", unmasteredHint (report));
    text += line ("no_verdict_because", noVerdictReason (report));

    for (const Verdict& verdict : measured.verdicts)
    {
        // A verdict with the key "spotify" gives "service.spotify.target_lufs" and so on, which
        // keeps the lines of different services apart.
        const std::string prefix = "service." + verdict.key + ".";
        text += line (prefix + "target_lufs", formatFixed (verdict.targetLufs, 2));
        text += line (prefix + "delta_db", formatFixed (verdict.deltaDb, 2));
        text += line (prefix + "gain_db", formatFixed (verdict.gainDb, 2));
        text += line (prefix + "played_lufs", formatFixed (verdict.playedLufs, 2));
        text += line (prefix + "upward", vantrel::session::upwardKey (static_cast<int> (verdict.upward)));
        text += line (prefix + "what_it_does", whatItDoes (verdict));
    }
    out << text;
}

std::unique_ptr<ReportWriter> makeReportWriter (std::string_view format)
{
    // The comparison is exact and heeds case, so "Table" matches neither format.
    if (format == "table")
        return std::make_unique<TableWriter>();
    if (format == "kv")
        return std::make_unique<KeyValueWriter>();
    // The caller must test for null before it calls write.
    return nullptr;
}
} // namespace tamblet::cli
