#include "core/engine/LoudnessSteps.h"
#include "core/measure/LoudnessGating.h"
#include "core/numeric/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vantrel::session;

namespace
{
struct Segment
{
    double seconds;
    double dbfs;
};

// A 1 kHz sine in both channels of a 48 kHz stereo programme, segment after segment, fed into a
// prepared meter the way the engine feeds its output.
void measureSine (CoreLoudnessMeter& meter, const std::vector<Segment>& segments)
{
    const double rate = 48000.0;
    double total = 0.0;
    for (const auto& s : segments)
        total += s.seconds;
    ASSERT_TRUE (meter.prepare (rate, 2, total * rate));
    std::vector<float> block (4800);
    const float* channels[2] { block.data(), block.data() };
    std::int64_t n = 0;
    for (const auto& s : segments)
    {
        const double amplitude = std::pow (10.0, s.dbfs / 20.0);
        for (std::int64_t left = static_cast<std::int64_t> (s.seconds * rate); left > 0; left -= 4800)
        {
            const auto frames = static_cast<std::int32_t> (left < 4800 ? left : 4800);
            for (std::int32_t i = 0; i < frames; ++i, ++n)
                block[static_cast<std::size_t> (i)] = static_cast<float> (amplitude * std::sin (2.0 * M_PI * 1000.0 * n / rate));
            ASSERT_TRUE (meter.process (channels, 2, frames));
        }
    }
}

using Step = bool (*) (CoreLoudnessMeter&, std::int32_t, double&, std::int32_t&);

struct Walk
{
    double out = 0.0;
    std::int64_t calls = 0;
    std::int64_t walked = 0;
};

Walk walk (CoreLoudnessMeter& meter, Step step, std::int32_t budget)
{
    meter.resetIntegration();
    Walk w;
    std::int32_t done = 0;
    for (;;)
    {
        ++w.calls;
        const bool finished = step (meter, budget, w.out, done);
        EXPECT_LE (done, budget);
        w.walked += done;
        if (finished || w.calls > 10000000)
            return w;
    }
}

void fillStore (DoubleStore& store, std::int32_t& count, const std::vector<double>& values)
{
    ASSERT_TRUE (reserveDoubles (store, values.size() + 1));
    for (std::size_t i = 0; i < values.size(); ++i)
        store.data[i] = values[i];
    count = static_cast<std::int32_t> (values.size());
}
} // namespace

// EBU Tech 3341 case 1: a 1 kHz sine at −23 dBFS in both channels reads −23.0 LUFS.
TEST (LoudnessSteps, Tech3341CaseOneReadsMinus23)
{
    CoreLoudnessMeter meter;
    measureSine (meter, { { 20.0, -23.0 } });
    const auto w = walk (meter, gatedLoudnessStep, 256);
    EXPECT_NEAR (w.out, -23.0, 0.1);
}

// EBU Tech 3342 cases 1 and 2: 20 s at −20 dBFS then 20 s at −30 (10 LU) or −15 dBFS (5 LU).
TEST (LoudnessSteps, Tech3342CasesOneAndTwo)
{
    const struct
    {
        double second;
        double range;
    } cases[] { { -30.0, 10.0 }, { -15.0, 5.0 } };
    for (const auto& c : cases)
    {
        CoreLoudnessMeter meter;
        measureSine (meter, { { 20.0, -20.0 }, { 20.0, c.second } });
        const auto w = walk (meter, loudnessRangeStep, 256);
        EXPECT_NEAR (w.out, c.range, 1.0) << c.second;
    }
}

// The budget changes the number of calls, never the result. With a budget of 1 every call walks
// one value or bin; the integrated loudness needs one call more to find the end of its list.
TEST (LoudnessSteps, BudgetsOfOneAndManyAgree)
{
    CoreLoudnessMeter meter;
    measureSine (meter, { { 6.0, -20.0 }, { 6.0, -32.0 }, { 4.0, -80.0 }, { 6.0, -14.0 } });
    const auto integratedMany = walk (meter, gatedLoudnessStep, 256);
    const auto integratedOne = walk (meter, gatedLoudnessStep, 1);
    EXPECT_EQ (integratedMany.out, integratedOne.out);
    EXPECT_EQ (integratedOne.walked, 2 * meter.momentaryCount);
    EXPECT_EQ (integratedOne.calls, integratedOne.walked + 1);
    EXPECT_EQ (integratedMany.walked, integratedOne.walked);

    const auto rangeMany = walk (meter, loudnessRangeStep, 256);
    const auto rangeOne = walk (meter, loudnessRangeStep, 1);
    EXPECT_EQ (rangeMany.out, rangeOne.out);
    EXPECT_GT (rangeOne.out, 5.0);
    // Two passes over the values, the 1000 bins, and the percentile walk up to the 95th
    // percentile's bin, which ends the computation in its own unit.
    const std::int64_t percentileBins = meter.readPosition + 1;
    EXPECT_EQ (rangeOne.walked, 2 * meter.shortTermCount + 1000 + percentileBins);
    EXPECT_EQ (rangeOne.calls, rangeOne.walked); // the last bin's unit ends it
    EXPECT_EQ (rangeMany.walked, rangeOne.walked);
}

