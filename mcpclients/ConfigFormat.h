#pragma once

#include "mcpclients/EntryLookup.h"

#include <string>
#include <string_view>

namespace tamblet::mcpclients
{
/** The editor of one kind of AI-client configuration file. Texts are whole files as UTF-8
    bytes; the entry edited is always the one named by serverName. An edit changes the entry's
    bytes only and keeps every other byte of the file; none of the operations changes the object,
    so one editor may serve several threads at once. */
class ConfigFormat
{
public:
    virtual ~ConfigFormat() = default;

    /** Whether the text holds the entry and which command it names; an empty or blank text holds
        none and is no problem. */
    virtual EntryLookup find (std::string_view text) const = 0;

    /** The whole text with the entry naming `command` and the one argument "mcp". A text that
        find refuses comes back unchanged. */
    virtual std::string with (std::string_view text, std::string_view command) const = 0;

    /** The whole text without the entry; unchanged when it has none or cannot be read. */
    virtual std::string without (std::string_view text) const = 0;
};
} // namespace tamblet::mcpclients
