#pragma once

#include "mcpclients/ConfigFormat.h"

#include <memory>
#include <string>
#include <string_view>

namespace tamblet::mcpclients
{
/** The editor of a JSON configuration whose servers are the members of one object under
    `sectionKey` ("mcpServers" for Claude Code, Claude Desktop and Cursor). Edits splice the
    entry's bytes into the text as read and copy the file's line ends and indentation. An entry
    that is already there has only its "command" and "args" values set (a missing one added), so
    the user's env and other members stay byte for byte. */
std::unique_ptr<ConfigFormat> makeJsonServers (std::string sectionKey);

/** The text as a JSON string: quote, backslash, LF and TAB escaped by letter, other control bytes
    (CR included) as \u00xx in lowercase hex; each byte that begins no well-formed UTF-8 sequence
    as \ufffd, so the file stays UTF-8 whatever the text holds. */
std::string jsonQuoteConfig (std::string_view text);
} // namespace tamblet::mcpclients
