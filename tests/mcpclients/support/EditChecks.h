#pragma once

#include "mcpclients/ConfigFormat.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tamblet::mcpclients::testing
{
/** A configuration text and the bytes an edit of its entry may touch: `with` replaces the bytes
    from `from` up to `to` (an insertion when they are equal), `without` removes the entry's
    bytes from `removeFrom` up to `removeTo` and, beside them, only separators. */
struct EditCase
{
    std::string name;
    std::string text;
    std::size_t from = 0;
    std::size_t to = 0;
    /** The text holds the entry, whose bytes without removes. */
    bool hasEntry = false;
    std::size_t removeFrom = 0;
    std::size_t removeTo = 0;
    /** without (with (text)) gives the text back. */
    bool roundTrips = false;
    /** The command the entry names before the edit, when it has one. */
    std::string oldCommand;
};

inline std::size_t commonPrefix (std::string_view a, std::string_view b)
{
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

inline bool onlySeparators (std::string_view bytes, std::string_view separators)
{
    return bytes.find_first_not_of (separators) == std::string_view::npos;
}

/** Checks that `with` and `without` change only the case's span and that what they write reads
    back: the new entry is found with its command, writing it again changes nothing. */
inline void expectOnlyTheEntryEdited (const ConfigFormat& format, const EditCase& c, std::string_view command,
                                      std::string_view separators)
{
    SCOPED_TRACE (c.name);
    const std::string_view text = c.text;
    const auto before = format.find (text);
    ASSERT_EQ (before.problem, "");
    EXPECT_EQ (before.found, c.hasEntry);
    if (c.hasEntry)
    {
        EXPECT_EQ (before.command, c.oldCommand);
    }

    const auto edited = format.with (text, command);
    const auto kept = text.size() - c.to;
    ASSERT_GE (edited.size(), c.from + kept);
    EXPECT_EQ (std::string_view (edited).substr (0, c.from), text.substr (0, c.from));
    EXPECT_EQ (std::string_view (edited).substr (edited.size() - kept), text.substr (c.to));

    const auto after = format.find (edited);
    EXPECT_EQ (after.problem, "");
    EXPECT_TRUE (after.found);
    EXPECT_EQ (after.command, command);
    EXPECT_EQ (format.with (edited, command), edited);
    if (c.roundTrips)
    {
        EXPECT_EQ (format.without (edited), text);
    }

    if (c.hasEntry)
    {
        const auto removed = format.without (text);
        ASSERT_LT (removed.size(), text.size());
        const auto cut = text.size() - removed.size();
        const auto at = std::min (commonPrefix (text, removed), c.removeFrom);
        EXPECT_EQ (removed, std::string (text.substr (0, at)) + std::string (text.substr (at + cut)));
        EXPECT_GE (at + cut, c.removeTo);
        EXPECT_TRUE (onlySeparators (text.substr (at, c.removeFrom - at), separators));
        if (at + cut >= c.removeTo)
        {
            EXPECT_TRUE (onlySeparators (text.substr (c.removeTo, at + cut - c.removeTo), separators));
        }
        EXPECT_FALSE (format.find (removed).found);
    }
}

/** Cases for Python's own readers, written into a folder of their own and checked in one run of
    the script beside this test. */
class PythonEntryCheck
{
public:
    PythonEntryCheck (std::string caseFolder, std::string formatName)
        : folder (std::filesystem::path (BRIMVALE_PYTHON_WORK) / caseFolder), format (std::move (formatName))
    {
        std::filesystem::remove_all (folder);
        std::filesystem::create_directories (folder);
    }

    /** Adds the input, the output of with and the command the entry must name. */
    void add (std::string_view input, std::string_view output, std::string_view command)
    {
        const auto base = folder / std::to_string (count++);
        write (base.string() + ".format", format);
        write (base.string() + ".in", input);
        write (base.string() + ".out", output);
        write (base.string() + ".command", command);
    }

    /** Runs the script over every case added. */
    void expectAllRead() const
    {
        const std::string line = std::string ("\"") + BRIMVALE_PYTHON + "\" \"" + BRIMVALE_ENTRY_CHECK + "\" \""
                               + folder.string() + "\"";
        EXPECT_EQ (std::system (line.c_str()), 0) << line;
    }

private:
    static void write (const std::string& path, std::string_view bytes)
    {
        std::ofstream out (path, std::ios::binary);
        out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    }

    std::filesystem::path folder;
    std::string format;
    int count = 0;
};
} // namespace tamblet::mcpclients::testing
