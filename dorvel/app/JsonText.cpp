/*
 * Writes a JsonValue tree as indented text by walking it depth first and appending to a single
 * string. jsonText starts the walk at depth 0, appendValue calls itself one level deeper for
 * elements and members, and numbers and strings go through their own helpers.
 */
#include "dorvel/app/JsonText.h"

#include "dorvel/app/JsonString.h"

#include <cmath>
#include <cstdio>

namespace tamblet::dorvel
{
namespace
{
void appendNumber (std::string& out, double x)
{
    // JSON has no literal for infinity or NaN, so printing one would make the whole text invalid.
    if (! std::isfinite (x))
    {
        out += "null";
        return;
    }
    // Rounding first, then adding 0.0, keeps a value such as -0.004 from printing as "-0.00".
    const double rounded = std::round (x * 100.0) / 100.0 + 0.0;
    // The largest double has 309 digits before the point; with a sign, the point, two decimals and
    // the terminator that is 314 bytes, so nothing is cut off.
    char buffer[400];
    // For a huge x, such as 1e307, x * 100 overflows to infinity; x itself is printed then, as it
    // has no decimals to round.
    std::snprintf (buffer, sizeof buffer, "%.2f", std::isfinite (rounded) ? rounded : x);
    std::string text (buffer);
    // "%.2f" always writes two decimals; the second and then the first go when they are zeros,
    // but one decimal always stays.
    if (text.size() >= 2 && text.back() == '0')
        text.pop_back();
    if (text == "-0.0")
        text = "0.0";
    out += text;
}

void appendValue (std::string& out, const JsonValue& value, int depth)
{
    // At depth 1 the contents are indented by 4 blanks and the closing bracket by 2, in line with
    // the line that opened it.
    const std::string indent (static_cast<std::size_t> (depth + 1) * 2, ' ');
    const std::string closing (static_cast<std::size_t> (depth) * 2, ' ');
    switch (value.type())
    {
        case JsonValue::Type::null: out += "null"; break;
        case JsonValue::Type::boolean: out += value.asBool() ? "true" : "false"; break;
        case JsonValue::Type::integer: out += std::to_string (value.asInt64()); break;
        case JsonValue::Type::number: appendNumber (out, value.asDouble()); break;
        case JsonValue::Type::string: appendJsonString (out, value.asString()); break;
        case JsonValue::Type::array:
        {
            // Without this case an empty array would be spread over several lines with a blank one
            // inside.
            if (value.asArray().empty())
            {
                out += "[]";
                break;
            }
            out += "[\n";
            bool first = true;
            for (const auto& item : value.asArray())
            {
                out += first ? "" : ",\n";
                first = false;
                out += indent;
                appendValue (out, item, depth + 1);
            }
            out += "\n" + closing + "]";
            break;
        }
        case JsonValue::Type::object:
        {
            if (value.asObject().empty())
            {
                out += "{}";
                break;
            }
            out += "{\n";
            bool first = true;
            for (const auto& [key, member] : value.asObject())
            {
                // The comma goes before every member but the first, so none trails after the last
                // one, which JSON forbids.
                out += first ? "" : ",\n";
                first = false;
                out += indent;
                appendJsonString (out, key);
                out += ": ";
                appendValue (out, member, depth + 1);
            }
            out += "\n" + closing + "}";
            break;
        }
    }
}
} // namespace

std::string jsonText (const JsonValue& value)
{
    std::string out;
    appendValue (out, value, 0);
    return out;
}
} // namespace tamblet::dorvel
