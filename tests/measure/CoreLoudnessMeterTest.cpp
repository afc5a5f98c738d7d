/*
 * Checks which set-ups CoreLoudnessMeter accepts, the K-weighting coefficients it filters with,
 * and how its stores fill. Samples pass through the filter and are gathered into hops of 10 ms.
 * Every tenth hop is a mark that yields a momentary value over the last 40 hops and a short-term
 * value over the last 300, as soon as that many exist. The tests feed whole blocks and then read
 * the meter's public counters, stores and filter states.
 */
#include "core/measure/CoreLoudnessMeter.h"
#include "core/numeric/KWeightingDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
// The frame count comes from the first channel, so the others must be at least as long. The result
// of process is passed on, so tests can check refusals as well.
bool feed (CoreLoudnessMeter& m, const std::vector<std::vector<float>>& channels)
{
    std::vector<const float*> p;
    for (const auto& c : channels)
        p.push_back (c.data());
    return m.process (p.data(), static_cast<std::int32_t> (p.size()), static_cast<std::int32_t> (channels[0].size()));
}

void expectSignificantDigits (double value, double table, const char* name)
{
    // The margin is relative: a coefficient of 1.535 may be off by about 7.7e-14. The table values
    // are themselves rounded to 14 decimals, so equality cannot be asked for.
    EXPECT_LE (std::fabs (value - table), 5e-14 * std::fabs (table)) << name << " " << value;
}
} // namespace

TEST (CoreLoudnessMeter, PreparesRatesAndChannels)
{
    struct Case
    {
        double rate;
        std::int32_t channels;
        bool ok;
        double preparedRate;
        std::int32_t hop;
    };
    // A rate of zero or below is not refused but replaced by 48000. A positive rate below 8000 and
    // channel counts outside 1 to 16 are refused.
    const Case cases[] = {
        { 0.0, 2, true, 48000.0, 480 },  { -1.0, 2, true, 48000.0, 480 }, { 44100.0, 1, true, 44100.0, 441 },
        { 7999.0, 2, false, 0, 0 },      { 48000.0, 17, false, 0, 0 },   { 48000.0, 0, false, 0, 0 },
        { 48000.0, 16, true, 48000.0, 480 },
    };
    for (const auto& c : cases)
    {
        CoreLoudnessMeter m;
        EXPECT_EQ (m.prepare (c.rate, c.channels, 48000.0), c.ok) << c.rate << " " << c.channels;
        EXPECT_EQ (m.ready, c.ok ? 1 : 0);
        if (! c.ok)
            continue;
        EXPECT_EQ (m.sampleRate, c.preparedRate);
        EXPECT_EQ (m.filter.sampleRate, c.preparedRate);
        EXPECT_EQ (m.hopFrames, c.hop);
        EXPECT_EQ (m.channels, c.channels);
        EXPECT_EQ (m.filter.channels, c.channels);
        // The weight of the last possible channel is 1.0 even when fewer are prepared.
        EXPECT_EQ (m.channelWeights[15], 1.0);
    }

    CoreLoudnessMeter fresh;
    EXPECT_EQ (fresh.sampleRate, 48000.0);
    EXPECT_EQ (fresh.channels, 2);
    EXPECT_EQ (fresh.hopFrames, 480);
    EXPECT_EQ (fresh.ready, 0);
    EXPECT_EQ (fresh.lowBin, -1);
    EXPECT_EQ (fresh.pass, absoluteGatePass);
    EXPECT_EQ (fresh.momentary.data, nullptr);
}

// The ITU-R BS.1770-4 tables give both stages at 48 kHz; the design meets them to 14 digits.
TEST (CoreLoudnessMeter, KWeightingMatchesTheBs1770TableAt48k)
{
    tamblet::KWeightingFilter f;
    kWeightingDesign (f, 48000.0);
    expectSignificantDigits (f.preB0, 1.53512485958697, "b0");
    expectSignificantDigits (f.preB1, -2.69169618940638, "b1");
    expectSignificantDigits (f.preB2, 1.19839281085285, "b2");
    expectSignificantDigits (f.preA1, -1.69065929318241, "a1");
    expectSignificantDigits (f.preA2, 0.73248077421585, "a2");
    EXPECT_EQ (f.hpB0, 1.0);
    EXPECT_EQ (f.hpB1, -2.0);
    EXPECT_EQ (f.hpB2, 1.0);
    expectSignificantDigits (f.hpA1, -1.99004745483398, "hp a1");
    expectSignificantDigits (f.hpA2, 0.99007225036621, "hp a2");
    // The design fills in coefficients and nothing else; prepare sets these two fields.
    EXPECT_EQ (f.sampleRate, 0.0);
    EXPECT_EQ (f.channels, 0);
}

