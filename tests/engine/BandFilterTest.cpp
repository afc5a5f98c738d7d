// The equaliser's band filters: what a band passes untouched, how its slots share the channels,
// its response against the curve the session draws, and how its ramps glide and redesign.
#include "core/chain/EqCurve.h"
#include "core/engine/BandNormalise.h"
#include "core/engine/BandState.h"
#include "core/engine/SvfDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.141592653589793;

// Fills slot 0 alone, which a new record already has switched on.
BandSettings bell (double hz, double q, double gainDb)
{
    BandSettings b;
    b.on = 1;
    b.type = bandType::bell;
    b.slots[0].hz = hz;
    b.slots[0].q = q;
    b.slots[0].gainDb = gainDb;
    return b;
}

/** A band prepared for `channels` and given its first settings. */
BandState bandWith (const BandSettings& settings, int channels)
{
    BandState band;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns the
    // band. The first settings' design is still pending here; the first tick of the ramps serves
    // it.
    EXPECT_TRUE (band.prepare (fs, channels));
    band.update (settings);
    return band;
}

std::vector<float> noise (int frames, unsigned seed)
{
    std::vector<float> v (static_cast<size_t> (frames));
    unsigned x = seed;
    for (float& s : v)
    {
        // A linear congruential generator that relies on unsigned wrap-around, so a seed gives the
        // same noise on each run. The low bits of such a generator repeat quickly, so the upper 24
        // are used: divided by 2^24 and shifted they lie from -0.5 up to but not including 0.5.
        x = x * 1664525u + 1013904223u;
        s = static_cast<float> (static_cast<double> (x >> 8) / 16777216.0 - 0.5);
    }
    return v;
}

/** Runs channel rows through the band in blocks of 480 frames. */
void run (BandState& band, std::vector<std::vector<float>>& rows)
{
    // The first row sets the length, so the other rows must be at least as long. There is room for
    // at most sixteen rows, and they are overwritten with the output.
    const int frames = static_cast<int> (rows[0].size());
    for (int done = 0; done < frames; done += 480)
    {
        float* ptrs[16] {};
        for (size_t c = 0; c < rows.size(); ++c)
            ptrs[c] = rows[c].data() + done;
        ASSERT_TRUE (band.process (ptrs, static_cast<int> (rows.size()), std::min (480, frames - done), false));
    }
}

/** The amplitude of the sine at hz in the last `tail` samples, by a least-squares fit. */
double amplitudeAt (const std::vector<float>& y, double hz, int tail)
{
    // Sums for the normal equations of y = a sin + b cos. Fitting both parts makes the result
    // independent of the phase shift a filter adds. The tail may not be longer than the signal, as
    // the unsigned start index would wrap.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t i = y.size() - static_cast<size_t> (tail); i < y.size(); ++i)
    {
        const double s = std::sin (2.0 * pi * hz * static_cast<double> (i) / fs), c = std::cos (2.0 * pi * hz * static_cast<double> (i) / fs);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y[i] * s;
        yc += y[i] * c;
    }
    // The determinant nears 0 when sine and cosine cannot be told apart, as at 0 Hz or half the
    // sample rate, so such frequencies cannot be measured here.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return std::hypot (a, b);
}

/** The band's settled gain in dB for a sine at hz on one channel. */
double measuredDb (const BandSettings& settings, double hz)
{
    BandState band = bandWith (settings, 1);
    // Of 1.5 s the last 0.5 s is measured, which leaves one second for the filter's start to die
    // away.
    std::vector<std::vector<float>> rows (1, std::vector<float> (72000));
    for (size_t i = 0; i < rows[0].size(); ++i)
        rows[0][i] = static_cast<float> (0.25 * std::sin (2.0 * pi * hz * static_cast<double> (i) / fs));
    run (band, rows);
    return 20.0 * std::log10 (amplitudeAt (rows[0], hz, 24000) / 0.25);
}
} // namespace

