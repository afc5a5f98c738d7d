/*
 * Checks the dither that brings float samples onto the grid of a bit depth, along with the
 * starting values of the wave shaper. The signal tests take a record from preparedDither, which
 * applies the settings and then prepares it, and pass planar channel pointers to ditherBlock,
 * which rewrites the samples in place. Error history, silence count and generator position carry
 * over from one block to the next, so the order of calls within a test matters. quietSineError and
 * errorSpectrum turn the added error into LSB units and a spectrum that can be held against
 * theory.
 */
#include "core/chain/LimiterChain.h"
#include "core/engine/Dither.h"
#include "core/engine/WaveShaper.h"
#include "core/tuning/sections/EngineTuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace vantrel::session;

TEST (Dither, GeneratorStateIsPcg32PublishedDefault)
{
    // The initial state of the PCG32 reference generator (pcg32_random_t's static initialiser).
    const Dither d;
    // Compared exactly, since the noise follows from the seed: another default would change the
    // samples of every dithered output that keeps it.
    EXPECT_EQ (d.settings.seed, 0x853c49e6748fea9bull);
}

TEST (Dither, DefaultSetAndItsPreparedValues)
{
    // The derived values (scale, step, code range, taps) already match the default settings here,
    // though neither set nor prepare has run and ready is still 0.
    const Dither d;
    EXPECT_EQ (d.ready, 0);
    EXPECT_EQ (d.rate, 48000.0);
    EXPECT_EQ (d.channels, 2);
    EXPECT_EQ (d.settings.bits, 24);
    EXPECT_EQ (d.settings.shaping, 1);
    EXPECT_EQ (d.settings.autoBlank, 1);
    EXPECT_EQ (d.settings.autoBlankSamples, 4096);

    // 24 bits give 2^23 codes on each side of zero, the highest one short of full scale.
    EXPECT_EQ (d.bits, 24);
    // Scale and step are reciprocal powers of two, 8388608 and 1 / 8388608, so a double holds both
    // exactly and they can be compared without a tolerance.
    EXPECT_EQ (d.scale, std::ldexp (1.0, 23));
    EXPECT_EQ (d.step, std::ldexp (1.0, -23));
    EXPECT_EQ (d.lowestCode, -8388608);
    EXPECT_EQ (d.highestCode, 8388607);
    EXPECT_EQ (d.taps, 2);
    // These two weights are the feedback part of the error filter 1 - 1.5 z^-1 + 0.5 z^-2, whose
    // curve TwoTapShaperFollowsItsFilterCurve measures.
    EXPECT_EQ (d.coefficients[0], 1.5);
    EXPECT_EQ (d.coefficients[1], -0.5);
    // There is room for nine weights, the length of the longest shaper; in the default set those
    // past the two taps are zero.
    for (int k = 2; k < 9; ++k)
        EXPECT_EQ (d.coefficients[(size_t) k], 0.0);
    EXPECT_EQ (d.autoBlank, 1);
    EXPECT_EQ (d.autoBlankSamples, 4096);

    // A history that did not start at zero would shape the first samples with errors that were
    // never made.
    for (const auto& c : d.channelStates)
    {
        EXPECT_EQ (c.silentRun, 0);
        for (double e : c.errors)
            EXPECT_EQ (e, 0.0);
    }
}

