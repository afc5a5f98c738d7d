#include "core/chain/ProgressReporter.h"
#include "core/engine/GainSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace vantrel::session;

namespace
{
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

/** A search before its first pass: aim -14 LUFS within 0.1 LU, ceiling -1 dBTP, at most
    `passes` probes. */
std::unique_ptr<GainSearch> freshSearch (std::int32_t passes, double gain = 0.0, double offset = -1.05)
{
    auto s = std::make_unique<GainSearch>();
    s->settings.aim = -14.0;
    s->settings.tolerance = 0.1;
    s->settings.ceiling = -1.0;
    s->settings.peakMargin = 0.05;
    s->settings.maxPasses = passes;
    s->excess.fill (unset);
    s->gainDb = gain;
    s->offsetDb = offset;
    s->frames = 1000;
    s->state = GainSearchState::startProbe;
    return s;
}

using Model = std::function<PassMeasurement (double gain, double offset)>;

/** A synthetic chain: the loudness rises by `slope` per dB of key (gain less limiter ceiling)
    from `offset`, and the true peak sits `overshoot` above the limiter ceiling. */
Model linearChain (double slope, double offsetLufs, double overshoot)
{
    return [=] (double gain, double ceiling) {
        PassMeasurement m;
        m.loudness = ceiling + slope * (gain - ceiling) + offsetLufs;
        m.truePeak = ceiling + overshoot;
        m.outputLevelDb = m.loudness;
        m.valid = 1;
        return m;
    };
}

/** Renders probes the way the gain-search step does (a row before the pass, the measurement
    after it) until the search stops asking for one; the last decision. */
std::int32_t run (GainSearch& s, const Model& model, ProgressReporter& reporter)
{
    for (int pass = 0; pass < 40; ++pass)
    {
        ProbeRow& row = s.rows[static_cast<std::size_t> (s.rowCount)];
        row = ProbeRow {};
        row.gainDb = s.gainDb;
        row.offsetDb = s.offsetDb;
        row.kind = s.rerun != 0 ? ProbeRow::Kind::rerunOfBest : s.nextKind;
        ++s.rowCount;
        s.running.measurement = model (s.gainDb, s.offsetDb);
        const std::int32_t decision = s.afterPass (reporter);
        if (decision != 0 || s.state != GainSearchState::startProbe)
            return decision;
    }
    return -1;
}

bool stopAtOnce (std::uint64_t, const ProgressPhase&, std::uint32_t, std::uint32_t) { return false; }
} // namespace

TEST (GainSearchSelection, ALinearChainLandsWithinTheToleranceInAFewPasses)
{
    struct Case { double slope, offset; };
    for (const Case c : { Case { 1.0, -30.0 }, Case { 0.7, -25.0 }, Case { 0.35, -20.0 }, Case { 0.9, -8.0 } })
    {
        auto s = freshSearch (8);
        ProgressReporter reporter;
        EXPECT_EQ (run (*s, linearChain (c.slope, c.offset, 0.0), reporter), 0) << c.slope;
        EXPECT_EQ (s->state, GainSearchState::finalPrepare) << c.slope;
        EXPECT_EQ (s->last.status, 0) << c.slope;
        EXPECT_LE (s->rowCount, 4) << c.slope;
        EXPECT_LE (std::abs (s->bestLoudness - -14.0), 0.1) << c.slope;
        EXPECT_EQ (s->bestRow, s->rowCount);
        EXPECT_EQ (s->last.rowCount, s->rowCount);
        EXPECT_EQ (s->last.probeRows[static_cast<std::size_t> (s->rowCount - 1)].loudness, s->bestLoudness);
    }
}

TEST (GainSearchSelection, AGainThatBuysNoLoudnessEndsTheSearchOnTheBestRenderFound)
{
    // Over a key of 6 dB the chain gives no more loudness (a peak cut taking all of it); a slow
    // chain still buys 0.05 LU per dB and may spend every pass.
    const Model plateau = [] (double gain, double ceiling) {
        PassMeasurement m = linearChain (1.0, -26.0, 0.0) (std::min (gain, ceiling + 6.0), ceiling);
        m.truePeak = ceiling;
        return m;
    };
    struct Case
    {
        const char* name;
        Model model;
        bool stops;
    };
    for (const Case& c : { Case { "plateau", plateau, true }, Case { "slow", linearChain (0.05, -20.0, 0.0), false } })
    {
        SCOPED_TRACE (c.name);
        auto s = freshSearch (8);
        ProgressReporter reporter;
        EXPECT_EQ (run (*s, c.model, reporter), 0);
        EXPECT_EQ (s->state, GainSearchState::finalPrepare);
        EXPECT_EQ (s->last.status, 4) << "accepted, short of the aim";
        if (! c.stops)
        {
            EXPECT_EQ (s->rowCount, 8);
            continue;
        }
        EXPECT_LT (s->rowCount, 8);
        double highest = -60.0;
        for (std::int32_t i = 0; i < s->rowCount; ++i)
            highest = std::max (highest, s->rows[static_cast<std::size_t> (i)].gainDb);
        EXPECT_LT (highest, 48.0) << "the gain stops short of its range";
        EXPECT_NEAR (s->bestLoudness, -26.0 - 1.05 + 6.0, 1e-9);
        EXPECT_LT (s->bestGainDb - s->bestOffsetDb, 24.0);
    }
}

