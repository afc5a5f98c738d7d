#pragma once

#include <string_view>

namespace tamblet::mcpclients
{
/** The key of this program's server entry in every AI client's configuration. */
inline constexpr std::string_view serverName = "brimvale";
} // namespace tamblet::mcpclients
