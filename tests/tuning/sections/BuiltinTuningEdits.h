#pragma once

#include "core/tuning/sections/LoadedDocuments.h"
#include "DocumentEdits.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Helpers of the section tests that edit the built-in tuning text itself: a value found by its key
// path is replaced or its line dropped, the text is bound beside the built-in targets document,
// and the problems under the sections a test watches are written as short texts.
namespace vantrel::session::config::testing
{
/** One change to the built-in tuning: the value at a key path replaced, or (no value) its line
    dropped. */
struct TuningEdit
{
    std::vector<std::string_view> keys;
    std::optional<std::string> value;
};

/** text with the value at position replaced: an inline table through its closing brace, any
    other value as withValueAt finds its end. */
inline std::string replacedAt (std::string_view text, Position position, std::string_view replacement)
{
    const std::size_t start = offsetOf (text, position);
    if (start == std::string_view::npos || text[start] != '{')
        return withValueAt (text, position, replacement);
    std::size_t end = start;
    for (int depth = 0; end < text.size(); ++end)
        if (text[end] == '{')
            ++depth;
        else if (text[end] == '}' && --depth == 0)
            break;
    std::string s (text);
    s.replace (start, std::min (end + 1, text.size()) - start, replacement);
    return s;
}

/** The built-in tuning text with the edits made in order; empty when the build has no text. */
inline std::string tuningWith (const std::vector<TuningEdit>& edits = {})
{
    const std::optional<std::string> builtin = builtinText ("tuning");
    EXPECT_TRUE (builtin.has_value()) << "the source tree holds no tuning.toml";
    std::string text = builtin.value_or (std::string {});
    for (const TuningEdit& edit : edits)
    {
        const Tree tree = readTree (text, tuningDocumentId);
        const Value* value = valueAt (tree, edit.keys);
        EXPECT_NE (value, nullptr) << "no value at " << ::testing::PrintToString (edit.keys);
        if (value == nullptr)
            continue;
        if (edit.value)
        {
            text = replacedAt (text, value->position, *edit.value);
            continue;
        }
        const std::size_t start = offsetOf (text, { value->position.line, 1, value->position.document });
        const std::size_t end = text.find ('\n', start);
        text.erase (start, end == std::string::npos ? std::string::npos : end + 1 - start);
    }
    return text;
}

/** Which targets document the tuning is bound beside. */
enum class TargetsBeside { builtin, none, withoutRows };

/** A tuning text bound as loading binds it, beside the built-in targets document, none (so target
    names go unchecked) or a targets document without rows. */
inline Loaded bindTuningText (std::string_view text, TargetsBeside beside = TargetsBeside::builtin)
{
    const Tree tuning = readTree (text, tuningDocumentId);
    Tree targets;
    if (beside == TargetsBeside::builtin)
        targets = readTree (builtinText ("targets").value_or (std::string {}), targetsDocumentId);
    return bind (beside == TargetsBeside::none ? nullptr : &targets, &tuning, nullptr);
}

/** True when path is key itself or lies below it. */
inline bool isUnderKey (std::string_view path, std::string_view key)
{
    return path.substr (0, key.size()) == key && (path.size() == key.size() || path[key.size()] == '.' || path[key.size()] == '[');
}

/** The tuning's problems under the given root keys, each as its name, a space and its path. */
inline std::vector<std::string> tuningProblemsUnder (const Loaded& loaded, const std::vector<std::string_view>& keys)
{
    std::vector<std::string> texts;
    for (const Problem& p : loaded.problems)
    {
        if (p.document != static_cast<std::uint8_t> (DocumentNumber::tuning))
            continue;
        for (const std::string_view key : keys)
            if (isUnderKey (p.path, key))
            {
                texts.push_back (std::string (p.name) + " " + p.path);
                break;
            }
    }
    return texts;
}

/** One case of a mutation table: edits to the built-in tuning and the problems they must give. */
struct TuningCase
{
    const char* name;
    std::vector<TuningEdit> edits;
    std::vector<std::string> expected;
};

/** Binds every case beside the built-in targets and checks its problems under keys. */
inline void expectTuningCases (const std::vector<TuningCase>& cases, const std::vector<std::string_view>& keys)
{
    for (const TuningCase& c : cases)
        EXPECT_EQ (tuningProblemsUnder (bindTuningText (tuningWith (c.edits)), keys), c.expected) << c.name;
}
} // namespace vantrel::session::config::testing
