/*
 * Tests reading and replacing a configuration on a real file system: which bytes and modes come
 * out, which companion files appear beside it, and what is said when a step is refused. The helper
 * rewrite takes a ConfigLock and hands it to writeConfigSafely; an empty result means success,
 * other text is the problem. The helper companions then shows whether temporary names remain in
 * the folder. Some tests go through a Registry instead, so that the same rules are checked from a
 * client's registration down. The last test kills child processes during a registration, with
 * delays taken from one timed run before the loop.
 */
#include "TempHome.h"
#include "mcpclients/ClientId.h"
#include "mcpclients/JsonServers.h"
#include "mcpclients/Registry.h"
#include "mcpclients/SafeRewrite.h"
#include "mcpclients/SystemPrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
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
    // Unlike /=, += adds no separator: "config.json" and ".bak" give the sibling
    // "config.json.bak", not an entry below it. The path is taken by value, so the caller's own
    // stays as it was.
    path += suffix;
    return path;
}

/** One rewrite as the clients make it, under the configuration's lock. */
std::string rewrite (const std::filesystem::path& config, std::string_view oldText, std::string_view newText)
{
    // The lock lives until the function returns, so it is let go only after the write has
    // finished. If it was not obtained, the write returns the lock's problem instead of changing
    // the file.
    const ConfigLock lock (config);
    return writeConfigSafely (lock, config, oldText, newText);
}

/** The names in `folder` that a rewrite makes for a while: temporary files, backups being made
    and the lock. */
std::set<std::string> companions (const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
    {
        const auto name = entry.path().filename().string();
        // The bak part ends in a dot on purpose: a finished backup has nothing after "bak" and is
        // not counted, while one still being made, such as a name ending in "bak.Zz09yx", is. The
        // tmp part has no such dot, so it matches with or without further letters.
        for (const char* part : { ".brimvale.tmp", ".brimvale.bak.", ".brimvale.lock" })
            if (name.find (part) != std::string::npos)
                names.insert (name);
    }
    return names;
}
} // namespace

