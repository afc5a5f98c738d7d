/*
 * Runs whole TOML texts through find, with and without of the format built for the mcp_servers
 * table, and single strings through tomlQuoteConfig. find reports a problem, whether the entry is
 * there and what command it names; with writes or updates the entry and without takes it out. A
 * text that find reports a problem for must come back from both edits byte for byte. The tests
 * share nothing but constant strings, so their order does not matter.
 */
#include "mcpclients/TomlServers.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamblet::mcpclients;

namespace
{
// Its \t and \b are also TOML escapes, so a backslash written without doubling would read back as
// a tab or a backspace.
const std::string windowsCommand = "C:\\t\\b.exe";
// The entry as with writes it under LF line ends. Four backslashes in this literal are two in the
// TOML and one in the path.
const std::string entryLines = "[mcp_servers.brimvale]\ncommand = \"C:\\\\t\\\\b.exe\"\nargs = [\"mcp\"]\n";
// This text and the next start with "its", the word by which the fault test tells them from syntax
// faults, which carry a prefix and a line number.
const std::string splitProblem = "its [mcp_servers.brimvale] is given in more than one place";
const std::string formProblem = "its mcp_servers are written in a form not edited here";

// The nesting limit counts the innermost value too: 128 arrays around a 1 are 129 levels and are
// read, as are 129 arrays around nothing, but 129 around a 1 make 130 and are refused.
std::string nestedArrays (int arrays, const std::string& inner)
{
    return "a = " + std::string (static_cast<std::size_t> (arrays), '[') + inner
         + std::string (static_cast<std::size_t> (arrays), ']') + "\n";
}
} // namespace

TEST (TomlServers, ReportsEachFaultWithItsLine)
{
    const auto format = makeTomlServers ("mcp_servers");
    const std::string cases[][2] = {
        { "[a\n", "a table's header is not closed (line 1)" },
        { "\n[[a]\n", "a table's header is not closed (line 2)" },
        { "a 1\n", "a '=' is missing (line 1)" },
        { "[a] b\n", "a line goes on after its statement (line 1)" },
        { "a = 1\rb = 2\n", "a line goes on after its statement (line 1)" },
        { "= 1\n", "a key is missing (line 1)" },
        { "[a.]\n", "a key is missing (line 1)" },
        { nestedArrays (129, "1"), "it nests too deep (line 1)" },
        { "a =\nb = 1\n", "a value is missing (line 1)" },
        { "a = ", "a value is missing (line 1)" },
        { "a = \"\"\"x\n\n", "a multi-line string is not closed (line 3)" },
        { "a = [1,\n2\n", "an array is not closed (line 3)" },
        { "a = [1 2]\n", "an array is not closed (line 1)" },
        { "a = {b = 1\n 2}\n", "an inline table is not closed (line 2)" },
        { "a = {", "an inline table is not closed (line 1)" },
        { "a = 1\"2\n", "a value is not TOML (line 1)" },
        { "a = \"x\nb = 1\n", "a string is not closed on its line (line 1)" },
        { "a = 'x", "a string is not closed on its line (line 1)" },
        { "a = \"\\u12\"\n", "a \\u escape is cut short (line 1)" },
        { "a = \"\\U0001F60\"\n", "a \\U escape is cut short (line 1)" },
        { "a = \"\\xg0\"\n", "a \\x escape is cut short (line 1)" },
        { "a = \"\\q\"\n", "a string holds an unknown escape (line 1)" },
        { "[mcp_servers.brimvale]\n[mcp_servers.brimvale]\n", splitProblem },
        { "[mcp_servers.brimvale]\n[x]\n[mcp_servers.brimvale.env]\n", splitProblem },
        { "[[mcp_servers]]\n", formProblem },
        { "[[mcp_servers.brimvale]]\n", formProblem },
        { "[[mcp_servers.brimvale.env]]\n", formProblem },
        { "mcp_servers = { brimvale = { command = \"x\" } }\n", formProblem },
        { "[mcp_servers]\nbrimvale = { command = \"x\" }\n", formProblem },
        { "mcp_servers.brimvale.command = \"x\"\n", formProblem },
        { "[mcp_servers.brimvale.env]\nK = 1\n[mcp_servers.brimvale]\n", formProblem },
    };
    for (const auto& [text, problem] : cases)
    {
        const auto lookup = format->find (text);
        EXPECT_EQ (lookup.problem, problem.starts_with ("its") ? problem : "not valid TOML: " + problem) << text;
        EXPECT_FALSE (lookup.found) << text;
        EXPECT_EQ (format->with (text, windowsCommand), text);
        EXPECT_EQ (format->without (text), text);
    }
}

