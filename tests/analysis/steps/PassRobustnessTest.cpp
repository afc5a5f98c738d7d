/*
 * Runs whole sessions over sources at the edges of what analysis meets, very short, silent, at
 * full scale or long at a high rate, and expects each to end with its items settled and no failed
 * event. The measured values themselves are not compared here.
 */
#include "PassSessions.h"

#include <gtest/gtest.h>

#include <string>

using namespace passsessions;

// The sanitizer build runs a shorter stretch of the 192 kHz noise to keep its run short.
#ifndef BRIMVALE_NOISE_SECONDS
#define BRIMVALE_NOISE_SECONDS 120.0
#endif

namespace
{
struct OddSource
{
    std::string label;
    Source source;
};

std::vector<OddSource> oddSources()
{
    std::vector<OddSource> out;
    for (const int channels : { 1, 2 })
    {
        const std::string tag = channels == 1 ? " mono" : " stereo";
        out.push_back ({ "one frame" + tag, generated (channels, 1.0 / 48000.0, 48000, [] (std::size_t, int) { return 0.5f; }) });
        out.push_back ({ "8000 Hz" + tag, noise (channels, 3.0, 8000, 0.5f) });
        out.push_back ({ "all zeros" + tag, generated (channels, 2.0, 48000, [] (std::size_t, int) { return 0.0f; }) });
        // The sign flips every 50 samples, a period of 100: 441 Hz at 44100 Hz. The next source
        // flips at every sample, which puts it at half the sample rate, 24 kHz.
        out.push_back ({ "full-scale square" + tag,
                         generated (channels, 2.0, 44100, [] (std::size_t i, int) { return (i / 50) % 2 == 0 ? 1.0f : -1.0f; }) });
        out.push_back ({ "alternating full scale" + tag,
                         generated (channels, 2.0, 48000, [] (std::size_t i, int) { return i % 2 == 0 ? 1.0f : -1.0f; }) });
    }
    return out;
}
} // namespace

TEST (PassRobustness, OddSourcesEndWithEveryItemSettled)
{
    for (OddSource& c : oddSources())
    {
        Session s;
        const RunLog log = runLogged (s, c.source);
        EXPECT_FALSE (s.hasWork()) << c.label;
        EXPECT_EQ (s.analysisId, 0u) << c.label;
        // Asserted because the next line dereferences it; a failure here ends the test, leaving
        // the remaining sources unrun.
        ASSERT_NE (s.analysisPass, nullptr) << c.label;
        EXPECT_EQ (s.analysisPass->finished, 1) << c.label;
        expectSettled (s, c.label);
        EXPECT_EQ (countKind (log.events, EventKind::failed), 0) << c.label;
    }
}

TEST (PassRobustness, LongMonoNoiseAt192kHzEndsWithEveryItemSettled)
{
    // At the default length this is 120 * 192000 = 23,040,000 frames.
    Source source = noise (1, BRIMVALE_NOISE_SECONDS, 192000, 0.25f);
    Session s;
    const RunLog log = runLogged (s, source);
    EXPECT_EQ (s.state, SessionState::analysed);
    expectSettled (s, "192 kHz noise");
    EXPECT_EQ (countKind (log.events, EventKind::failed), 0);
}
