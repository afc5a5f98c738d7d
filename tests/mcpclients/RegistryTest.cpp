/*
 * Runs the registry of MCP clients against a temporary home folder with real configuration files
 * and shell scripts in place of the clients' programs. `status` reads a client's file, `add` and
 * `remove` go through the client's program where there is one and otherwise edit the file, and
 * `repairStale` registers anew the entries whose command is gone. Whether a program did its work
 * is judged from the file afterwards, not from its exit code alone. A test sets up the environment
 * and the programs first and builds the registry after that, then compares the returned status,
 * the program's log and the bytes of the file.
 */
#include "EditChecks.h"
#include "TempHome.h"
#include "mcpclients/CommandLineClient.h"
#include "mcpclients/JsonServers.h"
#include "mcpclients/Registry.h"
#include "mcpclients/SystemPrograms.h"
#include "mcpclients/TomlServers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tamblet::mcpclients;
using tamblet::mcpclients::testing::PythonEntryCheck;
using tamblet::mcpclients::testing::TempHome;

namespace
{
// The same words are expected for an unset HOME and for a relative one.
const std::string noHome = "no home folder: HOME is not an absolute path";

/** A fake of a client's own program: it logs its arguments, one "[argument]" each, a line a run,
    and then runs `behaviour`, in which $cmd is the argument after "--". */
std::filesystem::path fakeProgram (const TempHome& user, const std::string& name, const std::string& behaviour,
                                   mode_t mode = 0755)
{
    // The log is appended to, so the runs within one test add up in order. The second loop sets
    // `seen` after its check, so "--" itself is not taken: from `mcp add brimvale -- /tool mcp` it
    // picks /tool, and the later mcp is passed over because $cmd is already filled. A remove has
    // no "--" and leaves $cmd empty. `behaviour` comes last, so its exit code is the program's.
    return user.program (name,
                         "log='" + (user.root / (name + ".log")).string() + "'\n"
                         "for a in \"$@\"; do printf '[%s]' \"$a\" >> \"$log\"; done; echo >> \"$log\"\n"
                         "cmd=; seen=\n"
                         "for a in \"$@\"; do if [ -n \"$seen\" ] && [ -z \"$cmd\" ]; then cmd=$a; fi; [ \"$a\" = -- ] && seen=1; done\n"
                             + behaviour,
                         mode);
}

// What a well-behaved program does to its JSON or TOML file on add and remove.
std::string editsJson (const std::filesystem::path& config)
{
    // $2 is the verb, as the programs are called with `mcp add` or `mcp remove`. Both branches
    // overwrite the whole file, so whatever else it held is lost unless the registry puts it back.
    return "case \"$2\" in\n"
           "add) printf '{\"mcpServers\": {\"brimvale\": {\"command\": \"%s\", \"args\": [\"mcp\"]}}}\\n' \"$cmd\" > '"
         + config.string() + "' ;;\n"
           "remove) printf '{\"mcpServers\": {}}\\n' > '" + config.string() + "' ;;\n"
           "esac\n";
}

// `: >` cuts the file to zero bytes: after a remove it is still there, but empty.
std::string editsToml (const std::filesystem::path& config)
{
    return "case \"$2\" in\n"
           "add) printf '[mcp_servers.brimvale]\\ncommand = \"%s\"\\nargs = [\"mcp\"]\\n' \"$cmd\" > '" + config.string() + "' ;;\n"
           "remove) : > '" + config.string() + "' ;;\n"
           "esac\n";
}

// The command goes in unescaped, so it must not hold a quote or a backslash. The paths used here
// hold neither.
std::string jsonEntry (const std::string& command)
{
    return "{\n  \"mcpServers\": {\n    \"brimvale\": {\n      \"command\": \"" + command + "\",\n      \"args\": [\"mcp\"]\n    }\n  }\n}\n";
}

// Also the exact form the registry writes when it edits the file itself, which lets tests compare
// the result with this text.
std::string tomlEntry (const std::string& command)
{
    return "[mcp_servers.brimvale]\ncommand = \"" + command + "\"\nargs = [\"mcp\"]\n";
}

// A hanging program is stopped after `limitMs`, so that tests need not wait the full 30 s.
Registry makeRegistry (const TempHome& user, int limitMs = SystemPrograms::defaultTimeLimitMs)
{
    // The clients' paths are looked up at this call, so HOME and the clients' own folder variables
    // have to be set before it. `user.tool` is the command that gets registered and that existing
    // entries are compared with.
    return Registry (findClientPaths(), std::make_shared<SystemPrograms> (limitMs), user.tool);
}

// += appends without a separator, where / would start a new path component: mcp.json becomes
// mcp.json.brimvale.bak. The path is taken by value, so the caller's stays as it is.
std::filesystem::path suffixed (std::filesystem::path path, const char* suffix)
{
    path += suffix;
    return path;
}
} // namespace