TEST (TomlServers, ReadsWhatTheEditsStepOver)
{
    const auto format = makeTomlServers ("mcp_servers");
    // '''it's''''' ends in five quotes: the first two belong to the text and the last three close
    // it. A date and a time with one space between them are a single value. A repeated key and a
    // raw 0x01 byte inside a string are let through, so an empty problem does not mean the text
    // keeps every TOML rule.
    const std::string cases[] = {
        "",
        "\xEF\xBB\xBF",
        "  \t\n\r\n# c\n",
        nestedArrays (128, "1"),
        nestedArrays (129, ""),
        "a = 1979-05-27 07:32:00\nb = 1979-05-27T07:32:00Z\nc = 07:32:00 # t\n",
        "a = [1,\n  # c\n  2,\n]\nb = { c = 1, d = { e = [] }, }\n",
        "a = \"\"\"x\\\"\"\"\"\"\"\nb = '''it's'''''\n",
        "\"q.k\" . 'l' = \"\\e\\x41\\U0001F600\\u00e9\\b\\f\\r\\t\\n\\\"\\\\\x01\"\n",
        "[a . \"b\" . c] # h\n[[d]]\n[[d]]\n",
        "a = 1\nA = 2\na = 3\n",
    };
    for (const auto& text : cases)
    {
        const auto lookup = format->find (text);
        EXPECT_EQ (lookup.problem, "") << text;
        EXPECT_FALSE (lookup.found) << text;
    }
}

TEST (TomlServers, FindsTheEntrysCommand)
{
    const auto format = makeTomlServers ("mcp_servers");
    struct Case
    {
        std::string text;
        bool found;
        // Empty when the entry has no command or its value is not a single-line string, such as 7
        // or """x"""; found stays true then.
        std::string command;
        // True when the entry has more than command and args: another key such as env, a table
        // below it or a comment of its own. A comment after a blank line, above the next header,
        // does not count.
        bool holdsMore = false;
    };
    const Case cases[] = {
        { "[mcp_servers.brimvale]\ncommand = \"C:\\\\t\\\\b.exe\"\n", true, windowsCommand },
        { "[mcp_servers.brimvale]\ncommand = 'C:\\x'\n", true, "C:\\x" },
        { "[\"mcp_servers\".'brimvale']\n\"command\" = \"\\u00e9\\U0001F600\\x41\"\n", true, "\xC3\xA9\xF0\x9F\x98\x80" "A" },
        { "[mcp_servers.brimvale]\ncommand = \"\\uD83D\"\n", true, "\xED\xA0\xBD" },
        { "[mcp_servers.brimvale]\ncommand = \"\\U00110000\"\n", true, "\xEF\xBF\xBD" },
        { "[mcp_servers.brimvale]\ncommand = \"\"\"x\"\"\"\n", true, "" },
        { "[mcp_servers.brimvale]\ncommand = 7\n", true, "" },
        { "[mcp_servers.brimvale]\nargs = []\n", true, "" },
        { "[mcp_servers.brimvale]\ncommand = \"a\"\ncommand = 7\n", true, "" },
        { "[mcp_servers.brimvale]\ncommand = \"a\"\n[mcp_servers.brimvale.env]\ncommand = \"b\"\n", true, "a", true },
        { "[mcp_servers.brimvale]\ncommand = \"a\"\nargs = [\"mcp\"]\nenv = { K = \"v\" }\n", true, "a", true },
        { "[mcp_servers.brimvale]\n# mine\ncommand = \"a\"\n", true, "a", true },
        { "[mcp_servers.brimvale]\ncommand = \"a\"\n\n# the next one\n[mcp_servers.next]\ncommand = \"b\"\n", true, "a" },
        { "[mcp_servers]\nother = { command = \"x\" }\n[mcp_servers.other2]\ncommand = \"y\"\n", false, "" },
        { "[other.brimvale]\ncommand = \"x\"\n", false, "" },
    };
    for (const auto& c : cases)
    {
        const auto lookup = format->find (c.text);
        EXPECT_EQ (lookup.problem, "") << c.text;
        EXPECT_EQ (lookup.found, c.found) << c.text;
        EXPECT_EQ (lookup.command, c.command) << c.text;
        EXPECT_EQ (lookup.holdsMore, c.holdsMore) << c.text;
    }
}

