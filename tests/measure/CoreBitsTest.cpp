// Built twice: into the measure tests at the release optimisation level, and with the core's
// sources recompiled at -O0. Both must give the stored hash, so that a compiler or flag change
// that moves a single bit of the core's numbers fails.
#include "core/analysis/LinkwitzRileyCrossover.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/LoudnessTraces.h"
#include "core/measure/PeakLimiter.h"
#include "core/measure/TruePeakMeter.h"
#include "core/numeric/DeterministicTan.h"
#include "core/numeric/HalfbandCascade.h"
#include "core/numeric/KWeightingDesign.h"
#include "core/numeric/PolyphaseResampler.h"
#include "core/numeric/PortableMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
// Tells the last test that the C library offers a header to ask which processor features it uses.
// Elsewhere that test is skipped.
#define BRIMVALE_GLIBC_CPU_FEATURES 1
#endif

using namespace vantrel::session;

namespace
{
// A 64-bit FNV-1a hash over the raw bytes of the numbers. Each step depends on the state before
// it, so the order of the add calls is part of the result: moving, adding or removing one changes
// the stored hashes even if the core's numbers stay the same.
struct Fnv1a
{
    std::uint64_t h = 0xcbf29ce484222325ull;

    void bytes (const void* data, size_t n)
    {
        const auto* p = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < n; ++i)
        {
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }
    // Bytes are compared, not values: 0.0 and -0.0 are equal as numbers but hash differently. A
    // float adds four bytes and a double eight, so changing the type of a field also changes the
    // hash.
    void add (double d) { bytes (&d, sizeof d); }
    void add (float f) { bytes (&f, sizeof f); }
    // The length is not hashed, just the contents.
    void add (const std::vector<float>& v) { bytes (v.data(), v.size() * sizeof (float)); }
    void add (std::int64_t i) { bytes (&i, sizeof i); }
    void add (const OptionalReading& r)
    {
        // Packs the flag above the low eight bits that hold the reason: a valid reading with
        // reason 0 adds 256, an invalid one with reason 3 adds 3. The value follows only when it
        // is valid, so whatever an invalid reading still holds cannot disturb the hash.
        add (static_cast<std::int64_t> (r.valid * 256 + static_cast<std::uint8_t> (r.reason)));
        if (r.valid != 0)
            add (r.value);
    }
};

// Deterministic noise that needs no library maths.
std::vector<float> noise (int frames, std::uint32_t seed)
{
    std::vector<float> v (static_cast<size_t> (frames));
    for (auto& x : v)
    {
        // Unsigned arithmetic wraps at 2^32 by definition, so the sequence is the same everywhere.
        // Read as signed and divided by 2^31, it covers -1 to 1: seed 7 first becomes 1025555898,
        // which gives about 0.4776.
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float> (static_cast<std::int32_t> (seed) / 2147483648.0);
    }
    return v;
}

std::uint64_t portableFunctionsHash()
{
    Fnv1a f;
    // 8001 points with x from about -494 to 494. The factors below scale x for each function: the
    // exponent of portableExp2 stays within about 123.5 either way and that of portableExp10
    // within about 34.6, so no result overflows a double.
    for (int i = -4000; i <= 4000; ++i)
    {
        const double x = i * 0.123456789;
        f.add (portableExp2 (x * 0.25));
        // The small offsets here and on the next line matter at i = 0, where the logarithm would
        // otherwise get a zero.
        f.add (portableLog2 (std::fabs (x) + 1e-3));
        f.add (portableLog10 (std::fabs (x) * 1e5 + 1e-300));
        f.add (portableExp10 (x * 0.07));
        // The base is at least 0.5, so a negative exponent never meets a zero base and a
        // fractional one never a negative base.
        f.add (portablePow (std::fabs (x) + 0.5, x * 0.01));
        f.add (portableSin (x));
        f.add (portableCos (x * 3.0));
        f.add (portableTanh (static_cast<float> (x * 0.02)));
    }
    return f.h;
}

std::uint64_t oversamplersHash()
{
    Fnv1a f;
    const auto signal = noise (2000, 7);
    const float* in[] = { signal.data() };

    // The upsampled signal is hashed and then fed back down, so a changed bit in the first
    // direction can also reach the second.
    PolyphaseResampler r;
    r.prepare (4, 32, 1);
    f.add (r.prototype);
    std::vector<float> up (signal.size() * 4), down (signal.size());
    float* ups[] = { up.data() };
    r.upsample (in, 1, static_cast<int> (signal.size()), ups);
    f.add (up);
    const float* upIn[] = { up.data() };
    float* downs[] = { down.data() };
    r.downsample (upIn, 1, static_cast<int> (signal.size()), downs);
    f.add (down);

    // A new cascade for each pair, so no filter state passes from one to the next. At factor 64
    // the 2000 input samples become 128000.
    for (auto [rate, factor] : { std::pair { 44100.0, 8 }, std::pair { 96000.0, 4 }, std::pair { 48000.0, 64 } })
    {
        OversamplerPlan plan;
        planOversampler (rate, factor, plan);
        HalfbandCascade cascade;
        cascade.prepare (plan, 1);
        f.add (cascade.coefficients);
        std::vector<float> cup (signal.size() * static_cast<size_t> (factor)), cdown (signal.size());
        float* cups[] = { cup.data() };
        cascade.upsample (in, 1, static_cast<int> (signal.size()), cups);
        f.add (cup);
        const float* cupIn[] = { cup.data() };
        float* cdowns[] = { cdown.data() };
        cascade.downsample (cupIn, 1, static_cast<int> (signal.size()), cdowns);
        f.add (cdown);
    }

    TruePeakMeter meter;
    meter.prepare (44100.0, 512, 1);
    // 2000 samples make three blocks of 512 and a last one of 464. The meter was prepared for 512,
    // so no block may be longer.
    for (size_t start = 0; start < signal.size(); start += 512)
    {
        const float* block[] = { signal.data() + start };
        meter.process (block, 1, static_cast<int> (std::min<size_t> (512, signal.size() - start)));
        f.add (meter.lastBlockPeak());
    }
    meter.updateMax();
    f.add (meter.truePeakMax());
    return f.h;
}

// A tone from the core's own sine, so the signal is the same bits in both builds.
std::vector<float> tone (int frames, double step, double amplitude)
{
    std::vector<float> v (static_cast<size_t> (frames));
    // `step` is in radians per sample; 0.0713 at 44100 Hz is about 500 Hz. The phase is multiplied
    // out for each sample instead of being summed up, so rounding errors do not accumulate over
    // the signal.
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t> (i)] = static_cast<float> (amplitude * portableSin (step * i));
    return v;
}

