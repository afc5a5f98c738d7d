/*
 * Drives the command line App from its argument words to the exit code and the text on both output
 * streams. ProbeCommand stands in for the real commands: it records whether it ran and which words
 * it received, and it hands back prepared output and an exit code. App picks the command, answers
 * help and version requests, checks options against the command's help page and only then runs it.
 * The later tests cover output that cannot be written, the line prefixing behind error messages,
 * and the "--" separator, which App and checkFileWords handle between them.
 */
#include "cli/App.h"
#include "cli/PrefixedLines.h"
#include "ProbeCommand.h"
#include "RunResult.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

using namespace tamblet::cli;
using namespace clitests;

namespace
{
/** An App whose measure, curve, targets and check commands only record how they were called. */
struct Tool
{
    App app { "brimvale-cli", "1.0.0" };
    // These pointers do not own the commands: add() moves ownership into app, and the tests use
    // them to look at a command after a run.
    ProbeCommand* measure = nullptr;
    ProbeCommand* curve = nullptr;
    ProbeCommand* targets = nullptr;
    ProbeCommand* check = nullptr;

    Tool()
    {
        HelpPage curvePage;
        curvePage.usage = { "[--format csv|json] [--step SECONDS] <file>" };
        curvePage.options = { { "--format", "csv|json", "The format." }, { "--step", "SECONDS", "The step." } };
        HelpPage targetsPage;
        // One usage line without arguments, as opposed to no usage line: the error text then reads
        // "usage: brimvale-cli targets" with no space after the name.
        targetsPage.usage = { "" };
        HelpPage checkPage;
        checkPage.usage = { "[--quiet] <file>..." };
        checkPage.options = { { "--quiet", "", "Fewer words." } };

        measure = add ("measure", "Measure.", measureLikePage());
        curve = add ("curve", "Curve.", curvePage);
        targets = add ("targets", "Targets.", targetsPage);
        check = add ("check", "Check.", checkPage);
    }

    ProbeCommand* add (const std::string& name, const std::string& summary, HelpPage page)
    {
        auto command = std::make_unique<ProbeCommand> (name, summary, std::move (page));
        // Taken before the move, because the unique_ptr is empty afterwards.
        auto* raw = command.get();
        app.add (std::move (command));
        return raw;
    }

    // Renders the page directly from the command, so a test can compare it with what a run printed
    // without spelling the text out.
    std::string helpPageOf (const Command& command) const
    {
        std::ostringstream page;
        app.printHelpPage (command, page);
        return page.str();
    }

    std::string usage() const
    {
        std::ostringstream page;
        app.printUsage (page);
        return page.str();
    }

    RunResult run (const std::vector<std::string>& arguments) { return runApp (app, arguments); }
};

/** Runs a test inside a fresh empty folder, so words without '.' or '/' meet no files. */
struct InEmptyFolder
{
    testsignals::TempFolder folder;
    // Member order matters: the old path is stored before the constructor body changes the
    // directory. The destructor body goes back before `folder` is destroyed, so the process is no
    // longer inside it by then. The working directory belongs to the whole process, so nothing
    // else in it may rely on relative paths meanwhile.
    std::filesystem::path previous = std::filesystem::current_path();
    InEmptyFolder() { std::filesystem::current_path (folder.path); }
    ~InEmptyFolder() { std::filesystem::current_path (previous); }
};

const char* const mesureLines = "brimvale-cli: unknown command mesure. Did you mean measure?\n"
                                "brimvale-cli --help lists the commands\n";
} // namespace

