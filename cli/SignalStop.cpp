/*
 * Turns the caught signals into a flag the run can poll, and ends the process by the signal itself
 * when waiting is over. The handler can reach no object, so the state lives in variables shared by
 * the whole process, which the constructor resets and fills.
 */
#include "cli/SignalStop.h"

#include "cli/UnfinishedFile.h"

#include <array>
#include <atomic>
#include <signal.h>

namespace tamblet::cli
{
namespace
{
constexpr std::array<int, 3> caught { SIGINT, SIGTERM, SIGHUP };

std::atomic<int> askedBy { 0 };
std::atomic<bool> endAtOnce { false };
std::array<struct sigaction, caught.size()> before {};
std::array<bool, caught.size()> installed {};

static_assert (std::atomic<int>::is_always_lock_free, "the handler writes the signal's number");
static_assert (std::atomic<bool>::is_always_lock_free, "the handler reads what the first signal does");

// Deletes the unfinished files first, because nothing runs after the raise.
void endNow (int number) noexcept
{
    UnfinishedFile::removeAll();
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset (&plain.sa_mask);
    ::sigaction (number, &plain, nullptr);
    sigset_t only;
    sigemptyset (&only);
    // A signal is blocked while its own handler runs; without this unblocking, the raise would
    // stay pending until the handler returned.
    sigaddset (&only, number);
    ::pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    ::raise (number);
}

void onSignal (int number)
{
    int none = 0;
    // The first signal asks the run to stop; one that comes while it is stopping is a user who
    // will not wait.
    if (! askedBy.compare_exchange_strong (none, number) || endAtOnce.load())
        endNow (number);
}
} // namespace

SignalStop::SignalStop (FirstSignal first)
{
    // Reset before any handler is installed, so an early signal is not wiped out.
    askedBy.store (0);
    endAtOnce.store (first == FirstSignal::endsAtOnce);
    for (std::size_t i = 0; i < caught.size(); ++i)
    {
        struct sigaction handler {};
        handler.sa_handler = &onSignal;
        sigemptyset (&handler.sa_mask);
        // Interrupted system calls that can be restarted resume instead of failing with EINTR.
        handler.sa_flags = SA_RESTART;
        installed[i] = false;
        if (::sigaction (caught[i], nullptr, &before[i]) != 0 || before[i].sa_handler == SIG_IGN)
            continue;
        installed[i] = ::sigaction (caught[i], &handler, nullptr) == 0;
    }
}

SignalStop::~SignalStop()
{
    // Restores only what the constructor replaced.
    for (std::size_t i = 0; i < caught.size(); ++i)
        if (installed[i])
            ::sigaction (caught[i], &before[i], nullptr);
}

bool SignalStop::raised() const noexcept
{
    return askedBy.load() != 0;
}

int SignalStop::signalNumber() const noexcept
{
    return askedBy.load();
}

void SignalStop::endByTheSignal()
{
    const int number = askedBy.load();
    if (number != 0)
        endNow (number);
}
} // namespace tamblet::cli