TEST (TomlServers, WritesTheEntryAsThreeLines)
{
    const auto format = makeTomlServers ("mcp_servers");
    const std::string crlfEntry = "[mcp_servers.brimvale]\r\ncommand = \"C:\\\\t\\\\b.exe\"\r\nargs = [\"mcp\"]\r\n";
    // A new entry takes the line ends of the text, ends an unfinished last line first and is set
    // off by a blank line. Where other servers exist it goes after the last key line of the last
    // one, here command = "b", so the comment and [tui] below stay behind it.
    const std::string cases[][2] = {
        { "", entryLines },
        { "model = \"o3\"", "model = \"o3\"\n\n" + entryLines },
        { "model = \"o3\"\n", "model = \"o3\"\n\n" + entryLines },
        { "model = \"o3\"\r\n", "model = \"o3\"\r\n\r\n" + crlfEntry },
        { "[mcp_servers.a]\ncommand = \"a\"\n\n# next\n[mcp_servers.b]\ncommand = \"b\" # b\n# after\n\n[tui]\nx = 1\n",
          "[mcp_servers.a]\ncommand = \"a\"\n\n# next\n[mcp_servers.b]\ncommand = \"b\" # b\n\n" + entryLines
              + "# after\n\n[tui]\nx = 1\n" },
        { "[mcp_servers.brimvale]\ncommand = \"old\"", entryLines },
        { entryLines, entryLines },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (format->with (text, windowsCommand), expected) << text;
}

TEST (TomlServers, ReRegisteringSetsOnlyTheCommandAndTheArguments)
{
    // The user's keys, tables below the entry, comments, blank lines and spacing stay byte for
    // byte; only the values of command and args change, and a key the table lacks gets a line of
    // its own after its last key line, indented as its first.
    const auto format = makeTomlServers ("mcp_servers");
    // In the CRLF case args spans three lines and becomes one, its inner # old going with the old
    // value, while the missing command lands after env with the same two spaces before it.
    const std::string cases[][2] = {
        { "[x]\n[mcp_servers.brimvale]  # ours\ncommand = \"old\"\t# moved\ntimeout = 5\nargs = [\"mcp\", \"-v\"] # flags\n\n"
          "# its secrets\n[mcp_servers.brimvale.env]\nKEY = \"s\"\n# kept\n\n[y]\n",
          "[x]\n[mcp_servers.brimvale]  # ours\ncommand = \"C:\\\\t\\\\b.exe\"\t# moved\ntimeout = 5\nargs = [\"mcp\"] # flags\n\n"
          "# its secrets\n[mcp_servers.brimvale.env]\nKEY = \"s\"\n# kept\n\n[y]\n" },
        { "[mcp_servers.brimvale]\r\n  args = [\r\n    \"serve\", # old\r\n  ]\r\n  env = { K = \"v\" }\r\n\r\n[mcp_servers.brimvale.env]\r\nA = 1\r\n",
          "[mcp_servers.brimvale]\r\n  args = [\"mcp\"]\r\n  env = { K = \"v\" }\r\n  command = \"C:\\\\t\\\\b.exe\"\r\n\r\n"
          "[mcp_servers.brimvale.env]\r\nA = 1\r\n" },
        // A command key in a table below the entry is not the entry's.
        { "[mcp_servers.brimvale]\nstartup_timeout_sec = 20\n[mcp_servers.brimvale.env]\ncommand = \"not this\"\n",
          "[mcp_servers.brimvale]\nstartup_timeout_sec = 20\ncommand = \"C:\\\\t\\\\b.exe\"\nargs = [\"mcp\"]\n"
          "[mcp_servers.brimvale.env]\ncommand = \"not this\"\n" },
        { "[mcp_servers.brimvale]", entryLines },
        { "[mcp_servers.brimvale]\ncommand = 7\nargs = '''mcp'''\n", entryLines },
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ (format->with (text, windowsCommand), expected) << text;
        // Feeding the result back must change nothing, so registering twice adds no lines.
        EXPECT_EQ (format->with (expected, windowsCommand), expected) << expected;
    }
    // The command and the arguments already named, however quoted and spaced: nothing changes.
    const std::string named = "[mcp_servers.brimvale]\ncommand = 'C:\\t\\b.exe' # literal\nargs = [ # one\n  'mcp',\n]\n";
    EXPECT_EQ (format->with (named, windowsCommand), named);
}

TEST (TomlServers, RemovesTheEntrysLinesAndOneBlankLineBesideThem)
{
    const auto format = makeTomlServers ("mcp_servers");
    // Tables below the entry go with it, but a comment after their last key stays, as # kept does.
    // In the first case three blank lines stand round the entry and two remain. A byte order mark
    // survives even when nothing else is left.
    const std::string cases[][2] = {
        { "a = 1\n\n" + entryLines + "\n\n[b]\n", "a = 1\n\n\n[b]\n" },
        { "a = 1\n" + entryLines + "\n \n# c\n", "a = 1\n# c\n" },
        { entryLines + "[mcp_servers.brimvale.env]\nK = 1\n# kept\n", "# kept\n" },
        { "\xEF\xBB\xBF" + entryLines, "\xEF\xBB\xBF" },
        { "a = 1\n", "a = 1\n" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (format->without (text), expected) << text;
}

TEST (TomlServers, QuotesCommandsAsBasicStrings)
{
    const std::string cases[][2] = {
        { "C:\\t\\b.exe", "\"C:\\\\t\\\\b.exe\"" },
        { "a\"b'c", "\"a\\\"b'c\"" },
        { "\n\t\r\x01\x1B\x7F", "\"\\n\\t\\u000D\\u0001\\u001B\\u007F\"" },
        { "\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\"" },
        { "a\xFF" "b\xE2\x82", "\"a\\uFFFDb\\uFFFD\\uFFFD\"" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (tomlQuoteConfig (text), expected) << text;
}