TEST (App, UsagePageOfTheElevenCommands)
{
    const std::vector<std::pair<std::string, std::string>> table {
        { "measure", "Show how loud each file is and what each streaming service does with it." },
        { "curve", "Print a file's short-term and momentary loudness over time." },
        { "picture", "Draw a file's loudness as a PNG or SVG picture." },
        { "targets", "List each streaming service's loudness target." },
        { "master", "Master files for loudness targets, or as loud as a reference track." },
        { "check", "Check mixes for clipping, DC offset, hum and other problems." },
        { "tempo", "Detect each file's tempo." },
        { "mcp", "Let an AI assistant use these tools through MCP." },
        { "mcp-clients", "List the AI clients and whether these tools are registered with them." },
        { "mcp-register", "Register these tools with AI clients." },
        { "mcp-unregister", "Remove these tools from AI clients." },
    };
    App app ("brimvale-cli", "1.0.0");
    // Commands are listed in the order they are added, so the table's order is part of the
    // expected page.
    for (const auto& [name, summary] : table)
        app.add (std::make_unique<ProbeCommand> (name, summary));

    // The summaries line up two spaces after the longest name: mcp-unregister has 14 characters,
    // so each one starts 16 columns after its name does.
    const std::string page = "brimvale-cli 1.0.0: measure, check and master audio files on this computer.\n"
                             "\n"
                             "Usage: brimvale-cli <command> [options] <file>...\n"
                             "\n"
                             "Commands:\n"
                             "  measure         Show how loud each file is and what each streaming service does with it.\n"
                             "  curve           Print a file's short-term and momentary loudness over time.\n"
                             "  picture         Draw a file's loudness as a PNG or SVG picture.\n"
                             "  targets         List each streaming service's loudness target.\n"
                             "  master          Master files for loudness targets, or as loud as a reference track.\n"
                             "  check           Check mixes for clipping, DC offset, hum and other problems.\n"
                             "  tempo           Detect each file's tempo.\n"
                             "  mcp             Let an AI assistant use these tools through MCP.\n"
                             "  mcp-clients     List the AI clients and whether these tools are registered with them.\n"
                             "  mcp-register    Register these tools with AI clients.\n"
                             "  mcp-unregister  Remove these tools from AI clients.\n"
                             "\n"
                             "brimvale-cli <file>... is the same as brimvale-cli measure <file>...\n"
                             "brimvale-cli <command> --help for details.\n"
                             "brimvale-cli --version prints the version.\n";
    for (const char* word : { "help", "-h", "--help" })
    {
        const auto asked = runApp (app, { word });
        EXPECT_EQ (asked.code, 0) << word;
        EXPECT_EQ (asked.out, page) << word;
        EXPECT_EQ (asked.err, "") << word;
    }
    // Without any words the same page goes to the error stream with code 2, while a page that was
    // asked for goes to standard output with code 0.
    const auto bare = runApp (app, {});
    EXPECT_EQ (bare.code, 2);
    EXPECT_EQ (bare.out, "");
    EXPECT_EQ (bare.err, page);

    // Of two names at the same distance, the one added first is suggested.
    const auto near = runApp (app, { "mcp-uregister" });
    // Dropping the first "u" gives mcp-register and adding an "n" gives mcp-unregister, so both
    // are one edit away and the order of adding decides.
    EXPECT_EQ (near.err, "brimvale-cli: unknown command mcp-uregister. Did you mean mcp-register?\n"
                         "brimvale-cli --help lists the commands\n");
}

TEST (App, WithoutCommandsWritesNothing)
{
    App app ("brimvale-cli", "1.0.0");
    // With no command added there is no page to show, so even a request for help ends with code 2
    // and two empty streams.
    const auto result = runApp (app, { "--help" });
    EXPECT_EQ (result.code, 2);
    EXPECT_EQ (result.out + result.err, "");
}

TEST (App, VersionLineIgnoresFurtherWords)
{
    Tool tool;
    for (const auto& arguments : std::vector<std::vector<std::string>> { { "--version" }, { "-v" }, { "--version", "measure", "x.wav" } })
    {
        const auto result = tool.run (arguments);
        EXPECT_EQ (result.code, 0);
        EXPECT_EQ (result.out, "brimvale-cli 1.0.0\n");
        EXPECT_EQ (result.err, "");
    }
    // The version is answered before a command is picked, so the "measure" in the third case does
    // not run anything.
    EXPECT_FALSE (tool.measure->ran);
}

