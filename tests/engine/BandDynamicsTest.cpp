// The equaliser's dynamic bands: their gain times, the detectors that cut or boost a band's
// region as it grows louder, the fade out when the dynamics are switched off, the level follower
// of an automatic threshold, the band bank that runs all 24, and the defaults of new records.
#include "core/engine/BandBank.h"
#include "core/engine/BandDetector.h"
#include "core/engine/BandProcessor.h"
#include "core/engine/LevelFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.141592653589793;

/** A dynamic bell at 1 kHz with a static gain of 0 dB and an absolute threshold. */
BandSettings dynamicBell (double depthDb, double thresholdDb)
{
    BandSettings b;
    b.on = 1;
    b.type = bandType::bell;
    b.dynamic = 1;
    b.depthDb = depthDb;
    b.thresholdDb = thresholdDb;
    // With an automatic threshold the detector would wait for its level follower; 0 makes
    // thresholdDb count at once.
    b.autoThreshold = 0;
    return b;
}

/** One band with both halves, as the bank runs it. */
struct Band
{
    BandState filters;
    BandProcessor dynamics;

    // A constructor cannot hold ASSERT macros, because they return a value-less return, so a
    // failed prepare is recorded and the test runs on. Both halves are prepared before the first
    // settings reach them.
    Band (const BandSettings& settings, int channels = 1)
    {
        EXPECT_TRUE (filters.prepare (fs, channels));
        EXPECT_TRUE (dynamics.prepare (fs, channels));
        dynamics.fadeOut = 1;
        apply (settings);
    }

    // The filters go first because the dynamics read filters.settings, the normalised copy that
    // the update leaves there, and not the raw argument. In the other order the dynamics would
    // work with the previous settings.
    void apply (const BandSettings& settings)
    {
        filters.update (settings);
        dynamics.update (filters.settings);
    }

    /** Runs a mono block with itself as the key. */
    void run (std::vector<float>& x)
    {
        // Steps of 480 frames, the last one shorter when the length is no multiple of it: 16
        // frames make a single call of 16.
        for (size_t done = 0; done < x.size(); done += 480)
        {
            // The block is processed in place, so the key is a copy taken beforehand. Sharing the
            // memory would let the detector hear samples that are already filtered.
            std::vector<float> key (x.begin() + static_cast<long> (done), x.begin() + static_cast<long> (std::min (x.size(), done + 480)));
            float* rows[] { x.data() + done };
            const float* keys[] { key.data() };
            ASSERT_TRUE (dynamics.process (filters, rows, 1, static_cast<int> (key.size()), keys));
        }
    }
};

// The offset shifts the phase by whole frames, so that a tone can continue across blocks: 16
// frames from 0 and 16 more from 16 equal one run of 32.
std::vector<float> sine (double hz, double amplitude, int frames, int from = 0)
{
    std::vector<float> v (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (2.0 * pi * hz * (i + from) / fs));
    return v;
}

// Skips the frames before the given index, where the gain may still be moving. Silence gives minus
// infinity, the logarithm of 0.
double peakDb (const std::vector<float>& x, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::fabs (x[i]));
    return 20.0 * std::log10 (p);
}
} // namespace

TEST (BandDynamics, GainTimesFollowTheBandsFrequencyQAndShares)
{
    struct Case
    {
        double hz, q, attackShare, releaseShare, attackMs, releaseMs;
    };
    // The attack follows the period: 2.5 ms at 1 kHz and 25 ms at 100 Hz are both two and a half
    // periods. The release does not scale that way, as twelve periods at 100 Hz would be 120 ms
    // and 75 are wanted. The third case takes both shares to their ends, 0 and 1.
    for (const Case c : { Case { 1000.0, 1.0, 0.5, 0.5, 2.5, 12.0 }, Case { 100.0, 1.0, 0.5, 0.5, 25.0, 75.0 },
                          Case { 6000.0, 1.5, 0.0, 1.0, 0.25, 48.0 } })
    {
        const DetectorTimes t = dynamicTimes (fs, c.hz, c.q, c.attackShare, c.releaseShare);
        EXPECT_NEAR (t.attackMs, c.attackMs, 1e-9) << c.hz;
        EXPECT_NEAR (t.releaseMs, c.releaseMs, 1e-9) << c.hz;
    }
    // NaN in all five arguments, the sample rate included, must give the times of the first case
    // above and not a NaN time.
    const DetectorTimes odd = dynamicTimes (std::nan (""), std::nan (""), std::nan (""), std::nan (""), std::nan (""));
    EXPECT_NEAR (odd.attackMs, 2.5, 1e-9);
    EXPECT_NEAR (odd.releaseMs, 12.0, 1e-9);
}

