#include "brimvale/screens/desk/DeltaStats.h"

#include "brimvale/desk/runner/SourceSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using tamblet::LoudnessReport;
using tamblet::dorvel::TraceColumn;
using tamblet::dorvel::TracePoint;

namespace
{
const std::string emDash = "\xe2\x80\x94";
const std::string minus = "\xe2\x88\x92";

/** A measured report whose wave trace holds these peaks, one per 10 ms. */
LoudnessReport reportOf (const std::vector<float>& peaks)
{
    LoudnessReport report;
    report.sampleRate = 48000.0;
    report.channels = 1;
    report.waveColumnSeconds = 0.01;
    report.seconds = 0.01 * static_cast<double> (peaks.size());
    std::vector<TracePoint> points;
    for (const float peak : peaks)
        points.push_back (TracePoint { peak, peak, peak * 0.7f, 0.0f, 0.0f, 0.0f });
    report.waveColumns = std::move (points);
    return report;
}

/** A track of music-like peaks: loud and quiet passages between 0.05 and 0.9. */
std::vector<float> musicPeaks (std::size_t n)
{
    std::vector<float> peaks (n);
    for (std::size_t i = 0; i < n; ++i)
        peaks[i] = 0.05f + 0.85f * static_cast<float> (0.5 + 0.5 * std::sin (static_cast<double> (i) * 0.013));
    return peaks;
}

std::vector<float> scaled (std::vector<float> peaks, float factor)
{
    for (auto& peak : peaks)
        peak *= factor;
    return peaks;
}

std::pair<std::string, std::string> textsOf (const DeltaStats& stats)
{
    const auto items = deltaReadouts (stats);
    return { items[0].text.toStdString(), items[1].text.toStdString() };
}
} // namespace

// The three whole-track cases whose figures are known without the code: the same audio, the
// same audio at twice the level (20 log10 2 = 6.02 dB) and an original that never rises above
// the threshold of sound.
TEST (DeltaStats, KnownMastersGiveTheirLiftAndSpreadTexts)
{
    struct Case
    {
        const char* name;
        std::vector<float> original;
        std::vector<float> master;
        std::string lift;
        std::string spread;
    };
    const auto music = musicPeaks (3000);
    const std::vector<Case> cases {
        { "the same", music, music, "0.0", "0.0" },
        { "peaks doubled", scaled (music, 0.5f), music, "+6.0", "0.0" },
        { "peaks halved", music, scaled (music, 0.5f), minus + "6.0", "0.0" },
        { "silent original", std::vector<float> (3000, 0.015f), music, emDash, emDash },
    };
    for (const auto& c : cases)
    {
        const auto stats = deltaStats (reportOf (c.original), reportOf (c.master));
        EXPECT_EQ (textsOf (stats), std::make_pair (c.lift, c.spread)) << c.name;
    }
}

// Loud half squeezed: the first half of the master is the original, the second half 6.02 dB lower.
// The 85th percentile ratio is the untouched half's 1.0, so the lift is 0, and the bars run from
// 0 to -6.02 dB: the spread is 6.0.
TEST (DeltaStats, HalfTheTrackSixDecibelsDownSpreadsSixWithNoLift)
{
    std::vector<float> master (1000, 0.5f);
    std::fill (master.begin() + 500, master.end(), 0.25f);
    const auto stats = deltaStats (reportOf (std::vector<float> (1000, 0.5f)), reportOf (master));
    ASSERT_TRUE (stats.lift.has_value());
    EXPECT_NEAR (*stats.lift, 0.0, 1e-9);
    ASSERT_TRUE (stats.spread.has_value());
    EXPECT_NEAR (*stats.spread, 20.0 * std::log10 (2.0), 1e-5);
    EXPECT_EQ (textsOf (stats), std::make_pair (std::string ("0.0"), std::string ("6.0")));
}

