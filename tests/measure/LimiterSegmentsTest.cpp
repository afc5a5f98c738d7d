// A limiter's pass split into segments on several threads must put out the bytes, and count the
// statistics, of one limiter fed the signal block after block, even where a join's warm-up did
// not settle onto the true state.
#include "core/measure/LimiterSegments.h"
#include "core/numeric/WorkerTeam.h"
#include "tests/support/HashNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr std::int64_t warmup = 48000; // a second

using Signal = std::vector<std::vector<float>>;

using hashnoise::noiseAt;

// Music-like drive well over the ceiling: a swelling chord over noise with drum-like hits every
// 0.3 s, so that the limiter works all the time and cuts peaks in runs of many frames.
Signal loud (std::int64_t frames)
{
    Signal s (2, std::vector<float> (static_cast<std::size_t> (frames)));
    for (int c = 0; c < 2; ++c)
        for (std::int64_t n = 0; n < frames; ++n)
        {
            const double t = static_cast<double> (n) / rate;
            const double swell = 0.6 + 0.5 * std::sin (2 * pi * 0.37 * t);
            const double hit = std::exp (-40.0 * std::fmod (t, 0.3)) * 1.8;
            const double x = swell * (std::sin (2 * pi * 110.0 * t + c) + 0.5 * std::sin (2 * pi * 277.0 * t))
                             + hit * noiseAt (c, n) + 0.1 * noiseAt (c + 7, n);
            s[static_cast<std::size_t> (c)][static_cast<std::size_t> (n)] = static_cast<float> (x);
        }
    return s;
}

LimiterLayout layout()
{
    LimiterLayout l;
    l.lookaheadMs = 1.5;
    l.factor = 4;
    l.tapsPerPhase = 32;
    return l;
}

LimiterSettings hard (bool dualRelease)
{
    LimiterSettings s;
    s.ceilingDb = -1.0;
    s.releaseMs = 80.0;
    s.dualRelease = dualRelease;
    s.slowReleaseMs = 250.0;
    s.peakCut = true;
    s.cutHeadroomDb = 0.5;
    s.kneeDb = 0.5;
    return s;
}

struct Pass
{
    Signal output;
    PeakLimiter::Statistics statistics;
    float maximumPeak = 0.0f;
};

Pass sequential (const Signal& input, const LimiterSettings& settings)
{
    PeakLimiter limiter;
    EXPECT_TRUE (limiter.prepare (rate, block, 2, layout()));
    limiter.configure (settings);
    limiter.reset();
    Pass p { input, {}, 0.0f };
    const auto frames = static_cast<std::int64_t> (input[0].size());
    LimiterTraces none;
    for (std::int64_t at = 0; at < frames; at += block)
    {
        float* rows[] = { p.output[0].data() + at, p.output[1].data() + at };
        EXPECT_TRUE (limiter.process (rows, 2, static_cast<int> (std::min<std::int64_t> (block, frames - at)), none));
    }
    p.statistics = limiter.statistics();
    p.maximumPeak = limiter.maximumPeak();
    return p;
}

void expectSameStatistics (const PeakLimiter::Statistics& a, const PeakLimiter::Statistics& b)
{
    EXPECT_EQ (a.cutFrames, b.cutFrames);
    EXPECT_EQ (a.examinedFrames, b.examinedFrames);
    EXPECT_EQ (a.cutRuns, b.cutRuns);
    EXPECT_EQ (a.cutFramesAgain, b.cutFramesAgain);
    EXPECT_EQ (a.longestRun, b.longestRun);
    EXPECT_EQ (a.currentRun, b.currentRun);
    EXPECT_EQ (std::memcmp (&a.maxCutDb, &b.maxCutDb, sizeof (float)), 0) << a.maxCutDb << " against " << b.maxCutDb;
    EXPECT_TRUE (std::equal (std::begin (a.cutHistogram), std::end (a.cutHistogram), std::begin (b.cutHistogram)));
}

bool sameBytes (const Signal& a, const Signal& b)
{
    for (std::size_t c = 0; c < a.size(); ++c)
        if (a[c].size() != b[c].size() || std::memcmp (a[c].data(), b[c].data(), sizeof (float) * a[c].size()) != 0)
            return false;
    return true;
}

struct Case
{
    std::string name;
    int segments = 2;
    bool dualRelease = true;
    int plantedFault = -1;  ///< the segment whose warm-up is put off the true state
    bool onTeam = true;
};
} // namespace

