#include "core/chain/ModeLaws.h"
#include "core/chain/ProgressReporter.h"
#include "core/engine/GainSearch.h"
#include "core/engine/MasterEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

// The probe every case starts from: 0.2 LU under the aim, its glue's own reduction 6 dB at a mix
// of 0.5, the limiter's total reduction 3 dB and its own 1 dB.
constexpr double glueWet = 6.0;
constexpr double glueMix = 0.5;
constexpr double limiterTotal = 3.0;
constexpr double limiterOwn = 1.0;
constexpr double probeLoudness = -14.2;

/** The mixed reduction written out on its own: what a wet path reduced by `wet` dB takes from the
    signal at `mix`. */
double mixed (double wet, double mix)
{
    return -20.0 * std::log10 (mix * std::pow (10.0, -wet / 20.0) + 1.0 - mix);
}

/** A search after its first probe of twelve, with the shares unset and only the glue running. */
std::unique_ptr<GainSearch> searchAfterProbe (double loudness = probeLoudness)
{
    auto s = std::make_unique<GainSearch>();
    s->settings.aim = -14.0;
    s->settings.tolerance = 0.1;
    s->settings.ceiling = -1.0;
    s->settings.peakMargin = 0.05;
    s->settings.maxPasses = 12;
    s->excess.fill (unset);
    s->stages.glueRouting.glueMix = glueMix;
    s->stages.saturationBypassed = 1;
    s->stages.peakClipper.cutDb = 2.0;
    s->rebalance.glueWetP95 = glueWet;
    s->rebalance.limiterTotalP95 = limiterTotal;
    s->rebalance.limiterOwnP95 = limiterOwn;
    s->rebalance.limiterPeakDb = -3.0;
    ProbeRow& row = s->rows[0];
    row.gainDb = 2.0;
    row.offsetDb = -1.05;
    row.loudness = loudness;
    row.truePeak = -1.05;
    s->rowCount = 1;
    return s;
}

/** The total the shares divide for an uncapped probe `below` LU under the aim, whichever one
    stage of the glue and the cut has the share: the glue's mixed reduction, the limiter's own cut
    and the limiter's reduction with the loudness still missing. */
double uncappedTotal (double below)
{
    return mixed (glueWet, glueMix) + limiterOwn + below + limiterTotal;
}
} // namespace

TEST (StageShares, TheGlueMixMovesItsReductionToItsShare)
{
    const double g = mixed (glueWet, glueMix);
    const double J = uncappedTotal (0.2);
    struct Case { double share; bool moves; double scale; };
    for (const Case c : { Case { 0.3, true, 1.0 },      // over its share: the mix goes down
                          Case { 0.6, true, 1.0 },      // under it: the mix goes up
                          Case { 0.95, true, glueWet / (J * 0.95) }, // complete shares beyond the glue's reach
                          Case { g / J, false, 1.0 } })  // already there
    {
        auto s = searchAfterProbe();
        s->settings.glueShareHand = c.share;
        double correction = 0.0;
        EXPECT_EQ (s->rebalanceShares (s->rows[0], 0, correction), c.moves) << c.share;
        const double mix = s->stages.glueRouting.glueMix;
        EXPECT_GE (mix, 0.0);
        EXPECT_LE (mix, 1.0);
        if (! c.moves)
        {
            EXPECT_EQ (mix, glueMix);
            EXPECT_EQ (s->rebalance.settled[RebalanceState::glue], RebalanceState::Settle::reached);
            EXPECT_EQ (s->rebalanceAgain, 0);
            EXPECT_EQ (s->rebalanceCount, 0);
            continue;
        }
        const double target = J * c.share * c.scale;
        EXPECT_NEAR (mixed (glueWet, mix), target, 1e-9) << c.share;
        EXPECT_EQ (mix > glueMix, target > g) << c.share;
        EXPECT_NEAR (correction, g - mixed (glueWet, mix), 1e-9);
        EXPECT_EQ (s->rebalanceCount, 1);
    }
}

