/*
 * Holds the planning of a master against exact figures: what is refused and with which status, the
 * rate and length of the run, the memory it books and the values handed to the search. Most cases
 * build a small session with ready-made loudness readings, so that no measurement has to run,
 * change what they need and then plan. Two cases leave the usual path: one plans an as-is run
 * directly, the other plans with an altered tuning. The last two need no plan and check the choice
 * of loudness mode and the bytes of a master's records.
 */
#include "core/session/work/MasterPlanBuilder.h"

#include "core/chain/ChainWorkArea.h"
#include "core/chain/LoudnessModes.h"
#include "core/session/MasterRecord.h"
#include "core/session/Session.h"
#include "core/session/work/MasterPlanRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

using namespace vantrel::session;

namespace vantrel::session::frozen
{
// Without `extern` a const at namespace scope would be local to this file and need its value here.
extern const FrozenDoc tuningElevenPasses;
}

namespace
{
// Stands both for bad input and for a value that is not set. It never compares equal to itself, so
// expected NaNs are checked with std::isnan.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

/** A session holding a silent source with the loudness readings a measurement would leave. */
struct Fixture
{
    std::unique_ptr<Session> session = std::make_unique<Session>();
    // The session's loudness item refers to this array, so a fixture must stay where it was built
    // for as long as its session is planned from.
    Observation readings[2];
    SessionSettings settings;
    MasterPayload payload;

    // The defaults make ten seconds (480000 / 48000) at the rate the default target runs at, so a
    // fixture without arguments plans a run with no conversion.
    explicit Fixture (std::uint64_t frames = 480000, double lufs = -20.0, double rate = 48000.0, const char* target = "youtube")
    {
        Session& s = *session;
        s.channels = 2;
        s.sampleRate = rate;
        s.frames = frames;
        // One value per channel and frame: 480000 frames take 960000.
        s.samples.assign (2 * frames, 0.0f);
        // The payload's expected key and generation are held against these two: 77 with 5 is
        // accepted below, while 78 or 4 is refused.
        s.sourceKey = 77;
        s.generation = 5;
        s.bitDepth = 24;
        setLoudness (lufs);
        // The target name must be one the tuning holds, as its index is dereferenced here. The
        // refusal of an unknown target therefore sets a bad index afterwards.
        settings.targetIndex = *engineTuning()->targetIndexOf (target);
    }

    // Can be called again after construction, as the refusal cases do: it rewrites the same two
    // readings and marks the item done. The true peak stays 12 dB over the loudness, so -20 LUFS
    // goes with -8 dB.
    void setLoudness (double lufs)
    {
        readings[0] = Observation { "integratedLufs", lufs, 1, MeasureReason::none, 0 };
        readings[1] = Observation { "truePeakDb", lufs + 12.0, 1, MeasureReason::none, 0 };
        AnalysisItem& item = session->item (AnalysisKind::loudness);
        item.kind = AnalysisKind::loudness;
        item.state = ItemState::done;
        item.reason = MeasureReason::none;
        item.readings = readings;
        item.readingCount = 2;
    }

    MasterPlan plan() const { return planForMaster (*session, payload, settings); }
    // Takes the tuning from the caller, so that a case can plan with one that differs from the
    // engine's own.
    MasterPlan plan (const EngineTuning& tuning) const { return buildMasterPlan (*session, payload, settings, tuning); }
};
} // namespace

TEST (MasterPlanBuilder, PlainMasterIsBuilt)
{
    Fixture f;
    const MasterPlan p = f.plan();
    ASSERT_EQ (p.status, notRejected);
    EXPECT_EQ (p.runRate, 48000u);
    EXPECT_EQ (p.runFrames, 480000);
    EXPECT_EQ (p.chain.sampleRate, 48000u);
    EXPECT_EQ (p.chain.bitDepth, 24);
    EXPECT_EQ (p.search.aim, -14.0);
    EXPECT_EQ (p.search.ceiling, -1.0);
    // The lift from the source's -20 LUFS to -18 is 2 dB, which still leaves the start 4 dB short
    // of the aim of -14.
    EXPECT_EQ (p.search.startGain, -18.0 - -20.0);
    EXPECT_EQ (p.search.step, 0.25);
    EXPECT_EQ (p.search.maxPasses, 12);
    EXPECT_EQ (p.damage.valid, 1);
    EXPECT_GT (p.memoryBytes, p.damage.workBytes);
    EXPECT_GT (p.peakWorkBytes, 0u);
}

