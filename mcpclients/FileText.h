#pragma once

#include <string>

namespace tamblet::mcpclients
{
/** A configuration file as read: whether it is there, its bytes and why it could not be read. */
struct FileText
{
    /** Something exists at the path (links followed), or a link that leads nowhere is there. */
    bool exists = false;
    /** The file's bytes, unchanged; empty when it does not exist or could not be read. */
    std::string text;
    /** Why the file cannot be had (a link that leads nowhere, a folder, a named pipe, a file too
        large, the system's reason it cannot be read), or empty. */
    std::string problem;
};
} // namespace tamblet::mcpclients