TEST (Registry, AnEmptyHomeHasNoClientInstalled)
{
    TempHome user;
    const auto statuses = makeRegistry (user).statuses();
    // An assertion that ends the test, since the loop below indexes up to 3.
    ASSERT_EQ (statuses.size(), 4u);
    // In the order of ClientId, so that the index is also the client's enum value. The path is
    // reported even for a client that is not installed.
    const char* files[] = { ".claude.json", ".config/Claude/claude_desktop_config.json", ".codex/config.toml", ".cursor/mcp.json" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (statuses[i].client, static_cast<ClientId> (i));
        EXPECT_FALSE (statuses[i].installed);
        EXPECT_FALSE (statuses[i].registered);
        EXPECT_EQ (statuses[i].configFile, user.home / files[i]);
        EXPECT_EQ (statuses[i].problem, "");
    }
}

TEST (Registry, TheClientsOwnFoldersAreHonoured)
{
    TempHome user;
    // Each variable replaces another part of the default path: .claude.json moves out of the home
    // folder, XDG_CONFIG_HOME stands for ~/.config, and CODEX_HOME for ~/.codex.
    user.set ("CLAUDE_CONFIG_DIR", (user.root / "claude").string());
    user.set ("XDG_CONFIG_HOME", (user.root / "xdg").string());
    user.set ("CODEX_HOME", (user.root / "codex").string());
    std::filesystem::create_directories (user.root / "codex");
    const auto statuses = makeRegistry (user).statuses();
    EXPECT_EQ (statuses[0].configFile, user.root / "claude/.claude.json");
    EXPECT_EQ (statuses[1].configFile, user.root / "xdg/Claude/claude_desktop_config.json");
    EXPECT_EQ (statuses[2].configFile, user.root / "codex/config.toml");
    EXPECT_TRUE (statuses[2].installed); // its folder is its install marker
}

