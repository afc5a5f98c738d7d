/*
 * Checks the per-column stereo measurements and the readings recorded from them. prepare fixes how
 * the source is cut into columns, and feed fills them in order and closes each one at its end.
 * StereoPassSums gathers totals over the whole source beside that, and recordStereoReadings joins
 * both into named readings and sets up an array whose rows exportStereoRows copies in batches.
 * Recording therefore comes after the last feed, and export after recording.
 */
#include "core/analysis/StereoColumns.h"
#include "core/analysis/StereoReadings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace vantrel::session;

namespace
{
// Feeds two channels (or one) in blocks of at most 1024 frames, as the analysis pass does.
void feedAll (StereoColumns& c, const std::vector<float>& left, const std::vector<float>* right)
{
    for (std::size_t start = 0; start < left.size(); start += 1024)
    {
        const auto n = static_cast<std::int32_t> (std::min<std::size_t> (1024, left.size() - start));
        const float* block[] = { left.data() + start, right != nullptr ? right->data() + start : nullptr };
        // ASSERT_TRUE returns from this helper only, so after a refused block the calling test
        // runs on with columns left unfilled.
        ASSERT_TRUE (c.feed (block, right != nullptr ? 2 : 1, n));
    }
}

std::vector<float> sine (std::size_t frames, double step, double amplitude)
{
    std::vector<float> v (frames);
    for (std::size_t i = 0; i < frames; ++i)
        v[i] = static_cast<float> (amplitude * std::sin (step * static_cast<double> (i)));
    return v;
}

// The frame range of one column, by moving the analyser's current column there.
std::pair<std::int64_t, std::int64_t> rangeOf (StereoColumns& c, std::int32_t column)
{
    // Moves the analyser without feeding it, so its state no longer matches any audio. Callers
    // check closed and the first column's bounds before this, and feed nothing afterwards.
    c.closed = column;
    c.beginColumn();
    return { c.columnStart, c.columnEnd };
}
} // namespace

TEST (StereoColumns, CutsTheSourceIntoEqualColumns)
{
    struct Case
    {
        std::uint64_t frames;
        std::int32_t requested, columns;
        std::int64_t lastStart, lastEnd;
    };
    // No more columns are made than there are frames, so 1000 frames with 1200 requested give
    // 1000. Borders are column × frames / columns rounded down: with 1001 frames in 1000 columns
    // the last one starts at 999999 / 1000, cut to 999, and takes two frames, 999 and 1000.
    const Case cases[] = { { 48000, 1200, 1200, 47960, 48000 }, { 1000, 1200, 1000, 999, 1000 },
                           { 10, 1000, 10, 9, 10 }, { 1, 1, 1, 0, 1 }, { 1001, 1000, 1000, 999, 1001 } };
    for (const Case& k : cases)
    {
        StereoColumns c;
        ASSERT_TRUE (c.prepare (2, k.frames, k.requested)) << k.frames;
        EXPECT_EQ (c.columns, k.columns) << k.frames;
        EXPECT_EQ (c.closed, 0);
        EXPECT_EQ (c.columnStart, 0);
        EXPECT_EQ (c.columnEnd, static_cast<std::int64_t> (k.frames / static_cast<std::uint64_t> (k.columns)));
        const auto [lastStart, lastEnd] = rangeOf (c, k.columns - 1);
        EXPECT_EQ (lastStart, k.lastStart) << k.frames;
        EXPECT_EQ (lastEnd, k.lastEnd) << k.frames;
    }

    StereoColumns c;
    ASSERT_TRUE (c.prepare (2, 48000, 1200));
    for (std::int32_t column : { 0, 1, 599, 1199 })
    {
        const auto [start, end] = rangeOf (c, column);
        EXPECT_EQ (start, 40 * column);
        EXPECT_EQ (end, 40 * (column + 1));
    }
}

TEST (StereoColumns, RefusesWhatItCannotSize)
{
    struct Case
    {
        std::int32_t channels;
        std::uint64_t frames;
        std::int32_t columns;
    };
    // The upper limits are each exceeded by one: 1048577 is 2^20 + 1 columns, and 2^53 + 1 is the
    // first whole number a double cannot hold. The limits themselves are accepted below.
    const Case cases[] = { { 0, 1000, 1200 }, { 2, 0, 1200 }, { 2, 1000, 1048577 }, { 2, 1000, 0 },
                           { 2, (std::uint64_t { 1 } << 53) + 1, 1200 } };
    for (const Case& k : cases)
    {
        StereoColumns c;
        EXPECT_FALSE (c.prepare (k.channels, k.frames, k.columns)) << k.channels << " " << k.frames << " " << k.columns;
        EXPECT_EQ (c.prepared, 0);
    }
    StereoColumns c;
    EXPECT_TRUE (c.prepare (1, std::uint64_t { 1 } << 53, 1048576));
    EXPECT_EQ (c.columns, 1048576);
}

