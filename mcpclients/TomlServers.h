#pragma once

#include "mcpclients/ConfigFormat.h"

#include <memory>
#include <string>
#include <string_view>

namespace tamblet::mcpclients
{
/** The editor of a TOML configuration whose servers are tables under `tableKey` ("mcp_servers"
    for Codex): the entry is the table [tableKey.brimvale]. Edits set the values of its command
    and args keys (adding a line for a missing one), remove the table's lines, or insert a new
    table, and keep every other byte, the user's env tables and comments included; forms of the
    entry that lines cannot edit (dotted keys or inline tables reaching into it, arrays of tables,
    an entry split over several places) are reported by find instead. */
std::unique_ptr<ConfigFormat> makeTomlServers (std::string tableKey);

/** The text as a TOML basic string: quote, backslash, LF and TAB escaped by letter, other control
    bytes (CR included) and DEL as \u00XX in uppercase hex; each byte that begins no well-formed
    UTF-8 sequence as \uFFFD, since a TOML file must be UTF-8 throughout. */
std::string tomlQuoteConfig (std::string_view text);
} // namespace tamblet::mcpclients