TEST (BandDynamics, TheFastLevelReadingAgreesWithTheLogarithm)
{
    // The levels span -160 dB to +60 dB, with 0.999 and 1 on either side of the point where the
    // sign of the result changes.
    for (const float level : { 1e-8f, 0.001f, 0.1f, 0.5f, 0.999f, 1.0f, 3.7f, 1000.0f })
        EXPECT_NEAR (fastLevelDb (level), 20.0 * std::log10 (level), 2e-3) << level;
}

TEST (BandDynamics, ARangeCutsOrBoostsALoudToneByAtMostItsDepthAndLeavesAQuietOne)
{
    // The quiet amplitude of 0.0005 is -66 dB, 26 dB under the threshold, so neither a cut nor a
    // boost may start. For the loud tone the settled gain is the whole depth.
    struct Case
    {
        double depthDb, amplitude, wantDb;
    };
    // The threshold is -40 dB: a tone of -17 dB peaks lies some 20 dB over it.
    for (const Case c : { Case { -6.0, 0.14, -6.0 }, Case { 6.0, 0.14, 6.0 }, Case { -6.0, 0.0005, 0.0 }, Case { 6.0, 0.0005, 0.0 } })
    {
        Band band (dynamicBell (c.depthDb, -40.0));
        std::vector<float> x = sine (1000.0, c.amplitude, 48000);
        double extreme = 0.0;
        // The tone goes through in steps of 480 frames so that the gain can be read after each
        // one. Reading it only at the end would miss an overshoot past the depth on the way there.
        for (size_t done = 0; done < x.size(); done += 480)
        {
            std::vector<float> stretch (x.begin() + static_cast<long> (done), x.begin() + static_cast<long> (done + 480));
            band.run (stretch);
            std::copy (stretch.begin(), stretch.end(), x.begin() + static_cast<long> (done));
            extreme = std::max (extreme, std::fabs (band.dynamics.detectors[0].lastGainDb));
        }
        EXPECT_NEAR (band.dynamics.detectors[0].lastGainDb, c.wantDb, 1e-3) << c.depthDb << " " << c.amplitude;
        EXPECT_LE (extreme, 6.0 + 1e-6);
        // The second half second alone is measured, after the gain has settled. At 1 kHz a period
        // is 48 frames and its peak falls exactly on a sample, so the peak reading needs no
        // interpolation.
        EXPECT_NEAR (peakDb (x, 24000) - 20.0 * std::log10 (c.amplitude), c.wantDb, 0.02) << c.depthDb << " " << c.amplitude;
    }
}

TEST (BandDynamics, AGainFoundInOneStretchAppliesFromTheNext)
{
    Band band (dynamicBell (-12.0, -60.0));
    // Sixteen frames make one stretch. The amplitude of 0.5 is -6 dB, 54 dB over the threshold, so
    // even this short a run finds a cut.
    std::vector<float> x = sine (1000.0, 0.5, 16);
    band.run (x);
    const double found = band.filters.slots[0].dynamicGainDb;
    EXPECT_LT (found, 0.0);
    EXPECT_EQ (band.filters.slots[0].dynamicDb, 0.0);    // the stretch itself ran with 0 dB
    std::vector<float> next = sine (1000.0, 0.5, 16, 16);
    band.run (next);
    // Compared exactly: the second stretch runs with the very value the first one found, not with
    // one worked out again.
    EXPECT_EQ (band.filters.slots[0].dynamicDb, found);
}

TEST (BandDynamics, SwitchingTheDynamicsOffGlidesTheGainToExactlyZeroFirst)
{
    BandSettings on = dynamicBell (-4.0, -60.0);
    Band band (on);
    std::vector<float> loud = sine (1000.0, 0.5, 24000);
    band.run (loud);
    ASSERT_NEAR (band.dynamics.detectors[0].lastGainDb, -4.0, 1e-3);

    BandSettings off = on;
    // Nothing but the switch changes, so the movement of the gain below comes from the fade out
    // alone.
    off.dynamic = 0;
    band.apply (off);
    double last = band.dynamics.detectors[0].lastGainDb;
    bool glided = false;
    int blocks = 0;
    // The second condition forces one pass even if the fade is not yet marked when the loop is
    // reached. Without it the loop could end before any block had run.
    while (band.dynamics.fading != 0 || blocks == 0)
    {
        std::vector<float> x = sine (1000.0, 0.5, 64, 24000 + 64 * blocks);
        band.run (x);
        const double g = band.dynamics.detectors[0].lastGainDb;
        EXPECT_GE (g, last);
        // A jump from -4 dB straight to 0 would also satisfy the check above, so at least one
        // block has to end strictly between the two.
        glided = glided || (g > -4.0 + 1e-3 && g < -1e-3);
        last = g;
        // The block counter moves on inside the assertion, which also ends the test if the fade
        // never finishes.
        ASSERT_LT (++blocks, 10000);
    }
    EXPECT_TRUE (glided);
    EXPECT_EQ (band.dynamics.detectors[0].lastGainDb, 0.0);
    EXPECT_EQ (band.dynamics.engaged, 0);
    EXPECT_EQ (band.filters.slots[0].dynamicGainDb, 0.0);
    // More than three blocks of 64 frames, so the glide takes longer than 4 ms.
    EXPECT_GT (blocks, 3);
}

