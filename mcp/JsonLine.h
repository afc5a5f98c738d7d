#pragma once

#include "mcp/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamblet::mcp
{
/** The deepest nesting of arrays and objects a line may have; a deeper line is refused as
    unreadable rather than risking the reader's stack. */
inline constexpr int maxJsonDepth = 256;

/** Reads one line of JSON text (UTF-8). Any JSON value is accepted, a bare scalar included;
    blanks, tabs, carriage returns and line feeds may surround it. No value when the text is no
    JSON: a syntax error, trailing text, invalid UTF-8 in a string, or nesting past
    `maxJsonDepth`. An integer too large for 64 bits is read as a floating number. Never throws
    for bad input. */
std::optional<Json> parseJsonLine (std::string_view line);

/** Writes a value as compact JSON on one line: no optional blanks, members in their order, integers as integers, floating numbers rounded to at most two decimals with
    at least one ("12.0", "-14.24", never "-0.0"), non-finite numbers and a void value as null,
    strings as dorvel::appendJsonString writes them with DEL escaped too, so that no line break
    remains (bytes that are no UTF-8 become U+FFFD). */
std::string jsonLine (const Json& value);
} // namespace tamblet::mcp
