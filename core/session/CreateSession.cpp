/*
 * Makes a session only after its checks pass in turn; the first that fails sets the status and
 * leaves the session pointer null. Allocation comes last, followed by default limits and the
 * tuning's default target row.
 */
#include "core/session/CreateSession.h"

#include "core/session/FloatEnvironment.h"
#include "core/tuning/sections/EngineTuning.h"

#include <bit>
#include <cmath>

namespace vantrel::session
{
namespace
{
// Read through volatile memory so that the round trip happens at run time, on this thread.
volatile double largestExactInteger = 9007199254740991.0;
} // namespace

bool exactUint64RoundTrip (double x) noexcept
{
    // The range test must precede the cast: converting an out-of-range double to an integer is
    // undefined.
    if (! std::isfinite (x) || ! (x >= 0.0) || ! (x < 9007199254740992.0))
        return false;
    const auto whole = static_cast<std::uint64_t> (x);
    // Bits are compared because -0.0 equals the +0.0 it comes back as; 2.5 fails by returning as
    // 2.0.
    return std::bit_cast<std::uint64_t> (static_cast<double> (whole)) == std::bit_cast<std::uint64_t> (x);
}

CreateSessionResult createSession (BuildIdentity callerIdentity) noexcept
{
    CreateSessionResult result;
    // True means unusable here.
    if (checkFloatEnvironment())
    {
        result.status = CreateStatus::floatEnvironment;
        return result;
    }
    if (callerIdentity.first != coreBuildIdentity().first)
    {
        result.status = CreateStatus::otherBuild;
        return result;
    }
    if (! exactUint64RoundTrip (largestExactInteger))
    {
        result.status = CreateStatus::roundTrip;
        return result;
    }

    result.session = std::make_unique<Session>();
    result.session->limits = SessionLimits {};
    result.session->settings.targetIndex = engineTuning()->defaultRow;
    return result;
}
} // namespace vantrel::session
