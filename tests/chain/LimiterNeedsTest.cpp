/*
 * Checks the rules that decide whether a source needs the peak clipper, the delta behind them and
 * the way hand settings override the machine's needles. The table test builds a source from a row,
 * attaches it to the tuning of a target and compares what limiterNeedTuning returns; the rules
 * have an order, and the first that applies gives the reason. The remaining tests call the helpers
 * directly with small inputs.
 */
#include "core/chain/LimiterNeeds.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
constexpr double none = std::numeric_limits<double>::quiet_NaN();

struct NeedCase
{
    std::string_view what;
    std::string_view target;
    double lufsOverride, tpOverride;     // NaN: the row's own level
    double lufs, truePeak;               // the source's loudness readings
    double clipRuns;                     // NaN: no clip-run item
    ItemState excursionState;
    double runCount, p90Ms, bassShare;   // NaN: reading missing
    std::uint8_t excursionsValid;
    std::uint32_t stageMask;
    NeedlesWhy reason;
    // Tells the unmeasured rows apart: pending for a stopped item, unsupported for a missing
    // reading.
    MeasureReason detail;
    // 0 means no cut, 1 the full 3 dB and 2 the 1.5 dB in between; cutDb is compared just for 1
    // and 2.
    std::uint8_t decision;
    double cutDb;
};

// A room of 1 dB between ceiling and loudness (-2 LUFS against -1 dBTP) lets a modest PLR need the clipper.
const NeedCase needCases[] = {
    { "not offered", "allStreaming", -2, -1, -20, -4, none, ItemState::done, 5, 1, 0.1, 1, 0x1df, NeedlesWhy::shell, MeasureReason::none, 0, 0 },
    { "noClipper wins over a quiet input", "lp", none, none, -60, -40, none, ItemState::done, 5, 1, 0.1, 1, 0x1ff, NeedlesWhy::target, MeasureReason::none, 0, 0 },
    { "quiet input", "allStreaming", none, none, -60, -40, none, ItemState::done, 5, 1, 0.1, 1, 0x1ff, NeedlesWhy::quiet, MeasureReason::none, 0, 0 },
    { "no loudness readings", "allStreaming", none, none, none, -4, none, ItemState::done, 5, 1, 0.1, 1, 0x1ff, NeedlesWhy::noReadings, MeasureReason::none, 0, 0 },
    { "a delta of exactly 3 dB", "allStreaming", none, none, -20, -4, none, ItemState::done, 5, 1, 0.1, 1, 0x1ff, NeedlesWhy::littleNeed, MeasureReason::none, 0, 0 },
    { "clip rate keeps the clipper busy", "allStreaming", -2, -1, -20, -4, 10, ItemState::done, 5, 1, 0.1, 1, 0x1ff, NeedlesWhy::clipped, MeasureReason::none, 0, 0 },
    { "excursions not valid", "allStreaming", -2, -1, -20, -4, 9, ItemState::done, 5, 1, 0.1, 0, 0x1ff, NeedlesWhy::pending, MeasureReason::none, 0, 0 },
    { "excursions pending", "allStreaming", -2, -1, -20, -4, none, ItemState::pending, 5, 1, 0.1, 1, 0x1ff, NeedlesWhy::pending, MeasureReason::none, 0, 0 },
    { "excursions stopped", "allStreaming", -2, -1, -20, -4, none, ItemState::stopped, 5, 1, 0.1, 1, 0x1ff, NeedlesWhy::unmeasured, MeasureReason::pending, 0, 0 },
    { "excursion readings missing", "allStreaming", -2, -1, -20, -4, none, ItemState::done, 5, none, 0.1, 1, 0x1ff, NeedlesWhy::unmeasured, MeasureReason::unsupported, 0, 0 },
    { "no excursion runs", "allStreaming", -2, -1, -20, -4, none, ItemState::done, 0, 1, 0.1, 1, 0x1ff, NeedlesWhy::noExcursions, MeasureReason::none, 0, 0 },
    { "PLR below 8", "allStreaming", -2, -1, -20, -12.5, none, ItemState::done, 5, 1, 0.1, 1, 0x1ff, NeedlesWhy::lowPlr, MeasureReason::none, 0, 0 },
    { "PLR 8 with bass share 0.5", "allStreaming", -2, -1, -20, -12, none, ItemState::done, 5, 1, 0.5, 1, 0x1ff, NeedlesWhy::bass, MeasureReason::none, 0, 0 },
    { "long needles", "allStreaming", -2, -1, -20, -4, none, ItemState::done, 5, 8, 0.1, 1, 0x1ff, NeedlesWhy::longNeedles, MeasureReason::none, 0, 0 },
    { "short needles cut 3 dB", "allStreaming", -2, -1, -20, -10, none, ItemState::done, 5, 2, 0.25, 1, 0x1ff, NeedlesWhy::cuts, MeasureReason::none, 1, 3 },
    { "p90 2.1 ms cuts between", "allStreaming", -2, -1, -20, -10, none, ItemState::done, 5, 2.1, 0.25, 1, 0x1ff, NeedlesWhy::cuts, MeasureReason::none, 2, 1.5 },
};

class LimiterNeedCases : public ::testing::TestWithParam<NeedCase>
{
};
} // namespace