TEST (LimiterSegments, EverySplitGivesTheBytesAndCountsOfOneLimiter)
{
    const Case cases[] = {
        { "2 segments", 2 },
        { "3 segments", 3 },
        { "7 segments", 7 },
        { "7 segments, one release", 7, false },
        { "3 segments on the caller alone", 3, true, -1, false },
        { "2 segments, the join's warm-up put off", 2, true, 1 },
        { "3 segments, the last join's warm-up put off", 3, true, 2 },
        { "7 segments, a middle join's warm-up put off", 7, true, 4 },
        { "7 segments, one release, the first join's warm-up put off", 7, false, 1 },
    };
    WorkerTeam team;
    team.prepare (4);
    const std::int64_t frames = 9 * 48000 + 300;
    const Signal input = loud (frames);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Pass one = sequential (input, hard (c.dualRelease));
        ASSERT_GT (one.statistics.cutFrames, 1000) << "the limiter is to cut peaks";
        ASSERT_GT (one.statistics.longestRun, 8) << "in runs";

        LimiterSegments split;
        ASSERT_TRUE (split.prepare (c.segments, rate, block, 2, layout(), hard (c.dualRelease), warmup));
        split.plantedWarmupFault = c.plantedFault;
        Signal output (2, std::vector<float> (static_cast<std::size_t> (frames), 0.0f));
        const float* in[] = { input[0].data(), input[1].data() };
        float* out[] = { output[0].data(), output[1].data() };
        ASSERT_TRUE (split.run (in, out, 2, frames, c.segments, c.onTeam ? &team : nullptr));
        for (int k = 1; k < c.segments; ++k)
        {
            EXPECT_EQ (split.segmentStart (k) % block, 0);
            EXPECT_GT (split.segmentStart (k), warmup / 2);
        }
        // A planted fault is caught and its segment run again. Elsewhere a warm-up may still
        // differ in its slow release, which decays for seconds after a quiet stretch: that
        // segment runs again too, but most settle.
        if (c.plantedFault > 0)
            EXPECT_TRUE (split.ranAgain (c.plantedFault));
        else
            EXPECT_LT (2 * split.reruns(), c.segments - 1) << "most joins settle";
        EXPECT_TRUE (sameBytes (output, one.output));
        expectSameStatistics (split.statistics(), one.statistics);
        EXPECT_EQ (split.maximumPeak(), one.maximumPeak);
    }
}

TEST (LimiterSegments, APlantedFaultChangesTheSegmentItIsCaughtIn)
{
    // Without the check the planted fault would show: its segment's limiter, left to run from the
    // put-off state, gives other bytes than the single limiter.
    const std::int64_t frames = 4 * 48000;
    const Signal input = loud (frames);
    const Pass one = sequential (input, hard (true));
    Signal shifted = input;
    const std::int64_t start = 2 * 48000 / block * block;
    shifted[0][static_cast<std::size_t> (start - 1)] = std::nextafter (shifted[0][static_cast<std::size_t> (start - 1)], 2.0f);
    shifted[1][static_cast<std::size_t> (start - 1)] = std::nextafter (shifted[1][static_cast<std::size_t> (start - 1)], 2.0f);
    const Pass off = sequential (shifted, hard (true));
    bool differs = false;
    for (int c = 0; c < 2; ++c)
        differs = differs || std::memcmp (off.output[static_cast<std::size_t> (c)].data() + start, one.output[static_cast<std::size_t> (c)].data() + start,
                                          sizeof (float) * static_cast<std::size_t> (frames - start)) != 0;
    EXPECT_TRUE (differs);

    LimiterSegments split;
    ASSERT_TRUE (split.prepare (2, rate, block, 2, layout(), hard (true), warmup));
    split.plantedWarmupFault = 1;
    Signal output (2, std::vector<float> (static_cast<std::size_t> (frames), 0.0f));
    const float* in[] = { input[0].data(), input[1].data() };
    float* out[] = { output[0].data(), output[1].data() };
    ASSERT_TRUE (split.run (in, out, 2, frames, 2, nullptr));
    ASSERT_EQ (split.segmentStart (1), start);
    EXPECT_EQ (split.reruns(), 1);
    EXPECT_TRUE (sameBytes (output, one.output));
}

TEST (LimiterSegments, RefusesWhatItCannotLimit)
{
    LimiterSegments split;
    EXPECT_FALSE (split.prepare (0, rate, block, 2, layout(), hard (true), warmup));
    EXPECT_FALSE (split.prepare (LimiterSegments::mostSegments + 1, rate, block, 2, layout(), hard (true), warmup));
    ASSERT_TRUE (split.prepare (3, rate, block, 2, layout(), hard (true), warmup));
    std::vector<float> x (4096, 0.5f), y (4096);
    const float* in[] = { x.data(), nullptr };
    float* out[] = { y.data(), y.data() };
    EXPECT_FALSE (split.run (in, out, 2, 4096, 3, nullptr)) << "a missing channel";
    in[1] = x.data();
    EXPECT_FALSE (split.run (in, out, 2, 4096, 4, nullptr)) << "more segments than prepared";
    EXPECT_FALSE (split.run (in, out, 1, 4096, 3, nullptr)) << "another channel count";
}

