/*
 * Checks how a source is cut into 100 ms steps and what loudness reading belongs to the end of
 * each step. A helper feeds mono audio to the meter in blocks that stop at every step boundary,
 * and takes a mark there before more audio goes in. The tests then look at the value and the
 * reason of each mark. A reading that cannot be given is NaN, while silence reads minus infinity,
 * so the two stay distinct.
 */
#include "core/measure/MeasureSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
// Feeds a mono source through a meter in the measurement's steps and evaluates every mark.
std::vector<LoudnessMark> marksOf (std::uint32_t rate, const std::vector<float>& mono)
{
    // At 48 kHz a step is 4800 frames, fed as four blocks of 1024 and one of 704.
    const std::uint64_t step = measureStepFrames (rate);
    CoreLoudnessMeter meter;
    EXPECT_TRUE (meter.prepare (rate, 1, static_cast<double> (mono.size())));
    std::vector<LoudnessMark> marks;
    std::uint64_t fed = 0;
    // The loop ends when the block length comes back as zero, which happens once fed reaches the
    // end of the source.
    for (std::uint64_t n; (n = measureBlockFrames (fed, mono.size(), step)) > 0;)
    {
        const float* p = mono.data() + fed;
        EXPECT_TRUE (meter.process (&p, 1, static_cast<std::int32_t> (n)));
        EXPECT_LE (fed % step + n, step) << "a block crossed a mark";
        fed += n;
        // The mark reads the meter as it stands now, so it must be taken before the next block. A
        // tail shorter than a step is fed but gets no mark.
        if (fed % step == 0)
            marks.push_back (loudnessMark (meter, fed, step));
    }
    EXPECT_EQ (fed, mono.size());
    EXPECT_LE (marks.size() + 1, measureSeriesCapacity (mono.size(), step));
    return marks;
}

std::vector<float> tone (std::uint32_t rate, double seconds)
{
    std::vector<float> out (static_cast<std::size_t> (rate * seconds));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float> (0.25 * std::sin (2.0 * 3.141592653589793 * 997.0 * static_cast<double> (i) / rate));
    return out;
}
} // namespace

TEST (MeasureSignal, StepsAreOneHundredMilliseconds)
{
    // A step is a tenth of the rate but at least 10 frames: a rate of 50 would give 5, and a rate
    // of 0 would give an empty step.
    const struct { std::uint32_t rate; std::uint64_t step; } cases[] = {
        { 44100, 4410 }, { 48000, 4800 }, { 8000, 800 }, { 96000, 9600 }, { 0, 10 }, { 50, 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (measureStepFrames (c.rate), c.step) << c.rate;
}

TEST (MeasureSignal, BlocksStopAtTheNextMarkAndTheEnd)
{
    EXPECT_EQ (measureBlockFrames (0, 100000, 4410), 1024u);
    // The next mark is 4410 - 4096 = 314 frames away, closer than the block limit of 1024. Exactly
    // on a mark, as in the next case, the distance counts to the following one.
    EXPECT_EQ (measureBlockFrames (4096, 100000, 4410), 314u);
    EXPECT_EQ (measureBlockFrames (4410, 100000, 4410), 1024u);
    EXPECT_EQ (measureBlockFrames (99990, 100000, 4410), 10u);
    EXPECT_EQ (measureBlockFrames (100000, 100000, 4410), 0u);
    // A step of zero yields no block, so a feeding loop ends at once.
    EXPECT_EQ (measureBlockFrames (0, 100, 0), 0u);
    // Three whole steps plus one spare entry.
    EXPECT_EQ (measureSeriesCapacity (13230, 4410), 4u);
}

TEST (MeasureSignal, AShortSourceGivesTooShortMarks)
{
    const std::vector<float> source = tone (48000, 0.3);
    const std::vector<LoudnessMark> marks = marksOf (48000, source);
    // The marks fall at 100, 200 and 300 ms, all short of the 400 ms that a momentary reading
    // needs.
    ASSERT_EQ (marks.size(), 3u);
    for (const LoudnessMark& m : marks)
    {
        EXPECT_EQ (m.momentaryReason, MeasureReason::tooShort);
        EXPECT_EQ (m.shortTermReason, MeasureReason::tooShort);
        EXPECT_TRUE (std::isnan (m.momentaryLufs));
        EXPECT_TRUE (std::isnan (m.shortTermLufs));
    }
}

TEST (MeasureSignal, ANonFiniteSampleSpoilsEveryLaterMark)
{
    for (std::uint32_t rate : { 44100u, 48000u, 8000u })
    {
        std::vector<float> source = tone (rate, 4.0);
        source[rate] = std::numeric_limits<float>::quiet_NaN(); // at 1 s
        const std::vector<LoudnessMark> marks = marksOf (rate, source);
        ASSERT_EQ (marks.size(), 40u) << rate;
        for (std::size_t k = 0; k < marks.size(); ++k)
        {
            const LoudnessMark& m = marks[k];
            // Mark k is taken after k + 1 steps. Mark 9 has seen frames 0 to rate - 1, so the bad
            // frame, at index rate, first counts at mark 10.
            if (k >= 10) // the marks after 1 s
            {
                EXPECT_EQ (m.momentaryReason, MeasureReason::nonFinite) << rate << " mark " << k;
                // At mark 10 only 1.1 s have been fed, too little for a short-term value, so
                // nonFinite takes precedence over tooShort. It also stays until 4 s, long after
                // the bad sample has left the 400 ms window.
                EXPECT_EQ (m.shortTermReason, MeasureReason::nonFinite) << rate << " mark " << k;
                EXPECT_TRUE (std::isnan (m.momentaryLufs) && std::isnan (m.shortTermLufs)) << k;
            }
            else
            {
                // Mark 3 is the first with 400 ms behind it.
                EXPECT_EQ (m.momentaryReason, k >= 3 ? MeasureReason::none : MeasureReason::tooShort) << k;
                EXPECT_EQ (m.shortTermReason, MeasureReason::tooShort) << k;
            }
        }
    }
}

TEST (MeasureSignal, ASteadyToneReadsItsLoudnessAndSilenceReadsNoSignal)
{
    const std::vector<LoudnessMark> marks = marksOf (48000, tone (48000, 4.0));
    ASSERT_EQ (marks.size(), 40u);
    // A 997 Hz sine reads its RMS level: the K-weighting's gain there and the -0.691 offset cancel.
    EXPECT_NEAR (marks.back().momentaryLufs, 20.0 * std::log10 (0.25) - 3.01, 0.05);
    // The last mark has 4 s behind it, enough for the 3 s window, and a steady level reads the
    // same through both windows.
    EXPECT_NEAR (marks.back().shortTermLufs, marks.back().momentaryLufs, 0.01);
    EXPECT_EQ (marks.back().shortTermReason, MeasureReason::none);

    const std::vector<LoudnessMark> quiet = marksOf (48000, std::vector<float> (48000, 0.0f));
    ASSERT_EQ (quiet.size(), 10u);
    // Starts at mark 3 because the earlier ones are too short to tell silence from missing audio.
    for (std::size_t k = 3; k < quiet.size(); ++k)
    {
        EXPECT_EQ (quiet[k].momentaryReason, MeasureReason::noSignal) << k;
        EXPECT_EQ (quiet[k].momentaryLufs, -std::numeric_limits<double>::infinity()) << k;
    }
}
