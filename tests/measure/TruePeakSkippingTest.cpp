// Skipping the interpolation where it cannot raise the peak must change no reading: every case
// is checked against the whole signal interpolated in one go, frame by frame.
#include "core/measure/TruePeakMeter.h"
#include "core/numeric/PolyphaseResampler.h"
#include "tests/support/HashNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double rate = 48000.0;

using Signal = std::vector<std::vector<float>>;

float larger (float e, float x)
{
    // `e` is the running maximum and has to start as a number. A comparison with NaN is false, so
    // a NaN `x` leaves `e` alone, but a NaN `e` would stay for good.
    return std::fabs (x) > e ? std::fabs (x) : e; // a NaN is passed over
}

struct Reference
{
    std::vector<float> framePeaks; ///< per input frame: its sample and its outputs, all channels
    float tail = 0.0f;             ///< what flushing the filters at the end finds
};

// Every output computed, as the meter's interpolator computes it, with nothing skipped.
Reference reference (const Signal& channels, TruePeakMeter::Grid grid)
{
    const auto frames = channels[0].size();
    const auto factor = static_cast<size_t> (grid);
    Reference r;
    r.framePeaks.assign (frames, 0.0f);
    for (const auto& x : channels)
    {
        // A new resampler for each channel starts without the history of the channel before. The
        // 32 zero frames appended to the input, the same number that `prepare` gets, push the last
        // samples through the filter.
        PolyphaseResampler up;
        up.prepare (static_cast<int> (factor), 32, 1, PolyphaseResampler::fullBand);
        std::vector<float> y (factor * (frames + 32));
        std::vector<float> padded (x);
        padded.resize (frames + 32, 0.0f);
        const float* in[] = { padded.data() };
        float* out[] = { y.data() };
        up.upsample (in, 1, static_cast<int> (padded.size()), out);
        for (size_t k = 0; k < frames; ++k)
        {
            // Starting from what the earlier channel left makes this a maximum over the channels.
            // Frame k owns the outputs from factor * k up to factor * k + factor - 1: at a factor
            // of 4, frame 10 owns outputs 40 to 43.
            float e = larger (r.framePeaks[k], x[k]);
            for (size_t l = 0; l < factor; ++l)
                e = larger (e, y[factor * k + l]);
            r.framePeaks[k] = e;
        }
        // Outputs past the last input frame belong to no block, so they are kept apart: the final
        // maximum includes them, the block peaks do not.
        for (size_t k = factor * frames; k < y.size(); ++k)
            r.tail = larger (r.tail, y[k]);
    }
    return r;
}

Signal stereo (int frames, const std::function<double (int, int)>& sample)
{
    Signal s (2, std::vector<float> (static_cast<size_t> (frames)));
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < frames; ++n)
            s[static_cast<size_t> (c)][static_cast<size_t> (n)] = static_cast<float> (sample (c, n));
    return s;
}

using hashnoise::noiseAt;

struct Case
{
    std::string name;
    Signal signal;
};

// The order matters: `TheLatePeakIsFoundBetweenSamples` takes the entry at index 7, so new cases
// belong at the end. Where `ch` is added to a phase, it shifts the second channel by one radian.
std::vector<Case> cases()
{
    const int second = static_cast<int> (rate);
    std::vector<Case> c;
    c.push_back ({ "noise", stereo (3 * second, [] (int ch, int n) { return 0.3 * noiseAt (ch, n); }) });
    c.push_back ({ "sweep", stereo (3 * second, [] (int ch, int n) {
                       const double t = n / rate;
                       // The frequency is the derivative of the phase over 2 pi, 20 + 6660 t Hz,
                       // so the sweep runs from 20 Hz to 20 kHz in its three seconds.
                       return 0.7 * std::sin (2 * pi * (20.0 * t + 3330.0 * t * t) + ch);
                   }) });
    c.push_back ({ "quarter-rate sine at 45 degrees", stereo (second, [] (int, int n) { return 0.5 * std::sin (pi * 0.5 * n + pi / 4); }) });
    c.push_back ({ "tone with a fade-in", stereo (3 * second, [] (int ch, int n) {
                       // The gain reaches 1 at frame 96000: the level grows for two seconds and
                       // then holds for the third.
                       return std::min (1.0, n / (2.0 * rate)) * 0.8 * std::sin (2 * pi * 997.0 * n / rate + ch);
                   }) });
    // Louder all the way: no chunk can be skipped against the running maximum.
    c.push_back ({ "rising all the way", stereo (3 * second, [] (int ch, int n) { return (n + 1) / (3.0 * rate) * noiseAt (ch, n); }) });
    c.push_back ({ "silence", stereo (second, [] (int, int) { return 0.0; }) });
    // Clipping leaves flat tops at 1 with sharp corners, where the waveform between the samples
    // can rise above 1 although no sample does.
    c.push_back ({ "clipped", stereo (second, [] (int ch, int n) { return std::clamp (2.0 * std::sin (2 * pi * 440.0 * n / rate + ch), -1.0, 1.0); }) });
    // The peak in a late block, after a long quiet stretch that is skipped against a small maximum.
    c.push_back ({ "late peak after a quiet stretch", stereo (20 * second, [second] (int ch, int n) {
                       const double burst = n >= 19 * second && n < 19 * second + 200 ? 0.9 * std::sin (pi * 0.5 * n + pi / 4) : 0.0;
                       return 0.01 * noiseAt (ch, n) + burst;
                   }) });
    // The loudest moment first: every later block is skipped against it.
    c.push_back ({ "peak in the first block", stereo (5 * second, [] (int ch, int n) {
                       return n < 300 ? 0.95 * std::sin (pi * 0.5 * n + pi / 4 + ch) : 0.2 * noiseAt (ch, n);
                   }) });
    // 1e-39 lies below the smallest normal float, about 1.18e-38. A path that flushed such samples
    // to zero where the reference does not would read differently.
    c.push_back ({ "subnormal noise", stereo (second, [] (int ch, int n) { return 1e-39 * noiseAt (ch, n); }) });
    auto broken = stereo (2 * second, [] (int ch, int n) { return 0.4 * noiseAt (ch, n); });
    // The 0.9 comes after this NaN in the same channel, so a meter whose maximum or filter history
    // kept the NaN would miss the peak. The other channel gets its NaN after the peak.
    broken[0][1000] = std::numeric_limits<float>::quiet_NaN();
    broken[1][70000] = std::numeric_limits<float>::quiet_NaN();
    broken[0][50000] = 0.9f;
    c.push_back ({ "NaNs beside a peak", broken });
    return c;
}

