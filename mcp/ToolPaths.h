#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamblet::mcp
{
/** Why a path given to a tool is refused when it is not absolute: the server runs in no folder
    the user chose. Tools put the field or the given path and ": " before it. */
inline constexpr std::string_view notAbsolutePath =
    "not an absolute path (this program cannot know which folder you mean)";

/** The path rule for a given home folder: "~" alone is the home folder; "~/" (and, with Windows
    forms, "~\") followed by the rest is the home folder followed by the text without its "~".
    Without Windows forms a path must begin with "/"; with them it must be a drive path ("C:\",
    "C:/") or a network path (two separators). Anything else gives no value. The text is kept
    byte for byte: not normalised, not checked for existence. */
std::optional<std::string> absolutePath (std::string_view text, std::string_view home, bool windowsForms);

/** A tool's path argument as an absolute path of this system, "~" being the user's home folder;
    no value for a relative path. The home folder is looked up once, thread-safely. */
std::optional<std::string> toolPath (std::string_view text);
} // namespace tamblet::mcp
