#include "dorvel/app/JsonString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tamblet::dorvel;

namespace
{
const std::string replacement = "\xEF\xBF\xBD";

struct Case
{
    std::string text;
    std::string literal;
    std::string readBack {}; // what a JSON reader gets back from the literal; empty: the text itself
    JsonStringForm form {};
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table {
        { "", "\"\"" },
        { "a\"b\\c/d", "\"a\\\"b\\\\c/d\"" },
        { "line\nfeed\rreturn\ttab", "\"line\\nfeed\\rreturn\\ttab\"" },
        { std::string ("\0\x01\b\f\x1f\x7f", 6), "\"\\u0000\\u0001\\u0008\\u000c\\u001f\x7f\"" },
        { "line\nfeed\rreturn\ttab", "\"line\\u000afeed\\u000dreturn\\u0009tab\"", "", { .shortEscapes = false } },
        { "\x7f\n", "\"\\u007f\\n\"", "", { .escapeDelete = true } },
        { "caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x8E\xB5", "\"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x8E\xB5\"" },
        // One U+FFFD for each byte that starts no sequence: a stray byte, a cut sequence, an
        // overlong form, a surrogate.
        { "a\xFF" "b", "\"a" + replacement + "b\"", "a" + replacement + "b" },
        { "cut\xC3", "\"cut" + replacement + "\"", "cut" + replacement },
        { "\xC0\xAF", "\"" + replacement + replacement + "\"", replacement + replacement },
        { "\xED\xA0\x80", "\"" + replacement + replacement + replacement + "\"", replacement + replacement + replacement },
    };
    return table;
}

std::string literalOf (const Case& c)
{
    std::string out;
    appendJsonString (out, c.text, c.form);
    return out;
}

std::string fromHex (const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char> (std::stoi (hex.substr (i, 2), nullptr, 16));
    return bytes;
}
} // namespace

TEST (JsonString, EscapesWhatJsonRequiresAndKeepsTheTextUtf8)
{
    for (const Case& c : cases())
        EXPECT_EQ (literalOf (c), c.literal) << c.text;
}

TEST (JsonString, PythonReadsTheTextBack)
{
    if (std::system ("python3 -c pass > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    std::string pattern = (std::filesystem::temp_directory_path() / "brimvale-json-XXXXXX").string();
    ASSERT_NE (mkdtemp (pattern.data()), nullptr);
    const std::filesystem::path folder = pattern, in = folder / "strings.json", out = folder / "strings.hex";
    {
        std::string array = "[";
        for (const Case& c : cases())
        {
            if (array.size() > 1)
                array += ',';
            appendJsonString (array, c.text, c.form);
        }
        std::ofstream (in, std::ios::binary) << array << "]";
    }
    // A strict reader: the file must be UTF-8, raw control characters in a string are refused, and
    // a lone surrogate could not be encoded back; each text comes back as the hex of its UTF-8.
    const std::string command = "python3 -c 'import json,sys; t=json.load(open(sys.argv[1],encoding=\"utf-8\")); "
                                "open(sys.argv[2],\"w\").write(\"\".join(s.encode(\"utf-8\").hex()+\"\\n\" for s in t))' '"
                                + in.string() + "' '" + out.string() + "'";
    EXPECT_EQ (std::system (command.c_str()), 0);
    std::ifstream hexFile (out);
    std::vector<std::string> read;
    for (std::string line; std::getline (hexFile, line);)
        read.push_back (fromHex (line));
    std::filesystem::remove_all (folder);

    ASSERT_EQ (read.size(), cases().size());
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        const Case& c = cases()[i];
        EXPECT_EQ (read[i], c.readBack.empty() ? c.text : c.readBack) << c.literal;
    }
}