TEST (WaveShaper, DefaultsBeforePreparation)
{
    const WaveShaper s;
    EXPECT_EQ (s.settings.curve, 0);
    EXPECT_EQ (s.settings.liftDb, 3.0f);
    EXPECT_EQ (s.settings.bias, 0.0f);
    EXPECT_EQ (s.settings.mix, 1.0f);
    EXPECT_EQ (s.settings.autoComp, 0.5f);
    EXPECT_EQ (s.settings.dcBlockHz, 10.0f);

    // A fresh curve is tanh at drive 1, normalised by its peak tanh (1).
    EXPECT_EQ (s.curve.k, 1.0f);
    // The first check pins the stored float, the second ties it to its formula: tanh (1) =
    // 0.761594 and 1 / 0.761594 = 1.313035.
    EXPECT_EQ (s.curve.norm, 1.3130352f);
    EXPECT_NEAR (s.curve.norm, 1.0 / std::tanh (1.0), 1e-6);

    // Gains of 1 and a factor of 1 are neutral, and the buffers below stay null as long as
    // prepared is 0.
    EXPECT_EQ (s.makeup, 1.0f);
    EXPECT_EQ (s.mix, 1.0f);
    EXPECT_EQ (s.outputGain, 1.0f);
    EXPECT_EQ (s.factor, 1);
    EXPECT_EQ (s.rampMs, 30.0);
    EXPECT_EQ (s.prepared, 0);
    EXPECT_EQ (s.preEmphasis[0], 1.0f);
    EXPECT_EQ (s.deEmphasis[0], 1.0f);
    EXPECT_EQ (s.oversampled, nullptr);
    EXPECT_EQ (s.dryDelays, nullptr);
}

TEST (Dither, DefaultSeedIsTheBuiltInTuningsSeed)
{
    const Dither d;
    // The default seed is written down twice, in the settings type and in the tuning document, so
    // a change to one needs the same change to the other.
    EXPECT_EQ (d.settings.seed, readDitherSeed (engineTuning()->tuning.child ("dither").child ("seed")));
}

namespace
{
constexpr double pi = 3.14159265358979323846;

// Auto-blank is off unless a test asks for it, so that silent input still shows its noise. The
// seed stays at its default, which makes two records with equal arguments produce equal noise. A
// refused prepare is reported with EXPECT because ASSERT cannot be used in a function that returns
// a value; the record is returned all the same.
Dither preparedDither (int bits, int shaping, int channels = 1, int autoBlank = 0, int autoBlankSamples = 4096)
{
    Dither d;
    DitherSettings s;
    s.bits = bits;
    s.shaping = shaping;
    s.autoBlank = static_cast<std::uint8_t> (autoBlank);
    s.autoBlankSamples = autoBlankSamples;
    d.set (s);
    EXPECT_TRUE (d.prepare (48000.0, channels));
    return d;
}

/** Mean power (LSB^2) of the error e around bin frequencies, by averaged Hann-windowed
    periodograms of 240 samples: one value per bin m (m x 200 Hz at 48 kHz). */
std::vector<double> errorSpectrum (const std::vector<double>& e, int firstBin, int lastBin)
{
    constexpr int n = 240;
    std::vector<double> window (n), power ((size_t) (lastBin - firstBin + 1), 0.0);
    double windowPower = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // A periodic Hann window, divided by n and not n - 1; its squares sum to 3n / 8 = 90.
        // Dividing each periodogram by that sum makes white noise of power P read P in each bin.
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * i / n);
        windowPower += window[(size_t) i] * window[(size_t) i];
    }
    std::vector<double> cosines (n), sines (n);
    for (int i = 0; i < n; ++i)
    {
        cosines[(size_t) i] = std::cos (2.0 * pi * i / n);
        sines[(size_t) i] = std::sin (2.0 * pi * i / n);
    }
    // Samples past the last whole segment are left out. The input must hold at least 240 samples,
    // as the mean below divides by the segment count; 480000 samples give 2000 segments.
    const int segments = (int) e.size() / n;
    std::vector<double> v ((size_t) n);
    for (int s = 0; s < segments; ++s)
    {
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = window[(size_t) i] * e[(size_t) (s * n + i)];
        for (int m = firstBin; m <= lastBin; ++m)
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < n; ++i)
            {
                // The tables hold one period, so the phase wraps at n: m = 115 and i = 239 give
                // 27485, which is entry 125.
                const auto phase = (size_t) ((m * i) % n);
                re += v[(size_t) i] * cosines[phase];
                im -= v[(size_t) i] * sines[phase];
            }
            power[(size_t) (m - firstBin)] += (re * re + im * im) / windowPower;
        }
    }
    // The mean over 2000 segments brings the scatter of a bin down to about 2 percent, or 0.1 dB,
    // well inside the 1 dB the callers allow.
    for (double& p : power)
        p /= segments;
    return power;
}

