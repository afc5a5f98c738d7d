/*
 * Checks the printed list of targets, character by character, from the header through the rows to
 * the footer. Invented rows cover the special cells, and the real list is then checked by its line
 * count and a few known rows. The last test pins the rounding that the number cells show.
 */
#include "cli/TargetList.h"
#include "cli/TargetNames.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace tamblet::cli;
using vantrel::session::CatalogueEntry;

namespace
{
const std::string header = "KEY           NAME                      LUFS     TP    RATE    BITS\n";

std::string listing (const std::vector<CatalogueEntry>& rows, std::string_view footer = "Footer.")
{
    std::ostringstream out;
    printTargetList (out, rows, footer);
    return out.str();
}

std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);
    // getline drops the line ends, and the final one adds no extra entry, while the blank line
    // before the footer counts as a line.
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}
} // namespace

TEST (TargetList, Rows)
{
    struct Case
    {
        CatalogueEntry entry;
        std::string line;
    };
    for (const Case& c : {
             // In the rows below, a rate or depth of 0 prints as source, and the true flag prints
             // auto in place of the stored loudness. The key column shows nuke for curve4Nuke but
             // leaves maxDense as it is.
             Case { { "spotifyLoud", "Spotify Loud", "streaming", -11.0, -2.0, 44100, 16, false },
                    "spotifyLoud   Spotify Loud             -11.0   -2.0   44100      16" },
             Case { { "own", "Own", "main", -14.0, -0.05, 0, 24, false },
                    "own           Own                      -14.0   -0.1  source      24" },
             // A mode without a stored cap, and a target whose loudness its mode finds.
             Case { { "curve4Nuke", "Nuke", "max", -6.0, -1.0, 0, 0, true },
                    "nuke          Nuke                      auto   -1.0  source  source" },
             Case { { "maxDense", "Max Dense", "max", -9.0, -1.0, 0, 0, true },
                    "maxDense      Max Dense                 auto   -1.0  source  source" },
             // Texts past their width push the line on; a short loudness cell still pads.
             Case { { "aVeryLongTargetKey", "Eighteen letters!!", "other", -10.25, -1.0, 48000, 24, false },
                    "aVeryLongTargetKeyEighteen letters!!       -10.2   -1.0   48000      24" },
         })
        EXPECT_EQ (listing ({ c.entry }), header + c.line + "\n\nFooter.\n") << c.entry.key;
}

TEST (TargetList, NoRowsGiveTheHeaderAndTheFooter)
{
    EXPECT_EQ (listing ({}, "A target is named by its key."), header + "\nA target is named by its key.\n");
}

TEST (TargetList, TheOfferedTargets)
{
    const std::vector<std::string> lines = linesOf (listing (listedTargets()));
    // The header, 21 targets, the blank line and the footer make 24 lines, so the last two have
    // the indexes 22 and 23.
    ASSERT_EQ (lines.size(), 1u + 21u + 2u);
    EXPECT_EQ (lines[0] + "\n", header);
    EXPECT_EQ (lines[2], "dense         Dense               up to -9.0   -1.0  source      24");
    // The first 32 characters are the key field of 14 and the name field of 18, so the loudness
    // isn't pinned here.
    EXPECT_EQ (lines[1].substr (0, 32), "clean         Clean             ");
    EXPECT_EQ (lines[3].substr (0, 32), "extreme       Extreme           ");
    EXPECT_EQ (lines[7], "own           Own                      -14.0   -1.0  source      24");
    EXPECT_EQ (lines[22], "");
    EXPECT_EQ (lines[23], "Footer.");
}

TEST (TargetList, OneDecimal)
{
    // 0.25 is exact in binary, a true tie, and goes to the even digit, 0.2. The double nearest
    // 0.05 is slightly larger than 0.05, so -0.05 becomes -0.1.
    for (const auto& [value, text] : std::vector<std::pair<double, std::string>> {
             { -14.0, "-14.0" }, { -0.5, "-0.5" }, { -9.0, "-9.0" }, { -10.3, "-10.3" }, { -0.05, "-0.1" }, { 0.25, "0.2" } })
        EXPECT_EQ (oneDecimalText (value), text);
}
