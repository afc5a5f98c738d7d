#include "core/grading/RationalResampler.h"

#include "GradingSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace vantrel::session;
using namespace gradingsignals;

namespace
{
constexpr double pi = 3.141592653589793;

// The prototype low-pass written out again with the C library's sine and cosine, in the
// prototype's own tap order.
std::vector<double> prototype (const ResampleRatio& r)
{
    const std::size_t n = static_cast<std::size_t> (r.totalTaps);
    const double last = static_cast<double> (n) - 1.0;
    const double fc = 0.45 / static_cast<double> (std::max (r.up, r.down));
    std::vector<double> h (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double m = 2.0 * fc * (static_cast<double> (i) - last / 2.0);
        const double sinc = m == 0.0 ? 1.0 : std::sin (pi * m) / (pi * m);
        const double w = 0.42 - 0.5 * std::cos (2.0 * pi * static_cast<double> (i) / last)
                         + 0.08 * std::cos (4.0 * pi * static_cast<double> (i) / last);
        h[i] = 2.0 * r.up * fc * sinc * w;
    }
    return h;
}

// Sample m of the conversion by its definition, before any delay is dropped: the input with
// up − 1 zeros after every frame, convolved with the prototype, every down-th sample kept. Only
// the taps that meet an input frame rather than an inserted zero are visited.
double directOutput (const std::vector<double>& h, const ResampleRatio& r, const std::vector<float>& x, std::int64_t m)
{
    const std::int64_t at = m * r.down;   // position at the upsampled rate
    double y = 0.0;
    for (std::int64_t k = at % r.up; k < static_cast<std::int64_t> (h.size()) && k <= at; k += r.up)
    {
        const std::int64_t frame = (at - k) / r.up;
        if (frame < static_cast<std::int64_t> (x.size()))
            y += h[static_cast<std::size_t> (k)] * static_cast<double> (x[static_cast<std::size_t> (frame)]);
    }
    return y;
}

// The length at 48 kHz the grading plans for a source: ceil (frames × up / down).
std::int64_t frames48 (std::int64_t frames, const ResampleRatio& r)
{
    return (frames * r.up + r.down - 1) / r.down;
}

Channels noise (std::int64_t frames, int channels, std::uint64_t seed)
{
    WhiteNoise gen;
    gen.state ^= seed;
    Channels out (static_cast<std::size_t> (channels), std::vector<float> (static_cast<std::size_t> (frames)));
    for (auto& ch : out)
        for (float& v : ch)
            v = static_cast<float> (gen.next());
    return out;
}

struct Converted
{
    Channels samples;
    std::int64_t calls = 0;
    std::int64_t fromSource = 0;   // samples written while the source lasted
    bool withinBlocks = true;      // no call wrote more than up × n / down + 1
};

// Converts a whole source as the grader does: at most `chunk` frames a call, asking for no more
// than the frames still missing from the 48 kHz length, then silence (at most 1024 frames a call)
// until that length is reached.
Converted convert (RationalResampler& rs, const Channels& source, std::int32_t chunk)
{
    const auto& r = rs.ratio;
    const std::int64_t frames = static_cast<std::int64_t> (source[0].size());
    const std::int64_t total = frames48 (frames, r);
    Converted out;
    out.samples.assign (source.size(), std::vector<float> (static_cast<std::size_t> (total)));

    std::int64_t used = 0, rendered = 0;
    while (rendered < total && out.calls < 4 * (frames + total) + 100)
    {
        const std::int32_t n = static_cast<std::int32_t> (used < frames ? std::min<std::int64_t> (chunk, frames - used)
                                                                         : std::min (chunk, 1024));
        std::vector<const float*> in;
        std::vector<float*> to;
        for (std::size_t c = 0; c < source.size(); ++c)
        {
            in.push_back (source[c].data() + used);
            to.push_back (out.samples[c].data() + rendered);
        }
        const std::int32_t got = rs.process (used < frames ? in.data() : nullptr, n, to.data(), total - rendered);
        out.withinBlocks = out.withinBlocks && got <= std::int64_t { r.up } * n / r.down + 1;
        if (used < frames)
            out.fromSource += got;
        used = std::min (frames, used + n);
        rendered += got;
        ++out.calls;
    }
    for (auto& ch : out.samples)
        ch.resize (static_cast<std::size_t> (rendered));
    return out;
}

struct RateCase
{
    std::uint32_t rate;
    std::int32_t skip;
};

// Every served rate with the built-in 32 taps and the delay it drops.
const RateCase servedRates[] = {
    { 8000, 96 },  { 11025, 70 }, { 16000, 48 },  { 22050, 35 },  { 32000, 24 },  { 44100, 17 },  { 88200, 17 },
    { 96000, 16 }, { 176400, 17 }, { 192000, 16 }, { 352800, 17 }, { 384000, 16 }, { 768000, 16 },
};
} // namespace