TEST (StereoColumns, GivesEachColumnItsWidthCorrelationAndRms)
{
    const std::size_t frames = 48000;
    const std::vector<float> left = sine (frames, 0.031, 0.5);
    std::vector<float> inverse (left);
    for (float& x : inverse)
        x = -x;
    const std::vector<float> other = sine (frames, 0.047, 0.25);
    const std::vector<float> silence (frames, 0.0f);

    struct Case
    {
        const char* name;
        const std::vector<float>* left;
        const std::vector<float>* right; // null: a mono source
        double width, correlation;
    };
    // Width is the side level over mid plus side. An inverted channel leaves no mid, giving 1;
    // equal channels leave no side, giving 0. Silence has neither, which would be zero over zero,
    // yet must read width 0 and correlation 1, as a mono source does.
    const Case cases[] = { { "inverse", &left, &inverse, 1.0, -1.0 },
                           { "identical", &left, &left, 0.0, 1.0 },
                           { "mono", &left, nullptr, 0.0, 1.0 },
                           { "silence", &silence, &silence, 0.0, 1.0 } };
    for (const Case& k : cases)
    {
        StereoColumns c;
        ASSERT_TRUE (c.prepare (k.right != nullptr ? 2 : 1, frames, 1200));
        feedAll (c, *k.left, k.right);
        ASSERT_EQ (c.closed, 1200) << k.name;
        for (std::int32_t col = 0; col < 1200; ++col)
        {
            ASSERT_EQ (c.widths[col], k.width) << k.name << " column " << col;
            ASSERT_EQ (c.correlations[col], k.correlation) << k.name << " column " << col;
        }
        if (k.left == &silence)
        {
            for (std::int32_t col = 0; col < 1200; ++col)
                ASSERT_EQ (c.rmsLevels[col], 0.0f) << col;
            EXPECT_EQ (c.maxRms, 0.0);
        }
    }

    // A column's RMS is over both channels and its own frames: 0.5 and 0.25 give √((0.25 + 0.0625) / 2).
    const std::vector<float> half (frames, 0.5f), quarter (frames, 0.25f);
    StereoColumns c;
    ASSERT_TRUE (c.prepare (2, frames, 1200));
    feedAll (c, half, &quarter);
    EXPECT_FLOAT_EQ (c.rmsLevels[17], static_cast<float> (std::sqrt (0.3125 / 2.0)));
    EXPECT_DOUBLE_EQ (c.maxRms, std::sqrt (0.3125 / 2.0));
    // Mid is (0.5 + 0.25) / 2 = 0.375 and side (0.5 − 0.25) / 2 = 0.125, so the width is 0.25.
    EXPECT_FLOAT_EQ (c.widths[17], 0.125f / (0.375f + 0.125f));

    StereoColumns uncorrelated;
    // Ten columns of 4800 frames hold about 24 and 36 periods of the two tones, enough for their
    // product to average out. A column of 40 frames would hold less than a third of a period and
    // could read far from 0.
    ASSERT_TRUE (uncorrelated.prepare (2, frames, 10));
    feedAll (uncorrelated, left, &other);
    EXPECT_LT (std::fabs (uncorrelated.correlations[3]), 0.05f);
}

TEST (StereoColumns, RefusesAFeedThatDoesNotFit)
{
    const std::vector<float> x (100, 0.1f);
    const float* both[] = { x.data(), x.data() };
    const float* missing[] = { x.data(), nullptr };

    StereoColumns unprepared;
    EXPECT_FALSE (unprepared.feed (both, 2, 10));

    StereoColumns c;
    ASSERT_TRUE (c.prepare (2, 100, 10));
    EXPECT_FALSE (c.feed (both, 1, 10)) << "another channel count";
    EXPECT_FALSE (c.feed (both, 2, -1));
    EXPECT_FALSE (c.feed (both, 2, 101)) << "more than the source holds";
    EXPECT_FALSE (c.feed (missing, 2, 10));
    EXPECT_FALSE (c.feed (nullptr, 2, 10));
    // With no frames there is nothing to read, so even a null block is accepted and changes
    // nothing.
    EXPECT_TRUE (c.feed (nullptr, 2, 0));
    EXPECT_EQ (c.pushed, 0u);
    EXPECT_TRUE (c.feed (both, 2, 60));
    // 60 + 41 passes the 100 frames announced to prepare, and the block is refused whole rather
    // than cut: the 40 that remain still fit afterwards and close the tenth column.
    EXPECT_FALSE (c.feed (both, 2, 41));
    EXPECT_TRUE (c.feed (both, 2, 40));
    EXPECT_EQ (c.closed, 10);
    EXPECT_FALSE (c.feed (both, 2, 1));
}

