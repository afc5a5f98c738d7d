/*
 * Checks the JSON report made from a measured file: its key order, its value types, its rounding
 * and the texts that explain a missing verdict or an unmastered mix. The tests build their input
 * with measuredWith, which fills in a few readings and derives the verdicts from them, then pass
 * it to reportJson and look members up by key.
 */
#include "core/measure/CoreTargets.h"
#include "core/messages/reports/ReportHints.h"
#include "dorvel/app/ReportJson.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamblet;
using namespace tamblet::dorvel;

namespace
{
/** A measured file with the given readings and every service's verdict on them. */
Measured measuredWith (double seconds, std::optional<double> integrated, std::optional<double> truePeak)
{
    Measured measured;
    measured.path = "/music/mix.wav";
    measured.report.sampleRate = 48000.0;
    measured.report.channels = 2;
    measured.report.seconds = seconds;
    measured.report.integratedLufs = integrated;
    measured.report.truePeakDbtp = truePeak;
    // Peak minus loudness, so -1 dBTP over -14 LUFS gives 13 dB. With either reading absent the
    // field keeps its initial state.
    if (integrated.has_value() && truePeak.has_value())
        measured.report.plrDb = *truePeak - *integrated;
    // Built on the first call and kept until the program ends, so it outlives each Measured
    // returned from here.
    static const std::vector<StreamingService> services = streamingServices();
    measured.verdicts = verdictsFor (services, measured.report);
    return measured;
}

std::vector<std::string> keysOf (const JsonValue& object)
{
    std::vector<std::string> keys;
    for (const auto& member : object.asObject())
        keys.push_back (member.first);
    return keys;
}
} // namespace

TEST (ReportJson, KeysComeInTheReportOrder)
{
    const JsonValue report = reportJson (measuredWith (10.0, -14.0, -1.0));
    const std::vector<std::string> expected { "file", "seconds", "sample_rate", "channels", "integrated_lufs",
                                              "true_peak_dbtp", "lra_lu", "short_term_max_lufs", "momentary_max_lufs",
                                              "plr_db", "damaged", "clip_runs", "unmastered", "unmastered_hint",
                                              "no_verdict_because", "services" };
    EXPECT_EQ (keysOf (report), expected);
    // Stops the test on an empty list, because front() below needs at least one service.
    ASSERT_FALSE (report.find ("services")->asArray().empty());
    const std::vector<std::string> serviceKeys { "key", "name", "target_lufs", "delta_db", "gain_db", "played_lufs",
                                                 "upward", "what_it_does" };
    EXPECT_EQ (keysOf (report.find ("services")->asArray().front()), serviceKeys);
    // The measurement holds the rate as a double, yet the report must carry it as an integer.
    EXPECT_TRUE (report.find ("sample_rate")->isInteger());
    EXPECT_EQ (report.find ("sample_rate")->asInt64(), 48000);
    // The helper never sets this reading; its key must still be present, holding null.
    EXPECT_TRUE (report.find ("lra_lu")->isNull());
}

TEST (ReportJson, NoVerdictReportsSayWhy)
{
    struct Case { double seconds; const char* reason; };
    // Neither case has a loudness, so the length decides the reason: 0.3 s is under the 0.4 s
    // limit, while 10 s is long enough and must count as silent or too quiet.
    for (const Case& c : { Case { 0.3, "the file is shorter than 0.4 s" },
                           Case { 10.0, "the file is silent or quieter than -70 LUFS" } })
    {
        const JsonValue report = reportJson (measuredWith (c.seconds, std::nullopt, std::nullopt));
        EXPECT_TRUE (report.find ("integrated_lufs")->isNull());
        EXPECT_TRUE (report.find ("services")->asArray().empty());
        EXPECT_EQ (report.find ("no_verdict_because")->asString(), c.reason);
        EXPECT_EQ (report.find ("unmastered")->asString(), "none");
        EXPECT_EQ (report.find ("unmastered_hint")->asString(), "");
    }
}

TEST (ReportJson, RoundsHalvesAwayFromZeroAndNeverWritesMinusZero)
{
    EXPECT_EQ (roundHundredths (-14.235), -14.24);
    // The nearest double to 1.005 lies slightly below it, so this is not a true half and goes down
    // to 1.0.
    EXPECT_EQ (roundHundredths (1.005), 1.0);
    EXPECT_EQ (roundHundredths (-0.004), 0.0);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so only the sign bit can show that the minus is
    // gone.
    EXPECT_FALSE (std::signbit (roundHundredths (-0.004)));
    EXPECT_FALSE (std::signbit (roundHundredths (-0.0)));
}

TEST (ReportJson, ServicesKeepTheTableOrder)
{
    const JsonValue report = reportJson (measuredWith (10.0, -9.0, -0.5));
    const auto& services = report.find ("services")->asArray();
    const auto rows = streamingServices();
    // Must stop the test on a mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ (services.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (services[i].find ("key")->asString(), rows[i].key);
    EXPECT_EQ (services.front().find ("key")->asString(), "spotify");
    // The difference is loudness minus target: -9 - (-14) = 5, positive for a file louder than the
    // service plays it.
    EXPECT_EQ (services.front().find ("delta_db")->asDouble(), 5.0);
}

TEST (ReportJson, QuietMixHintNamesTheProduct)
{
    const Measured measured = measuredWith (10.0, -18.3, -3.0);
    const JsonValue report = reportJson (measured);
    EXPECT_EQ (report.find ("unmastered")->asString(), "quiet");
    const std::string hint = vantrel::session::unmasteredHint (measured.report);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    ASSERT_EQ (hint.rfind ("Looks like an unmastered mix: ", 0), 0u);
    // The report adds its own closing sentence to the shared hint, so a change to either wording
    // shows up here.
    EXPECT_EQ (report.find ("unmastered_hint")->asString(),
               hint + " Pellory Brimvale finishes it: " + std::string (vantrel::session::productPageAddress));
}