TEST (StageShares, TheLimiterCutDepthFollowsItsShareWithinTheCutCap)
{
    // The limiter's own cut of 1 dB at a depth of 2 dB; the cut cap is the plan's 6 dB.
    const double J = uncappedTotal (0.2);
    struct Case { double share, depth; };
    for (const Case c : { Case { 0.1, J * 0.1 * 2.0 / limiterOwn },
                          Case { 0.25, J * 0.25 * 2.0 / limiterOwn },
                          Case { 0.5, 6.0 } })           // beyond the cap
    {
        auto s = searchAfterProbe();
        s->settings.cutShareHand = c.share;
        double correction = 0.0;
        EXPECT_TRUE (s->rebalanceShares (s->rows[0], 0, correction)) << c.share;
        EXPECT_NEAR (s->stages.peakClipper.cutDb, c.depth, 1e-9) << c.share;
        EXPECT_LE (s->stages.peakClipper.cutDb, s->settings.manualClipMaxDb);
        EXPECT_EQ (s->stages.glueRouting.glueMix, glueMix);
        EXPECT_EQ (correction, 0.0);
    }

    // Right after the calibration the cut is not moved.
    auto s = searchAfterProbe();
    s->settings.cutShareHand = 0.5;
    double correction = 0.0;
    EXPECT_FALSE (s->rebalanceShares (s->rows[0], 1, correction));
    EXPECT_EQ (s->stages.peakClipper.cutDb, 2.0);
}

TEST (StageShares, UnderTheLimiterCapAStageShortOfItsShareIsHeldAtItsReach)
{
    // The cap of 2 dB is the limiter's need; the limiter's own 1 dB cut has no share.
    struct Case { double share, total; };
    for (const Case c : { Case { 0.3, (2.0 + limiterOwn) / 0.7 },        // the glue reaches its share
                          Case { 0.9, 2.0 + limiterOwn + glueWet } })    // held at its 6 dB
    {
        auto s = searchAfterProbe();
        s->capped = 1;
        s->settings.statisticCap = 2.0;
        s->settings.glueShareHand = c.share;
        double correction = 0.0;
        EXPECT_TRUE (s->rebalanceShares (s->rows[0], 0, correction));
        const double wanted = std::min (glueWet, c.total * c.share);
        EXPECT_NEAR (mixed (glueWet, s->stages.glueRouting.glueMix), wanted, 1e-9) << c.share;
        EXPECT_LE (s->stages.glueRouting.glueMix, 1.0);
    }
}

TEST (StageShares, ARebalanceNeedsFourProbesLeftAndAtMostFourRebalances)
{
    struct Case { std::int32_t made, rebalances; bool moves; };
    for (const Case c : { Case { 8, 0, true }, Case { 9, 0, false }, Case { 1, 3, true }, Case { 1, 4, false } })
    {
        auto s = searchAfterProbe();
        s->settings.glueShareHand = 0.3;
        s->rows[static_cast<std::size_t> (c.made - 1)] = s->rows[0];
        s->rowCount = c.made;
        s->rebalanceCount = c.rebalances;
        double correction = 0.0;
        EXPECT_EQ (s->rebalanceShares (s->rows[static_cast<std::size_t> (c.made - 1)], 0, correction), c.moves)
            << c.made << " " << c.rebalances;
        EXPECT_EQ (s->stages.glueRouting.glueMix != glueMix, c.moves);
        EXPECT_EQ (s->rebalanceCount, c.rebalances + (c.moves ? 1 : 0));
    }
}

TEST (StageShares, AFarProbeThatMovesNothingAsksToBeTriedAgain)
{
    struct Case { double loudness; std::uint8_t again; };
    for (const Case c : { Case { -16.0, 1 }, Case { -14.2, 0 } })
    {
        auto s = searchAfterProbe (c.loudness);
        s->settings.glueShareHand = 0.3;
        s->stages.glueRouting.glueBypassed = 1;  // the glue cannot move
        double correction = 0.0;
        EXPECT_FALSE (s->rebalanceShares (s->rows[0], 0, correction));
        EXPECT_EQ (s->rebalanceAgain, c.again) << c.loudness;
    }
}

