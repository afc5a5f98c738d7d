#include "TempHome.h"
#include "mcpclients/ClientId.h"
#include "mcpclients/JsonServers.h"
#include "mcpclients/Registry.h"
#include "mcpclients/SafeRewrite.h"
#include "mcpclients/SystemPrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tamblet::mcpclients;
using tamblet::mcpclients::testing::TempHome;

namespace
{
std::filesystem::path withSuffix (std::filesystem::path path, const char* suffix)
{
    path += suffix;
    return path;
}
} // namespace

TEST (SafeRewrite, ReadsWholeFilesAndSaysWhatCannotBeRead)
{
    TempHome user;
    const std::string bytes = "\xEF\xBB\xBF{\r\n  \"a\": 1\r\n}\r\n\x00tail";
    TempHome::write (user.root / "file.json", std::string (bytes.data(), bytes.size()));
    TempHome::write (user.root / "empty.json", "");
    std::filesystem::create_directories (user.root / "folder.json");
    ::mkfifo ((user.root / "pipe.json").c_str(), 0600);

    struct Case
    {
        const char* name;
        bool exists;
        std::string text;
        const char* problem;
    };
    const Case cases[] = {
        { "file.json", true, bytes, "" },
        { "empty.json", true, "", "" },
        { "missing.json", false, "", "" },
        { "missing/deeper.json", false, "", "" },
        { "folder.json", true, "", "it cannot be read" },
        { "pipe.json", true, "", "it cannot be read" }, // read at once, not waited on
    };
    for (const auto& c : cases)
    {
        const auto file = readWholeFile (user.root / c.name);
        EXPECT_EQ (file.exists, c.exists) << c.name;
        EXPECT_EQ (file.text, c.text) << c.name;
        EXPECT_EQ (file.problem, c.problem) << c.name;
    }
}

TEST (SafeRewrite, ANewConfigurationIsMadeOwnerOnlyWithoutBackup)
{
    TempHome user;
    const auto config = user.root / "new.json";
    EXPECT_EQ (writeConfigSafely (config, "", "{}\n"), "");
    EXPECT_EQ (TempHome::read (config), "{}\n");
    EXPECT_EQ (TempHome::mode (config), 0600);
    EXPECT_FALSE (TempHome::exists (withSuffix (config, ".brimvale.bak")));
    EXPECT_FALSE (TempHome::exists (withSuffix (config, ".brimvale.tmp")));
}

TEST (SafeRewrite, AReplacedConfigurationKeepsItsModeAndLeavesAnOwnerOnlyBackup)
{
    TempHome user;
    const auto config = user.root / "config.toml";
    const auto backup = withSuffix (config, ".brimvale.bak");
    TempHome::write (config, "old\n", 0640);
    TempHome::write (backup, "older backup\n", 0644);

    EXPECT_EQ (writeConfigSafely (config, "old\n", "new\n"), "");
    EXPECT_EQ (TempHome::read (config), "new\n");
    EXPECT_EQ (TempHome::mode (config), 0640);
    EXPECT_EQ (TempHome::read (backup), "old\n");
    EXPECT_EQ (TempHome::mode (backup), 0600);
    EXPECT_FALSE (TempHome::exists (withSuffix (config, ".brimvale.tmp")));

    // The backup holds what the caller read before the last rewrite.
    EXPECT_EQ (writeConfigSafely (config, "new\n", "newer\n"), "");
    EXPECT_EQ (TempHome::read (backup), "new\n");
    EXPECT_EQ (TempHome::read (config), "newer\n");
}

TEST (SafeRewrite, ALinkedConfigurationIsReplacedWhereItLeadsAndStaysALink)
{
    TempHome user;
    const auto real = user.root / "elsewhere" / "real.json";
    const auto link = user.root / "config" / "link.json";
    TempHome::write (real, "old", 0644);
    std::filesystem::create_directories (link.parent_path());
    std::filesystem::create_symlink (real, link);

    EXPECT_EQ (writeConfigSafely (link, "old", "new"), "");
    EXPECT_TRUE (std::filesystem::is_symlink (link));
    EXPECT_EQ (TempHome::read (real), "new");
    EXPECT_EQ (TempHome::mode (real), 0644);
    EXPECT_EQ (TempHome::read (withSuffix (real, ".brimvale.bak")), "old");
    EXPECT_FALSE (TempHome::exists (withSuffix (link, ".brimvale.bak")));
    EXPECT_FALSE (TempHome::exists (withSuffix (link, ".brimvale.tmp")));
}

