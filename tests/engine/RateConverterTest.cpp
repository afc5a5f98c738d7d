/*
 * Tests sample rate conversion at two levels: RateConverter, which is fed blocks through process,
 * and SourceResampler, which takes whole channels through start and is then stepped until it
 * returns non-zero. The convert helper runs the second path from prepare to the end, and fitSine
 * and rms measure what comes out. Block tests instead run two converters side by side and compare
 * their samples or stage positions exactly. Other tests check refusals, among them that too little
 * output room leaves state and output as they were. A successful prepare has to come before a
 * converter starts or a resampler steps.
 */
#include "core/engine/RateConverter.h"
#include "core/engine/SourceResampler.h"
#include "core/numeric/ResamplerPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.141592653589793;

std::vector<float> sine (std::int64_t frames, double hz, double rate, double amplitude)
{
    std::vector<float> v (static_cast<size_t> (frames));
    for (std::int64_t i = 0; i < frames; ++i)
        v[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (2.0 * pi * hz * static_cast<double> (i) / rate));
    return v;
}

using Channels = std::vector<std::vector<float>>;

/** Converts whole channels through a source resampler in steps of `budget` frames. */
struct Conversion
{
    Channels out;
    std::unique_ptr<SourceResampler> resampler = std::make_unique<SourceResampler>();
    // Stays -1 when prepare or start refuses. Otherwise it holds the last step result: 0 for more
    // to do, 1 for finished, 2 for failed.
    int result = -1;
};

// Drives one conversion from prepare to the last step. There must be at least one channel, and the
// others must be as long as the first, because only in[0] gives the frame count. The resampler is
// returned so that tests can read its counters; it was started on the caller's input buffers, so
// it must not be stepped further once those are gone.
Conversion convert (const Channels& in, double from, double to, std::int64_t budget = 1024)
{
    Conversion c;
    const auto frames = static_cast<std::int64_t> (in[0].size());
    const std::int64_t outFrames = resampledFrames (from, to, frames);
    c.out.assign (in.size(), std::vector<float> (static_cast<size_t> (outFrames)));
    std::vector<const float*> ip;
    std::vector<float*> op;
    for (size_t i = 0; i < in.size(); ++i)
    {
        ip.push_back (in[i].data());
        op.push_back (c.out[i].data());
    }
    const auto channels = static_cast<std::int32_t> (in.size());
    if (! c.resampler->prepare (from, to, channels, 1024) || ! c.resampler->start (ip.data(), channels, frames, op.data(), outFrames, nullptr))
        return c;
    // The call limit turns a resampler that never finishes into a result of 0, which fails the
    // test instead of hanging it.
    for (int calls = 0; calls < 1000000; ++calls)
    {
        c.result = c.resampler->step (budget, nullptr);
        if (c.result != 0)
            break;
    }
    return c;
}

/** The amplitude of the best fit of a sine and cosine at hz over [from, to), and the largest
    residual from that fit. */
struct SineFit
{
    double amplitude = 0.0;
    double residual = 0.0;
};

// Fits a * sin + b * cos by least squares. The two weights absorb any phase shift, so a delay does
// not count as an error, while a wrong frequency or added noise shows up in the residual. The
// range must hold enough samples, at a frequency other than 0 or half the rate, to tell sine from
// cosine; otherwise det is zero or close to it.
SineFit fitSine (const std::vector<float>& x, double hz, double rate, size_t from, size_t to)
{
    double ss = 0.0, sc = 0.0, cc = 0.0, xs = 0.0, xc = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double s = std::sin (2.0 * pi * hz * static_cast<double> (i) / rate);
        const double c = std::cos (2.0 * pi * hz * static_cast<double> (i) / rate);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    // Solves the two normal equations by Cramer's rule. Over n samples covering whole periods, ss
    // and cc are both about n/2 and sc is about 0, so a comes down to 2 * xs / n.
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    SineFit fit;
    fit.amplitude = std::hypot (a, b);
    for (size_t i = from; i < to; ++i)
    {
        const double s = std::sin (2.0 * pi * hz * static_cast<double> (i) / rate);
        const double c = std::cos (2.0 * pi * hz * static_cast<double> (i) / rate);
        fit.residual = std::max (fit.residual, std::fabs (x[i] - (a * s + b * c)));
    }
    return fit;
}