TEST (GainSearchSelection, AFirstProbeOnTheAimLandsAtOnce)
{
    auto s = freshSearch (8, 3.0, -1.05);
    ProgressReporter reporter;
    // -1.05 + 4.05 - 17 = -14 exactly.
    EXPECT_EQ (run (*s, linearChain (1.0, -17.0, 0.0), reporter), 0);
    EXPECT_EQ (s->rowCount, 1);
    EXPECT_EQ (s->last.status, 0);
    EXPECT_EQ (s->last.rowCount, 1);
    EXPECT_EQ (s->bestDistance, 0.0);
    EXPECT_EQ (s->state, GainSearchState::finalPrepare);
}

TEST (GainSearchSelection, EveryProbeOverTheCeilingEndsOnTheLowestTruePeak)
{
    auto s = freshSearch (4);
    ProgressReporter reporter;
    // A limiter that cannot hold its ceiling: the true peak stays over -1 dBTP and falls with the key.
    const Model leaky = [] (double gain, double ceiling) {
        PassMeasurement m = linearChain (1.0, -30.0, 0.0) (gain, ceiling);
        m.truePeak = -0.8 + 0.02 * (gain - ceiling);
        return m;
    };
    EXPECT_EQ (run (*s, leaky, reporter), 0);
    EXPECT_EQ (s->rowCount, 4);
    EXPECT_EQ (s->last.status, 1);
    EXPECT_EQ (s->last.subCodes[0], 1);
    EXPECT_EQ (s->last.subCodes[1], 1);
    EXPECT_EQ (s->last.fallbackOnly, 1);
    EXPECT_EQ (s->accepted, 0);
    double lowest = std::numeric_limits<double>::infinity();
    std::int32_t lowestRow = 0;
    for (std::int32_t i = 0; i < s->rowCount; ++i)
    {
        EXPECT_NE (s->rows[static_cast<std::size_t> (i)].flags & ProbeRow::overCeiling, 0);
        if (s->rows[static_cast<std::size_t> (i)].truePeak < lowest)
        {
            lowest = s->rows[static_cast<std::size_t> (i)].truePeak;
            lowestRow = i + 1;
        }
    }
    // Without an output store the best is rendered once more in the last pass, and the re-run
    // that reproduces it becomes the best row.
    EXPECT_EQ (s->rows[3].kind, ProbeRow::Kind::rerunOfBest);
    EXPECT_EQ (s->bestRow, 4);
    EXPECT_EQ (s->bestTruePeak(), lowest);
    EXPECT_EQ (s->rows[3].gainDb, s->rows[static_cast<std::size_t> (lowestRow - 1)].gainDb);
}

TEST (GainSearchSelection, ACollapsedBracketEndsAsBetween)
{
    struct Case { double apart; std::int32_t kind; };
    for (const Case c : { Case { 0.0005, 3 }, Case { 0.001, 3 }, Case { 0.01, 4 } })
    {
        auto s = freshSearch (8);
        s->rowCount = 2;
        s->rows[0].loudness = -14.3;
        s->rows[1].loudness = -13.7;
        s->bestRow = 2;
        s->accepted = 1;
        s->bestDistance = 0.3;
        s->below = AimBracket { -14.3, 2.0, -1.05, 1 };
        s->above = AimBracket { -13.7, 2.0 + c.apart, -1.05, 1 };
        ProgressReporter reporter;
        EXPECT_EQ (s->finish (reporter), 0);
        EXPECT_EQ (s->last.status, c.kind) << c.apart;
        if (c.kind == 3)
        {
            EXPECT_EQ (s->last.bracketLoudness[0], -14.3);
            EXPECT_EQ (s->last.bracketLoudness[1], -13.7);
            EXPECT_EQ (s->last.bracketGainDb[1], 2.0 + c.apart);
        }
    }
}