// The same stored powers give the same bits as the analysis's own gating kernel computes by hand.
TEST (LoudnessSteps, MatchesTheKernelByHand)
{
    CoreLoudnessMeter meter;
    measureSine (meter, { { 5.0, -18.0 }, { 5.0, -40.0 } });
    double sum = 0.0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < meter.momentaryCount; ++i)
        if (gating::blockTaken (meter.momentary.data[i], 0.0))
            sum += meter.momentary.data[i], ++count;
    const double gate = gating::relativeGateOf (sum, count, 0.1);
    sum = 0.0;
    count = 0;
    for (std::int32_t i = 0; i < meter.momentaryCount; ++i)
        if (gating::blockTaken (meter.momentary.data[i], gate))
            sum += meter.momentary.data[i], ++count;
    EXPECT_EQ (walk (meter, gatedLoudnessStep, 7).out, gating::gatedLufs (sum, count));
    EXPECT_EQ (absoluteGatePower, portableExp10 (-6.930899999999999));
}

// Blocks exactly at the −70 LUFS gate: the integrated loudness leaves them out (strictly above),
// the range's first pass takes them (at or above).
TEST (LoudnessSteps, BlocksAtTheGate)
{
    CoreLoudnessMeter meter;
    const std::vector<double> atGate (12, absoluteGatePower);
    fillStore (meter.momentary, meter.momentaryCount, atGate);
    fillStore (meter.shortTerm, meter.shortTermCount, atGate);

    const auto integrated = walk (meter, gatedLoudnessStep, 256);
    EXPECT_EQ (integrated.out, -120.0);
    EXPECT_EQ (meter.pass, absoluteGatePass);
    EXPECT_EQ (meter.counted, 0);

    const auto range = walk (meter, loudnessRangeStep, 256);
    EXPECT_EQ (range.out, 0.0);
    double sum = 0.0;
    for (double p : atGate)
        sum += p;
    EXPECT_EQ (meter.relativeGate, gating::relativeGateOf (sum, 12, 0.01)); // the first pass took all twelve
    EXPECT_EQ (meter.histogramCount, 12);
}

// Empty lists, one value, and values that are not finite.
TEST (LoudnessSteps, EmptyShortAndNonFiniteLists)
{
    const double loud = portableExp10 (-2.0);
    const struct
    {
        std::vector<double> values;
        double integrated;
        double range;
    } cases[] {
        { {}, -120.0, 0.0 },
        { { loud }, gating::lufsOf (loud), 0.0 },
        { { NAN, INFINITY, loud, -1.0 }, gating::lufsOf (loud), 0.0 },
    };
    for (const auto& c : cases)
    {
        CoreLoudnessMeter meter;
        fillStore (meter.momentary, meter.momentaryCount, c.values);
        fillStore (meter.shortTerm, meter.shortTermCount, c.values);
        const auto integrated = walk (meter, gatedLoudnessStep, 256);
        EXPECT_EQ (integrated.out, c.integrated);
        const auto range = walk (meter, loudnessRangeStep, 256);
        EXPECT_EQ (range.out, c.range);
        if (c.values.empty())
        {
            EXPECT_EQ (integrated.calls, 1);
            EXPECT_EQ (range.calls, 1);
        }
    }

    CoreLoudnessMeter meter;
    double out = 7.0;
    std::int32_t done = 5;
    EXPECT_FALSE (gatedLoudnessStep (meter, 0, out, done));
    EXPECT_EQ (done, 0);
    EXPECT_FALSE (loudnessRangeStep (meter, -3, out, done));
    EXPECT_EQ (out, 7.0);
}

// One encoding of the pass: the integrated loudness ends in the relative-gate pass, and a second
// computation without a reset starts from the first's end state.
TEST (LoudnessSteps, PassEncodingAndReset)
{
    CoreLoudnessMeter meter;
    measureSine (meter, { { 4.0, -20.0 } });
    double out = 0.0;
    std::int32_t done = 0;
    meter.resetIntegration();
    while (! gatedLoudnessStep (meter, 256, out, done)) {}
    EXPECT_EQ (meter.pass, relativeGatePass);
    const double first = out;
    EXPECT_TRUE (gatedLoudnessStep (meter, 256, out, done)); // still at its end
    EXPECT_EQ (done, 0);
    EXPECT_EQ (out, first);
    meter.resetIntegration();
    EXPECT_EQ (meter.pass, absoluteGatePass);
    EXPECT_EQ (meter.lowBin, -1);
    EXPECT_EQ (meter.readPosition, 0);
}