// The range must not be empty, since its length is the divisor.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (to - from));
}

// Compares where the stages stand, not the samples they hold, so a converter that was fed and one
// that was skipped can match.
bool sameStages (const RateConverter& a, const RateConverter& b)
{
    return a.phase == b.phase && a.needed == b.needed && a.ringPos == b.ringPos;
}
} // namespace

TEST (RateConverter, KiloHertzSineFrom44100To48000KeepsItsLevelAndFrequency)
{
    const auto c = convert ({ sine (44100, 1000.0, 44100.0, 0.5) }, 44100.0, 48000.0);
    ASSERT_EQ (c.result, 1);
    ASSERT_EQ (c.out[0].size(), 48000u);
    // Skipping 2400 frames, 50 ms, at each end leaves out the parts where the filter reaches past
    // the signal. The remaining 43200 frames hold 900 whole periods of 48 samples.
    const auto fit = fitSine (c.out[0], 1000.0, 48000.0, 2400, 45600);
    EXPECT_NEAR (20.0 * std::log10 (fit.amplitude / 0.5), 0.0, 0.001);
    EXPECT_LT (fit.residual, 1e-5);
}

// 23000 Hz lies above 22050 Hz, half the new rate, and would fold back to 21100 Hz if it got
// through. The limit of -120 dB is a millionth of the input level, about 3.5e-7 against 0.354.
TEST (RateConverter, ToneAboveTheNewNyquistIsRemoved)
{
    const auto in = sine (48000, 23000.0, 48000.0, 0.5);
    const auto c = convert ({ in }, 48000.0, 44100.0);
    ASSERT_EQ (c.result, 1);
    ASSERT_EQ (c.out[0].size(), 44100u);
    EXPECT_LT (20.0 * std::log10 (rms (c.out[0], 2205, 41895) / rms (in, 0, in.size())), -120.0);
}

TEST (RateConverter, ConvertedLengthsAndTheDelayDropped)
{
    struct Case
    {
        double from, to;
        std::int64_t frames, expected;
    };
    // A fractional length rounds up: 1000 * 44100 / 96000 = 459.375 gives 460. From 8000 to 48000
    // the length is exact, 333 * 6 = 1998.
    const Case cases[] { { 44100.0, 48000.0, 44100, 48000 }, { 48000.0, 44100.0, 48000, 44100 },
                         { 96000.0, 44100.0, 1000, 460 }, { 8000.0, 48000.0, 333, 1998 }, { 48000.0, 48000.0, 5000, 5000 } };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (testing::Message() << k.from << " -> " << k.to);
        // An impulse a quarter in: the converted impulse peaks where the delay is dropped.
        std::vector<float> in (static_cast<size_t> (k.frames), 0.0f);
        in[static_cast<size_t> (k.frames / 4)] = 1.0f;
        const auto c = convert ({ in, in }, k.from, k.to, 700);
        ASSERT_EQ (c.result, 1);
        ASSERT_EQ (static_cast<std::int64_t> (c.out[0].size()), k.expected);
        size_t peak = 0;
        for (size_t i = 0; i < c.out[0].size(); ++i)
            if (std::fabs (c.out[0][i]) > std::fabs (c.out[0][peak]))
                peak = i;
        // From 44100 to 48000 the impulse at frame 11025 belongs at 12000. Filter delay left in
        // the output, or too much of it dropped, would shift the peak away from there.
        const double at = static_cast<double> (k.frames / 4) * k.to / k.from;
        EXPECT_NEAR (static_cast<double> (peak), at, 1.0);
        EXPECT_EQ (c.out[0], c.out[1]);
        if (k.from == k.to)
        {
            EXPECT_EQ (c.out[0], in);
        }
    }
}