TEST (MasterPlanBuilder, Refusals)
{
    // Each change is a lambda without captures, which converts to the plain function pointer in
    // the table. A NaN budget resolution is told apart from one out of range: 12 against 14.
    const struct
    {
        const char* name;
        void (*change) (Fixture&);
        std::uint8_t status;
    } cases[] = {
        { "budget resolution 0.04", [] (Fixture& f) { f.payload.budgetResolution = 0.04, f.payload.hasBudgetResolution = 1; }, 14 },
        { "budget resolution 1.01", [] (Fixture& f) { f.payload.budgetResolution = 1.01, f.payload.hasBudgetResolution = 1; }, 14 },
        { "budget resolution NaN", [] (Fixture& f) { f.payload.budgetResolution = notANumber, f.payload.hasBudgetResolution = 1; }, 12 },
        { "a stale generation", [] (Fixture& f) { f.payload.expectedGeneration = 4; }, 31 },
        { "another source", [] (Fixture& f) { f.payload.expectedSourceKey = 78; }, 31 },
        { "an unknown origin", [] (Fixture& f) { f.payload.chain.settingsOrigin = 2; }, 31 },
        { "a delivery waits", [] (Fixture& f) { f.session->deliveredOutputHeld = true; }, 32 },
        { "no source", [] (Fixture& f) { f.session->channels = 0; }, 17 },
        { "not measured", [] (Fixture& f) { f.session->item (AnalysisKind::loudness).state = ItemState::pending; }, 33 },
        { "source at -80 LUFS", [] (Fixture& f) { f.setLoudness (-80.0); }, 33 },
        { "source at -120 LUFS", [] (Fixture& f) { f.setLoudness (-120.0); }, 33 },
        { "44.1 kHz asked of a 48 kHz row", [] (Fixture& f) { f.payload.chain.sampleRate = 44100; }, 34 },
        { "16 bits asked of a 24-bit row", [] (Fixture& f) { f.payload.chain.bitDepth = 16; }, 34 },
        { "curve-4 own loudness -41", [] (Fixture& f) {
              // The mode is set together with the level, because the case is about a curve-4
              // master's own loudness; the ceiling of -1 is the usual one.
              f.settings.modeOverride = { static_cast<std::uint8_t> (config::LoudnessMode::curve4Clean), true };
              f.session->setTargetLoudnessAndCeiling (-41.0, -1.0);
          }, 14 },
        { "a stage value that is not finite", [] (Fixture& f) {
              // The NaN sits in the payload's own stage values, with the origin set to 1; the
              // status is the 12 that the NaN budget resolution gets.
              f.payload.chain.settingsOrigin = 1;
              f.payload.chain.stages.glue.ratio = notANumber;
          }, 12 },
        { "a run rate above the limit", [] (Fixture& f) { f.session->limits.rateLimitHz = 44100; }, 14 },
        { "a source rate that is not a number", [] (Fixture& f) { f.session->sampleRate = notANumber; }, 18 },
        { "a target the tuning does not hold", [] (Fixture& f) { f.settings.targetIndex = 60000; }, 31 },
    };

    for (const auto& c : cases)
    {
        // A new fixture for each case keeps one change from reaching the next, so a status can
        // only come from its own row.
        Fixture f;
        c.change (f);
        EXPECT_EQ (f.plan().status, c.status) << c.name;
    }
}

