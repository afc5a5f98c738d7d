#include "mcpclients/JsonServers.h"

#include "mcpclients/ConfigJsonReader.h"
#include "mcpclients/ConfigText.h"
#include "mcpclients/ServerName.h"

#include <functional>
#include <optional>
#include <vector>

namespace tamblet::mcpclients
{
namespace
{
/** How new text is laid out: the file's line end, one level of its indentation, and whether new
    members are written on one line. */
struct JsonLayout
{
    std::string newline = "\n";
    std::string step = "  ";
    bool oneLine = false;
};

using MemberWriter = std::function<std::string (const std::string& indent)>;

bool isBlank (std::string_view text) noexcept
{
    return text.substr (afterByteOrderMark (text)).find_first_not_of (" \t\r\n") == std::string_view::npos;
}

// The indentation before `at` when only spaces and tabs stand between it and the start of a line
// that is not the text's first; nothing otherwise.
std::optional<std::string> lineIndent (std::string_view text, std::size_t at)
{
    if (at == 0)
        return std::nullopt;
    const auto lineFeed = text.rfind ('\n', at - 1);
    if (lineFeed == std::string_view::npos)
        return std::nullopt;
    const auto indent = text.substr (lineFeed + 1, at - lineFeed - 1);
    if (indent.find_first_not_of (" \t") != std::string_view::npos)
        return std::nullopt;
    return std::string (indent);
}

JsonLayout detectJsonLayout (std::string_view text, const JsonObjectSpan& document)
{
    JsonLayout layout;
    layout.newline = std::string (newlineOf (text));
    if (! document.members.empty())
    {
        const auto indent = lineIndent (text, document.members.front().keyAt);
        if (! indent)
            layout.oneLine = true;
        else if (! indent->empty())
            layout.step = *indent;
    }
    return layout;
}

// The argument list ["mcp"], on one line, or over three when the member it is the value of stands
// at `indent` on a line of its own.
std::string jsonArguments (const JsonLayout& layout, const std::optional<std::string>& indent)
{
    if (! indent)
        return "[\"mcp\"]";
    const auto& nl = layout.newline;
    return "[" + nl + *indent + layout.step + "\"mcp\"" + nl + *indent + "]";
}

std::string jsonServerEntry (std::string_view command, const JsonLayout& layout, const std::string& indent)
{
    const auto quoted = jsonQuoteConfig (command);
    if (layout.oneLine)
        return "{\"command\": " + quoted + ", \"args\": " + jsonArguments (layout, std::nullopt) + "}";
    const auto& nl = layout.newline;
    const auto inner = indent + layout.step;
    return "{" + nl + inner + "\"command\": " + quoted + "," + nl + inner + "\"args\": " + jsonArguments (layout, inner)
         + nl + indent + "}";
}

std::string jsonServerMember (std::string_view command, const JsonLayout& layout, const std::string& indent)
{
    return jsonQuoteConfig (serverName) + ": " + jsonServerEntry (command, layout, indent);
}

std::string jsonSectionMember (std::string_view sectionKey, std::string_view command, const JsonLayout& layout,
                               const std::string& indent)
{
    if (layout.oneLine)
        return jsonQuoteConfig (sectionKey) + ": {" + jsonServerMember (command, layout, {}) + "}";
    const auto inner = indent + layout.step;
    return jsonQuoteConfig (sectionKey) + ": {" + layout.newline + inner + jsonServerMember (command, layout, inner)
         + layout.newline + indent + "}";
}

// One more member in the object of `span`, after its last member or between its braces, made by
// `writer` from the indentation it will stand at.
std::string insertJsonMember (std::string_view text, const JsonObjectSpan& span, std::optional<std::size_t> ownerKeyAt,
                              const JsonLayout& layout, const MemberWriter& writer)
{
    if (span.members.empty())
    {
        const auto inside = span.openAt + 1;
        if (layout.oneLine)
            return spliceText (text, inside, span.closeAt, writer ({}));
        const auto ownerIndent = ownerKeyAt ? lineIndent (text, *ownerKeyAt).value_or ("") : std::string();
        const auto inner = ownerIndent + layout.step;
        return spliceText (text, inside, span.closeAt,
                           layout.newline + inner + writer (inner) + layout.newline + ownerIndent);
    }
    const auto& last = span.members.back();
    const auto indent = lineIndent (text, last.keyAt);
    if (layout.oneLine || ! indent)
        return spliceText (text, last.valueEnd, last.valueEnd, ", " + writer ({}));
    return spliceText (text, last.valueEnd, last.valueEnd, "," + layout.newline + *indent + writer (*indent));
}

const JsonMember* lastMember (const JsonObjectSpan& span, std::string_view key)
{
    for (auto m = span.members.rbegin(); m != span.members.rend(); ++m)
        if (m->key == key)
            return &*m;
    return nullptr;
}

// The member's value is a string that names the command already, however it is escaped.
bool namesCommand (std::string_view text, const JsonMember& member, std::string_view command)
{
    if (text[member.valueAt] != '"')
        return false;
    ConfigJsonReader reader (text);
    reader.position = member.valueAt;
    std::string named;
    return reader.readString (&named) && named == command;
}

// The member's value is the list of the one argument "mcp", however it is spaced.
bool namesMcpArguments (std::string_view text, const JsonMember& member)
{
    ConfigJsonReader reader (text);
    reader.position = member.valueAt;
    if (text[reader.position] != '[')
        return false;
    ++reader.position;
    reader.skipBlanks();
    if (reader.position >= member.valueEnd || text[reader.position] != '"')
        return false;
    std::string argument;
    if (! reader.readString (&argument) || argument != "mcp")
        return false;
    reader.skipBlanks();
    return reader.position + 1 == member.valueEnd && text[reader.position] == ']';
}

// Sets the command and the arguments of an entry that is an object with members, in place: the
// user's other members (env, type, ...), their order and spacing stay byte for byte. A missing
// member is added after the last one, on a line of its own when that one stands on its own line.
std::string withEntryMembers (std::string_view text, const JsonObjectSpan& entry, const JsonLayout& layout,
                              std::string_view command)
{
    const auto quoted = jsonQuoteConfig (command);
    std::vector<TextEdit> edits;
    const auto* commandMember = lastMember (entry, "command");
    const auto* argsMember = lastMember (entry, "args");
    if (commandMember != nullptr && ! namesCommand (text, *commandMember, command))
        edits.push_back ({ commandMember->valueAt, commandMember->valueEnd, quoted });
    if (argsMember != nullptr && ! namesMcpArguments (text, *argsMember))
    {
        const auto old = text.substr (argsMember->valueAt, argsMember->valueEnd - argsMember->valueAt);
        const auto spansLines = old.find ('\n') != std::string_view::npos;
        const auto indent = spansLines ? lineIndent (text, argsMember->keyAt).value_or ("") : std::optional<std::string>();
        edits.push_back ({ argsMember->valueAt, argsMember->valueEnd, jsonArguments (layout, indent) });
    }
    const auto& last = entry.members.back();
    const auto indent = lineIndent (text, last.keyAt);
    const auto separator = indent ? "," + layout.newline + *indent : std::string (", ");
    std::string added;
    if (commandMember == nullptr)
        added += separator + "\"command\": " + quoted;
    if (argsMember == nullptr)
        added += separator + "\"args\": " + jsonArguments (layout, indent);
    if (! added.empty())
        edits.push_back ({ last.valueEnd, last.valueEnd, added });

    return spliceTexts (text, std::move (edits));
}

/** What the reader found of the section and the server entry in one text. */
struct JsonPlaces
{
    std::string problem;
    bool readable = false;
    JsonObjectSpan document;
    const JsonMember* section = nullptr;
    bool sectionIsObject = false;
    JsonObjectSpan sectionSpan;
    const JsonMember* server = nullptr;
};

// Reads a text that is not blank. The pointers point into the returned record's own spans, so it
// is filled in place.
void locate (std::string_view text, std::string_view sectionKey, JsonPlaces& places)
{
    ConfigJsonReader reader (text);
    if (! reader.readDocument (places.document))
    {
        places.problem = "not valid JSON: " + reader.error;
        return;
    }
    places.readable = true;
    places.section = lastMember (places.document, sectionKey);
    if (places.section == nullptr)
        return;
    places.sectionIsObject = readObjectAt (text, places.section->valueAt, 1, places.sectionSpan);
    if (! places.sectionIsObject)
    {
        places.problem = "its \"" + std::string (sectionKey) + "\" is not an object";
        return;
    }
    places.server = lastMember (places.sectionSpan, serverName);
}

class JsonServers final : public ConfigFormat
{
public:
    explicit JsonServers (std::string key) : sectionKey (std::move (key)) {}

