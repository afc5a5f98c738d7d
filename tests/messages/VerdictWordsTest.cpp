/*
 * Checks the words that say what a service does to a file's level, from the key for a treatment
 * number to the finished phrase. The first three tests walk tables of inputs and expected text.
 * Numbers outside the known range are in the tables as well, since each function has its own
 * fallback for them: "unknown", "none" or an empty text.
 */
#include "core/messages/VerdictWords.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace vantrel::session;

namespace
{
constexpr double quietNan = std::numeric_limits<double>::quiet_NaN();
}

TEST (VerdictWords, UpwardKeys)
{
    const std::pair<int, std::string> cases[] = {
        { 0, "not_needed" }, { 1, "full" },    { 2, "partly_by_peaks" }, { 3, "with_limiter" },
        { 4, "never" },      { 5, "unknown" }, { 9, "unknown" },         { -1, "unknown" },
    };
    for (const auto& [value, key] : cases)
        EXPECT_EQ (upwardKey (value), key) << value;
}

TEST (VerdictWords, UnmasteredKeys)
{
    const std::pair<int, std::string> cases[] = {
        { 0, "none" }, { 1, "quiet" }, { 2, "peaks_over" }, { 3, "clipped" }, { 7, "none" }, { -2, "none" },
    };
    for (const auto& [value, key] : cases)
        EXPECT_EQ (unmasteredKey (value), key) << value;
}

TEST (VerdictWords, WhatItDoesForEachUpwardTreatment)
{
    struct Case
    {
        double target, gain, played;
        int upward;
        std::string text;
    };
    // A gain that would round to 0.0 counts as none: -0.04 changes nothing, -0.05 already reads
    // 0.1. The quieter figure is target minus played, not the gain: -14.0 - (-15.3) gives 1.3 dB.
    // It is written even when it rounds to 0.0, and the exact tie 3.25 prints as 3.2.
    const Case cases[] = {
        { -14.0, -0.04, -14.0, 0, "plays it as it is" },
        { -14.0, -0.05, -14.0, 0, "turns it down 0.1 dB" },
        { -14.0, -3.26, -14.0, 0, "turns it down 3.3 dB" },
        { -14.0, 1.0, -14.0, 0, "plays it as it is" },
        { -14.0, quietNan, -14.0, 0, "plays it as it is" },
        { -14.0, 2.04, -14.0, 1, "turns it up 2.0 dB" },
        { -14.0, 0.0, -16.5, 2, "no room under the peaks: plays 2.5 dB quieter" },
        { -14.0, 0.04, -16.5, 2, "no room under the peaks: plays 2.5 dB quieter" },
        { -14.0, 1.2, -15.3, 2, "turns it up 1.2 dB, the peaks stop it: plays 1.3 dB quieter" },
        { -14.0, 3.0, -14.0, 3, "turns it up 3.0 dB, its limiter takes the peaks" },
        { -14.0, 0.0, -18.0, 4, "never turns it up: plays 4.0 dB quieter" },
        { -14.0, 0.0, -13.96, 4, "never turns it up: plays 0.0 dB quieter" },
        { -16.0, 0.0, -19.25, 5, "turning up not measured: may play up to 3.2 dB quieter" },
        { -14.0, 1.0, -15.0, 9, "" },
        { -14.0, 1.0, -15.0, -1, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (whatItDoes (c.target, 0.0, c.gain, c.played, c.upward), c.text)
            << "upward " << c.upward << ", gain " << c.gain;
}

TEST (VerdictWords, NanGainIsTurnedUpForPartlyByPeaks)
{
    // A NaN has no single printed spelling, so only the text around the number is compared. The
    // ending does not depend on the gain: -14.0 - (-16.0) = 2.0.
    const std::string text = whatItDoes (-14.0, 0.0, quietNan, -16.0, 2);
    EXPECT_TRUE (text.starts_with ("turns it up ")) << text;
    EXPECT_TRUE (text.ends_with (" dB, the peaks stop it: plays 2.0 dB quieter")) << text;
}

TEST (VerdictWords, DeltaDoesNotChangeTheWords)
{
    EXPECT_EQ (whatItDoes (-14.0, -5.0, 2.0, -14.0, 1), whatItDoes (-14.0, 7.0, 2.0, -14.0, 1));
}