TEST (MasterPlanBuilder, AcceptedEdges)
{
    // The near side of limits that the refusals cross: -78 LUFS against -80, 0.05 against 0.04 and
    // 1 against 1.01.
    const struct
    {
        const char* name;
        void (*change) (Fixture&);
    } cases[] = {
        { "source at -78 LUFS", [] (Fixture& f) { f.setLoudness (-78.0); } },
        { "budget resolution 0.05", [] (Fixture& f) { f.payload.budgetResolution = 0.05, f.payload.hasBudgetResolution = 1; } },
        { "budget resolution 1", [] (Fixture& f) { f.payload.budgetResolution = 1.0, f.payload.hasBudgetResolution = 1; } },
        { "the row's own rate and depth", [] (Fixture& f) { f.payload.chain.sampleRate = 48000, f.payload.chain.bitDepth = 24; } },
        { "the matching source and generation", [] (Fixture& f) { f.payload.expectedSourceKey = 77, f.payload.expectedGeneration = 5; } },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        c.change (f);
        const MasterPlan p = f.plan();
        EXPECT_EQ (p.status, notRejected) << c.name;
        if (f.payload.hasBudgetResolution != 0)
        {
            // An asked resolution replaces the step of 0.25 that a plain master gets, and arrives
            // unrounded.
            EXPECT_EQ (p.search.step, f.payload.budgetResolution) << c.name;
        }
    }
}

TEST (MasterPlanBuilder, TuningWithElevenPassesRefusesEveryMaster)
{
    // A copy, so that the engine's shared tuning stays as it is for the other tests; only the
    // document node is exchanged.
    EngineTuning tuning = *engineTuning();
    tuning.tuning = NodeRef::root (&frozen::tuningElevenPasses);

    for (const char* target : { "youtube", "maxClean", "cd" })
    {
        Fixture f (480000, -20.0, 48000.0, target);
        EXPECT_EQ (f.plan (tuning).status, rejectedMandatoryUnavailable) << target;
        // The same fixture must pass with the engine's own tuning, which ties the refusal to the
        // exchanged document and not to the target or source.
        EXPECT_EQ (f.plan().status, notRejected) << target;
    }
}

TEST (MasterPlanBuilder, GainReductionBuckets)
{
    // At 48 kHz, 480000 frames in 2500 buckets are 192 frames each and 48000 in 1000 are 48 each.
    // The shortest source gets one bucket per frame, so no bucket is empty.
    const struct
    {
        std::uint64_t frames;
        std::int32_t buckets;
    } cases[] = { { 480000, 2500 }, { 48000, 1000 }, { 500, 500 } };

    for (const auto& c : cases)
    {
        Fixture f (c.frames);
        const MasterPlan p = f.plan();
        ASSERT_EQ (p.status, notRejected) << c.frames;
        EXPECT_EQ (p.grTraceBuckets, c.buckets) << c.frames;
        EXPECT_EQ (p.search.grTraceBuckets, c.buckets) << c.frames;
    }
}

TEST (MasterPlanBuilder, ConvertedRunTakesTheRowsRate)
{
    // Ten seconds at 44.1 kHz stay ten seconds at the row's rate: 441000 * 48000 / 44100 = 480000
    // frames.
    Fixture f (441000, -20.0, 44100.0);
    const MasterPlan p = f.plan();
    ASSERT_EQ (p.status, notRejected);
    EXPECT_EQ (p.runRate, 48000u);
    EXPECT_EQ (p.runFrames, 480000);
    EXPECT_EQ (p.damage.resample, 1);
}