TEST (BandFilters, BandsThatDoNotRunPassTheBlockBitForBit)
{
    BandSettings off = bell (1000.0, 1.0, 6.0);
    off.on = 0;
    BandSettings suspended = bell (1000.0, 1.0, 6.0);
    suspended.suspended = 1;
    BandSettings noSlot = bell (1000.0, 1.0, 6.0);
    // A slot has two separate switches: this case sets its off flag while on stays 1, the next one
    // clears on. Either must stop it.
    noSlot.slots[0].off = 1;
    BandSettings slotOff = bell (1000.0, 1.0, 6.0);
    slotOff.slots[0].on = 0;
    for (const BandSettings& s : { off, suspended, noSlot, slotOff })
    {
        BandState band = bandWith (s, 2);
        std::vector<std::vector<float>> rows { noise (3000, 1), noise (3000, 2) };
        const auto before = rows;
        run (band, rows);
        // Comparing bytes is stricter than comparing values: it would also catch a zero that
        // changed its sign.
        EXPECT_EQ (std::memcmp (rows[0].data(), before[0].data(), 3000 * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (rows[1].data(), before[1].data(), 3000 * sizeof (float)), 0);
    }
}

TEST (BandFilters, AMonoBlockRunsSlotZeroOnly)
{
    BandSettings all = bell (1000.0, 1.0, 6.0);
    // The further slots get a strong cut, so if one of them ran on the mono block the result would
    // differ clearly from the band with slot 0 alone.
    for (int s = 1; s < bandSlotCount; ++s)
    {
        all.slots[static_cast<size_t> (s)].on = 1;
        all.slots[static_cast<size_t> (s)].gainDb = -9.0;
    }
    BandState withSlots = bandWith (all, 1);
    BandState slotZero = bandWith (bell (1000.0, 1.0, 6.0), 1);
    std::vector<std::vector<float>> a { noise (3000, 3) };
    auto b = a;
    run (withSlots, a);
    run (slotZero, b);
    EXPECT_EQ (std::memcmp (a[0].data(), b[0].data(), 3000 * sizeof (float)), 0);
}

TEST (BandFilters, MidAndSideSlotsChangeOnlyTheirOwnSignal)
{
    struct Case
    {
        int slot;
        bool sideKept;      // else the mid is kept
    };
    // Slot 3 works on the mid, so the difference of the channels must survive; slot 4 works on the
    // side, so their sum must.
    for (const Case c : { Case { 3, true }, Case { 4, false } })
    {
        BandSettings s = bell (1000.0, 1.0, 0.0);
        s.slots[0].on = 0;
        s.slots[static_cast<size_t> (c.slot)] = BandSlot { .on = 1, .hz = 800.0, .q = 0.7, .gainDb = 9.0 };
        BandState band = bandWith (s, 2);
        std::vector<std::vector<float>> rows { noise (4800, 5), noise (4800, 6) };
        const auto before = rows;
        run (band, rows);
        double changed = 0.0;
        for (size_t i = 0; i < 4800; ++i)
        {
            const double kept = c.sideKept ? rows[0][i] - rows[1][i] : rows[0][i] + rows[1][i];
            const double was = c.sideKept ? before[0][i] - before[1][i] : before[0][i] + before[1][i];
            // A small tolerance is needed because going to mid and side and back rounds in the
            // last digits.
            EXPECT_NEAR (kept, was, 1e-6) << "slot " << c.slot << " frame " << i;
            changed = std::max (changed, std::fabs (static_cast<double> (rows[0][i]) - before[0][i]));
        }
        // Without this check a band that did nothing at all would pass the test.
        EXPECT_GT (changed, 0.01) << "slot " << c.slot;
    }
}

TEST (BandFilters, AMidBoostOnEqualChannelsRaisesBothAlike)
{
    BandSettings s = bell (1000.0, 1.0, 0.0);
    s.slots[0].on = 0;
    s.slots[3] = BandSlot { .on = 1, .hz = 1000.0, .q = 0.7, .gainDb = 3.0 };
    BandState band = bandWith (s, 2);
    std::vector<std::vector<float>> rows (2, std::vector<float> (72000));
    // Equal channels have no side signal, so the mid is the whole signal and its 3 dB must show in
    // full on both.
    for (size_t i = 0; i < rows[0].size(); ++i)
        rows[0][i] = rows[1][i] = static_cast<float> (0.25 * std::sin (2.0 * pi * 1000.0 * static_cast<double> (i) / fs));
    run (band, rows);
    EXPECT_EQ (std::memcmp (rows[0].data(), rows[1].data(), rows[0].size() * sizeof (float)), 0);
    EXPECT_NEAR (20.0 * std::log10 (amplitudeAt (rows[0], 1000.0, 24000) / 0.25), 3.0, 0.01);
}

TEST (BandFilters, ABellRunsAsTheCurveDrawsIt)
{
    const BandSettings b = bell (1000.0, 0.7, 6.0);
    std::vector<CurvePoint> curve (2048);
    eqCurve (std::span (&b, 1), fs, curve);
    for (const double want : { 100.0, 1000.0, 5000.0 })
    {
        const CurvePoint* nearest = &curve[0];
        // The curve has its own grid of frequencies, so the band is measured at the grid point
        // nearest to the wanted one and not at the wanted one itself. Nearness is taken on the
        // logarithm: 50 Hz and 200 Hz are equally far from 100.
        for (const CurvePoint& p : curve)
            if (std::fabs (std::log (p.hz / want)) < std::fabs (std::log (nearest->hz / want)))
                nearest = &p;
        EXPECT_NEAR (measuredDb (b, nearest->hz), nearest->db, 0.05) << nearest->hz << " Hz";
    }
    EXPECT_NEAR (measuredDb (b, 1000.0), 6.0, 0.005);
}

TEST (BandFilters, TheSingleFilterBellReachesItsGainAtItsFrequency)
{
    BandSettings b = bell (1000.0, 0.7, 6.0);
    b.svfOnly = 1;
    // The analytic response of the state-variable bell: H(f) = A^2 exactly at its frequency.
    EXPECT_NEAR (measuredDb (b, 1000.0), 6.0, 0.005);
    BandState band = bandWith (b, 1);
    // No block has run on this band, so its design is asked for directly. A nonzero m1 shows that
    // the single filter received it.
    band.redesign();
    EXPECT_NE (band.single.m1, 0.0);
}

TEST (BandFilters, HighPassOfEverySixDbSlopeMeetsItsCornerAtThreeDb)
{
    // Every multiple of 6 from 6 to 96 dB per octave, not only 12, 24 and 48.
    for (int slope = 6; slope <= 96; slope += 6)
    {
        BandSettings hp;
        hp.on = 1;
        hp.type = bandType::highPass;
        hp.slots[0].hz = 1000.0;
        hp.slots[0].slope = slope;
        BandState band = bandWith (hp, 1);
        band.redesign();
        // Each order gives 6 dB per octave and a section holds up to two orders, so an odd order
        // needs one more section: a slope of 30 is order 5 and takes 3 sections.
        const int order = slope / 6;
        EXPECT_EQ (band.slots[0].cascade.count, (order + 1) / 2) << slope;
        // A Butterworth filter has half its power at the corner whatever its order, and 10 log10
        // (1/2) is -3.0103 dB.
        EXPECT_NEAR (20.0 * std::log10 (cascadeMagnitude (band.slots[0].cascade, 2.0 * pi * 1000.0 / fs)), -3.0103, 0.002) << slope;
        // Two octaves down: the analogue Butterworth's 10 log10 (1 + 4^(2n)).
        const double analogue = -10.0 * std::log10 (1.0 + std::pow (4.0, 2.0 * order));
        EXPECT_NEAR (20.0 * std::log10 (cascadeMagnitude (band.slots[0].cascade, 2.0 * pi * 250.0 / fs)), analogue, 0.05) << slope;
    }
    // The loop above judges coefficients only; this runs an odd order on real samples as well.
    BandSettings fifth;
    fifth.on = 1;
    fifth.type = bandType::highPass;
    fifth.slots[0].hz = 1000.0;
    fifth.slots[0].slope = 30;
    EXPECT_NEAR (measuredDb (fifth, 1000.0), -3.01, 0.01);
}

TEST (BandFilters, AGainChangeGlidesAndASlotSwitchedOnJumps)
{
    BandState band = bandWith (bell (1000.0, 1.0, 0.0), 2);
    std::vector<std::vector<float>> rows { noise (640, 7), noise (640, 8) };
    // Running a block first makes the next update a change to a band already in use, which is what
    // glides.
    run (band, rows);
    BandSettings next = bell (1000.0, 1.0, 6.0);
    next.slots[1] = BandSlot { .on = 1, .hz = 2000.0, .q = 1.0, .gainDb = -4.0 };
    band.update (next);
    // Slot 1 was off until now and has no sounding gain to glide from, so it starts at its
    // setting.
    EXPECT_EQ (band.slots[1].gainDb.current, -4.0);      // jumps
    EXPECT_EQ (band.slots[0].gainDb.current, 0.0);       // glides from here
    EXPECT_EQ (band.slots[0].gainDb.target, 6.0);

    // The ramp moves only on the 64-frame grid: in steps of 64 frames and not within them.
    double last = band.slots[0].gainDb.current;
    float* ptrs[] { rows[0].data(), rows[1].data() };
    const int start = band.phase;
    // Enough frames to reach the next grid point and run one frame past it: from phase 0 that is 1
    // frame, from phase 10 it is 55. The 63 frames after it fill the same grid step, so the gain
    // must stand still.
    ASSERT_TRUE (band.process (ptrs, 2, (64 - start) % 64 + 1, false));
    EXPECT_GT (band.slots[0].gainDb.current, last);
    last = band.slots[0].gainDb.current;
    ASSERT_TRUE (band.process (ptrs, 2, 63, false));
    EXPECT_EQ (band.slots[0].gainDb.current, last);
    // One step does not complete the glide, so the stillness above is not that of a ramp that has
    // arrived.
    EXPECT_LT (band.slots[0].gainDb.current, 6.0);
}

TEST (BandFilters, ARedesignFollowsTheRampsAndOnceMoreNeverWhileNothingMoves)
{
    BandState band = bandWith (bell (1000.0, 1.0, 0.0), 1);
    band.advanceRamps (false);      // serves the first settings' design
    const auto before = band.designs;
    for (int i = 0; i < 10; ++i)
        band.advanceRamps (false);
    EXPECT_EQ (band.designs, before);

    band.update (bell (1000.0, 1.0, 6.0));
    int movingTicks = 0;
    std::uint32_t designs = band.designs;
    // 4000 ticks of 64 frames are over 5 s, ample time for the ramp to arrive and then stay idle,
    // when no further design may be counted.
    for (int tick = 0; tick < 4000; ++tick)
    {
        band.advanceRamps (false);
        const bool moving = std::fabs (band.slots[0].gainDb.current - 6.0) > 1e-7;
        movingTicks += moving ? 1 : 0;
        if (moving)
        {
            EXPECT_EQ (band.designs, designs + 1) << tick;
        }
        designs = band.designs;
    }
    // Every moving tick, the tick the ramps arrive on, and no more.
    EXPECT_EQ (band.designs - before, static_cast<std::uint32_t> (movingTicks + 1));
    // Guards against a gain that jumps, for which the count above could hold with hardly any
    // moving ticks.
    EXPECT_GT (movingTicks, 10);
}

TEST (BandFilters, ARampSnapsToItsTargetBelowTheFloor)
{
    struct Case
    {
        double distance;
        bool snaps;
    };
    for (const Case c : { Case { 5e-16, true }, Case { 1e-15, true }, Case { 1.04e-15, true }, Case { 2e-15, false }, Case { 1e-3, false } })
    {
        BandState band = bandWith (bell (1000.0, 1.0, 0.0), 1);
        // Current and target are set directly to place the ramp at an exact distance before a
        // single tick. The cases lie close on both sides of the floor: 1.04e-15 still snaps, 2e-15
        // does not.
        band.slots[0].gainDb.current = c.distance;
        band.slots[0].gainDb.target = 0.0;
        band.advanceRamps (false);
        EXPECT_EQ (band.slots[0].gainDb.current == 0.0, c.snaps) << c.distance;
    }
}

TEST (BandFilters, DynamicBellsAreDesignedWithinTheirLimits)
{
    BandState band = bandWith (bell (1000.0, 1.0, 0.0), 2);
    BandSlotFilter& slot = band.slots[1];
    // Both values lie outside the limits: 90 dB is held to 60, and 28800 Hz to 0.49 of the sample
    // rate, 23520 Hz. The expected section is designed from the limited values.
    slot.dynamicGainDb = 90.0;
    slot.hz.settle (0.6 * fs);
    band.redesignDynamic();
    SvfSection want;
    want.prepare (fs, 1);
    designSvf (want, bandType::bell, 0.49 * fs, 1.0, 60.0);
    for (const auto& [got, expected] : { std::pair { slot.dynamicBell.a1, want.a1 }, std::pair { slot.dynamicBell.a2, want.a2 },
                                        std::pair { slot.dynamicBell.a3, want.a3 }, std::pair { slot.dynamicBell.m1, want.m1 } })
        EXPECT_EQ (got, expected);
    const double a3 = slot.dynamicBell.a3;
    // The zero is a marker: a fresh design would overwrite it, so finding it again proves that
    // unchanged values cause no design. The true coefficient is put back afterwards.
    slot.dynamicBell.a3 = 0.0;
    band.redesignDynamic();         // nothing changed: no design
    EXPECT_EQ (slot.dynamicBell.a3, 0.0);
    slot.dynamicBell.a3 = a3;
}

TEST (BandFilters, SettingsAreNormalisedAndANaNThatNormalisesAwayChangesNothing)
{
    // Finite values out of range go to the nearest limit, so a Q of 0 becomes 0.05 and 99 dB
    // becomes 30. A NaN has no nearest limit and takes the default, -24 dB for the threshold and
    // 0.5 for the release.
    BandSettings wild = bell (1e9, 0.0, 99.0);
    wild.depthDb = -1e9;
    wild.thresholdDb = std::nan ("");
    wild.attack = 7.0;
    wild.release = std::nan ("");
    const BandSettings n = normaliseBandSettings (wild, fs);
    EXPECT_EQ (n.slots[0].hz, 0.49 * fs);
    EXPECT_EQ (n.slots[0].q, 0.05);
    EXPECT_EQ (n.slots[0].gainDb, 30.0);
    EXPECT_EQ (n.depthDb, -30.0);
    EXPECT_EQ (n.thresholdDb, -24.0);
    EXPECT_EQ (n.attack, 1.0);
    EXPECT_EQ (n.release, 0.5);

    BandState band = bandWith (bell (1000.0, 1.0, 3.0), 1);
    band.advanceRamps (false);
    EXPECT_EQ (band.redesignPending, 0);
    // Both NaNs normalise to the values already set, 1000 Hz and a Q of 1. The comparison must
    // therefore use the normalised settings; on raw ones a NaN differs from everything and would
    // ask for a redesign.
    BandSettings same = bell (std::nan (""), std::nan (""), 3.0);
    band.update (same);
    EXPECT_EQ (band.redesignPending, 0);
    EXPECT_TRUE (bandSettingsEqual (band.settings, normaliseBandSettings (bell (1000.0, 1.0, 3.0), fs)));
}

TEST (BandFilters, ANaNBlockLeavesEveryStateFinite)
{
    BandSettings s = bell (1000.0, 1.0, 6.0);
    // Together with the true passed to process below, this brings the dynamic bells into the run,
    // whose states are checked too.
    s.dynamic = 1;
    for (int k = 1; k < bandSlotCount; ++k)
        s.slots[static_cast<size_t> (k)] = BandSlot { .on = 1, .hz = 500.0 * k, .q = 1.0, .gainDb = 3.0 };
    BandState band = bandWith (s, 2);
    std::vector<std::vector<float>> rows (2, std::vector<float> (1000, std::nanf ("")));
    // An infinity among the NaNs tests the second kind of value that is not finite.
    rows[1][10] = INFINITY;
    float* ptrs[] { rows[0].data(), rows[1].data() };
    ASSERT_TRUE (band.process (ptrs, 2, 1000, true));
    for (const BandSlotFilter& slot : band.slots)
    {
        for (const auto& channel : slot.states)
            for (const auto& pair : channel)
                EXPECT_TRUE (std::isfinite (pair[0]) && std::isfinite (pair[1]));
        for (int c = 0; c < 16; ++c)
            EXPECT_TRUE (std::isfinite (slot.dynamicBell.ic1eq[c]) && std::isfinite (slot.dynamicBell.ic2eq[c]));
    }
}

TEST (BandFilters, RefusesBlocksItWasNotPreparedFor)
{
    BandState fresh;
    float x[4] {};
    float* ptrs[] { x };
    EXPECT_FALSE (fresh.process (ptrs, 1, 4, false));
    BandState band = bandWith (bell (1000.0, 1.0, 3.0), 1);
    // Only one row exists, so the channel count must be refused before a second pointer is read.
    EXPECT_FALSE (band.process (ptrs, 2, 4, false));
    EXPECT_FALSE (band.process (ptrs, -1, 4, false));
    EXPECT_FALSE (band.process (ptrs, 1, -4, false));
    EXPECT_TRUE (band.process (ptrs, 1, 0, false));
    // NaN fails every ordered comparison, so a test for too low or too high alone would let it
    // through; it needs to be refused like the rates out of range.
    for (const double rate : { std::nan (""), 19.0, 3000001.0 })
        EXPECT_FALSE (BandState {}.prepare (rate, 1)) << rate;
    EXPECT_FALSE (BandState {}.prepare (fs, 17));
    EXPECT_FALSE (BandState {}.prepare (fs, 0));
}
