/*
 * Builds random JSON and TOML configuration documents from seeds and checks that writing a command
 * into the "brimvale" entry changes nothing else. While a generator appends to its text, it
 * records in an EditCase the byte offsets where the edit belongs, so the expected range comes from
 * construction and not from a second parser. Each test passes document and offsets to
 * expectOnlyTheEntryEdited(), and also hands the text before and after the edit to a
 * PythonEntryCheck, which is evaluated after the loop. Offsets are taken from text.size(), so text
 * may only be appended once one has been noted.
 */
#include "EditChecks.h"
#include "mcpclients/JsonServers.h"
#include "mcpclients/TomlServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace tamblet::mcpclients;
using tamblet::mcpclients::testing::EditCase;

namespace
{
// Paths that are hard to quote: backslashes, double quotes, control characters (carriage return,
// tab, DEL) and UTF-8 sequences of two, three and four bytes.
const std::vector<std::string> commands = {
    "C:\\Program Files\\Brimvale\\brimvale-cli.exe",
    "/usr/local/bin/brimvale-cli",
    "C:\\a \"b\"\\c.exe",
    "C:\\x\ry\tz\x7F.exe",
    "/home/zo\xC3\xAB/\xE9\x9F\xB3/\xF0\x9F\x8E\xB5/brimvale-cli",
};

/** Draws from a fixed seed with std::mt19937, whose sequence the standard fixes. */
class Draw
{
public:
    explicit Draw (unsigned seed) : engine (seed) {}

    // Gives 0 to n - 1; n must not be 0, as the remainder would be undefined.
    std::size_t below (std::size_t n) { return engine() % n; }
    // True about once in inN draws; chance (1) is always true.
    bool chance (std::size_t inN) { return below (inN) == 0; }

    template <typename T>
    const T& of (const std::vector<T>& items)
    {
        // The vector must not be empty. The result refers into it and lives no longer than it
        // does.
        return items[below (items.size())];
    }

    // Public so that std::shuffle can draw from the same sequence.
    std::mt19937 engine;
};

// A JSON document of random members, blanks and line ends around an optional server section,
// noting where the entry's edit belongs.
class JsonDocument
{
public:
    explicit JsonDocument (unsigned seed) : draw (seed)
    {
        newline = draw.chance (2) ? "\r\n" : "\n";
        // The temporary vector lasts until the end of this statement, so step has to be a copy of
        // the drawn string.
        step = draw.of (std::vector<std::string> { "  ", "    ", "\t" });
        oneLine = draw.chance (4);
    }

    // Appends to the text member without clearing it, so each JsonDocument can make only one
    // document.
    EditCase make()
    {
        EditCase c;
        if (draw.chance (8))
            text += "\xEF\xBB\xBF";
        text += blank();
        // Position of the opening brace, after any byte order mark and blanks; these count in
        // every later offset.
        const auto openAt = text.size();
        text += "{";
        const auto unrelated = draw.below (5);
        const bool hasSection = ! draw.chance (4);
        // The section can stand first, last or between: with 2 unrelated members, sectionAt is 0,
        // 1 or 2 and count is 3.
        const auto sectionAt = draw.below (unrelated + 1);
        const auto count = unrelated + (hasSection ? 1 : 0);
        std::size_t lastValueEnd = 0;
        bool sectionFilled = false;
        for (std::size_t i = 0; i < count; ++i)
        {
            if (i > 0)
                text += blank() + ",";
            text += lineStart (1);
            if (hasSection && i == sectionAt)
            {
                text += draw.chance (3) ? "\"mcp\\u0053ervers\"" : "\"mcpServers\"";
                text += blank() + ":" + blank();
                section (c, sectionFilled);
            }
            else
            {
                text += draw.of (keys) + blank() + ":" + blank();
                value (2);
            }
            lastValueEnd = text.size();
        }
        text += blank();
        const auto closeAt = text.size();
        text += "}" + blank();
        if (! hasSection)
        {
            // With no section, the edit is an insertion right after the last value, before any
            // trailing blanks. In an empty object the range covers everything between the braces:
            // for "{ }" at offset 0, from is 1 and to is 2.
            c.from = c.to = count > 0 ? lastValueEnd : openAt + 1;
            if (count == 0)
                c.to = closeAt;
        }
        else if (! c.hasEntry)
            c.roundTrips = sectionFilled;
        c.text = text;
        return c;
    }

private:
    std::string blank()
    {
        static const std::vector<std::string> blanks = { "", "", "", " ", "  ", "\t", "\n", "\r\n", " \r\n\t" };
        // Comes out non-empty about 2 times in 9: one draw in three picks from the list, and 6 of
        // its 9 strings hold characters.
        return draw.chance (3) ? draw.of (blanks) : "";
    }

