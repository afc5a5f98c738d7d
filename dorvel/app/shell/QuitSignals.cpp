#include "dorvel/app/shell/QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#endif

namespace tamblet::dorvel
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
constexpr int caught[] { SIGTERM, SIGHUP };

// A signal handler may do next to nothing safely: it writes one byte into a pipe whose other end
// the message loop watches, and the quit itself happens there.
std::atomic<int> signalPipe { -1 };

extern "C" void noteSignal (int signal)
{
    const int saved = errno;
    const char byte = static_cast<char> (signal);
    if (const int fd = signalPipe.load(); fd >= 0)
    {
        // A full pipe already holds a request to quit: the byte is not needed then.
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }
    errno = saved;
}

// What the signals did before, given back when the catching ends.
struct sigaction before[std::size (caught)];

void catchSignals()
{
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset (&action.sa_mask);
    // The other threads' reads and writes go on where the signal found them.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size (caught); ++i)
        ::sigaction (caught[i], &action, &before[i]);
}

void releaseSignals()
{
    for (std::size_t i = 0; i < std::size (caught); ++i)
        ::sigaction (caught[i], &before[i], nullptr);
}
} // namespace

QuitSignals::QuitSignals()
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    int none = -1;
    if (! signalPipe.compare_exchange_strong (none, ends[1]))
    {
        ::close (ends[0]);
        ::close (ends[1]);
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    juce::LinuxEventLoop::registerFdCallback (readEnd, [] (int fd)
                                              {
                                                  char bytes[16];
                                                  while (::read (fd, bytes, sizeof (bytes)) > 0) {}
                                                  if (auto* application = juce::JUCEApplicationBase::getInstance())
                                                      application->systemRequestedQuit();
                                              });
    catchSignals();
}

QuitSignals::~QuitSignals()
{
    if (! catching())
        return;
    releaseSignals();
    signalPipe.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}
#else
QuitSignals::QuitSignals() = default;
QuitSignals::~QuitSignals() = default;
#endif
} // namespace tamblet::dorvel