// Equality is exact here, so the filter sums may not depend on where a block ends.
TEST (RateConverter, ChunkedInputGivesTheSameSamplesAsWholeInput)
{
    for (const auto& rates : { std::pair { 44100.0, 48000.0 }, std::pair { 48000.0, 44100.0 }, std::pair { 192000.0, 44100.0 } })
    {
        const std::int64_t frames = 6000;
        const auto left = sine (frames, 440.0, rates.first, 0.7), right = sine (frames, 3100.0, rates.first, 0.2);
        RateConverter whole, chunked;
        ASSERT_TRUE (whole.prepare (rates.first, rates.second, 2, 1024));
        ASSERT_TRUE (chunked.prepare (rates.first, rates.second, 2, 1024));

        std::vector<float> a0 (static_cast<size_t> (whole.outputBound (frames))), a1 (a0.size());
        const float* in[] { left.data(), right.data() };
        float* outA[] { a0.data(), a1.data() };
        std::int64_t madeA = 0;
        ASSERT_TRUE (whole.process (in, 2, frames, outA, static_cast<std::int64_t> (a0.size()), madeA));

        std::vector<float> b0 (a0.size() + 64), b1 (b0.size());
        std::int64_t madeB = 0;
        // The sizes run from a single frame to 2048, twice the prepared block, so process also has
        // to take more than it was prepared for. One round is 4392 frames; the second is cut short
        // at its sixth block, 263 frames instead of 999.
        const std::int64_t sizes[] { 1, 7, 300, 1024, 13, 999, 2048 };
        for (std::int64_t at = 0, p = 0; at < frames; ++p)
        {
            const std::int64_t n = std::min (sizes[p % 7], frames - at);
            const float* pin[] { left.data() + at, right.data() + at };
            float* pout[] { b0.data() + madeB, b1.data() + madeB };
            std::int64_t made = 0;
            ASSERT_TRUE (chunked.process (pin, 2, n, pout, chunked.outputBound (n), made));
            madeB += made;
            at += n;
        }
        ASSERT_EQ (madeA, madeB);
        for (auto* v : { &a0, &a1, &b0, &b1 })
            v->resize (static_cast<size_t> (madeA));
        EXPECT_EQ (a0, b0);
        EXPECT_EQ (a1, b1);
        EXPECT_TRUE (sameStages (whole, chunked));
    }
}

// With no channels, process accepts null arrays and no room and makes nothing, yet moves the stage
// positions as far as real input would. A channel fed again later then stays in step with the
// timeline, and the cleared histories keep old signal out of it.
TEST (RateConverter, ZeroChannelsAdvanceTheStagesAsFeedingWould)
{
    for (const auto& rates : { std::pair { 44100.0, 48000.0 }, std::pair { 48000.0, 44100.0 }, std::pair { 8000.0, 44100.0 },
                              std::pair { 192000.0, 48000.0 } })
        for (const std::int64_t frames : { 1, 5, 1000, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rates.first << " -> " << rates.second << ", " << frames);
            RateConverter fed, skipped;
            ASSERT_TRUE (fed.prepare (rates.first, rates.second, 1, 1024));
            ASSERT_TRUE (skipped.prepare (rates.first, rates.second, 1, 1024));
            const auto x = sine (frames + 3, 100.0, rates.first, 0.5);
            std::vector<float> y (static_cast<size_t> (fed.outputBound (frames + 3)));
            const float* in[] { x.data() };
            float* out[] { y.data() };
            std::int64_t made = 0;
            // Both start from the same state part-way into a signal.
            ASSERT_TRUE (fed.process (in, 1, 3, out, fed.outputBound (3), made));
            ASSERT_TRUE (skipped.process (in, 1, 3, out, skipped.outputBound (3), made));
            ASSERT_TRUE (fed.process (in, 1, frames, out, fed.outputBound (frames), made));
            ASSERT_TRUE (skipped.process (nullptr, 0, frames, nullptr, 0, made));
            EXPECT_EQ (made, 0);
            EXPECT_TRUE (sameStages (fed, skipped));
            EXPECT_EQ (skipped.channelsInUse, 0);
            for (const auto& h : skipped.histories)
                for (const double v : h)
                    ASSERT_EQ (v, 0.0);
        }
}