TEST (App, UnknownCommandsAndTheirSuggestions)
{
    // The empty folder matters for "song": if something of that name existed in the working
    // directory, the word would be taken as a file and sent to measure.
    InEmptyFolder here;
    // A suggestion needs a close name: "mesure" lacks one letter and "Measure" differs in case
    // only, while "xyz" and "song" are too far from the four commands. Words after the unknown
    // one, such as "ignored", change nothing.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases {
        { { "mesure" }, mesureLines },
        { { "help", "mesure", "ignored" }, mesureLines },
        { { "Measure" }, "brimvale-cli: unknown command Measure. Did you mean measure?\nbrimvale-cli --help lists the commands\n" },
        { { "xyz" }, "brimvale-cli: unknown command xyz\nbrimvale-cli --help lists the commands\n" },
        { { "song" }, "brimvale-cli: unknown command song\nbrimvale-cli --help lists the commands\n" },
        { { "-" }, "brimvale-cli: unknown command -\nbrimvale-cli --help lists the commands\n" },
        // No default command after help: a file name there is just an unknown command.
        { { "help", "song.wav" }, "brimvale-cli: unknown command song.wav\nbrimvale-cli --help lists the commands\n" },
    };
    for (const auto& [arguments, lines] : cases)
    {
        // A new Tool for each case, because the probes remember a run and an earlier case would
        // otherwise show through.
        Tool tool;
        const auto result = tool.run (arguments);
        EXPECT_EQ (result.code, 2) << arguments[0];
        EXPECT_EQ (result.out, "") << arguments[0];
        EXPECT_EQ (result.err, lines) << arguments[0];
        EXPECT_FALSE (tool.measure->ran);
    }
}

TEST (App, HelpPageInsteadOfRunning)
{
    // A help word wins even where an option still expects its value, as after --format in the last
    // case. Without a command word the page is that of measure, the default command.
    const std::vector<std::vector<std::string>> cases {
        { "help", "measure" }, { "--help", "measure" }, { "measure", "a.wav", "-h" }, { "a.wav", "--help" },
        { "measure", "--format", "--help" },
    };
    for (const auto& arguments : cases)
    {
        Tool tool;
        const auto result = tool.run (arguments);
        EXPECT_EQ (result.code, 0) << arguments[1];
        EXPECT_EQ (result.out, tool.helpPageOf (*tool.measure)) << arguments[1];
        EXPECT_EQ (result.err, "");
        EXPECT_FALSE (tool.measure->ran);
    }

    Tool tool;
    const auto curve = tool.run ({ "curve", "--step", "-h", "a.wav" });
    EXPECT_EQ (curve.code, 0);
    EXPECT_EQ (curve.out, tool.helpPageOf (*tool.curve));
    EXPECT_FALSE (tool.curve->ran);

    // "help" after the command word is an ordinary word.
    const auto word = tool.run ({ "measure", "help" });
    EXPECT_TRUE (tool.measure->ran);
    // Only words with dashes ask for help at this place, so "help" reaches the command like a file
    // name.
    EXPECT_EQ (tool.measure->received, std::vector<std::string> { "help" });
    EXPECT_EQ (word.out, "");
}

TEST (App, FilesAndOptionsGoToTheDefaultCommand)
{
    // An option and its value arrive as two words, however they were written. The split is at the
    // first "=", so "--format=a=b" gives "a=b", and "--format=" gives an empty value rather than
    // an error. The word after --format is its value even when it starts with a dash, and a lone
    // "-" is passed on as a file word.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases {
        { { "song.wav" }, { "song.wav" } },
        { { "dir/song" }, { "dir/song" } },
        { { "c:\\song" }, { "c:\\song" } },
        { { "--format", "kv", "a.wav" }, { "--format", "kv", "a.wav" } },
        { { "measure", "--format=kv", "a.wav" }, { "--format", "kv", "a.wav" } },
        { { "measure", "--format=", "a.wav" }, { "--format", "", "a.wav" } },
        { { "measure", "--format", "-x", "-" }, { "--format", "-x", "-" } },
        { { "measure", "--format=a=b" }, { "--format", "a=b" } },
    };
    for (const auto& [arguments, received] : cases)
    {
        Tool tool;
        const auto result = tool.run (arguments);
        EXPECT_EQ (result.code, 0) << arguments[0];
        ASSERT_TRUE (tool.measure->ran) << arguments[0];
        EXPECT_EQ (tool.measure->received, received) << arguments[0];
    }
}

