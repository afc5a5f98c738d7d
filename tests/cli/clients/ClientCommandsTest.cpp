/*
 * Runs the commands that list, register and unregister AI clients against a temporary user's home,
 * and compares exit codes, both output streams and the config files left behind. Tests either run
 * the commands inside this process through one fixture, or start the built program when its real
 * path or its environment matters. Config files and folders are laid out first, as a client's
 * folder is enough for it to count as found. Several tests run commands in a row, each starting
 * from the files the last one left.
 */
#include "RunResult.h"
#include "TempHome.h"
#include "cli/App.h"
#include "cli/clients/ClientKeys.h"
#include "cli/clients/McpClientsCommand.h"
#include "cli/clients/McpRegisterCommand.h"
#include "mcpclients/Registry.h"
#include "mcpclients/SystemPrograms.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this array, which ends with a null pointer.
extern char** environ;

using namespace tamblet;
using clitests::RunResult;
using clitests::runApp;
using mcpclients::testing::TempHome;

namespace
{
// The rows expected below are padded to these columns: found starts at offset 16, registered at 23
// and path at 35.
const std::string header = "client          found  registered  path\n";

/** The three commands over a registry of the temporary user, as brimvale-cli's main adds them. */
struct ClientCommands
{
    /** `limitMs`: how long a client's program may run before it is stopped. */
    explicit ClientCommands (const TempHome& user, int limitMs = mcpclients::SystemPrograms::defaultTimeLimitMs)
        : registry (mcpclients::findClientPaths(), std::make_shared<mcpclients::SystemPrograms> (limitMs), user.tool)
    {
        app.add (std::make_unique<cli::McpClientsCommand> (registry));
        // One class serves both mcp-register and mcp-unregister, and the flag chooses between
        // them.
        app.add (std::make_unique<cli::McpRegisterCommand> (registry, true));
        app.add (std::make_unique<cli::McpRegisterCommand> (registry, false));
    }

    // Can be called repeatedly on one object; what carries over between runs that matters to the
    // tests is the state of the config files.
    RunResult run (const std::vector<std::string>& words) { return runApp (app, words); }

    // Declared before app, so it is built first and destroyed last: the commands that app owns
    // were made with this registry.
    const mcpclients::Registry registry;
    cli::App app { "brimvale-cli", "1.0.0" };
};

// Copies the strings, so the result stays as it was when the variables are changed afterwards.
std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v)
        variables.emplace_back (*v);
    return variables;
}