TEST (RationalResampler, EveryServedRateIsTheDirectConversionWithoutItsDelay)
{
    for (const auto& c : servedRates)
    {
        SCOPED_TRACE (c.rate);
        const ResampleRatio r = resampleRatio (c.rate, 32);
        RationalResampler rs;
        ASSERT_TRUE (rs.prepare (r, 2));
        EXPECT_EQ (rs.skip, c.skip);

        // The branches hold every up-th tap of the prototype.
        const std::vector<double> h = prototype (r);
        double worstTap = 0.0;
        for (std::uint64_t i = 0; i < r.totalTaps; ++i)
            worstTap = std::max (worstTap, std::fabs (rs.coefficients[i / r.up + (i % r.up) * r.tapsPerPhase] - h[i]));
        EXPECT_LT (worstTap, 1e-12);

        // Enough input for a hundred outputs beyond the delay; the two channels differ.
        const std::int64_t frames = std::max<std::int64_t> (300, (c.skip + 100) * std::int64_t { r.down } / r.up + 1);
        const Channels x = noise (frames, 2, c.rate);
        const auto in = pointers (x);
        const std::int64_t expected = frames48 (frames, r) - c.skip;
        Channels y (2, std::vector<float> (static_cast<std::size_t> (expected + 1)));
        float* out[] = { y[0].data(), y[1].data() };
        ASSERT_EQ (rs.process (in.data(), static_cast<std::int32_t> (frames), out, expected + 1), expected);

        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (std::int64_t i = 0; i < expected; ++i)
                worst = std::max (worst, std::fabs (y[ch][i] - directOutput (h, r, x[ch], i + c.skip)));
        EXPECT_LT (worst, 1e-6);
    }
}

