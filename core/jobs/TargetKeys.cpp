/*
 * Sorts target keys into classes by exact search of the shared constant lists, matching
 * "curve4Nuke" and "own" by literal because no list holds them.
 */
#include "core/jobs/TargetKeys.h"

#include <algorithm>

namespace vantrel::session
{
namespace
{
template <std::size_t n>
bool listed (const std::array<std::string_view, n>& keys, std::string_view key) noexcept
{
    return std::find (keys.begin(), keys.end(), key) != keys.end();
}
} // namespace

bool isModeKey (std::string_view key) noexcept
{
    return key == "curve4Nuke" || listed (curve4ModeKeys, key);
}

bool isFixedTargetKey (std::string_view key) noexcept
{
    // Reusing the service-or-standard test means a key added to either list becomes a fixed target
    // here too.
    return key == "own" || listed (releaseKeys, key) || isServiceOrStandardKey (key);
}

bool isServiceOrStandardKey (std::string_view key) noexcept
{
    return listed (standardKeys, key) || listed (serviceKeys, key);
}
} // namespace vantrel::session
