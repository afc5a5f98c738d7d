/*
 * Drives a MonoBassStage through prepare, update and process and checks both the audio and the
 * stage's public state. prepare must succeed first, update hands over a block of settings, and
 * process works on the channels in place; the first update after prepare takes its values at once,
 * while one that follows a processed block starts ramps. That is why several tests run a warm-up
 * signal before the change they examine. midSide makes signals with a known mid and side, run
 * feeds them in blocks, and sideRms or the state fields give the result.
 */
#include "core/engine/CrossoverTuning.h"
#include "core/engine/MonoBassStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The stage is on in the returned block, so a test for the off state clears on afterwards. shelfHz
// is left at the default of MonoBassBlock.
MonoBassBlock bass (float hz, float width, bool shelfOn = false, float shelfGainDb = 0.0f)
{
    MonoBassBlock b;
    b.on = 1;
    b.hz = hz;
    b.width = width;
    b.shelfOn = shelfOn ? 1 : 0;
    b.shelfGainDb = shelfGainDb;
    return b;
}

/** A stage prepared at 48 kHz for two channels with the block taken at once. */
MonoBassStage preparedStage (const MonoBassBlock& block, bool shelfSwitch = false)
{
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and can't be
    // used in a function that returns a stage.
    MonoBassStage s;
    EXPECT_TRUE (s.prepare (48000.0, 2));
    s.update (block, true, shelfSwitch, false);
    return s;
}

struct Stereo
{
    std::vector<float> left, right;
};

/** L = mid + side, R = mid - side, sines of the given frequencies and amplitudes. */
Stereo midSide (int frames, double midHz, double midAmplitude, double sideHz, double sideAmplitude)
{
    Stereo s { std::vector<float> ((size_t) frames), std::vector<float> ((size_t) frames) };
    for (int i = 0; i < frames; ++i)
    {
        const double m = midAmplitude * std::sin (2.0 * pi * midHz * i / 48000.0);
        const double d = sideAmplitude * std::sin (2.0 * pi * sideHz * i / 48000.0);
        s.left[(size_t) i] = (float) (m + d);
        s.right[(size_t) i] = (float) (m - d);
    }
    return s;
}

// Returns void because ASSERT_TRUE needs it; a failure ends this function but not the calling
// test. The last block may be shorter: 4800 frames in blocks of 256 give 18 full blocks and one of
// 192.
void run (MonoBassStage& stage, Stereo& s, int block)
{
    const int frames = (int) s.left.size();
    for (int offset = 0; offset < frames; offset += block)
    {
        float* ch[] = { s.left.data() + offset, s.right.data() + offset };
        ASSERT_TRUE (stage.process (ch, 2, std::min (block, frames - offset)));
    }
}

// Halving L - R cancels the mid, so only the side is measured. from must be less than the length:
// at the length itself the result is 0 / 0, a NaN.
double sideRms (const Stereo& s, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < s.left.size(); ++i)
    {
        const double d = 0.5 * ((double) s.left[i] - s.right[i]);
        sum += d * d;
    }
    return std::sqrt (sum / (double) (s.left.size() - from));
}

// Looks at both state arrays of the four filter sections over all 16 lanes, so lanes beyond the
// two channels in use must hold finite values as well.
bool finiteStates (const LinkwitzRileyCrossover& x)
{
    for (const SvfSection* s : { &x.low1, &x.low2, &x.high1, &x.high2 })
        for (int c = 0; c < 16; ++c)
            if (! std::isfinite (s->ic1eq[c]) || ! std::isfinite (s->ic2eq[c]))
                return false;
    return true;
}
} // namespace