TEST (MasterPlanBuilder, KeepPlanHoldsTheSamplesAndItsRecord)
{
    Fixture f (480000);
    // The as-is step is called by itself here, so the kind, rate and length it works from are
    // filled in first.
    MasterPlan plan;
    plan.asIsKind = 1;
    plan.runRate = 48000;
    plan.runFrames = 480000;
    // The values are matched to the fields by position, so a change in the order of the fields of
    // PlanInputs has to be followed here.
    const detail::PlanInputs in { *f.session, f.payload, f.settings, *engineTuning(), -14.0, -1.0, -18.0, 0.1, 0.05, 0.15, -8.0, 24, 0, {} };
    detail::planAsIsRun (in, plan);
    EXPECT_EQ (plan.status, notRejected);
    // Four bytes for each of two channels and 480000 frames make 3840000; with the fixed 150000
    // the plan books 3990000.
    EXPECT_EQ (plan.memoryBytes, 4u * 2 * 480000 + 150000);
    EXPECT_EQ (plan.peakWorkBytes, 4u * 2 * 480000 + 4096);
}

TEST (MasterPlanBuilder, PreLimiterCacheGrantedExactlyAtItsBound)
{
    Fixture f;
    const MasterPlan open = f.plan();
    ASSERT_EQ (open.status, notRejected);
    // Without a grant in the unlimited plan the comparisons below would hold nothing, so the case
    // stops here.
    ASSERT_GT (open.preLimiterCacheGrant, 0u);

    // The cache must fit beside the master records, the rest of the run and what the session holds.
    const std::uint64_t bound =
        masterRecordBytes (*f.session) + open.memoryBytes + static_cast<std::uint64_t> (f.session->memoryInUse());
    // The open plan's bytes already include the cache, so this limit leaves not one byte over and
    // the grant must still be made in full.
    f.session->limits.memoryLimitBytes = bound;
    const MasterPlan at = f.plan();
    EXPECT_EQ (at.status, notRejected);
    EXPECT_EQ (at.preLimiterCacheGrant, open.preLimiterCacheGrant);
    EXPECT_EQ (at.memoryBytes, open.memoryBytes);

    // One byte less costs the master its cache, not its run: the status stays accepted and the
    // booked bytes fall by exactly the grant.
    f.session->limits.memoryLimitBytes = bound - 1;
    const MasterPlan below = f.plan();
    EXPECT_EQ (below.status, notRejected);
    EXPECT_EQ (below.preLimiterCacheGrant, 0u);
    EXPECT_EQ (below.memoryBytes, open.memoryBytes - open.preLimiterCacheGrant);
}

TEST (MasterPlanBuilder, CurveFourPlanCountsItsKeptRender)
{
    Fixture f;
    f.settings.modeOverride = { static_cast<std::uint8_t> (config::LoudnessMode::curve4Clean), true };
    f.payload.forceChain = 1;
    const MasterPlan p = f.plan();
    ASSERT_EQ (p.status, notRejected);
    EXPECT_EQ (p.asIsKind, 0);
    EXPECT_EQ (p.curveModeRun, 1);
    // The kept render is booked as 4-byte samples of two channels over the whole run: 3840000
    // bytes.
    EXPECT_EQ (p.approachRenderBytes, 4u * 2 * 480000);

    // The same master in the curve-3 mode of its family plans everything but the kept render.
    Fixture g;
    g.settings.modeOverride = { static_cast<std::uint8_t> (config::LoudnessMode::curve3Clean), true };
    g.payload.forceChain = 1;
    const MasterPlan q = g.plan();
    ASSERT_EQ (q.status, notRejected);
    EXPECT_EQ (q.approachRenderBytes, 0u);
    EXPECT_GE (p.memoryBytes, p.approachRenderBytes);
}