/** The error (output - input) in LSB of a quiet 16-bit dithered sine. */
std::vector<double> quietSineError (int shaping, int frames)
{
    Dither d = preparedDither (16, shaping);
    std::vector<float> x ((size_t) frames);
    // The amplitude is 0.003 x 32768 = 98 LSB, far from the ends of the code range, so no clipping
    // enters the error. 997 shares no factor with 48000, so the sine repeats only after 48000
    // samples and its rounding errors form no short pattern.
    for (int i = 0; i < frames; ++i)
        x[(size_t) i] = (float) (0.003 * std::sin (2.0 * pi * 997.0 * i / 48000.0));
    // ditherBlock works in place, so the input is kept aside to be subtracted afterwards.
    std::vector<float> y = x;
    // The state in d runs on across the blocks. The last block is the rest: 480000 frames are 117
    // blocks of 4096 and one of 768.
    for (int offset = 0; offset < frames; offset += 4096)
    {
        float* ch[] = { y.data() + offset };
        EXPECT_TRUE (ditherBlock (d, ch, 1, std::min (4096, frames - offset)));
    }
    std::vector<double> e ((size_t) frames);
    // One 16-bit step is 1 / 32768 of full scale, so the factor turns the difference into steps.
    for (int i = 0; i < frames; ++i)
        e[(size_t) i] = ((double) y[(size_t) i] - (double) x[(size_t) i]) * 32768.0;
    return e;
}
} // namespace

TEST (Dither, DefaultRecordPreparedFromItsOwnSet)
{
    // prepare without an earlier set works from the default settings and arrives at the same
    // values the record was constructed with.
    Dither d;
    ASSERT_TRUE (d.prepare (48000.0, 2));
    EXPECT_EQ (d.ready, 1);
    EXPECT_EQ (d.scale, 8388608.0);
    EXPECT_EQ (d.step, std::ldexp (1.0, -23));
    EXPECT_EQ (d.lowestCode, -8388608);
    EXPECT_EQ (d.highestCode, 8388607);
    EXPECT_EQ (d.taps, 2);
    EXPECT_EQ (d.autoBlankSamples, 4096);
}

TEST (Dither, PrepareAndBlockRefusals)
{
    Dither d;
    // Channel counts of 0 and 17 are refused, and a refusal leaves the record not ready.
    EXPECT_FALSE (d.prepare (48000.0, 0));
    EXPECT_FALSE (d.prepare (48000.0, 17));
    EXPECT_EQ (d.ready, 0);
    float x[4] { 0.1f, 0.2f, 0.3f, 0.4f };
    // Both entries point to the same samples, just so that a two-channel call has two pointers to
    // pass.
    float* ch[] = { x, x };
    EXPECT_FALSE (ditherBlock (d, ch, 1, 4)); // not ready
    // A rate of 0 is not refused: prepare falls back to 48000. The record now serves one channel,
    // which is why the two-channel call below is turned down.
    ASSERT_TRUE (d.prepare (0.0, 1));
    EXPECT_EQ (d.rate, 48000.0);
    EXPECT_FALSE (ditherBlock (d, ch, 2, 4));
    EXPECT_FALSE (ditherBlock (d, ch, -1, 4));
    EXPECT_FALSE (ditherBlock (d, ch, 1, -1));
    // A refused call leaves the samples as they were. Zero frames, on the other hand, is a valid
    // call that has nothing to change.
    EXPECT_EQ (x[0], 0.1f);
    EXPECT_TRUE (ditherBlock (d, ch, 1, 0));
    EXPECT_EQ (x[0], 0.1f);
}

