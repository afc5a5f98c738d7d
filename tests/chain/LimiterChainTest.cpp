/*
 * Checks how writeLimiterChain turns session tuning and limiter layers into the limiter, peak
 * clipper and dither settings of a chain, and how a dither seed is read. Session prepares a source
 * with a chosen PLR on a named target, limiterLayers supplies the cut, and the tests compare the
 * written fields. Cut and PLR together decide whether the clipper runs, because what the cut
 * leaves of the delta must not exceed 12 dB.
 */
#include "core/chain/LimiterChain.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace vantrel::session::frozen
{
extern const FrozenDoc ditherSeeds;
} // namespace vantrel::session::frozen

namespace
{
/** A session on this target whose loudness item gives this PLR, every stage offered. */
struct Session
{
    SourceItems source;
    SessionTuning tuning;

    Session (std::string_view target, double plrDb)
    {
        SessionSettings settings;
        // The lookup result is dereferenced unchecked, so the target must name an existing row.
        settings.targetIndex = *engineTuning()->targetIndexOf (target);
        tuning = tuningForSettings (*engineTuning(), settings);
        // The loudness is fixed at -20 LUFS and the true peak follows: a PLR of 33 dB needs 13
        // dBTP. attach has to come after the assignment above, which replaces the whole tuning.
        source.loudness (-20.0, plrDb - 20.0);
        source.attach (tuning);
    }
};

// A cut of 0 or more becomes an amount set by hand; a negative one sets the mode to 2, which is
// off. The machine's 80.0 and 1.5 return in the tests as the release and as the headroom without
// the clipper.
StageLayers limiterLayers (double handCutDb)
{
    StageLayers stages;
    stages.limiter.machine = { 0, 0.0, 80.0, 1.5, 4, 0.0 };
    if (handCutDb >= 0.0)
        stages.limiter.hand.needlesDb = { handCutDb, true };
    else
        stages.limiter.hand.needles = { 2, true };
    return stages;
}
} // namespace

TEST (LimiterChain, ClipperTakesTheRemainderUpTo12Db)
{
    struct Case
    {
        double plrDb;       // spotify: -14 LUFS, -1 dBTP, so the delta is the PLR less 13 dB
        double handCutDb;   // -1 switches the needles off by hand
        std::uint8_t needlesOn;
        double amountDb;
    };
    // At 28 dB the delta is 15, and the 3 dB cut leaves 12, the largest remainder accepted. At 15
    // dB the delta is 2, and 2 - 3 = -1 is clamped to 0. With the clipper off the headroom stays
    // at the machine's 1.5.
    const Case cases[] = {
        { 33.0, 3.0, 0, 1.5 },  // a delta of 20 dB leaves 17 dB: too much for the clipper
        { 28.0, 3.0, 1, 12.0 }, // 12 dB left is still the clipper's
        { 23.0, 3.0, 1, 7.0 },
        { 15.0, 3.0, 1, 0.0 },  // the cut exceeds the delta: nothing left
        { 23.0, -1.0, 0, 1.5 }, // no cut
    };
    for (const Case& c : cases)
    {
        Session session ("spotify", c.plrDb);
        ChainSettings chain;
        writeLimiterChain (session.tuning, limiterLayers (c.handCutDb), chain);
        const StageSettings& s = chain.stages;
        EXPECT_EQ (s.limiter.peakCut, c.needlesOn != 0) << c.plrDb << " " << c.handCutDb;
        EXPECT_DOUBLE_EQ (s.limiter.cutHeadroomDb, c.amountDb) << c.plrDb << " " << c.handCutDb;
        EXPECT_EQ (s.limiter.kneeDb, 0.0);
        EXPECT_EQ (s.limiter.ceilingDb, -1.0) << "the margin is the plan builder's";
        EXPECT_EQ (s.limiter.releaseMs, 80.0);
        EXPECT_FALSE (s.limiter.dualRelease);
        EXPECT_EQ (s.limiter.slowReleaseMs, 200.0);
        if (c.needlesOn != 0)
        {
            EXPECT_EQ (s.peakClipper.cutDb, 3.0);
            EXPECT_DOUBLE_EQ (s.peakClipper.referenceDb, c.plrDb - 18.0) << "the source's PLR at the reference loudness";
        }
        else
        {
            EXPECT_TRUE (std::isnan (s.peakClipper.cutDb));
            EXPECT_TRUE (std::isnan (s.peakClipper.referenceDb));
        }
        EXPECT_TRUE (std::isnan (s.peakClipper.betweenCutDb)) << "left to the plan builder";
    }
}

TEST (LimiterChain, ClipperReferenceIsThePlrWhateverTheTarget)
{
    struct Case
    {
        std::string_view target;
        double lufsOverride, tpOverride; // NaN: none
        double plrDb;
    };
    const double none = std::nan ("");
    // Overrides change the delta but must not reach the reference. With -9 LUFS and -0.5 dBTP the
    // delta is 20 - 8.5 = 11.5 and 8.5 dB remain after the cut, so the clipper still runs and the
    // reference stays 20 - 18 = 2 dB.
    const Case cases[] = {
        { "spotify", none, none, 20.0 },
        { "spotify", -9.0, -0.5, 20.0 },
        { "cd", none, none, 14.0 },
        { "club", -6.0, none, 17.5 },
    };
    for (const Case& c : cases)
    {
        Session session (c.target, c.plrDb);
        if (! std::isnan (c.lufsOverride))
            session.tuning.lufsOverride = { c.lufsOverride, true };
        if (! std::isnan (c.tpOverride))
            session.tuning.tpOverride = { c.tpOverride, true };
        ChainSettings chain;
        writeLimiterChain (session.tuning, limiterLayers (3.0), chain);
        ASSERT_TRUE (chain.stages.limiter.peakCut) << c.target;
        EXPECT_DOUBLE_EQ (chain.stages.peakClipper.referenceDb, c.plrDb - 18.0) << c.target;
    }
}

TEST (LimiterChain, DitherFieldsFollowTheTargetAndTuning)
{
    struct Case
    {
        std::string_view target;
        std::int32_t bits, shaping;
    };
    const Case cases[] = { { "cd", 16, 1 }, { "spotify", 24, 0 } };
    for (const Case& c : cases)
    {
        Session session (c.target, 12.0);
        ChainSettings chain;
        // Both fields start with values other than the expected ones, so the checks fail if they
        // are left unwritten.
        chain.stages.dither.seed = 1;
        chain.stages.dither.autoBlank = 0;
        writeLimiterChain (session.tuning, limiterLayers (-1.0), chain);
        const DitherSettings& d = chain.stages.dither;
        EXPECT_EQ (d.bits, c.bits) << c.target;
        EXPECT_EQ (d.shaping, c.shaping) << c.target;
        EXPECT_EQ (d.seed, 0x853c49e6748fea9bull) << "tuning.toml's dither.seed";
        EXPECT_EQ (d.autoBlank, 1);
        EXPECT_EQ (d.autoBlankSamples, 4096);
    }
}

TEST (LimiterChain, DitherSeedIsSixteenLowerCaseHexDigits)
{
    const NodeRef seeds = NodeRef::root (&frozen::ditherSeeds);
    EXPECT_EQ (readDitherSeed (seeds.child ("good")), 0x0123456789abcdefull);
    // A malformed seed ends the process instead of returning an error, so each name needs a death
    // test, which runs the call in a child process.
    for (const char* name : { "upper", "short", "long", "prefixed", "spaced", "number", "missing" })
        EXPECT_DEATH ((void) readDitherSeed (seeds.child (name)), "") << name;
}