// A curve-4 plan keeps what a search for another level reads: where the curve starts (the gain
// that takes the source's peaks, 12 dB over its loudness, to the limiter's ceiling 0.15 dB under
// the target's -1 dBTP), the level it delivers, capped by the session's limit, and the drive its
// approach renders with. A source lifted to a quiet own level by gain and a push has no drive.
TEST (MasterPlanBuilder, ACurve4PlanKeepsItsStartItsLevelAndItsDrive)
{
    struct Case
    {
        const char* what;
        config::LoudnessMode mode;
        double sourceLufs, ownLufs, limit, drive;
        std::uint8_t rule;
        double start, delivered, planDrive;
        std::uint8_t fixed;
    };
    // In the input columns NaN leaves a value unset; in the expected columns it means that the
    // plan must hold NaN too.
    const double n = notANumber;
    // The start is the limiter's ceiling less the source's peak: at -20 LUFS the peak is -8, so
    // -1.15 - -8 = 6.85, and at -30 LUFS it is -18, which gives 16.85. A limit only lowers the
    // delivered level: -9 becomes -12, and an own -14 becomes -17.
    const Case cases[] {
        { "dense", config::LoudnessMode::curve4Dense, -20.0, n, n, n, 1, 6.85, -9.0, 0.0, 0 },
        { "dense under a limit", config::LoudnessMode::curve4Dense, -20.0, n, -12.0, n, 1, 6.85, -12.0, 0.0, 0 },
        { "dense at a fixed drive", config::LoudnessMode::curve4Dense, -20.0, n, n, 1.5, 1, 6.85, -9.0, 1.5, 1 },
        { "a quiet own level", config::LoudnessMode::curve4Dense, -30.0, -14.0, n, n, 1, 16.85, -14.0, n, 0 },
        { "a quiet own level under a limit", config::LoudnessMode::curve4Dense, -30.0, -14.0, -17.0, n, 1, 16.85, -17.0, n, 0 },
        { "a max mode", config::LoudnessMode::maxClean, -20.0, n, n, n, 0, n, n, n, 0 },
    };
    for (const Case& c : cases)
    {
        Fixture f (480000, c.sourceLufs);
        f.settings.modeOverride = { static_cast<std::uint8_t> (c.mode), true };
        f.payload.forceChain = std::isnan (c.ownLufs) ? 1 : 0;
        f.session->targetLufs = c.ownLufs;
        // The own ceiling is set only together with an own loudness; otherwise both stay unset and
        // the target's values count.
        f.session->ceilingDbTp = std::isnan (c.ownLufs) ? n : -1.0;
        f.session->setOptionalLimit (c.limit);
        f.session->setDrive (c.drive);
        const MasterPlan p = f.plan();
        ASSERT_EQ (p.status, notRejected) << c.what;
        const Curve4Plan& k = p.curve4;
        EXPECT_EQ (k.rule, c.rule) << c.what;
        // Two NaNs count as the same here, which a plain difference would never report; a NaN
        // against a number still fails, since the comparison with 1e-9 is false.
        const auto same = [] (double a, double b) { return std::isnan (a) ? std::isnan (b) : std::abs (a - b) < 1e-9; };
        EXPECT_TRUE (same (k.startOffsetDb, c.start)) << c.what << ": " << k.startOffsetDb;
        EXPECT_TRUE (same (k.deliveredLufs, c.delivered)) << c.what << ": " << k.deliveredLufs;
        EXPECT_TRUE (same (k.driveDb, c.planDrive)) << c.what << ": " << k.driveDb;
        // The flag tells a drive that was asked for (1.5) from one the plan found itself (0.0),
        // which the number alone could not.
        EXPECT_EQ (k.fixedDrive, c.fixed) << c.what;
    }
}

TEST (MasterPlanBuilder, HandSharesOfAMaxModeKeepStagesWithoutThem)
{
    Fixture f (480000, -20.0, 48000.0, "maxClean");
    // Only the glue share is set by hand, so the saturation share must come out as NaN and not as
    // 0, which would be a share of its own.
    f.settings.stages.glue.hand.share = { 0.3, true };
    const MasterPlan p = f.plan();
    ASSERT_EQ (p.status, notRejected);
    EXPECT_EQ (p.search.glueShareHand, 0.3);
    EXPECT_TRUE (std::isnan (p.search.saturationShareHand));
    EXPECT_EQ (p.altStagesPresent, 1);
    EXPECT_EQ (p.altStages.dither.bits, 24);
    EXPECT_DOUBLE_EQ (p.altStages.limiter.ceilingDb, -1.0 - 0.15);
    // The max mode aims at its ceiling and caps the limiter by its budget.
    EXPECT_EQ (p.search.aim, -5.0);
    EXPECT_EQ (p.search.capExtrapolation, 1);
    EXPECT_EQ (p.floorLufs, -14.0);

    // The same hand share under the default target plans no second set of stages, so it takes the
    // max mode as well as the share.
    Fixture g;
    g.settings.stages.glue.hand.share = { 0.3, true };
    EXPECT_EQ (g.plan().altStagesPresent, 0);
}

