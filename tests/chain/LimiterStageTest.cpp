/*
 * Checks how limiterStageTuning settles the limiter's cut when the machine layer, the hand layer
 * and the stage mask may each say something different. tuningWith turns a made-up source and two
 * fixed overrides into a tuning, the tests fill both layers themselves, and the resolved stage is
 * compared field by field. A table of cut cases runs on a streaming target; a single test does the
 * same for a vinyl target, where the row's own limits come in.
 */
#include "core/chain/LimiterStage.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
// Sits outside the values the rows use, so a hand value of 0.0 can still count as given.
constexpr double none = -999.0;

struct StageCase
{
    std::string_view what;
    bool machineCuts;                 // a source whose short needles the clipper cuts by 3 dB
    double handNeedles, handNeedlesDb, handCutShare; // none: absent
    // Bit 5 offers the stage: 0x1ff has it set, while 0x1df is 0x1ff less 0x20.
    std::uint32_t stageMask;
    std::uint8_t mode;
    bool active;
    double cutDb;
    // 1 where a hand mode or dB value decides, 2 where a share alone turns on a cut the machine
    // left out, otherwise 0.
    std::uint8_t provenance;
    bool against;
};

// A manual row without its own dB takes 1.5 from the machine layer, and a measured cut gives 3.0.
// The share of 0.5 does not scale either number.
const StageCase stageCases[] = {
    { "the machine cuts", true, none, none, none, 0x1ff, 0, true, 3.0, 0, false },
    { "the machine leaves it", false, none, none, none, 0x1ff, 0, false, 0.0, 0, false },
    { "a hand cut makes the mode manual", false, none, 2.0, none, 0x1ff, 1, true, 2.0, 1, true },
    { "a manual cut where the machine cuts", true, 1, none, none, 0x1ff, 1, true, 1.5, 1, false },
    { "no cut by hand", true, 2, none, none, 0x1ff, 2, false, 0.0, 1, false },
    { "a zero share switches a manual cut off", false, 1, 2.0, 0.0, 0x1ff, 1, false, 0.0, 0, false },
    { "a share switches the cut on at needlesDb", false, none, none, 0.5, 0x1ff, 0, true, 1.5, 2, false },
    { "a share keeps the machine's cut", true, none, none, 0.5, 0x1ff, 0, true, 3.0, 0, false },
    { "not offered", true, none, none, none, 0x1df, 2, false, 0.0, 0, false },
};

class LimiterStageCases : public ::testing::TestWithParam<StageCase>
{
};

SessionTuning tuningWith (SourceItems& source, std::string_view target, bool machineCuts, std::uint32_t mask)
{
    // A room of 1 dB between ceiling and loudness, and short needles, make the clipper cut 3 dB;
    // a PLR of 3 dB leaves it too little to do.
    source.loudness (-20.0, machineCuts ? -10.0 : -17.0);
    source.set (AnalysisKind::excursions, ItemState::done, { { "runCount", 5 }, { "p90Ms", 2 }, { "bassDoseShare", 0.25 } });
    SessionSettings settings;
    settings.targetIndex = *engineTuning()->targetIndexOf (target);
    settings.lufsOverride = { -2.0, true };
    settings.tpOverride = { -1.0, true };
    SessionTuning t = tuningForSettings (*engineTuning(), settings);
    t.stageMask = mask;
    source.attach (t);
    t.excursionsValid = 1;
    return t;
}
} // namespace

TEST_P (LimiterStageCases, CutFollowsModeShareAndMask)
{
    const StageCase& c = GetParam();
    SourceItems source;
    const SessionTuning t = tuningWith (source, "allStreaming", c.machineCuts, c.stageMask);
    StageLayers stages;
    stages.limiter.machine = { 0, 1.5, 50.0, 1.0, 4, 0.0 };
    // A field left at none is never marked present, so the machine layer's value stands for it.
    if (c.handNeedles != none)
        stages.limiter.hand.needles = { static_cast<std::uint8_t> (c.handNeedles), true };
    if (c.handNeedlesDb != none)
        stages.limiter.hand.needlesDb = { c.handNeedlesDb, true };
    if (c.handCutShare != none)
        stages.limiter.hand.cutShare = { c.handCutShare, true };

    const LimiterStage s = limiterStageTuning (t, stages);
    // Not offered, the clipper's verdict is "shell" whatever the source.
    const bool offered = (c.stageMask >> 5 & 1u) != 0;
    // The clipper's own verdict ignores the hand: with "no cut by hand" it still asks for a cut
    // while cutActive is false.
    EXPECT_EQ (s.need.decision != 0, offered && c.machineCuts) << c.what;
    EXPECT_EQ (s.needlesMode, c.mode) << c.what;
    EXPECT_EQ (s.cutActive, c.active) << c.what;
    EXPECT_EQ (s.cutDb, c.cutDb) << c.what;
    EXPECT_EQ (s.provenance, c.provenance) << c.what;
    EXPECT_EQ (s.needlesAgainstMachine, c.against) << c.what;
    EXPECT_EQ (s.ceilingDbTp, -1.0) << c.what;
    EXPECT_FALSE (s.vinyl) << c.what;
    EXPECT_EQ (s.vinylTopHz, 0.0) << c.what;
}

INSTANTIATE_TEST_SUITE_P (LimiterStage, LimiterStageCases, ::testing::ValuesIn (stageCases));

TEST (LimiterStage, VinylTargetAndRunningValues)
{
    SourceItems source;
    const SessionTuning t = tuningWith (source, "lp", true, 0x1ff);
    StageLayers stages;
    stages.limiter.machine = { 2, 1.5, 50.0, 1.0, 4, 0.0 };
    // Asks for a cut where the machine layer says 2, no cut, so needlesAgainstMachine and
    // vinylNeedles come out true.
    stages.limiter.hand.needles = { 1, true };
    stages.limiter.hand.releaseMs = { 80.0, true };
    stages.limiter.hand.oversampling = { 1, true };

    const LimiterStage s = limiterStageTuning (t, stages);
    EXPECT_EQ (s.need.reason, NeedlesWhy::target);
    EXPECT_TRUE (s.vinyl);
    EXPECT_EQ (s.rowTpDbTp, -3.0);
    EXPECT_TRUE (s.vinylCeiling);    // the -1 dBTP override lies above the row's -3
    EXPECT_TRUE (s.vinylNeedles);
    EXPECT_EQ (s.vinylTopHz, 16000.0);
    EXPECT_TRUE (s.needlesAgainstMachine);
    EXPECT_EQ (s.releaseMs, 80.0);
    EXPECT_FALSE (s.dualRelease);
    EXPECT_EQ (s.slowReleaseMs, 200.0);
    EXPECT_EQ (s.lookaheadMs, 1.0);
    // The hand factor of 1 is raised to 2, the least the limiter oversamples by.
    EXPECT_EQ (s.oversampling, 2);
}
