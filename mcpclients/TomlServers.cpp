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
    /** End of the last header or key-value statement in a table below the table key; 0 when none. */
    std::size_t sectionEnd = 0;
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
    const auto splitProblem = "its [" + tableKey + "." + server + "] is given in more than one place";
    const auto formProblem = "its " + tableKey + " are written in a form not edited here";

    bool inEntry = false, inSection = false, leftEntry = false;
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
                if (isEntry)
                    scan.entryIndex = i;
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
    return scan;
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
        }
        return lookup;
    }

    std::string with (std::string_view text, std::string_view command) const override
    {
        const auto scan = scanTomlServers (tableKey, text);
        if (! scan.problem.empty())
            return std::string (text);
        const std::string newline (newlineOf (text));
        const auto table = "[" + tableKey + "." + std::string (serverName) + "]" + newline + "command = "
                         + tomlQuoteConfig (command) + newline + "args = [\"mcp\"]" + newline;
        if (scan.entryIndex)
            return spliceText (text, scan.statements[*scan.entryIndex].start, scan.entryEnd, table);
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
    return quoteConfigText (text, QuoteStyle { "0123456789ABCDEF", true });
}
} // namespace tamblet::mcpclients
