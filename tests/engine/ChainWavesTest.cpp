// The chain with its limiter on a team must hand back the frames `process` hands back, whatever
// the call sizes, across settings that change between calls and a limiter switched off and on,
// and allocate nothing while it runs.
#include "core/engine/ProcessingChain.h"
#include "core/measure/LimiterWaves.h"
#include "core/numeric/WorkerTeam.h"
#include "support/ChainFixtures.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HashNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace vantrel::session;
using allocationcounter::CountAllocations;
using chainfixtures::only;
using chainfixtures::preparedChain;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.141592653589793;

// A chord swelling over noise with a hit every 0.3 s, driven well into the limiter.
std::vector<std::vector<float>> loud (std::int64_t frames)
{
    std::vector<std::vector<float>> s (2, std::vector<float> (static_cast<std::size_t> (frames)));
    for (int c = 0; c < 2; ++c)
        for (std::int64_t n = 0; n < frames; ++n)
        {
            const double t = static_cast<double> (n) / rate;
            // The swell moves between 0.05 and 0.55, so the limiter meets quiet and loud
            // stretches. A hit's envelope starts at 0.9 and is down to about 0.016 after 0.1 s,
            // well before the next one.
            const double swell = 0.3 + 0.25 * std::sin (2 * pi * 0.37 * t);
            const double hit = std::exp (-40.0 * std::fmod (t, 0.3)) * 0.9;
            s[(size_t) c][(size_t) n] = static_cast<float> (swell * (std::sin (2 * pi * 110.0 * t + c) + 0.5 * std::sin (2 * pi * 277.0 * t))
                                                             + hit * hashnoise::noiseAt (c, n));
        }
    return s;
}

void drive (StageSettings& s)
{
    // 9 dB is a gain of about 2.8, so a peak of 0.5 becomes about 1.4, above the ceiling of -1 dB,
    // which is about 0.89.
    s.inputGainDb = 9.0;
    s.limiter.ceilingDb = -1.0;
    s.limiter.releaseMs = 60.0;
    s.limiter.dualRelease = true;
    s.limiter.slowReleaseMs = 300.0;
}

struct Change
{
    // Must equal the first frame of a call exactly; a change at any other frame is skipped without
    // notice.
    std::int64_t at;                   ///< before the call that starts here
    // Each change writes both settings, so a field left out goes to its default here instead of
    // keeping its former value.
    std::uint8_t limiterBypassed = 0;
    double ceilingDb = -1.0;
};

struct Case
{
    std::string name;
    ChainLayout layout;
    // The sum must not exceed the length of the input, or the closing call would get a negative
    // frame count.
    std::vector<std::int64_t> calls;   ///< frames of each call; the rest in one more
    std::vector<Change> changes;
};

// The signal through a chain in the calls of `c`, the changes applied between them, through
// `process` (no waves) or `processOnTeam`.
std::vector<std::vector<float>> render (const Case& c, const std::vector<std::vector<float>>& input, LimiterWaves* waves,
                                        WorkerTeam* team, long& allocations)
{
    auto chain = preparedChain (c.layout, rate, 2, drive);
    std::vector<std::vector<float>> out = input;
    const auto frames = static_cast<std::int64_t> (input[0].size());
    std::vector<std::int64_t> starts { 0 };
    for (const std::int64_t n : c.calls)
        starts.push_back (starts.back() + n);
    // Closes the last call. With calls of 1000, 120000, 50000, 2000 and 90000 the starts are 0,
    // 1000, 121000, 171000, 173000 and 263000, and this end at 432777 leaves 169777 frames for the
    // sixth call. An empty list gives one call over everything.
    starts.push_back (frames);
    allocations = 0;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k)
    {
        for (const Change& ch : c.changes)
            if (ch.at == starts[k])
            {
                // Written between two calls, so both ways of rendering meet the change at the same
                // frame.
                chain->targetStages.limiterBypassed = ch.limiterBypassed;
                chain->targetStages.limiter.ceilingDb = ch.ceilingDb;
                chain->settingsApplied = 1;
            }
        float* rows[] = { out[0].data() + starts[k], out[1].data() + starts[k] };
        const auto n = static_cast<int> (starts[k + 1] - starts[k]);
        // Created after the chain and the vectors are set up, so that their allocations stay out
        // of the count and it covers the processing call alone.
        CountAllocations counter;
        const bool ok = waves != nullptr ? chain->processOnTeam (rows, 2, n, *waves, team) : chain->process (rows, 2, n);
        allocations += counter.count();
        EXPECT_TRUE (ok) << k;
    }
    return out;
}
} // namespace