struct Readings
{
    double truePeak = 0.0;
    double samplePeak = 0.0;
    std::vector<double> blockPeaks;
};

Readings run (const Signal& s, int block, TruePeakMeter::Readings kept, TruePeakMeter::Grid grid = TruePeakMeter::Grid::bs1770)
{
    TruePeakMeter meter;
    EXPECT_TRUE (meter.prepare (rate, block, 2, kept, grid));
    Readings r;
    const int frames = static_cast<int> (s[0].size());
    for (int start = 0; start < frames; start += block)
    {
        const float* ch[] = { s[0].data() + start, s[1].data() + start };
        EXPECT_TRUE (meter.process (ch, 2, std::min (block, frames - start)));
        // The reading is that of the latest block, so it has to be taken before the next
        // `process`.
        r.blockPeaks.push_back (meter.lastBlockPeak());
    }
    meter.updateMax();
    r.truePeak = meter.truePeakMax();
    r.samplePeak = meter.samplePeakMax();
    return r;
}
} // namespace

TEST (TruePeakSkipping, EveryReadingIsTheOneOfTheWholeInterpolation)
{
    for (const auto grid : { TruePeakMeter::Grid::bs1770, TruePeakMeter::Grid::ceiling })
    {
        for (const auto& c : cases())
        {
            // The reference does not depend on how the signal is cut into blocks, so one serves
            // the three block lengths and both modes.
            const auto ref = reference (c.signal, grid);
            float samplePeak = 0.0f;
            for (const auto& ch : c.signal)
                for (float x : ch)
                    samplePeak = larger (samplePeak, x);
            const float truePeak = larger (*std::max_element (ref.framePeaks.begin(), ref.framePeaks.end()), ref.tail);

            // Blocks of 100 ms, and odd lengths that put chunk edges everywhere.
            for (int block : { 4800, 1000, 37 })
            {
                SCOPED_TRACE (c.name + ", blocks of " + std::to_string (block) + ", " + std::to_string (static_cast<int> (grid)) + "x");
                const auto maximum = run (c.signal, block, TruePeakMeter::Readings::maximumOnly, grid);
                // Exact equality is meant: the expected float widens to double without loss, so
                // skipping may not change even the last bit. A NaN reading fails as well, since it
                // equals nothing.
                EXPECT_EQ (maximum.truePeak, truePeak);
                EXPECT_EQ (maximum.samplePeak, samplePeak);
                EXPECT_TRUE (std::isnan (maximum.blockPeaks.back())) << "block peaks are not kept";

                const auto every = run (c.signal, block, TruePeakMeter::Readings::everyBlock, grid);
                EXPECT_EQ (every.truePeak, truePeak);
                EXPECT_EQ (every.samplePeak, samplePeak);
                for (size_t b = 0; b < every.blockPeaks.size(); ++b)
                {
                    // The end is clamped because the last block can be short: 48000 frames in
                    // blocks of 37 make 1298 blocks, the last of 11 frames.
                    const auto from = ref.framePeaks.begin() + static_cast<std::ptrdiff_t> (b * static_cast<size_t> (block));
                    const auto to = ref.framePeaks.begin() + static_cast<std::ptrdiff_t> (std::min (ref.framePeaks.size(), (b + 1) * static_cast<size_t> (block)));
                    ASSERT_EQ (every.blockPeaks[b], static_cast<double> (*std::max_element (from, to))) << "block " << b;
                }
            }
        }
    }
}

TEST (TruePeakSkipping, TheLatePeakIsFoundBetweenSamples)
{
    // The quarter-rate burst's samples sit 3 dB under its waveform: only interpolation finds it.
    const auto all = cases();
    const auto& late = all[7];
    ASSERT_EQ (late.name, "late peak after a quiet stretch");
    const auto r = run (late.signal, 4800, TruePeakMeter::Readings::maximumOnly);
    EXPECT_NEAR (r.samplePeak, 0.9 * 0.7071 + 0.01, 0.011);
    // 0.3 dB around 0.9 allows 0.869 to 0.932. The sample peak, some 3 dB lower, could not pass
    // for the true peak here.
    EXPECT_NEAR (20 * std::log10 (r.truePeak), 20 * std::log10 (0.9), 0.3);
}
