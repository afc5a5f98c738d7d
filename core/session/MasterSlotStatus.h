#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Where a master stands in the session's status slots; the session report lists the numbers. */
enum class MasterSlotStatus : std::uint8_t
{
    queued = 0,
    begun = 1,
    finished = 2,
    stopped = 3,          ///< refused when its turn came, or cancelled while it ran
    cancelledWaiting = 4  ///< cancelled while it waited in the queue or for the analyses
};
} // namespace vantrel::session