TEST (MonoBassStage, PrepareLimitsItsSettings)
{
    MonoBassStage s;
    EXPECT_FALSE (s.prepare (48000.0, 3));
    EXPECT_FALSE (s.prepare (48000.0, 0));
    EXPECT_EQ (s.prepared, 0);
    // Out-of-range settings are moved to a limit, not refused. The shelf stays within 3000 to
    // 12000 Hz and the crossover is raised to at least 20 Hz; at a rate of 8000 both stop at 3600,
    // which is 0.45 of the rate. A rate of -1 is accepted and treated as 48000.
    const struct { double rate; float shelfHz, crossoverHz; float shelfExpected, crossoverExpected; } cases[] {
        { 44100.0, 15000.0f, 120.0f, 12000.0f, 120.0f }, { 8000.0, 15000.0f, 5000.0f, 3600.0f, 3600.0f },
        { 48000.0, 2000.0f, 5.0f, 3000.0f, 20.0f }, { -1.0, 6000.0f, 120.0f, 6000.0f, 120.0f },
    };
    for (const auto& c : cases)
    {
        MonoBassStage m;
        m.shelfHz = c.shelfHz;
        m.crossoverHz = c.crossoverHz;
        ASSERT_TRUE (m.prepare (c.rate, 2));
        EXPECT_EQ (m.shelfHz, c.shelfExpected) << c.rate;
        EXPECT_EQ (m.crossoverHz, c.crossoverExpected) << c.rate;
        EXPECT_EQ (m.crossoverInUse, c.crossoverExpected);
        EXPECT_EQ (m.setAtOnce, 1);
        // Ramps last 20 ms in whole samples: 960 at 48000, 882 at 44100 and 160 at 8000.
        EXPECT_EQ (m.lowWidthRamp.length, (int) std::floor ((c.rate > 0 ? c.rate : 48000.0) * 0.02));
    }
    // Both prepare calls on s failed, so process has to refuse before it reads the null channel
    // pointer.
    EXPECT_EQ (s.process (nullptr, 2, 4), false);
}

TEST (MonoBassStage, AMonoBlockIsUntouchedAndTheRampsMove)
{
    MonoBassStage s = preparedStage (bass (120.0f, 0.0f));
    float x[128];
    for (int i = 0; i < 128; ++i)
        x[i] = (float) std::sin (0.1 * i);
    // A NaN in the input shows that the samples are not even passed through arithmetic. It is also
    // the reason for memcmp below, since a NaN compares unequal to its own copy.
    x[5] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> copy (x, x + 128);
    float* ch[] = { x };
    ASSERT_TRUE (s.process (ch, 1, 128));
    EXPECT_EQ (s.setAtOnce, 0);
    s.update (bass (120.0f, 1.0f), true, false, false);
    EXPECT_EQ (s.lowWidthRamp.remaining, 960);
    ASSERT_TRUE (s.process (ch, 1, 128));
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (std::memcmp (&x[i], &copy[(size_t) i], sizeof (float)), 0) << i;
    EXPECT_EQ (s.lowWidthRamp.remaining, 960 - 128);
    // The counter wraps at 64, as the test of skipping shows. Two blocks of 128 are four whole
    // turns, so 0 here does not mean that it stood still.
    EXPECT_EQ (s.sampleCounter, 0);
}

TEST (MonoBassStage, LowWidth0MakesTheBassMono)
{
    // The side at 30 Hz, two octaves below a 120 Hz crossover, is the fourth-order high-pass's
    // (1/4)^4 / (1 + (1/4)^4) down: 48 dB; at 1 kHz it is within 0.002 dB.
    const struct { double sideHz; double lowDb, highDb; } cases[] { { 30.0, -200.0, -30.0 }, { 1000.0, -0.01, 0.01 } };
    for (const auto& c : cases)
    {
        // The range for 30 Hz has a floor as well: a side that was zeroed outright would give a
        // level of minus infinity and fail the check against -200.
        MonoBassStage s = preparedStage (bass (120.0f, 0.0f));
        Stereo in = midSide (96000, 440.0, 0.3, c.sideHz, 0.3);
        const Stereo original = in;
        run (s, in, 256);
        // Only the second half of the two seconds is compared, so the filter's start-up does not
        // enter the level.
        const double db = 20.0 * std::log10 (sideRms (in, 48000) / sideRms (original, 48000));
        EXPECT_GT (db, c.lowDb) << c.sideHz;
        EXPECT_LT (db, c.highDb) << c.sideHz;
        // The mid passes as it is.
        for (size_t i = 48000; i < 48100; ++i)
            EXPECT_NEAR (0.5 * ((double) in.left[i] + in.right[i]), 0.5 * ((double) original.left[i] + original.right[i]), 1e-6);
    }
}

TEST (MonoBassStage, LowWidth1StopsComputingTheCrossoverAfterTheDryRamp)
{
    // Starts at width 0 so that the crossover really runs and its states fill up; otherwise the
    // cleared state at the end would prove nothing.
    MonoBassStage s = preparedStage (bass (120.0f, 0.0f));
    Stereo warm = midSide (2048, 440.0, 0.3, 60.0, 0.3);
    run (s, warm, 256);
    EXPECT_EQ (s.crossoverClean, 0);
    s.update (bass (120.0f, 1.0f), true, false, false);
    EXPECT_EQ (s.sideDryRamp.remaining, 960);
    Stereo ramp = midSide (1024, 440.0, 0.3, 60.0, 0.3);
    run (s, ramp, 256);
    // The 960 samples of the ramp end inside the fourth block of 256, with 64 samples left over,
    // and by the end of that block the crossover has been cleared.
    EXPECT_TRUE (s.sideDryRamp.idle());
    EXPECT_EQ (s.crossoverClean, 1);
    EXPECT_EQ (s.crossover.low1.ic1eq[0], 0.0f);
    // From now on the block is left exactly as it is.
    Stereo after = midSide (512, 440.0, 0.3, 60.0, 0.3);
    const Stereo original = after;
    run (s, after, 256);
    // Exact equality, not closeness: taking the signal apart into mid and side and adding it up
    // again could already change the last bit.
    EXPECT_EQ (after.left, original.left);
    EXPECT_EQ (after.right, original.right);
    EXPECT_EQ (s.crossover.low1.ic1eq[0], 0.0f);
}

