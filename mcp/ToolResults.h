#pragma once

#include "dorvel/app/JsonValue.h"
#include "mcp/Json.h"
#include "mcp/Tool.h"

#include <string>
#include <string_view>

namespace tamblet::mcp
{
/** A refusal: that text, no structured content, isError true and no images. */
ToolResult toolError (std::string text);

/** {"file": file, "problem": problem}: one file that was not measured. */
Json problemJson (std::string_view file, std::string_view problem);

/** The measurement report's ordered value as the wire's JSON value, kinds and order kept. */
Json toToolJson (const dorvel::JsonValue& value);

/** The text with trailing blanks, tabs, carriage returns and line feeds removed. */
std::string trimmedEnd (std::string text);
} // namespace tamblet::mcp