TEST (RationalResampler, AThousandHertzSineKeepsItsLevelFrequencyAndTime)
{
    // 44.1 kHz first: the rate most sources come at.
    std::vector<std::uint32_t> rates { 44100 };
    for (const auto& c : servedRates)
        if (c.rate != 44100)
            rates.push_back (c.rate);

    for (const std::uint32_t rate : rates)
    {
        SCOPED_TRACE (rate);
        const ResampleRatio r = resampleRatio (rate, 32);
        RationalResampler rs;
        ASSERT_TRUE (rs.prepare (r, 1));

        const std::int64_t frames = rate / 2;   // half a second
        Channels x (1, std::vector<float> (static_cast<std::size_t> (frames)));
        for (std::int64_t i = 0; i < frames; ++i)
            x[0][i] = static_cast<float> (0.5 * std::sin (2.0 * pi * 1000.0 * static_cast<double> (i) / rate));
        const Converted out = convert (rs, x, 1024);
        const std::vector<float>& y = out.samples[0];
        ASSERT_EQ (static_cast<std::int64_t> (y.size()), frames48 (frames, r));

        // A least-squares fit at 1 kHz over whole periods away from both ends.
        const double w = 2.0 * pi * 1000.0 / 48000.0;
        const std::size_t first = 2400, count = 48 * 400;
        double a = 0.0, b = 0.0;
        for (std::size_t k = first; k < first + count; ++k)
        {
            a += 2.0 * y[k] * std::sin (w * static_cast<double> (k)) / count;
            b += 2.0 * y[k] * std::cos (w * static_cast<double> (k)) / count;
        }
        double residual = 0.0;
        for (std::size_t k = first; k < first + count; ++k)
        {
            const double e = y[k] - a * std::sin (w * static_cast<double> (k)) - b * std::cos (w * static_cast<double> (k));
            residual += e * e / count;
        }
        EXPECT_NEAR (20.0 * std::log10 (std::hypot (a, b) / 0.5), 0.0, 0.05);
        // Anything besides the 1 kHz sine, images and aliases included, stays 85 dB below it.
        EXPECT_LT (std::sqrt (residual), 2e-5);

        // The frequency from the first and last rising zero crossings, interpolated.
        double firstCrossing = -1.0, lastCrossing = -1.0;
        int crossings = 0;
        for (std::size_t k = first; k + 1 < first + count; ++k)
            if (y[k] < 0.0f && y[k + 1] >= 0.0f)
            {
                const double t = static_cast<double> (k) + y[k] / (static_cast<double> (y[k]) - y[k + 1]);
                if (firstCrossing < 0.0)
                    firstCrossing = t;
                lastCrossing = t;
                ++crossings;
            }
        ASSERT_GT (crossings, 100);
        EXPECT_NEAR ((crossings - 1) * 48000.0 / (lastCrossing - firstCrossing), 1000.0, 0.01);

        // Aligned with the input: what is left of the filter's delay of (N − 1) / 2 upsampled
        // samples is its rounding to whole outputs, at most half a sample.
        const double leftOver = (static_cast<double> (r.totalTaps) - 1.0) / 2.0 / r.down - rs.skip;
        EXPECT_LE (std::fabs (leftOver), 0.5);
        EXPECT_NEAR (std::atan2 (-b, a) / w, leftOver, 0.01);
    }
}

TEST (RationalResampler, At96000EveryOutputUsesSixtyFourTapsAndTheFirstSixteenAreDropped)
{
    const ResampleRatio r = resampleRatio (96000, 32);
    ASSERT_EQ (r.tapsPerPhase, 64u);
    const std::vector<double> h = prototype (r);
    RationalResampler rs;
    ASSERT_TRUE (rs.prepare (r, 1));
    EXPECT_EQ (rs.skip, 16);

    // An impulse at input frame j reaches output k (counted before the drop) as tap 2k − j: each
    // output sees exactly the 64 inputs 2k − 63 .. 2k, and nothing older or newer.
    const std::int32_t frames = 200;
    const std::int64_t written = 100 - 16;
    for (std::int32_t j = 0; j < frames; ++j)
    {
        rs.reset();
        std::vector<float> x (frames, 0.0f);
        x[static_cast<std::size_t> (j)] = 1.0f;
        std::vector<float> y (static_cast<std::size_t> (written));
        const float* in[] = { x.data() };
        float* out[] = { y.data() };
        ASSERT_EQ (rs.process (in, frames, out, written), written);
        for (std::int64_t i = 0; i < written; ++i)
        {
            const std::int64_t tap = 2 * (i + 16) - j;
            if (tap >= 0 && tap < 64)
                EXPECT_NEAR (y[static_cast<std::size_t> (i)], h[static_cast<std::size_t> (tap)], 1e-7) << j << " " << i;
            else
                EXPECT_EQ (y[static_cast<std::size_t> (i)], 0.0f) << j << " " << i;
        }
        // The drop puts the response's peak where the impulse is: input j at 96 kHz is output j / 2.
        if (j >= 40 && j % 2 == 0 && j / 2 < written)
        {
            EXPECT_EQ (std::max_element (y.begin(), y.end()) - y.begin(), j / 2);
        }
    }

    // One output every second input frame, none for the 32 frames that make the dropped 16.
    rs.reset();
    const float one = 1.0f;
    const float* in[] = { &one };
    float sample = 0.0f;
    float* out[] = { &sample };
    for (std::int32_t j = 0; j < 100; ++j)
        EXPECT_EQ (rs.process (in, 1, out, 1), j >= 32 && j % 2 == 0 ? 1 : 0) << j;
}