TEST (MonoBassStage, TurningTheStageOffRampsTheSideBackIn)
{
    MonoBassStage s = preparedStage (bass (120.0f, 0.0f));
    Stereo warm = midSide (1024, 440.0, 0.3, 60.0, 0.3);
    run (s, warm, 256);
    MonoBassBlock off = bass (120.0f, 0.0f);
    off.on = 0;
    s.update (off, true, false, false);
    EXPECT_EQ (s.sideDryRamp.target, 1.0f);
    EXPECT_EQ (s.sideDryRamp.remaining, 960);
    // 960 frames in blocks of 64 are exactly 15 blocks, so the ramp reaches 1 on a block's last
    // sample. The crossover is then still marked as used, and it takes one more block to clear it.
    Stereo ramp = midSide (960, 440.0, 0.3, 60.0, 0.3);
    run (s, ramp, 64);
    EXPECT_EQ (s.sideDryRamp.value, 1.0f);
    EXPECT_EQ (s.crossoverClean, 0);   // the ramp ended with the block's last sample
    Stereo next = midSide (64, 440.0, 0.3, 60.0, 0.3);
    run (s, next, 64);
    EXPECT_EQ (s.crossoverClean, 1);
}

TEST (MonoBassStage, AShelfRampRedesignsAtMostOncePerHundredthOfADecibel)
{
    MonoBassStage s = preparedStage (bass (120.0f, 1.0f), true);
    Stereo warm = midSide (64, 440.0, 0.3, 8000.0, 0.3);
    run (s, warm, 64);
    s.update (bass (120.0f, 1.0f, true, 3.0f), true, true, false);
    EXPECT_EQ (s.shelfGainRamp.remaining, 960);
    Stereo in = midSide (1200, 440.0, 0.3, 8000.0, 0.3);
    int designs = 0;
    float last = s.designedShelfGainDb;
    // One sample per call makes each redesign visible; with longer blocks several could happen
    // between two looks at designedShelfGainDb. The ramp climbs 3 dB in 960 samples, 0.003125 dB
    // each, so it covers 0.01 dB in three or four samples and needs about 300 designs in all.
    for (int i = 0; i < 1200; ++i)
    {
        float* ch[] = { in.left.data() + i, in.right.data() + i };
        ASSERT_TRUE (s.process (ch, 2, 1));
        if (s.designedShelfGainDb != last)
        {
            ++designs;
            if (last >= 0.0f)    // -1 is "never designed"
                EXPECT_NEAR (s.designedShelfGainDb - last, 0.01f, 0.006f);
            last = s.designedShelfGainDb;
        }
    }
    EXPECT_LE (designs, 302);
    EXPECT_GE (designs, 290);
    EXPECT_NEAR (s.designedShelfGainDb, 3.0f, 1e-6f);
    EXPECT_GT (s.measuredSamples, 1000);
    EXPECT_GT (s.sideEnergyAfter, s.sideEnergyBefore);   // the side above the shelf was lifted
}