TEST (BandDynamics, AFollowerFedSilenceKeepsItsGateClosed)
{
    LevelFollower f;
    // These 16000 silent frames must not count towards the warm-up: afterwards the follower still
    // needs its full 384 loud frames before it starts.
    for (int i = 0; i < 1000; ++i)
    {
        for (int k = 0; k < 16; ++k)
            f.add (0.0f);
        f.update (16);
    }
    EXPECT_EQ (f.gateOpen, 0);
    EXPECT_EQ (f.started, 0);
    EXPECT_EQ (f.levelDb, -80.0);

    // 8 ms at 48 kHz are 384 frames: the 24th update of 16 frames takes the first level.
    for (int i = 1; i <= 24; ++i)
    {
        for (int k = 0; k < 16; ++k)
            f.add (0.1f);
        f.update (16);
        EXPECT_EQ (f.gateOpen, 1);
        EXPECT_EQ (f.started, i == 24 ? 1 : 0) << i;
    }
    // A constant 0.1 has a mean square of 0.01, which is -20 dB. The first level is taken over
    // whole, with no glide up from -80 dB.
    EXPECT_NEAR (f.levelDb, -20.0, 1e-6);
}

TEST (BandDynamics, AFollowerMovesWithinItsSlewAndBounds)
{
    // The full-scale level asks for a rise of 20 dB. The slew allows 12 and ends at -8 dB; eight
    // times that allows 96, so 0 dB is reached. The slow case moves about 7.9 dB, to -12.13, and
    // stays under the slew. The level of 100 is +40 dB and stops at the upper bound of 24.
    struct Case
    {
        double timeMs;
        float level;
        std::int32_t hold;
        double wantDb;
    };
    // From -20 dB over one second: a fast follower is held to the slew of 12 dB (96 with the
    // speed-up of a fresh window), a slow one moves exp(-1 / 2) of the way, the bounds hold.
    for (const Case c : { Case { 100.0, 1.0f, 0, -8.0 }, Case { 100.0, 1.0f, 48000, 0.0 }, Case { 2000.0, 1.0f, 0, -20.0 * std::exp (-0.5) },
                          Case { 100.0, 100.0f, 48000, 24.0 } })
    {
        LevelFollower f;
        // Setting the state by hand skips the gate and the warm-up, so the update below starts
        // from a running follower at a known level.
        f.started = f.gateOpen = 1;
        f.levelDb = -20.0;
        f.timeMs = c.timeMs;
        f.holdFramesLeft = c.hold;
        for (int k = 0; k < 48000; ++k)
            f.add (c.level);
        f.update (48000);
        EXPECT_NEAR (f.levelDb, c.wantDb, 1e-6) << c.timeMs << " " << c.hold;
        // The update uses up its 48000 frames of hold, and a hold that was already 0 does not go
        // negative.
        EXPECT_EQ (f.holdFramesLeft, 0);
        // An update of no frames has no mean to take and must leave the level alone.
        f.update (0);
        EXPECT_NEAR (f.levelDb, c.wantDb, 1e-6);
    }
}

TEST (BandDynamics, ANaNMeanSquareNeitherOpensTheGateNorReachesTheLevel)
{
    LevelFollower f;
    f.started = f.gateOpen = 1;
    f.levelDb = -20.0;
    // One NaN sample spoils the mean of the whole update. The gate closes, the last good level
    // stays and the count goes back to 0, so the next window starts empty.
    f.add (std::numeric_limits<float>::quiet_NaN());
    f.update (16);
    EXPECT_EQ (f.gateOpen, 0);
    EXPECT_EQ (f.levelDb, -20.0);
    EXPECT_EQ (f.count, 0);
}

