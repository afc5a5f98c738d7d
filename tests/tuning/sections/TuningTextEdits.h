#pragma once

#include "core/tuning/Binder.h"
#include "core/tuning/ConfigProblem.h"
#include "core/tuning/sections/TuningBinder.h"
#include "core/tuning/TomlReader.h"
#include "DocumentEdits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Helpers of the section tests that mutate the built-in tuning text itself: one line of a table
// set, added or removed (or a whole table removed), the text bound as the loader binds it, and
// the problems under one section written as short texts.
namespace vantrel::session::config::tuningedits
{
/** A change to the built-in text, by table header ("landing.max") and key: the key's value set
    (the line added after the header when the key is absent), the key's line removed when value is
    empty, or the whole table removed when the key is empty too. */
struct LineEdit
{
    std::string table;
    std::string key;
    std::optional<std::string> value;
};

/** Sets table.key to value. */
inline LineEdit set (std::string table, std::string key, std::string value)
{
    return { std::move (table), std::move (key), std::move (value) };
}

/** Removes the key's line, or the whole table when key is empty. */
inline LineEdit drop (std::string table, std::string key = {})
{
    return { std::move (table), std::move (key), std::nullopt };
}

namespace detail
{
inline std::size_t lineEnd (const std::string& text, std::size_t at)
{
    const std::size_t end = text.find ('\n', at);
    return end == std::string::npos ? text.size() : end + 1;
}

// The byte range of a table's body: from the line after its header up to the next header.
inline bool tableBody (const std::string& text, std::string_view table, std::size_t& header, std::size_t& begin, std::size_t& end)
{
    const std::string line = "\n[" + std::string (table) + "]\n";
    const std::size_t at = text.find (line);
    if (at == std::string::npos)
        return false;
    header = at + 1;
    begin = at + line.size();
    end = text.find ("\n[", begin);
    end = end == std::string::npos ? text.size() : end + 1;
    return true;
}
} // namespace detail

/** text with one edit made; an edit whose table or key is not there fails the test. */
inline std::string applied (std::string text, const LineEdit& edit)
{
    std::size_t header = 0, begin = 0, end = 0;
    if (! detail::tableBody (text, edit.table, header, begin, end))
    {
        ADD_FAILURE() << "no table [" << edit.table << "] to edit";
        return text;
    }
    if (edit.key.empty())
    {
        text.erase (header, end - header);
        return text;
    }
    const std::string start = edit.key + " = ";
    std::size_t line = begin;
    while (line < end && text.compare (line, start.size(), start) != 0)
        line = detail::lineEnd (text, line);
    if (line >= end)
    {
        if (edit.value)
            text.insert (begin, start + *edit.value + "\n");
        else
            ADD_FAILURE() << "no key " << edit.key << " in [" << edit.table << "] to remove";
        return text;
    }
    const std::size_t next = detail::lineEnd (text, line);
    if (edit.value)
        text.replace (line, next - line, start + *edit.value + "\n");
    else
        text.erase (line, next - line);
    return text;
}

/** The built-in tuning text with the edits made, in order. */
inline std::string editedTuning (const std::vector<LineEdit>& edits)
{
    const std::optional<std::string> text = config::testing::builtinText ("tuning");
    EXPECT_TRUE (text.has_value()) << "the source tree holds no tuning document";
    std::string s = text.value_or (std::string {});
    for (const LineEdit& edit : edits)
        s = applied (std::move (s), edit);
    return s;
}

/** A tuning text bound as the loader binds it. */
struct BoundText
{
    Tree tree;
    TuningSections tuning;
    std::vector<BinderProblem> problems;
};

inline BoundText bindTuningText (std::string_view text)
{
    BoundText bound;
    bound.tree = config::testing::readTree (text, 2);
    Binder root (bound.tree, bound.problems, "");
    bindTuning (bound.problems, root, bound.tuning, nullptr);
    root.finish();
    return bound;
}

/** True when path is the key or lies below it. */
inline bool isUnder (std::string_view path, std::string_view key)
{
    return path.substr (0, key.size()) == key && (path.size() == key.size() || path[key.size()] == '.' || path[key.size()] == '[');
}

/** The problems under a root key, each as its public name, a space and its path. */
inline std::vector<std::string> problemsUnder (const std::vector<BinderProblem>& problems, std::string_view key)
{
    std::vector<std::string> texts;
    for (const BinderProblem& p : problems)
        if (isUnder (p.path, key))
            texts.push_back (std::string (problemName (publicKindOf (p.kind), static_cast<RefusalReason> (p.reason))) + " " + p.path);
    return texts;
}

/** One case: edits to the built-in text and the problems they give under the section, in order. */
struct SectionCase
{
    const char* name;
    std::vector<LineEdit> edits;
    std::vector<std::string> expected;
};

/** Binds every case and checks the problems under section. */
inline void expectSectionCases (std::string_view section, const std::vector<SectionCase>& cases)
{
    for (const SectionCase& c : cases)
        EXPECT_EQ (problemsUnder (bindTuningText (editedTuning (c.edits)).problems, section), c.expected) << c.name;
}
} // namespace vantrel::session::config::tuningedits