TEST (MonoBassStage, ANaNBlockEndsWithFiniteStates)
{
    MonoBassStage s = preparedStage (bass (120.0f, 0.0f, true, 4.0f), true);
    Stereo in = midSide (300, 440.0, 0.3, 60.0, 0.3);
    // The last NaN sits at 294, within the third and last block of 100, so no clean block follows
    // that could wash it out. The output must be finite too, even at the samples where the input
    // was not.
    for (int i = 0; i < 300; i += 7)
        in.left[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
    in.right[10] = std::numeric_limits<float>::infinity();
    run (s, in, 100);
    EXPECT_TRUE (finiteStates (s.crossover));
    for (const auto& m : s.meters)
        EXPECT_TRUE (finiteStates (m));
    EXPECT_TRUE (std::isfinite (s.shelfStates[0]) && std::isfinite (s.shelfStates[1]));
    for (size_t i = 0; i < 300; ++i)
        ASSERT_TRUE (std::isfinite (in.left[i]) && std::isfinite (in.right[i])) << i;
    EXPECT_TRUE (std::isfinite (s.midEnergy) && std::isfinite (s.sideEnergyAfter));
}

TEST (MonoBassStage, SkippingCrossesTheGridPointsItPasses)
{
    MonoBassStage s = preparedStage (bass (120.0f, 0.0f));
    float x[1] {};
    float* ch[] = { x };
    ASSERT_TRUE (s.process (ch, 1, 30));
    EXPECT_EQ (s.sampleCounter, 30);
    s.update (bass (200.0f, 0.0f), true, false, false);
    EXPECT_EQ (s.crossoverSmoother.target, 200.0);
    // The crossover glides on a grid of 64 samples. The counter stands at 30, and 100 more make
    // 130 = 2 x 64 + 2, so two grid points are passed and 2 remains. Each point moves the smoother
    // by 64 samples at once, which leaves 80 Hz x k64 x k64 of the distance to 200.
    const double k64 = std::pow (s.crossoverSmoother.coefficient, 64.0);
    s.advance (100);
    EXPECT_EQ (s.sampleCounter, 2);
    EXPECT_NEAR (s.crossoverSmoother.current, 200.0 + (120.0 - 200.0) * k64 * k64, 1e-9);
    EXPECT_EQ (s.crossoverInUse, (float) s.crossoverSmoother.current);
    EXPECT_EQ (s.crossover.frequency, s.crossoverInUse);
    // Settled smoothers only move the grid.
    MonoBassStage t = preparedStage (bass (120.0f, 0.0f));
    t.advance (130);
    EXPECT_EQ (t.sampleCounter, 2);
    EXPECT_EQ (t.crossoverInUse, 120.0f);
}

TEST (MonoBassStage, BypassPassesTheBlockUntouched)
{
    MonoBassStage s;
    ASSERT_TRUE (s.prepare (48000.0, 2));
    // The last argument is the bypass. As the first update after prepare it acts at once: the side
    // is fully dry and the shelf gain 0, although the block asks for width 0 and 3 dB.
    s.update (bass (120.0f, 0.0f, true, 3.0f), true, true, true);
    EXPECT_EQ (s.sideDryRamp.value, 1.0f);
    EXPECT_EQ (s.shelfGainRamp.value, 0.0f);
    Stereo in = midSide (512, 440.0, 0.3, 60.0, 0.3);
    const Stereo original = in;
    run (s, in, 128);
    EXPECT_EQ (in.left, original.left);
    EXPECT_EQ (in.right, original.right);
}

// The sums above the high band start again when the band moves: its three meters are tuned to
// the new frequency and cleared, so a side tone between the old and the new frequency is counted
// in full before and hardly at all after.
TEST (MonoBassStage, AMovedHighBandRetunesItsMetersAndStartsItsSumsAgain)
{
    MonoBassBlock block = bass (120.0f, 1.0f, true, 2.0f);
    block.shelfHz = 4000.0f;
    MonoBassStage s = preparedStage (block, true);
    Stereo first = midSide (4800, 440.0, 0.3, 6000.0, 0.3);
    run (s, first, 256);
    ASSERT_GT (s.measuredSamples, 4000);
    // Taken per counted sample, because the sums grow with the number of samples and the two runs
    // need not count equally many.
    const double before = s.sideEnergyBefore / static_cast<double> (s.measuredSamples);
    EXPECT_GT (before, 0.01);

    block.shelfHz = 10000.0f;
    s.update (block, true, true, false);
    for (const LinkwitzRileyCrossover& m : s.meters)
        EXPECT_EQ (m.frequency, 10000.0f);
    EXPECT_EQ (s.measuredSamples, 0);
    EXPECT_EQ (s.midEnergy, 0.0);
    EXPECT_EQ (s.sideEnergyBefore, 0.0);
    EXPECT_EQ (s.sideEnergyAfter, 0.0);

    Stereo second = midSide (4800, 440.0, 0.3, 6000.0, 0.3);
    run (s, second, 256);
    ASSERT_GT (s.measuredSamples, 4000);
    // By the fourth-order formula r^4 / (1 + r^4), a 6 kHz tone passes at about 0.84 with the
    // corner at 4 kHz and about 0.11 at 10 kHz. In energy that is roughly a fiftieth, well below
    // the tenth allowed here.
    EXPECT_LT (s.sideEnergyBefore / static_cast<double> (s.measuredSamples), 0.1 * before);
}
