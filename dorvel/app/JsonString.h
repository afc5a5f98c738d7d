#pragma once

#include "core/numeric/TextEscape.h"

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

/** The rules of a JSON string literal in `form`: the quote and the backslash escaped, control
    bytes as four-digit escapes in lowercase hex (\n, \r and \t as `form` says), DEL as `form`
    says, valid UTF-8 copied and every byte of no valid sequence as U+FFFD. */
constexpr vantrel::session::EscapeRules jsonStringRules (JsonStringForm form = {}) noexcept
{
    namespace letter = vantrel::session::escapeLetter;
    return { .letters = form.shortEscapes ? static_cast<std::uint8_t> (letter::tab | letter::lineFeed | letter::carriageReturn)
                                          : std::uint8_t { 0 },
             .tabAsIs = false,
             .escapeQuote = true,
             .escapeDelete = form.escapeDelete,
             .upperCaseHex = false,
             .illFormed = vantrel::session::IllFormedUtf8::replaced };
}

/** Appends the text as a JSON string literal by `jsonStringRules (form)`: every character other
    than the escaped ones, "/" and U+2028 included, passed through as UTF-8, and a byte that is not
    part of valid UTF-8 as U+FFFD, one for each such byte, so the literal is always valid JSON
    text. */
void appendJsonString (std::string& out, std::string_view text, JsonStringForm form = {});
} // namespace tamblet::dorvel