TEST (MasterPlanBuilder, HandSaturationShareSteersTheDrive)
{
    Fixture f;
    f.settings.stages.saturation.hand.share = { 0.5, true };
    const MasterPlan p = f.plan();
    ASSERT_EQ (p.status, notRejected);
    EXPECT_EQ (p.search.saturationShareHand, 0.5);
    ASSERT_TRUE (std::isfinite (p.handDriveRatio));
    // The chain's drive against the drive a tick gives, carried over to the steering maximum of 12 dB.
    const double chainDrive = p.chain.stages.saturation.liftDb;
    // Both drives are compared as linear gain above unity, not in dB: a chain drive of 6 dB gives
    // 1, and 3 dB gives 0.4125 / 0.9953, about 0.414.
    const double ratio = (std::pow (10.0, chainDrive / 20.0) - 1.0) / (std::pow (10.0, 6.0 / 20.0) - 1.0);
    EXPECT_NEAR (p.handDriveRatio, ratio, 1e-12);
    // The way back from the ratio to dB: 1 gives the full 12 dB and 0.414 about 7 dB. Adding 1
    // before the logarithm makes a ratio of 0 come out as 0 dB.
    EXPECT_NEAR (p.search.steeredDriveDb, 20.0 * std::log10 ((std::pow (10.0, 12.0 / 20.0) - 1.0) * ratio + 1.0), 1e-9);

    // A drive set by hand takes the place of the share's steering, so the ratio is NaN again
    // although the share is still 0.5.
    f.settings.stages.saturation.hand.drive = { 3.0, true };
    EXPECT_TRUE (std::isnan (f.plan().handDriveRatio));
}

TEST (MasterPlanBuilder, CurveModeSteersItsSecondStages)
{
    Fixture f;
    f.settings.modeOverride = { static_cast<std::uint8_t> (config::LoudnessMode::curveClean), true };
    f.payload.forceChain = 1;
    const MasterPlan p = f.plan();
    ASSERT_EQ (p.status, notRejected);
    EXPECT_EQ (p.curveModeRun, 1);
    EXPECT_EQ (p.profile.valid, 1);
    EXPECT_EQ (p.curveRulesPresent, 0);
    EXPECT_EQ (p.chain.layout.truePeak, 1);
    EXPECT_EQ (p.secondStages.peakClipper.bypass, 1);
    EXPECT_EQ (p.secondStages.peakClipper.betweenCutDb, 0.0);
    // The clipper expects the source's true peak raised by the resolved input gain and the start.
    EXPECT_DOUBLE_EQ (p.steerStartGainDb, p.secondStages.peakClipper.expectedInputTruePeakDbTp);
    // The middle term is the source's true peak, -20 + 12 = -8. With an input gain of 0 and a
    // start of 2 dB, for instance, the clipper would expect -6.
    EXPECT_DOUBLE_EQ (p.steerStartGainDb, p.secondStages.inputGainDb + (-20.0 + 12.0) + p.search.startGain);
    EXPECT_DOUBLE_EQ (p.secondStages.limiter.ceilingDb, -1.0 - 0.15);
    // An infinite cap is one that no finite statistic can exceed, so it never holds the second
    // search back.
    EXPECT_EQ (p.secondSearch.statisticCap, std::numeric_limits<double>::infinity());
    EXPECT_EQ (p.secondSearch.maxPasses, p.profile.passes);
    EXPECT_EQ (p.secondSearch.steered, 1);
}