TEST (RateConverter, FewerChannelsClearTheDroppedHistories)
{
    RateConverter c;
    ASSERT_TRUE (c.prepare (44100.0, 48000.0, 3, 1024));
    const auto x = sine (500, 300.0, 44100.0, 0.5);
    std::vector<float> y0 (1000), y1 (1000), y2 (1000);
    const float* in[] { x.data(), x.data(), x.data() };
    float* out[] { y0.data(), y1.data(), y2.data() };
    std::int64_t made = 0;
    ASSERT_TRUE (c.process (in, 3, 500, out, 1000, made));
    EXPECT_EQ (c.channelsInUse, 3);
    const auto nonZero = [&] (int channel)
    {
        for (const double v : c.histories[static_cast<size_t> (channel)])
            if (v != 0.0)
                return true;
        return false;
    };
    EXPECT_TRUE (nonZero (2));
    // Passing one channel after three clears channels 1 and 2, so they would restart from silence.
    ASSERT_TRUE (c.process (in, 1, 500, out, 1000, made));
    EXPECT_TRUE (nonZero (0));
    EXPECT_FALSE (nonZero (1));
    EXPECT_FALSE (nonZero (2));
    EXPECT_EQ (c.dropChannels (0), 1);
    EXPECT_FALSE (nonZero (0));
    EXPECT_EQ (c.channelsInUse, 0);
}

TEST (RateConverter, OutputBoundAndTooLittleRoom)
{
    // The plan is filled in by hand so that the bound can be worked out: 1000 * 160 / 147 =
    // 1088.4, which must give 1089.
    RateConverter single;
    single.prepared = 1;
    single.plan.valid = 1;
    single.plan.stageCount = 1;
    single.plan.stages[0].up = 160;
    single.plan.stages[0].down = 147;
    EXPECT_EQ (single.outputBound (1000), 1089);
    EXPECT_EQ (single.outputBound (-1), 0);
    single.prepared = 0;
    EXPECT_EQ (single.outputBound (1000), 0);

    RateConverter c;
    ASSERT_TRUE (c.prepare (44100.0, 48000.0, 1, 1024));
    const auto x = sine (1000, 100.0, 44100.0, 0.5);
    // The 7.0 fill and made = 99 are markers: a stray write or a count left unset would show.
    std::vector<float> y (2000, 7.0f);
    const float* in[] { x.data() };
    float* out[] { y.data() };
    std::int64_t made = 99;
    const auto before = c.histories;
    // One frame below the bound is refused before anything changes, which lets the same call
    // succeed below with enough room.
    EXPECT_FALSE (c.process (in, 1, 1000, out, c.outputBound (1000) - 1, made));
    EXPECT_EQ (made, 0);
    EXPECT_EQ (c.histories, before);
    EXPECT_EQ (c.channelsInUse, 0);
    EXPECT_EQ (y, std::vector<float> (2000, 7.0f));
    EXPECT_TRUE (c.process (in, 1, 1000, out, c.outputBound (1000), made));
    EXPECT_GT (made, 0);

    // Bad counts and channels refuse without output.
    EXPECT_FALSE (c.process (in, 1, -1, out, 2000, made));
    // The converter was prepared for one channel and in has one entry, so the count must be
    // refused before in[1] is read.
    EXPECT_FALSE (c.process (in, 2, 10, out, 2000, made));
    const float* missing[] { nullptr };
    EXPECT_FALSE (c.process (missing, 1, 10, out, 2000, made));
    EXPECT_TRUE (c.process (in, 1, 0, out, 0, made));
    EXPECT_EQ (made, 0);
}