TEST (Dither, SixteenBitOutputLiesOnTheGrid)
{
    Dither d = preparedDither (16, 0);
    std::vector<float> x (20000);
    // A peak of 1.3 goes past full scale on both sides, so the clamp at either end of the code
    // range is exercised too.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (1.3 * std::sin (0.013 * (double) i));
    x[0] = 1.0f;
    x[1] = std::numeric_limits<float>::quiet_NaN();
    x[2] = std::numeric_limits<float>::infinity();
    x[3] = -5.0f;
    float* ch[] = { x.data() };
    ASSERT_TRUE (ditherBlock (d, ch, 1, (int) x.size()));
    // 1.0 would be code 32768, one above the highest, so it ends at 32767; -5 is held at code
    // -32768, which is exactly -1.0.
    EXPECT_EQ (x[0], 32767.0f / 32768.0f);
    EXPECT_EQ (x[3], -1.0f);
    for (float v : x)
    {
        // Scaling a float by 2^15 is exact in double, so a fractional part here can only mean a
        // sample off the grid.
        const double k = (double) v * 32768.0;
        ASSERT_EQ (k, std::floor (k));
        ASSERT_GE (k, -32768.0);
        ASSERT_LE (k, 32767.0);
    }
    // Non-finite samples are dithered as silence: at most one code away from 0.
    EXPECT_LE (std::fabs (x[1]), 1.0f / 32768.0f);
    EXPECT_LE (std::fabs (x[2]), 1.0f / 32768.0f);
}

TEST (Dither, FullScaleInputsKeepToTheCodeRange)
{
    // 1.0 is above the highest code whatever the noise; -1.0 is the lowest code, which the
    // noise of at most one code either way may lift by one code but never pass.
    Dither d = preparedDither (16, 0);
    std::vector<float> high (4000, 1.0f), low (4000, -1.0f);
    float* ch[] = { high.data() };
    ASSERT_TRUE (ditherBlock (d, ch, 1, 4000));
    ch[0] = low.data();
    ASSERT_TRUE (ditherBlock (d, ch, 1, 4000));
    int atLowest = 0;
    for (int i = 0; i < 4000; ++i)
    {
        EXPECT_EQ (high[(size_t) i], 32767.0f / 32768.0f);
        EXPECT_TRUE (low[(size_t) i] == -1.0f || low[(size_t) i] == -32767.0f / 32768.0f);
        atLowest += low[(size_t) i] == -1.0f ? 1 : 0;
    }
    // Only noise above half a code lifts -1.0 to the next code. For triangular noise of one code
    // either way that has a chance of 1/8, so about 3500 of the 4000 samples stay at the lowest
    // code.
    EXPECT_GT (atLowest, 3000);
}

TEST (Dither, ThirtyTwoBitsPassEverySampleUntouched)
{
    Dither d = preparedDither (32, 1);
    // At 32 bits even non-finite samples come back as they went in, whereas the 16-bit grid turns
    // them into dithered silence.
    float x[3] { std::numeric_limits<float>::quiet_NaN(), 0.123456789f, -std::numeric_limits<float>::infinity() };
    float* ch[] = { x };
    ASSERT_TRUE (ditherBlock (d, ch, 1, 3));
    EXPECT_TRUE (std::isnan (x[0]));
    EXPECT_EQ (x[1], 0.123456789f);
    EXPECT_EQ (x[2], -std::numeric_limits<float>::infinity());
}