TEST (RationalResampler, At8000SixOutputsComePerInputAndTheFirstNinetySixAreDropped)
{
    RationalResampler rs;
    ASSERT_TRUE (rs.prepare (resampleRatio (8000, 32), 2));
    EXPECT_EQ (rs.skip, 96);
    const Channels x = noise (64, 2, 8);
    float y[2][8];
    float* out[] = { y[0], y[1] };
    std::int64_t total = 0;
    for (std::int64_t j = 0; j < 64; ++j)
    {
        const float* in[] = { x[0].data() + j, x[1].data() + j };
        const std::int32_t got = rs.process (in, 1, out, 8);
        EXPECT_EQ (got, j < 16 ? 0 : 6) << j;
        total += got;
    }
    EXPECT_EQ (total, 6 * 64 - 96);
    EXPECT_EQ (rs.outputIndex, 6 * 64);
}

TEST (RationalResampler, SilenceAfterTheEndDeliversWhatTheFilterHoldsUpToTheFortyEightKilohertzLength)
{
    for (const std::uint32_t rate : { 8000u, 11025u, 22050u, 32000u, 44100u, 96000u, 192000u, 768000u })
    {
        SCOPED_TRACE (rate);
        const ResampleRatio r = resampleRatio (rate, 32);
        RationalResampler rs;
        ASSERT_TRUE (rs.prepare (r, 2));
        const std::int64_t frames = 10007;
        const Channels x = noise (frames, 2, rate + 1);
        const Converted out = convert (rs, x, 1024);

        const std::int64_t length = frames48 (frames, r);
        ASSERT_EQ (static_cast<std::int64_t> (out.samples[0].size()), length);
        EXPECT_LT (out.fromSource, length) << "the source alone leaves the delay's samples in the filter";
        EXPECT_TRUE (out.withinBlocks);

        // The tail is the filter's hold, the conversion of the source followed by silence.
        const std::vector<double> h = prototype (r);
        double worst = 0.0;
        for (int c = 0; c < 2; ++c)
            for (std::int64_t i = out.fromSource; i < length; ++i)
                worst = std::max (worst, std::fabs (out.samples[c][i] - directOutput (h, r, x[c], i + rs.skip)));
        EXPECT_LT (worst, 1e-6);

        // The length reached, nothing more is asked for and nothing written.
        float sample[2] = { 7.0f, 7.0f };
        float* to[] = { &sample[0], &sample[1] };
        EXPECT_EQ (rs.process (nullptr, 1024, to, 0), 0);
        EXPECT_EQ (sample[0], 7.0f);
    }
}

TEST (RationalResampler, ChunkedAndWholeInputGiveTheSameSamples)
{
    for (const std::uint32_t rate : { 8000u, 11025u, 44100u, 88200u, 96000u, 384000u })
    {
        SCOPED_TRACE (rate);
        const ResampleRatio r = resampleRatio (rate, 32);
        const Channels x = musicLike (30011, 2);
        RationalResampler whole, chunked;
        ASSERT_TRUE (whole.prepare (r, 2));
        ASSERT_TRUE (chunked.prepare (r, 2));

        const Converted a = convert (whole, x, 1 << 30);
        EXPECT_LE (a.calls, 2);

        // Odd chunk sizes from 1 to 1024, with every block sized as the grader sizes its own.
        std::vector<std::vector<float>> b (2);
        const std::int64_t frames = 30011, length = frames48 (frames, r);
        const std::int32_t sizes[] = { 1, 1024, 7, 333, 2, 1000, 64, 1023 };
        const std::int64_t capacity = std::int64_t { r.up } * 1024 / r.down + 2;
        std::vector<float> block0 (static_cast<std::size_t> (capacity)), block1 (static_cast<std::size_t> (capacity));
        float* out[] = { block0.data(), block1.data() };
        std::int64_t used = 0, rendered = 0;
        for (int call = 0; rendered < length && call < 100000; ++call)
        {
            const std::int32_t n = sizes[call % 8];
            const std::int32_t take = static_cast<std::int32_t> (std::min<std::int64_t> (n, frames - used));
            const auto in = pointers (x, used);
            const std::int32_t got = take > 0 ? chunked.process (in.data(), take, out, length - rendered)
                                              : chunked.process (nullptr, n, out, length - rendered);
            ASSERT_LE (got, capacity);
            used += std::max (take, 0);
            rendered += got;
            b[0].insert (b[0].end(), block0.begin(), block0.begin() + got);
            b[1].insert (b[1].end(), block1.begin(), block1.begin() + got);
        }

        ASSERT_EQ (static_cast<std::int64_t> (a.samples[0].size()), length);
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ (b[c].size(), a.samples[c].size());
            EXPECT_EQ (std::memcmp (b[c].data(), a.samples[c].data(), b[c].size() * sizeof (float)), 0) << "channel " << c;
        }
    }
}