TEST (App, WordWithoutDotIsAFileWhenSomethingHasThatName)
{
    InEmptyFolder here;
    // A folder is enough: what counts is that the name exists, not that it is a regular file.
    std::filesystem::create_directory ("song");
    Tool tool;
    tool.run ({ "song" });
    ASSERT_TRUE (tool.measure->ran);
    EXPECT_EQ (tool.measure->received, std::vector<std::string> { "song" });

    // No "a.b" exists here, so the dot alone makes it a file word, while "song" passes only
    // because of the folder made above.
    EXPECT_TRUE (looksLikeFile ("a.b"));
    EXPECT_TRUE (looksLikeFile ("song"));
    EXPECT_FALSE (looksLikeFile ("other"));
    EXPECT_FALSE (looksLikeFile (""));
}

TEST (App, WrongOptionsGiveTheErrorThenTheUsage)
{
    const std::string measureUsage = "usage: brimvale-cli measure [--format table|kv] <file>...\n"
                                     "brimvale-cli measure --help for details\n";
    // Only words with two dashes are split at "=": "--all=1" is reported as --all, but "-f=kv" is
    // reported whole. A flag given a value is refused as well. The usage lines come from the page
    // of the command concerned, which is measure when no command was named.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases {
        { { "measure", "--format" }, "brimvale-cli measure: --format needs a value: table|kv\n" + measureUsage },
        { { "-x", "a.wav" }, "brimvale-cli measure: unknown option -x\n" + measureUsage },
        { { "measure", "-f=kv" }, "brimvale-cli measure: unknown option -f=kv\n" + measureUsage },
        { { "targets", "--all=1" }, "brimvale-cli targets: unknown option --all\n"
                                    "usage: brimvale-cli targets\nbrimvale-cli targets --help for details\n" },
        { { "check", "--quiet=yes", "a.wav" }, "brimvale-cli check: --quiet takes no value\n"
                                               "usage: brimvale-cli check [--quiet] <file>...\n"
                                               "brimvale-cli check --help for details\n" },
    };
    for (const auto& [arguments, lines] : cases)
    {
        Tool tool;
        const auto result = tool.run (arguments);
        EXPECT_EQ (result.code, 2) << arguments[1];
        EXPECT_EQ (result.out, "");
        EXPECT_EQ (result.err, lines);
        // The options are checked before the command starts, so a wrong one leaves no command half
        // run.
        EXPECT_FALSE (tool.measure->ran || tool.targets->ran || tool.check->ran);
    }

    Tool tool;
    tool.run ({ "check", "--quiet", "a.wav" });
    EXPECT_EQ (tool.check->received, (std::vector<std::string> { "--quiet", "a.wav" }));
}

TEST (App, CommandErrorLinesCarryTheCommandsName)
{
    Tool tool;
    // Covers three kinds of line: an ordinary one, an empty one, which still gets the prefix, and
    // a last one without a newline, to which none is added.
    tool.measure->errText = "a.wav: no such file\n\nlast without newline";
    tool.measure->outText = "report\n";
    tool.measure->exitCode = 1;
    const auto partial = tool.run ({ "a.wav" });
    EXPECT_EQ (partial.code, 1);
    EXPECT_EQ (partial.out, "report\n");
    EXPECT_EQ (partial.err, "brimvale-cli measure: a.wav: no such file\n"
                            "brimvale-cli measure: \n"
                            "brimvale-cli measure: last without newline");

    // A command's own 2 brings the usage lines, which carry no prefix.
    tool.measure->errText = "no file to measure\n";
    // Code 1 above left the error lines alone; code 2 means wrong usage, which is why App adds the
    // usage lines after the command's own message.
    tool.measure->exitCode = 2;
    const auto wrong = tool.run ({ "measure" });
    EXPECT_EQ (wrong.code, 2);
    EXPECT_EQ (wrong.err, "brimvale-cli measure: no file to measure\n"
                          "usage: brimvale-cli measure [--format table|kv] <file>...\n"
                          "brimvale-cli measure --help for details\n");

    // With no error text there is no line to begin, so not even a bare prefix may appear.
    tool.measure->errText.clear();
    tool.measure->exitCode = 0;
    EXPECT_EQ (tool.run ({ "a.wav" }).err, "");
}