/** Runs a program with exactly the environment given, in `folder`, its output streams into files. */
RunResult runProgram (const std::filesystem::path& program, const std::vector<std::string>& words,
                      const std::vector<std::string>& environment, const std::filesystem::path& folder,
                      const std::filesystem::path& scratch)
{
    // The list of words must be complete before pointers into it are taken. Adding a string later
    // could move the others and leave argv dangling.
    std::vector<std::string> argvText { program.string() };
    argvText.insert (argvText.end(), words.begin(), words.end());
    std::vector<char*> argv, envp;
    for (auto& word : argvText)
        argv.push_back (word.data());
    // execve finds the end of both arrays by their null pointer.
    argv.push_back (nullptr);
    // A copy, because execve wants pointers to writable characters and the parameter is const.
    std::vector<std::string> environmentText = environment;
    for (auto& variable : environmentText)
        envp.push_back (variable.data());
    envp.push_back (nullptr);
    const auto outFile = scratch / "stdout.txt";
    const auto errFile = scratch / "stderr.txt";

    // Arguments, environment and file names are all prepared before the fork, so the child has
    // only system calls left to make.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Opened before the change of folder, so a relative scratch path still means the caller's
        // folder.
        const int out = ::open (outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open (errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failed setup ends with 126 and a failed execve with 127. _exit leaves without flushing
        // the buffers or running the exit handlers that the child inherited from the test process.
        // As chdir comes before execve, a relative program path is looked up in the new folder.
        if (out < 0 || err < 0 || ::chdir (folder.c_str()) != 0)
            ::_exit (126);
        ::dup2 (out, 1);
        ::dup2 (err, 2);
        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    RunResult result;
    // A program ended by a signal gives -1, which no normal exit can give, as those codes are 0 to
    // 255.
    result.code = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    // Read only after waitpid, when the program has ended and its output is complete.
    result.out = TempHome::read (outFile);
    result.err = TempHome::read (errFile);
    return result;
}
} // namespace

// Going from client to key and back must give the same client, which also proves that no two
// clients share a key.
TEST (ClientKeys, NameEachClientExactly)
{
    // Relies on the client ids being numbered from 0 without gaps.
    for (int i = 0; i < mcpclients::clientCount; ++i)
    {
        const auto client = static_cast<mcpclients::ClientId> (i);
        EXPECT_EQ (cli::clientFromKey (cli::clientKey (client)), client);
    }
    EXPECT_EQ (cli::clientKey (mcpclients::ClientId::ClaudeDesktop), "claude-desktop");
    // Nothing is trimmed, folded or completed: these differ from real keys by a capital, a
    // trailing blank, an underscore or a missing ending.
    for (const char* word : { "Codex", "vim", "", "claude", "cursor ", "claude_code" })
        EXPECT_FALSE (cli::clientFromKey (word).has_value()) << word;
}

// Asks for help in its three forms: --help after the command, the word help before it, and -h. Two
// pages are compared whole, so a change of wording, option column or line wrapping shows up here.
TEST (ClientCommands, HelpPages)
{
    TempHome user;
    ClientCommands commands (user);
    const auto clients = commands.run ({ "mcp-clients", "--help" });
    EXPECT_EQ (clients.code, 0);
    EXPECT_EQ (clients.out,
               "brimvale-cli 1.0.0, mcp-clients: List the AI clients and whether these tools are registered with\n"
               "  them.\n"
               "\n"
               "Usage:\n"
               "  brimvale-cli mcp-clients\n"
               "\n"
               "For each AI client this program can register its MCP tools (brimvale-cli mcp) with: claude-code,\n"
               "claude-desktop, codex and cursor. found: the client is on this computer. registered: yes, no, stale\n"
               "(it runs a brimvale-cli that is no longer there) or error (its config file cannot be read). path:\n"
               "its config file.\n"
               "\n"
               "Examples:\n"
               "  brimvale-cli mcp-clients\n"
               "\n"
               "Output:\n"
               "  The table goes to stdout. A config file that cannot be read is said on stderr.\n"
               "\n"
               "Exit codes:\n"
               "  0  done\n"
               "  1  a client's config file could not be read\n"
               "  2  the command line is wrong; nothing was done\n");

    const auto unregister = commands.run ({ "help", "mcp-unregister" });
    EXPECT_EQ (unregister.code, 0);
    EXPECT_EQ (unregister.out,
               "brimvale-cli 1.0.0, mcp-unregister: Remove these tools from AI clients.\n"
               "\n"
               "Usage:\n"
               "  brimvale-cli mcp-unregister [--client claude-code|claude-desktop|codex|cursor | --all]\n"
               "\n"
               "Options:\n"
               "  --client NAME           Only this client: claude-code, claude-desktop, codex or cursor.\n"
               "  --all                   Every client. The default.\n"
               "\n"
               "Takes brimvale-cli mcp out of each client's config file. A client it is not registered with is said\n"
               "and left alone.\n"
               "\n"
               "Examples:\n"
               "  brimvale-cli mcp-unregister\n"
               "  brimvale-cli mcp-unregister --client claude-desktop\n"
               "\n"
               "Output:\n"
               "  What was done for each client goes to stdout, its config file named. Errors go to stderr.\n"
               "\n"
               "Exit codes:\n"
               "  0  done\n"
               "  1  a client's config file could not be written, or the client's own program failed or hung (even\n"
               "     when its config file was then edited directly, as stderr says)\n"
               "  2  the command line is wrong; nothing was done\n");

    // Only the passages that differ from mcp-unregister are looked for: --all covers just the
    // clients found, and a client named but absent is one more reason for exit code 1.
    const auto registering = commands.run ({ "mcp-register", "-h" });
    EXPECT_NE (registering.out.find ("  --all                   Every client found on this computer. The default.\n"),
               std::string::npos);
    EXPECT_NE (registering.out.find ("  1  a client's config file could not be written, the client's own program failed or hung (even when\n"
                                     "     its config file was then edited directly, as stderr says), or the client named with --client is\n"
                                     "     not on this computer\n"),
               std::string::npos);
}

// Having no clients at all is not an error. Each row still shows where the config file would be,
// although none of them exists.
TEST (ClientCommands, ListingAnEmptyHome)
{
    TempHome user;
    ClientCommands commands (user);
    const auto listed = commands.run ({ "mcp-clients" });
    EXPECT_EQ (listed.code, 0);
    EXPECT_EQ (listed.err, "");
    const auto h = user.home.string();
    EXPECT_EQ (listed.out, header
                               + "claude-code     no     no          " + h + "/.claude.json\n"
                               + "claude-desktop  no     no          " + h + "/.config/Claude/claude_desktop_config.json\n"
                               + "codex           no     no          " + h + "/.codex/config.toml\n"
                               + "cursor          no     no          " + h + "/.cursor/mcp.json\n");
}

// Puts one client in each state: claude-desktop has a file that does not parse, cursor's entry
// names a program that does not exist, codex names the current tool, and claude-code has nothing.
TEST (ClientCommands, ListingSaysErrorAndStale)
{
    TempHome user;
    const auto desktop = user.home / ".config/Claude/claude_desktop_config.json";
    TempHome::write (desktop, "not json", 0600);
    TempHome::write (user.home / ".cursor/mcp.json",
                     "{\"mcpServers\": {\"brimvale\": {\"command\": \"" + (user.root / "deleted").string() + "\"}}}", 0600);
    TempHome::write (user.home / ".codex/config.toml",
                     "[mcp_servers.brimvale]\ncommand = \"" + user.tool.string() + "\"\nargs = [\"mcp\"]\n", 0600);
    ClientCommands commands (user);
    const auto listed = commands.run ({ "mcp-clients" });
    // One unreadable file is enough for exit code 1, but the table is still printed in full.
    EXPECT_EQ (listed.code, 1);
    const auto h = user.home.string();
    EXPECT_EQ (listed.out, header
                               + "claude-code     no     no          " + h + "/.claude.json\n"
                               + "claude-desktop  yes    error       " + desktop.string() + "\n"
                               + "codex           yes    yes         " + h + "/.codex/config.toml\n"
                               + "cursor          yes    stale       " + h + "/.cursor/mcp.json\n");
    // rfind with position 0 matches only at the start of the text. The reason after the last colon
    // is left open.
    EXPECT_EQ (listed.err.rfind ("brimvale-cli mcp-clients: claude-desktop: " + desktop.string() + ": ", 0), 0u) << listed.err;
    // A single line, so the stale entry and the missing client add no messages of their own.
    EXPECT_EQ (std::count (listed.err.begin(), listed.err.end(), '\n'), 1);
}

TEST (ClientCommands, WrongCommandLinesAreRefused)
{
    TempHome user;
    // Makes codex count as found, so that only the refusal keeps its config file from being
    // written. Without this folder the last check would prove nothing.
    std::filesystem::create_directories (user.home / ".codex");
    ClientCommands commands (user);
    struct Case
    {
        std::vector<std::string> words;
        std::string error;
    };
    const std::vector<Case> cases = {
        { { "mcp-clients", "extra" }, "brimvale-cli mcp-clients: it takes no arguments\n" },
        { { "mcp-clients", "--json" }, "brimvale-cli mcp-clients: unknown option --json\n" },
        { { "mcp-register", "--client", "vim" },
          "brimvale-cli mcp-register: no client named vim: claude-code, claude-desktop, codex or cursor\n" },
        { { "mcp-register", "--client", "codex", "--all" }, "brimvale-cli mcp-register: one --client NAME, or --all\n" },
        { { "mcp-register", "--client", "codex", "--client", "cursor" }, "brimvale-cli mcp-register: one --client NAME, or --all\n" },
        { { "mcp-unregister", "codex" }, "brimvale-cli mcp-unregister: codex is not understood\n" },
        { { "mcp-register", "--client" }, "brimvale-cli mcp-register: --client needs a value: NAME\n" },
        { { "mcp-register", "--all=yes" }, "brimvale-cli mcp-register: --all takes no value\n" },
    };
    for (const auto& c : cases)
    {
        const auto result = commands.run (c.words);
        // The second word tells the cases apart in a failure message, so each case needs at least
        // two words.
        EXPECT_EQ (result.code, 2) << c.words[1];
        EXPECT_EQ (result.out, "") << c.words[1];
        // Only the beginning is compared, as the usage line comes after the error and is looked
        // for separately.
        EXPECT_EQ (result.err.substr (0, c.error.size()), c.error) << c.words[1];
        EXPECT_NE (result.err.find ("usage: brimvale-cli " + c.words[0]), std::string::npos) << result.err;
    }
    EXPECT_FALSE (TempHome::exists (user.home / ".codex/config.toml"));
}

// Takes one found client through registering, registering again and removal, and shows how an
// absent client is treated when it is named and when it is not.
TEST (ClientCommands, RegisteringWhereOnlyCursorIsFound)
{
    TempHome user;
    std::filesystem::create_directories (user.home / ".cursor");
    ClientCommands commands (user);
    const auto config = user.home / ".cursor/mcp.json";

    // Without options every client is considered. The absent ones are only mentioned on stdout and
    // the exit code stays 0.
    const auto registered = commands.run ({ "mcp-register" });
    EXPECT_EQ (registered.code, 0);
    EXPECT_EQ (registered.err, "");
    EXPECT_EQ (registered.out, "claude-code: not found on this computer\n"
                               "claude-desktop: not found on this computer\n"
                               "codex: not found on this computer\n"
                               "cursor: registered in " + config.string() + "\n");
    const auto first = TempHome::read (config);
    EXPECT_EQ (commands.run ({ "mcp-register", "--all" }).code, 0);
    // Registering a second time must leave the file byte for byte the same, with no second entry.
    EXPECT_EQ (TempHome::read (config), first);

    // Naming an absent client is a request that cannot be met, so the same words now go to stderr
    // with exit code 1.
    const auto named = commands.run ({ "mcp-register", "--client", "codex" });
    EXPECT_EQ (named.code, 1);
    EXPECT_EQ (named.out, "");
    EXPECT_EQ (named.err, "brimvale-cli mcp-register: codex: not found on this computer\n");

    // Removing from an absent client does not fail, as there is nothing left to do.
    EXPECT_EQ (commands.run ({ "mcp-unregister", "--client", "codex" }).out, "codex: not registered\n");
    // Also covers the spelling with an equals sign, which must mean the same as a separate word.
    const auto removed = commands.run ({ "mcp-unregister", "--client=cursor" });
    EXPECT_EQ (removed.code, 0);
    EXPECT_EQ (removed.out, "cursor: removed from " + config.string() + "\n");
    EXPECT_EQ (commands.run ({ "mcp-unregister" }).out, "claude-code: not registered\n"
                                                         "claude-desktop: not registered\n"
                                                         "codex: not registered\n"
                                                         "cursor: not registered\n");
}

// A --client after --all narrows the choice to that client, while the opposite order is refused as
// a wrong command line. Both clients are present here, so the missing cursor file shows that --all
// no longer counts.
TEST (ClientCommands, OneClientNamedAfterAll)
{
    TempHome user;
    std::filesystem::create_directories (user.home / ".codex");
    std::filesystem::create_directories (user.home / ".cursor");
    ClientCommands commands (user);
    const auto result = commands.run ({ "mcp-register", "--all", "--client=codex" });
    EXPECT_EQ (result.code, 0);
    EXPECT_EQ (result.out, "codex: registered in " + (user.home / ".codex/config.toml").string() + "\n");
    EXPECT_FALSE (TempHome::exists (user.home / ".cursor/mcp.json"));
}

TEST (ClientCommands, FailuresGoToTheErrorStream)
{
    TempHome user;
    const auto config = user.home / ".cursor/mcp.json";
    // Replacing a file by a rename asks for write permission on its folder, not on the file, so
    // mode 0444 is respected only if the program looks at it.
    TempHome::write (config, "{}", 0444);
    // The table header is never closed, so this is not valid TOML.
    TempHome::write (user.home / ".codex/config.toml", "[broken\n", 0600);
    ClientCommands commands (user);
    const auto result = commands.run ({ "mcp-register" });
    EXPECT_EQ (result.code, 1);
    // Only the absent clients are reported here. Both failures are on stderr, which shows that the
    // one at codex did not keep cursor from being tried.
    EXPECT_EQ (result.out, "claude-code: not found on this computer\nclaude-desktop: not found on this computer\n");
    EXPECT_NE (result.err.find ("brimvale-cli mcp-register: codex: " + (user.home / ".codex/config.toml").string() + ": "),
               std::string::npos);
    EXPECT_NE (result.err.find ("brimvale-cli mcp-register: cursor: " + config.string() + " is read-only; it was left unchanged\n"),
               std::string::npos);
    EXPECT_EQ (TempHome::read (config), "{}");
}

// When the client's own program hangs or fails, the config file is edited directly. The change is
// made, yet the exit code is 1 and stderr tells both what went wrong and what was done about it.
TEST (ClientCommands, AClientProgramThatFailedIsSaidWithWhatWasDoneInstead)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::string why;
    };
    // The expected reason holds the time limit in the first case, and the exit code with the
    // program's own error text in the second.
    const std::vector<Case> cases = {
        { "hangs", "sleep 60\n", "codex was stopped: it did not finish in 200 ms" },
        { "missing its interpreter", "echo 'env: node: No such file or directory' >&2\nexit 127\n",
          "codex exited with 127: env: node: No such file or directory" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome user;
        const auto config = user.home / ".codex/config.toml";
        // The comment lets the last check see whether the user's own text survives both edits.
        TempHome::write (config, "# mine\n", 0600);
        user.program ("codex", c.body);
        // 200 ms ends the hanging program long before its 60 seconds are over, and the expected
        // message repeats that number.
        ClientCommands commands (user, 200);

        const auto registered = commands.run ({ "mcp-register", "--client", "codex" });
        EXPECT_EQ (registered.code, 1);
        EXPECT_EQ (registered.out, "");
        EXPECT_EQ (registered.err, "brimvale-cli mcp-register: codex: " + c.why + "; the entry was written into "
                                       + config.string() + " directly instead\n");
        // Proves that the direct edit really took place and names the current tool.
        EXPECT_NE (TempHome::read (config).find (user.tool.string()), std::string::npos);

        const auto removed = commands.run ({ "mcp-unregister", "--client", "codex" });
        EXPECT_EQ (removed.code, 1);
        EXPECT_EQ (removed.out, "");
        EXPECT_EQ (removed.err, "brimvale-cli mcp-unregister: codex: " + c.why + "; the entry was taken out of "
                                    + config.string() + " directly instead\n");
        // Taking the entry out again must give back the original bytes, with no blank line or
        // empty table left over.
        EXPECT_EQ (TempHome::read (config), "# mine\n");
    }
}

