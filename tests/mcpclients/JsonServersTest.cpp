/*
 * Checks the editor of JSON configuration text, which works on strings and touches no files:
 * `find` looks the "brimvale" server up, `with` registers a command for it and `without` takes it
 * out. Most tests are tables of an input and the exact text expected back, because everything
 * around the edit has to survive byte for byte. Text that cannot be parsed or edited comes back
 * from `with` and `without` as it was, without a word, so a caller learns the reason from the
 * `problem` that `find` gives.
 */
#include "mcpclients/JsonServers.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamblet::mcpclients;

namespace
{
// Ten characters with two backslashes, so that writing it also proves the escaping. Written raw,
// \t and \b would still be valid JSON escapes and would read back as a tab and a backspace,
// without a parse error to show it.
const std::string windowsCommand = "C:\\t\\b.exe";

// The form used when the text has no layout to copy: two spaces a level, line feeds, and a line
// feed at the end.
const std::string tenLines = "{\n"
                             "  \"mcpServers\": {\n"
                             "    \"brimvale\": {\n"
                             "      \"command\": \"C:\\\\t\\\\b.exe\",\n"
                             "      \"args\": [\n"
                             "        \"mcp\"\n"
                             "      ]\n"
                             "    }\n"
                             "  }\n"
                             "}\n";

// Drops the last byte whatever it is, so the text has to end in a line feed. An empty text stays
// empty: size() - 1 wraps round and substr stops at the end.
std::string withoutLastLineFeed (const std::string& text)
{
    return text.substr (0, text.size() - 1);
}

// Counts the outer object as the first container, hence the loops from 1: nested (3) gives {"a":
// [[]]}. It takes 2 or more, as nested (1) would leave "a" without a value.
std::string nested (int containers)
{
    std::string text = "{\"a\": ";
    for (int i = 1; i < containers; ++i)
        text += '[';
    for (int i = 1; i < containers; ++i)
        text += ']';
    return text + "}";
}
} // namespace

