#include "mcpclients/TomlServers.h"

#include "mcpclients/ConfigText.h"
#include "mcpclients/ConfigTomlReader.h"
#include "mcpclients/ServerName.h"

#include <optional>
#include <vector>

namespace tamblet::mcpclients
{
namespace
{
using Path = std::vector<std::string>;

/** Where the entry's table stands among the statements, and what its command is. */
struct TomlServerScan
{
    std::string problem;
    std::optional<std::size_t> entryIndex;
    /** End of the last header or key-value statement that belongs to the entry. */
    std::size_t entryEnd = 0;
    std::optional<std::string> command;
    /** The entry holds keys other than its command and args, tables below it or comments between
        its lines. */
    bool holdsMore = false;
    /** End of the last header or key-value statement in a table below the table key; 0 when none. */
    std::size_t sectionEnd = 0;
    /** The last command and args statements of the entry's own table (not of a table below it). */
    std::optional<std::size_t> commandIndex;
    std::optional<std::size_t> argsIndex;
    /** End of the entry's header or of the last key-value statement of its own table: where keys
        it lacks are added. */
    std::size_t entryKeysEnd = 0;
    /** The indentation of the first key line of the entry's own table, else of its header. */
    std::string keyIndent;
    std::vector<TomlStatement> statements;
};

bool isPathPrefix (const Path& path, const Path& longer)
{
    if (path.size() > longer.size())
        return false;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] != longer[i])
            return false;
    return true;
}

bool isQuoted (std::string_view value)
{
    if (value.empty() || (value[0] != '"' && value[0] != '\''))
        return false;
    return ! value.starts_with ("\"\"\"") && ! value.starts_with ("'''");
}

TomlServerScan scanTomlServers (const std::string& tableKey, std::string_view text)
{
    TomlServerScan scan;
    ConfigTomlReader reader (text);
    if (! reader.readStatements (scan.statements))
    {
        scan.problem = "not valid TOML: " + reader.error;
        return scan;
    }
    const std::string server (serverName);
    const Path section { tableKey };
    const Path entry { tableKey, server };
    const Path commandPath { tableKey, server, "command" };
    const Path argsPath { tableKey, server, "args" };
    const auto splitProblem = "its [" + tableKey + "." + server + "] is given in more than one place";
    const auto formProblem = "its " + tableKey + " are written in a form not edited here";

    bool inEntry = false, inSection = false, leftEntry = false, inEntryTable = false, keyIndentFound = false;
    const auto indentOf = [&] (const TomlStatement& statement)
    {
        const auto line = text.substr (statement.start, statement.end - statement.start);
        return std::string (line.substr (0, line.find_first_not_of (" \t")));
    };
    for (std::size_t i = 0; i < scan.statements.size(); ++i)
    {
        const auto& statement = scan.statements[i];
        const auto& path = statement.path;
        if (statement.kind == TomlStatementKind::table)
        {
            inEntry = ! statement.arrayTable && isPathPrefix (entry, path);
            inSection = ! statement.arrayTable && isPathPrefix (section, path) && path.size() >= 2;
            const bool headerFound = scan.entryIndex.has_value();
            if (headerFound && ! inEntry)
                leftEntry = true;
            inEntryTable = inEntry && path.size() == entry.size();
            if (inEntry)
            {
                const bool isEntry = path.size() == entry.size();
                if ((isEntry && headerFound) || (! isEntry && leftEntry))
                {
                    scan.problem = splitProblem;
                    return scan;
                }
                // A table below the entry before its header would stay behind when the header's
                // lines are replaced or removed, leaving a half entry; it is not edited line by line.
                if (! isEntry && ! headerFound)
                {
                    scan.problem = formProblem;
                    return scan;
                }
                scan.holdsMore = scan.holdsMore || ! isEntry;
                if (isEntry)
                {
                    scan.entryIndex = i;
                    scan.entryKeysEnd = statement.end;
                    scan.keyIndent = indentOf (statement);
                }
            }
            else if (isPathPrefix (entry, path) || (statement.arrayTable && isPathPrefix (path, entry)))
            {
                scan.problem = formProblem;
                return scan;
            }
        }
        else if (statement.kind == TomlStatementKind::keyValue)
        {
            if (inEntry)
            {
                scan.holdsMore = scan.holdsMore || (path != commandPath && path != argsPath);
                if (inEntryTable)
                {
                    scan.entryKeysEnd = statement.end;
                    if (! keyIndentFound)
                        scan.keyIndent = indentOf (statement);
                    keyIndentFound = true;
                    if (path == commandPath)
                        scan.commandIndex = i;
                    if (path == argsPath)
                        scan.argsIndex = i;
                }
                if (path == commandPath)
                {
                    scan.command.reset();
                    const auto value = text.substr (statement.valueAt, statement.valueEnd - statement.valueAt);
                    if (isQuoted (value))
                    {
                        ConfigTomlReader decoder (text);
                        decoder.position = statement.valueAt;
                        std::string command;
                        if (decoder.readString (&command))
                            scan.command = std::move (command);
                    }
                }
            }
            else if (isPathPrefix (entry, path) || isPathPrefix (path, entry))
            {
                scan.problem = formProblem;
                return scan;
            }
        }
        else
            continue;
        if (inEntry)
            scan.entryEnd = statement.end;
        if (inSection)
            scan.sectionEnd = statement.end;
    }
    // A comment after the entry's last line may as well introduce what follows it; only one
    // between its lines is the entry's own.
    if (scan.entryIndex)
        for (std::size_t i = *scan.entryIndex + 1; i < scan.statements.size() && scan.statements[i].end <= scan.entryEnd; ++i)
            scan.holdsMore = scan.holdsMore || scan.statements[i].kind == TomlStatementKind::comment;
    return scan;
}

