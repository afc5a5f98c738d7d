/*
 * Feeds shareVerdict a table of hand-worked cases and compares the DeviceShare it returns with the
 * row. A row holds the seven arguments first, then the expected asked, took and stop. The loop
 * checks whether an optional is filled before it compares the value inside, and names the row in
 * each failure message.
 */
#include "core/engine/ShareVerdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace vantrel::session;

namespace
{
constexpr double noShare = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST (ShareVerdict, AskedTookAndStopOfEveryCase)
{
    const struct
    {
        const char* name;
        double scale;
        double total;
        double share;
        // The rows fix took as achieved / total and asked as scale times the share clamped to
        // 0..1. In "scaled and reached", 0.5 * 0.5 asks 0.25 and 1.0 / 4.0 took 0.25. A total of 0
        // leaves took empty, and a NaN share leaves asked empty.
        double achieved;
        bool ran;
        std::optional<double> setting;
        std::uint8_t kind;
        std::optional<double> asked;
        std::optional<double> took;
        std::uint8_t stop;
    } cases[] {
        { "reached", 1.0, 4.0, 0.5, 2.0, true, 0.6, mixedShare, 0.5, 0.5, 0 },
        { "scaled and reached", 0.5, 4.0, 0.5, 1.0, true, 0.6, mixedShare, 0.25, 0.25, 0 },
        { "a share above 1 is clamped", 1.0, 4.0, 1.7, 1.0, true, 1.0, mixedShare, 1.0, 0.25, 1 },
        { "a negative share asks nothing", 1.0, 4.0, -0.3, 1.0, true, 0.5, mixedShare, 0.0, 0.25, 9 },
        { "a share that is not a number", 1.0, 4.0, noShare, 1.0, true, 0.5, mixedShare, std::nullopt, 0.25, 9 },
        { "no total to share", 1.0, 0.0, 0.5, 1.0, true, 0.5, mixedShare, 0.5, std::nullopt, 9 },
        { "a stage that did not run", 1.0, 4.0, 0.5, 0.0, false, 0.5, mixedShare, 0.5, 0.0, 6 },
        { "the mix at 0 %", 1.0, 4.0, 0.5, 0.0, true, 0.0, mixedShare, 0.5, 0.0, 2 },
        { "short of its share", 1.0, 4.0, 0.5, 1.0, true, 0.5, mixedShare, 0.5, 0.25, 7 },
        { "a cut of 0 dB", 1.0, 4.0, 0.5, 0.0, true, 0.0, peakCutShare, 0.5, 0.0, 4 },
        { "a cut short of its share", 1.0, 4.0, 0.5, 1.0, true, 3.0, peakCutShare, 0.5, 0.25, 7 },
        { "a cut without its depth", 1.0, 4.0, 0.5, 1.0, true, std::nullopt, peakCutShare, 0.5, 0.25, 7 },
    };
    for (const auto& c : cases)
    {
        const DeviceShare d = shareVerdict (c.scale, c.total, c.share, c.achieved, c.ran, c.setting, c.kind);
        EXPECT_EQ (d.asked.has_value(), c.asked.has_value()) << c.name;
        if (d.asked && c.asked)
        {
            EXPECT_DOUBLE_EQ (*d.asked, *c.asked) << c.name;
        }
        EXPECT_EQ (d.took.has_value(), c.took.has_value()) << c.name;
        if (d.took && c.took)
        {
            EXPECT_DOUBLE_EQ (*d.took, *c.took) << c.name;
        }
        // Fatal, because the next line dereferences gain.
        ASSERT_TRUE (d.gain.has_value()) << c.name;
        EXPECT_EQ (*d.gain, c.achieved) << c.name;
        EXPECT_EQ (d.setting, c.setting) << c.name;
        EXPECT_EQ (d.stop, c.stop) << c.name;
        EXPECT_FALSE (d.drive.has_value()) << c.name;
    }
}