// The entry must name the program's real file. A path built from the name it was started by would
// point to the link and break once the link is gone.
TEST (ClientCommands, TheProgramRegistersItsRealPathThoughStartedThroughALink)
{
    // Taken before the temporary user exists, because Python needs the environment the test itself
    // was started with.
    const auto environment = currentEnvironment();
    const auto real = std::filesystem::canonical (BRIMVALE_CLI_PROGRAM);
    // Declared outside the block so that the result can still be checked after the temporary home
    // is gone.
    RunResult checked;
    {
        TempHome user;
        std::filesystem::create_directories (user.home / ".cursor");
        // The link differs from the program in both folder and name, so the two paths cannot be
        // mistaken for each other.
        const auto link = user.root / "links" / "bv";
        std::filesystem::create_directories (link.parent_path());
        std::filesystem::create_symlink (real, link);
        // PATH holds nothing but the temporary user's own folder, so clients installed on the
        // computer are not picked up.
        const std::vector<std::string> env = { "HOME=" + user.home.string(), "PATH=" + user.bin.string() };

        // Started by a relative name through the link.
        const auto registered = runProgram ("links/bv", { "mcp-register" }, env, user.root, user.root);
        EXPECT_EQ (registered.code, 0) << registered.err;
        // Starts at the last line about cursor and leaves out those about the other clients.
        EXPECT_EQ (registered.out.substr (registered.out.rfind ("cursor:")),
                   "cursor: registered in " + (user.home / ".cursor/mcp.json").string() + "\n");
        const auto config = user.home / ".cursor/mcp.json";
        const auto first = TempHome::read (config);
        // Started by the absolute path of the link this time. If the path written depended on how
        // the program was started, the file would change.
        EXPECT_EQ (runProgram (link, { "mcp-register", "--client", "cursor" }, env, user.root, user.root).code, 0);
        EXPECT_EQ (TempHome::read (config), first);

        // Compares the whole entry as parsed JSON, so an extra key or argument fails just as a
        // wrong path does. The script exits with 0 only on an exact match.
        const std::string script = "import json, sys\n"
                                   "entry = json.load(open(sys.argv[1]))['mcpServers']['brimvale']\n"
                                   "sys.exit(0 if entry == {'command': sys.argv[2], 'args': ['mcp']} else 1)\n";
        checked = runProgram (BRIMVALE_PYTHON, { "-c", script, config.string(), real.string() }, environment,
                              std::filesystem::current_path(), user.root);
    }
    EXPECT_EQ (checked.code, 0) << checked.out << checked.err;
}

