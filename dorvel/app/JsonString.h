#pragma once

#include <string>
#include <string_view>

namespace tamblet::dorvel
{
/** The choices JSON leaves a string literal's writer. Each writer keeps the form its readers have
    always been given; all of them are valid JSON. */
struct JsonStringForm
{
    /** The line feed, the carriage return and the tab as \n, \r and \t rather than as four-digit
        escapes like the other control bytes. */
    bool shortEscapes = true;
    /** DEL (0x7F) as \u007f rather than as itself. */
    bool escapeDelete = false;
};

/** Appends the text as a JSON string literal: the quote and the backslash escaped, control bytes
    as four-digit escapes in lowercase hex (\n, \r and \t as `form` says), every other character,
    "/" and U+2028 included, passed through as UTF-8. A byte that is not part of valid UTF-8
    becomes U+FFFD, one for each such byte, so the literal is always valid JSON text. */
void appendJsonString (std::string& out, std::string_view text, JsonStringForm form = {});
} // namespace tamblet::dorvel
