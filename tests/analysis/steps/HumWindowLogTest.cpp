#include "core/analysis/HumAnalyzer.h"
#include "core/analysis/plan/AnalyzerSet.h"

#include "PassSessions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace passsessions;

namespace
{
// At 10240 Hz the hum spectrum holds 2^15 samples (0.3125 Hz bins, one hop 1.6 s), so 50 and
// 60 Hz fall on bins 160 and 192: a steady tone of amplitude A there gives exactly A² / 2 in the
// three bins of its peak.
constexpr std::uint32_t rate = 10240;
constexpr std::int64_t windowSamples = 32768, hop = 16384;
constexpr std::int64_t frames = 44 * rate;
constexpr double toneAmplitude = 0.01; // -40 dBFS
constexpr double pi = 3.141592653589793;

// Noise at -20 dBFS over 0..8 s and 24..28 s, quiet noise at -70 dBFS elsewhere, and under it all
// a steady hum: 50 Hz in the first channel, 60 Hz in the second.
constexpr std::int64_t loud[2][2] { { 0, 8 * rate }, { 24 * rate, 28 * rate } };

bool isLoud (std::int64_t i)
{
    return (i >= loud[0][0] && i < loud[0][1]) || (i >= loud[1][0] && i < loud[1][1]);
}

Source humSource()
{
    std::uint64_t state[2] { 0x1234567, 0x7654321 };
    return generated (2, 44.0, rate, [&] (std::size_t frame, int c)
    {
        std::uint64_t& x = state[c];
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const double u = static_cast<double> (x >> 11) * (1.0 / 9007199254740992.0) * 2.0 - 1.0;
        const auto i = static_cast<std::int64_t> (frame);
        const double hum = toneAmplitude * std::sin (2.0 * pi * (c == 0 ? 50.0 : 60.0) * static_cast<double> (i) / rate);
        return static_cast<float> (u * (isLoud (i) ? 0.1 : std::pow (10.0, -3.5)) * std::sqrt (3.0) + hum);
    });
}
} // namespace

// The hum analyser the session's analysis runs logs every window of each channel: where the
// window lies, whether it was quiet and in which stretch, and what each of the four searches saw.
// The log is read at the last step the finished analyser is still held.
TEST (HumWindowLog, TheSessionsHumAnalysisLogsEachWindowWithWhatTheSearchesSaw)
{
    Session s;
    Source source = humSource();
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    std::vector<HumWindowRecord> logs[2];
    for (int call = 0; call < 200000 && s.hasWork(); ++call)
    {
        s.run (1);
        const HumAnalyzer* a = s.analyzers != nullptr ? s.analyzers->hum() : nullptr;
        if (a == nullptr || a->finished == 0)
            continue;
        for (std::int32_t c = 0; c < 2; ++c)
            logs[c].assign (a->windowRecordsOf (c), a->windowRecordsOf (c) + a->loggedWindows (c));
    }
    ASSERT_EQ (s.item (AnalysisKind::hum).state, ItemState::done);

    const std::int64_t windows = (frames - windowSamples) / hop + 1;
    struct Case
    {
        std::int32_t channel;
        int search;        // the search that finds the channel's tone: 50 Hz or 60 Hz
        double hz;
        std::int32_t bin;
    };
    for (const Case c : { Case { 0, 0, 50.0, 160 }, Case { 1, 2, 60.0, 192 } })
    {
        SCOPED_TRACE (c.channel);
        const std::vector<HumWindowRecord>& log = logs[c.channel];
        ASSERT_EQ (static_cast<std::int64_t> (log.size()), windows);
        int quiet[2] {};
        for (std::int64_t w = 0; w < windows; ++w)
        {
            SCOPED_TRACE (w);
            const HumWindowRecord& r = log[static_cast<std::size_t> (w)];
            const std::int64_t start = w * hop, end = start + windowSamples;
            EXPECT_EQ (r.windowStart, start);
            EXPECT_EQ (r.windowEnd, end);
            EXPECT_EQ (r.usable, 1);
            if (end <= loud[0][1] || (start >= loud[1][0] && end <= loud[1][1]))
            {
                // Loud noise: not quiet, so not searched.
                EXPECT_EQ (r.quiet, 0);
                EXPECT_EQ (r.stretchIndex, -1);
                EXPECT_NEAR (r.outsidePower, 0.01, 0.002);
                EXPECT_EQ (r.acceptedMask, 0u);
                EXPECT_EQ (r.bin[c.search], -1);
                EXPECT_EQ (r.power[c.search], 0.0);
                continue;
            }
            const bool first = start >= loud[0][1] && end <= loud[1][0];
            if (! first && start < loud[1][1])
                continue; // partly loud
            // The quiet passages are the two stretches, and in each window the hum stands out.
            ++quiet[first ? 0 : 1];
            EXPECT_EQ (r.quiet, 1);
            EXPECT_EQ (r.stretchIndex, first ? 0 : 1);
            EXPECT_NEAR (r.outsidePower, 1e-7, 2e-8);
            // The broad bins' values summed, one side undoubled: half the hum's power.
            EXPECT_NEAR (r.broadPower, toneAmplitude * toneAmplitude / 4.0, 1e-7);
            EXPECT_EQ (r.acceptedMask, 1u << c.search);
            EXPECT_EQ (r.bin[c.search], c.bin);
            EXPECT_NEAR (r.frequencyHz[c.search], c.hz, 1e-3);
            EXPECT_NEAR (r.power[c.search], toneAmplitude * toneAmplitude / 2.0, 1e-6);
            EXPECT_GT (r.floor[c.search], 0.0);
        }
        // 8..24 s holds windows 5 to 13 whole, 28..44 s windows 18 to 25.
        EXPECT_EQ (quiet[0], 9);
        EXPECT_EQ (quiet[1], 8);
    }
}
