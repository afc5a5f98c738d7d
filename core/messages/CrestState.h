#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Where a finished master's crest stands: its notes word each state, and the master record's
    crest result keeps it as one byte. */
enum class CrestState : std::uint8_t
{
    pending = 0,      ///< waiting for the delivery render or the report rows
    known = 1,        ///< measured
    unavailable = 2,
    stopped = 3       ///< the delivery render was abandoned for a new master
};
} // namespace vantrel::session