    std::string lineStart (int level)
    {
        if (oneLine)
            return draw.chance (2) ? " " : "";
        std::string s = newline;
        for (int i = 0; i < level; ++i)
            s += step;
        return s;
    }

    // The depth bounds the recursion: at 0 only scalars are drawn. Above that, 4 kinds in 6 are
    // scalars, one an array and one an object, so value (2) nests at most two containers.
    void value (int depth)
    {
        // The strings hold escaped quotes, escaped backslashes and a surrogate pair, so a scan
        // that ends a string at the first quote goes astray.
        static const std::vector<std::string> scalars = {
            "0", "-12", "3.25", "1e-7", "-0.5E+3", "true", "false", "null", "\"\"", "\"plain\"",
            "\"\\u00e9\\n\\\"q\\\" \\\\ \\/ \\ud83c\\udfb5\"", "\"\xC3\xBC\xE2\x9C\x93\"", "\"C:\\\\x\\\\y\"",
        };
        const auto kind = depth > 0 ? draw.below (6) : 0;
        if (kind <= 3)
            text += draw.of (scalars);
        else if (kind == 4)
        {
            text += "[" + blank();
            const auto n = draw.below (4);
            for (std::size_t i = 0; i < n; ++i)
            {
                if (i > 0)
                    text += blank() + "," + blank();
                value (depth - 1);
            }
            text += blank() + "]";
        }
        else
        {
            text += "{" + blank();
            const auto n = draw.below (4);
            for (std::size_t i = 0; i < n; ++i)
            {
                if (i > 0)
                    text += blank() + "," + blank();
                // A nested "mcpServers" is some other object's member and never the section.
                text += (draw.chance (4) ? std::string ("\"mcpServers\"") : draw.of (keys)) + blank() + ":" + blank();
                value (depth - 1);
            }
            text += blank() + "}";
        }
    }

    // Writes the section's object and sets the edit range in c, for an existing entry as well as
    // for a missing one.
    void section (EditCase& c, bool& filled)
    {
        const auto openAt = text.size();
        text += "{";
        // Taken in turn after the shuffle, so no name repeats; at most 3 of the 5 are used.
        // "brimvale-old" and "Brimvale" come close to the entry's name but must not match it.
        auto names = std::vector<std::string> { "\"fs\"", "\"github\"", "\"z\xC3\xA9ro\"", "\"brimvale-old\"", "\"Brimvale\"" };
        std::shuffle (names.begin(), names.end(), draw.engine);
        const auto others = draw.below (4);
        const bool hasEntry = draw.chance (3);
        const auto entryAt = draw.below (others + 1);
        const auto count = others + (hasEntry ? 1 : 0);
        std::size_t lastValueEnd = 0;
        for (std::size_t i = 0, other = 0; i < count; ++i)
        {
            if (i > 0)
                text += blank() + ",";
            text += lineStart (2);
            if (hasEntry && i == entryAt)
            {
                c.hasEntry = true;
                // Removal covers key and value, replacement the value alone; the separating commas
                // lie outside both. For "brimvale":"just a string" starting at offset 50 without
                // blanks, removeFrom is 50, from is 61, and to and removeTo are 76.
                c.removeFrom = text.size();
                text += "\"brimvale\"" + blank() + ":" + blank();
                c.from = text.size();
                entryValue (c);
                c.to = c.removeTo = text.size();
            }
            else
            {
                text += names[other++] + blank() + ":" + blank();
                value (2);
            }
            lastValueEnd = text.size();
        }
        text += blank();
        const auto closeAt = text.size();
        text += "}";
        // Lets make() set roundTrips to false for a section without members, where the edit range
        // takes in the blanks between the braces.
        filled = count > 0;
        if (! hasEntry)
        {
            // A new entry goes right after the last member's value; in an empty section it takes
            // the place of whatever stands between the braces.
            c.from = count > 0 ? lastValueEnd : openAt + 1;
            c.to = count > 0 ? lastValueEnd : closeAt;
        }
    }