TEST (RateConverter, IdentityPlanCopiesWithoutDelay)
{
    RateConverter c;
    ASSERT_TRUE (c.prepare (48000.0, 48000.0, 2, 1024));
    EXPECT_EQ (c.plan.sameRate, 1);
    EXPECT_EQ (c.maxOut, 1024);
    EXPECT_TRUE (c.tables.empty());
    const auto x = sine (100, 100.0, 48000.0, 0.5);
    std::vector<float> y (100);
    // Inputs may share a buffer, since they are only read; outputs may not.
    const float* in[] { x.data(), x.data() };
    float* out[] { y.data(), y.data() };
    EXPECT_FALSE (c.start (in, 2, 100, out, 100, nullptr));   // both outputs are the same buffer
    std::vector<float> z (100);
    float* outs[] { y.data(), z.data() };
    ASSERT_TRUE (c.start (in, 2, 100, outs, 100, nullptr));
    EXPECT_EQ (c.conversion.skip, 0);
}

TEST (RateConverter, StartChecksItsSignal)
{
    RateConverter c;
    const auto x = sine (1000, 100.0, 44100.0, 0.5);
    std::vector<float> y (2000);
    const float* in[] { x.data() };
    float* out[] { y.data() };
    EXPECT_FALSE (c.start (in, 1, 1000, out, resampledFrames (44100.0, 48000.0, 1000), nullptr));  // not ready
    ASSERT_TRUE (c.prepare (44100.0, 48000.0, 1, 1024));
    EXPECT_FALSE (c.start (in, 1, 1000, out, 1000, nullptr));
    EXPECT_FALSE (c.start (in, 2, 1000, out, resampledFrames (44100.0, 48000.0, 1000), nullptr));
    EXPECT_FALSE (c.start (in, 1, -1, out, -1, nullptr));

    // The same buffer in and out.
    float* same[] { const_cast<float*> (x.data()) };
    EXPECT_FALSE (c.start (in, 1, 1000, same, resampledFrames (44100.0, 48000.0, 1000), nullptr));
    EXPECT_EQ (c.conversion.running, 0);

    // No output: done at once, and the reporter is not asked.
    int calls = 0;
    ProgressReporter reporter;
    // The counter's address travels through the integer user field, because a callback without
    // captures cannot reach calls itself.
    reporter.user = reinterpret_cast<std::uint64_t> (&calls);
    reporter.callback = [] (std::uint64_t user, const ProgressPhase&, std::uint32_t, std::uint32_t)
    {
        ++*reinterpret_cast<int*> (user);
        return true;
    };
    ASSERT_TRUE (c.start (in, 1, 0, out, 0, &reporter));
    EXPECT_EQ (c.conversion.done, 1);
    EXPECT_EQ (calls, 0);
    ASSERT_TRUE (c.start (in, 1, 1000, out, resampledFrames (44100.0, 48000.0, 1000), &reporter));
    EXPECT_EQ (calls, 1);
    EXPECT_GT (c.conversion.skip, 0);
}

// Ranges are half open, and outputs are checked against each other as well as against inputs. Two
// outputs 16 floats apart pass with 16 frames and fail with 17. Null lists or channels fail, but
// with zero channels there is nothing to overlap.
TEST (RateConverter, PointersDisjoint)
{
    float a[64] {}, b[64] {};
    const float* ins[] { a };
    float* outs[] { b };
    EXPECT_TRUE (pointersDisjoint (ins, outs, 1, 64, 64));
    float* same[] { a };
    EXPECT_FALSE (pointersDisjoint (ins, same, 1, 64, 64));
    // Adjacent ranges do not overlap; one float more does.
    float* next[] { a + 32 };
    EXPECT_TRUE (pointersDisjoint (ins, next, 1, 32, 32));
    EXPECT_FALSE (pointersDisjoint (ins, next, 1, 33, 32));
    float* twice[] { b, b + 16 };
    const float* two[] { a, a + 40 };
    EXPECT_FALSE (pointersDisjoint (two, twice, 2, 8, 17));
    EXPECT_TRUE (pointersDisjoint (two, twice, 2, 8, 16));
    EXPECT_FALSE (pointersDisjoint (nullptr, outs, 1, 8, 8));
    EXPECT_FALSE (pointersDisjoint (ins, nullptr, 1, 8, 8));
    EXPECT_TRUE (pointersDisjoint (ins, outs, 0, 8, 8));
    const float* none[] { nullptr };
    EXPECT_FALSE (pointersDisjoint (none, outs, 1, 8, 8));
}

