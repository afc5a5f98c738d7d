/*
 * Compares rendered help text character for character with what is expected, so a change of
 * wording, order, indent or wrap column fails here. One test renders the page of the real curve
 * command; the others give a ProbeCommand a HelpPage of made-up options, usage forms and exit
 * text, chosen to sit on either side of a layout limit. App does the rendering, either as a whole
 * page or as the short usage block.
 */
#include "cli/App.h"
#include "cli/CurveCommand.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "ProbeCommand.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tamblet;
using namespace tamblet::cli;
using namespace clitests;

namespace
{
// App writes its name and version into the page's first line, so the expected texts depend on the
// two values fixed here.
std::string helpPage (const Command& command)
{
    App app ("brimvale-cli", "1.0.0");
    std::ostringstream page;
    app.printHelpPage (command, page);
    return page.str();
}

// Cuts from the heading up to the blank line before the exit codes, keeping the newline that ends
// the last option. The page must list options: without the heading, start is npos and substr
// throws.
std::string optionsSection (const std::string& page)
{
    const auto start = page.find ("Options:\n");
    const auto end = page.find ("\nExit codes:");
    return page.substr (start, end - start);
}
} // namespace

TEST (HelpPage, CurveCommandsPage)
{
    JuceSourceFactory factory;
    const auto services = streamingServices();
    const CurveCommand curve (factory, services);
    EXPECT_EQ (helpPage (curve),
               "brimvale-cli 1.0.0, curve: Print a file's short-term and momentary loudness over time.\n"
               "\n"
               "Usage:\n"
               "  brimvale-cli curve [--format csv|json] [--step SECONDS] <file>\n"
               "\n"
               "Options:\n"
               "  --format csv|json       csv: a header line, then a line a step: time_s, short_term_lufs,\n"
               "                          momentary_lufs. json: one object with the file, step_seconds and the three\n"
               "                          lists. Default: csv.\n"
               "  --step SECONDS          Seconds between points: a multiple of 0.1, at least 0.1. Default: 0.1\n"
               "                          (every reading).\n"
               "  --                      Ends the options: every word after it is a file, even one whose name\n"
               "                          begins with -.\n"
               "\n"
               "The short-term loudness at a time is the loudness (LUFS) of the 3 seconds that end there; the\n"
               "momentary loudness, of the 400 ms that end there. Where a window is not full yet, or is silent, the\n"
               "value is empty in CSV and null in JSON. One file a run.\n"
               "\n"
               "Examples:\n"
               "  brimvale-cli curve song.wav\n"
               "  brimvale-cli curve --format json --step 1 song.wav\n"
               "\n"
               "Output:\n"
               "  The curve goes to stdout. Errors go to stderr.\n"
               "\n"
               "Exit codes:\n"
               "  0  done\n"
               "  1  the file could not be read or measured\n"
               "  2  the command line is wrong; nothing was done\n");
}

TEST (HelpPage, OptionTextStartsAtColumn26)
{
    // "  --" and the rest: a left part of 24 characters keeps its text two blanks after it, one of
    // 25 moves the text to the next line.
    HelpPage page;
    // Counted with the two leading blanks and the dashes, 20 letters make 4 + 20 = 24 characters
    // and 21 make 25. The third option shows that the value name belongs to the left part: "  --c
    // VALUE" is 11 characters, so 15 blanks follow.
    page.options = { { "--" + std::string (20, 'a'), "", "fits" }, { "--" + std::string (21, 'b'), "", "below" },
                     { "--c", "VALUE", "short" } };
    const ProbeCommand command ("x", "X.", page);
    EXPECT_EQ (optionsSection (helpPage (command)),
               "Options:\n"
               "  --aaaaaaaaaaaaaaaaaaaa  fits\n"
               "  --bbbbbbbbbbbbbbbbbbbbb\n"
               "                          below\n"
               "  --c VALUE               short\n");
}

TEST (HelpPage, LongTextsWrapWithoutBreakingBracketedGroups)
{
    HelpPage page;
    // The first form wraps before its last group, which stays whole; the second form's lead is
    // blanks as wide as the first one's prefix.
    page.usage = { "[--alpha VALUE] [--beta VALUE] [--gamma VALUE] [--delta VALUE] [--epsilon VALUE] [--zeta LONG VALUE]",
                   "--list" };
    // After the 5 characters of "  1  " the first word ends at 65; the second would end at 106, so
    // it wraps and lines up under the first.
    page.exitOne = std::string (60, 'e') + " " + std::string (40, 'f');
    const ProbeCommand command ("x", std::string (50, 's') + " " + std::string (40, 't'), page);
    // The options are left empty, and the page then has no Options heading at all.
    const auto text = helpPage (command);
    EXPECT_EQ (text,
               "brimvale-cli 1.0.0, x: " + std::string (50, 's') + "\n"
               "  " + std::string (40, 't') + "\n"
               "\n"
               "Usage:\n"
               "  brimvale-cli x [--alpha VALUE] [--beta VALUE] [--gamma VALUE] [--delta VALUE] [--epsilon VALUE]\n"
               "                 [--zeta LONG VALUE]\n"
               "  brimvale-cli x --list\n"
               "\n"
               "Exit codes:\n"
               "  0  done\n"
               "  1  " + std::string (60, 'e') + "\n"
               "     " + std::string (40, 'f') + "\n"
               "  2  the command line is wrong; nothing was done\n");

    // The same forms behind a longer lead wrap earlier. On the page the lead is 17 characters and
    // the first five groups take 80, so 97 still fit; here the lead is 22, and 102 do not, so the
    // epsilon group moves down too.
    std::ostringstream usage;
    App ("brimvale-cli", "1.0.0").printCommandUsage (command, "usage: ", usage);
    EXPECT_EQ (usage.str(),
               "usage: brimvale-cli x [--alpha VALUE] [--beta VALUE] [--gamma VALUE] [--delta VALUE]\n"
               "                      [--epsilon VALUE] [--zeta LONG VALUE]\n"
               "       brimvale-cli x --list\n");
}