TEST (LimiterSegments, GoingOnFromALimiterLeavesItWhereOneLimiterStands)
{
    // A pass in waves: the caller's limiter has taken the first part already, and the split goes
    // on from its state. Afterwards that limiter must stand where the single one does, counting
    // every frame, and go on alike.
    struct GoOn
    {
        std::string name;
        int segments;
        int plantedFault;
    };
    const GoOn cases[] = {
        { "2 segments", 2, -1 }, { "3 segments", 3, -1 }, { "7 segments", 7, -1 },
        { "3 segments, the first join's warm-up put off", 3, 1 }, { "7 segments, the last join's warm-up put off", 7, 6 },
    };
    WorkerTeam team;
    team.prepare (4);
    const std::int64_t head = 5 * block;
    const std::int64_t frames = 8 * 48000;
    const Signal input = loud (head + frames + block);
    const LimiterSettings settings = hard (true);
    const Pass one = sequential (input, settings);
    for (const GoOn& c : cases)
    {
        SCOPED_TRACE (c.name);
        PeakLimiter limiter;
        ASSERT_TRUE (limiter.prepare (rate, block, 2, layout()));
        limiter.configure (settings);
        limiter.reset();
        Signal output = input;
        LimiterTraces none;
        for (std::int64_t at = 0; at < head; at += block)
        {
            float* rows[] = { output[0].data() + at, output[1].data() + at };
            ASSERT_TRUE (limiter.process (rows, 2, block, none));
        }
        LimiterSegments split;
        ASSERT_TRUE (split.prepare (c.segments, rate, block, 2, layout(), LimiterSettings {}, warmup));
        split.plantedWarmupFault = c.plantedFault;
        const float* in[] = { input[0].data() + head, input[1].data() + head };
        float* out[] = { output[0].data() + head, output[1].data() + head };
        ASSERT_TRUE (split.continueRun (limiter, settings, in, out, 2, frames, c.segments, &team));
        if (c.plantedFault > 0)
        {
            EXPECT_TRUE (split.ranAgain (c.plantedFault));
        }
        // One block more through the caller's limiter: it goes on as the single one did.
        float* last[] = { output[0].data() + head + frames, output[1].data() + head + frames };
        ASSERT_TRUE (limiter.process (last, 2, block, none));
        EXPECT_TRUE (sameBytes (output, one.output));
        expectSameStatistics (limiter.statistics(), one.statistics);
        EXPECT_EQ (limiter.maximumPeak(), one.maximumPeak);
    }
}

TEST (LimiterSegments, ALimiterThatTakesAnothersStateGoesOnAsItWould)
{
    // The twin at each join is such a copy: taken at a segment's start, it must hold every bit
    // of the state, or the check would compare the true state with something else.
    const Signal input = loud (3 * 48000);
    const std::int64_t split = 187 * block; // about two seconds, on the block grid
    for (const bool dualRelease : { true, false })
    {
        SCOPED_TRACE (dualRelease);
        PeakLimiter a;
        PeakLimiter b;
        ASSERT_TRUE (a.prepare (rate, block, 2, layout()));
        ASSERT_TRUE (b.prepare (rate, block, 2, layout()));
        a.configure (hard (dualRelease));
        b.configure (hard (! dualRelease));
        Signal first = input;
        Signal other = loud (48000 + 300);
        LimiterTraces none;
        // A fed about two seconds; B something else under other settings.
        for (std::int64_t at = 0; at < split; at += block)
        {
            float* rows[] = { first[0].data() + at, first[1].data() + at };
            ASSERT_TRUE (a.process (rows, 2, block, none));
        }
        float* otherRows[] = { other[0].data(), other[1].data() };
        ASSERT_TRUE (b.process (otherRows, 2, 48000, none));
        ASSERT_FALSE (b.sameState (a));
        ASSERT_TRUE (b.takeState (a));
        EXPECT_TRUE (b.sameState (a));
        Signal second = input;
        for (std::int64_t at = split; at + block <= 3 * 48000; at += block)
        {
            float* rowsA[] = { first[0].data() + at, first[1].data() + at };
            float* rowsB[] = { second[0].data() + at, second[1].data() + at };
            ASSERT_TRUE (a.process (rowsA, 2, block, none));
            ASSERT_TRUE (b.process (rowsB, 2, block, none));
        }
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (first[(size_t) c].data() + split, second[(size_t) c].data() + split, sizeof (float) * static_cast<std::size_t> (3 * 48000 - split)), 0);
        expectSameStatistics (b.statistics(), a.statistics());
        EXPECT_EQ (b.maximumPeak(), a.maximumPeak());
    }
    PeakLimiter other;
    ASSERT_TRUE (other.prepare (rate, 2 * block, 2, layout()));
    PeakLimiter a;
    ASSERT_TRUE (a.prepare (rate, block, 2, layout()));
    EXPECT_FALSE (other.takeState (a)) << "prepared otherwise";
}
