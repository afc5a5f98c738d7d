// A signal measured in segments on several threads must read the bits of one meter fed it block
// after block: the peaks that the joins cut through most of all.
#include "core/measure/TruePeakSegments.h"
#include "core/numeric/WorkerTeam.h"
#include "tests/support/HashNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double rate = 48000.0;
constexpr int block = 1024;

using Signal = std::vector<std::vector<float>>;

using hashnoise::noiseAt;

// Where the segments of a split into `segments` start past the first: the grid `begin` uses.
std::vector<int> joins (int frames, int segments)
{
    // The frame count is rounded up to whole blocks and each start is a whole number of them:
    // 144517 frames make 142 blocks, so three segments start at blocks 0, 47 and 94, the joins
    // being frames 48128 and 96256. If `begin` used another grid, the bursts would miss its joins
    // and the test would prove little.
    const int blocks = (frames + block - 1) / block;
    std::vector<int> at;
    for (int k = 1; k < segments; ++k)
        at.push_back (std::min (frames, blocks * k / segments * block));
    return at;
}

// A quiet noise bed with a quarter-rate burst whose loudest point between two samples falls on
// `join`: its interpolated peak, some 3 dB over its samples, is computed from frames on both
// sides. A second, smaller burst at every other join.
Signal burstsAtJoins (int frames, int segments, std::size_t loudest)
{
    Signal s (2, std::vector<float> (static_cast<std::size_t> (frames)));
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < frames; ++n)
            s[static_cast<std::size_t> (c)][static_cast<std::size_t> (n)] = static_cast<float> (0.02 * noiseAt (c, n));
    const auto at = joins (frames, segments);
    for (std::size_t j = 0; j < at.size(); ++j)
    {
        // `loudest` wraps round the number of joins, so an index past the last still picks one.
        // The other joins get 0.6, which leaves the maximum to a single known join.
        const double level = j == loudest % at.size() ? 0.9 : 0.6;
        // The burst replaces the noise from 40 frames before the join to 39 after it. At the join
        // the sine is sin(pi/4) = 0.707 and one sample later sin(3 pi/4) = 0.707 again, so the
        // crest of 1.0 lies half a frame past the join. At level 0.9 the samples reach 0.636.
        for (int n = at[j] - 40; n < at[j] + 40; ++n)
            if (n >= 0 && n < frames)
                for (int c = 0; c < 2; ++c)
                    s[static_cast<std::size_t> (c)][static_cast<std::size_t> (n)] =
                        static_cast<float> ((c == 0 ? level : -level) * std::sin (pi * 0.5 * (n - at[j]) + pi / 4));
    }
    return s;
}

// The peaks are held as the bits of their doubles: compared as doubles, 0.0 and -0.0 would pass as
// equal and a NaN would differ from itself.
struct Reading
{
    std::uint64_t truePeak = 0;
    std::uint64_t samplePeak = 0;
};

Reading readingOf (const TruePeakMeter& meter)
{
    return { std::bit_cast<std::uint64_t> (meter.truePeakMax()), std::bit_cast<std::uint64_t> (meter.samplePeakMax()) };
}

// Feeds one meter in blocks, the last one shorter (133 of the 144517 frames). The maximum is read
// after `updateMax`, which follows the last block here and the fold in `segmented`.
Reading sequential (const Signal& s, TruePeakMeter::Readings readings, TruePeakMeter::Grid grid)
{
    TruePeakMeter meter;
    EXPECT_TRUE (meter.prepare (rate, block, 2, readings, grid));
    const int frames = static_cast<int> (s[0].size());
    for (int start = 0; start < frames; start += block)
    {
        const float* ch[] = { s[0].data() + start, s[1].data() + start };
        EXPECT_TRUE (meter.process (ch, 2, std::min (block, frames - start)));
    }
    meter.updateMax();
    return readingOf (meter);
}

// Runs the split in the order it needs: prepare, begin, step until it reports the end, then fold.
// The receiving meter is prepared with the same settings and is fed no audio itself, so what it
// reads comes from the fold.
Reading segmented (const Signal& s, int segments, WorkerTeam* team, std::int64_t round, TruePeakMeter::Readings readings,
                    TruePeakMeter::Grid grid)
{
    TruePeakSegments split;
    EXPECT_TRUE (split.prepare (segments, rate, block, 2, readings, grid));
    const float* ch[] = { s[0].data(), s[1].data() };
    EXPECT_TRUE (split.begin (ch, 2, static_cast<std::int64_t> (s[0].size()), segments));
    for (int k = 1; k < segments; ++k)
        EXPECT_EQ (split.segmentStart (k) % block, 0) << "segment " << k;
    // `step` also returns false when nothing runs, so after a refused `begin` the loop would not
    // end without this cap. The fold then fails the test instead of letting it hang.
    int rounds = 0;
    while (! split.step (team, round) && rounds < 100000)
        ++rounds;
    TruePeakMeter meter;
    EXPECT_TRUE (meter.prepare (rate, block, 2, readings, grid));
    EXPECT_TRUE (split.fold (meter));
    meter.updateMax();
    return readingOf (meter);
}

// Members left out keep their defaults. A round of 1048576 frames is longer than the whole signal,
// while 1500 frames need about fifteen steps for the 20 or 21 blocks of each of seven segments.
struct Case
{
    std::string name;
    int segments = 2;
    std::size_t loudestJoin = 0;
    std::int64_t round = 1 << 20;   ///< frames each segment is fed per step
    bool onTeam = true;
};
} // namespace

