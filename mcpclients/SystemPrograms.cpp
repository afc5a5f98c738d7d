#include "mcpclients/SystemPrograms.h"

#include "mcpclients/ClientPaths.h"

#include <chrono>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamblet::mcpclients
{
namespace
{
// What a program prints beyond this is read and dropped, so a runaway writer cannot fill memory;
// only the first line of the output is ever shown.
constexpr std::size_t outputLimit = 4u << 20;

bool isExecutableFile (const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && (info.st_mode & 0111) != 0;
}

void closeFd (int& fd)
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

/** Reads what the pipe holds now; false once it reached its end or failed. */
bool drain (int fd, std::string& output)
{
    char buffer[65536];
    for (;;)
    {
        const auto got = ::read (fd, buffer, sizeof buffer);
        if (got > 0)
        {
            const auto room = outputLimit - std::min (outputLimit, output.size());
            output.append (buffer, std::min (room, static_cast<std::size_t> (got)));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

std::string limitText (int ms)
{
    return ms % 1000 == 0 ? std::to_string (ms / 1000) + " s" : std::to_string (ms) + " ms";
}

int exitCodeOf (int status)
{
    if (WIFEXITED (status))
        return WEXITSTATUS (status);
    if (WIFSIGNALED (status))
        return 128 + WTERMSIG (status);
    return -1;
}
} // namespace

std::filesystem::path SystemPrograms::find (std::string_view name) const
{
    if (name.empty() || name == "." || name == ".." || name.find ('/') != std::string_view::npos
        || name.find ('\0') != std::string_view::npos)
        return {};

    std::vector<std::filesystem::path> folders;
    const auto path = environmentValue ("PATH");
    std::size_t at = 0;
    while (at <= path.size())
    {
        const auto end = std::min (path.find (':', at), path.size());
        const auto folder = path.substr (at, end - at);
        // POSIX reads an empty entry as the current folder: like every relative one, it is skipped.
        if (! folder.empty() && folder.front() == '/')
            folders.emplace_back (folder);
        at = end + 1;
    }
    if (const auto home = homeFolder(); ! home.path.empty())
        folders.push_back (home.path / ".local" / "bin");

    for (const auto& folder : folders)
        if (const auto candidate = folder / std::string (name); isExecutableFile (candidate))
            return candidate;
    return {};
}

ProgramRun SystemPrograms::run (const std::vector<std::string>& arguments) const
{
    ProgramRun result;
    if (arguments.empty() || arguments.front().empty())
        return result;

    // Everything the child needs is made before the fork: after it, the child only calls
    // functions that are safe there.
    std::vector<char*> argv;
    argv.reserve (arguments.size() + 1);
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    int output[2] = { -1, -1 };
    int execFailure[2] = { -1, -1 };
    int nothing = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || ::pipe2 (output, O_CLOEXEC) != 0 || ::pipe2 (execFailure, O_CLOEXEC) != 0)
    {
        closeFd (nothing);
        closeFd (output[0]);
        closeFd (output[1]);
        closeFd (execFailure[0]);
        closeFd (execFailure[1]);
        return result;
    }

    const pid_t child = ::fork();
    if (child == 0)
    {
        // A group of its own, so that a timeout ends whatever the program started as well.
        ::setpgid (0, 0);
        sigset_t none;
        sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);
        ::dup2 (nothing, STDIN_FILENO);
        ::dup2 (output[1], STDOUT_FILENO);
        ::dup2 (output[1], STDERR_FILENO);
        // The client's program gets none of this process's other open files.
        ::close_range (3, ~0u, CLOSE_RANGE_CLOEXEC);
        ::execv (argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] const auto written = ::write (execFailure[1], &error, sizeof error);
        ::_exit (127);
    }

    closeFd (nothing);
    closeFd (output[1]);
    closeFd (execFailure[1]);
    if (child < 0)
    {
        closeFd (output[0]);
        closeFd (execFailure[0]);
        return result;
    }
    ::setpgid (child, child);

    // The failure pipe closes at a successful exec; a number in it means the exec failed.
    int error = 0;
    ssize_t got = 0;
    do
        got = ::read (execFailure[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    closeFd (execFailure[0]);
    if (got > 0)
    {
        closeFd (output[0]);
        int status = 0;
        while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
        return result;
    }

    ::fcntl (output[0], F_SETFL, ::fcntl (output[0], F_GETFL) | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeLimitMs);
    bool open = true;
    for (;;)
    {
        int status = 0;
        const auto ended = ::waitpid (child, &status, WNOHANG);
        if (ended == child)
        {
            // What it wrote before it ended is read; a process it left behind holding the pipe
            // is not waited for.
            if (open)
                drain (output[0], result.output);
            result.exitCode = exitCodeOf (status);
            break;
        }
        if (ended < 0 && errno == ECHILD)
        {
            // Reaped by someone else (SIGCHLD ignored): how it ended is not known.
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            ::kill (-child, SIGKILL);
            ::kill (child, SIGKILL);
            while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
            {
            }
            result.exitCode = -1;
            result.timedOut = true;
            result.output = "it did not finish in " + limitText (timeLimitMs);
            break;
        }
        // Short waits: the end of the program is seen by waitpid, not by the pipe, which a
        // process it started may keep open.
        pollfd watch { open ? output[0] : -1, POLLIN, 0 };
        ::poll (&watch, 1, static_cast<int> (std::min<long long> (left, 20)));
        if (open && (watch.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            open = drain (output[0], result.output);
    }
    closeFd (output[0]);
    return result;
}

std::filesystem::path runningExecutable()
{
    std::error_code error;
    auto path = std::filesystem::canonical ("/proc/self/exe", error);
    if (error)
        return {};
    return path;
}
} // namespace tamblet::mcpclients