// A lift just short of 0.05 dB either way carries no sign; an original of no length has no spread.
TEST (DeltaStats, SmallLiftsAreUnsignedAndALengthlessOriginalHasNoSpread)
{
    EXPECT_EQ (textsOf ({ 0.04, 1.26 }), std::make_pair (std::string ("0.0"), std::string ("1.3")));
    EXPECT_EQ (textsOf ({ -0.04, std::nullopt }), std::make_pair (std::string ("0.0"), emDash));
    EXPECT_EQ (textsOf ({ -2.37, 0.0 }), std::make_pair (minus + "2.4", std::string ("0.0")));
    EXPECT_EQ (deltaReadouts ({}).at (0).colour.getARGB(), 0xff8fc3f9u);
    EXPECT_EQ (deltaReadouts ({}).at (1).colour.getARGB(), 0xffff8a8au);

    auto original = reportOf (musicPeaks (500));
    original.seconds = 0.0;
    const auto stats = deltaStats (original, reportOf (musicPeaks (500)));
    EXPECT_TRUE (stats.lift.has_value());
    EXPECT_FALSE (stats.spread.has_value());
}

// The ratio is the 85th percentile of the point pairs that both sound: one pair is its own ratio,
// pairs with either side at or below 0.02 are left out, and of the ratios 1..100 the 86th smallest
// (k = floor(0.85 x 100) = 85, 0-based) is taken.
TEST (DeltaStats, PeakRatioIsThe85thPercentileOfTheSoundingPairs)
{
    const auto one = peakRatio (reportOf ({ 0.2f }), reportOf ({ 0.3f }));
    ASSERT_TRUE (one.has_value());
    EXPECT_NEAR (*one, 1.5, 1e-6);

    EXPECT_FALSE (peakRatio (reportOf ({ 0.02f, 0.5f }), reportOf ({ 0.5f, 0.02f })).has_value());
    EXPECT_FALSE (peakRatio (reportOf ({}), reportOf ({ 0.5f })).has_value());
    EXPECT_FALSE (peakRatio (LoudnessReport {}, LoudnessReport {}).has_value());

    // Sounding pairs of ratio i for i = 100 down to 1 (in falling order, so that a selection has
    // work to do), each after a pair whose original sits exactly at the threshold; the master's
    // longer tail has no partner.
    std::vector<float> original, master;
    for (int i = 100; i >= 1; --i)
    {
        original.push_back (0.02f);
        master.push_back (0.9f);
        original.push_back (0.03f);
        master.push_back (0.03f * static_cast<float> (i));
    }
    master.push_back (0.9f);
    const auto ratio = peakRatio (reportOf (original), reportOf (master));
    ASSERT_TRUE (ratio.has_value());
    EXPECT_NEAR (*ratio, 86.0, 1e-3);
}

