/*
 * Builds the plain-text report as one string: a line on the file, a line of six readings, then a
 * line per verdict or a single line saying why there are none, an optional hint, and the
 * application stamp last. Each optional word function in ReportWords replaces a whole phrase;
 * where one is not set, the built-in English wording is used.
 */
#include "core/messages/reports/MeasurementReport.h"

#include "core/messages/NumberFormat.h"
#include "core/messages/reports/ReportHints.h"
#include "core/messages/VerdictWords.h"

namespace vantrel::session
{
namespace
{
constexpr const char* separator = " \xC2\xB7 "; // blank, U+00B7 MIDDLE DOT, blank

// The unit is appended even when the value is empty, so formatReading alone decides what stands in
// for a missing number.
std::string reading (const std::string& label, const std::optional<double>& value, const char* unit)
{
    return label + " " + formatReading (value, 1) + " " + unit;
}
} // namespace

std::string textReport (const tamblet::Measured& measured, const ReportStamp& stamp, const ReportWords& words)
{
    const tamblet::LoudnessReport& report = measured.report;
    std::string text;

    text += measured.path + separator + formatDuration (report.seconds) + separator + formatKhz (report.sampleRate)
            + separator + (words.channelsWords ? words.channelsWords (report.channels) : channelsText (report.channels))
            + "\n";

    text += reading (words.integratedLabel, report.integratedLufs, "LUFS") + separator
            + reading (words.truePeakLabel, report.truePeakDbtp, "dBTP") + separator
            + reading (words.lraLabel, report.lraLu, "LU") + separator
            + reading (words.shortTermMaxLabel, report.shortTermMaxLufs, "LUFS") + separator
            + reading (words.momentaryMaxLabel, report.momentaryMaxLufs, "LUFS") + separator
            + reading (words.plrLabel, report.plrDb, "dB") + "\n";

    if (measured.verdicts.empty())
    {
        // A replacement supplies the entire sentence, full stop included; the default for a 0.2 s
        // file reads "Nothing to judge: the file is shorter than 0.4 s."
        text += words.noVerdictWords ? words.noVerdictWords (report)
                                     : "Nothing to judge: " + noVerdictReason (report) + ".";
        text += "\n";
    }

    for (const tamblet::Verdict& verdict : measured.verdicts)
    {
        text += verdict.name + " (" + formatFixed (verdict.targetLufs, 0) + " LUFS): " + formatSigned (verdict.deltaDb, 1)
                + " LU, ";
        text += words.whatItDoesWords ? words.whatItDoesWords (verdict)
                                      : whatItDoes (verdict.targetLufs, verdict.deltaDb, verdict.gainDb,
                                                    verdict.playedLufs, static_cast<int> (verdict.upward));
        text += "\n";
    }

    // An empty hint, whether built in or from a replacement, drops the product line and its
    // address as well.
    const std::string hint = words.unmasteredWords ? words.unmasteredWords (report) : unmasteredHint (report);
    if (! hint.empty())
        text += hint + " " + words.productLine + ": " + std::string (productPageAddress) + "\n";

    text += stamp.app + "\n";
    return text;
}
} // namespace vantrel::session