TEST_P (LimiterNeedCases, RulesDecideInOrder)
{
    const NeedCase& c = GetParam();
    SourceItems source;
    source.set (AnalysisKind::loudness, ItemState::done, { { "integratedLufs", c.lufs }, { "truePeakDb", c.truePeak } });
    // Having no item is a different input from an item with a NaN reading, so the clip runs are
    // left out here, while the excursions are set in whatever state the row gives.
    if (! std::isnan (c.clipRuns))
        source.set (AnalysisKind::clipRuns, ItemState::done, { { "runCount", c.clipRuns } });
    source.set (AnalysisKind::excursions, c.excursionState,
                { { "runCount", c.runCount }, { "p90Ms", c.p90Ms }, { "bassDoseShare", c.bassShare } });

    SessionSettings settings;
    settings.targetIndex = *engineTuning()->targetIndexOf (c.target);
    if (! std::isnan (c.lufsOverride))
        settings.lufsOverride = { c.lufsOverride, true };
    if (! std::isnan (c.tpOverride))
        settings.tpOverride = { c.tpOverride, true };
    SessionTuning t = tuningForSettings (*engineTuning(), settings);
    t.stageMask = c.stageMask;
    source.attach (t);
    // Set after attach so that the row's value is the one that stands when the need is worked out.
    t.excursionsValid = c.excursionsValid;

    const PeakClipperNeed need = limiterNeedTuning (t);
    EXPECT_EQ (need.reason, c.reason) << c.what;
    EXPECT_EQ (need.detail, c.detail) << c.what;
    EXPECT_EQ (need.decision, c.decision) << c.what;
    EXPECT_EQ (need.cutDb.present, c.decision != 0) << c.what;
    if (c.decision != 0)
    {
        EXPECT_EQ (need.cutDb.value, c.cutDb) << c.what;
        EXPECT_EQ (need.p90Ms.value, c.p90Ms) << c.what;
        EXPECT_EQ (need.plrDb.value, c.truePeak - c.lufs) << c.what;
    }
}

// Without this line no row runs. It has to follow the table, whose rows it copies into the test
// parameters.
INSTANTIATE_TEST_SUITE_P (LimiterNeed, LimiterNeedCases, ::testing::ValuesIn (needCases));

TEST (LimiterNeed, ClipRateCountsRunsPerMinute)
{
    SourceItems source;
    source.loudness (-20.0, -4.0);
    source.set (AnalysisKind::clipRuns, ItemState::done, { { "runCount", 5.0 } });
    SessionTuning t = tuningForSettings (*engineTuning(), {});
    // 44100 * 30 frames at 44100 Hz are 30 s, so 5 runs make 10 a minute, while the raw count
    // stays 5.
    source.attach (t, 2, 44100, 44100 * 30);
    const PeakClipperNeed need = limiterNeedTuning (t);
    ASSERT_TRUE (need.clipsPerMinute.present);
    EXPECT_DOUBLE_EQ (need.clipsPerMinute.value, 10.0);
    EXPECT_EQ (need.clipRunCount, 5u);
}

TEST (ExcursionThresholdDelta, OverridesWinAndUnfinishedLoudnessGivesNothing)
{
    const auto& tuning = *engineTuning();
    const TargetRowIndex streaming = *tuning.targetIndexOf ("allStreaming"); // -14 LUFS, -1 dBTP
    SourceItems source;
    // The PLR is -2 - (-20) = 18. The row's room is -1 - (-14) = 13, giving a delta of 5; the
    // overrides make the room -0.5 - (-9) = 8.5, giving 9.5. These values are exact in binary, so
    // EXPECT_EQ is enough.
    source.loudness (-20.0, -2.0);
    const AnalysisItem* loudness = &source.items[0];

    const auto rowDelta = excursionThresholdDelta (tuning, streaming, {}, {}, loudness);
    ASSERT_TRUE (rowDelta.present);
    EXPECT_EQ (rowDelta.value, 18.0 - 13.0);
    const auto overridden = excursionThresholdDelta (tuning, streaming, { -9.0, true }, { -0.5, true }, loudness);
    EXPECT_EQ (overridden.value, 18.0 - 8.5);

    EXPECT_FALSE (excursionThresholdDelta (tuning, streaming, {}, {}, nullptr).present);
    // loudness still points at this item, so the next call sees the new state: finite readings do
    // not count when the item has not run.
    source.items[0].state = ItemState::notRun;
    EXPECT_FALSE (excursionThresholdDelta (tuning, streaming, {}, {}, loudness).present);
    // An infinite true peak would make the delta infinite, and that is reported as absent. The
    // item's address is taken again, so the check does not rely on it staying in place.
    source.loudness (-20.0, std::numeric_limits<double>::infinity());
    EXPECT_FALSE (excursionThresholdDelta (tuning, streaming, {}, {}, &source.items[0]).present);
}

TEST (EffectiveNeedles, HandCutMakesTheModeManual)
{
    LimiterLayers limiter;
    limiter.machine.needles = 0;
    limiter.machine.needlesDb = 1.5;

    const auto machine = effectiveNeedles (limiter, true);
    EXPECT_EQ (machine.mode, 0);
    EXPECT_EQ (machine.needlesDb, 1.5);
    EXPECT_FALSE (machine.byHand);

    // The amount alone moves the mode from the machine's 0 to 1 and replaces its 1.5 dB.
    limiter.hand.needlesDb = { 2.5, true };
    const auto cut = effectiveNeedles (limiter, true);
    EXPECT_EQ (cut.mode, 1);
    EXPECT_EQ (cut.needlesDb, 2.5);
    EXPECT_TRUE (cut.byHand);

    // An explicit mode beats the 1 that the amount implies, so the needles can be off while a hand
    // amount remains.
    limiter.hand.needles = { 2, true };
    EXPECT_EQ (effectiveNeedles (limiter, true).mode, 2);

    // Both hand values are still set here; passing false makes the function ignore them and return
    // the machine's pair.
    const auto withoutHand = effectiveNeedles (limiter, false);
    EXPECT_EQ (withoutHand.mode, 0);
    EXPECT_EQ (withoutHand.needlesDb, 1.5);
    EXPECT_FALSE (withoutHand.byHand);
}
