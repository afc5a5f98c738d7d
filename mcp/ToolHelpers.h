#pragma once

#include "core/measure/Measurer.h"
#include "dorvel/app/JsonValue.h"
#include "mcp/Json.h"
#include "mcp/Tool.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamblet::mcp
{
/** A refusal: that text, no structured content, isError true and no images. */
ToolResult toolError (std::string text);

/** Why a path given to a tool is refused when it is not absolute: the server runs in no folder
    the user chose. Tools put the field or the given path and ": " before it. */
inline constexpr std::string_view notAbsolutePath =
    "not an absolute path (this program cannot know which folder you mean)";

/** {"type": type, "description": description}. */
Json typedSchema (std::string_view type, std::string_view description);

/** {"type": ["number", "null"], "description": description}. */
Json nullableNumberSchema (std::string_view description);

/** {"type": [type, "null"]}: a value of that type, or null. */
Json nullableSchema (std::string_view type);

/** {"type": "array", "items": items, "description": description}. */
Json arraySchema (Json items, std::string_view description);

/** {"type": "object", "properties": properties, "required": [every property name, in order]}:
    the schema of a result, every property present. */
Json objectSchema (JsonMembers properties);

/** The behaviour hints of a tool that only reads: "title", then read-only true, destructive
    false, idempotent true and open-world false. */
Json readOnlyAnnotations (std::string_view title);

/** The input schema of a tool that takes one audio file: {"type": "object", "properties": {"path":
    a string, its description}, "required": ["path"], "additionalProperties": false}. */
Json singleFileSchema();

/** {"file": file, "problem": problem}: one file that was not measured. */
Json problemJson (std::string_view file, std::string_view problem);

/** The schema of `problemJson`. */
Json problemSchema();

/** The schema of one entry of a measured track's "services". */
Json serviceSchema();

/** The schema of one measured track, the measurement report's object. */
Json trackSchema();

/** The measurement report's ordered value as the wire's JSON value, kinds and order kept. */
Json toToolJson (const dorvel::JsonValue& value);

/** The path rule for a given home folder: "~" alone is the home folder; "~/" (and, with Windows
    forms, "~\") followed by the rest is the home folder followed by the text without its "~".
    Without Windows forms a path must begin with "/"; with them it must be a drive path ("C:\",
    "C:/") or a network path (two separators). Anything else gives no value. The text is kept
    byte for byte: not normalised, not checked for existence. */
std::optional<std::string> absolutePath (std::string_view text, std::string_view home, bool windowsForms);

/** A tool's path argument as an absolute path of this system, "~" being the user's home folder;
    no value for a relative path. The home folder is looked up once, thread-safely. */
std::optional<std::string> toolPath (std::string_view text);

/** Measures one file for a tool's call: not at all when the call is already cancelled (the
    outcome is then MeasureFailure::cancelled), and stopped within a block once the call's context
    says cancelled at a whole percent. The second check keeps a cancel that came while the file
    was opening, which the Measurer forgets when its meters start. */
MeasureOutcome measureForCall (Measurer& measurer, const std::string& path, const CallContext& context,
                               WaveTrace trace = WaveTrace::leftOut);

/** The text with trailing blanks, tabs, carriage returns and line feeds removed. */
std::string trimmedEnd (std::string text);
} // namespace tamblet::mcp
