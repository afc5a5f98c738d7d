#pragma once

#include "BuiltinTuningEdits.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// Helpers of the section tests whose cases pin each problem's kind, reason, path and line in the
// built-in tuning text: key-path edits as BuiltinTuningEdits makes them, plus plain text edits
// for what a key path cannot reach (a key added to a table, a header renamed).
namespace vantrel::session::config::testing
{
/** The first occurrence of from in the text replaced by to. */
struct TextEdit
{
    std::string from;
    std::string to;
};

/** A problem as these cases write it: "Kind path @line", with "Refused/Reason" for a refusal. */
inline std::string lineOf (const Problem& p)
{
    std::string text = problemName (p.kind, RefusalReason::None);
    if (p.kind == ProblemKind::Refused)
        text += std::string ("/") + p.name;
    return text + " " + p.path + " @" + std::to_string (p.line);
}

/** The tuning's problems under the given root keys, as lineOf writes them. */
inline std::vector<std::string> problemLinesUnder (const Loaded& loaded, const std::vector<std::string_view>& keys)
{
    std::vector<std::string> lines;
    for (const Problem& p : loaded.problems)
    {
        if (p.document != static_cast<std::uint8_t> (DocumentNumber::tuning))
            continue;
        for (const std::string_view key : keys)
            if (isUnderKey (p.path, key))
            {
                lines.push_back (lineOf (p));
                break;
            }
    }
    return lines;
}

/** The built-in tuning with the key-path edits made, then the text edits. */
inline std::string tuningWith (const std::vector<TuningEdit>& edits, const std::vector<TextEdit>& textEdits)
{
    std::string text = tuningWith (edits);
    for (const TextEdit& edit : textEdits)
        text = edited (text, edit.from, edit.to);
    return text;
}

/** One case: edits to the built-in tuning and the problems they must give, in order. */
struct LineCase
{
    const char* name;
    std::vector<TuningEdit> edits;
    std::vector<std::string> expected;
    std::vector<TextEdit> textEdits = {};
};

/** Binds every case beside the built-in targets and checks its problems under keys. */
inline void expectLineCases (const std::vector<LineCase>& cases, const std::vector<std::string_view>& keys)
{
    for (const LineCase& c : cases)
        EXPECT_EQ (problemLinesUnder (bindTuningText (tuningWith (c.edits, c.textEdits)), keys), c.expected) << c.name;
}
} // namespace vantrel::session::config::testing
