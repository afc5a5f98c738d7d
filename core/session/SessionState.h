#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The session's state, one byte in the session. The numbers are fixed: the session's phase and
    its stored events read them. */
enum class SessionState : std::uint8_t
{
    noSource = 0,        ///< no source is loaded
    measuring = 1,       ///< a source is loaded and its loudness, peaks and traces are measured
    measured = 2,        ///< the loudness is measured and the chain resolved; the analysis still runs
    analysed = 3,        ///< every analysis item is done, not run or stopped
    analysisStopped = 4, ///< a cancel stopped the analysis; `stateBeforeStop` holds what it interrupted
};

} // namespace vantrel::session