void addSummary (Fnv1a& f, const TracesSummary& s)
{
    // Goes through the channels in use, not the whole array. The readings are added through the
    // overload for optional values, so the reason why one is missing counts as well.
    for (int c = 0; c < s.channels; ++c)
    {
        const auto& r = s.channel[c];
        for (const auto* o : { &r.dcOffset, &r.samplePeak, &r.rms, &r.crestFactorDb, &r.infraLowFraction, &r.lastSample, &r.lastSignalSample })
            f.add (*o);
        f.add (r.finiteSamples);
        f.add (r.nonFiniteSamples);
    }
    for (const auto* o : { &s.samplePeak, &s.rms, &s.crestFactorDb, &s.infraLowFraction, &s.programmeMeanSquare, &s.tailEnergyRatio,
                           &s.stereoBalanceDb, &s.stereoCorrelation, &s.stereoSideToMidRatio, &s.integratedLufs, &s.truePeakDbtp,
                           &s.plrDb, &s.lraLu, &s.shortTermP10, &s.shortTermP50, &s.shortTermP95, &s.shortTermSpreadLu })
        f.add (*o);
    // The list needs one common type for all its entries; a field of another type would not
    // compile here.
    for (auto n : { s.programmeSpanSamples, s.programmeSpanFinite, s.leadingSilenceSamples, s.trailingSilenceSamples,
                    s.leadingDigitalSilenceSamples, s.trailingDigitalSilenceSamples, s.silenceEdges, s.tailWindowFinite,
                    s.stereoFrames, s.stereoBitIdenticalFrames, s.stereoValueEqualFrames, s.shortTermObservations,
                    s.shortTermGatedObservations, s.uncoveredSubHopSamples, s.nonFiniteInputSamples, s.nonFiniteIntermediates })
        f.add (n);
}

