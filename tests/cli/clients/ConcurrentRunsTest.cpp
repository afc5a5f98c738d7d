#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using tamblet::mcpclients::testing::TempHome;

namespace
{
/** Starts the program with exactly the environment given, its output streams into `out` and
    `err`, and returns at once. */
pid_t startProgram (const std::string& program, std::vector<std::string> words, std::vector<std::string> environment,
                    const std::filesystem::path& out, const std::filesystem::path& err)
{
    words.insert (words.begin(), program);
    std::vector<char*> argv, envp;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);
    for (auto& variable : environment)
        envp.push_back (variable.data());
    envp.push_back (nullptr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        const int outFd = ::open (out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open (err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFd < 0 || errFd < 0)
            ::_exit (126);
        ::dup2 (outFd, 1);
        ::dup2 (errFd, 2);
        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }
    return child;
}

int exitCode (pid_t child)
{
    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/** The names beside the configuration that a run makes for a while. */
std::vector<std::string> companions (const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
    {
        const auto name = entry.path().filename().string();
        for (const char* part : { ".brimvale.tmp", ".brimvale.bak.", ".brimvale.lock" })
            if (name.find (part) != std::string::npos)
                names.push_back (name);
    }
    return names;
}

// Python's json reads the file: it must be whole, keep the other entry and the history, and hold
// no entry named "brimvale" or exactly one, naming this program. Duplicate names are counted, as
// json.load would keep only the last.
const char* const checkScript = R"(import json, sys
path, command, history = sys.argv[1], sys.argv[2], int(sys.argv[3])
found = []
def pairs(items):
    found.extend(value for key, value in items if key == 'brimvale')
    return dict(items)
try:
    data = json.load(open(path, encoding='utf-8'), object_pairs_hook=pairs)
except ValueError as error:
    print('not valid JSON:', error); sys.exit(1)
if data['mcpServers'].get('other') != {'command': '/usr/bin/other'} or len(data['history']) != history:
    print('the other settings changed'); sys.exit(1)
if len(found) > 1 or any(entry != {'command': command, 'args': ['mcp']} for entry in found):
    print('entries:', found); sys.exit(1)
print(len(found))
)";
} // namespace

// Ten runs of the program register and unregister at once on a large configuration while one of
// them is killed at a moment spread over twice the length of one run. The file is always whole,
// with no entry or exactly one; a run either does its work or says another run held the file;
// the next run after them leaves no temporary file behind, the killed one's included.
TEST (ConcurrentRuns, TenRunsAtOnceNeverLeaveAHalfWrittenFile)
{
    // Python runs in the test's own environment, as it was before the temporary user's.
    std::vector<std::string> pythonEnvironment;
    for (char** v = environ; *v != nullptr; ++v)
        pythonEnvironment.emplace_back (*v);
    TempHome user;
    const auto program = std::filesystem::canonical (BRIMVALE_CLI_PROGRAM).string();
    const auto folder = user.home / ".cursor";
    const auto config = folder / "mcp.json";
    constexpr std::size_t history = std::size_t (8) << 20;
    TempHome::write (config, "{\n  \"mcpServers\": {\n    \"other\": {\"command\": \"/usr/bin/other\"}\n  },\n  \"history\": \""
                                 + std::string (history, 'h') + "\"\n}\n", 0600);
    const std::vector<std::string> environment = { "HOME=" + user.home.string(), "PATH=" + user.bin.string() };

    const auto out = [&] (int i) { return user.root / ("out" + std::to_string (i)); };
    const auto err = [&] (int i) { return user.root / ("err" + std::to_string (i)); };
    // The number of entries, or what is wrong.
    const auto check = [&]
    {
        const pid_t child = startProgram (BRIMVALE_PYTHON, { "-c", checkScript, config.string(), program, std::to_string (history) },
                                          pythonEnvironment, out (99), err (99));
        const int code = exitCode (child);
        return TempHome::read (out (99)) + (code == 0 ? "" : TempHome::read (err (99)));
    };

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ (exitCode (startProgram (program, { "mcp-register", "--client", "cursor" }, environment, out (0), err (0))), 0)
        << TempHome::read (err (0));
    const auto whole = std::chrono::steady_clock::now() - started;

    constexpr int runs = 10;
    constexpr int rounds = 12;
    std::mt19937 random (20261228);
    int refused = 0;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const int victim = static_cast<int> (random() % runs);
        std::vector<pid_t> children;
        for (int i = 0; i < runs; ++i)
            children.push_back (startProgram (program, { i % 2 == 0 ? "mcp-register" : "mcp-unregister", "--client", "cursor" },
                                              environment, out (i), err (i)));
        std::this_thread::sleep_for (whole * 2 * static_cast<int> (random() % 100) / 100);
        ::kill (children[static_cast<std::size_t> (victim)], SIGKILL);
        for (int i = 0; i < runs; ++i)
        {
            const int code = exitCode (children[static_cast<std::size_t> (i)]);
            if (i == victim)
                continue;
            const auto said = TempHome::read (err (i));
            if (code != 0)
            {
                ++refused;
                EXPECT_EQ (code, 1) << "run " << i;
                EXPECT_NE (said.find ("another run of brimvale is changing " + config.string()), std::string::npos)
                    << "run " << i << ": " << said;
            }
            else
                EXPECT_EQ (said, "") << "run " << i;
        }
        const auto entries = check();
        ASSERT_TRUE (entries == "0\n" || entries == "1\n") << entries;

        // One more run that changes the file, so it takes the lock after every other run.
        const pid_t next = startProgram (program, { entries == "1\n" ? "mcp-unregister" : "mcp-register", "--client", "cursor" },
                                         environment, out (0), err (0));
        ASSERT_EQ (exitCode (next), 0) << TempHome::read (err (0));
        ASSERT_EQ (check(), entries == "1\n" ? "0\n" : "1\n");
        ASSERT_EQ (companions (folder), std::vector<std::string> {});
    }
    RecordProperty ("refused", refused);
}