TEST (GainSearchSelection, TwoProbesOfTheSameLoudnessKeepTheGentlerSecondTrace)
{
    // Equal distance on both sides of the aim needs equal loudness to tie, so the tie rule is
    // seen with two probes of the same loudness.
    struct Case { double firstMean, secondMean; std::int32_t best; };
    for (const Case c : { Case { 2.0, 1.0, 2 }, Case { 1.0, 2.0, 1 }, Case { 1.0, 1.0, 1 } })
    {
        auto s = freshSearch (8);
        ProgressReporter reporter;
        for (const double mean : { c.firstMean, c.secondMean })
        {
            ProbeRow& row = s->rows[static_cast<std::size_t> (s->rowCount)];
            row.gainDb = s->gainDb;
            row.offsetDb = s->offsetDb;
            ++s->rowCount;
            s->running.measurement = linearChain (1.0, -30.0, 0.0) (0.0, -1.05);  // -30 LUFS each time
            s->running.measurement.secondTrace.mean = mean;
            EXPECT_EQ (s->afterPass (reporter), 0);
        }
        EXPECT_EQ (s->bestRow, c.best) << c.firstMean << " " << c.secondMean;
    }
}

TEST (GainSearchSelection, TheCloserOfTwoProbesAcrossTheAimIsBest)
{
    auto s = freshSearch (8);
    ProgressReporter reporter;
    for (const double loudness : { -14.4, -13.8, -14.3 })
    {
        ProbeRow& row = s->rows[static_cast<std::size_t> (s->rowCount)];
        row.gainDb = s->gainDb;
        row.offsetDb = s->offsetDb;
        ++s->rowCount;
        PassMeasurement m = linearChain (1.0, 0.0, 0.0) (0.0, -1.05);
        m.loudness = loudness;
        s->running.measurement = m;
        EXPECT_EQ (s->afterPass (reporter), 0);
    }
    EXPECT_EQ (s->bestRow, 2);
    EXPECT_EQ (s->below.loudness, -14.3);
    EXPECT_EQ (s->above.loudness, -13.8);
}

TEST (GainSearchSelection, EndsKeepEveryRow)
{
    {
        // A silent probe at -180 dB cannot be steered from.
        auto s = freshSearch (8);
        ProgressReporter reporter;
        const Model silent = [] (double, double) { PassMeasurement m; m.outputLevelDb = -180.0; return m; };
        EXPECT_EQ (run (*s, silent, reporter), 2);
        EXPECT_EQ (s->last.status, 10);
        EXPECT_EQ (s->state, GainSearchState::ended);
        EXPECT_EQ (s->last.rowCount, 1);
    }
    {
        // A quieter silence raises the gain by at most 48 dB and goes on.
        auto s = freshSearch (2);
        ProgressReporter reporter;
        const Model quiet = [] (double, double) { PassMeasurement m; m.outputLevelDb = -150.0; return m; };
        EXPECT_EQ (run (*s, quiet, reporter), 2);
        EXPECT_EQ (s->rows[1].gainDb, 48.0);
        EXPECT_EQ (s->last.status, 10);                          // no best of any kind
        EXPECT_EQ (s->last.rowCount, 2);
    }
    {
        // A cancelled reporter ends with 9 and keeps the rows made so far.
        auto s = freshSearch (8);
        ProgressReporter reporter;
        ProbeRow& row = s->rows[0];
        row.gainDb = 0.0;
        s->rowCount = 1;
        s->running.measurement = linearChain (1.0, -30.0, 0.0) (0.0, -1.05);
        reporter.callback = stopAtOnce;
        EXPECT_EQ (s->afterPass (reporter), 2);
        EXPECT_EQ (s->last.status, 9);
        EXPECT_EQ (s->last.rowCount, 1);
        EXPECT_EQ (s->last.probeRows[0].loudness, s->running.measurement.loudness);
    }
}

TEST (GainSearchSelection, AReRunMustReproduceTheBestRowExactly)
{
    for (const bool drift : { false, true })
    {
        auto s = freshSearch (8);
        s->rowCount = 2;
        s->rows[0].loudness = -14.05;
        s->rows[0].truePeak = -1.05;
        s->bestRow = 1;
        s->accepted = 1;
        s->bestDistance = 0.05;
        s->rerun = 1;
        s->running.measurement = linearChain (1.0, 0.0, 0.0) (0.0, -1.05);
        s->running.measurement.loudness = drift ? std::nextafter (-14.05, 0.0) : -14.05;   // one bit apart
        ProgressReporter reporter;
        const std::int32_t decision = s->afterPass (reporter);
        EXPECT_EQ (decision, ! drift ? 0 : 2);
        EXPECT_EQ (s->last.status, ! drift ? 0 : 10);
        EXPECT_EQ (s->bestRow, ! drift ? 2 : 1);
    }
}