std::uint64_t coreMeterHash()
{
    Fnv1a f;
    // Arguments up to about 37 rad either way cross many periods of the tangent, so the reduction
    // of large arguments is covered as well as the core range.
    for (int i = -3000; i <= 3000; ++i)
        f.add (deterministicTan (i * 0.0123456789));
    for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 })
    {
        tamblet::KWeightingFilter k;
        kWeightingDesign (k, rate);
        for (double c : { k.preB0, k.preB1, k.preB2, k.preA1, k.preA2, k.hpA1, k.hpA2 })
            f.add (c);

        LinkwitzRileyCrossover x;
        x.prepare (rate, 1);
        x.setFrequency (30.0f);
        f.add (x.low1.a1);
        f.add (x.high2.a3);
    }

    // The meter over noise, a tone and a NaN, fed in uneven blocks.
    const int frames = 44100 * 5;
    auto left = noise (frames, 11);
    const auto right = tone (frames, 0.0713, 0.6);
    // At 44100 Hz a hop is 441 frames, so this sample falls into hop 158, counted from 0.
    left[70000] = std::numeric_limits<float>::quiet_NaN();
    CoreLoudnessMeter meter;
    meter.prepare (44100.0, 2, frames);
    // The block sizes run 1, 8, 57, 400, 2801, 1602 and so on, never above 3001, so hop ends fall
    // at changing places inside the blocks. `at` moves on by the size just used before the next
    // size is worked out, and `count` trims the last block.
    for (int at = 0, n = 1; at < frames; at += n, n = n * 7 % 3001 + 1)
    {
        const int count = std::min (n, frames - at);
        const float* block[] = { left.data() + at, right.data() + at };
        meter.process (block, 2, count);
    }
    // Five seconds are 500 hops but the ring keeps 300, so the hop with the NaN has been
    // overwritten by now. Its effect is caught by the stored momentary and short-term values and
    // by the count of non-finite hops.
    for (double v : meter.history.values)
        f.add (v);
    for (int i = 0; i < meter.momentaryCount; ++i)
        f.add (meter.momentary.data[i]);
    for (int i = 0; i < meter.shortTermCount; ++i)
        f.add (meter.shortTerm.data[i]);
    f.add (static_cast<std::int64_t> (meter.nonFiniteHops));

    // The traces over a tone between silences, then over noise with a NaN.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<float> a (static_cast<size_t> (frames), 0.0f), b (static_cast<size_t> (frames), 0.0f);
        const auto t1 = tone (frames, 0.0411, 0.3);
        const auto t2 = noise (frames, 5);
        // The first 20000 and the last 30000 frames stay exact zeros, which gives the silence
        // counts something to find. The added 0.01 gives the first channel a DC offset; in the
        // first pass the second channel is an inverted, halved copy of the tone.
        for (int i = 20000; i < frames - 30000; ++i)
        {
            a[static_cast<size_t> (i)] = t1[static_cast<size_t> (i)] + 0.01f;
            b[static_cast<size_t> (i)] = pass == 0 ? t1[static_cast<size_t> (i)] * -0.5f : t2[static_cast<size_t> (i)] * 0.2f;
        }
        // Frame 100000 lies inside the sounding part, so the infinity meets running filters and
        // not silence.
        if (pass == 1)
            b[100000] = std::numeric_limits<float>::infinity();
        auto traces = std::make_unique<LoudnessTraces>();
        traces->settings.durationSeconds = frames / 44100.0;
        traces->prepare (44100.0, 1024, 2);
        const float* channels[] = { a.data(), b.data() };
        // The channel pointers stay at the start of the signal and the position is passed along,
        // unlike the meter above, which gets pointers moved on to the block.
        for (int at = 0; at < frames; at += 1024)
            traces->process (channels, 2, at, std::min (1024, frames - at));
        // The gating works in portions and returns false until it is done. The summary is hashed
        // after that.
        while (! gatedLoudness (*traces, 1024)) {}
        addSummary (f, traces->summary);
    }
    return f.h;
}