    EntryLookup find (std::string_view text) const override
    {
        EntryLookup lookup;
        if (isBlank (text))
            return lookup;
        JsonPlaces places;
        locate (text, sectionKey, places);
        lookup.problem = places.problem;
        if (! lookup.problem.empty() || places.server == nullptr)
            return lookup;
        lookup.found = true;
        JsonObjectSpan entry;
        if (! readObjectAt (text, places.server->valueAt, 2, entry))
            return lookup;
        for (const auto& member : entry.members)
            lookup.holdsMore = lookup.holdsMore || (member.key != "command" && member.key != "args");
        const auto* command = lastMember (entry, "command");
        if (command != nullptr && text[command->valueAt] == '"')
        {
            ConfigJsonReader reader (text);
            reader.position = command->valueAt;
            reader.readString (&lookup.command);
        }
        return lookup;
    }

    std::string with (std::string_view text, std::string_view command) const override
    {
        if (isBlank (text))
        {
            const JsonLayout layout;
            const std::string mark = hasByteOrderMark (text) ? "\xEF\xBB\xBF" : "";
            return mark + "{\n  " + jsonSectionMember (sectionKey, command, layout, "  ") + "\n}\n";
        }
        JsonPlaces places;
        locate (text, sectionKey, places);
        if (! places.readable)
            return std::string (text);
        const auto layout = detectJsonLayout (text, places.document);
        if (places.section == nullptr)
            return insertJsonMember (text, places.document, std::nullopt, layout,
                                     [&] (const std::string& indent)
                                     { return jsonSectionMember (sectionKey, command, layout, indent); });
        if (! places.sectionIsObject)
            return std::string (text);
        if (places.server == nullptr)
            return insertJsonMember (text, places.sectionSpan, places.section->keyAt, layout,
                                     [&] (const std::string& indent)
                                     { return jsonServerMember (command, layout, indent); });
        const auto& server = *places.server;
        JsonObjectSpan oldEntry;
        if (readObjectAt (text, server.valueAt, 2, oldEntry) && ! oldEntry.members.empty())
            return withEntryMembers (text, oldEntry, layout, command);
        // A value that is no object, or an empty one, holds nothing of the user's to keep.
        const auto indent = lineIndent (text, server.keyAt);
        auto entryLayout = layout;
        entryLayout.oneLine = layout.oneLine || ! indent;
        const auto entry = jsonServerEntry (command, entryLayout, indent.value_or (""));
        if (text.substr (server.valueAt, server.valueEnd - server.valueAt) == entry)
            return std::string (text);
        return spliceText (text, server.valueAt, server.valueEnd, entry);
    }

    std::string without (std::string_view text) const override
    {
        if (isBlank (text))
            return std::string (text);
        JsonPlaces places;
        locate (text, sectionKey, places);
        if (! places.problem.empty() || places.server == nullptr)
            return std::string (text);
        const auto& members = places.sectionSpan.members;
        const auto k = static_cast<std::size_t> (places.server - members.data());
        if (k > 0)
            return spliceText (text, members[k - 1].valueEnd, members[k].valueEnd, {});
        if (members.size() == 1)
            return spliceText (text, places.sectionSpan.openAt + 1, places.sectionSpan.closeAt, {});
        return spliceText (text, members[0].keyAt, members[1].keyAt, {});
    }

private:
    std::string sectionKey;
};
} // namespace

std::unique_ptr<ConfigFormat> makeJsonServers (std::string sectionKey)
{
    return std::make_unique<JsonServers> (std::move (sectionKey));
}

std::string jsonQuoteConfig (std::string_view text)
{
    return quoteConfigText (text, QuoteStyle { .upperCaseHex = false, .escapeDelete = false });
}
} // namespace tamblet::mcpclients