TEST (Registry, StatusSaysWhatTheConfigurationHolds)
{
    TempHome user;
    const auto registry = makeRegistry (user);
    const auto cursor = user.home / ".cursor/mcp.json";
    const auto gone = user.root / "gone/brimvale-cli";

    struct Case
    {
        // `commandExists` is apart from `registered`: an entry whose tool is gone is still an
        // entry, and the two together are what makes it stale.
        const char* name;
        std::string text;
        bool registered;
        std::string command;
        bool commandExists;
        std::string problem;
    };
    // For `commandExists` it is not enough that the path is there: the folder exists and yet gives
    // false. A relative name gives false as well, as it is not searched for. The last row's
    // problem merely marks that one is expected; its wording is not compared.
    const std::vector<Case> cases = {
        { "registered", jsonEntry (user.tool.string()), true, user.tool.string(), true, "" },
        { "stale", jsonEntry (gone.string()), true, gone.string(), false, "" },
        { "a folder as command", jsonEntry (user.root.string()), true, user.root.string(), false, "" },
        { "a relative command", jsonEntry ("brimvale-cli"), true, "brimvale-cli", false, "" },
        { "other servers only", "{\"mcpServers\": {\"x\": {\"command\": \"/x\"}}}", false, "", false, "" },
        { "not JSON", "{ not json", false, "", false, "not JSON" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome::write (cursor, c.text);
        const auto status = registry.status (ClientId::Cursor);
        EXPECT_TRUE (status.installed);
        EXPECT_EQ (status.registered, c.registered);
        EXPECT_EQ (status.registeredCommand.string(), c.command);
        EXPECT_EQ (status.commandExists, c.commandExists);
        // rfind with position 0 can match only at the start, so this tests for the path as a
        // prefix. The rest of the message comes from the JSON reader and is left open here.
        if (c.problem.empty())
            EXPECT_EQ (status.problem, "");
        else
            EXPECT_EQ (status.problem.rfind (cursor.string() + ": ", 0), 0u) << status.problem;
    }

    std::filesystem::remove (cursor);
    // A folder now has the configuration file's own name. All three calls have to give the same
    // report instead of treating it as a missing file and trying to create one.
    std::filesystem::create_directories (cursor);
    EXPECT_EQ (registry.status (ClientId::Cursor).problem, cursor.string() + ": it is a folder, not a file");
    EXPECT_EQ (registry.add (ClientId::Cursor).problem, cursor.string() + ": it is a folder, not a file");
    EXPECT_EQ (registry.remove (ClientId::Cursor).problem, cursor.string() + ": it is a folder, not a file");
}

TEST (Registry, WithoutAnAbsoluteHomeNothingInTheWorkingFolderIsTouched)
{
    // The empty string stands for HOME not being set at all, which is done below with `unset`.
    for (const char* home : { "", "relative", "." })
    {
        SCOPED_TRACE (home);
        TempHome user;
        // What a relative home would name, seen from the working folder.
        const auto planted = user.root / ".cursor/mcp.json";
        // Broken on purpose: had the registry read it, a parse problem would show instead of the
        // one about HOME, and any edit would change its text.
        TempHome::write (planted, "{ invalid", 0600);
        TempHome::write (user.root / ".codex/config.toml", "invalid = = =\n", 0600);
        fakeProgram (user, "claude", "exit 0\n");
        // With the root as working folder, a HOME of "." would lead exactly to the planted files.
        std::filesystem::current_path (user.root);
        if (*home == '\0')
            user.unset ("HOME");
        else
            user.set ("HOME", home);

        const auto registry = makeRegistry (user);
        for (const auto& status : registry.statuses())
        {
            EXPECT_FALSE (status.installed);
            EXPECT_EQ (status.problem, noHome);
            // No path at all, rather than a relative one that a caller might open from its own
            // working folder.
            EXPECT_EQ (status.configFile, "");
        }
        EXPECT_EQ (registry.add (ClientId::Cursor).problem, noHome);
        EXPECT_EQ (registry.add (ClientId::ClaudeCode).problem, noHome);
        EXPECT_EQ (registry.remove (ClientId::Codex).problem, noHome);
        // It returns the clients it tried to repair, and here there is none, although every status
        // has a problem.
        EXPECT_TRUE (registry.repairStale().empty());
        EXPECT_EQ (TempHome::read (planted), "{ invalid");
        EXPECT_FALSE (TempHome::exists (user.root / "claude.log")); // the program was not run
    }
}

TEST (Registry, RegisteringAFileClientWritesTheRealCommandOnce)
{
    // Python runs with the test's own PATH, once the temporary user is gone.
    PythonEntryCheck python ("registry-cursor", "json");
    {
        TempHome user;
        // The folder alone makes the client count as installed; the file in it is created by the
        // add.
        std::filesystem::create_directories (user.home / ".cursor");
        const auto registry = makeRegistry (user);
        const auto config = user.home / ".cursor/mcp.json";

        const auto added = registry.add (ClientId::Cursor);
        EXPECT_EQ (added.problem, "");
        EXPECT_TRUE (added.registered);
        EXPECT_TRUE (added.commandExists);
        EXPECT_EQ (added.registeredCommand, user.tool);
        // A new file is readable by its owner alone, since such configurations can hold tokens.
        EXPECT_EQ (TempHome::mode (config), 0600);
        // Takes the text before, the text after and the command expected in it, so that Python's
        // own reader can judge the result. The text before is empty because there was no file.
        python.add ("", TempHome::read (config), user.tool.string());

        // The first add found no file and so had nothing to back up. A second write would have had
        // this text to save, so a missing backup shows that the second add wrote nothing.
        const auto first = TempHome::read (config);
        EXPECT_EQ (registry.add (ClientId::Cursor).problem, "");
        EXPECT_EQ (TempHome::read (config), first);
        EXPECT_FALSE (TempHome::exists (suffixed (config, ".brimvale.bak"))); // nothing was written again

        const auto removed = registry.remove (ClientId::Cursor);
        EXPECT_EQ (removed.problem, "");
        EXPECT_FALSE (removed.registered);
        // The file stays after a remove and has to be readable still. It is searched through the
        // JSON editor because its exact text is not the point here.
        EXPECT_FALSE (makeJsonServers ("mcpServers")->find (TempHome::read (config)).found);
    }
    python.expectAllRead();
}

TEST (Registry, RegisteredAndUnregisteredTheUsersFilesComeBackByteForByte)
{
    PythonEntryCheck jsonCheck ("registry-desktop", "json");
    PythonEntryCheck tomlCheck ("registry-codex", "toml");
    {
        TempHome user;
        const auto desktop = user.home / ".config/Claude/claude_desktop_config.json";
        const auto codex = user.home / ".codex/config.toml";
        // Chosen to show any reformatting: CRLF, tabs, a space before a colon, an escaped letter
        // and quote, a server on one line, and no line end after the last brace.
        const std::string desktopText =
            "{\r\n\t\"mcpServers\" : {\r\n\t\t\"github\": {\r\n\t\t\t\"command\": \"npx\",\r\n\t\t\t\"args\": [\"-y\", \"gh\"],\r\n"
            "\t\t\t\"env\": {\"GITHUB_TOKEN\": \"ghp_secret\\u00e9\"}\r\n\t\t},\r\n\t\t\"db\": {\"command\": \"/opt/db\", "
            "\"env\": {\"PASSWORD\": \"p\\\"w\"}}\r\n\t},\r\n\t\"globalShortcut\": \"\"\r\n}";
        // Uneven spaces round an equals sign, both kinds of quotes, comments, and a last comment
        // without a line end.
        const std::string codexText =
            "# Codex settings\nmodel = \"o3\"   # the model\n\n[profiles.fast]\n  model   =  'o4-mini'\n\n"
            "[mcp_servers.other]\ncommand = \"/usr/bin/other\"\nenv = { API_KEY = \"sk-secret\" }\n\n"
            "[shell_environment_policy]\ninherit = \"none\"\n# trailing comment without line end";
        TempHome::write (desktop, desktopText, 0600);
        TempHome::write (codex, codexText, 0600);
        const auto registry = makeRegistry (user);

        EXPECT_EQ (registry.add (ClientId::ClaudeDesktop).problem, "");
        EXPECT_EQ (registry.add (ClientId::Codex).problem, "");
        // Noted while the entry is in the file, since the removal below takes it out again.
        jsonCheck.add (desktopText, TempHome::read (desktop), user.tool.string());
        tomlCheck.add (codexText, TempHome::read (codex), user.tool.string());
        EXPECT_EQ (TempHome::read (suffixed (desktop, ".brimvale.bak")), desktopText);
        EXPECT_EQ (TempHome::read (suffixed (codex, ".brimvale.bak")), codexText);

        EXPECT_EQ (registry.remove (ClientId::ClaudeDesktop).problem, "");
        EXPECT_EQ (registry.remove (ClientId::Codex).problem, "");
        EXPECT_EQ (TempHome::read (desktop), desktopText);
        // The TOML text has no line end, so the add had to put one in before its table. The remove
        // has to take that away as well to give these bytes back.
        EXPECT_EQ (TempHome::read (codex), codexText);
        // The backups still hold the user's own text, not the registered one.
        EXPECT_EQ (TempHome::read (suffixed (desktop, ".brimvale.bak")), desktopText);
        EXPECT_EQ (TempHome::read (suffixed (codex, ".brimvale.bak")), codexText);
    }
    jsonCheck.expectAllRead();
    tomlCheck.expectAllRead();
}

TEST (Registry, AReadOnlyConfigurationIsReportedAndLeftByteIdentical)
{
    TempHome user;
    const auto config = user.home / ".cursor/mcp.json";
    const std::string text = "{\"mcpServers\": {}}\n";
    // Replacing a file by a rename needs rights on its folder, not on the file, so its mode alone
    // would not stop such a write. The registry has to respect the mode of its own accord.
    TempHome::write (config, text, 0444);
    const auto added = makeRegistry (user).add (ClientId::Cursor);
    EXPECT_EQ (added.problem, config.string() + " is read-only; it was left unchanged");
    EXPECT_EQ (TempHome::read (config), text);
    EXPECT_EQ (TempHome::mode (config), 0444);
    EXPECT_FALSE (TempHome::exists (suffixed (config, ".brimvale.bak")));
}

TEST (Registry, AddAndRemoveLeaveAloneWhatTheyMayNotTouch)
{
    TempHome user;
    const auto registry = makeRegistry (user);

    // Not installed: nothing is written.
    const auto codex = registry.add (ClientId::Codex);
    EXPECT_EQ (codex.problem, "Codex is not installed on this computer");
    // The folder is what marks the client as installed, so creating it would make a later status
    // wrong.
    EXPECT_FALSE (TempHome::exists (user.home / ".codex"));

    // A status with a problem comes back as it is.
    const auto cursor = user.home / ".cursor/mcp.json";
    TempHome::write (cursor, "[1, 2", 0600);
    // Kept from before the add, to show that the add hands on the same problem and does not
    // replace the unreadable text.
    const auto broken = registry.status (ClientId::Cursor);
    EXPECT_NE (broken.problem, "");
    EXPECT_EQ (registry.add (ClientId::Cursor).problem, broken.problem);
    EXPECT_EQ (TempHome::read (cursor), "[1, 2");

    // Removing what is not there touches nothing.
    TempHome::write (cursor, "{}", 0640);
    const auto removed = registry.remove (ClientId::Cursor);
    // An entry that is not there is already the state asked for, so this is a success and not a
    // problem.
    EXPECT_EQ (removed.problem, "");
    EXPECT_FALSE (removed.registered);
    EXPECT_EQ (TempHome::read (cursor), "{}");
    EXPECT_FALSE (TempHome::exists (suffixed (cursor, ".brimvale.bak")));
}

TEST (Registry, RemovingTakesOutEveryEntryOfTheName)
{
    TempHome user;
    const auto config = user.home / ".cursor/mcp.json";
    // The text editor takes out one entry a call, the last one. After a single call the entry with
    // /a would be the one read, and the client would still be registered.
    const std::string text = "{\"mcpServers\": {\"brimvale\": {\"command\": \"/a\"}, \"keep\": {}, "
                             "\"brimvale\": {\"command\": \"/b\", \"args\": [\"mcp\"]}}}";
    TempHome::write (config, text, 0600);
    const auto removed = makeRegistry (user).remove (ClientId::Cursor);
    EXPECT_EQ (removed.problem, "");
    EXPECT_FALSE (removed.registered);
    EXPECT_EQ (TempHome::read (config).find ("brimvale"), std::string::npos);
    EXPECT_NE (TempHome::read (config).find ("\"keep\""), std::string::npos);
    // The backup holds the text from before the first of the two removals, not the one in between.
    EXPECT_EQ (TempHome::read (suffixed (config, ".brimvale.bak")), text);
}

TEST (Registry, ClientProgramsAreRunWithTheirArguments)
{
    TempHome user;
    const auto claudeConfig = user.home / ".claude.json";
    const auto codexConfig = user.home / ".codex/config.toml";
    // No file is created at this path. What matters is that the entries name another command, so
    // that the adds below have something to do.
    const auto other = user.root / "other/brimvale-cli";
    TempHome::write (claudeConfig, jsonEntry (other.string()), 0600);
    TempHome::write (codexConfig, tomlEntry (other.string()), 0600);
    fakeProgram (user, "claude", editsJson (claudeConfig));
    fakeProgram (user, "codex", editsToml (codexConfig));
    const auto registry = makeRegistry (user);

    const auto claude = registry.add (ClientId::ClaudeCode);
    EXPECT_EQ (claude.problem, "");
    EXPECT_EQ (claude.registeredCommand, user.tool);
    // An entry of the name is in the way here, so this program is told to remove it before the
    // add. "--" keeps the tool's path and its argument apart from the program's own options.
    EXPECT_EQ (TempHome::read (user.root / "claude.log"),
               "[mcp][remove][--scope][user][brimvale]\n"
               "[mcp][add][--scope][user][brimvale][--][" + user.tool.string() + "][mcp]\n");

    const auto codex = registry.add (ClientId::Codex);
    EXPECT_EQ (codex.problem, "");
    EXPECT_EQ (codex.registeredCommand, user.tool);
    // This program gets the add alone, although an entry with another command exists here too.
    EXPECT_EQ (TempHome::read (user.root / "codex.log"), "[mcp][add][brimvale][--][" + user.tool.string() + "][mcp]\n");

    // Registered to this very command: nothing is run.
    EXPECT_EQ (registry.add (ClientId::Codex).problem, "");
    EXPECT_EQ (TempHome::read (user.root / "codex.log"), "[mcp][add][brimvale][--][" + user.tool.string() + "][mcp]\n");

    EXPECT_EQ (registry.remove (ClientId::Codex).problem, "");
    // The log is never cleared, so the add is still its first line and the remove is the one new
    // run.
    EXPECT_EQ (TempHome::read (user.root / "codex.log"),
               "[mcp][add][brimvale][--][" + user.tool.string() + "][mcp]\n[mcp][remove][brimvale]\n");

    // A program counts as installing its client even before its file exists.
    std::filesystem::remove (claudeConfig);
    EXPECT_TRUE (registry.status (ClientId::ClaudeCode).installed);
}

TEST (Registry, ReRegisteringWithAProgramKeepsTheEntrysEnvAndOtherKeysOffItsCommandLine)
{
    // A made-up value that is easy to search for. It stands in the entry's env and must not turn
    // up among any program's arguments.
    const std::string secret = "sk-fake-0d9f3e71c2b84a6f";
    // `text` builds the file for a given command, so the text before and the text expected come
    // from one function and differ in nothing but that command. `edits` makes the script's
    // behaviour for the file's path.
    struct Case
    {
        ClientId client;
        const char* program;
        const char* config;
        std::function<std::string (const std::string& command)> text;
        std::function<std::string (const std::filesystem::path& config)> edits;
    };
    // The double space and the missing space round "LEVEL", and the comment after the token, would
    // be lost if the entry were built anew from its values.
    const std::vector<Case> cases = {
        { ClientId::ClaudeCode, "claude", ".claude.json",
          [&] (const std::string& command)
          {
              return "{\n  \"numStartups\": 3,\n  \"mcpServers\": {\n    \"brimvale\": {\n      \"type\": \"stdio\",\n"
                     "      \"command\": \"" + command + "\",\n      \"args\": [\"mcp\"],\n"
                     "      \"env\": {\"BRIMVALE_TOKEN\": \"" + secret + "\",  \"LEVEL\":\"debug\"},\n"
                     "      \"timeout\": 20000\n    }\n  }\n}\n";
          },
          editsJson },
        { ClientId::Codex, "codex", ".codex/config.toml",
          [&] (const std::string& command)
          {
              return "[mcp_servers.brimvale]\ncommand = \"" + command + "\"\nargs = [\"mcp\"]\nstartup_timeout_sec = 20\n\n"
                     "[mcp_servers.brimvale.env]\nBRIMVALE_TOKEN = \"" + secret + "\"   # from the vault\n";
          },
          editsToml },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        TempHome user;
        // Keeps these folders inside the temporary root, in one place for both clients.
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME" })
            user.set (name, (user.root / "xdg" / name).string());
        const auto config = user.home / c.config;
        const auto old = user.root / "old/brimvale-cli";
        TempHome::write (config, c.text (old.string()), 0600);
        // The stub keeps its own command line as the system shows it to every process.
        const auto commandLines = user.root / (std::string (c.program) + ".cmdline");
        // /proc separates the arguments with zero bytes, which tr turns into spaces. $$ is the
        // process number of the script's shell, so this is the command line it was started with.
        fakeProgram (user, c.program,
                     "tr '\\000' ' ' < /proc/$$/cmdline >> '" + commandLines.string() + "'; echo >> '" + commandLines.string() + "'\n"
                         + c.edits (config));

        const auto added = makeRegistry (user).add (c.client);
        EXPECT_EQ (added.problem, "");
        EXPECT_EQ (added.registeredCommand, user.tool);
        // The script overwrote the file with a bare entry, and still all of the former text is
        // expected with just the command changed. The registry therefore has to put the env, the
        // other keys and the rest of the file back after the program has run, since passing them
        // as arguments would show the secret.
        EXPECT_EQ (TempHome::read (config), c.text (user.tool.string()));
        EXPECT_EQ (TempHome::read (commandLines).find (secret), std::string::npos);
        EXPECT_EQ (TempHome::read (user.root / (std::string (c.program) + ".log")).find (secret), std::string::npos);
    }
}

TEST (Registry, AProgramThatDidNotRunLeavesTheEditToTheFileAndSaysWhy)
{
    // `why` is the start of the problem; the part about the direct edit is added where it is
    // compared, as it differs between add and remove.
    struct Case
    {
        const char* name;
        std::string behaviour;
        mode_t mode;
        std::string why; // empty: the program is not found, and the file is edited without a word
    };
    // By the shell's convention 127 means that a command was not found and 126 that it could not
    // be executed, so neither counts as the program having refused. What follows the colon is the
    // first line of output, and it is empty when there was none. A file without its execute bit is
    // passed over as if no program were there, so nothing is reported.
    const std::vector<Case> cases = {
        { "exit 127", "echo 'codex: node: not found' >&2\nexit 127\n", 0755, "codex exited with 127: codex: node: not found" },
        { "exit 126", "exit 126\n", 0755, "codex exited with 126: " },
        { "hangs", "echo working\nsleep 60\n", 0755, "codex was stopped: it did not finish in 200 ms" },
        { "cannot be started", "", 0755, "codex could not be started" },
        { "no execute bit", "exit 0\n", 0644, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome user;
        const auto config = user.home / ".codex/config.toml";
        TempHome::write (config, "# mine\n", 0600);
        if (c.behaviour.empty())
            TempHome::write (user.bin / "codex", "not a program\n", c.mode); // no "#!": exec refuses it
        else
            fakeProgram (user, "codex", c.behaviour, c.mode);
        // A limit of 200 ms against a sleep of 60 s: the hanging row is stopped early.
        const auto registry = makeRegistry (user, 200);

        const auto added = registry.add (ClientId::Codex);
        // A problem does not mean failure here: the entry is in place, and the text tells why it
        // was written another way.
        EXPECT_EQ (added.problem, c.why.empty() ? "" : c.why + "; the entry was written into " + config.string() + " directly instead");
        EXPECT_TRUE (added.registered);
        EXPECT_EQ (added.registeredCommand, user.tool);
        // "# mine" and its line end stay, then comes an empty line, then the table.
        EXPECT_EQ (TempHome::read (config), "# mine\n\n" + tomlEntry (user.tool.string()));
        const auto removed = registry.remove (ClientId::Codex);
        // The remove tries the program once more, fails in the same way and falls back in the same
        // way.
        EXPECT_EQ (removed.problem, c.why.empty() ? "" : c.why + "; the entry was taken out of " + config.string() + " directly instead");
        EXPECT_FALSE (removed.registered);
        // The empty line that the add put before its table goes too, so the user's text is back as
        // it was.
        EXPECT_EQ (TempHome::read (config), "# mine\n");
    }
}

TEST (Registry, AProgramMissingItsFolderFallsBackToTheFileAndSaysSo)
{
    TempHome user;
    // The program being found makes the client count as installed, although its folder is missing.
    // The add therefore gets past that check and fails later, at the direct edit.
    fakeProgram (user, "codex", "exit 127\n");
    const auto added = makeRegistry (user).add (ClientId::Codex);
    // Both failures are told, the program's first. Nothing stands between "127: " and the
    // semicolon because the script printed nothing.
    EXPECT_EQ (added.problem, "codex exited with 127: ; editing " + (user.home / ".codex/config.toml").string()
                                  + " directly instead failed: " + (user.home / ".codex").string()
                                  + " is not there: the client is not installed");
    EXPECT_FALSE (TempHome::exists (user.home / ".codex"));
}

TEST (Registry, AStaleEntryTheProgramRemovedIsPutBackWhenItsAddFails)
{
    // Stands for a program that changes its file and then fails. $config is a variable of the
    // script, set in its first line below.
    const std::string touch = "printf '{\"mcpServers\": {}, \"seen\": 1}\\n' > \"$config\"\n";
    struct Case
    {
        const char* name;
        std::string add;     // what the program does on add, after a remove that worked
        std::string problem; // "<config>" stands for the configuration's path
        bool sameBytes;      // the file comes back byte for byte
    };
    // In the second row the exit code says success, but the entry is not in the file, and that
    // counts as a failure.
    const std::vector<Case> cases = {
        { "add fails", "echo 'boom' >&2\nexit 3\n", "claude exited with 3: boom", true },
        { "add exits 0 without adding", "exit 0\n", "claude did not add it to <config>", true },
        { "add fails after touching the file", touch + "exit 3\n", "claude exited with 3: ", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome user;
        const auto config = user.home / ".claude.json";
        const auto gone = user.root / "old/brimvale-cli";
        const std::string text = "{\n  \"keep\": true,\n  \"mcpServers\": {\n    \"brimvale\": {\"command\": \""
                               + gone.string() + "\", \"args\": [\"mcp\"]}\n  }\n}\n";
        TempHome::write (config, text, 0600);
        // The remove works and also drops "keep", so the file differs from the first text by more
        // than the entry when the add fails.
        fakeProgram (user, "claude",
                     "config='" + config.string() + "'\n"
                     "if [ \"$2\" = remove ]; then printf '{\"mcpServers\": {}}\\n' > \"$config\"; exit 0; fi\n" + c.add);
        const auto registry = makeRegistry (user);

        const auto repaired = registry.repairStale();
        ASSERT_EQ (repaired.size(), 1u);
        // Replaces the placeholder, which is 8 characters long, by a path known only once the
        // temporary user exists.
        auto expected = c.problem;
        if (const auto at = expected.find ("<config>"); at != std::string::npos)
            expected.replace (at, 8, config.string());
        // The old entry names a tool that is gone, but losing it would leave the client with no
        // entry and the next repair with nothing to find.
        EXPECT_EQ (repaired[0].problem, expected + "; the entry naming " + gone.string() + " was put back");
        EXPECT_TRUE (repaired[0].registered);
        EXPECT_EQ (repaired[0].registeredCommand, gone);
        // When the failed add left the file alone, the former text can come back whole. When it
        // wrote something, as "seen" shows, putting the old text back would wipe that out, so the
        // entry is put into the new text instead.
        if (c.sameBytes)
            EXPECT_EQ (TempHome::read (config), text);
        else
            EXPECT_NE (TempHome::read (config).find ("\"seen\""), std::string::npos);
    }
}

TEST (Registry, AStaleEntryWhoseRemoveHangsIsReplacedInTheFileInOneStep)
{
    TempHome user;
    const auto config = user.home / ".claude.json";
    const auto gone = user.root / "old/brimvale-cli";
    TempHome::write (config, "{\"keep\": 1, \"mcpServers\": {\"brimvale\": {\"command\": \"" + gone.string() + "\"}}}\n", 0600);
    // Hangs on every call, so the remove that comes before the add is the one that reaches the
    // limit.
    fakeProgram (user, "claude", "sleep 60\n");

    const auto repaired = makeRegistry (user, 200).repairStale();
    ASSERT_EQ (repaired.size(), 1u);
    EXPECT_EQ (repaired[0].problem, "claude was stopped: it did not finish in 200 ms; the entry was written into "
                                        + config.string() + " directly instead");
    EXPECT_EQ (repaired[0].registeredCommand, user.tool);
    // The direct edit changes the entry within the existing text, so the other members stay.
    EXPECT_NE (TempHome::read (config).find ("\"keep\": 1"), std::string::npos);
    // Only the remove was tried: the direct edit replaced the entry, so the add was not needed.
    EXPECT_EQ (TempHome::read (user.root / "claude.log"), "[mcp][remove][--scope][user][brimvale]\n");
}

TEST (Registry, WhatAProgramDidWrongIsReported)
{
    // `registeredBefore` chooses the starting file and `removing` the call. A remove needs an
    // entry to start from, or the program would not be run at all.
    struct Case
    {
        const char* name;
        std::string behaviour;
        bool registeredBefore;
        bool removing;
        std::string problem; // "<config>" stands for the configuration's path
    };
    // The message is the first line of output that is not blank, without its leading spaces and
    // line end: "\n\n   boom\nnext" gives boom. It may come from standard output, as in the first
    // row, or from standard error, as in the last. With exit code 0 the file is what tells that
    // nothing was done.
    const std::vector<Case> cases = {
        { "exit 1 with output", "printf '\\n\\n   boom\\nnext'\nexit 1\n", false, false, "claude exited with 1: boom" },
        { "exit 2 without output", "exit 2\n", false, false, "claude exited with 2: " },
        { "exit 0 without adding", "exit 0\n", false, false, "claude did not add it to <config>" },
        { "exit 0 without removing", "exit 0\n", true, true, "claude did not remove it from <config>" },
        { "remove fails", "printf 'no such server\\r\\n' >&2\nexit 1\n", true, true, "claude exited with 1: no such server" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome user;
        const auto config = user.home / ".claude.json";
        const std::string text = c.registeredBefore ? jsonEntry (user.tool.string()) : "{}\n";
        TempHome::write (config, text, 0600);
        fakeProgram (user, "claude", c.behaviour);
        const auto registry = makeRegistry (user);

        const auto status = c.removing ? registry.remove (ClientId::ClaudeCode) : registry.add (ClientId::ClaudeCode);
        auto expected = c.problem;
        if (const auto at = expected.find ("<config>"); at != std::string::npos)
            expected.replace (at, 8, config.string());
        EXPECT_EQ (status.problem, expected);
        // A program that ran and refused has the last word: unlike with 126, 127 or a timeout, the
        // file is not edited directly afterwards.
        EXPECT_EQ (TempHome::read (config), text);
    }
}

TEST (Registry, RepairStaleReRegistersEntriesWhoseToolIsGone)
{
    TempHome user;
    const auto codexConfig = user.home / ".codex/config.toml";
    const auto cursorConfig = user.home / ".cursor/mcp.json";
    const auto desktopConfig = user.home / ".config/Claude/claude_desktop_config.json";
    const auto gone = user.root / "old/brimvale-cli";
    const auto elsewhere = user.root / "elsewhere/brimvale-cli";
    // This entry names another copy of the tool, and one that exists. It is not stale, and a
    // repair must not take it over.
    TempHome::write (elsewhere, "another copy\n", 0755);
    TempHome::write (codexConfig, tomlEntry (gone.string()), 0600);
    TempHome::write (cursorConfig, jsonEntry (elsewhere.string()), 0600);
    // This very command, spelt with doubled separators, counts as the same and is left alone.
    std::string doubled = user.tool.string();
    // Inserts a second slash before the last one: /x/brimvale-cli becomes /x//brimvale-cli, which
    // names the same file but is another string.
    doubled.insert (doubled.rfind ('/'), "/");
    TempHome::write (desktopConfig, jsonEntry (doubled), 0600);
    // With the tool gone, the doubled path names a missing file too. Comparing it with the
    // registry's own command as a path is then the one thing that keeps it from being repaired.
    std::filesystem::remove (user.tool);
    const auto registry = makeRegistry (user);

    const auto repaired = registry.repairStale();
    // Codex alone: its entry names a missing file that is not this command. Claude Code has no
    // entry to repair.
    ASSERT_EQ (repaired.size(), 1u);
    EXPECT_EQ (repaired[0].client, ClientId::Codex);
    EXPECT_EQ (repaired[0].problem, "");
    EXPECT_EQ (repaired[0].registeredCommand, user.tool);
    EXPECT_EQ (TempHome::read (cursorConfig), jsonEntry (elsewhere.string()));
    EXPECT_EQ (TempHome::read (desktopConfig), jsonEntry (doubled));

    // The entry now names this very command, so it is not stale, although the file was deleted
    // above. Otherwise each repair would write it again.
    EXPECT_TRUE (registry.repairStale().empty());
}

TEST (Registry, FirstOutputLine)
{
    // Blank lines and leading spaces are skipped together, and the text is cut at the next line
    // end.
    EXPECT_EQ (firstOutputLine ("\n\n   boom\nnext"), "boom");
    // The carriage return goes with the line end, but the space before it is kept: the end of the
    // line is not trimmed.
    EXPECT_EQ (firstOutputLine ("\t error here \r\nmore"), "error here ");
    // Output of nothing but white space counts as no output, which leaves the part after "exited
    // with 2: " empty.
    EXPECT_EQ (firstOutputLine (" \r\n\t"), "");
    EXPECT_EQ (firstOutputLine (""), "");
    EXPECT_EQ (firstOutputLine ("only"), "only");
}
