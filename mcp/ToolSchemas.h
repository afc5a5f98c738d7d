#pragma once

#include "mcp/Json.h"

#include <string_view>

namespace tamblet::mcp
{
// The JSON Schema pieces the tools describe their arguments and results with.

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

/** The schema of `problemJson`. */
Json problemSchema();

/** The schema of one entry of a measured track's "services". */
Json serviceSchema();

/** The schema of one measured track, the measurement report's object. */
Json trackSchema();
} // namespace tamblet::mcp
