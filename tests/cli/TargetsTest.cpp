/*
 * Runs the targets command through a complete App and compares exit code, stdout and stderr with
 * literal text, then tests the table's building blocks directly. The command tests use the real
 * streamingServices(), so a changed service value shows up in the expected table. The direct tests
 * pass invented services and policies to reach cases the real list lacks, such as a missing policy
 * or an overlong name. Column widths and spaces are part of what is compared.
 */
#include "cli/App.h"
#include "cli/TargetsCommand.h"
#include "cli/TargetsTable.h"
#include "core/measure/CoreTargets.h"
#include "RunResult.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tamblet;
using namespace tamblet::cli;
using namespace clitests;

namespace
{
// A ready App with the one command under test; each run builds a new one, so no run can influence
// the next.
struct TargetsTool
{
    // Members are built in the order declared, so the services exist before the constructor body
    // hands them to the command, and they are destroyed after app. Keep this order: a command
    // holding a reference to them would depend on it.
    std::vector<StreamingService> services = streamingServices();
    App app { "brimvale-cli", "1.0.0" };

    TargetsTool() { app.add (std::make_unique<TargetsCommand> (services)); }
};
} // namespace

TEST (TargetsCommand, TableOfTheNineServices)
{
    TargetsTool tool;
    const auto result = runApp (tool.app, { "targets" });
    EXPECT_EQ (result.code, 0);
    EXPECT_EQ (result.err, "");
    // Spotify Loud's column shows its row's -2 dBTP, its sentence the -1 its limiter works to.
    EXPECT_EQ (result.out,
               "  Service         Target  Master TP   A quieter track\n"
               "  Spotify          -14.0       -1.0   raised only until its true peak reaches -1.0 dBTP, no limiter\n"
               "  Spotify Loud     -11.0       -2.0   raised all the way; a limiter at about -1.0 dB takes the peaks\n"
               "  YouTube          -14.0       -1.0   never raised: it plays quieter\n"
               "  YouTube Music     -7.0       -1.0   never raised: it plays quieter\n"
               "  Apple Music      -16.0       -1.0   raised only until its true peak reaches -1.0 dBTP, no limiter\n"
               "  Tidal            -14.0       -1.0   never raised: it plays quieter\n"
               "  Amazon           -14.0       -1.0   never raised: it plays quieter\n"
               "  Deezer           -15.0       -1.0   not measured whether it is raised\n"
               "  SoundCloud       -14.0       -1.0   not measured whether it is raised\n"
               "\n"
               "Every service turns a louder track down to its target (LUFS, integrated).\n"
               "Master TP: the true-peak ceiling (dBTP) to master to for the service.\n");
}

TEST (TargetsCommand, TakesNoArguments)
{
    // A lone "-" is refused just like a word; it is not taken to mean standard input. Bad usage
    // gives exit code 2, leaves stdout empty and puts the reason, the usage line and the help
    // pointer on stderr.
    for (const auto& arguments : std::vector<std::vector<std::string>> { { "targets", "spotify" }, { "targets", "-" } })
    {
        TargetsTool tool;
        const auto result = runApp (tool.app, arguments);
        EXPECT_EQ (result.code, 2);
        EXPECT_EQ (result.out, "");
        EXPECT_EQ (result.err, "brimvale-cli targets: it takes no arguments\n"
                               "usage: brimvale-cli targets\n"
                               "brimvale-cli targets --help for details\n");
    }
}

TEST (TargetsCommand, HelpPageHasNoOptionsAndNoExitOne)
{
    TargetsTool tool;
    const auto result = runApp (tool.app, { "targets", "--help" });
    EXPECT_EQ (result.code, 0);
    // The exit codes listed are 0 and 2 only. Code 1, which the tempo command uses for unreadable
    // files, has no place in a command that reads none.
    EXPECT_EQ (result.out,
               "brimvale-cli 1.0.0, targets: List each streaming service's loudness target.\n"
               "\n"
               "Usage:\n"
               "  brimvale-cli targets\n"
               "\n"
               "For each streaming service: its target (LUFS, integrated), the true-peak ceiling to master to for it\n"
               "(dBTP), and what it does with a quieter track. Every service turns a louder track down to its\n"
               "target. It takes no file and no option. The mastering targets are listed by master --list.\n"
               "\n"
               "Examples:\n"
               "  brimvale-cli targets\n"
               "\n"
               "Output:\n"
               "  The table goes to stdout.\n"
               "\n"
               "Exit codes:\n"
               "  0  done\n"
               "  2  the command line is wrong; nothing was done\n");
}

TEST (TargetsTable, PolicyWordsAndKeys)
{
    // The ceiling matters only to the two policies that raise a track; the others ignore it.
    // Rounded to one decimal, -0.04 would be a negative zero, and the expected text is "0.0"
    // without the sign. The value 7 matches no enumerator: it yields empty words, yet the key
    // still falls back to "unknown".
    const std::vector<std::tuple<PolicyKind, double, std::string, std::string>> cases {
        { PolicyKind::withinHeadroom, -1.0, "raised only until its true peak reaches -1.0 dBTP, no limiter", "within_headroom" },
        { PolicyKind::withinHeadroom, -0.04, "raised only until its true peak reaches 0.0 dBTP, no limiter", "within_headroom" },
        { PolicyKind::withLimiter, -1.0, "raised all the way; a limiter at about -1.0 dB takes the peaks", "with_limiter" },
        { PolicyKind::never, 0.0, "never raised: it plays quieter", "never" },
        { PolicyKind::unknown, 0.0, "not measured whether it is raised", "unknown" },
        { static_cast<PolicyKind> (7), -1.0, "", "unknown" },
    };
    for (const auto& [kind, ceiling, words, key] : cases)
    {
        EXPECT_EQ (policyWords (kind, ceiling), words);
        EXPECT_EQ (policyKey (kind), key);
    }
}

TEST (TargetsTable, LongNamesWidenTheirField)
{
    // The first service has two different ceilings: -1.5 is its own and fills the Master TP
    // column, while -2.0 belongs to its policy and appears only in the sentence. The second has a
    // null policy, which must be printed without being dereferenced.
    std::vector<StreamingService> services {
        { "long", "A Very Long Service Name", { -14.0, -1.5 }, std::make_shared<const RaisesWithinHeadroom> (-2.0) },
        { "none", "No Policy", { -100.25, -10.0 }, nullptr },
    };
    std::ostringstream out;
    printTargetsTable (out, services);
    // The name field is 15 wide and the target field 7. The 24-character name is not cut; it
    // pushes the rest of its own row to the right, while the other row stays aligned. -100.25 is
    // an exact tie and prints as -100.2. A null policy leaves the last column empty, but the
    // spaces before it remain.
    EXPECT_EQ (out.str(),
               "  Service         Target  Master TP   A quieter track\n"
               "  A Very Long Service Name  -14.0       -1.5   raised only until its true peak reaches -2.0 dBTP, no limiter\n"
               "  No Policy       -100.2      -10.0   \n"
               "\n"
               "Every service turns a louder track down to its target (LUFS, integrated).\n"
               "Master TP: the true-peak ceiling (dBTP) to master to for the service.\n");
}