TEST (RationalResampler, ResetStartsAgainAsIfJustPrepared)
{
    const ResampleRatio r = resampleRatio (44100, 32);
    const Channels x = musicLike (5000, 1);
    RationalResampler fresh, reused;
    ASSERT_TRUE (fresh.prepare (r, 1));
    ASSERT_TRUE (reused.prepare (r, 1));

    const Channels other = noise (3001, 1, 3);
    (void) convert (reused, other, 1024);
    reused.reset();
    EXPECT_EQ (reused.pos, 0);
    EXPECT_EQ (reused.inputCount, 0);
    EXPECT_EQ (reused.outputIndex, 0);

    const Converted a = convert (fresh, x, 1024);
    const Converted b = convert (reused, x, 1024);
    ASSERT_EQ (a.samples[0].size(), b.samples[0].size());
    EXPECT_EQ (std::memcmp (a.samples[0].data(), b.samples[0].data(), a.samples[0].size() * sizeof (float)), 0);
}

TEST (RationalResampler, SamplesBeyondTheMostAskedForAreDropped)
{
    const ResampleRatio r = resampleRatio (8000, 32);
    const Channels x = noise (40, 1, 5);
    RationalResampler all, limited;
    ASSERT_TRUE (all.prepare (r, 1));
    ASSERT_TRUE (limited.prepare (r, 1));

    std::vector<float> full (400), part (400);
    const auto in = pointers (x);
    float* whole[] = { full.data() };
    ASSERT_EQ (all.process (in.data(), 40, whole, 400), 240 - 96);

    // 20 frames give 24 samples after the drop; 10 are asked for, the other 14 are gone.
    float* out[] = { part.data() };
    ASSERT_EQ (limited.process (in.data(), 20, out, 10), 10);
    const auto rest = pointers (x, 20);
    float* later[] = { part.data() + 10 };
    ASSERT_EQ (limited.process (rest.data(), 20, later, 400), 120);
    EXPECT_EQ (std::memcmp (part.data(), full.data(), 10 * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (part.data() + 10, full.data() + 24, 120 * sizeof (float)), 0);

    // Nothing asked for: the frames are still taken and their samples dropped.
    RationalResampler none;
    ASSERT_TRUE (none.prepare (r, 1));
    EXPECT_EQ (none.process (in.data(), 40, nullptr, 0), 0);
    EXPECT_EQ (none.inputCount, 40);
    EXPECT_EQ (none.outputIndex, 240);
}

TEST (RationalResampler, RefusedRatiosChannelsAndCalls)
{
    RationalResampler rs;
    const float sample = 0.25f;
    const float* in[] = { &sample, &sample };
    float a = 0.0f, b = 0.0f;
    float* out[] = { &a, &b };
    EXPECT_FALSE (rs.isPrepared());
    EXPECT_EQ (rs.process (in, 1, out, 1), 0);

    ResampleRatio inconsistent = resampleRatio (44100, 32);
    inconsistent.totalTaps += 1;
    ResampleRatio zeroUp = resampleRatio (96000, 32);
    zeroUp.up = 0;
    zeroUp.totalTaps = 0;
    ResampleRatio tooLong = resampleRatio (96000, 32);
    tooLong.tapsPerPhase = 1u << 23;
    tooLong.totalTaps = 1u << 23;
    const struct
    {
        ResampleRatio ratio;
        std::int32_t channels;
    } refused[] = {
        { resampleRatio (44101, 32), 1 }, { resampleRatio (7999, 32), 1 }, { resampleRatio (44100, 7), 2 },
        { resampleRatio (44100, 257), 2 }, { resampleRatio (44100, 32), 0 }, { resampleRatio (44100, 32), 3 },
        { resampleRatio (44100, 32), -1 }, { inconsistent, 1 }, { zeroUp, 1 }, { tooLong, 1 },
    };
    for (const auto& c : refused)
    {
        ASSERT_TRUE (rs.prepare (resampleRatio (96000, 32), 2));
        EXPECT_FALSE (rs.prepare (c.ratio, c.channels));
        EXPECT_FALSE (rs.isPrepared());
        EXPECT_EQ (rs.process (in, 1, out, 1), 0);
        EXPECT_EQ (rs.inputCount, 0);
    }

    // Odd calls take nothing.
    ASSERT_TRUE (rs.prepare (resampleRatio (8000, 32), 2));
    const float* missingInput[] = { &sample, nullptr };
    float* missingOutput[] = { &a, nullptr };
    EXPECT_EQ (rs.process (in, -1, out, 1), 0);
    EXPECT_EQ (rs.process (missingInput, 1, out, 1), 0);
    EXPECT_EQ (rs.process (in, 1, missingOutput, 1), 0);
    EXPECT_EQ (rs.process (in, 1, nullptr, 1), 0);
    EXPECT_EQ (rs.inputCount, 0);
    EXPECT_EQ (rs.outputIndex, 0);
    EXPECT_EQ (rs.process (in, 0, out, 1), 0);

    // A later preparation with another ratio serves it.
    ASSERT_TRUE (rs.prepare (resampleRatio (32000, 32), 1));
    EXPECT_EQ (rs.skip, 24);
    EXPECT_EQ (rs.channels, 1);
}

TEST (RationalResampler, StartedAheadOfASegmentItGivesTheBitsOfOneFedFromTheStart)
{
    // Rates up and down: a resampler started at frame n − (taps − 1) and fed those
    // frames silently writes, from frame n on, the outputs of one fed every frame.
    for (const std::uint32_t rate : { 44100u, 96000u, 22050u, 8000u })
    {
        SCOPED_TRACE (rate);
        const ResampleRatio r = resampleRatio (rate, 32);
        ASSERT_EQ (r.valid, 1);
        const std::int64_t frames = 20000;
        const Channels x = noise (frames, 2, static_cast<int> (rate));
        const auto in = pointers (x);
        RationalResampler whole;
        ASSERT_TRUE (whole.prepare (r, 2));
        const std::int64_t all = frames48 (frames, r) - whole.skip;
        Channels y (2, std::vector<float> (static_cast<std::size_t> (all)));
        float* out[] = { y[0].data(), y[1].data() };
        ASSERT_EQ (whole.process (in.data(), static_cast<std::int32_t> (frames), out, all), all);

        for (const std::int64_t n : { std::int64_t { 7001 }, std::int64_t { 12345 } })
        {
            const std::int64_t taps = r.tapsPerPhase;
            RationalResampler part;
            ASSERT_TRUE (part.prepare (r, 2));
            part.startAt (n - (taps - 1));
            const float* ahead[] = { x[0].data() + n - (taps - 1), x[1].data() + n - (taps - 1) };
            EXPECT_EQ (part.process (ahead, static_cast<std::int32_t> (taps - 1), nullptr, 0), 0);
            const std::int64_t first = (n * r.up + r.down - 1) / r.down - whole.skip;
            const std::int64_t count = all - first;
            Channels z (2, std::vector<float> (static_cast<std::size_t> (count)));
            float* partOut[] = { z[0].data(), z[1].data() };
            const float* rest[] = { x[0].data() + n, x[1].data() + n };
            ASSERT_EQ (part.process (rest, static_cast<std::int32_t> (frames - n), partOut, count), count) << n;
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (std::memcmp (z[(size_t) ch].data(), y[(size_t) ch].data() + first, sizeof (float) * (size_t) count), 0) << n;
        }
    }
}