TEST (StereoColumns, NonFiniteSamplesSpoilOnlyTheirColumn)
{
    std::vector<float> left (1000, 0.5f), right (1000, 0.25f);
    left[150] = std::numeric_limits<float>::quiet_NaN();
    StereoColumns c;
    ASSERT_TRUE (c.prepare (2, 1000, 10));
    feedAll (c, left, &right);
    EXPECT_TRUE (std::isnan (c.rmsLevels[1]));
    // Columns 2 to 9 close later with finite levels and may not replace the NaN, so one bad sample
    // stays visible in the maximum.
    EXPECT_TRUE (std::isnan (c.maxRms)) << "the largest RMS keeps a NaN";
    // Column 2 is finite only if the sums start afresh after the spoiled column.
    for (std::int32_t col : { 0, 2, 9 })
        EXPECT_FLOAT_EQ (c.rmsLevels[col], static_cast<float> (std::sqrt (0.3125 / 2.0))) << col;
}

namespace
{
struct Store
{
    std::unique_ptr<ObservationStore> store = std::make_unique<ObservationStore>();
    std::vector<double> pool;

    // The store only points into pool, whose size is counted in doubles: three per row, so 3 ×
    // 1200 for 1200 columns. pool has to live as long as the store is used and must not be
    // resized.
    explicit Store (std::uint64_t numbers) : pool (numbers)
    {
        store->pool = pool.data();
        store->poolCapacity = numbers;
    }

    const Observation* find (const std::string& name) const
    {
        for (std::uint64_t i = 0; i < store->count; ++i)
            if (store->readings[i].name == name)
                return &store->readings[i];
        return nullptr;
    }
};

StereoPassSums passOver (const std::vector<float>& left, const std::vector<float>* right)
{
    StereoPassSums p;
    for (std::size_t i = 0; i < left.size(); ++i)
        p.add (left[i], right != nullptr ? (*right)[i] : left[i]);
    return p;
}
} // namespace

TEST (StereoReadings, RecordsTheTenReadingsAndTheColumns)
{
    const std::size_t frames = 48000;
    std::vector<float> left = sine (frames, 0.031, 0.5);
    std::vector<float> right (left);
    // Flips the right channel for frames 0 to 23999, which are columns 0 to 599, and so gives
    // correlation −1 there and 1 in the rest.
    for (std::size_t i = 0; i < frames / 2; ++i)
        right[i] = -right[i];

    StereoColumns c;
    ASSERT_TRUE (c.prepare (2, frames, 1200));
    feedAll (c, left, &right);
    const StereoPassSums pass = passOver (left, &right);
    Store s (3 * 1200);
    recordStereoReadings (*s.store, c, pass, { 2, frames, 48000 });

    const char* names[] = { "mono", "dualMono", "finiteFrames", "nonFiniteFrames", "columns",
                            "maxRms", "width", "correlation", "rms", "minimumCorrelation" };
    ASSERT_EQ (s.store->count, 10u);
    for (std::uint64_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ (s.store->readings[i].name, names[i]);
        EXPECT_EQ (s.store->readings[i].reason, MeasureReason::none) << names[i];
    }
    EXPECT_EQ (s.find ("mono")->value, 0.0);
    EXPECT_EQ (s.find ("dualMono")->value, 0.0);
    EXPECT_EQ (s.find ("finiteFrames")->value, 48000.0);
    EXPECT_EQ (s.find ("columns")->value, 1200.0);
    EXPECT_EQ (s.find ("minimumCorrelation")->value, -1.0) << "the first half is in opposite phase";
    // The halves cancel: equal energies at −1 and 1 average to about 0. The sign does not touch
    // the RMS, which stays at 0.5 / √2, about 0.354.
    EXPECT_NEAR (s.find ("correlation")->value, 0.0, 1e-2);
    EXPECT_NEAR (s.find ("rms")->value, 0.5 / std::sqrt (2.0), 1e-3);

    ASSERT_EQ (s.store->arrayCount, 1u);
    const ObservationArray& a = s.store->arrays[0];
    EXPECT_EQ (a.name, "columns");
    EXPECT_EQ (a.columns, 3u);
    EXPECT_EQ (a.rows, 1200u);
    EXPECT_EQ (a.total, 1200u);
    EXPECT_EQ (a.complete, 1);
    EXPECT_EQ (a.axis[2], 48000u);
    EXPECT_EQ (a.axis[3], 48000u);

    // 1200 rows take ten calls of at most 128 rows.
    std::uint64_t cursor = 0;
    // Starts at 1 because the call that returns true ends the loop uncounted. Nine calls move 1152
    // rows and the tenth the last 48, with cursor carrying the position between them.
    int calls = 1;
    while (! exportStereoRows (c, *s.store, cursor))
        ++calls;
    EXPECT_EQ (calls, 10);
    EXPECT_EQ (cursor, 1200u);
    // Rows 599 and 600 lie on either side of the phase flip; a row holds width, correlation and
    // RMS in that order.
    for (std::uint64_t r : { 0u, 599u, 600u, 1199u })
    {
        EXPECT_EQ (a.values[3 * r], c.widths[r]) << r;
        EXPECT_EQ (a.values[3 * r + 1], c.correlations[r]) << r;
        EXPECT_EQ (a.values[3 * r + 2], c.rmsLevels[r]) << r;
    }
    EXPECT_EQ (a.values[1], -1.0);
    EXPECT_EQ (a.values[3 * 1199 + 1], 1.0);
}