namespace
{
/** A stdout that holds what it is given until a flush, as the C library's does, and then refuses
    it as a full device does, leaving `errorNumber` in errno; with `refuseWrites` it refuses at
    once. */
struct FullDevice final : std::streambuf
{
    FullDevice (bool refuseWrites, int errorNumber) : refuseWrites (refuseWrites), errorNumber (errorNumber) {}

    // No put area is ever set up, so each character written arrives here on its own. Returning eof
    // makes the stream go bad at the first one.
    int_type overflow (int_type c) override
    {
        if (refuseWrites)
        {
            errno = errorNumber;
            return traits_type::eof();
        }
        held += traits_type::to_char_type (c);
        return c;
    }

    int sync() override
    {
        // A flush with nothing held succeeds, so a run that printed nothing is not taken for a
        // failed one.
        if (held.empty())
            return 0;
        // The text stays in `held`, so a repeated flush fails again instead of appearing to
        // succeed.
        errno = errorNumber;
        return -1;
    }

    bool refuseWrites;
    int errorNumber;
    std::string held;
};
} // namespace

TEST (App, OutputThatCannotBeWrittenIsAnError)
{
    const std::string full = ": cannot write the output: No space left on device\n";
    // Failed output turns a code of 0 into 1 but keeps a command's own 1 or 2. The message names
    // the command, or only the program when App itself wrote the text, as for --version and help.
    // With errno at 0 there is no reason to give, so the line ends after "output".
    const struct
    {
        std::vector<std::string> words;
        bool refuseWrites;
        int errorNumber;
        int commandCode;
        std::string commandErr;
        int code;
        std::string err;
    } cases[] = {
        { { "measure", "a.wav" }, false, ENOSPC, 0, "", 1, "brimvale-cli measure" + full },
        { { "a.wav" }, true, ENOSPC, 0, "", 1, "brimvale-cli measure" + full },
        { { "measure", "a.wav" }, false, EIO, 0, "", 1, "brimvale-cli measure: cannot write the output: Input/output error\n" },
        { { "measure", "a.wav" }, true, 0, 0, "", 1, "brimvale-cli measure: cannot write the output\n" },
        // The error line flushes stdout first, as std::cerr does for std::cout, and that flush is seen to fail.
        { { "measure", "a.wav", "b.wav" }, false, ENOSPC, 1, "b.wav: no such file\n", 1,
          "brimvale-cli measure: b.wav: no such file\nbrimvale-cli measure" + full },
        { { "measure" }, false, ENOSPC, 2, "no file to measure\n", 2,
          "brimvale-cli measure: no file to measure\nusage: brimvale-cli measure [--format table|kv] <file>...\n"
          "brimvale-cli measure --help for details\nbrimvale-cli measure" + full },
        { { "measure", "--help" }, false, ENOSPC, 0, "", 1, "brimvale-cli measure" + full },
        { { "--version" }, true, ENOSPC, 0, "", 1, "brimvale-cli" + full },
        { { "help" }, false, ENOSPC, 0, "", 1, "brimvale-cli" + full },
    };
    for (const auto& c : cases)
    {
        Tool tool;
        tool.measure->outText = "report\n";
        tool.measure->errText = c.commandErr;
        tool.measure->exitCode = c.commandCode;
        FullDevice device (c.refuseWrites, c.errorNumber);
        std::ostream out (&device);
        std::ostringstream err;
        // Tying makes each write to err flush out first, which is how std::cerr and std::cout are
        // linked.
        err.tie (&out);
        // Calls App directly, because the test has to hand in its own failing stream.
        EXPECT_EQ (tool.app.run (c.words, out, err), c.code) << c.err;
        EXPECT_EQ (err.str(), c.err);
    }

    // Nothing to write is nothing that failed.
    Tool tool;
    // This device would refuse the very first character, so the code of 0 shows that targets wrote
    // none.
    FullDevice device (true, ENOSPC);
    std::ostream out (&device);
    std::ostringstream err;
    EXPECT_EQ (tool.app.run ({ "targets" }, out, err), 0);
    EXPECT_EQ (err.str(), "");
}