TEST (BandDynamics, AutomaticThresholdWaitsForTheFollowersGate)
{
    BandSettings s = dynamicBell (-6.0, -24.0);
    s.autoThreshold = 1;
    Band band (s);
    // 0.1 s of silence is well beyond the 8 ms of warm-up, so it is the closed gate and not a lack
    // of time that holds the follower back.
    std::vector<float> quiet (4800, 0.0f);
    band.run (quiet);
    EXPECT_EQ (band.dynamics.detectors[0].follower.gateOpen, 0);
    EXPECT_EQ (band.dynamics.detectors[0].lastGainDb, 0.0);
}

TEST (BandDynamics, NewRecordsHoldTheirDefaults)
{
    // These values hold before prepare, which replaces several of them; the next test checks the
    // prepared ones.
    const BandProcessor p;
    EXPECT_EQ (p.sampleRate, 48000.0);
    EXPECT_EQ (p.channels, 2);
    EXPECT_EQ (p.thresholdDb, -24.0);
    EXPECT_EQ (p.autoThreshold, 1);
    EXPECT_EQ (p.attack, 0.5);
    EXPECT_EQ (p.release, 0.5);
    EXPECT_EQ (p.direction, 1.0f);
    const BandDetector& d = p.detectors[4];
    EXPECT_EQ (d.sampleRate, 44100.0);
    EXPECT_EQ (d.channels, 2);
    EXPECT_EQ (d.bandPass.m0, 1.0);
    EXPECT_EQ (d.bandPass.m1, 0.0);
    EXPECT_EQ (d.envelopeRate, 48000.0);
    EXPECT_EQ (d.envelopeAttackMs, 10.0);
    EXPECT_EQ (d.envelopeReleaseMs, 100.0);
    EXPECT_EQ (d.law, 1);
    EXPECT_EQ (d.follower.timeMs, 2000.0);
    EXPECT_EQ (d.follower.dropDb, 15.0);
    EXPECT_EQ (d.follower.slowFactor, 8.0);
    EXPECT_EQ (d.follower.slewDbPerSecond, 12.0);
    EXPECT_EQ (d.follower.lowestDb, -80.0);
    EXPECT_EQ (d.follower.highestDb, 24.0);
    EXPECT_EQ (d.follower.gateDb, -80.0);
    EXPECT_EQ (d.follower.hysteresisDb, 6.0);
    EXPECT_EQ (d.follower.warmUpMs, 8.0);
    EXPECT_EQ (d.windowMs, 500.0);
    EXPECT_EQ (d.follower.speedUp, 8.0);
    EXPECT_EQ (d.follower.sampleRate, 48000.0);
    EXPECT_EQ (d.follower.levelDb, -80.0);
    EXPECT_EQ (d.computer.thresholdDb, -18.0);
    EXPECT_EQ (d.computer.ratio, 2.0);
    EXPECT_EQ (d.computer.kneeDb, 0.0);
    EXPECT_EQ (d.computer.rangeDb, 24.0);
    EXPECT_EQ (d.gainRate, 48000.0);
    EXPECT_EQ (d.attackMs, 10.0);
    EXPECT_EQ (d.releaseMs, 100.0);
    EXPECT_EQ (d.setupHz, -1.0);
    EXPECT_EQ (d.setupQ, -1.0);

    const BandState b;
    EXPECT_EQ (b.sampleRate, 44100.0);
    EXPECT_EQ (b.channels, 2);
    EXPECT_EQ (b.redesignPending, 1);
    EXPECT_EQ (b.prepared, 0);
    EXPECT_EQ (b.slots[2].cascade.count, 1);
    EXPECT_EQ (b.slots[2].cascade.sections[7].b0, 1.0);
    EXPECT_EQ (b.single.sampleRate, 44100.0);
    EXPECT_EQ (b.single.m0, 1.0);
    // NaN equals nothing, not even itself, so an equality check could not confirm this default.
    EXPECT_TRUE (std::isnan (b.slots[3].dynamicHz));
    EXPECT_EQ (b.settings.slots[0].on, 1);
    EXPECT_EQ (b.settings.thresholdDb, -24.0);
}