TEST (MasterPlanBuilder, VinylTargetIsAssessed)
{
    Fixture f (480000, -20.0, 48000.0, "lp");
    const MasterPlan p = f.plan();
    ASSERT_EQ (p.status, notRejected);
    EXPECT_EQ (p.vinyl.assessed, 1);
    EXPECT_EQ (p.vinyl.wanted, 1);
    EXPECT_EQ (p.vinyl.targetMonoBassHz, 150.0);
    EXPECT_EQ (p.vinyl.targetTpDbTp, -3.0);
    // Safe must be 1 exactly when none of the four findings is set. The expected value is built
    // from the plan's own flags, so this holds their agreement and not a fixed verdict.
    EXPECT_EQ (p.vinyl.safe, (p.vinyl.monoBassShort | p.vinyl.hpfShort | p.vinyl.ceilingAbove | p.vinyl.needlesOn) == 0 ? 1 : 0);

    Fixture g;
    EXPECT_EQ (g.plan().vinyl.wanted, 0);
}

TEST (MasterPlanBuilder, PassesAreGatedByTheSourcesMomentaryLoudness)
{
    Fixture f;
    // The fixture's item has readings but no series, so the gate has to be off before one is
    // attached.
    EXPECT_EQ (f.plan().search.momentaryPresent, 0);

    // The array must outlive the plan, which refers to these values: the check below compares
    // addresses, so a copy with equal numbers would fail it.
    const double values[3] { -30.0, -20.0, -21.0 };
    ObservationArray series;
    series.name = "momentary";
    series.axis[0] = 4800;
    series.values = values;
    series.count = 3;
    series.rows = series.total = 3;
    f.session->item (AnalysisKind::loudness).arrays = &series;
    f.session->item (AnalysisKind::loudness).arrayCount = 1;
    const MasterPlan p = f.plan();
    ASSERT_EQ (p.status, notRejected);
    EXPECT_EQ (p.search.momentaryPresent, 1);
    EXPECT_EQ (p.search.momentaryValues, values);
    EXPECT_EQ (p.search.momentaryCount, 3u);
    EXPECT_EQ (p.search.momentaryStep, 4800u);
}

TEST (MasterPlanBuilder, EffectiveLoudnessMode)
{
    const EngineTuning& t = *engineTuning();
    SessionSettings s;
    s.targetIndex = *t.targetIndexOf ("maxDense");
    EXPECT_EQ (effectiveLoudnessMode (t, s), static_cast<std::uint8_t> (config::LoudnessMode::maxDense));
    // The override is set while the target still has a mode of its own, which shows that it goes
    // before the target's.
    s.modeOverride = { 13, true };
    EXPECT_EQ (effectiveLoudnessMode (t, s), 13);
    // The emptied override must give way to the target again; otherwise the 13 would still come
    // back for the next target.
    s.modeOverride = {};
    s.targetIndex = *t.targetIndexOf ("youtube");
    EXPECT_EQ (effectiveLoudnessMode (t, s), 0);
}

TEST (MasterRecord, BytesOfOneMoreMaster)
{
    // A list with room takes the fixed part; a full one grows both arrays to one more record.
    EXPECT_EQ (masterRecordBytes (2, 4), 4096 + 4 * sizeof (MasterRun));
    // Two records held in room for four cost only the fixed part and four runs, as above. With all
    // four places taken, both arrays are counted at five.
    EXPECT_EQ (masterRecordBytes (4, 4), 2 * 5 * sizeof (MasterRecord) + 4096 + 5 * sizeof (MasterRun));
    // An empty list without room counts as full, so the first master already pays for one grown
    // record.
    EXPECT_EQ (masterRecordBytes (0, 0), 2 * sizeof (MasterRecord) + 4096 + sizeof (MasterRun));
    Session s;
    // A new session holds no masters and no room for them, so the overload that reads the session
    // must agree with the counts of zero.
    EXPECT_EQ (masterRecordBytes (s), masterRecordBytes (0, 0));
}
