/*
 * Puts the prefix out with a line's first character rather than after the previous newline, so
 * text that ends in a newline leaves no stray prefix behind it.
 */
#include "cli/PrefixedLines.h"

#include <utility>

namespace tamblet::cli::detail
{
PrefixedLines::PrefixedLines (std::ostream& t, std::string p)
    : target (t), prefix (std::move (p))
{
}

PrefixedLines::~PrefixedLines() = default;

PrefixedLines::int_type PrefixedLines::overflow (int_type c)
{
    // Any result but end-of-file means success, so 0 serves.
    if (traits_type::eq_int_type (c, traits_type::eof()))
        return 0;
    if (atLineStart)
        target << prefix;
    const char ch = traits_type::to_char_type (c);
    target.put (ch);
    atLineStart = (ch == '\n');
    return c;
}

int PrefixedLines::sync()
{
    target.flush();
    return 0;
}
} // namespace tamblet::cli::detail
