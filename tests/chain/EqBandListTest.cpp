/*
 * Checks how the tone stages are laid out in the fixed list of equaliser bands and what curve and
 * warning follow from it. Position 0 is the high-pass, 1 the tilt, 2 the low shelf and 3 to 7 the
 * named bands; the positions after these are not filled by the stages. A list has to be
 * initialised before it is read into, since reading keeps what it does not fill. The curve and
 * warning functions take the stages directly, and one form of the warning takes a finished list.
 */
#include "core/chain/EqBandList.h"
#include "core/chain/EqDesigns.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace vantrel::session;

namespace
{
constexpr double fs = 48000.0;

const EngineTuning& tuning() { return *engineTuning(); }

// The usual path from stages to bands: defaults first, then the stages on top.
BandList listFor (const StageLayers& stages)
{
    BandList bands;
    initBandStageSettings (bands);
    readEqBands (tuning(), stages, bands);
    return bands;
}

// On and type are compared with a freshly built band; the other values are written out, so a
// changed default in the type itself is noticed as well.
void expectDefault (const BandSettings& b)
{
    const BandSettings d;
    EXPECT_EQ (b.on, d.on);
    EXPECT_EQ (b.type, d.type);
    EXPECT_EQ (b.thresholdDb, -24.0);
    EXPECT_EQ (b.autoThreshold, 1);
    for (int k = 0; k < bandSlotCount; ++k)
    {
        EXPECT_EQ (b.slots[k].on, k == 0 ? 1 : 0);
        EXPECT_EQ (b.slots[k].hz, 1000.0);
        EXPECT_EQ (b.slots[k].q, 1.0);
        EXPECT_EQ (b.slots[k].gainDb, 0.0);
        EXPECT_EQ (b.slots[k].slope, 12);
    }
}
} // namespace

TEST (EqBandList, DefaultsOfAnEmptyList)
{
    BandList bands;
    // Changes a band in the middle and one of its inner slots, so a reset that stops at the first
    // band or the first slot fails.
    bands[5].on = 1;
    bands[5].slots[3].hz = 50.0;
    initBandStageSettings (bands);
    for (const auto& b : bands)
        expectDefault (b);
    EXPECT_EQ (bands[0].attack, 0.5);
    EXPECT_EQ (bands[0].release, 0.5);
    EXPECT_EQ (bands[0].depthDb, 0.0);
}

TEST (EqBandList, ReadsTheStagesIntoTheirPositions)
{
    StageLayers stages;
    stages.hpf.machine = { 1, 28.0, 24 };
    // The hand replaces just the frequency, 28 to 35 Hz; the slope of 24 still comes from the
    // machine.
    stages.hpf.hand.fq = { 35.0, true };
    stages.tilt.machine = { 1, -1.0 };
    stages.low.hand.db = { 2.0, true }; // a hand value switches the stage on
    stages.bands.machine.on = 1;
    stages.bands.machine.body = 1.0;
    stages.bands.machine.mud = -1.0;
    stages.bands.hand.brightness = { 1.5, true };
    const auto bands = listFor (stages);

    EXPECT_EQ (bands[0].on, 1);
    EXPECT_EQ (bands[0].type, bandType::highPass);
    EXPECT_EQ (bands[0].slots[0].hz, 35.0);
    EXPECT_EQ (bands[0].slots[0].slope, 24);

    EXPECT_EQ (bands[1].on, 1);
    EXPECT_EQ (bands[1].type, bandType::tilt);
    EXPECT_EQ (bands[1].slots[0].hz, 1000.0);
    EXPECT_EQ (bands[1].slots[0].gainDb, -1.0);
    // The tilt writes a slope of its own, 6 in place of the default 12.
    EXPECT_EQ (bands[1].slots[0].slope, 6);

    EXPECT_EQ (bands[2].on, 1);
    EXPECT_EQ (bands[2].type, bandType::lowShelf);
    EXPECT_EQ (bands[2].slots[0].hz, 80.0);
    EXPECT_EQ (bands[2].slots[0].q, 0.6);
    EXPECT_EQ (bands[2].slots[0].gainDb, 2.0);

    struct Named { int at; std::uint8_t on; std::int32_t type; double hz, q, db; };
    // A band that stays off is not written at all: forward and air keep the default 1000 Hz and Q
    // of 1, not their own frequency.
    const Named named[] = {
        { 3, 1, bandType::bell, 160.0, 0.7, 1.0 },          // body
        { 4, 1, bandType::bell, 300.0, 0.8, -1.0 },         // mud
        { 5, 0, bandType::bell, 1000.0, 1.0, 0.0 },         // forward at 0 dB stays off
        { 6, 1, bandType::highShelf, 8000.0, 0.6, 1.5 },    // brightness
        { 7, 0, bandType::bell, 1000.0, 1.0, 0.0 },         // air
    };
    for (const auto& n : named)
    {
        const auto& b = bands[static_cast<std::size_t> (n.at)];
        EXPECT_EQ (b.on, n.on) << n.at;
        EXPECT_EQ (b.type, n.type) << n.at;
        EXPECT_EQ (b.slots[0].hz, n.hz) << n.at;
        EXPECT_EQ (b.slots[0].q, n.q) << n.at;
        EXPECT_EQ (b.slots[0].gainDb, n.db) << n.at;
    }
    // The positions after the named bands must come through the read unchanged.
    for (std::size_t at = 8; at < bands.size(); ++at)
        expectDefault (bands[at]);
}

