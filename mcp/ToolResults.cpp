/*
 * Builds the pieces of a tool's answer: refusals, entries for files that failed, the report
 * converted to wire JSON, and text trimmed at its end.
 */
#include "mcp/ToolResults.h"

namespace tamblet::mcp
{
ToolResult toolError (std::string text)
{
    // Only these two fields are set; the others keep what a new ToolResult starts with.
    ToolResult result;
    result.text = std::move (text);
    result.isError = true;
    return result;
}

Json problemJson (std::string_view file, std::string_view problem)
{
    return jsonObject ({ { "file", file }, { "problem", problem } });
}

Json toToolJson (const dorvel::JsonValue& value)
{
    using Type = dorvel::JsonValue::Type;
    // Arrays and objects recurse, one call per nesting level. Integers have their own case, so
    // they do not pass through a double. A kind outside the list reaches the null after the
    // switch.
    switch (value.type())
    {
        case Type::null: return Json (nullptr);
        case Type::boolean: return Json (value.asBool());
        case Type::integer: return Json (value.asInt64());
        case Type::number: return Json (value.asDouble());
        case Type::string: return Json (value.asString());
        case Type::array:
        {
            std::vector<Json> items;
            items.reserve (value.asArray().size());
            for (const auto& item : value.asArray())
                items.push_back (toToolJson (item));
            return Json::array (std::move (items));
        }
        case Type::object:
        {
            JsonMembers members;
            members.reserve (value.asObject().size());
            for (const auto& [name, member] : value.asObject())
                members.emplace_back (name, toToolJson (member));
            return Json::object (std::move (members));
        }
    }
    return Json (nullptr);
}

std::string trimmedEnd (std::string text)
{
    // "ok \n" finds the k at 1 and erases from 2; text of blanks alone finds nothing and is erased
    // from 0.
    const auto end = text.find_last_not_of (" \t\r\n");
    text.erase (end == std::string::npos ? 0 : end + 1);
    return text;
}
} // namespace tamblet::mcp