TEST (ChainWaves, TheLimiterOnATeamHandsBackTheFramesOfProcess)
{
    const ChainLayout limiterOnly = only ([] (ChainLayout& l) { l.limiter = 1; }, 1024);
    const ChainLayout dense = only (
        [] (ChainLayout& l) {
            l.limiter = l.glue = l.saturation = l.dither = l.truePeak = 1;
            l.monoBassA = 1;
        },
        256);
    // The odd 777 frames make the signal end inside a block for both layouts: 649 frames into one
    // of 1024 and 137 into one of 256.
    const std::int64_t frames = 9 * 48000 + 777;
    const Case cases[] = {
        { "the limiter alone, one call", limiterOnly, {}, {} },
        { "the limiter alone, a block under way and calls of every size", limiterOnly, { 777, 150000, 3, 100000, 1024 * 40 }, {} },
        { "every stage, a new ceiling and the limiter off and on between calls", dense, { 1000, 120000, 50000, 2000, 90000 },
          { { 121000, 0, -3.0 }, { 171000, 1, -3.0 }, { 173000, 0, -2.0 } } },
    };
    const auto input = loud (frames);
    for (const Case& c : cases)
    {
        long allocations = 0;
        // The reference is rendered once per case, and each team size and warm-up setting is held
        // against it.
        const auto alone = render (c, input, nullptr, nullptr, allocations);
        for (const int members : { 2, 4, 15 })
            for (const int planted : { -1, 1 })
            {
                SCOPED_TRACE (c.name + ", " + std::to_string (members) + " members" + (planted > 0 ? ", a warm-up put off" : ""));
                WorkerTeam team;
                ASSERT_EQ (team.prepare (members), members);
                LimiterWaves waves;
                // Rate, block, channels and limiter layout must match the chain's. With room that
                // does not fit, the chain runs as `process` does, and the comparison would pass
                // without the team having done anything.
                ASSERT_TRUE (waves.prepare (rate, c.layout.block, 2, chainLimiterLayout (c.layout), members));
                // With 1 a warm-up fault is planted and with -1 none is. The fault may cost time,
                // but it must not change a single frame.
                waves.segments.plantedWarmupFault = planted;
                const auto split = render (c, input, &waves, &team, allocations);
                EXPECT_EQ (allocations, 0);
                // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as
                // different here.
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_EQ (std::memcmp (split[(size_t) ch].data(), alone[(size_t) ch].data(), sizeof (float) * (size_t) frames), 0);
            }
    }
}

TEST (ChainWaves, RoomForAnotherLimiterOrNoTeamLeavesTheChainToProcess)
{
    const ChainLayout layout = only ([] (ChainLayout& l) { l.limiter = 1; }, 512);
    auto chain = preparedChain (layout, rate, 2, drive);
    LimiterWaves waves;
    // A single member has nobody to share the work with, so preparing fails and the size asked for
    // is 0 bytes.
    EXPECT_FALSE (waves.prepare (rate, 512, 2, chainLimiterLayout (layout), 1)) << "a team of one";
    EXPECT_EQ (LimiterWaves::bytes (rate, 512, 2, chainLimiterLayout (layout), 1), 0u);
    // This preparation succeeds, but for 44100 Hz, while the chain runs at 48000; `fits` must
    // notice the difference.
    ASSERT_TRUE (waves.prepare (44100.0, 512, 2, chainLimiterLayout (layout), 4));
    EXPECT_GT (LimiterWaves::bytes (44100.0, 512, 2, chainLimiterLayout (layout), 4), 4u * 88576 * 2 * 4);
    EXPECT_FALSE (waves.fits (rate, 512, 2, chainLimiterLayout (layout)));
    WorkerTeam team;
    team.prepare (4);
    const auto input = loud (3 * 48000);
    auto out = input;
    float* rows[] = { out[0].data(), out[1].data() };
    float* missing[] = { out[0].data(), nullptr };
    // A null row and a channel count other than the prepared one are refused. Both refusals must
    // leave the audio and the chain's state as they were, because the same rows and chain are used
    // for the comparison below.
    EXPECT_FALSE (chain->processOnTeam (missing, 2, 1000, waves, &team));
    EXPECT_FALSE (chain->processOnTeam (rows, 1, 1000, waves, &team));
    // Room of another rate: the chain runs as `process`, to the same frames.
    EXPECT_TRUE (chain->processOnTeam (rows, 2, 3 * 48000, waves, &team));
    // A second chain with the same settings gives the reference, since the first has already moved
    // on through the signal.
    auto plain = preparedChain (layout, rate, 2, drive);
    auto again = input;
    float* againRows[] = { again[0].data(), again[1].data() };
    EXPECT_TRUE (plain->process (againRows, 2, 3 * 48000));
    EXPECT_EQ (out, again);
}