// Nearest rank: r = ceil(n p) kept within 1..n.
TEST (DeltaStats, PercentileTakesTheNearestRank)
{
    struct Case
    {
        std::vector<double> values;
        double p;
        std::optional<double> expected;
    };
    const std::vector<Case> cases {
        { { 3, 5, 1, 4, 2 }, 0.95, 5.0 }, { { 3, 5, 1, 4, 2 }, 0.05, 1.0 }, { { 3, 5, 1, 4, 2 }, 0.5, 3.0 },
        { { 3, 5, 1, 4, 2 }, 0.0, 1.0 },  { { 3, 5, 1, 4, 2 }, 1.0, 5.0 },  { { 3, 5, 1, 4, 2 }, 2.0, 5.0 },
        { { 3, 5, 1, 4, 2 }, -1.0, 1.0 }, { { 3, 5, 1, 4, 2 }, 0.4, 2.0 },  { { 7 }, 0.95, 7.0 },
        { {}, 0.5, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (percentile (c.values, c.p), c.expected) << c.p << " of " << c.values.size();
}

// The caches recompute when the report they are given grows (a partial report while measuring)
// or another report takes its place, and not on a plain second call.
TEST (DeltaStats, CachesFollowAGrowingReportAndNothingElse)
{
    auto original = reportOf (std::vector<float> (400, 0.5f));
    const auto master = reportOf (std::vector<float> (800, 0.5f));
    DeltaStatsCache stats;
    RatioCache ratio;
    EXPECT_EQ (ratio.get (original, master), 1.0);
    EXPECT_EQ (textsOf (stats.get (original, master)).first, "0.0");

    // A change that keeps the point count is not seen: the figures come from the cache.
    for (auto& point : *original.waveColumns)
        point.peak = 0.25f;
    EXPECT_EQ (ratio.get (original, master), 1.0);
    EXPECT_EQ (textsOf (stats.get (original, master)).first, "0.0");

    // The partial report grows: both are computed anew over every point.
    original.waveColumns->push_back (TracePoint { 0.25f, 0.25f, 0.2f, 0.0f, 0.0f, 0.0f });
    original.seconds = 4.01;
    EXPECT_NEAR (ratio.get (original, master), 2.0, 1e-6);
    EXPECT_EQ (textsOf (stats.get (original, master)).first, "+6.0");

    // The same place holds another report of another length: computed anew again.
    const auto quieter = reportOf (std::vector<float> (300, 0.125f));
    EXPECT_NEAR (ratio.get (original, quieter), 0.5, 1e-6);
    EXPECT_EQ (textsOf (stats.get (original, quieter)).first, minus + "6.0");
}

TEST (DeltaStats, ColumnDeltaSkipsSilenceAndTakesTheRatioOff)
{
    struct Case
    {
        float original;
        float master;
        double ratio;
        std::optional<double> expected;
    };
    const double six = 20.0 * std::log10 (2.0);
    const std::vector<Case> cases {
        { 0.5f, 1.0f, 1.0, six },   { 0.5f, 1.0f, 2.0, 0.0 },          { 0.5f, 0.25f, 1.0, -six },
        { 0.02f, 0.04f, 1.0, six }, { 0.0199f, 0.5f, 1.0, std::nullopt }, { 0.5f, 0.0f, 1.0, std::nullopt },
        { 0.0f, 0.0f, 1.0, std::nullopt },
    };
    for (const auto& c : cases)
    {
        TraceColumn o, m;
        o.peak = c.original;
        m.peak = c.master;
        const auto delta = columnDelta (o, m, c.ratio);
        ASSERT_EQ (delta.has_value(), c.expected.has_value()) << c.original << " " << c.master;
        if (delta.has_value())
        {
            EXPECT_NEAR (*delta, *c.expected, 1e-5) << c.original << " " << c.master;
        }
    }
}

// The report's trace says 0.1 everywhere, the audio itself 0.8: at a column of two trace points or
// more the trace is drawn, closer in the audio is read.
TEST (DeltaStats, UnderTwoTracePointsAColumnTheColumnsComeFromTheAudio)
{
    const auto report = reportOf (std::vector<float> (200, 0.1f)); // 2 s
    auto audio = std::make_shared<SourceAudio>();
    audio->sampleRate = 48000.0;
    audio->channels.assign (1, std::vector<float> (96000, 0.0f));
    for (std::size_t i = 0; i < audio->channels[0].size(); ++i)
        audio->channels[0][i] = (i % 2 == 0) ? 0.8f : -0.8f;
    SourceSamples samples (audio);

    struct Case
    {
        double from;
        double to;
        int count;
        bool withSamples;
        float peak;
    };
    const std::vector<Case> cases {
        { 0.0, 2.0, 100, true, 0.1f },   // 0.02 s a column: exactly two points, the trace
        { 0.0, 2.0, 101, true, 0.8f },   // just under two points a column: the audio
        { 0.5, 0.6, 50, true, 0.8f },    // far in
        { 0.5, 0.6, 50, false, 0.1f },   // far in without the audio: the trace still
    };
    for (const auto& c : cases)
    {
        const auto columns = columnsFor (report, c.from, c.to, c.count, c.withSamples ? &samples : nullptr);
        ASSERT_EQ (columns.size(), static_cast<std::size_t> (c.count));
        for (const auto& column : columns)
            EXPECT_FLOAT_EQ (column.peak, c.peak) << c.from << ".." << c.to << " in " << c.count;
    }
}
