/*
 * Runs two text helpers against tables of input and expected output: renameLegacyModes, which
 * drops a trailing 4 from certain mode names, and ownTargetName, which builds a name from a
 * loudness and a ceiling. The rows share no state, and a failing row prints its input.
 */
#include "core/jobs/MasterTexts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace vantrel::session;

TEST (MasterTexts, LegacyModeNamesAreShortenedWhereTheyStandAsWords)
{
    // The 4 stays when a digit follows it, directly or after a point or comma, and when a letter
    // or digit stands before the name. "Nuke 4Nuke 4" gives "NukeNuke 4" because the second name
    // follows a 4 in the source text.
    const std::pair<std::string, std::string> cases[] = {
        { "Extreme 4 and Nuke 4", "Extreme and Nuke" },
        { "Dense 4", "Dense" },
        { "Clean 4, Dense 4.", "Clean, Dense." },
        { "(Nuke 4)", "(Nuke)" },
        { "Dense 45", "Dense 45" },
        { "Nuke 4.5", "Nuke 4.5" },
        { "Nuke 4,5", "Nuke 4,5" },
        { "Nuke 4.", "Nuke." },
        { "Nuke 4,x", "Nuke,x" },
        { "XNuke 4", "XNuke 4" },
        { "2Nuke 4", "2Nuke 4" },
        { "Nuke 4Nuke 4", "NukeNuke 4" },
        { "Nuke 4 Nuke 4 Nuke 4", "Nuke Nuke Nuke" },
        { "Clean 2", "Clean 2" },
        { "", "" },
        { "nuke 4", "nuke 4" },
    };
    for (const auto& [text, renamed] : cases)
        EXPECT_EQ (renameLegacyModes (text), renamed) << text;
}

TEST (MasterTexts, TheOwnTargetsName)
{
    const std::string minus = "\xE2\x88\x92";
    const std::string absent = "\xE2\x80\x94";
    struct Case
    {
        double lufs, dbtp;
        std::string name;
    };
    // Values round to one decimal with halves away from zero, so -1.25 gives 1.3 behind the minus
    // sign. A trailing .0 is dropped, and a value that rounds to zero, such as -0.04, loses its
    // sign.
    const Case cases[] = {
        { -14.0, -1.0, "Own " + minus + "14 / " + minus + "1" },
        { -9.5, -0.3, "Own " + minus + "9.5 / " + minus + "0.3" },
        { -0.04, -1.26, "Own 0 / " + minus + "1.3" },
        { -1.25, 0.05, "Own " + minus + "1.3 / 0.1" },
        { 3.0, -0.0, "Own 3 / 0" },
        { -23.96, -2.04, "Own " + minus + "24 / " + minus + "2" },
        { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), "Own " + absent + " / " + absent },
        { 1.0e300, -1.0, "Own " + absent + " / " + minus + "1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (ownTargetName (c.lufs, c.dbtp), c.name) << c.lufs << " " << c.dbtp;
}