TEST (StageShares, TheClipperFirstLearnsThePeakItCutsFrom)
{
    auto engine = std::make_unique<MasterEngine>();
    engine->chain.layout.truePeak = 1;
    engine->chain.peakCut.block = 256;
    engine->chain.peakCut.highestPeak = 0.5f;
    auto s = searchAfterProbe();
    s->engine = engine.get();
    s->settings.cutShareHand = 0.2;
    double correction = 0.0;
    EXPECT_TRUE (s->rebalanceShares (s->rows[0], 0, correction));
    EXPECT_NEAR (s->stages.peakClipper.expectedInputTruePeakDbTp, 20.0 * std::log10 (0.5), 1e-12);
    EXPECT_EQ (s->rebalance.clipperDriven, 1);
    EXPECT_EQ (s->recalibrationPending, 1);  // the limiter's cut offset is measured again
    EXPECT_TRUE (std::isnan (s->stages.peakClipper.betweenCutDb));  // the depth waits for the next probe

    // Silence leaves nothing to learn from.
    auto quiet = searchAfterProbe();
    engine->chain.peakCut.highestPeak = 0.0f;
    quiet->engine = engine.get();
    quiet->settings.cutShareHand = 0.2;
    EXPECT_FALSE (quiet->rebalanceShares (quiet->rows[0], 0, correction));
}

TEST (StageShares, AfterAPassTheCalibrationAndTheRebalanceEachStartANewEpoch)
{
    const auto probe = [] (GainSearch& s, double cutReading) {
        ProgressReporter reporter;
        s.state = GainSearchState::startProbe;
        s.rowCount = 0;
        ProbeRow& row = s.rows[0];
        row = ProbeRow {};
        row.gainDb = s.gainDb = 2.0;
        row.offsetDb = s.offsetDb = -1.05;
        s.rowCount = 1;
        s.running.measurement.loudness = probeLoudness;
        s.running.measurement.truePeak = -1.05;
        s.running.measurement.outputLevelDb = -20.0;
        s.running.measurement.cutReadingDb = cutReading;
        s.running.measurement.valid = 1;
        return s.afterPass (reporter);
    };

    // The cut calibration: the cut offset is the reading less the probe gain of the settings.
    auto s = searchAfterProbe();
    s->stages.limiter.peakCut = true;
    s->stages.peakClipper.referenceDb = 0.0;
    s->stages.secondGainDb = 1.5;
    EXPECT_EQ (probe (*s, -4.0), 0);
    EXPECT_EQ (s->state, GainSearchState::startProbe);
    EXPECT_EQ (s->calibrationDone, 1);
    EXPECT_EQ (s->stages.peakClipper.referenceDb, -5.5);

    // A pending re-calibration takes the offset again once the calibration was taken.
    auto again = searchAfterProbe();
    again->calibrationDone = 1;
    again->recalibrationPending = 1;
    again->stages.peakClipper.referenceDb = 0.0;
    again->stages.secondGainDb = 1.5;
    EXPECT_EQ (probe (*again, -4.0), 0);
    EXPECT_EQ (again->stages.peakClipper.referenceDb, -5.5);
    EXPECT_EQ (again->recalibrationPending, 0);
    EXPECT_EQ (again->epochStart, 1);

    // A rebalance moves the glue and starts the selection anew at the newest row.
    auto r = searchAfterProbe();
    r->settings.rebalanceAllowed = 1;
    r->handShares = 1;
    r->settings.glueShareHand = 0.3;
    r->rebalance.limiterPeakDb = unset;
    EXPECT_EQ (probe (*r, unset), 0);
    EXPECT_EQ (r->state, GainSearchState::startProbe);
    EXPECT_EQ (r->rebalanceCount, 1);
    EXPECT_EQ (r->epochStart, 1);
    EXPECT_EQ (r->previousProbe, 0);
    EXPECT_LT (r->stages.glueRouting.glueMix, glueMix);
    EXPECT_EQ (r->bestRow, 0);

    // Without any share to move the rebalancing is over and the probe is selected as usual.
    auto n = searchAfterProbe();
    n->settings.rebalanceAllowed = 1;
    n->handShares = 1;
    probe (*n, unset);
    EXPECT_EQ (n->rebalanceFinished, 1);
    EXPECT_EQ (n->rebalanceCount, 0);
    EXPECT_EQ (n->bestRow, 1);
}