TEST (CoreLoudnessMeter, RefusedCallsChangeNothing)
{
    CoreLoudnessMeter unprepared;
    const std::vector<std::vector<float>> one { std::vector<float> (100, 0.5f) };
    EXPECT_FALSE (feed (unprepared, one));

    CoreLoudnessMeter m;
    ASSERT_TRUE (m.prepare (48000.0, 1, 48000.0));
    EXPECT_TRUE (feed (m, one));
    // 100 of 480 frames leave the hop open, so a refused call that still took in samples would
    // show in the fill or the filter state.
    const auto fill = m.hopFill;
    const double z1 = m.filter.z1[0];

    EXPECT_FALSE (feed (m, { std::vector<float> (100, 0.5f), std::vector<float> (100, 0.5f) }));
    const float* p[] = { one[0].data() };
    // Zero frames are accepted and do nothing, while a negative count is refused.
    EXPECT_TRUE (m.process (p, 1, 0));
    EXPECT_FALSE (m.process (p, 1, -1));
    EXPECT_FALSE (m.process (p, -1, 10));
    const float* missing[] = { nullptr };
    EXPECT_FALSE (m.process (missing, 1, 10));
    EXPECT_FALSE (m.process (nullptr, 1, 10));
    EXPECT_EQ (m.hopFill, fill);
    EXPECT_EQ (m.filter.z1[0], z1);
    EXPECT_EQ (m.activeChannels, 1);
}

TEST (CoreLoudnessMeter, DroppingAChannelClearsItsFilterStates)
{
    CoreLoudnessMeter m;
    ASSERT_TRUE (m.prepare (48000.0, 2, 48000.0));
    ASSERT_TRUE (feed (m, { std::vector<float> (100, 0.5f), std::vector<float> (100, 0.5f) }));
    // Makes sure there is something to clear; without it the zeros below would prove nothing.
    EXPECT_NE (m.filter.z1[1], 0.0);
    // Fewer channels than prepared are allowed. The state of the dropped one is cleared, so it
    // cannot ring on into later audio if the channel returns.
    ASSERT_TRUE (feed (m, { std::vector<float> (10, 0.5f) }));
    EXPECT_EQ (m.activeChannels, 1);
    EXPECT_EQ (m.filter.z1[1], 0.0);
    EXPECT_EQ (m.filter.z2[1], 0.0);
    EXPECT_EQ (m.filter.w1[1], 0.0);
    EXPECT_EQ (m.filter.w2[1], 0.0);
    EXPECT_NE (m.filter.z1[0], 0.0);
}

// Silence: every hop is exactly 0; momentary values from the 40th hop on, one per 100 ms;
// short-term values from 3 s on.
TEST (CoreLoudnessMeter, SilenceFillsTheStoresOnTheMarks)
{
    CoreLoudnessMeter m;
    ASSERT_TRUE (m.prepare (48000.0, 2, 48000.0 * 5));
    const std::vector<std::vector<float>> hop (2, std::vector<float> (480, 0.0f));
    for (int h = 1; h <= 400; ++h)
    {
        ASSERT_TRUE (feed (m, hop));
        // The history is a ring of 300 hops, so hop 301 overwrites the first slot.
        EXPECT_EQ (m.history.values[(h - 1) % 300], 0.0);
        // Integer division holds the count between marks: hops 40 to 49 give 1, hop 50 gives 2.
        // Short-term values start the same way at hop 300, and at hop 400 there are 37 and 11.
        EXPECT_EQ (m.momentaryCount, h < 40 ? 0 : h / 10 - 3) << h;
        EXPECT_EQ (m.shortTermCount, h < 300 ? 0 : h / 10 - 29) << h;
    }
    EXPECT_EQ (m.history.fill, 300);
    EXPECT_EQ (m.momentary.data[0], 0.0);
    EXPECT_EQ (m.nonFiniteHops, 0u);
}

TEST (CoreLoudnessMeter, NaNSampleCostsOneHop)
{
    CoreLoudnessMeter m;
    ASSERT_TRUE (m.prepare (48000.0, 1, 48000.0));
    std::vector<float> x (480 * 3);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (0.25 * std::sin (0.05 * static_cast<double> (i)));
    // Sample 500 lies in the second hop, frames 480 to 959. That hop is stored as 0 and counted,
    // and its neighbours keep their energy.
    x[500] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE (feed (m, { x }));
    EXPECT_GT (m.history.values[0], 0.0);
    EXPECT_EQ (m.history.values[1], 0.0);
    EXPECT_EQ (m.nonFiniteHops, 1u);
    EXPECT_GT (m.history.values[2], 0.0); // the states were flushed at the hop's end
    EXPECT_TRUE (std::isfinite (m.history.values[2]));
}

TEST (CoreLoudnessMeter, MinimumStoresDropAndCount)
{
    CoreLoudnessMeter m;
    // An expected length of 0 still yields stores of a minimum size. Values beyond it are dropped
    // and counted, so 47 - 4 = 43 and 21 - 8 = 13.
    ASSERT_TRUE (m.prepare (48000.0, 1, 0.0));
    EXPECT_EQ (m.momentary.size, 4u);
    EXPECT_EQ (m.shortTerm.size, 8u);
    const std::vector<std::vector<float>> second { std::vector<float> (48000, 0.1f) };
    for (int s = 0; s < 5; ++s)
        ASSERT_TRUE (feed (m, second));
    // 50 marks: 47 momentary values (4 kept), 21 short-term values (8 kept).
    EXPECT_EQ (m.momentaryCount, 4);
    EXPECT_EQ (m.momentaryDropped, 43);
    EXPECT_EQ (m.shortTermCount, 8);
    EXPECT_EQ (m.shortTermDropped, 13);

    // Reset clears the counts and the history but keeps the stores and the prepared state, so the
    // meter can be fed again at once.
    m.reset();
    EXPECT_EQ (m.momentaryCount, 0);
    EXPECT_EQ (m.momentaryDropped, 0);
    EXPECT_EQ (m.history.fill, 0);
    EXPECT_EQ (m.ready, 1);
    EXPECT_EQ (m.momentary.size, 4u);
}
