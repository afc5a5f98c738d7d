/*
 * Checks the test that stage settings must pass as a whole: each number has to be finite and each
 * code within its range. The cases start from default settings, which pass, and spoil a single
 * field, so a refusal can only come from that field. The last test covers the other side, with the
 * largest codes allowed and the two values that may stay unset.
 */
#include "core/chain/StageSettingsCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace vantrel::session;

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

// The tests below build on this: if the defaults were refused, every spoiled case would be refused
// too and would prove nothing.
TEST (StageSettingsCheck, DefaultsAreUsable)
{
    EXPECT_TRUE (checkStageSettings (StageSettings {}));
}

TEST (StageSettingsCheck, EveryNumberMustBeFinite)
{
    // The later entries concern codes, not finiteness, and sit just outside the range on one side:
    // band type 9 and -1 are both refused, since the codes run from 0 to 8. The indices are spread
    // over bands and slots so that a check looking only at the first element would fail.
    const struct
    {
        const char* name;
        std::function<void (StageSettings&)> spoil;
    } cases[] = {
        { "input gain", [] (StageSettings& s) { s.inputGainDb = nan; } },
        { "second gain", [] (StageSettings& s) { s.secondGainDb = inf; } },
        { "band depth", [] (StageSettings& s) { s.bands[5].depthDb = nan; } },
        { "band threshold", [] (StageSettings& s) { s.bands[0].thresholdDb = -inf; } },
        { "band attack", [] (StageSettings& s) { s.bands[23].attack = nan; } },
        { "band release", [] (StageSettings& s) { s.bands[1].release = nan; } },
        { "slot frequency", [] (StageSettings& s) { s.bands[2].slots[4].hz = nan; } },
        { "slot q", [] (StageSettings& s) { s.bands[2].slots[0].q = inf; } },
        { "slot gain", [] (StageSettings& s) { s.bands[9].slots[1].gainDb = nan; } },
        { "mono bass width", [] (StageSettings& s) { s.monoBass.width = std::numeric_limits<float>::quiet_NaN(); } },
        { "shelf gain", [] (StageSettings& s) { s.monoBass.shelfGainDb = std::numeric_limits<float>::infinity(); } },
        { "glue window", [] (StageSettings& s) { s.glue.rmsWindowMs = nan; } },
        { "glue ratio", [] (StageSettings& s) { s.glue.ratio = inf; } },
        { "glue makeup", [] (StageSettings& s) { s.glue.makeupDb = nan; } },
        { "saturation lift", [] (StageSettings& s) { s.saturation.liftDb = std::numeric_limits<float>::quiet_NaN(); } },
        { "saturation dc", [] (StageSettings& s) { s.saturation.dcBlockHz = std::numeric_limits<float>::quiet_NaN(); } },
        { "limiter ceiling", [] (StageSettings& s) { s.limiter.ceilingDb = nan; } },
        { "limiter knee", [] (StageSettings& s) { s.limiter.kneeDb = inf; } },
        { "glue mix", [] (StageSettings& s) { s.glueRouting.glueMix = nan; } },
        { "band type", [] (StageSettings& s) { s.bands[3].type = 9; } },
        { "negative band type", [] (StageSettings& s) { s.bands[3].type = -1; } },
        { "detector", [] (StageSettings& s) { s.glue.detectorRms = 2; } },
        { "link", [] (StageSettings& s) { s.glue.unlinked = -1; } },
        { "gain curve", [] (StageSettings& s) { s.glue.mode = 3; } },
        { "saturation curve", [] (StageSettings& s) { s.saturation.curve = 8; } },
        { "dither shaping", [] (StageSettings& s) { s.dither.shaping = 3; } },
    };

    for (const auto& c : cases)
    {
        // Each case gets fresh settings; a shared object would keep the earlier faults and hide a
        // field that is not checked.
        StageSettings s;
        c.spoil (s);
        EXPECT_FALSE (checkStageSettings (s)) << c.name;
    }
}

TEST (StageSettingsCheck, LargestCodesAndThePeakCutsUnsetValuesPass)
{
    StageSettings s;
    // Each code here is one below a refused value above: type 8 against 9, curve 7 against 8,
    // shaping 2 against 3. Adding a code to one of these lists means moving both numbers.
    s.bands[0].type = 8;
    s.glue.detectorRms = 1;
    s.glue.unlinked = 1;
    s.glue.mode = 2;
    s.saturation.curve = 7;
    s.dither.shaping = 2;
    // The peak clipper's cuts are the exception to the finite rule: NaN and infinity stand for a
    // cut that is not set, and refusing them would reject valid settings.
    s.peakClipper.cutDb = nan;
    s.peakClipper.betweenCutDb = inf;
    EXPECT_TRUE (checkStageSettings (s));
}