TEST (SafeRewrite, LinksPlantedAtTheCompanionNamesAreNotWrittenThrough)
{
    TempHome user;
    const auto config = user.root / "config.json";
    const auto victim = user.root / "victim";
    TempHome::write (config, "old", 0600);
    TempHome::write (victim, "precious", 0644);
    std::filesystem::create_symlink (victim, withSuffix (config, ".brimvale.bak"));
    std::filesystem::create_symlink (victim, withSuffix (config, ".brimvale.tmp"));

    EXPECT_EQ (writeConfigSafely (config, "old", "new"), "");
    EXPECT_EQ (TempHome::read (victim), "precious");
    EXPECT_EQ (TempHome::read (config), "new");
    EXPECT_FALSE (std::filesystem::is_symlink (withSuffix (config, ".brimvale.bak")));
    EXPECT_EQ (TempHome::read (withSuffix (config, ".brimvale.bak")), "old");
    EXPECT_FALSE (TempHome::exists (withSuffix (config, ".brimvale.tmp")));
}

TEST (SafeRewrite, AReadOnlyConfigurationIsLeftAloneWithoutBackup)
{
    TempHome user;
    const auto config = user.root / "config.json";
    TempHome::write (config, "old", 0444);
    EXPECT_EQ (writeConfigSafely (config, "old", "new"), config.string() + " is read-only; it was left unchanged");
    EXPECT_EQ (TempHome::read (config), "old");
    EXPECT_EQ (TempHome::mode (config), 0444);
    EXPECT_FALSE (TempHome::exists (withSuffix (config, ".brimvale.bak")));
    EXPECT_FALSE (TempHome::exists (withSuffix (config, ".brimvale.tmp")));
}

TEST (SafeRewrite, AFailedStepLeavesTheConfigurationAsItWas)
{
    TempHome user;
    const auto config = user.root / "config.json";
    TempHome::write (config, "old", 0600);
    std::filesystem::create_directories (withSuffix (config, ".brimvale.bak"));
    EXPECT_EQ (writeConfigSafely (config, "old", "new"), withSuffix (config, ".brimvale.bak").string() + " cannot be written");
    EXPECT_EQ (TempHome::read (config), "old");
    EXPECT_FALSE (TempHome::exists (withSuffix (config, ".brimvale.tmp")));

    std::filesystem::remove (withSuffix (config, ".brimvale.bak"));
    std::filesystem::create_directories (withSuffix (config, ".brimvale.tmp"));
    EXPECT_EQ (writeConfigSafely (config, "old", "new"), withSuffix (config, ".brimvale.tmp").string() + " cannot be written");
    EXPECT_EQ (TempHome::read (config), "old");
    EXPECT_EQ (TempHome::read (withSuffix (config, ".brimvale.bak")), "old");

    // A configuration in a folder that is not there cannot get its temporary file.
    const auto lost = user.root / "missing" / "config.json";
    EXPECT_EQ (writeConfigSafely (lost, "", "new"), withSuffix (lost, ".brimvale.tmp").string() + " cannot be written");
}

// A registration killed at any moment, from before its temporary file is written to after the
// rename, leaves the configuration with exactly the old or the new bytes; the next one succeeds
// and leaves no temporary file. The kills come after delays spread over twice a whole registration,
// so the later ones find it done even on a busy machine.
TEST (SafeRewrite, AWriterKilledAnywhereLeavesTheOldOrTheNewBytes)
{
    TempHome user;
    const auto config = user.home / ".cursor/mcp.json";
    const auto temporary = withSuffix (config, ".brimvale.tmp");
    const std::string old = "{\n  \"mcpServers\": {\n    \"other\": {\n      \"command\": \"/usr/bin/other\",\n"
                            "      \"env\": { \"TOKEN\": \"" + std::string (1 << 19, 's') + "\" }\n    }\n  }\n}\n";
    const auto expected = makeJsonServers ("mcpServers")->with (old, user.tool.string());
    TempHome::write (config, old, 0600);
    const Registry registry (findClientPaths(), std::make_shared<SystemPrograms>(), user.tool);

    const auto registerInChild = [&registry]
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit (registry.add (ClientId::Cursor).problem.empty() ? 0 : 1);
        return child;
    };

    const auto started = std::chrono::steady_clock::now();
    const pid_t calibration = registerInChild();
    int status = 0;
    ::waitpid (calibration, &status, 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    ASSERT_EQ (TempHome::read (config), expected);

    constexpr int kills = 300;
    int oldSeen = 0, newSeen = 0;
    for (int i = 0; i < kills; ++i)
    {
        TempHome::write (config, old, 0600);
        const pid_t child = registerInChild();
        std::this_thread::sleep_for (whole * 2 * i / kills);
        ::kill (child, SIGKILL);
        ::waitpid (child, &status, 0);

        const auto text = TempHome::read (config);
        ASSERT_TRUE (text == old || text == expected) << "kill " << i << ": " << text.size() << " bytes";
        ++(text == old ? oldSeen : newSeen);

        const auto next = registry.add (ClientId::Cursor);
        ASSERT_EQ (next.problem, "") << "kill " << i;
        ASSERT_EQ (TempHome::read (config), expected) << "kill " << i;
        ASSERT_FALSE (TempHome::exists (temporary)) << "kill " << i;
    }
    EXPECT_GT (oldSeen, 0);
    EXPECT_GT (newSeen, 0);
}
