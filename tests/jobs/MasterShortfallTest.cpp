#include "core/jobs/MasterShortfall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace tamblet::brimvale;

namespace
{
constexpr double noReading = std::numeric_limits<double>::quiet_NaN();

MasterResult resultOf (std::string key, double targetLufs, double integratedLufs, std::optional<double> heldTo = std::nullopt)
{
    MasterResult result;
    result.targetKey = std::move (key);
    result.targetLufs = targetLufs;
    result.integratedLufs = integratedLufs;
    if (heldTo.has_value())
        result.rule4 = Rule4Facts { 2.0, -16.0, heldTo, false };
    return result;
}
} // namespace

// The level a master is measured against: a fixed target's or the own target's loudness, a
// mode's "up to" level (Clean -11 LUFS, as `master --list` shows it), or the lower ceiling a
// Damage-stop take was held to; within the 0.1 LU landing tolerance is on the level.
TEST (MasterShortfall, IsMeasuredAgainstTheLevelTheMasterWasToDeliver)
{
    struct Case
    {
        const char* what;
        MasterResult result;
        std::optional<double> shortfall;
    };
    const Case cases[] = {
        { "vinyl 5.6 LU under", resultOf ("lp", -14.0, -19.6), 5.6 },
        { "vinyl on its target", resultOf ("lp", -14.0, -14.04), std::nullopt },
        { "CD 2 LU under", resultOf ("cd", -10.0, -12.0), 2.0 },
        { "own, on the tolerance", resultOf ("own", -10.0, -10.1), std::nullopt },
        { "own, past the tolerance", resultOf ("own", -10.0, -10.2), 0.2 },
        { "above the target", resultOf ("club", -8.0, -7.5), std::nullopt },
        { "Clean under its up-to level", resultOf ("curve4Clean", -7.0, -12.5), 1.5 },
        { "Clean at its up-to level", resultOf ("curve4Clean", -7.0, -11.0), std::nullopt },
        { "a take held lower lands there", resultOf ("curve4Clean", -7.0, -12.52, -12.5), std::nullopt },
        { "a take held lower falls short", resultOf ("curve4Dense", -7.0, -13.0, -10.5), 2.5 },
        { "no loudness", resultOf ("lp", -14.0, noReading), std::nullopt },
    };
    for (const Case& c : cases)
    {
        const std::optional<double> shortfall = shortfallLu (c.result);
        ASSERT_EQ (shortfall.has_value(), c.shortfall.has_value()) << c.what;
        if (shortfall.has_value())
            EXPECT_NEAR (*shortfall, *c.shortfall, 1e-9) << c.what;
    }
}

// The note is the Integrated reading's landing lines, as `master` prints them after "Said",
// without the target's own line; a master on its level has none, whatever its reading says.
TEST (MasterShortfall, NoteIsTheIntegratedReadingsLandingLines)
{
    const std::string cause = "Target \xE2\x88\x92" "14.0 LUFS is a ceiling: gain \xE2\x88\x92" "0.8 dB, limiter 2.0 dB on the peaks, nothing else.";
    const std::string gap = "The limiter stops at 2.0 dB: the master stays 5.6 LU under the target.";
    const std::string target = "Target: \xE2\x88\x92" "14.0 LUFS";

    MasterResult vinyl = resultOf ("lp", -14.0, -19.6);
    vinyl.readings = { vantrel::session::makeHelpNote (1, "Vinyl (LP)", {}),
                       vantrel::session::makeHelpNote (5, "\xE2\x88\x92" "19.6 LUFS", { cause, gap, target }),
                       vantrel::session::makeHelpNote (11, "2.0 dB", { cause, gap }) };
    EXPECT_EQ (shortfallNote (vinyl), cause + "\n" + gap);

    MasterResult onTarget = vinyl;
    onTarget.integratedLufs = -14.0;
    EXPECT_EQ (shortfallNote (onTarget), "");

    MasterResult unexplained = vinyl;
    unexplained.readings = { vantrel::session::makeHelpNote (5, "\xE2\x88\x92" "19.6 LUFS", { target }) };
    EXPECT_EQ (shortfallNote (unexplained), "");
}
