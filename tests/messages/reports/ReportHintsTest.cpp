/*
 * Checks the sentences that explain a missing verdict or point out an unmastered mix, by filling a
 * fresh report with a few values per table row.
 */
#include "core/messages/reports/ReportHints.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using namespace vantrel::session;

TEST (ReportHints, NoVerdictReasonByLengthAndLoudness)
{
    struct Case
    {
        std::optional<double> integrated;
        double seconds;
        std::string reason;
    };
    // A known loudness gives an empty reason at any of these lengths. Without one, length decides
    // first, and the limit itself is not too short: 0.39 s is, 0.4 s is not.
    const Case cases[] = {
        { std::nullopt, 0.39, "the file is shorter than 0.4 s" },
        { std::nullopt, 0.0, "the file is shorter than 0.4 s" },
        { std::nullopt, 0.4, "the file is silent or quieter than -70 LUFS" },
        { std::nullopt, 300.0, "the file is silent or quieter than -70 LUFS" },
        { -23.0, 0.39, "" },
        { -23.0, 60.0, "" },
    };
    for (const Case& c : cases)
    {
        tamblet::LoudnessReport report;
        report.integratedLufs = c.integrated;
        report.seconds = c.seconds;
        EXPECT_EQ (noVerdictReason (report), c.reason) << c.seconds;
    }
}

TEST (ReportHints, UnmasteredHintForEachKind)
{
    struct Case
    {
        std::optional<double> integrated, truePeak;
        int clipRuns;
        std::string hint;
    };
    // One row for each kind of hint, then two without any. An infinite peak gets words in place of
    // a number. Nine clip runs give no hint at -10 LUFS with peaks at -1 dBTP, and without a
    // loudness neither high peaks nor clip runs give one.
    const Case cases[] = {
        { -18.04, -1.0, 0, "Looks like an unmastered mix: it is at -18.0 LUFS." },
        { -10.0, 2.46, 0, "Looks like an unmastered mix: peaks at +2.5 dBTP, no limiter." },
        { -10.0, std::numeric_limits<double>::infinity(), 0, "Looks like an unmastered mix: peaks far over full scale, no limiter." },
        { -14.0, 0.5, 4, "Looks like an unmastered mix: it clips in 4 places." },
        { -10.0, -1.0, 9, "" },
        { std::nullopt, 3.0, 9, "" },
    };
    for (const Case& c : cases)
    {
        tamblet::LoudnessReport report;
        report.integratedLufs = c.integrated;
        report.truePeakDbtp = c.truePeak;
        report.clipRuns = c.clipRuns;
        EXPECT_EQ (unmasteredHint (report), c.hint) << c.hint;
    }
}