TEST (StereoReadings, MonoDualMonoAndSourcesWithoutSignal)
{
    const std::size_t frames = 4800;
    const std::vector<float> tone = sine (frames, 0.05, 0.5);
    const std::vector<float> nan (frames, std::numeric_limits<float>::quiet_NaN());
    const std::vector<float> silence (frames, 0.0f);

    struct Case
    {
        const char* name;
        const std::vector<float>* left;
        const std::vector<float>* right;
        double mono, dualMono, finite, nonFinite;
        MeasureReason reason;
    };
    // The mono case has equal sides in its pass sums, yet its dualMono must be 0, since that
    // reading needs two channels. NaN frames are not dual mono either, while silence is, even
    // though its levels have no signal to report.
    const Case cases[] = { { "mono", &tone, nullptr, 1, 0, 4800, 0, MeasureReason::none },
                           { "identical", &tone, &tone, 0, 1, 4800, 0, MeasureReason::none },
                           { "all NaN", &nan, &nan, 0, 0, 0, 4800, MeasureReason::noSignal },
                           { "silence", &silence, &silence, 0, 1, 4800, 0, MeasureReason::noSignal } };
    for (const Case& k : cases)
    {
        StereoColumns c;
        ASSERT_TRUE (c.prepare (k.right != nullptr ? 2 : 1, frames, 1200));
        feedAll (c, *k.left, k.right);
        Store s (3 * 1200);
        recordStereoReadings (*s.store, c, passOver (*k.left, k.right), { k.right != nullptr ? 2u : 1u, frames, 48000 });
        EXPECT_EQ (s.find ("mono")->value, k.mono) << k.name;
        EXPECT_EQ (s.find ("dualMono")->value, k.dualMono) << k.name;
        EXPECT_EQ (s.find ("finiteFrames")->value, k.finite) << k.name;
        EXPECT_EQ (s.find ("nonFiniteFrames")->value, k.nonFinite) << k.name;
        for (const char* level : { "width", "correlation", "rms", "minimumCorrelation" })
        {
            EXPECT_EQ (s.find (level)->reason, k.reason) << k.name << " " << level;
            EXPECT_EQ (s.find (level)->valid, k.reason == MeasureReason::none ? 1 : 0) << k.name << " " << level;
        }
        if (k.reason == MeasureReason::none)
        {
            EXPECT_EQ (s.find ("width")->value, 0.0) << k.name;
            EXPECT_EQ (s.find ("correlation")->value, 1.0) << k.name;
            EXPECT_EQ (s.find ("minimumCorrelation")->value, 1.0) << k.name;
        }
    }
}

TEST (StereoPassSums, CountsFiniteFramesAndDualMono)
{
    StereoPassSums p;
    p.add (0.5f, 0.5f);
    EXPECT_EQ (p.dualMono, 1);
    p.add (std::numeric_limits<float>::infinity(), 0.0f);
    EXPECT_EQ (p.dualMono, 0);
    EXPECT_EQ (p.finiteFrames, 1u);
    EXPECT_EQ (p.nonFiniteFrames, 1u);
    // Only the first frame's 0.5² is in the sum; the infinite frame is counted but left out.
    EXPECT_EQ (p.sums.leftSquares, 0.25);

    StereoPassSums q;
    q.add (std::nanf (""), std::nanf (""));
    EXPECT_EQ (q.dualMono, 0) << "NaN is not equal to itself";
}
