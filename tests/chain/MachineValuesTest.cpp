/*
 * Checks the values machineStageValues proposes for the stages and the reasons it records. A test
 * files loudness and low-end items in a SourceItems, builds a tuning for a target, attaches the
 * source and lets machineFor collect stage layers, decisions and detail. Two tables cover the
 * high-pass corner and the mono bass switch; the other tests cover target defaults, limiter and
 * dither, a cleared stage mask and a tuning without a source. Filed items keep pointers into the
 * LowEndItem that made them, so it has to live until the values are computed.
 */
#include "core/chain/MachineValues.h"

#include "LowEndItem.h"
#include "SourceItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

using namespace vantrel::session;
using vantrel::session::testing::LowEndItem;
using vantrel::session::testing::SourceItems;

namespace
{
// Tested with isnan, as NaN is unequal even to itself. In the first table it asks for the computed
// corner, in the second it leaves out the blocks.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

// Applies no overrides, so what a test sees comes from the target's row and the source. The name
// has to be a known target, because the result of the lookup is dereferenced at once.
SessionTuning tuningFor (std::string_view target)
{
    SessionSettings settings;
    settings.targetIndex = *engineTuning()->targetIndexOf (target);
    return tuningForSettings (*engineTuning(), settings);
}

const StageDecision& at (const StageDecisions& d, StageKind kind)
{
    return stageDecisionAt (d, kind);
}

struct Machine
{
    StageLayers stages;
    StageDecisions decisions {};
    MachineDetail detail;
};

Machine machineFor (const SessionTuning& t)
{
    Machine m;
    machineStageValues (t, m.stages, m.decisions, m.detail);
    return m;
}

// The corner at which an n-th order Butterworth high-pass takes lossDb from a note at noteHz.
double butterworthCorner (double noteHz, double lossDb, int slope)
{
    // Solves lossDb = 10 log10 (1 + (corner / note)^(2n)) for the corner, with n = slope / 6, so
    // the exponent 1 / (2n) is 3 / slope. For 41.2 Hz, 1 dB and a slope of 24: 0.2589^0.125 =
    // 0.845, a corner of 34.8 Hz.
    return noteHz * std::pow (std::pow (10.0, lossDb / 10.0) - 1.0, 3.0 / slope);
}

struct HpfCase
{
    std::string_view what;
    std::string_view target;
    double seconds, lufs;
    ItemState lowEndState;
    // dutyCount is in hops of 4096 samples: 100 last 8.5 s, 10 only 0.85 s, under the three
    // seconds a note has to sound.
    double note, noteHz, dutyCount;
    HpfReason reason;
    double fq;              // NaN: the Butterworth corner of the note
    MachineWhy why;
    std::uint8_t waiting;
};

// The corner for a loss of 1 dB explains the rows: note 26 at a slope of 24 gives 31.0 Hz and the
// lp row's slope of 12 gives 29.4 Hz, both under the floor of 32. Note 38 would give 62.0 Hz,
// above the machine's top of 50. Where the floor is 50, note 28 at 41.2 Hz itself lies below it.
const HpfCase hpfCases[] = {
    { "the lowest note sets the corner", "allStreaming", 60, -14, ItemState::done, 28, 41.2, 100, HpfReason::fromNote, none, MachineWhy::none, 0 },
    { "floor 50 above the note", "maxExtreme", 60, -14, ItemState::done, 28, 41.2, 100, HpfReason::floorAboveNote, 50, MachineWhy::none, 0 },
    { "floor 50 above the note, nuke", "maxNuke", 60, -14, ItemState::done, 28, 41.2, 100, HpfReason::floorAboveNote, 50, MachineWhy::none, 0 },
    { "floor above the corner only", "allStreaming", 60, -14, ItemState::done, 26, 36.7, 100, HpfReason::floorAboveCutoff, 32, MachineWhy::none, 0 },
    { "a 12 dB slope keeps the floor", "lp", 60, -14, ItemState::done, 28, 41.2, 100, HpfReason::floorAboveCutoff, 32, MachineWhy::none, 0 },
    { "capped at the machine's top", "allStreaming", 60, -14, ItemState::done, 38, 73.4, 100, HpfReason::top, 50, MachineWhy::none, 0 },
    { "a short source keeps the floor", "allStreaming", 5, -14, ItemState::done, 28, 41.2, 100, HpfReason::shortInput, 32, MachineWhy::none, 0 },
    { "a short source keeps a high floor", "maxExtreme", 5, -14, ItemState::done, 28, 41.2, 100, HpfReason::shortInput, 50, MachineWhy::none, 0 },
    { "a quiet source keeps the floor", "allStreaming", 60, -60, ItemState::done, 28, 41.2, 100, HpfReason::quietInput, 32, MachineWhy::none, 0 },
    { "no note sounds long enough", "allStreaming", 60, -14, ItemState::done, 28, 41.2, 10, HpfReason::noNote, 32, MachineWhy::none, 0 },
    { "waiting for the low end", "allStreaming", 60, -14, ItemState::pending, 28, 41.2, 100, HpfReason::unmeasured, 32, MachineWhy::waiting, 2 },
    { "a stopped low end is waited for", "allStreaming", 60, -14, ItemState::stopped, 28, 41.2, 100, HpfReason::unmeasured, 32, MachineWhy::waiting, 2 },
    { "the low end did not run", "allStreaming", 60, -14, ItemState::notRun, 28, 41.2, 100, HpfReason::unmeasured, 32, MachineWhy::unmeasured, 0 },
};

class HpfMachineCases : public ::testing::TestWithParam<HpfCase>
{
};
} // namespace