TEST (Dither, OneBitUsesTheTwoBitGrid)
{
    // bits still reports the 1 that was asked for, while the grid is that of two bits: step 2^-1 =
    // 0.5 and codes -2 to 1, which gives the four levels -1.0, -0.5, 0 and 0.5.
    Dither d = preparedDither (1, 0);
    EXPECT_EQ (d.bits, 1);
    EXPECT_EQ (d.step, 0.5);
    EXPECT_EQ (d.lowestCode, -2);
    EXPECT_EQ (d.highestCode, 1);
    std::vector<float> x (1000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (0.05 * (double) i);
    float* ch[] = { x.data() };
    ASSERT_TRUE (ditherBlock (d, ch, 1, 1000));
    for (float v : x)
        EXPECT_TRUE (v == -1.0f || v == -0.5f || v == 0.0f || v == 0.5f) << v;
}

TEST (Dither, ShapingKindsSetTheirTaps)
{
    Dither d;
    DitherSettings s;
    // Shaping 0 has no taps, 2 and above take the nine-tap shaper, and 1 or a negative value takes
    // the two-tap one. With 0 the weights still read 1.5 and -0.5, so it is taps that says how
    // many of them count.
    const struct { int shaping, taps; double first, last; } cases[] {
        { 0, 0, 1.5, -0.5 }, { 2, 9, 2.412, 0.0847 }, { 7, 9, 2.412, 0.0847 }, { 1, 2, 1.5, -0.5 }, { -1, 2, 1.5, -0.5 },
    };
    for (const auto& c : cases)
    {
        s.shaping = c.shaping;
        d.set (s);
        EXPECT_EQ (d.taps, c.taps) << c.shaping;
        EXPECT_EQ (d.coefficients[0], c.first) << c.shaping;
        // The index is the last tap, but at least 1: 8 for nine taps, and 1 for two taps as well
        // as for none.
        EXPECT_EQ (d.coefficients[(size_t) std::max (1, c.taps - 1)], c.last) << c.shaping;
    }
    // A length below 1 is raised to 1 and not refused.
    s.autoBlankSamples = -5;
    d.set (s);
    EXPECT_EQ (d.autoBlankSamples, 1);
}

TEST (Dither, AutoBlankZeroesLongSilenceAcrossBlocks)
{
    Dither d = preparedDither (16, 1, 1, 1, 4096);
    std::vector<float> x (11000, 0.0f);
    x[6000] = 0.25f;
    int nonZeroBefore = 0;
    // Blocks of 1000 are shorter than the 4096 zeros needed, so blanking can only start if the
    // silence count survives from block to block.
    for (int offset = 0; offset < 11000; offset += 1000)
    {
        float* ch[] = { x.data() + offset };
        ASSERT_TRUE (ditherBlock (d, ch, 1, 1000));
    }
    // The input is zero here, so each non-zero output is dither noise. The 4096th zero is index
    // 4095, the first to be blanked; the 4095 before it still carry noise.
    for (int i = 0; i < 4095; ++i)
        nonZeroBefore += x[(size_t) i] != 0.0f ? 1 : 0;
    EXPECT_GT (nonZeroBefore, 0);
    for (int i = 4095; i < 6000; ++i)
        ASSERT_EQ (x[(size_t) i], 0.0f) << i;
    EXPECT_NE (x[6000], 0.0f);
    // The non-zero sample restarted the count: noise again until the next 4096th zero.
    int nonZeroAfter = 0;
    for (int i = 6001; i < 6001 + 4095; ++i)
        nonZeroAfter += x[(size_t) i] != 0.0f ? 1 : 0;
    EXPECT_GT (nonZeroAfter, 0);
    // 4999 zeros follow the sample at 6000, but the count stops at the blanking length.
    EXPECT_EQ (d.channelStates[0].silentRun, 4096);
}

TEST (Dither, AnAbsentChannelAgesAsSilence)
{
    Dither d = preparedDither (16, 1, 2, 1, 4096);
    std::vector<float> a (8, 0.3f), b (8, 0.3f);
    float* ch[] = { a.data(), b.data() };
    // Both channels get a signal first, so that the second one has an error history that can be
    // seen to vanish.
    ASSERT_TRUE (ditherBlock (d, ch, 2, 8));
    EXPECT_NE (d.channelStates[1].errors[0], 0.0);
    std::vector<float> signal (3000, 0.3f);
    ch[0] = signal.data();
    // The record is prepared for two channels and gets one: the missing one ages by the 3000
    // frames of the call.
    ASSERT_TRUE (ditherBlock (d, ch, 1, 3000));
    EXPECT_EQ (d.channelStates[1].errors[0], 0.0);   // its history was cleared when it left
    EXPECT_EQ (d.channelStates[1].silentRun, 3000);
    std::vector<float> more (3000, 0.0f);
    ch[0] = more.data();
    ASSERT_TRUE (ditherBlock (d, ch, 1, 3000));
    EXPECT_EQ (d.channelStates[1].silentRun, 4096);  // capped
    std::vector<float> zeros (4, 0.0f);
    ch[1] = zeros.data();
    // The channel returns with its count already full (3000 + 3000, capped at 4096), so its zeros
    // are blanked from the first sample on.
    ASSERT_TRUE (ditherBlock (d, ch, 2, 4));
    for (float v : zeros)
        EXPECT_EQ (v, 0.0f);
}

TEST (Dither, EverySeedingGivesTheSameNoise)
{
    std::vector<float> input (3000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) (0.01 * std::sin (0.02 * (double) i));
    // Each run works on fresh copies, as the block overwrites its samples; both channels get the
    // same input.
    auto run = [&] (Dither& d) {
        std::vector<float> a = input, b = input;
        float* ch[] = { a.data(), b.data() };
        EXPECT_TRUE (ditherBlock (d, ch, 2, (int) input.size()));
        return std::make_pair (a, b);
    };
    Dither d = preparedDither (16, 2, 2);
    const auto first = run (d);
    // The nine-tap shaper feeds back past errors, so the second run matches the first only if
    // seeding clears that history as well as restarting the generators.
    d.seed();
    const auto second = run (d);
    Dither other = preparedDither (16, 2, 2);
    const auto third = run (other);
    EXPECT_EQ (first, second);
    EXPECT_EQ (first, third);
    EXPECT_NE (first.first, first.second);  // each channel has its own generator
}

TEST (Dither, PlainDitherErrorIsWhiteWithAQuarterLsbSquared)
{
    // TPDF noise of one LSB either way has power LSB^2/6, and the rounding after it adds LSB^2/12.
    const std::vector<double> e = quietSineError (0, 480000);
    double power = 0.0;
    for (double v : e)
        power += v * v;
    power /= (double) e.size();
    // 1/6 + 1/12 = 1/4 LSB^2; the sample mean may be off by 5 percent.
    EXPECT_NEAR (power, 0.25, 0.25 * 0.05);
    // Bins 5 to 115 are 1 kHz to 23 kHz, which leaves out the edges of the band at 0 Hz and 24
    // kHz.
    for (double p : errorSpectrum (e, 5, 115))
        EXPECT_NEAR (10.0 * std::log10 (p / 0.25), 0.0, 1.0);
}

TEST (Dither, TwoTapShaperFollowsItsFilterCurve)
{
    // The output error is the white quantiser error through 1 - 1.5 z^-1 + 0.5 z^-2.
    const std::vector<double> e = quietSineError (1, 480000);
    const std::vector<double> spectrum = errorSpectrum (e, 5, 75);
    for (int m = 5; m <= 75; ++m)
    {
        // The angle of bin m, and with it the squared magnitude of the filter. At m = 60 (12 kHz)
        // re = 0.5 and im = 1.5, so the expected power is 0.25 x 2.5 = 0.625 LSB^2.
        const double w = 2.0 * pi * m / 240.0;
        const double re = 1.0 - 1.5 * std::cos (w) + 0.5 * std::cos (2.0 * w);
        const double im = 1.5 * std::sin (w) - 0.5 * std::sin (2.0 * w);
        const double expected = 0.25 * (re * re + im * im);
        EXPECT_NEAR (10.0 * std::log10 (spectrum[(size_t) (m - 5)] / expected), 0.0, 1.0) << m * 200 << " Hz";
    }
}

TEST (Dither, NineTapErrorStaysWithinEightSteps)
{
    Dither d = preparedDither (16, 2);
    // A full-scale sine reaches the clamp at its peaks, where the clipped part joins the error
    // that is fed back. Passing one frame per call lets the history be checked after each sample.
    for (int i = 0; i < 20000; ++i)
    {
        float x = (float) std::sin (2.0 * pi * 1000.0 * i / 48000.0);
        float* ch[] = { &x };
        ASSERT_TRUE (ditherBlock (d, ch, 1, 1));
        for (double e : d.channelStates[0].errors)
            ASSERT_LE (std::fabs (e), 8.0);
        const double k = (double) x * 32768.0;
        ASSERT_EQ (k, std::floor (k));
        ASSERT_GE (k, -32768.0);
        ASSERT_LE (k, 32767.0);
    }
}
