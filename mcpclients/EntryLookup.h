#pragma once

#include <string>

namespace tamblet::mcpclients
{
/** What a configuration text says of the server entry. */
struct EntryLookup
{
    /** Why the text could not be read, as UTF-8; empty when it could. */
    std::string problem;
    /** The entry is there (whatever its value holds). */
    bool found = false;
    /** The command the entry names, UTF-8; empty when it names none or is not there. */
    std::string command;
    /** The entry holds more than its command and arguments (an env, other keys, tables or
        comments of its own): what an entry written afresh in its place would lose. */
    bool holdsMore = false;
};
} // namespace tamblet::mcpclients
