/*
 * Looks a mode up in the platform table by its code, so a mode without a row yields null or an
 * empty name.
 */
#include "brimvale/desk/ListenMode.h"

#include <algorithm>

namespace tamblet::brimvale
{
const ListenPlatform* listenPlatformOf (ListenMode mode) noexcept
{
    const auto it = std::find_if (listenPlatforms.begin(), listenPlatforms.end(),
                                  [mode] (const ListenPlatform& p) { return p.code == mode; });
    // Points into the constant table itself, so it stays valid and nobody owns it.
    return it != listenPlatforms.end() ? &*it : nullptr;
}

std::string_view listenPlatformName (ListenMode mode) noexcept
{
    const ListenPlatform* platform = listenPlatformOf (mode);
    return platform != nullptr ? platform->name : std::string_view();
}
} // namespace tamblet::brimvale