TEST_P (HpfMachineCases, CornerFollowsTheLowestNote)
{
    const HpfCase& c = GetParam();
    SourceItems source;
    source.loudness (c.lufs, c.lufs + 10.0);
    LowEndItem low;
    low.band (c.note, c.noteHz, c.dutyCount);
    // Slot 3 takes the kind finish() sets by default, lowEnd120. The copy still points at the rows
    // in low.
    source.items[3] = low.finish (c.lowEndState);
    SessionTuning t = tuningFor (c.target);
    source.attach (t, 2, 48000, static_cast<std::uint64_t> (48000 * c.seconds));

    const Machine m = machineFor (t);
    EXPECT_EQ (m.detail.hpf.reason, c.reason) << c.what;
    // The slope is read from the result, since it differs between targets and the expected corner
    // depends on it.
    const double slope = m.stages.hpf.machine.slope;
    if (std::isnan (c.fq))
    {
        EXPECT_NEAR (m.stages.hpf.machine.fq, butterworthCorner (c.noteHz, 1.0, static_cast<int> (slope)), 0.1) << c.what;
        ASSERT_TRUE (m.detail.hpf.loss.present) << c.what;
        // Checks the other way round: the loss reported at the note has to be the 1 dB the corner
        // was derived from.
        EXPECT_NEAR (m.detail.hpf.loss.value, 1.0, 0.01) << c.what;
        EXPECT_EQ (m.detail.hpf.note.value, c.note) << c.what;
    }
    else
        EXPECT_EQ (m.stages.hpf.machine.fq, c.fq) << c.what;
    EXPECT_EQ (at (m.decisions, StageKind::hpf).machineWhy, c.why) << c.what;
    EXPECT_EQ (at (m.decisions, StageKind::hpf).waiting, c.waiting) << c.what;
}

INSTANTIATE_TEST_SUITE_P (MachineValues, HpfMachineCases, ::testing::ValuesIn (hpfCases));