TEST (PrefixedLines, PrefixesEachLineAsItBegins)
{
    std::ostringstream target;
    detail::PrefixedLines lines (target, "p: ");
    std::ostream stream (&lines);
    // The text reaches the target without a flush, so a message cut short is still visible.
    stream << "one";
    EXPECT_EQ (target.str(), "p: one");
    // The prefix is written when a line's first character arrives, not after the newline before
    // it; otherwise finished output would end in a stray "p: ".
    stream << '\n';
    EXPECT_EQ (target.str(), "p: one\n");
    stream << "two\nthree\n";
    stream.flush();
    EXPECT_EQ (target.str(), "p: one\np: two\np: three\n");
}

// App keeps the "--" in what it passes on, so the command can still tell file words from options.
// With nothing after it the separator is dropped: "a.wav --" arrives as a.wav alone. Words behind
// it are neither split at "=" nor checked, which is why "--quiet=yes" passes here although check
// refuses it elsewhere.
TEST (App, DoubleDashEndsTheOptions)
{
    // What the command receives: the options as always, then "--" and the words after it untouched.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases {
        { { "measure", "--", "-x.wav" }, { "--", "-x.wav" } },
        { { "measure", "--format=kv", "--", "--format", "-" }, { "--format", "kv", "--", "--format", "-" } },
        { { "measure", "--format", "--", "a.wav" }, { "--format", "--", "a.wav" } },   // a value, not the end
        { { "measure", "a.wav", "--" }, { "a.wav" } },
        { { "measure", "--" }, {} },
        { { "check", "--", "--quiet=yes", "--help" }, { "--", "--quiet=yes", "--help" } },
    };
    for (const auto& [arguments, received] : cases)
    {
        Tool tool;
        const auto result = tool.run (arguments);
        // The table names only these two commands, so everything that is not check is looked up on
        // measure.
        ProbeCommand* command = arguments[0] == "check" ? tool.check : tool.measure;
        EXPECT_EQ (result.code, 0) << result.err;
        EXPECT_TRUE (command->ran) << "a help word after -- names a file";
        EXPECT_EQ (command->received, received);
    }
}

TEST (App, FileWordsAfterTheDoubleDashMayLookLikeOptions)
{
    // The other half of the "--" handling: checkFileWords removes the separator and collects the
    // file names. Only the first "--" separates; a second one is a file name like any other. A
    // word with a dash in front of the separator is still an unknown option, and an empty list is
    // an error too, both with code 2.
    const struct
    {
        std::vector<std::string> words;
        int code;
        std::vector<std::string> files;
        std::string err;
    } cases[] = {
        { { "--", "-x.wav", "--", "-" }, 0, { "-x.wav", "--", "-" }, "" },
        { { "a.wav", "--", "-b.wav" }, 0, { "a.wav", "-b.wav" }, "" },
        { { "-x.wav", "--", "b.wav" }, 2, {}, "unknown option -x.wav\n" },
        { {}, 2, {}, "no file named\n" },
    };
    for (const auto& c : cases)
    {
        std::ostringstream err;
        std::vector<std::string> files;
        EXPECT_EQ (checkFileWords (c.words, files, err), c.code);
        EXPECT_EQ (err.str(), c.err);
        // After a refusal the contents of `files` are left open, so they are compared only when
        // the words were accepted.
        if (c.code == 0)
        {
            EXPECT_EQ (files, c.files);
        }
    }
}
