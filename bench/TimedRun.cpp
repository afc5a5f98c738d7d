#include "bench/TimedRun.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brimvale::bench
{
namespace
{
double secondsSince (const timespec& start)
{
    timespec now {};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    return static_cast<double> (now.tv_sec - start.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec - start.tv_nsec);
}

double seconds (const timeval& t)
{
    return static_cast<double> (t.tv_sec) + 1e-6 * static_cast<double> (t.tv_usec);
}

TimedRun failed (std::string why)
{
    TimedRun run;
    run.failure = std::move (why);
    return run;
}

// Only calls that are safe between fork and exec: the child may not allocate.
[[noreturn]] void becomeCommand (char* const* argv, int report)
{
    const int null = ::open ("/dev/null", O_RDWR);
    // Standard input too: a program that reads keys from a terminal (ffmpeg does) must not
    // stop the benchmark or eat the user's typing.
    if (null >= 0 && ::dup2 (null, 0) >= 0 && ::dup2 (null, 1) >= 0 && ::dup2 (null, 2) >= 0)
    {
        if (null > 2)
            ::close (null);
        ::execvp (argv[0], argv);
    }
    const int error = errno;
    [[maybe_unused]] const auto sent = ::write (report, &error, sizeof error);
    ::_exit (127);
}
} // namespace

TimedRun TimedRun::of (const std::vector<std::string>& args)
{
    if (args.empty())
        return failed ("no command to run");
    const auto& name = args.front();

    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    // The child writes exec's errno here; a pipe closed on exec with nothing in it means the
    // command started, which an exit status of 127 alone cannot tell.
    int report[2];
    if (::pipe2 (report, O_CLOEXEC) != 0)
        return failed ("cannot start " + name + ": " + std::strerror (errno));

    timespec start {};
    ::clock_gettime (CLOCK_MONOTONIC, &start);
    const pid_t child = ::fork();
    if (child < 0)
    {
        const int error = errno;
        ::close (report[0]);
        ::close (report[1]);
        return failed ("cannot start " + name + ": " + std::strerror (error));
    }
    if (child == 0)
    {
        ::close (report[0]);
        becomeCommand (argv.data(), report[1]);
    }
    ::close (report[1]);

    int execError = 0;
    ssize_t got = 0;
    do
        got = ::read (report[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    ::close (report[0]);

    int status = 0;
    rusage usage {};
    pid_t waited = 0;
    do
        waited = ::wait4 (child, &status, 0, &usage);
    while (waited < 0 && errno == EINTR);
    const int waitError = errno;
    const double wall = secondsSince (start);

    if (got == static_cast<ssize_t> (sizeof execError))
        return failed ("cannot start " + name + ": " + std::strerror (execError));
    if (waited < 0)
        return failed ("cannot wait for " + name + ": " + std::strerror (waitError));
    if (WIFSIGNALED (status))
        return failed (name + " was killed by signal " + std::to_string (WTERMSIG (status)) + " (" + ::strsignal (WTERMSIG (status)) + ")");
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return failed (name + " exited with status " + std::to_string (WEXITSTATUS (status)));

    TimedRun run;
    run.cpuSeconds = seconds (usage.ru_utime) + seconds (usage.ru_stime);
    run.wallSeconds = wall;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}
} // namespace brimvale::bench