    void entryValue (EditCase& c)
    {
        // Each command as written in JSON, paired with its decoded form, which is what oldCommand
        // has to hold.
        static const std::vector<std::pair<std::string, std::string>> olds = {
            { "\"C:\\\\Old\\\\brimvale-cli.exe\"", "C:\\Old\\brimvale-cli.exe" },
            { "\"/opt/b\\u00e9/cli\"", "/opt/b\xC3\xA9/cli" },
            { "\"\"", "" },
        };
        // Cases 0 and 1 give an entry without a command, a bare string and an object with only
        // args, and leave oldCommand untouched. The other half of the draws have a command.
        switch (draw.below (4))
        {
            case 0: text += "\"just a string\""; return;
            case 1: text += "{" + blank() + "\"args\"" + blank() + ":" + blank() + "[\"mcp\"]" + blank() + "}"; return;
            default:
            {
                const auto& [written, decoded] = draw.of (olds);
                text += "{" + blank() + "\"command\"" + blank() + ":" + blank() + written;
                if (draw.chance (2))
                    text += blank() + "," + blank() + "\"env\": {\"TOKEN\": \"s3cr3t\"}";
                text += blank() + "}";
                c.oldCommand = decoded;
            }
        }
    }

    // Written with their quotes. "mcpservers" and "mcpServersX" differ from the section's key only
    // in case or by a suffix and must not be taken for it.
    const std::vector<std::string> keys = { "\"numStartups\"", "\"theme\"", "\"projects\"", "\"mcpservers\"",
                                            "\"mcpServersX\"", "\"z\xC3\xBC\"", "\"\"", "\"a\\\"b\"" };
    Draw draw;
    std::string newline, step;
    bool oneLine = false;
    std::string text;
};

// A TOML document of random top-level keys, tables, arrays of tables and server tables, with
// random indentation, trailing blanks and comments, comment and blank lines and line ends,
// noting where the entry's edit belongs.
class TomlDocument
{
public:
    explicit TomlDocument (unsigned seed) : draw (seed)
    {
        // A mixed document draws the line end anew for each line; otherwise crlf settles it for
        // the whole text.
        mixed = draw.chance (4);
        crlf = draw.chance (2);
    }