// With no home, a path such as .cursor/mcp.json could turn into one relative to the working
// folder. The program is started in a folder holding exactly such files, to show that it neither
// reads nor writes them.
TEST (ClientCommands, WithoutHomeTheWorkingFolderIsNotRead)
{
    TempHome user;
    const auto planted = user.root / ".cursor/mcp.json";
    // Broken on purpose: if it were read, the message would be about JSON and not about the home
    // folder.
    TempHome::write (planted, "{ not json", 0600);
    // With this folder in place, a config file written relative to the working folder would have
    // somewhere to go.
    std::filesystem::create_directories (user.root / ".codex");
    const std::vector<std::string> env = { "PATH=" + user.bin.string() };

    // The output files go into the home folder, which keeps them out of the working folder under
    // test.
    const auto listed = runProgram (BRIMVALE_CLI_PROGRAM, { "mcp-clients" }, env, user.root, user.home);
    EXPECT_EQ (listed.code, 1);
    // The path column is empty as there is no home to build it from, so each row ends in the
    // padding of the column before.
    EXPECT_EQ (listed.out, header + "claude-code     no     error       \nclaude-desktop  no     error       \n"
                                    "codex           no     error       \ncursor          no     error       \n");
    EXPECT_EQ (listed.err.find ("brimvale-cli mcp-clients: cursor: no home folder: HOME is not an absolute path\n") != std::string::npos, true)
        << listed.err;

    const auto registered = runProgram (BRIMVALE_CLI_PROGRAM, { "mcp-register" }, env, user.root, user.home);
    EXPECT_EQ (registered.code, 1);
    EXPECT_EQ (registered.out, "");
    // Registering must leave the planted file alone too, and make neither a codex config nor a
    // backup beside it.
    EXPECT_EQ (TempHome::read (planted), "{ not json");
    EXPECT_FALSE (TempHome::exists (user.root / ".codex/config.toml"));
    EXPECT_FALSE (TempHome::exists (user.root / ".cursor/mcp.json.brimvale.bak"));
}

