#pragma once

#include "dorvel/app/JsonValue.h"

#include <string>

namespace tamblet::dorvel
{
/** The value as multi-line JSON text for people: two blanks of indent a level, members in their
    order, "key": value with one blank, integers as integers, other numbers with at most two
    decimals and at least one ("12.0", "-14.24", "0.0", never "-0.0"), a non-finite number as
    null, and strings as appendJsonString writes them: in UTF-8 with quotes, backslashes and
    control characters escaped (\n, \r and \t short), a byte that is no UTF-8 as U+FFFD. No line
    feed at the end. */
std::string jsonText (const JsonValue& value);
} // namespace tamblet::dorvel