    EditCase make()
    {
        EditCase c;
        gap();
        // These have to come before the first table header, since in TOML a key line below a
        // header belongs to that table.
        auto tops = std::vector<std::string> { "model", "approval_policy", "\"sandbox mode\"", "dotted.key", "'notify'" };
        std::shuffle (tops.begin(), tops.end(), draw.engine);
        // The count is drawn once, in the initializer, and stays below the number of names, so
        // each is used at most once. TOML forbids defining a key twice.
        for (std::size_t i = 0, n = draw.below (4); i < n; ++i)
        {
            line (tops[i] + " = " + value());
            gap();
        }

        struct Block
        {
            // 0 is a plain table, 1 an array of tables, 2 another server, 3 the entry itself.
            int kind;
            std::string name;
        };
        std::vector<Block> blocks;
        auto generic = std::vector<std::string> { "tui", "model_providers.azure", "profiles.fast", "shell_environment_policy" };
        std::shuffle (generic.begin(), generic.end(), draw.engine);
        for (std::size_t i = 0, n = draw.below (3); i < n; ++i)
            blocks.push_back ({ 0, generic[i] });
        for (std::size_t i = 0, n = draw.below (2); i < n; ++i)
            blocks.push_back ({ 1, "profiles_list" });
        auto servers = std::vector<std::string> { "github", "fs", "\"z\xC3\xA9ro\"", "'brimvale-old'" };
        std::shuffle (servers.begin(), servers.end(), draw.engine);
        for (std::size_t i = 0, n = draw.below (4); i < n; ++i)
            blocks.push_back ({ 2, servers[i] });
        if (draw.chance (3))
            blocks.push_back ({ 3, "" });
        std::shuffle (blocks.begin(), blocks.end(), draw.engine);

        // End of the last server table written so far, the entry's included; 0 means none, as a
        // written table ends beyond offset 0.
        std::size_t sectionEnd = 0;
        for (const auto& block : blocks)
        {
            if (block.kind == 0)
            {
                line ("[" + block.name + "]");
                keys (draw.below (3));
            }
            else if (block.kind == 1)
            {
                line ("[[" + block.name + "]]");
                keys (1 + draw.below (2));
            }
            else if (block.kind == 2)
            {
                sectionEnd = server ("[mcp_servers." + block.name + "]").end;
            }
            else
            {
                c.hasEntry = true;
                // Taken before the header line is written, so the range includes the header's
                // indentation. Unlike in JSON, replacement and removal start at the same place.
                c.from = c.removeFrom = text.size();
                // The quoted and spaced header names the same table as the plain one.
                const auto entry = server (draw.chance (3) ? "[ \"mcp_servers\" . brimvale ]" : "[mcp_servers.brimvale]");
                c.oldCommand = entry.command;
                c.to = c.removeTo = sectionEnd = entry.end;
            }
            gap();
        }
        // Sometimes drops the final line end, a CRLF as a whole, to get a document whose last line
        // is not terminated.
        if (! text.empty() && text.back() == '\n' && draw.chance (5))
        {
            text.pop_back();
            if (! text.empty() && text.back() == '\r')
                text.pop_back();
            // Offsets noted at the old end would now lie past the text: if 40 bytes ending in CRLF
            // shrink to 38, an end of 40 becomes 38.
            c.to = std::min (c.to, text.size());
            c.removeTo = std::min (c.removeTo, text.size());
            sectionEnd = std::min (sectionEnd, text.size());
        }
        if (! c.hasEntry)
        {
            // A new entry goes below the last server table, even if other tables follow, or at the
            // end of the document when there is no server.
            c.from = c.to = sectionEnd != 0 ? sectionEnd : text.size();
            c.roundTrips = text.empty() || text.back() == '\n';
        }
        c.text = text;
        return c;
    }

private:
    std::string newline()
    {
        return (mixed ? draw.chance (2) : crlf) ? "\r\n" : "\n";
    }

    void line (const std::string& content)
    {
        static const std::vector<std::string> indents = { "", "", "", " ", "\t" };
        static const std::vector<std::string> trails = { "", "", "", " ", "\t ", "  # note \xC3\xBC", "\t#x" };
        text += draw.of (indents) + content + draw.of (trails) + newline();
    }

    void gap()
    {
        static const std::vector<std::string> lines = { "", " ", "\t \t", "# a comment", "  # \xC3\xBC ## x", "#" };
        for (std::size_t i = 0, n = draw.below (3); i < n; ++i)
            text += draw.of (lines) + newline();
    }

    std::string value()
    {
        switch (draw.below (12))
        {
            case 0: return "\"o3\"";
            case 1: return "'C:\\literal\\path'";
            case 2: return "\"esc \\\" \\\\ \\u00e9 \\U0001F600 \\t\"";
            case 3: return "42";
            case 4: return "-0.5e3";
            case 5: return "true";
            case 6: return "1979-05-27 07:32:00";
            case 7: return "1979-05-27T07:32:00Z";
            case 8: return "[1, 2, 3,]";
            // This array and the multi-line string below span several lines, so a line that looks
            // like a comment, a value or a bracket need not start anything new.
            case 9: return "[" + newline() + "  \"a\", # c" + newline() + "  \"b\"," + newline() + "]";
            case 10: return "{ a = 1, b = \"x\" }";
            default: return "\"\"\"" + newline() + "first" + newline() + "second \"\" \"\"\"";
        }
    }

