#pragma once

#include "core/session/BuildIdentity.h"
#include "core/session/Session.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** Whether `createSession` made a session, or which of its checks refused. */
enum class CreateStatus : std::uint8_t
{
    made = 0,
    floatEnvironment = 1, ///< the floating-point environment is unusable
    otherBuild = 2,       ///< the caller was built against another core
    roundTrip = 3         ///< the exact double-to-integer round trip failed
};

/** The outcome of `createSession`. */
struct CreateSessionResult
{
    CreateStatus status = CreateStatus::made;
    std::unique_ptr<Session> session;  ///< the new session when `status` is `made`, else null
};

/** Makes a session on the calling thread after three checks that allocate nothing: a usable
    floating-point environment, the caller's build identity (its first word) equal to the
    core's, and an exact round trip of 2^53 - 1 through a 64-bit integer. The default argument
    is compiled into the caller, so it is the identity the caller was built with. */
CreateSessionResult createSession (BuildIdentity callerIdentity = coreBuildIdentity()) noexcept;

/** True when x is finite, not negative, below 2^53 and comes back bit for bit from a
    conversion to an unsigned 64-bit integer (so -0 and fractions fail). */
bool exactUint64RoundTrip (double x) noexcept;
} // namespace vantrel::session
