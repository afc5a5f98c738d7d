#pragma once

#include "cli/MasterOptions.h"
#include "mcp/Json.h"

#include <string>
#include <string_view>
#include <vector>

namespace tamblet::mcp
{
// The arguments the two tools that write masters share: what to master ("path" or "files") and
// how the masters are written ("out_dir", "format", "bits", "force"). The server checks only the
// arguments' names, so every type and value check is made here; a reader stops at the first bad
// value with one message and false, and the caller then masters nothing.

/** Appends the files to master: "path" alone (one file) or "files" (at least one), each an
    absolute path through `toolPath`. Neither given, or a "path" that is no text or empty, gives
    `missing`; both given, a relative path or a list that is no list, empty or holds a value that
    is no text, gives its own message. On failure the list may hold the paths before the bad one. */
bool toolArgumentsFiles (const Json& arguments, std::vector<std::string>& files, std::string& error,
                         std::string_view missing);

/** Reads "out_dir" (an absolute folder, made when the masters are written), "format" ("wav",
    "aiff" or "flac", case-sensitive), "bits" (16, 24 or 32, 24.0 being 24; 32 only for WAV) and
    "force" (a boolean) into the options, changing only the fields whose argument is given; a null
    argument counts as not given. */
bool toolOutputOptions (const Json& arguments, cli::MasterOptions& options, std::string& error);

/** The input schema's property "out_dir". */
Json outDirSchema();

/** The input schema's property "format". */
Json formatSchema();

/** The input schema's property "bits". */
Json bitsSchema();

/** The input schema's property "force". */
Json forceSchema();

/** The input schema's property "files": at least one string, with that description. */
Json pathListSchema (std::string_view description);
} // namespace tamblet::mcp