TEST (EqBandList, SwitchesAndZeroGainsLeaveBandsOff)
{
    StageLayers stages;
    stages.tilt.hand = { { 1, true }, { 0.0, true } };  // on, but 0 dB
    stages.low.machine = { 1, 2.0 };
    stages.low.hand.on = { 0, true };                   // the hand switch wins
    // Gains of 2 dB in each named band, with the stage's own switch, the last value, at 0. The
    // gains alone do not switch it on when they come from the machine.
    stages.bands.machine = { 2.0, 2.0, 2.0, 2.0, 2.0, 0 };
    const auto bands = listFor (stages);
    EXPECT_EQ (bands[0].on, 0);
    EXPECT_EQ (bands[1].on, 0);
    EXPECT_EQ (bands[2].on, 0);
    for (std::size_t at = 3; at < 8; ++at)
    {
        EXPECT_EQ (bands[at].on, 0);
        EXPECT_EQ (bands[at].type, bandType::bell);
    }
}

TEST (EqBandList, ReadingKeepsPositionsItDoesNotFill)
{
    BandList bands;
    initBandStageSettings (bands);
    bands[12].on = 1;
    bands[12].slots[0].gainDb = 4.0;
    // Empty stages must not clear band 12. Code that wants a fresh list has to call
    // initBandStageSettings itself, as readCompressorChain's results show it does for the chain.
    readEqBands (tuning(), StageLayers {}, bands);
    EXPECT_EQ (bands[12].on, 1);
    EXPECT_EQ (bands[12].slots[0].gainDb, 4.0);
}

TEST (EqBandList, CurvesWithAndWithoutTheHighPass)
{
    StageLayers stages;
    stages.hpf.machine = { 1, 30.0, 24 };
    stages.bands.machine.on = 1;
    stages.bands.machine.forward = 2.0;
    std::array<CurvePoint, 128> full, without;
    ASSERT_TRUE (eqCurveFull (stages, tuning(), fs, full));
    ASSERT_TRUE (eqCurveWithoutHighPass (stages, tuning(), fs, without));

    // The one other band that is on, forward with 2 dB at 3000 Hz, designed again as the
    // reference. The gain goes in as an amplitude factor, 10^(2 / 20) = 1.259.
    const auto bell = eqcurve::designPeak (3000.0, fs, 0.7, std::pow (10.0, 2.0 / 20.0));
    for (std::size_t j = 0; j < full.size(); ++j)
    {
        // Both curves must share their frequencies, or subtracting them point by point would mean
        // nothing.
        EXPECT_EQ (full[j].hz, without[j].hz);
        // Angle per sample: 3000 Hz at 48000 Hz gives about 0.393 radians. powerAt returns power,
        // hence 10 × log10 and not 20.
        const double w = 2.0 * M_PI * without[j].hz / fs;
        EXPECT_NEAR (without[j].db, 10.0 * std::log10 (eqcurve::powerAt (bell, w)), 1e-12);
        // highPassLossAt gives the loss as a positive number, so the difference between the curves
        // is its negative. For the first point, a slope of 24 dB per octave is fourth order, so
        // the ratio is raised to 2 × 4 = 8: (20 / 30)^8 = 0.039, a loss of about 14.25 dB.
        EXPECT_NEAR (full[j].db - without[j].db, -highPassLossAt (30.0, 24, fs, full[j].hz), 1e-9);
    }
    // 20 Hz under a 30 Hz corner: the analytic Butterworth loss.
    EXPECT_NEAR (full[0].db - without[0].db, 10.0 * std::log10 (std::pow (20.0 / 30.0, 8.0) / (1.0 + std::pow (20.0 / 30.0, 8.0))), 0.05);
}