namespace
{
struct MonoCase
{
    std::string_view what;
    std::string_view target;    // "lp" crosses over at 150 Hz, measured by item 13
    std::uint32_t channels;
    double seconds, lufs;
    ItemState lowEndState;
    double lossDb;          // NaN: no blocks
    MonoBassReason reason;
    std::uint8_t on;
    MachineWhy why;
    std::uint8_t waiting;
};

// The rows place the limit for the warning between 0.5 and 2 dB and the one for switching off
// between 2 and 3.5 dB. A source of 2 s can never reach the three sounding seconds a loss needs,
// so a pending item there counts as unmeasured and not as waiting.
const MonoCase monoCases[] = {
    { "little loss", "allStreaming", 2, 60, -14, ItemState::done, 0.5, MonoBassReason::lowLoss, 1, MachineWhy::none, 0 },
    { "a loss of 2 dB warns but stays on", "allStreaming", 2, 60, -14, ItemState::done, 2.0, MonoBassReason::warnLoss, 1, MachineWhy::none, 0 },
    { "a loss of 3.5 dB switches off", "allStreaming", 2, 60, -14, ItemState::done, 3.5, MonoBassReason::highLoss, 0, MachineWhy::bySource, 0 },
    { "the 150 Hz item measures a 150 Hz crossover", "lp", 2, 60, -14, ItemState::done, 2.0, MonoBassReason::warnLoss, 1, MachineWhy::none, 0 },
    { "a mono source", "allStreaming", 1, 60, -14, ItemState::done, 0.5, MonoBassReason::monoSource, 0, MachineWhy::monoSource, 0 },
    { "a quiet source", "allStreaming", 2, 60, -60, ItemState::done, 0.5, MonoBassReason::quietInput, 0, MachineWhy::quietInput, 0 },
    { "waiting for the low end", "allStreaming", 2, 60, -14, ItemState::pending, 0.5, MonoBassReason::noLoss, 0, MachineWhy::waiting, 1 },
    { "under 3 s nothing is waited for", "allStreaming", 2, 2, -14, ItemState::pending, 0.5, MonoBassReason::noLoss, 0, MachineWhy::unmeasured, 0 },
    { "no loss reading", "allStreaming", 2, 60, -14, ItemState::done, none, MonoBassReason::noLoss, 0, MachineWhy::unmeasured, 0 },
};

class MonoBassMachineCases : public ::testing::TestWithParam<MonoCase>
{
};
} // namespace

