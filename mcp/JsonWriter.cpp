#include "mcp/JsonLine.h"

#include "dorvel/app/JsonString.h"

#include <cmath>
#include <cstdio>

namespace tamblet::mcp
{
namespace
{
void writeString (std::string& out, const std::string& s)
{
    // DEL too as a four-digit escape, as the server has always written it.
    dorvel::appendJsonString (out, s, { .escapeDelete = true });
}

void writeDouble (std::string& out, double d)
{
    if (! std::isfinite (d))
    {
        out += "null";
        return;
    }
    // Halves round away from zero, as the measurement report rounds its readings; from 1e15 on
    // every double is a whole number and the product could overflow.
    const double rounded = std::fabs (d) < 1e15 ? std::round (d * 100.0) / 100.0 : d;
    char buffer[400];
    std::snprintf (buffer, sizeof buffer, "%.2f", rounded);
    std::string text (buffer);
    // Two decimals at most and one at least: 12.50 is 12.5, 12.00 is 12.0.
    if (text.back() == '0')
        text.pop_back();
    if (text == "-0.0")
        text = "0.0";
    out += text;
}

void write (std::string& out, const Json& v)
{
    switch (v.type())
    {
        case Json::Type::none:
        case Json::Type::null: out += "null"; return;
        case Json::Type::boolean: out += v.asBool() ? "true" : "false"; return;
        case Json::Type::integer: out += std::to_string (v.asInteger()); return;
        case Json::Type::number: writeDouble (out, v.asDouble()); return;
        case Json::Type::string: writeString (out, v.asString()); return;
        case Json::Type::array:
        {
            out += '[';
            bool first = true;
            for (const auto& item : v.items())
            {
                if (! first)
                    out += ',';
                first = false;
                write (out, item);
            }
            out += ']';
            return;
        }
        case Json::Type::object:
        {
            out += '{';
            bool first = true;
            for (const auto& [name, member] : v.members())
            {
                if (! first)
                    out += ',';
                first = false;
                writeString (out, name);
                out += ':';
                write (out, member);
            }
            out += '}';
            return;
        }
    }
}
} // namespace

std::string jsonLine (const Json& value)
{
    std::string out;
    write (out, value);
    return out;
}
} // namespace tamblet::mcp