TEST (TruePeakSegments, EverySplitReadsTheBitsOfOneMeter)
{
    const Case cases[] = {
        { "2 segments", 2, 0 },
        { "3 segments, the loudest at the second join", 3, 1 },
        { "7 segments, the loudest at the last join", 7, 5 },
        { "7 segments, the loudest at the first, fed in short rounds", 7, 0, 1500 },
        { "3 segments on the caller alone", 3, 0, 1 << 20, false },
    };
    WorkerTeam team;
    team.prepare (4);
    const int frames = 3 * static_cast<int> (rate) + 517;
    for (const Case& c : cases)
        for (const auto grid : { TruePeakMeter::Grid::bs1770, TruePeakMeter::Grid::ceiling })
            for (const auto readings : { TruePeakMeter::Readings::maximumOnly, TruePeakMeter::Readings::everyBlock })
            {
                SCOPED_TRACE (c.name + ", " + std::to_string (static_cast<int> (grid)) + "x"
                              + (readings == TruePeakMeter::Readings::maximumOnly ? ", maximum only" : ", every block"));
                const Signal s = burstsAtJoins (frames, c.segments, c.loudestJoin);
                const Reading one = sequential (s, readings, grid);
                const Reading split = segmented (s, c.segments, c.onTeam ? &team : nullptr, c.round, readings, grid);
                EXPECT_EQ (split.truePeak, one.truePeak);
                EXPECT_EQ (split.samplePeak, one.samplePeak);
                // The burst's samples sit about 3 dB under its waveform: the peak is between them.
                EXPECT_GT (std::bit_cast<double> (one.truePeak), 0.88);
                // The bound is 0.659 against burst samples of 0.636. Together with the line
                // before, it proves that the signal needs interpolation, so equal readings cannot
                // come from the samples alone.
                EXPECT_LT (std::bit_cast<double> (one.samplePeak), 0.9 * 0.71 + 0.02);
            }
}

TEST (TruePeakSegments, TheTailFlushedIsTheWholeSignals)
{
    // The loudest point lies past the last sample: only the flush of the last segment's
    // histories finds it.
    const int frames = 20 * block;
    // There is no noise here, and the last of seven segments starts at block 17 of 20, some 3000
    // frames before the burst. The joins lie in silence, so a difference points to how the end is
    // handled.
    Signal s (2, std::vector<float> (static_cast<std::size_t> (frames), 0.0f));
    for (int n = frames - 6; n < frames; ++n)
        for (int c = 0; c < 2; ++c)
            s[static_cast<std::size_t> (c)][static_cast<std::size_t> (n)] =
                static_cast<float> (0.8 * std::sin (pi * 0.5 * (n - frames) + pi / 4));
    WorkerTeam team;
    team.prepare (3);
    for (const int segments : { 2, 3, 7 })
    {
        SCOPED_TRACE (std::to_string (segments) + " segments");
        const Reading one = sequential (s, TruePeakMeter::Readings::maximumOnly, TruePeakMeter::Grid::ceiling);
        const Reading split = segmented (s, segments, &team, 1 << 20, TruePeakMeter::Readings::maximumOnly, TruePeakMeter::Grid::ceiling);
        EXPECT_EQ (split.truePeak, one.truePeak);
        EXPECT_EQ (split.samplePeak, one.samplePeak);
        EXPECT_GT (std::bit_cast<double> (one.truePeak), std::bit_cast<double> (one.samplePeak));
    }
}

TEST (TruePeakSegments, RefusesWhatItCannotMeasure)
{
    TruePeakSegments split;
    EXPECT_FALSE (split.prepare (0, rate, block, 2, TruePeakMeter::Readings::maximumOnly, TruePeakMeter::Grid::ceiling));
    EXPECT_FALSE (split.prepare (TruePeakSegments::mostSegments + 1, rate, block, 2, TruePeakMeter::Readings::maximumOnly,
                                 TruePeakMeter::Grid::ceiling));
    ASSERT_TRUE (split.prepare (3, rate, block, 2, TruePeakMeter::Readings::maximumOnly, TruePeakMeter::Grid::ceiling));
    std::vector<float> x (4096, 0.5f);
    const float* ch[] = { x.data(), nullptr };
    EXPECT_FALSE (split.begin (ch, 2, 4096, 3)) << "a missing channel";
    ch[1] = x.data();
    EXPECT_FALSE (split.begin (ch, 2, 4096, 4)) << "more segments than prepared";
    // `ch` holds two pointers, so the channel count has to be refused before a third is read.
    EXPECT_FALSE (split.begin (ch, 3, 4096, 3)) << "more channels than prepared";
    EXPECT_FALSE (split.step (nullptr, 100)) << "nothing runs";
    TruePeakMeter meter;
    ASSERT_TRUE (meter.prepare (rate, block, 2, TruePeakMeter::Readings::maximumOnly, TruePeakMeter::Grid::ceiling));
    ASSERT_TRUE (split.begin (ch, 2, 4096, 3));
    // The early fold is refused without ending the run: the step after it still completes the
    // signal.
    EXPECT_FALSE (split.fold (meter)) << "not through yet";
    EXPECT_TRUE (split.step (nullptr, 4096));
    TruePeakMeter other;
    ASSERT_TRUE (other.prepare (rate, block, 2, TruePeakMeter::Readings::maximumOnly, TruePeakMeter::Grid::bs1770));
    // This refusal must leave the split's result in place, because the next fold, into the
    // matching meter, has to succeed.
    EXPECT_FALSE (split.fold (other)) << "another grid";
    EXPECT_TRUE (split.fold (meter));
}