TEST (EqBandList, WarningNamesTheStage)
{
    struct Case { double bodyDb, tiltDb, lowDb; bool warn; StageKind stage; };
    // The limit applies to the size of the gain, so -2.5 warns like 2.5. The stage is named even
    // when nothing warns, as the first and last rows show, so warn has to be read before stage is
    // used.
    const Case cases[] = {
        { 1.5, 0.0, 0.0, false, StageKind::bands },
        { 2.5, 0.0, 0.0, true, StageKind::bands },
        { -2.5, 0.0, 0.0, true, StageKind::bands },
        { 0.0, 3.0, 0.0, true, StageKind::tilt },
        { 0.0, 0.0, 3.0, true, StageKind::low },
        { 0.0, 0.0, 1.0, false, StageKind::low },
    };
    for (const auto& c : cases)
    {
        StageLayers stages;
        stages.hpf.machine = { 1, 45.0, 48 }; // the high-pass never counts
        stages.bands.machine.on = 1;
        stages.bands.machine.body = c.bodyDb;
        stages.tilt.machine = { 1, c.tiltDb };
        stages.low.machine = { 1, c.lowDb };
        const auto w = eqWarningFor (stages, tuning(), fs);
        EXPECT_EQ (w.warn, c.warn) << c.bodyDb << " " << c.tiltDb << " " << c.lowDb;
        EXPECT_EQ (w.stage, c.stage) << c.bodyDb << " " << c.tiltDb << " " << c.lowDb;
        if (c.bodyDb != 0.0)
        {
            // The peak is found on a grid of frequencies and can lie a little beside 160 Hz. The
            // level keeps its sign, so a cut reports a negative value.
            EXPECT_NEAR (w.hz, 160.0, 10.0);
            EXPECT_NEAR (w.db, c.bodyDb, 0.01);
        }
    }

    const auto flat = eqWarningFor (StageLayers {}, tuning(), fs);
    EXPECT_FALSE (flat.warn);
    // A flat curve has no peak to point at, so its frequency is NaN; a caller must test for that
    // before showing it.
    EXPECT_TRUE (std::isnan (flat.hz));
    EXPECT_EQ (flat.db, 0.0);
}

TEST (EqBandList, WarningLimitComesFromTheTuning)
{
    StageLayers stages;
    stages.bands.machine.on = 1;
    stages.bands.machine.body = 1.9;
    const auto bands = listFor (stages);
    // The same 1.9 dB curve is judged twice: against the tuning's limit of 2 dB it passes, and
    // against a limit of 1.8 given directly it warns.
    EXPECT_FALSE (eqCurveWarning (bands, tuning(), fs).warn); // 2 dB as shipped
    EXPECT_TRUE (eqCurveWarning (bands, 1.8, fs).warn);
}

TEST (EqBandList, DesignEqBandsPlacesTheNamedBandsFromTheBandsDocument)
{
    struct Named
    {
        std::size_t at;
        std::int32_t type;
        double hz, q, db;
    };
    // bands.toml: body, mud and forward are bells, brightness and air high shelves.
    const Named named[] = {
        { 3, bandType::bell, 160.0, 0.7, 1.5 },
        { 4, bandType::bell, 300.0, 0.8, -2.0 },
        { 5, bandType::bell, 3000.0, 0.7, 1.0 },
        { 6, bandType::highShelf, 8000.0, 0.6, 0.5 },
        { 7, bandType::highShelf, 12000.0, 0.6, 2.0 },
    };
    StageLayers stages;
    // The gains stand in the order of the positions 3 to 7, followed by the stage's switch. Each
    // differs from the others, so two swapped bands would be noticed.
    stages.bands.machine = { 1.5, -2.0, 1.0, 0.5, 2.0, 1 };
    BandList bands;
    initBandStageSettings (bands);
    // The return value tells whether a band came on, which lets a caller skip the equaliser when
    // it is false.
    EXPECT_TRUE (designEqBands (stages, tuning(), bands));
    for (const Named& n : named)
    {
        const BandSettings& b = bands[n.at];
        EXPECT_EQ (b.on, 1) << n.at;
        EXPECT_EQ (b.type, n.type) << n.at;
        EXPECT_EQ (b.slots[0].hz, n.hz) << n.at;
        EXPECT_EQ (b.slots[0].q, n.q) << n.at;
        EXPECT_EQ (b.slots[0].gainDb, n.db) << n.at;
    }
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ (bands[k].on, 0) << "hpf, tilt and low are off: " << k;
    for (std::size_t k = 8; k < bands.size(); ++k)
        EXPECT_EQ (bands[k].on, 0) << k;

    StageLayers flat;
    // Clears the bands of the first call, so that none of them can count as on in the second.
    initBandStageSettings (bands);
    EXPECT_FALSE (designEqBands (flat, tuning(), bands)) << "no band on";
}
