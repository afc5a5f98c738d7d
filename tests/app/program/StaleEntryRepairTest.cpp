/*
 * Runs the repair of client entries that name a command line tool which is gone, against a
 * temporary home and a fake Codex that sleeps for a second. Starting it leaves the work running,
 * and wait() or the destructor blocks until it is done; only then do the tests read the captured
 * log and the config file. The capturing logger is put in place before the repair starts and
 * outlasts it, so no line is lost. A last table checks the wording of the log line alone, without
 * running a repair.
 */
#include "brimvale/app/StaleEntryRepair.h"

#include "RepairFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::brimvale;
using namespace repairfixtures;

TEST (StaleEntryRepair, LogsOneLinePerClientWhoseToolWasGone)
{
    const std::string prefix = "brimvale: Codex's entry ran a brimvale-cli no longer there; ";
    struct Case
    {
        const char* name;
        std::string onAdd; // empty: writes the entry as Codex does
        std::string ending; // "<tool>" stands for the registry's own command
        bool rewritten;
    };
    // An empty onAdd picks the script that rewrites the config. The failing script's exit code 3
    // and its stderr text both reappear in the log line.
    const std::vector<Case> cases = {
        { "re-registered", "", "now <tool>", true },
        { "the client's program fails", "echo boom >&2\nexit 3\n", "not changed: codex exited with 3: boom", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome user;
        const auto config = user.home / ".codex/config.toml";
        // Nothing creates this file, which is what makes the entry stale.
        const auto gone = user.root / "old/brimvale-cli";
        TempHome::write (config, tomlEntry (gone.string()), 0600);
        slowCodex (user, c.onAdd.empty() ? writesEntry (config) : c.onAdd);
        auto ending = c.ending;
        // The tool's path is known only once the temporary home exists, so the six characters of
        // the marker are replaced here.
        if (const auto at = ending.find ("<tool>"); at != std::string::npos)
            ending.replace (at, 6, user.tool.string());

        KeptLines log;
        {
            StaleEntryRepair repair;
            repair.start (registryFor (user));
            // The fake Codex sleeps for a second, so the repair cannot have finished by this
            // check.
            EXPECT_TRUE (repair.started());
            repair.wait();
            EXPECT_FALSE (repair.started());
        }
        EXPECT_EQ (log.lines(), std::vector<std::string> { prefix + ending });
        // After a failed run the config must still hold the stale entry, byte for byte.
        EXPECT_EQ (TempHome::read (config), tomlEntry ((c.rewritten ? user.tool : gone).string()));
    }
}

TEST (StaleEntryRepair, ItsOwnerEndingWaitsForIt)
{
    TempHome user;
    const auto config = user.home / ".codex/config.toml";
    TempHome::write (config, tomlEntry ((user.root / "old/brimvale-cli").string()), 0600);
    slowCodex (user, writesEntry (config));

    KeptLines log;
    {
        StaleEntryRepair repair;
        // There is no wait() here: leaving the scope has to block until the entry is rewritten, or
        // the checks below would find no line and the old path.
        repair.start (registryFor (user));
    }
    EXPECT_EQ (log.lines().size(), 1u);
    EXPECT_NE (TempHome::read (config).find (user.tool.string()), std::string::npos);
}

TEST (StaleEntryRepair, NothingStaleWritesNoLine)
{
    TempHome user;
    const auto config = user.home / ".codex/config.toml";
    // Registered with the tool that is there, and a Cursor entry naming another existing copy.
    TempHome::write (config, tomlEntry (user.tool.string()), 0600);
    // An entry naming a different copy is not stale as long as that copy exists, so it must
    // produce no line either.
    TempHome::write (user.root / "other/brimvale-cli", "tool\n", 0755);
    TempHome::write (user.home / ".cursor/mcp.json",
                     "{\"mcpServers\": {\"brimvale\": {\"command\": \"" + (user.root / "other/brimvale-cli").string() + "\"}}}\n", 0600);

    KeptLines log;
    StaleEntryRepair repair;
    repair.start (registryFor (user));
    repair.wait();
    EXPECT_TRUE (log.lines().empty());
    EXPECT_EQ (TempHome::read (config), tomlEntry (user.tool.string()));
}

TEST (StaleEntryRepair, WithoutARegistryNothingStarts)
{
    StaleEntryRepair repair;
    repair.start (nullptr);
    EXPECT_FALSE (repair.started());
    // With nothing started, wait() must return instead of blocking.
    repair.wait();
}

TEST (StaleEntryRepair, TheLineOfEachClient)
{
    struct Case
    {
        mcpclients::ClientId client;
        std::string problem;
        std::string line;
    };
    const std::vector<Case> cases = {
        { mcpclients::ClientId::ClaudeCode, "", "brimvale: Claude Code's entry ran a brimvale-cli no longer there; now /opt/b/brimvale-cli" },
        { mcpclients::ClientId::ClaudeDesktop, "", "brimvale: Claude Desktop's entry ran a brimvale-cli no longer there; now /opt/b/brimvale-cli" },
        { mcpclients::ClientId::Cursor, "/h/.cursor/mcp.json: not JSON",
          "brimvale: Cursor's entry ran a brimvale-cli no longer there; not changed: /h/.cursor/mcp.json: not JSON" },
    };
    for (const auto& c : cases)
    {
        mcpclients::Status status;
        status.client = c.client;
        status.problem = c.problem;
        // An empty problem gives "now" and the tool's path; a non-empty one follows "not changed:"
        // and the tool is left out.
        EXPECT_EQ (repairLine (status, "/opt/b/brimvale-cli").toStdString(), c.line);
    }
}
