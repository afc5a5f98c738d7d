#pragma once

#include "mcpclients/FileText.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tamblet::mcpclients
{
/** The whole file at `path`. Nothing there is no problem (exists false); what is not a regular
    file, cannot be opened or read, or is larger than 256 MiB gives "it cannot be read". A named
    pipe at the path is not waited on. */
FileText readWholeFile (const std::filesystem::path& path);

/** Replaces the configuration at `configFile` with `newText` so that it holds the old or the new
    bytes at every moment: the new text goes to "<target>.brimvale.tmp", is flushed to disk and is
    renamed over the target, after `oldText` (what the caller read and edited) went to
    "<target>.brimvale.bak". The target is the file a link at `configFile` leads to, so the link
    stays a link. The temporary and the backup are made afresh, never through a link planted at
    their names, readable by the owner only; the new file takes the old one's permission bits and
    owner, a new configuration is 0600. A target without write permission is left unchanged and
    no backup is written. Returns an empty text on success, else the problem. */
std::string writeConfigSafely (const std::filesystem::path& configFile, std::string_view oldText, std::string_view newText);
} // namespace tamblet::mcpclients