    // n must not exceed the 5 names; callers pass at most 2.
    void keys (std::size_t n)
    {
        auto names = std::vector<std::string> { "name", "enabled", "\"quoted key\"", "x-y_z", "n" };
        std::shuffle (names.begin(), names.end(), draw.engine);
        for (std::size_t i = 0; i < n; ++i)
        {
            line (names[i] + " = " + value());
            if (draw.chance (4))
                gap();
        }
    }

    struct Server
    {
        // Decoded command, left empty when the table gets no command line.
        std::string command;
        std::size_t end = 0; // just after its last header or key line
    };

    // A server table, sometimes with an env table right below it.
    Server server (const std::string& header)
    {
        Server written;
        line (header);
        written.end = text.size();
        const bool envTable = draw.chance (3);
        // With a separate env table the inline env key is left out, because TOML forbids defining
        // env twice.
        auto names = std::vector<std::string> { "command", "args", "startup_timeout_sec", envTable ? "enabled" : "env" };
        std::shuffle (names.begin(), names.end(), draw.engine);
        // Takes the first 0 to 4 of the shuffled keys, so a server may have no command or no keys
        // at all.
        for (std::size_t i = 0, n = draw.below (5); i < n; ++i)
        {
            if (names[i] == "command")
            {
                // The literal string keeps its backslashes and the basic string escapes them; both
                // decode to the same path.
                const bool literal = draw.chance (2);
                line (std::string ("command = ") + (literal ? "'C:\\Old\\cli.exe'" : "\"C:\\\\Old\\\\cli.exe\""));
                written.command = "C:\\Old\\cli.exe";
            }
            else if (names[i] == "args")
                line ("args = [\"mcp\", \"--flag\"]");
            else if (names[i] == "env")
                line ("env = { TOKEN = \"s3cr3t\" }");
            else
                line (names[i] + " = " + (names[i] == "enabled" ? "true" : "20"));
            // Noted before the gap, so comments and blank lines after the last key stay outside
            // the table's range, while those between two keys fall inside.
            written.end = text.size();
            if (draw.chance (4))
                gap();
        }
        if (envTable)
        {
            if (draw.chance (2))
                gap();
            // Swaps the closing bracket for the subtable's name: [mcp_servers.fs] becomes
            // [mcp_servers.fs.env].
            const auto inner = header.substr (0, header.size() - 1) + ".env]";
            line (inner);
            line ("TOKEN = \"s3cr3t\"");
            // The env table belongs to its server, so the range grows over it and over any gap in
            // front of it.
            written.end = text.size();
        }
        return written;
    }

    Draw draw;
    bool mixed = false, crlf = false;
    std::string text;
};
} // namespace

TEST (GeneratedDocuments, JsonEditsChangeOnlyTheEntry)
{
    const auto format = makeJsonServers ("mcpServers");
    tamblet::mcpclients::testing::PythonEntryCheck python ("generated-json", "json");
    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        auto c = JsonDocument (seed).make();
        // The seed in the name is enough to build a failing document again.
        c.name = "JSON document of seed " + std::to_string (seed);
        // Walks through the five commands in turn: seed 7 takes index 2, and each command meets 80
        // documents.
        const auto& command = commands[seed % commands.size()];
        // The comma is listed here but not in the TOML test, as JSON members are separated by
        // commas that the recorded ranges leave out.
        expectOnlyTheEntryEdited (*format, c, command, " \t\r\n,");
        python.add (c.text, format->with (c.text, command), command);
    }
    python.expectAllRead();
}

TEST (GeneratedDocuments, TomlEditsChangeOnlyTheEntry)
{
    const auto format = makeTomlServers ("mcp_servers");
    tamblet::mcpclients::testing::PythonEntryCheck python ("generated-toml", "toml");
    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        auto c = TomlDocument (seed).make();
        c.name = "TOML document of seed " + std::to_string (seed);
        const auto& command = commands[seed % commands.size()];
        expectOnlyTheEntryEdited (*format, c, command, " \t\r\n");
        python.add (c.text, format->with (c.text, command), command);
    }
    // Comes after the loop, once all 400 documents have been added.
    python.expectAllRead();
}