TEST_P (MonoBassMachineCases, OnWhenTheBassLosesLittle)
{
    const MonoCase& c = GetParam();
    SourceItems source;
    source.loudness (c.lufs, c.lufs + 10.0);
    const bool at150 = c.target == "lp";
    // The crossover reading, the kind and the slot have to change together: lp reads 150 Hz from
    // lowEnd150, the other target 120 Hz from lowEnd120.
    LowEndItem low (48000.0, at150 ? 150.0 : 120.0);
    if (! std::isnan (c.lossDb))
        for (int i = 0; i < 10; ++i)
        {
            // Each block holds 480 in mid and side together, 0.01 per sample or -20 dB. A loss of
            // 3.5 dB leaves 214.4 in mid and 265.6 in side.
            const double mid = 48000.0 * 0.01 * std::pow (10.0, -c.lossDb / 10.0);
            low.block (i * 48000.0, 48000.0, mid, 48000.0 * 0.01 - mid);
        }
    const AnalysisKind kind = at150 ? AnalysisKind::lowEnd150 : AnalysisKind::lowEnd120;
    source.items[static_cast<std::size_t> (kind)] = low.finish (c.lowEndState, kind);
    SessionTuning t = tuningFor (c.target);
    source.attach (t, c.channels, 48000, static_cast<std::uint64_t> (48000 * c.seconds));

    const Machine m = machineFor (t);
    EXPECT_EQ (m.detail.monoBass.reason, c.reason) << c.what;
    EXPECT_EQ (m.detail.monoBass.crossover, at150 ? 150.0 : 120.0) << c.what;
    EXPECT_EQ (m.stages.monoBass.machine.on, c.on) << c.what;
    EXPECT_EQ (at (m.decisions, StageKind::monoBass).machineWhy, c.why) << c.what;
    EXPECT_EQ (at (m.decisions, StageKind::monoBass).waiting, c.waiting) << c.what;
    // Relies on the enum listing the three reasons that carry a loss, up to highLoss, ahead of the
    // others used here. The mono and quiet rows have blocks too, yet report no loss.
    EXPECT_EQ (m.detail.monoBass.loss.present, c.reason <= MonoBassReason::highLoss) << c.what;
    if (c.reason <= MonoBassReason::highLoss)
    {
        EXPECT_NEAR (m.detail.monoBass.loss.value, c.lossDb, 1e-9) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P (MachineValues, MonoBassMachineCases, ::testing::ValuesIn (monoCases));

TEST (MachineValues, MonoLossOfDroppedBlocksNotesWhatTheyCover)
{
    SourceItems source;
    source.loudness (-14.0, -4.0);
    LowEndItem low;
    for (int i = 0; i < 10; ++i)
        low.block (i * 48000.0, 48000.0, 400.0, 80.0);
    // Sixty blocks counted but ten rows kept, each a second long: covered is 10 s and whole 60.
    low.blocksCounted = 60;
    source.items[3] = low.finish();
    SessionTuning t = tuningFor ("allStreaming");
    source.attach (t);

    const Machine m = machineFor (t);
    ASSERT_TRUE (m.detail.monoBass.covered.present);
    EXPECT_DOUBLE_EQ (m.detail.monoBass.covered.value, 10.0);
    EXPECT_DOUBLE_EQ (m.detail.monoBass.whole, 60.0);
    EXPECT_DOUBLE_EQ (m.detail.monoBass.soundingSeconds, 10.0);
}

TEST (MachineValues, DefaultsOfTheTargetRow)
{
    StageLayers s;
    // Set first to show that stageDefaults fills the machine layer and leaves the hand layer
    // alone.
    s.hpf.hand.fq = { 45.0, true };
    stageDefaults (*engineTuning(), *engineTuning()->targetIndexOf ("allStreaming"), 2, s);
    EXPECT_EQ (s.hpf.machine.on, 1);
    EXPECT_EQ (s.hpf.machine.fq, 32.0);
    EXPECT_EQ (s.hpf.machine.slope, 24);
    EXPECT_TRUE (s.hpf.hand.fq.present);
    EXPECT_EQ (s.monoBass.machine.on, 0);
    EXPECT_EQ (s.monoBass.machine.fq, 120.0);
    EXPECT_EQ (s.glue.machine.on, 0);
    EXPECT_EQ (s.glue.machine.upToDb, 0.0);
    EXPECT_EQ (s.glue.machine.mix, 0.4);
    EXPECT_EQ (s.saturation.machine.type, 7);
    EXPECT_EQ (s.limiter.machine.needles, 0);
    EXPECT_EQ (s.limiter.machine.needlesDb, 1.5);
    EXPECT_EQ (s.limiter.machine.releaseMs, 50.0);
    EXPECT_EQ (s.limiter.machine.oversampling, 4);
    EXPECT_EQ (s.dither.machine.on, 0);
    EXPECT_EQ (s.low.machine.on, 0);
    EXPECT_EQ (s.bands.machine.on, 1);

    // The same layers are filled again, so values of the former row have to be overwritten: glue
    // goes from off at 0.0 dB to on at 2.6.
    stageDefaults (*engineTuning(), *engineTuning()->targetIndexOf ("cd"), 2, s);
    EXPECT_EQ (s.glue.machine.on, 1);
    EXPECT_EQ (s.glue.machine.upToDb, 2.6);
    EXPECT_GT (s.glue.machine.ratio, 1.0);
    EXPECT_GT (s.glue.machine.releaseMs, 0.0);
    EXPECT_EQ (s.dither.machine.on, 1);

    stageDefaults (*engineTuning(), *engineTuning()->targetIndexOf ("lp"), 1, s);
    // 2 is the mode without a cut; lp gets it from its row, before any source is seen.
    EXPECT_EQ (s.limiter.machine.needles, 2);
    EXPECT_EQ (s.monoBass.machine.fq, 150.0);
    EXPECT_EQ (s.low.machine.on, 1);
    EXPECT_EQ (s.low.machine.db, 0.5);
}

TEST (MachineValues, TargetsDecideTheLimiterAndDither)
{
    struct Case
    {
        std::string_view target;
        std::uint8_t needles;
        MachineWhy limiterWhy;
        std::uint8_t ditherOn;
        MachineWhy ditherWhy;
    };
    const Case cases[] = {
        { "lp", 2, MachineWhy::byTarget, 0, MachineWhy::byTarget },            // no peak clipper; 24 bits are not dithered
        { "allStreaming", 0, MachineWhy::none, 0, MachineWhy::byTarget },
        { "cd", 0, MachineWhy::none, 1, MachineWhy::none },
    };
    for (const Case& c : cases)
    {
        SourceItems source;
        // The same loudness for each target, so that only the target can cause the differences.
        source.loudness (-14.0, -4.0);
        SessionTuning t = tuningFor (c.target);
        source.attach (t);
        const Machine m = machineFor (t);
        EXPECT_EQ (m.stages.limiter.machine.needles, c.needles) << c.target;
        EXPECT_EQ (at (m.decisions, StageKind::limiter).machineWhy, c.limiterWhy) << c.target;
        EXPECT_EQ (m.stages.dither.machine.on, c.ditherOn) << c.target;
        EXPECT_EQ (at (m.decisions, StageKind::dither).machineWhy, c.ditherWhy) << c.target;
    }
}

TEST (MachineValues, StagesNotOfferedAreOffAndSaySo)
{
    SourceItems source;
    source.loudness (-14.0, -4.0);
    SessionTuning t = tuningFor ("cd");
    t.stageMask = 0;
    source.attach (t);
    // Cleared again after attach, so the mask is 0 at the call whatever attach writes to it.
    t.stageMask = 0;
    Machine m;
    m.stages.dither.hand.on = { 1, true };
    machineStageValues (t, m.stages, m.decisions, m.detail);
    for (const StageDecision& d : m.decisions)
        EXPECT_EQ (d.machineWhy, MachineWhy::notOffered);
    EXPECT_EQ (m.stages.hpf.machine.on, 0);
    EXPECT_EQ (m.stages.glue.machine.on, 0);
    EXPECT_EQ (m.stages.dither.machine.on, 0);
    // Off for the needles is mode 2, not 0, which leaves the cut to the source.
    EXPECT_EQ (m.stages.limiter.machine.needles, 2);
    EXPECT_EQ (m.stages.bands.machine.on, 1);
    EXPECT_TRUE (m.stages.dither.hand.on.present);
}

TEST (MachineValues, WithoutASourceTheFloorAndNoMonoBass)
{
    SessionTuning t = tuningFor ("allStreaming");
    // The mask offers the stages, so the lack of a source is what decides here, and the reason is
    // unmeasured, not notOffered or waiting.
    t.stageMask = 0x1ff;
    const Machine m = machineFor (t);
    EXPECT_EQ (m.detail.hpf.reason, HpfReason::unmeasured);
    EXPECT_EQ (m.stages.hpf.machine.fq, 32.0);
    EXPECT_EQ (at (m.decisions, StageKind::hpf).machineWhy, MachineWhy::unmeasured);
    EXPECT_EQ (m.detail.monoBass.reason, MonoBassReason::noLoss);
    EXPECT_EQ (m.stages.monoBass.machine.on, 0);
}
