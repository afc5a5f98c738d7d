/*
 * Checks how measured readings become compressor settings, one step at a time. Analysis items
 * built by hand give the input levels and the tempo choice, and glueParamsForReduction joins these
 * with a reduction depth into ratio, threshold and release. applyGlueTicked then overwrites such a
 * result with fixed defaults. Expected values follow the engine's own tuning, so a changed tuning
 * constant shows up here.
 */
#include "core/chain/GlueParams.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace vantrel::session;

namespace
{
Observation reading (std::string_view name, double value)
{
    Observation o;
    o.name = name;
    o.value = value;
    o.valid = 1;
    o.reason = MeasureReason::none;
    return o;
}

AnalysisItem itemOf (std::uint8_t kind, ItemState state, const Observation* readings, std::uint64_t count)
{
    // The item is given a pointer and a count, so the array of readings has to outlive it. A state
    // other than done is given the reason pending.
    AnalysisItem item;
    item.kind = static_cast<AnalysisKind> (kind);
    item.state = state;
    item.reason = state == ItemState::done ? MeasureReason::none : MeasureReason::pending;
    item.readings = readings;
    item.readingCount = count;
    return item;
}
} // namespace

TEST (GlueParams, LevelsMoveToTheReferenceLoudness)
{
    const std::array loud { reading ("integratedLufs", -10.0), reading ("truePeakDb", -0.5) };
    const std::array traces { reading ("shortTermP95", -8.0) };
    std::array<AnalysisItem, 3> items {};
    items[0] = itemOf (0, ItemState::done, loud.data(), loud.size());
    items[2] = itemOf (2, ItemState::done, traces.data(), traces.size());

    const auto levels = inputLevels (*engineTuning(), items);
    ASSERT_TRUE (levels.gainDb.present && levels.truePeakDb.present && levels.shortTermP95Db.present);
    // The gain brings -10 LUFS to the -18 reference, which is -8 dB, and the other levels move
    // with it: -0.5 - 8 = -8.5 and -8 - 8 = -16.
    EXPECT_EQ (levels.gainDb.value, -8.0);
    EXPECT_EQ (levels.truePeakDb.value, -8.5);
    EXPECT_EQ (levels.shortTermP95Db.value, -16.0);

    // The traces item is still done, but without the loudness there is no gain to move its level
    // by, so all three values must be absent.
    items[0].state = ItemState::pending;
    const auto none = inputLevels (*engineTuning(), items);
    EXPECT_FALSE (none.gainDb.present || none.truePeakDb.present || none.shortTermP95Db.present);
    EXPECT_FALSE (inputLevels (*engineTuning(), {}).gainDb.present);
}

TEST (GlueParams, TempoChoiceByItem)
{
    const auto& t = *engineTuning();
    const std::array trusted { reading ("headlineBpm", 96.0), reading ("headlineLabel", 3.0) };
    const std::array unsure { reading ("headlineBpm", 96.0), reading ("headlineLabel", 3.0), reading ("headlineLabel", 1.0) };
    const std::array without { reading ("headlineLabel", 3.0) };

    // An item that is done counts as found even when its tempo cannot be used, and 120 BPM then
    // stands in. A pending item is not found, gives 0 BPM and passes its own reason on.
    const struct { const char* name; AnalysisItem item; bool found, detected; double bpm; MeasureReason reason; } cases[] = {
        { "trusted", itemOf (11, ItemState::done, trusted.data(), trusted.size()), true, true, 96.0, MeasureReason::none },
        { "last label decides", itemOf (11, ItemState::done, unsure.data(), unsure.size()), true, false, 120.0, MeasureReason::none },
        { "no headline", itemOf (11, ItemState::done, without.data(), without.size()), true, false, 120.0, MeasureReason::noSignal },
        { "pending", itemOf (11, ItemState::pending, nullptr, 0), false, false, 0.0, MeasureReason::pending },
    };
    for (const auto& c : cases)
    {
        const auto choice = compressorTempo (t, c.item);
        EXPECT_EQ (choice.found, c.found) << c.name;
        EXPECT_EQ (choice.detected, c.detected) << c.name;
        EXPECT_EQ (choice.bpm, c.bpm) << c.name;
        EXPECT_EQ (choice.reason, c.reason) << c.name;
    }
}

TEST (GlueParams, ReleaseFromTheTempoAndThresholdFromTheDetector)
{
    const auto& t = *engineTuning();
    const std::array trusted { reading ("headlineBpm", 40.0), reading ("headlineLabel", 3.0) };
    const auto tempo = itemOf (11, ItemState::done, trusted.data(), trusted.size());
    InputLevels levels;
    levels.shortTermP95Db = { -16.0, true };

    // The detector sits 1.5 dB above the P95: -16 + 1.5 = -14.5. At zero depth the ratio is 1 and
    // the threshold equals the detector level. At 40 BPM a beat lasts 1500 ms and the release is
    // half of it, 750 ms, which is kept as releaseMs while releaseUsedMs stops at 500.
    const auto p = glueParamsForReduction (t, 0.0, true, levels, &tempo);
    EXPECT_EQ (p.status, GlueStatus::notActive);
    EXPECT_EQ (p.ratio.value, 1.0);
    ASSERT_TRUE (p.detectorDb.present && p.thresholdDb.present);
    EXPECT_EQ (p.detectorDb.value, -14.5);
    EXPECT_EQ (p.thresholdDb.value, -14.5);
    EXPECT_TRUE (p.tempoDetected);
    EXPECT_EQ (p.releaseMs.value, 750.0);
    EXPECT_EQ (p.releaseUsedMs.value, 500.0);
    EXPECT_TRUE (p.releaseClamped);

    // With the flag true a null tempo leaves the release absent; with it false the 120 BPM
    // fallback supplies one.
    const auto noTempo = glueParamsForReduction (t, 1.0, true, {}, nullptr);
    EXPECT_FALSE (noTempo.releaseMs.present || noTempo.bpm.present || noTempo.thresholdDb.present);
    const auto unsure = glueParamsForReduction (t, 1.0, false, {}, nullptr);
    EXPECT_EQ (unsure.bpm.value, 120.0);
    EXPECT_TRUE (unsure.releaseUsedMs.present);
}

TEST (GlueParams, TickedDefaultsReplaceTheLawValues)
{
    const auto& t = *engineTuning();
    // The false flag fills in a tempo and a release first, so the test can see the ticked defaults
    // clear the one and replace the other.
    auto p = glueParamsForReduction (t, 2.6, false, {}, nullptr);
    applyGlueTicked (t, p);
    EXPECT_EQ (p.ratio.value, 2.0);
    EXPECT_EQ (p.kneeDb.value, 6.0);
    EXPECT_EQ (p.attackMs.value, 30.0);
    EXPECT_EQ (p.releaseMs.value, 300.0);
    EXPECT_EQ (p.releaseUsedMs.value, 300.0);
    EXPECT_FALSE (p.bpm.present || p.headlineBpm.present || p.releaseClamped);
}

TEST (GlueParams, SaturationLift)
{
    EXPECT_NEAR (saturationLiftDb (6.0, 0.0), 6.0, 1e-12);
    EXPECT_NEAR (saturationLiftDb (0.0, -6.0), 0.0, 1e-12);
    // A peak below full scale is lifted by more than the drive: 1.995 * 0.995 + 1 is about 2.986,
    // or 9.5 dB for a drive of 6.
    EXPECT_NEAR (saturationLiftDb (6.0, -6.0), 20.0 * std::log10 (std::pow (10.0, 0.3) * (std::pow (10.0, 0.3) - 1.0) + 1.0), 1e-12);
}
