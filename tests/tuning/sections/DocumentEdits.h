#pragma once

#include "core/tuning/ConfigProblem.h"
#include "core/tuning/ConfigTree.h"
#include "core/tuning/TomlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the document binders' tests: reading snippets, editing one value of a
// document's text in place, and comparing problems.
namespace vantrel::session::config::testing
{
/** A problem as a case table writes it. */
struct Expected
{
    const char* name;
    const char* path;
    std::int32_t line;
    std::int32_t column;
};

/** The tree of a text that must read. */
inline Tree readTree (std::string_view text, std::int32_t documentId)
{
    auto result = TomlReader::readDocument (text, documentId);
    EXPECT_TRUE (result.ok()) << "error " << result.error.code << " at " << result.error.line << ":" << result.error.column;
    return result.ok() ? std::move (*result.tree) : Tree {};
}

/** text with the first occurrence of from replaced by to; a missing from fails the test. */
inline std::string edited (std::string_view text, std::string_view from, std::string_view to)
{
    std::string s (text);
    const auto at = s.find (from);
    EXPECT_NE (at, std::string::npos) << "no \"" << from << "\" to edit";
    if (at != std::string::npos)
        s.replace (at, from.size(), to);
    return s;
}

/** The text of a built-in document as the source tree holds it; nothing when it has none. */
inline std::optional<std::string> builtinText (std::string_view name)
{
    // The test documents sit three folders below the root; the built-in ones under core/tuning.
    std::string path = BRIMVALE_TEST_DOCUMENTS "/../../../core/tuning/documents/";
    path.append (name);
    path += ".toml";
    std::ifstream file (path, std::ios::binary);
    if (! file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

/** The value at a path of keys through tables; null where the path breaks. */
inline const Value* valueAt (const Tree& root, const std::vector<std::string_view>& keys)
{
    const Tree* table = &root;
    const Value* value = nullptr;
    for (const std::string_view key : keys)
    {
        if (table == nullptr)
            return nullptr;
        const Entry* entry = table->entry (key);
        if (entry == nullptr)
            return nullptr;
        value = &entry->value;
        table = value->kind == ValueKind::Table ? value->table.get() : nullptr;
    }
    return value;
}

/** The byte offset of a line and column (columns count UTF-8 characters); npos past the end. */
inline std::size_t offsetOf (std::string_view text, Position position)
{
    std::int32_t line = 1;
    std::int32_t column = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char> (text[i]);
        if (byte >= 0x80 && byte <= 0xBF)
            continue;
        if (line == position.line && column == position.column)
            return i;
        if (byte == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
    return std::string_view::npos;
}

/** text with the scalar or single-line array that starts at position replaced by replacement. */
inline std::string withValueAt (std::string_view text, Position position, std::string_view replacement)
{
    const std::size_t start = offsetOf (text, position);
    EXPECT_NE (start, std::string_view::npos) << "no value at " << position.line << ":" << position.column;
    if (start == std::string_view::npos)
        return std::string (text);
    std::size_t end = start;
    if (text[start] == '"')
    {
        end = start + 1;
        while (end < text.size() && text[end] != '"')
            end += text[end] == '\\' ? 2 : 1;
        end = std::min (end + 1, text.size());
    }
    else if (text[start] == '[')
        end = std::min (text.find (']', start) + 1, text.size());
    else
        end = text.find_first_of (",}] \t\r\n#", start);
    std::string s (text);
    s.replace (start, (end == std::string_view::npos ? text.size() : end) - start, replacement);
    return s;
}

/** Checks that problems are exactly the expected ones, in order. */
inline void expectProblems (const std::vector<Problem>& problems, const std::vector<Expected>& expected, std::string_view label)
{
    ASSERT_EQ (problems.size(), expected.size()) << label << (problems.empty() ? "" : ": first is " + problems[0].path + " " + problems[0].name);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_STREQ (problems[i].name, expected[i].name) << label;
        EXPECT_EQ (problems[i].path, expected[i].path) << label;
        EXPECT_EQ (problems[i].line, expected[i].line) << label << " " << problems[i].path;
        EXPECT_EQ (problems[i].column, expected[i].column) << label << " " << problems[i].path;
    }
}

/** The problems of one document. */
inline std::vector<Problem> problemsOf (const std::vector<Problem>& problems, std::uint8_t document)
{
    std::vector<Problem> mine;
    for (const Problem& p : problems)
        if (p.document == document)
            mine.push_back (p);
    return mine;
}
} // namespace vantrel::session::config::testing
