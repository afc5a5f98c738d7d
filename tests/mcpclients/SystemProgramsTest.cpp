/*
 * Tests finding programs on the search path, running them with captured output, and naming the
 * executable now running. Small scripts written into a TempHome stand in for real programs, and
 * each run is judged by its exit code, its output and its timedOut flag. An exit code of -1 means
 * that the program did not start or was stopped at the time limit; a program ended by a signal
 * reports a positive code instead. The tests of the limit differ in length: one sets 150 ms, the
 * other waits out the default.
 */
#include "TempHome.h"
#include "mcpclients/SystemPrograms.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace tamblet::mcpclients;
using tamblet::mcpclients::testing::TempHome;

namespace
{
// Whether a process is gone: not there, or a zombie waiting for init to reap it.
bool processGone (pid_t pid)
{
    // 500 rounds of 10 ms give the process about 5 seconds to go.
    for (int i = 0; i < 500; ++i)
    {
        // Signal 0 delivers nothing and only asks whether the process exists. The errno check
        // matters because kill also fails for a process that exists but may not be signalled.
        if (::kill (pid, 0) != 0 && errno == ESRCH)
            return true;
        std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
        std::string line;
        std::getline (stat, line);
        // The state letter follows the name in parentheses, and the name may itself contain ")",
        // so the last one counts: in "42 (a) b) Z 1" it is at index 8 and the state at 10. If the
        // process vanished after the kill call, the line is empty and the next round sees that it
        // is gone.
        const auto close = line.rfind (')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return false;
}
} // namespace

TEST (SystemPrograms, FindsExecutableFilesInAbsolutePathFolders)
{
    TempHome user;
    const SystemPrograms programs;
    const auto first = user.root / "first";
    const auto second = user.root / "second";
    const auto local = user.home / ".local/bin";
    TempHome::write (first / "plain", "not executable\n", 0644);
    TempHome::write (second / "plain", "#!/bin/sh\n", 0755);
    TempHome::write (second / "both", "#!/bin/sh\n", 0755);
    TempHome::write (local / "both", "#!/bin/sh\n", 0755);
    TempHome::write (local / "onlylocal", "#!/bin/sh\n", 0755);
    TempHome::write (user.root / "relative" / "rel", "#!/bin/sh\n", 0755);
    TempHome::write (user.root / "dot", "#!/bin/sh\n", 0755);
    // A folder with execute bits passes a bare permission check, so the search must also ask for a
    // regular file.
    std::filesystem::create_directories (first / "folder");
    ::chmod ((first / "folder").c_str(), 0755);
    // From here "relative/rel", "dot" and "second/plain" can all be reached from the working
    // folder, so an empty result below means that they were refused, not that they were absent.
    std::filesystem::current_path (user.root);
    // The value starts with two empty entries, then "relative" and ".", and only then the two
    // absolute folders.
    user.set ("PATH", "::relative:." + std::string (":") + first.string() + ":" + second.string());

    EXPECT_EQ (programs.find ("plain"), second / "plain");   // a file without an execute bit is passed over
    EXPECT_EQ (programs.find ("both"), second / "both");     // PATH comes before .local/bin
    EXPECT_EQ (programs.find ("onlylocal"), local / "onlylocal");
    EXPECT_EQ (programs.find ("rel"), "");                   // relative folders are never searched
    EXPECT_EQ (programs.find ("dot"), "");                   // nor the working folder, empty entries or "."
    EXPECT_EQ (programs.find ("folder"), "");
    EXPECT_EQ (programs.find ("second/plain"), "");
    EXPECT_EQ (programs.find (""), "");
    EXPECT_EQ (programs.find ("missing"), "");

    // Without an absolute HOME .local/bin is not looked in either.
    user.set ("HOME", "home");
    EXPECT_EQ (programs.find ("onlylocal"), "");
}

TEST (SystemPrograms, RunsWithArgumentsAndCapturesBothStreams)
{
    TempHome user;
    const SystemPrograms programs;
    // printf repeats its format for each argument, so the bars show where one ends. "a b" stays
    // whole and "$HOME" stays unexpanded, which means that no shell reads the arguments on the
    // way.
    const auto echo = user.program ("echoer", "printf 'out:%s|' \"$@\"\nprintf 'err\\n' >&2\nexit 3\n");
    const auto run = programs.run ({ echo.string(), "a b", "$HOME", "'q'", "--" });
    EXPECT_EQ (run.exitCode, 3);
    EXPECT_EQ (run.output, "out:a b|out:$HOME|out:'q'|out:--|err\n");

    const auto silent = user.program ("silent", "exit 0\n");
    EXPECT_EQ (programs.run ({ silent.string() }).exitCode, 0);

    // A file this process holds open without close-on-exec does not reach the program.
    const int held = ::open ("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are the standard streams, which the program has open anyway; the probe
    // only tells something about a higher one.
    ASSERT_GT (held, 2);
    const auto probe = user.program ("probe", "if [ -e /proc/$$/fd/" + std::to_string (held) + " ]; then echo held; else echo closed; fi\n");
    EXPECT_EQ (programs.run ({ probe.string() }).output, "closed\n");
    ::close (held);
}

TEST (SystemPrograms, ProgramsThatCannotStartGiveMinusOne)
{
    TempHome user;
    const SystemPrograms programs;
    // The kernel refuses a script without an interpreter line. A runner that fell back to a shell
    // would report this script's 0 instead of -1.
    TempHome::write (user.bin / "noshebang", "exit 0\n", 0755);
    TempHome::write (user.bin / "notexec", "#!/bin/sh\nexit 0\n", 0644);
    for (const auto& path : { user.bin / "missing", user.bin / "noshebang", user.bin / "notexec", user.bin })
    {
        const auto run = programs.run ({ path.string() });
        EXPECT_EQ (run.exitCode, -1) << path;
        EXPECT_EQ (run.output, "") << path;
    }
    EXPECT_EQ (programs.run ({}).exitCode, -1);
}

TEST (SystemPrograms, LargeOutputIsDrainedWhileItRuns)
{
    TempHome user;
    const SystemPrograms programs;
    // 200 KiB, far more than a pipe holds: a runner that read only at the end would wait forever.
    const auto big = user.program ("big", "head -c 204800 /dev/zero | tr '\\0' 'x'\necho done >&2\n");
    const auto run = programs.run ({ big.string() });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.output, std::string (204800, 'x') + "done\n");
}

TEST (SystemPrograms, AProgramEndedByASignalRanAndFailed)
{
    TempHome user;
    const SystemPrograms programs;
    const auto killed = user.program ("killed", "kill -KILL $$\n");
    // 128 plus the signal number is the shell's own convention, here 137, and keeps this apart
    // from the -1 of a program that never started.
    EXPECT_EQ (programs.run ({ killed.string() }).exitCode, 128 + SIGKILL);
}

TEST (SystemPrograms, AShorterLimitStopsAProgramSoonerAndSaysWhichLimit)
{
    TempHome user;
    const SystemPrograms programs (150);
    const auto run = programs.run ({ user.program ("hangs", "sleep 60\n").string() });
    EXPECT_EQ (run.exitCode, -1);
    EXPECT_TRUE (run.timedOut);
    // The message replaces the program's output and gives this limit in milliseconds, where the
    // default one reads "30 s".
    EXPECT_EQ (run.output, "it did not finish in 150 ms");
    EXPECT_FALSE (SystemPrograms().run ({ user.program ("quick", "exit 0\n").string() }).timedOut);
}

// The one test that takes the full time limit: ctest runs it beside the others.
TEST (SystemPrograms, AProgramStillRunningAfterThirtySecondsIsKilledWithItsChildren)
{
    TempHome user;
    const SystemPrograms programs;
    const auto pidFile = user.root / "sleeper.pid";
    // The script puts sleep in the background, records its process number and waits. Killing the
    // script alone would leave sleep running with the output still open, so the whole group of
    // processes has to go.
    const auto sleeper = user.program ("sleeper", "echo started\nsleep 40 &\necho $! > '" + pidFile.string() + "'\nwait\n");
    const auto started = std::chrono::steady_clock::now();
    const auto run = programs.run ({ sleeper.string() });
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ (run.exitCode, -1);
    EXPECT_EQ (run.output, "it did not finish in 30 s");
    EXPECT_TRUE (run.timedOut);
    EXPECT_GE (took, std::chrono::milliseconds (SystemPrograms::defaultTimeLimitMs));
    // Staying under 40 s shows that the run was cut off and did not just last until sleep ended by
    // itself.
    EXPECT_LT (took, std::chrono::seconds (40));

    const auto pid = std::stoi (TempHome::read (pidFile));
    // The sleep is a grandchild of this test, so waitpid cannot be used on it and its end has to
    // be polled for.
    EXPECT_TRUE (processGone (pid)) << "the sleeper's child " << pid << " is still running";
}

TEST (SystemPrograms, TheRunningExecutableIsItsRealPath)
{
    const auto self = runningExecutable();
    EXPECT_TRUE (self.is_absolute());
    EXPECT_EQ (self, std::filesystem::canonical (self));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // check.
    EXPECT_EQ (self.filename().string().rfind ("mcpclients_", 0), 0u) << self; // this test's own executable
}