namespace
{
/** An engine whose saturation runs at `mix` and drive `drive` and has seen `blocks` blocks of
    peak 0.5 come out at `ratio` of their input peak. */
std::unique_ptr<MasterEngine> engineWithSaturation (float mix, float drive, int blocks, float ratio)
{
    auto e = std::make_unique<MasterEngine>();
    e->chain.layout.saturation = 1;
    e->chain.stages.saturation.mix = mix;
    e->chain.stages.saturation.liftDb = drive;
    std::vector<float> in (64, 0.5f), out (64, 0.5f * ratio);
    const float* inputs[1] = { in.data() };
    const float* outputs[1] = { out.data() };
    for (int b = 0; b < blocks; ++b)
        e->chain.saturationHistogram.record (inputs, outputs, 1, 64, 1.0, nullptr);
    return e;
}

/** A search whose probe leaves the saturation, and only it, a share of the reduction. */
std::unique_ptr<GainSearch> searchWithSaturation (MasterEngine& engine, double share, double driveCap)
{
    auto s = searchAfterProbe();
    s->engine = &engine;
    s->stages.saturationBypassed = 0;
    s->stages.saturation = engine.chain.stages.saturation;
    s->settings.saturationShareHand = share;
    s->settings.steeredDriveDb = driveCap;
    return s;
}
} // namespace

TEST (StageShares, WithoutAnEstimateTheSaturationFillsItsMixThenItsDrive)
{
    // Nothing recorded: the saturation has no reading and no estimate, so its room is 0 dB.
    auto engine = engineWithSaturation (0.3f, 3.0f, 0, 1.0f);
    struct Case { double cap, drive; };
    for (const Case c : { Case { 12.0, -1.0 }, Case { 4.0, 4.0 }, Case { unset, 3.0 } })
    {
        auto s = searchWithSaturation (*engine, 0.2, c.cap);
        const double target = 0.2 * (mixed (glueWet, glueMix) + limiterOwn + 0.2 + limiterTotal);
        double correction = 0.0;
        EXPECT_TRUE (s->rebalanceShares (s->rows[0], 0, correction));
        EXPECT_EQ (s->stages.saturation.mix, 1.0f);
        const double drive = c.drive < 0.0 ? 3.0 + target : c.drive;  // the cap holds the drive
        EXPECT_NEAR (s->stages.saturation.liftDb, drive, 1e-5) << c.cap;
        EXPECT_EQ (s->rebalance.secantValid, 0);
    }
}

TEST (StageShares, WithAnEstimateTheSaturationAimsItsMixAndKeepsASecant)
{
    struct Case { double share; bool up; };
    for (const Case c : { Case { 0.6, true }, Case { 0.02, false } })
    {
        auto engine = engineWithSaturation (0.5f, 6.0f, 50, 0.6f);
        auto s = searchWithSaturation (*engine, c.share, 12.0);
        double correction = 0.0;
        ASSERT_TRUE (s->rebalanceShares (s->rows[0], 0, correction)) << c.share;
        const SaturationBlock& moved = s->stages.saturation;
        EXPECT_GE (moved.mix, 0.0f);
        EXPECT_LE (moved.mix, 1.0f);
        EXPECT_GE (moved.liftDb, 6.0f);
        EXPECT_LE (moved.liftDb, 12.0f);
        EXPECT_EQ (moved.mix > 0.5f || moved.liftDb > 6.0f, c.up) << c.share << " " << moved.mix << " " << moved.liftDb;
        EXPECT_EQ (s->rebalance.secantValid, 1);
        EXPECT_TRUE (std::isfinite (correction));
    }
}