// One non-finite sample in a filter history would spoil each output whose sum includes it, so the
// dirty signal must convert exactly like one with zeros in those places. The count is 300 at the
// end plus one at index 50.
TEST (SourceResampler, NonFiniteInputBecomesSilenceAndIsCounted)
{
    auto dirty = sine (20000, 700.0, 44100.0, 0.5);
    auto clean = dirty;
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };
    for (size_t i = 0; i < 300; ++i)
    {
        dirty[dirty.size() - 1 - i] = bad[i % 3];
        clean[clean.size() - 1 - i] = 0.0f;
    }
    dirty[50] = std::numeric_limits<float>::quiet_NaN();
    clean[50] = 0.0f;
    const auto a = convert ({ dirty }, 44100.0, 48000.0);
    const auto b = convert ({ clean }, 44100.0, 48000.0);
    ASSERT_EQ (a.result, 1);
    EXPECT_EQ (a.out, b.out);
    EXPECT_EQ (a.resampler->nonFinite, 301);
    EXPECT_EQ (a.resampler->nonFiniteAtEnd, 301);
    EXPECT_EQ (b.resampler->nonFinite, 0);
}

TEST (SourceResampler, StepsRefuseWhatTheyCannotDo)
{
    const auto x = sine (1000, 100.0, 192000.0, 0.5);
    const std::int64_t outFrames = resampledFrames (192000.0, 8000.0, 1000);
    // Far more than the conversion's own length of about 42 frames, 1000 / 24, because the output
    // length is raised to 20000 further down and the flush writes towards it.
    std::vector<float> y (100000);
    const float* in[] { x.data() };
    float* out[] { y.data() };
    SourceResampler r;
    EXPECT_EQ (r.step (1024, nullptr), 2);   // not prepared
    ASSERT_TRUE (r.prepare (192000.0, 8000.0, 1, 1024));
    EXPECT_EQ (r.step (1024, nullptr), 2);   // prepared but not started
    ASSERT_TRUE (r.start (in, 1, 1000, out, outFrames, nullptr));
    EXPECT_EQ (r.step (-1, nullptr), 2);
    EXPECT_EQ (r.step (0, nullptr), 0);

    // An output the conversion can never reach: the flush gives up after 64 blocks beyond the
    // delay and the output length.
    r.converter.conversion.outputFrames = 20000;
    int result = 0;
    int steps = 0;
    while (result == 0 && steps < 100000)
    {
        result = r.step (1024, nullptr);
        ++steps;
    }
    EXPECT_EQ (result, 2);
    // At least 64 * 1024 + 20000 = 85536 frames are flushed before giving up; the upper limit adds
    // the delay and one step of 1024.
    EXPECT_GT (r.flushed, 64 * 1024 + 20000);
    EXPECT_LE (r.flushed, 64 * 1024 + 20000 + r.converter.conversion.skip + 1024);

    // A reporter that stops fails the step.
    ProgressReporter stop;
    // Lets a report at fraction 0.0 through, so start succeeds and a later report is what fails
    // the step.
    stop.callback = [] (std::uint64_t, const ProgressPhase& p, std::uint32_t, std::uint32_t) { return p.fraction == 0.0; };
    ASSERT_TRUE (r.start (in, 1, 1000, out, outFrames, &stop));
    result = 0;
    for (steps = 0; result == 0 && steps < 1000; ++steps)
        result = r.step (1024, &stop);
    EXPECT_EQ (result, 2);
}