TEST (ClientCommands, RegisteringAgainKeepsTheUsersEnvAndComments)
{
    // Entries left by an older build, which the user has since given env, keys of their own and
    // comments: registering names the new program and changes nothing else of theirs.
    TempHome user;
    // Only a text to be replaced; nothing is created at this path.
    const auto old = (user.root / "old" / "brimvale-cli").string();
    const auto tool = user.tool.string();
    // The @ marks the place of the command. This entry also has an outdated argument, while the
    // TOML one below already has the right list.
    const std::string jsonEntry = "{\n  \"mcpServers\": {\n    \"brimvale\": {\n      \"type\": \"stdio\",\n"
                                  "      \"command\": \"@\",\n      \"args\": [\"mcp\", \"--old\"],\n"
                                  "      \"env\": {\"BRIMVALE_TOKEN\": \"s3cr3t\"}\n    }\n  },\n  \"numStartups\": 4\n}\n";
    const std::string tomlEntry = "# mine\n[mcp_servers.brimvale] # the mastering tools\ncommand = \"@\" # moved\nargs = [\"mcp\"]\n"
                                  "startup_timeout_sec = 30\n\n[mcp_servers.brimvale.env]\nBRIMVALE_TOKEN = \"s3cr3t\"\n# the end\n";
    // Fills in the first @ only, so a template must hold exactly one. Without any, replace would
    // throw, as find returns npos.
    const auto naming = [] (std::string text, const std::string& command)
    {
        text.replace (text.find ('@'), 1, command);
        return text;
    };
    // The expected text is the template with just the command and the argument list exchanged, so
    // the order of keys, the spacing and the comments must all survive unchanged.
    auto registeredJson = naming (jsonEntry, tool);
    const std::string oldArguments = "[\"mcp\", \"--old\"]";
    registeredJson.replace (registeredJson.find (oldArguments), oldArguments.size(), "[\"mcp\"]");
    const auto registeredToml = naming (tomlEntry, tool);
    const std::filesystem::path configs[] = { user.home / ".claude.json", user.home / ".config/Claude/claude_desktop_config.json",
                                              user.home / ".cursor/mcp.json", user.home / ".codex/config.toml" };
    // The extension picks the template: TOML for codex and JSON for the other three.
    for (const auto& config : configs)
        TempHome::write (config, naming (config.extension() == ".toml" ? tomlEntry : jsonEntry, old), 0600);

    ClientCommands commands (user);
    const auto registered = commands.run ({ "mcp-register" });
    EXPECT_EQ (registered.code, 0) << registered.err;
    EXPECT_EQ (registered.err, "");
    // Compares bytes and not parsed values, as a parser would not notice a lost comment or a
    // changed layout.
    for (const auto& config : configs)
        EXPECT_EQ (TempHome::read (config), config.extension() == ".toml" ? registeredToml : registeredJson) << config;

    // Once it names this program, registering again writes nothing.
    EXPECT_EQ (commands.run ({ "mcp-register" }).code, 0);
    for (const auto& config : configs)
        EXPECT_EQ (TempHome::read (config), config.extension() == ".toml" ? registeredToml : registeredJson) << config;
}
