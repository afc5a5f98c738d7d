#include "core/session/Session.h"

#include "core/tuning/TuningTrap.h"

namespace vantrel::session
{
std::uint8_t Session::phase() const noexcept
{
    const bool ready = chainReady != 0 && chainState == 3;
    const bool running = masterActive != 0;
    switch (state)
    {
        case 0: return 0;
        case 1: return 1;
        case 2: return running ? (ready ? 4 : 11) : (ready ? 2 : 9);
        case 3: return running ? (ready ? 5 : 12) : (ready ? 3 : 10);
        case 4:
            if (running)
                return ready ? 8 : 14;
            if (stateBeforeStop != 2 && stateBeforeStop != 3)
                return 6;
            return ready ? 7 : 13;
        default: tuningTrap();
    }
}

RequestVerdict Session::validate (const SessionRequest& request) const noexcept
{
    RequestVerdict verdict;
    if (request.kind > lastRequestKind)
        verdict.status = 0xFF1F;
    return verdict;
}
} // namespace vantrel::session
