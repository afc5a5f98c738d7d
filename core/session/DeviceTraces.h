#pragma once

#include "core/messages/PassLog.h"

#include <cstdint>
#include <vector>

namespace vantrel::session
{
struct Session;

/** The gain-reduction trace of each device of a finished master, in the order glue, saturation,
    limiter and peak cut, from the session's curve of that device over the whole master (at most
    1000 points); a device whose curve is missing or too short has none. `masterKey` is the key
    the master's record names (the source key it was made from), `frames` its length and
    `fallbackRate` the rate used when the curve names none. */
std::vector<GainTrace> deviceTraces (Session& session, std::uint64_t masterKey, std::int32_t masterId,
                                     std::uint64_t frames, std::int32_t fallbackRate);
} // namespace vantrel::session