TEST (BandDynamics, ThePreparedDetectorListensWithTwoMillisecondEnvelopes)
{
    BandProcessor p;
    ASSERT_TRUE (p.prepare (fs, 2));
    for (const BandDetector& d : p.detectors)
    {
        EXPECT_EQ (d.envelopeAttackMs, 2.0);
        EXPECT_EQ (d.law, 0);
        EXPECT_EQ (d.computer.ratio, 4.0);
        EXPECT_EQ (d.computer.thresholdDb, 0.0);
        // The window of 500 ms at 48 kHz is 24000 frames.
        EXPECT_EQ (d.windowFrames, 24000);
    }
    // The detector of slot 0 listens to both channels together, that of slot 1 to a single signal.
    EXPECT_EQ (p.detectors[0].channels, 2);
    EXPECT_EQ (p.detectors[1].channels, 1);
}

TEST (BandBank, RunsItsBandsOverABlockAndKeepsTheirGains)
{
    BandBank bank;
    ASSERT_TRUE (bank.prepare (fs, 256, 2));
    BandList list {};
    list[0] = dynamicBell (-6.0, -40.0);
    // A static band with no dynamics: its 4 dB must not appear among the dynamic gains read below.
    list[5].on = 1;
    list[5].slots[0].gainDb = 4.0;
    bank.apply (list);
    std::vector<float> l = sine (1000.0, 0.3, 4800), r = l;
    float* rows[] { l.data(), r.data() };
    // 4800 frames against a block of 256 make 18 full stretches and one of 192.
    ASSERT_TRUE (bank.process (rows, 2, 4800));     // longer than the block: in stretches
    std::array<float, 120> gains {};
    bank.dynamicGains (gains);
    EXPECT_NEAR (gains[0], -6.0f, 1e-3f);
    EXPECT_EQ (gains[5], 0.0f);
    // The bank was prepared for two channels and must refuse before it reads a third row, which
    // does not exist here. A block of no frames is valid.
    EXPECT_FALSE (bank.process (rows, 3, 10));
    EXPECT_FALSE (bank.process (rows, 2, -1));
    EXPECT_TRUE (bank.process (rows, 2, 0));

    bank.reset();
    bank.dynamicGains (gains);
    EXPECT_EQ (gains[0], 0.0f);
    // The reset clears the dynamic gain but leaves the static gain at its setting, with no new
    // glide from 0.
    EXPECT_EQ (bank.bands[5].slots[0].gainDb.current, 4.0);

    BandBank bad;
    // Seventeen channels exceed the sixteen that the filter states hold. After the failed prepare
    // the bank refuses blocks too.
    EXPECT_FALSE (bad.prepare (fs, 256, 17));
    EXPECT_FALSE (bad.process (rows, 2, 10));
}

TEST (BandBank, ANaNBlockLeavesItsDetectorsFinite)
{
    BandBank bank;
    ASSERT_TRUE (bank.prepare (fs, 512, 2));
    BandList list {};
    for (int b = 0; b < 4; ++b)
    {
        list[static_cast<size_t> (b)] = dynamicBell (-6.0, -40.0);
        // Bands 0 and 2 use the absolute threshold, 1 and 3 the automatic one, so bad samples meet
        // both paths.
        list[static_cast<size_t> (b)].autoThreshold = static_cast<std::uint8_t> (b % 2);
        for (int s = 1; s < bandSlotCount; ++s)
            list[static_cast<size_t> (b)].slots[static_cast<size_t> (s)] = BandSlot { .on = 1, .hz = 300.0 * s, .q = 2.0, .gainDb = 2.0 };
    }
    bank.apply (list);
    std::vector<float> l (2048, std::numeric_limits<float>::quiet_NaN()), r (2048, std::numeric_limits<float>::infinity());
    float* rows[] { l.data(), r.data() };
    ASSERT_TRUE (bank.process (rows, 2, 2048));
    for (const BandProcessor& p : bank.processors)
        for (const BandDetector& d : p.detectors)
        {
            EXPECT_TRUE (std::isfinite (d.envelope) && std::isfinite (d.gainDb) && std::isfinite (d.lastGainDb));
            EXPECT_TRUE (std::isfinite (d.follower.levelDb) && std::isfinite (d.follower.sum));
            // All sixteen places are checked, also those beyond the two prepared channels. A
            // recursive filter feeds its state back, so one NaN kept there would spoil every later
            // block.
            for (int c = 0; c < 16; ++c)
                EXPECT_TRUE (std::isfinite (d.bandPass.ic1eq[c]) && std::isfinite (d.bandPass.ic2eq[c]));
        }
    for (const BandState& b : bank.bands)
        for (const BandSlotFilter& slot : b.slots)
            for (const auto& channel : slot.states)
                for (const auto& pair : channel)
                    EXPECT_TRUE (std::isfinite (pair[0]) && std::isfinite (pair[1]));
}