TEST (JsonServers, WritesANewDocumentIntoABlankText)
{
    const auto format = makeJsonServers ("mcpServers");
    // A blank text gets the final line feed of the default form, and a byte order mark stays in
    // front. An empty object counts as a document: the space between its braces goes, but what
    // follows the closing brace is kept, so "{}" ends without a line feed.
    const std::string cases[][2] = {
        { "", tenLines },
        { " \r\n\t\r\n", tenLines },
        { "\xEF\xBB\xBF", "\xEF\xBB\xBF" + tenLines },
        { "{}", withoutLastLineFeed (tenLines) },
        { "{ \t\n }\n", withoutLastLineFeed (tenLines) + "\n" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (format->with (text, windowsCommand), expected) << text;
}

TEST (JsonServers, CopiesTheDocumentsLayoutIntoNewText)
{
    const auto format = makeJsonServers ("mcpServers");
    // The layout comes from what is already there. A one-line document gets ", " and ": " on the
    // same line. In the third row "a" stands four spaces in after a CRLF, so the section goes at
    // 4, the server at 8, its members at 12 and "mcp" at 16, all with CRLF. The fifth row does the
    // same with tabs, taking the unit from the section itself.
    const std::string cases[][2] = {
        { "{\"a\": 1}", "{\"a\": 1, \"mcpServers\": {\"brimvale\": {\"command\": \"C:\\\\t\\\\b.exe\", \"args\": [\"mcp\"]}}}" },
        { "{\"mcpServers\": {}}", "{\"mcpServers\": {\"brimvale\": {\"command\": \"C:\\\\t\\\\b.exe\", \"args\": [\"mcp\"]}}}" },
        { "{\r\n    \"a\": 1\r\n}\r\n",
          "{\r\n    \"a\": 1,\r\n    \"mcpServers\": {\r\n        \"brimvale\": {\r\n            \"command\": \"C:\\\\t\\\\b.exe\",\r\n"
          "            \"args\": [\r\n                \"mcp\"\r\n            ]\r\n        }\r\n    }\r\n}\r\n" },
        { "{\r\n    \"mcpServers\": {\r\n        \"x\": {}\r\n    }\r\n}",
          "{\r\n    \"mcpServers\": {\r\n        \"x\": {},\r\n        \"brimvale\": {\r\n            \"command\": \"C:\\\\t\\\\b.exe\",\r\n"
          "            \"args\": [\r\n                \"mcp\"\r\n            ]\r\n        }\r\n    }\r\n}" },
        { "{\n\t\"mcpServers\": {\n\t}\n}",
          "{\n\t\"mcpServers\": {\n\t\t\"brimvale\": {\n\t\t\t\"command\": \"C:\\\\t\\\\b.exe\",\n\t\t\t\"args\": [\n\t\t\t\t\"mcp\"\n\t\t\t]\n\t\t}\n\t}\n}" },
        // The document is indented, the section member is not on a line of its own: the indented
        // form with no indentation of its own.
        { "{\n  \"a\": 1, \"b\": 2\n}",
          "{\n  \"a\": 1, \"b\": 2, \"mcpServers\": {\n  \"brimvale\": {\n    \"command\": \"C:\\\\t\\\\b.exe\",\n    \"args\": [\n"
          "      \"mcp\"\n    ]\n  }\n}\n}" },
        // A server written on one line keeps its other members; the missing arguments follow its
        // last member on the same line.
        { "{\n  \"mcpServers\": {\"brimvale\": {\"command\": \"old\", \"env\": {\"K\": \"v\"}}}\n}",
          "{\n  \"mcpServers\": {\"brimvale\": {\"command\": \"C:\\\\t\\\\b.exe\", \"env\": {\"K\": \"v\"}, \"args\": [\"mcp\"]}}\n}" },
        // Duplicate keys stay; the last section and the last server are the ones edited.
        { "{\"mcpServers\": {\"brimvale\": 1}, \"mcpServers\": {\"brimvale\": 2, \"brimvale\": 3}}",
          "{\"mcpServers\": {\"brimvale\": 1}, \"mcpServers\": {\"brimvale\": 2, \"brimvale\": {\"command\": \"C:\\\\t\\\\b.exe\", \"args\": [\"mcp\"]}}}" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (format->with (text, windowsCommand), expected) << text;
}

TEST (JsonServers, LeavesAnEqualEntryAndWhatItCannotEditUnchanged)
{
    const auto format = makeJsonServers ("mcpServers");
    // Three groups of three: entries that already say the same, sections whose value is not an
    // object, and text that is not a JSON object. Replacing a section of another type would
    // destroy something the user wrote.
    const std::string cases[] = {
        withoutLastLineFeed (tenLines),
        tenLines,
        "{\"mcpServers\": {\"brimvale\": {\"command\": \"C:\\\\t\\\\b.exe\", \"args\": [\"mcp\"]}}}",
        "{\"mcpServers\": null}",
        "{\"mcpServers\": [1]}",
        "{\"mcpServers\": \"x\"}",
        "{\"a\": }",
        "[]",
        "{} x",
    };
    for (const auto& text : cases)
        EXPECT_EQ (format->with (text, windowsCommand), text) << text;
}

TEST (JsonServers, ReportsEachFaultWithItsLine)
{
    const auto format = makeJsonServers ("mcpServers");
    const std::string cases[][2] = {
        { "// settings\n{}", "it is not a JSON object (line 1)" },
        { "\n\n[]", "it is not a JSON object (line 3)" },
        { "{}\n\nx", "text follows the JSON object (line 3)" },
        { nested (258), "it nests too deep (line 1)" },
        { "{\n\"a\": 1,\n}", "a key is not a string (line 3)" },
        { "{\n\"a\"\n1}", "a ':' is missing (line 3)" },
        { "{\"a\": 01}", "a ',' or '}' is missing (line 1)" },
        { "{\"a\": 1\n\"b\": 2}", "a ',' or '}' is missing (line 2)" },
        { "{\"a\": [1\n2]}", "a ',' or ']' is missing (line 2)" },
        { "{\"a\":\n", "a value is missing (line 2)" },
        { "{\"a\": nul}", "an unknown word (line 1)" },
        { "{\"a\": [1,\n]}", "a value is not JSON (line 2)" },
        { "{\"a\": -x}", "a value is not JSON (line 1)" },
        { "{\"a\": 1.}", "a number is cut short (line 1)" },
        { "{\"a\": 1e+}", "a number is cut short (line 1)" },
        { "{\"a\": \"x\ty\"}", "a string holds a control character (line 1)" },
        { "{\"a\": \"x\ny\"}", "a string holds a control character (line 2)" },
        { "{\"a\": \"\\u12\"}", "a \\u escape is cut short (line 1)" },
        { "{\"a\": \"\\u1", "a \\u escape is cut short (line 1)" },
        { "{\"a\": \"\\ud83d\\u12x4\"}", "a \\u escape is cut short (line 1)" },
        { "{\"a\": \"\\x\"}", "a string holds an unknown escape (line 1)" },
        { "{\"a\": \"abc\n", "a string holds a control character (line 2)" },
        { "{\"a\": \"abc", "a string is not closed (line 1)" },
        { "{\"a\": \"abc\\", "a string is not closed (line 1)" },
        { "{\"mcpServers\": null}", "its \"mcpServers\" is not an object" },
        { "{\"mcpServers\": []}", "its \"mcpServers\" is not an object" },
    };
    for (const auto& [text, problem] : cases)
    {
        const auto lookup = format->find (text);
        // The table leaves out the common prefix. Rows starting with "its" are valid JSON with a
        // section of the wrong type, so they carry neither the prefix nor a line.
        EXPECT_EQ (lookup.problem, problem.starts_with ("its") ? problem : "not valid JSON: " + problem) << text;
        EXPECT_FALSE (lookup.found) << text;
        EXPECT_EQ (format->without (text), text);
    }
    // The last depth allowed, one container below the failing row: the object and 256 arrays in
    // it.
    EXPECT_EQ (format->find (nested (257)).problem, "");
}

// `found` tells that the server member exists, whatever its value; `command` stays empty when that
// value is no object or its command is no string.
TEST (JsonServers, FindsTheLastServersCommandDecoded)
{
    const auto format = makeJsonServers ("mcpServers");
    struct Case
    {
        std::string text;
        bool found;
        std::string command;
        // True when the entry has members besides "command" and "args", such as "env" or "type". A
        // repeated "command" does not count.
        bool holdsMore = false;
    };
    const Case cases[] = {
        { "", false, "" },
        { "\xEF\xBB\xBF \n", false, "" },
        { "{}", false, "" },
        { "{\"mcpServers\": {}}", false, "" },
        { "{\"other\": {\"brimvale\": {\"command\": \"x\"}}}", false, "" },
        { "{\"mcpServers\": {\"brimvale\": \"x\"}}", true, "" },
        { "{\"mcpServers\": {\"brimvale\": {\"command\": 7}}}", true, "" },
        { "{\"mcpServers\": {\"brimvale\": {\"args\": []}}}", true, "" },
        { "{\"mcpServers\": {\"brimvale\": {\"command\": \"\\ud83d\\ude00\"}}}", true, "\xF0\x9F\x98\x80" },
        { "{\"mcpServers\": {\"brimvale\": {\"command\": \"\\ud83d\"}}}", true, "\xED\xA0\xBD" },
        { "{\"mcpServers\": {\"brimvale\": {\"command\": \"\\ud83d\\u0041\"}}}", true, "\xED\xA0\xBD" "A" },
        { "{\"mcpServers\": {\"brimvale\": {\"command\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\u20AC\x7F\xC3\xA9\"}}}", true,
          "\"\\/\b\f\n\r\t\xC3\xA9\xE2\x82\xAC\x7F\xC3\xA9" },
        { "{\"mcp\\u0053ervers\": {\"brim\\u0076ale\": {\"command\": \"a\", \"command\": \"b\"}}}", true, "b" },
        { "{\"mcpServers\": {\"brimvale\": {\"command\": \"a\"}}, \"mcpServers\": {\"brimvale\": 1}}", true, "" },
        { "{\"mcpServers\": {\"brimvale\": {\"command\": \"a\"}}, \"mcpServers\": {}}", false, "" },
        { "{\"mcpServers\": {\"brimvale\": {\"command\": \"a\", \"args\": [\"mcp\"], \"env\": {\"K\": \"v\"}}}}", true, "a", true },
        { "{\"mcpServers\": {\"brimvale\": {\"type\": \"stdio\", \"command\": \"a\"}}}", true, "a", true },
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

TEST (JsonServers, RemovesOnlyTheLastServerMember)
{
    const auto format = makeJsonServers ("mcpServers");
    // The comma that goes is the one after a first member or the one before a last member, so no
    // stray comma is left. When the only member goes, the space between the braces goes with it.
    // One call takes out one entry: of two, the earlier stays. Blank text is not turned into a
    // document.
    const std::string cases[][2] = {
        { "{\"mcpServers\": {\"brimvale\": {}}}", "{\"mcpServers\": {}}" },
        { "{\n  \"mcpServers\": {\n    \"brimvale\": {}\n  }\n}", "{\n  \"mcpServers\": {}\n}" },
        { "{\"mcpServers\": {\"brimvale\": 1, \"x\": 2}}", "{\"mcpServers\": {\"x\": 2}}" },
        { "{\"mcpServers\": {\n  \"x\": 2,\n  \"brimvale\": 1\n}}", "{\"mcpServers\": {\n  \"x\": 2\n}}" },
        { "{\"mcpServers\": {\"brimvale\": 1, \"x\": 2, \"brimvale\": 3}}", "{\"mcpServers\": {\"brimvale\": 1, \"x\": 2}}" },
        { "{\"mcpServers\": {\"x\": 2}}", "{\"mcpServers\": {\"x\": 2}}" },
        { "{\"brimvale\": 1}", "{\"brimvale\": 1}" },
        { "  ", "  " },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (format->without (text), expected) << text;
}

TEST (JsonServers, QuotesCommandsSoTheFileStaysJsonAndUtf8)
{
    const std::string cases[][2] = {
        { "C:\\t\\b.exe", "\"C:\\\\t\\\\b.exe\"" },
        { "a\"b/c", "\"a\\\"b/c\"" },
        { "\n\t\r\x01\x1F\x7F", "\"\\n\\t\\u000d\\u0001\\u001f\x7F\"" },
        { "\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\"" },
        // Bytes that are no UTF-8 (a stray byte, a cut sequence, an encoded surrogate) would make
        // the whole file unreadable to a strict reader.
        { "a\xFF" "b\xC3", "\"a\\ufffdb\\ufffd\"" },
        { "\xED\xA0\xBD", "\"\\ufffd\\ufffd\\ufffd\"" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (jsonQuoteConfig (text), expected) << text;
}

TEST (JsonServers, AnEntryWrittenAfterAMemberInMidLineStaysAsWritten)
{
    // A member added after one that does not start its line takes the document's indented form,
    // and writing the same command again leaves it as it is.
    const auto format = makeJsonServers ("mcpServers");
    // "b" does not start its line, so there is no indentation to copy: the new entry's lines count
    // from column 0, with "command" at 2 and "mcp" at 4.
    const std::string text = "{\n  \"mcpServers\": {\n    \"a\": 1, \"b\": 2\n  }\n}";
    const auto first = format->with (text, "x");
    EXPECT_EQ (first, "{\n  \"mcpServers\": {\n    \"a\": 1, \"b\": 2, \"brimvale\": {\n  \"command\": \"x\",\n  \"args\": [\n"
                      "    \"mcp\"\n  ]\n}\n  }\n}");
    EXPECT_EQ (format->with (first, "x"), first);
    // Taking the entry out also removes the comma put before it, which brings back the first text
    // exactly.
    EXPECT_EQ (format->without (first), text);
}

TEST (JsonServers, ReRegisteringSetsOnlyTheCommandAndTheArguments)
{
    // The user's env, extra members, their order and spacing stay byte for byte; only the values of
    // "command" and "args" change, and a member the entry lacks is added after its last one.
    const auto format = makeJsonServers ("mcpServers");
    // In the first row the two spaces before the old command and the one after it survive, since
    // the value alone is replaced. In the fourth row "args" already says ["mcp"], so the missing
    // "command" is the one thing added.
    const std::string cases[][2] = {
        { "{\n  \"mcpServers\": {\n    \"brimvale\": {\n      \"type\": \"stdio\",\n      \"command\":  \"/old/cli\" ,\n"
          "      \"args\": [\"mcp\", \"--old\"],\n      \"env\": {\"TOKEN\": \"s3cr3t\", \"DEBUG\": \"1\"},\n      \"timeout\": 30\n    }\n  }\n}\n",
          "{\n  \"mcpServers\": {\n    \"brimvale\": {\n      \"type\": \"stdio\",\n      \"command\":  \"C:\\\\t\\\\b.exe\" ,\n"
          "      \"args\": [\"mcp\"],\n      \"env\": {\"TOKEN\": \"s3cr3t\", \"DEBUG\": \"1\"},\n      \"timeout\": 30\n    }\n  }\n}\n" },
        // Arguments written over several lines keep that form.
        { "{\r\n\t\"mcpServers\": {\r\n\t\t\"brimvale\": {\r\n\t\t\t\"env\": {},\r\n\t\t\t\"args\": [\r\n\t\t\t\t\"serve\"\r\n\t\t\t],\r\n"
          "\t\t\t\"command\": \"/old\"\r\n\t\t}\r\n\t}\r\n}",
          "{\r\n\t\"mcpServers\": {\r\n\t\t\"brimvale\": {\r\n\t\t\t\"env\": {},\r\n\t\t\t\"args\": [\r\n\t\t\t\t\"mcp\"\r\n\t\t\t],\r\n"
          "\t\t\t\"command\": \"C:\\\\t\\\\b.exe\"\r\n\t\t}\r\n\t}\r\n}" },
        // Missing members go on lines of their own after the last one, in the entry's indentation.
        { "{\n  \"mcpServers\": {\n    \"brimvale\": {\n      \"env\": {\"K\": \"v\"}\n    }\n  }\n}",
          "{\n  \"mcpServers\": {\n    \"brimvale\": {\n      \"env\": {\"K\": \"v\"},\n      \"command\": \"C:\\\\t\\\\b.exe\",\n"
          "      \"args\": [\n        \"mcp\"\n      ]\n    }\n  }\n}" },
        { "{\"mcpServers\": {\"brimvale\": {\"args\": [\"mcp\"], \"env\": {}}}}",
          "{\"mcpServers\": {\"brimvale\": {\"args\": [\"mcp\"], \"env\": {}, \"command\": \"C:\\\\t\\\\b.exe\"}}}" },
        // Of duplicate members the last one is the one read, so it is the one set.
        { "{\"mcpServers\": {\"brimvale\": {\"command\": \"a\", \"command\": \"b\", \"args\": [\"mcp\"]}}}",
          "{\"mcpServers\": {\"brimvale\": {\"command\": \"a\", \"command\": \"C:\\\\t\\\\b.exe\", \"args\": [\"mcp\"]}}}" },
        // An entry that holds nothing of the user's is written whole.
        { "{\"mcpServers\": {\"brimvale\": { }}}",
          "{\"mcpServers\": {\"brimvale\": {\"command\": \"C:\\\\t\\\\b.exe\", \"args\": [\"mcp\"]}}}" },
        { "{\"mcpServers\": {\"brimvale\": \"x\"}}",
          "{\"mcpServers\": {\"brimvale\": {\"command\": \"C:\\\\t\\\\b.exe\", \"args\": [\"mcp\"]}}}" },
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ (format->with (text, windowsCommand), expected) << text;
        // Writing the same command a second time has to give the same text, or registering again
        // would keep changing the file.
        EXPECT_EQ (format->with (expected, windowsCommand), expected) << expected;
    }
    // The command and the arguments already named, however escaped and spaced: nothing changes.
    const std::string named = "{\"mcpServers\": {\"brimvale\": {\"command\": \"C:\\u005ct\\\\b.exe\", \"args\": [ \"m\\u0063p\"\n ], \"env\": {}}}}";
    EXPECT_EQ (format->with (named, windowsCommand), named);
}