TEST (SafeRewrite, ReadsWholeFilesAndSaysWhatCannotBeRead)
{
    TempHome user;
    // The byte order mark and the CRLF line ends must come back unchanged; a reader that opened
    // the file as text or tidied it would fail the comparison below.
    const std::string bytes = "\xEF\xBB\xBF{\r\n  \"a\": 1\r\n}\r\n\x00tail";
    TempHome::write (user.root / "file.json", std::string (bytes.data(), bytes.size()));
    TempHome::write (user.root / "empty.json", "");
    std::filesystem::create_directories (user.root / "folder.json");
    ::mkfifo ((user.root / "pipe.json").c_str(), 0600);
    std::filesystem::create_symlink (user.root / "gone.json", user.root / "dangling.json");
    // A symbolic link may be made before its target exists, so the loop can be closed by the
    // second call: a leads to b and b leads back to a.
    std::filesystem::create_symlink (user.root / "loop-b.json", user.root / "loop-a.json");
    std::filesystem::create_symlink (user.root / "loop-a.json", user.root / "loop-b.json");
    std::filesystem::create_symlink (user.root / "file.json", user.root / "working.json");
    // Sparse: it takes no room on disk.
    TempHome::write (user.root / "huge.json", "");
    // 256 shifted left by 20 is 268435456 bytes, exactly 256 MiB; the added byte makes this the
    // smallest size over the stated limit.
    std::filesystem::resize_file (user.root / "huge.json", (std::uintmax_t (256) << 20) + 1);

    // Existing and being readable are separate answers. A missing file gives exists false and no
    // problem, so a caller can start a new one, while a folder or a dangling link gives exists
    // true with a problem and must not be mistaken for an absent or empty file.
    struct Case
    {
        const char* name;
        bool exists;
        std::string text;
        std::string problem;
    };
    const Case cases[] = {
        { "file.json", true, bytes, "" },
        { "empty.json", true, "", "" },
        { "missing.json", false, "", "" },
        { "missing/deeper.json", false, "", "" },
        { "folder.json", true, "", "it is a folder, not a file" },
        { "pipe.json", true, "", "it is a named pipe, not a file" }, // said at once, not waited on
        { "huge.json", true, "", "it is larger than 256 MiB, too large for a configuration" },
        { "dangling.json", true, "",
          "it is a link to " + (user.root / "gone.json").string() + ", which is not there; the link was left as it is" },
        { "loop-a.json", true, "", "it is a link that leads round in a loop; it was left as it is" },
        { "working.json", true, bytes, "" },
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
    // Empty old text goes with a file that is not there yet. There are no earlier bytes to keep,
    // which is why no backup may appear.
    EXPECT_EQ (rewrite (config, "", "{}\n"), "");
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
    // Both modes differ from the 0600 given to new files, so the checks can tell a mode that was
    // kept from one that was newly set.
    TempHome::write (config, "old\n", 0640);
    TempHome::write (backup, "older backup\n", 0644);

    EXPECT_EQ (rewrite (config, "old\n", "new\n"), "");
    EXPECT_EQ (TempHome::read (config), "new\n");
    EXPECT_EQ (TempHome::mode (config), 0640);
    // A backup that is there already holds the user's text from before the first change: kept.
    EXPECT_EQ (TempHome::read (backup), "older backup\n");
    // An empty set also means that the lock file went away with the lock, not just the temporary
    // file.
    EXPECT_EQ (companions (user.root), std::set<std::string> {});

    // With the backup gone, the next rewrite makes one again from the text it is about to replace,
    // "new". Its mode is 0600 although the configuration has 0640, so it is not copied from the
    // file.
    std::filesystem::remove (backup);
    EXPECT_EQ (rewrite (config, "new\n", "newer\n"), "");
    EXPECT_EQ (TempHome::read (backup), "new\n");
    EXPECT_EQ (TempHome::mode (backup), 0600);
    EXPECT_EQ (TempHome::read (config), "newer\n");

    // The first backup stays through the rewrites after it.
    EXPECT_EQ (rewrite (config, "newer\n", "newest\n"), "");
    EXPECT_EQ (TempHome::read (backup), "new\n");
    EXPECT_EQ (TempHome::read (config), "newest\n");
    EXPECT_EQ (companions (user.root), std::set<std::string> {});
}

TEST (SafeRewrite, ALinkedConfigurationIsReplacedWhereItLeadsAndStaysALink)
{
    TempHome user;
    // The link and its target sit in different folders, so the checks can tell where the
    // companions were made. They belong beside the target: a rename onto the link itself would
    // turn the link into an ordinary file and leave the target with the old text.
    const auto real = user.root / "elsewhere" / "real.json";
    const auto link = user.root / "config" / "link.json";
    TempHome::write (real, "old", 0644);
    std::filesystem::create_directories (link.parent_path());
    std::filesystem::create_symlink (real, link);

    EXPECT_EQ (rewrite (link, "old", "new"), "");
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
    // A link at the backup name does not count as an existing backup, unlike the regular file in
    // the earlier test. It is replaced by a real file with the old text; opening it for writing
    // would have overwritten the victim.
    std::filesystem::create_symlink (victim, withSuffix (config, ".brimvale.bak"));
    std::filesystem::create_symlink (victim, withSuffix (config, ".brimvale.tmp"));

    EXPECT_EQ (rewrite (config, "old", "new"), "");
    EXPECT_EQ (TempHome::read (victim), "precious");
    EXPECT_EQ (TempHome::read (config), "new");
    EXPECT_FALSE (std::filesystem::is_symlink (withSuffix (config, ".brimvale.bak")));
    EXPECT_EQ (TempHome::read (withSuffix (config, ".brimvale.bak")), "old");
    // A link is no file of this program's: it is left where it is, and no longer in the way.
    EXPECT_TRUE (std::filesystem::is_symlink (withSuffix (config, ".brimvale.tmp")));
}

TEST (SafeRewrite, AReadOnlyConfigurationIsLeftAloneWithoutBackup)
{
    TempHome user;
    const auto config = user.root / "config.json";
    // A rename needs write permission on the folder, not on the file it replaces, so mode 0444
    // alone would not stop a replacement. The refusal has to come from an explicit check, and
    // before the backup is made.
    TempHome::write (config, "old", 0444);
    EXPECT_EQ (rewrite (config, "old", "new"), config.string() + " is read-only; it was left unchanged");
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
    // A folder at the backup name makes that step fail. The configuration still holds "old"
    // afterwards, so the backup has to be complete before the new text is put in place.
    std::filesystem::create_directories (withSuffix (config, ".brimvale.bak"));
    EXPECT_EQ (rewrite (config, "old", "new"), withSuffix (config, ".brimvale.bak").string() + " cannot be written");
    EXPECT_EQ (TempHome::read (config), "old");
    EXPECT_FALSE (TempHome::exists (withSuffix (config, ".brimvale.tmp")));

    EXPECT_EQ (companions (user.root), std::set<std::string> {});

    // A configuration in a folder that is not there cannot be locked, so nothing is tried.
    const auto lost = user.root / "missing" / "config.json";
    // The lock file sits beside the configuration, so its missing folder is what the system error
    // is about. The folder is not created on the way.
    EXPECT_EQ (rewrite (lost, "", "new"), withSuffix (lost, ".brimvale.lock").string()
                                              + " cannot be made: No such file or directory; the configuration was left unchanged");
}

TEST (SafeRewrite, ALinkThatLeadsNowhereIsRefusedAndLeftALink)
{
    TempHome user;
    const auto config = user.home / ".cursor/mcp.json";
    std::filesystem::create_directories (config.parent_path());
    const Registry registry (findClientPaths(), std::make_shared<SystemPrograms>(), user.tool);

    struct Case
    {
        const char* name;
        std::filesystem::path leadsTo;
        std::string problem;
    };
    const Case cases[] = {
        { "dangling", user.root / "gone.json",
          "it is a link to " + (user.root / "gone.json").string() + ", which is not there; the link was left as it is" },
        { "loop", config, "it is a link that leads round in a loop; it was left as it is" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This removes the link and not what it leads to; on the first pass nothing is there,
        // which is no error for remove.
        std::filesystem::remove (config);
        std::filesystem::create_symlink (c.leadsTo, config);
        // Adding and asking for the status must give the same text, with the configuration's path
        // in front. The direct rewrite below words its refusal differently, as it does not tell a
        // dangling link from a loop.
        EXPECT_EQ (registry.add (ClientId::Cursor).problem, config.string() + ": " + c.problem);
        EXPECT_EQ (registry.status (ClientId::Cursor).problem, config.string() + ": " + c.problem);
        EXPECT_EQ (rewrite (config, "", "{}"), config.string() + " is a link that leads nowhere; it was left as it is");
        EXPECT_TRUE (std::filesystem::is_symlink (config));
        EXPECT_EQ (std::filesystem::read_symlink (config), c.leadsTo);
        // Writing through the dangling link would have created its target, so the absence of this
        // file shows that the link was not followed.
        EXPECT_FALSE (TempHome::exists (user.root / "gone.json"));
        EXPECT_EQ (companions (config.parent_path()), std::set<std::string> {});
    }
}

TEST (SafeRewrite, ARunThatDoesNotGetTheLockSaysSoAndChangesNothing)
{
    TempHome user;
    const auto config = user.root / "config.json";
    TempHome::write (config, "old", 0600);
    const auto lockFile = withSuffix (config, ".brimvale.lock");
    {
        // Two ConfigLock objects conflict even within one process, so this block can play both
        // runs. The inner scope decides when the first one lets go.
        const ConfigLock first (config);
        ASSERT_EQ (first.problem(), "");
        EXPECT_TRUE (TempHome::exists (lockFile));

        // A link to the file shares its lock.
        std::filesystem::create_symlink (config, user.root / "link.json");
        for (const auto& path : { config, user.root / "link.json" })
        {
            // The short limit of 50 ms keeps the two refusals quick. The message names the path as
            // the caller gave it, so through the link it shows the link's name, not the target's.
            const ConfigLock second (path, std::chrono::milliseconds (50));
            EXPECT_EQ (second.problem(), "another run of brimvale is changing " + path.string()
                                             + "; it was left to that run, try again when it has finished");
            // A lock that was not obtained may still be passed on: the write returns that lock's
            // problem and makes neither a backup nor a change.
            EXPECT_EQ (writeConfigSafely (second, config, "old", "new"), second.problem());
        }
        EXPECT_EQ (TempHome::read (config), "old");
        EXPECT_FALSE (TempHome::exists (withSuffix (config, ".brimvale.bak")));
    }
    // Let go, the lock file goes too, and the next run gets the lock.
    EXPECT_FALSE (TempHome::exists (lockFile));
    EXPECT_EQ (rewrite (config, "old", "new"), "");
    EXPECT_EQ (TempHome::read (config), "new");

    // A lock held by a run that died is dropped with it: the lock file left is taken over.
    const pid_t child = ::fork();
    // SIGKILL lets no cleanup run in the child: the kernel drops the lock as it closes the
    // descriptor, but the lock file stays on disk. The child never gets past this block, so it
    // cannot carry on with the test.
    if (child == 0)
    {
        const int fd = ::open (lockFile.c_str(), O_RDWR | O_CREAT, 0600);
        ::flock (fd, LOCK_EX);
        ::kill (::getpid(), SIGKILL);
    }
    // Waiting for the child makes sure that it is dead and its lock dropped; without this the next
    // rewrite could meet a lock still held.
    int status = 0;
    ::waitpid (child, &status, 0);
    EXPECT_TRUE (TempHome::exists (lockFile));
    EXPECT_EQ (rewrite (config, "new", "newer"), "");
    EXPECT_EQ (TempHome::read (config), "newer");
    EXPECT_EQ (companions (user.root), std::set<std::string> {});
}

TEST (SafeRewrite, TheLockHolderRemovesOnlyWhatKilledRunsLeft)
{
    TempHome user;
    const auto config = user.root / "config.json";
    TempHome::write (config, "old", 0600);
    const char* left[] = { "config.json.brimvale.tmp", "config.json.brimvale.tmp.a1B2c3", "config.json.brimvale.bak.Zz09yx" };
    // Each name misses the pattern in one way: "notmine" has seven characters where the leftovers
    // above have six, the second belongs to another configuration, and "a1-2c3" has six characters
    // but one is a hyphen.
    const char* kept[] = { "config.json.brimvale.tmp.notmine", "other.json.brimvale.tmp.a1B2c3", "config.json.brimvale.tmp.a1-2c3" };
    for (const char* name : left)
        TempHome::write (user.root / name, "half", 0600);
    for (const char* name : kept)
        TempHome::write (user.root / name, "someone else's", 0600);
    // "folder" has six letters and so fits the pattern by name; it must stay because it is a
    // directory.
    std::filesystem::create_directories (user.root / "config.json.brimvale.tmp.folder");

    EXPECT_EQ (rewrite (config, "old", "new"), "");
    EXPECT_EQ (TempHome::read (config), "new");
    for (const char* name : left)
        EXPECT_FALSE (TempHome::exists (user.root / name)) << name;
    for (const char* name : kept)
        EXPECT_EQ (TempHome::read (user.root / name), "someone else's") << name;
    EXPECT_TRUE (std::filesystem::is_directory (user.root / "config.json.brimvale.tmp.folder"));
}

// A registration killed at any moment, from before its temporary file is written to after the
// rename, leaves the configuration with exactly the old or the new bytes; the next one succeeds
// and leaves no temporary file, the killed one's included. The kills come after delays spread
// over twice a whole registration, so the later ones find it done even on a busy machine.
TEST (SafeRewrite, AWriterKilledAnywhereLeavesTheOldOrTheNewBytes)
{
    TempHome user;
    const auto config = user.home / ".cursor/mcp.json";
    // The token is 1 << 19, or 524288, characters long, so writing the file takes long enough for
    // some kills to fall within it.
    const std::string old = "{\n  \"mcpServers\": {\n    \"other\": {\n      \"command\": \"/usr/bin/other\",\n"
                            "      \"env\": { \"TOKEN\": \"" + std::string (1 << 19, 's') + "\" }\n    }\n  }\n}\n";
    const auto expected = makeJsonServers ("mcpServers")->with (old, user.tool.string());
    TempHome::write (config, old, 0600);
    const Registry registry (findClientPaths(), std::make_shared<SystemPrograms>(), user.tool);

    // The child leaves through _exit, with 0 for success, so it neither returns into the test nor
    // runs exit handlers or flushes buffers copied from the parent.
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
    // These are ASSERTs because the whole loop rests on this run: its duration sets the delays,
    // and its result must equal the expected text.
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    ASSERT_EQ (TempHome::read (config), expected);

    constexpr int kills = 300;
    int oldSeen = 0, newSeen = 0;
    for (int i = 0; i < kills; ++i)
    {
        TempHome::write (config, old, 0600);
        const pid_t child = registerInChild();
        // If a whole run took 30 ms, kill 0 would come at once, kill 150 after 30 ms and kill 299
        // after 59.8 ms. Multiplying before dividing keeps the integer steps fine. A child that
        // has already finished stays a zombie until waitpid, so its number cannot pass to another
        // process before the kill.
        std::this_thread::sleep_for (whole * 2 * i / kills);
        ::kill (child, SIGKILL);
        ::waitpid (child, &status, 0);

        const auto text = TempHome::read (config);
        ASSERT_TRUE (text == old || text == expected) << "kill " << i << ": " << text.size() << " bytes";
        ++(text == old ? oldSeen : newSeen);

        // This also covers the case where the killed child had already finished: adding the same
        // entry again must succeed and leave the same bytes.
        const auto next = registry.add (ClientId::Cursor);
        ASSERT_EQ (next.problem, "") << "kill " << i;
        ASSERT_EQ (TempHome::read (config), expected) << "kill " << i;
        ASSERT_EQ (companions (config.parent_path()), std::set<std::string> {}) << "kill " << i;
    }
    // Both outcomes have to occur, or the delays fell on one side of the replacement and the loop
    // showed little.
    EXPECT_GT (oldSeen, 0);
    EXPECT_GT (newSeen, 0);
}