// The statement's value is a single-line string that names the command already.
bool namesCommand (std::string_view text, const TomlStatement& statement, std::string_view command)
{
    if (! isQuoted (text.substr (statement.valueAt, statement.valueEnd - statement.valueAt)))
        return false;
    ConfigTomlReader reader (text);
    reader.position = statement.valueAt;
    std::string named;
    return reader.readString (&named) && named == command;
}

// The statement's value is the list of the one argument "mcp", however it is spaced.
bool namesMcpArguments (std::string_view text, const TomlStatement& statement)
{
    ConfigTomlReader reader (text);
    reader.position = statement.valueAt;
    if (text[reader.position] != '[')
        return false;
    ++reader.position;
    reader.skipGaps();
    if (reader.position >= statement.valueEnd
        || ! isQuoted (text.substr (reader.position, statement.valueEnd - reader.position)))
        return false;
    std::string argument;
    if (! reader.readString (&argument) || argument != "mcp")
        return false;
    reader.skipGaps();
    if (reader.position < statement.valueEnd && text[reader.position] == ',')
    {
        ++reader.position;
        reader.skipGaps();
    }
    return reader.position + 1 == statement.valueEnd && text[reader.position] == ']';
}

// Sets the command and the arguments of the entry that is there, in place: every other line of its
// table and of the tables below it (env, timeouts, comments, blank lines) stays byte for byte, and so
// do the comments after the two values. A key the table lacks gets a line of its own after the
// table's last key line, indented as its first one.
std::string withEntryKeys (std::string_view text, const TomlServerScan& scan, std::string_view command)
{
    const auto quoted = tomlQuoteConfig (command);
    const auto arguments = std::string ("[\"mcp\"]");
    std::vector<TextEdit> edits;
    if (scan.commandIndex)
    {
        const auto& statement = scan.statements[*scan.commandIndex];
        if (! namesCommand (text, statement, command))
            edits.push_back ({ statement.valueAt, statement.valueEnd, quoted });
    }
    if (scan.argsIndex)
    {
        const auto& statement = scan.statements[*scan.argsIndex];
        if (! namesMcpArguments (text, statement))
            edits.push_back ({ statement.valueAt, statement.valueEnd, arguments });
    }
    const std::string newline (newlineOf (text));
    std::string added;
    if (! scan.commandIndex)
        added += scan.keyIndent + "command = " + quoted + newline;
    if (! scan.argsIndex)
        added += scan.keyIndent + "args = " + arguments + newline;
    if (! added.empty())
    {
        const auto at = scan.entryKeysEnd;
        // The table's last line may end the file without a line break.
        if (at > 0 && text[at - 1] != '\n')
            added = newline + added;
        edits.push_back ({ at, at, added });
    }

    return spliceTexts (text, std::move (edits));
}

class TomlServers final : public ConfigFormat
{
public:
    explicit TomlServers (std::string key) : tableKey (std::move (key)) {}

    EntryLookup find (std::string_view text) const override
    {
        const auto scan = scanTomlServers (tableKey, text);
        EntryLookup lookup;
        lookup.problem = scan.problem;
        if (scan.problem.empty() && scan.entryIndex)
        {
            lookup.found = true;
            lookup.command = scan.command.value_or ("");
            lookup.holdsMore = scan.holdsMore;
        }
        return lookup;
    }

    std::string with (std::string_view text, std::string_view command) const override
    {
        const auto scan = scanTomlServers (tableKey, text);
        if (! scan.problem.empty())
            return std::string (text);
        if (scan.entryIndex)
            return withEntryKeys (text, scan, command);
        const std::string newline (newlineOf (text));
        const auto table = "[" + tableKey + "." + std::string (serverName) + "]" + newline + "command = "
                         + tomlQuoteConfig (command) + newline + "args = [\"mcp\"]" + newline;
        const auto at = scan.sectionEnd != 0 ? scan.sectionEnd : text.size();
        std::string head (text.substr (0, at));
        if (! head.empty())
        {
            if (head.back() != '\n')
                head += newline;
            head += newline;
        }
        return head + table + std::string (text.substr (at));
    }

    std::string without (std::string_view text) const override
    {
        const auto scan = scanTomlServers (tableKey, text);
        if (! scan.problem.empty() || ! scan.entryIndex)
            return std::string (text);
        const auto& statements = scan.statements;
        const auto k = *scan.entryIndex;
        auto end = scan.entryEnd;
        if (k > 0 && statements[k - 1].kind == TomlStatementKind::blank)
            return spliceText (text, statements[k - 1].start, end, {});
        for (const auto& statement : statements)
            if (statement.kind == TomlStatementKind::blank && statement.start == end)
                end = statement.end;
        return spliceText (text, statements[k].start, end, {});
    }

private:
    std::string tableKey;
};
} // namespace

std::unique_ptr<ConfigFormat> makeTomlServers (std::string tableKey)
{
    return std::make_unique<TomlServers> (std::move (tableKey));
}

std::string tomlQuoteConfig (std::string_view text)
{
    return quoteConfigText (text, QuoteStyle { .upperCaseHex = true, .escapeDelete = true });
}
} // namespace tamblet::mcpclients
