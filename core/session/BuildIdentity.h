#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The 128-bit identity of this build of the mastering core. Analysis keys and the status of
    every work item carry its first word, so results made by another build are never mistaken for
    this one's: raise it whenever a change may change the core's results. */
struct BuildIdentity
{
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};

/** The core's own build identity. */
constexpr BuildIdentity coreBuildIdentity() noexcept
{
    return { 0x6272696d76310001ull, 0x0000000019000048ull };
}
} // namespace vantrel::session