// Sums of sines 6 dB over a -1 dB ceiling, through both oversamplers, with a soft-knee peak cut
// and the slow release path; halfway the ceiling is lowered, so it glides and the threshold
// follows.
std::uint64_t limiterHash()
{
    Fnv1a f;
    struct Layout
    {
        double rate;
        int useCascade;
    };
    for (const auto layout : { Layout { 44100.0, 0 }, Layout { 48000.0, 1 } })
    {
        const int frames = 4000;
        // The two amplitudes add up to at most 1.78, about 5 dB above full scale and so 6 dB above
        // the first ceiling of -1 dB.
        auto left = tone (frames, 0.0713, 1.1), right = tone (frames, 0.0297, 1.1);
        const auto overtone = tone (frames, 0.311, 0.68);
        for (int i = 0; i < frames; ++i)
        {
            // Added on the left and subtracted on the right, so the peaks of the two channels fall
            // at different times.
            left[static_cast<size_t> (i)] += overtone[static_cast<size_t> (i)];
            right[static_cast<size_t> (i)] -= overtone[static_cast<size_t> (i)];
        }

        LimiterLayout l;
        l.lookaheadMs = 1.5;
        l.useCascade = layout.useCascade;
        PeakLimiter limiter;
        // A refused call returns 0, which differs from the stored hash, so the test fails instead
        // of hashing half a run.
        if (! limiter.prepare (layout.rate, 512, 2, l))
            return 0;
        LimiterSettings s;
        s.ceilingDb = -1.0;
        s.releaseMs = 20.0;
        s.dualRelease = true;
        s.slowReleaseMs = 60.0;
        s.peakCut = true;
        s.cutHeadroomDb = 1.5;
        s.kneeDb = 0.5;
        limiter.configure (s);

        // Four trace values per frame for blocks of up to 512 frames. The block sizes below run 1,
        // 6, 31, 156, 272 and so on and never pass 509, so they fit both the traces and the
        // prepared limiter.
        std::vector<float> gain (512 * 4), peak (512 * 4), cut (512 * 4);
        LimiterTraces traces { gain.data(), peak.data(), static_cast<std::int64_t> (gain.size()), cut.data() };
        for (int at = 0, n = 1; at < frames; at += n, n = n * 5 % 509 + 1)
        {
            // Lowers the ceiling once, at the first block that starts in the second half.
            // Afterwards the ceiling is no longer -1.0 and the condition stays false.
            if (at >= frames / 2 && s.ceilingDb == -1.0)
            {
                s.ceilingDb = -2.5;
                limiter.configure (s);
            }
            const int count = std::min (n, frames - at);
            // The limiter works in place, so `left` and `right` hold its output when they are
            // hashed after the loop.
            float* block[] = { left.data() + at, right.data() + at };
            if (! limiter.process (block, 2, count, traces))
                return 0;
            // Hashes just the part this block filled; behind it may be values from an earlier,
            // longer block.
            for (auto* trace : { &gain, &peak, &cut })
                f.bytes (trace->data(), static_cast<size_t> (count) * 4 * sizeof (float));
        }
        f.add (left);
        f.add (right);
        const auto& st = limiter.statistics();
        for (auto n : { st.cutFrames, st.examinedFrames, st.cutRuns, st.longestRun })
            f.add (n);
        f.add (st.maxCutDb);
        f.bytes (st.cutHistogram, sizeof st.cutHistogram);
        f.add (limiter.maximumPeak());
        f.add (limiter.currentCeilingDb());
        float coefficient = 0.0f;
        double effectiveMs = 0.0;
        limiter.releaseCoefficient (35.0, coefficient, effectiveMs);
        f.add (coefficient);
        f.add (effectiveMs);
    }
    return f.h;
}
} // namespace

TEST (CoreBits, PortableFunctionsMatchTheStoredHash)
{
    // One number stands for the whole group: a mismatch shows that some bit moved, not where. A
    // change to the inputs above, such as a seed or a range, needs a new number too.
    EXPECT_EQ (portableFunctionsHash(), 8056953165918479056ull);
}

TEST (CoreBits, OversamplersAndTruePeakMatchTheStoredHash)
{
    EXPECT_EQ (oversamplersHash(), 15148177885171717110ull);
}

TEST (CoreBits, CoreMeterMatchesTheStoredHash)
{
    EXPECT_EQ (coreMeterHash(), 4265154422906402126ull);
}

TEST (CoreBits, LimiterMatchesTheStoredHash)
{
    EXPECT_EQ (limiterHash(), 1035969207184660252ull);
}

// The run with the C library's FMA, AVX2 and AVX variants switched off checks that they really
// are off: a tunable name the library does not know is ignored without a word.
TEST (CoreBits, MathLibraryVariantsAreOffWhereAsked)
{
    // Being set is what counts; the content of the variable is not read.
    if (std::getenv ("BRIMVALE_BITS_WITHOUT_FMA") == nullptr)
        GTEST_SKIP() << "only in the run without FMA";
#ifdef BRIMVALE_GLIBC_CPU_FEATURES
    // Asks what the C library actually uses, not what the processor could do.
    EXPECT_FALSE (CPU_FEATURE_ACTIVE (FMA));
    EXPECT_FALSE (CPU_FEATURE_ACTIVE (AVX2));
    EXPECT_FALSE (CPU_FEATURE_ACTIVE (AVX));
#else
    GTEST_SKIP() << "no way to ask the C library";
#endif
}
