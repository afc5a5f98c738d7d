#pragma once

#include "mcpclients/ConfigLock.h"
#include "mcpclients/FileText.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tamblet::mcpclients
{
/** The whole file at `path`. Nothing there is no problem (exists false). A problem names why it
    cannot be had: a link that leads nowhere or round in a loop, a folder, a named pipe or other
    file that is not a regular one, a file larger than 256 MiB, or the system's reason it cannot
    be opened or read ("it cannot be read: Permission denied"). A named pipe is not waited on. */
FileText readWholeFile (const std::filesystem::path& path);

/** Replaces the configuration at `configFile` with `newText` so that it holds the old or the new
    bytes at every moment, while `held` is held (its problem is returned when it is not): the new
    text goes to a temporary file of a name unique to this run, "<target>.brimvale.tmp.XXXXXX",
    is flushed to disk and is renamed over the target. When the target exists and has no backup
    yet, `oldText` (what the caller read and edited) goes whole to "<target>.brimvale.bak" first;
    a backup that is there is kept, so it holds the user's text from before this program's first
    change. The target is the
    file a link at `configFile` leads to, so the link stays a link; a link that leads nowhere is
    refused. The temporary and the backup are made afresh, never through a link planted at their
    names, readable by the owner only; the new file takes the old one's permission bits and
    owner, a new configuration is 0600. A target without write permission is left unchanged and
    no backup is written. Returns an empty text on success, else the problem. */
std::string writeConfigSafely (const ConfigLock& held, const std::filesystem::path& configFile, std::string_view oldText,
                               std::string_view newText);
} // namespace tamblet::mcpclients
