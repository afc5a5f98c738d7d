/*
 * Edits the blindTest section of the built-in tuning text, binds the result beside a chosen
 * targets document and compares the problems found under that section. Most cases compare a
 * problem's name and path; the last test also compares a position and the values left in the
 * tuning. Because the starting point is the built-in text, a change to its blindTest values must
 * be matched in the first test.
 */
#include "BuiltinTuningEdits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel::session;
using namespace vantrel::session::config;
using namespace vantrel::session::config::testing;

namespace
{
// Sets a key directly under blindTest; deeper keys and dropped lines need a TuningEdit written
// out. The value is document text, so strings bring their own quotes. The key is only viewed, so
// its characters must outlive the edit, as literals do.
TuningEdit blind (std::string_view key, std::string value) { return { { "blindTest", key }, std::move (value) }; }

// Limits the comparison to this section, so problems elsewhere in the tuning do not count.
const std::vector<std::string_view> blindTest { "blindTest" };

std::vector<std::string> problemsBeside (TargetsBeside beside, std::string targets)
{
    return tuningProblemsUnder (bindTuningText (tuningWith ({ blind ("targets", std::move (targets)) }), beside), blindTest);
}
} // namespace

TEST (BlindTestSection, BuiltinValuesBind)
{
    const Loaded loaded = bindTuningText (tuningWith());
    EXPECT_TRUE (tuningProblemsUnder (loaded, blindTest).empty()) << ::testing::PrintToString (tuningProblemsUnder (loaded, blindTest));
    const BlindTestTuning& b = loaded.tuning.blindTest;
    EXPECT_EQ (b.targets, (std::vector<std::string> { "allStreaming", "cdDynamic" }));
    EXPECT_EQ (b.fragmentSeconds, 20.0);
    EXPECT_EQ (b.repeats, 2);
    EXPECT_EQ (b.matchToleranceLu, 0.1);
    EXPECT_EQ (b.listened.minSwitches, 2);
}

TEST (BlindTestSection, KeysAndLimits)
{
    // Expected lists are compared in order. In the strangers case "nowhere" at index 1 appears
    // twice, once as a stranger and once as the repeat of index 0, while "cdDynamic" at 4 is only
    // a repeat of 2. A list of numbers stops at its first element, so [1, 2] gives one problem.
    // Without the listened table only the table is reported, but an empty one reports the key
    // absent from it. Dropping a value removes one source line, so listened has to stay on a
    // single line.
    expectTuningCases (
        {
            { "repeated target", { blind ("targets", "[\"allStreaming\", \"allStreaming\"]") }, { "Duplicate blindTest.targets[1]" } },
            { "not a target", { blind ("targets", "[\"nowhere\", \"cdDynamic\"]") }, { "NotATarget blindTest.targets[0]" } },
            // Keys are compared byte for byte.
            { "target in other case", { blind ("targets", "[\"AllStreaming\"]") }, { "NotATarget blindTest.targets[0]" } },
            // Every stranger first, in order, then every repeat.
            { "strangers and repeats", { blind ("targets", "[\"nowhere\", \"nowhere\", \"cdDynamic\", \"elsewhere\", \"cdDynamic\"]") },
              { "NotATarget blindTest.targets[0]", "NotATarget blindTest.targets[1]", "NotATarget blindTest.targets[3]",
                "Duplicate blindTest.targets[1]", "Duplicate blindTest.targets[4]" } },
            { "no targets", { blind ("targets", "[]") }, {} },
            { "numbers", { blind ("targets", "[1, 2]") }, { "WrongType blindTest.targets[0]" } },
            { "a word", { blind ("targets", "\"allStreaming\"") }, { "WrongType blindTest.targets" } },
            { "no repeats", { blind ("repeats", "0") }, { "OutOfRange blindTest.repeats" } },
            { "most repeats", { blind ("repeats", "100") }, {} },
            { "repeats as a decimal", { blind ("repeats", "2.0") }, { "WrongType blindTest.repeats" } },
            { "shortest fragment", { blind ("fragmentSeconds", "1") }, {} },
            { "fragment under a second", { blind ("fragmentSeconds", "0.5") }, { "OutOfRange blindTest.fragmentSeconds" } },
            { "fragment past ten minutes", { blind ("fragmentSeconds", "601") }, { "OutOfRange blindTest.fragmentSeconds" } },
            { "finest tolerance", { blind ("matchToleranceLu", "0.001") }, {} },
            { "tolerance too fine", { blind ("matchToleranceLu", "0.0009") }, { "OutOfRange blindTest.matchToleranceLu" } },
            { "tolerance too coarse", { blind ("matchToleranceLu", "3.001") }, { "OutOfRange blindTest.matchToleranceLu" } },
            { "no listened table", { { { "blindTest", "listened" }, std::nullopt } }, { "Missing blindTest.listened" } },
            { "listened not a table", { blind ("listened", "2") }, { "WrongType blindTest.listened" } },
            { "empty listened table", { blind ("listened", "{}") }, { "Missing blindTest.listened.minSwitches" } },
            { "too many switches", { { { "blindTest", "listened", "minSwitches" }, "101" } }, { "OutOfRange blindTest.listened.minSwitches" } },
            { "no switches needed", { { { "blindTest", "listened", "minSwitches" }, "0" } }, {} },
            { "listened with more", { blind ("listened", "{ minSwitches = 2, extra = 1 }") }, { "UnknownKey blindTest.listened.extra" } },
        },
        blindTest);
}

TEST (BlindTestSection, TargetNamesAreCheckedOnlyAgainstAGivenTargetsDocument)
{
    // Without a targets document names go unchecked, though repeats are still refused.
    EXPECT_TRUE (problemsBeside (TargetsBeside::none, "[\"nowhere\", \"cdDynamic\"]").empty());
    // The second "nowhere" repeats the first, which needs no targets document to detect.
    EXPECT_EQ (problemsBeside (TargetsBeside::none, "[\"nowhere\", \"nowhere\"]"), (std::vector<std::string> { "Duplicate blindTest.targets[1]" }));
    // A targets document without rows knows no target at all.
    EXPECT_EQ (problemsBeside (TargetsBeside::withoutRows, "[\"allStreaming\", \"cdDynamic\"]"),
               (std::vector<std::string> { "NotATarget blindTest.targets[0]", "NotATarget blindTest.targets[1]" }));
}

TEST (BlindTestSection, RefusedNamesStayAndAMistypedListIsLeft)
{
    // "nowhere" is a stranger and the second "cdDynamic" a repeat, yet all three names reach the
    // tuning. Code that reads the list has to consult the problems to know whether it was
    // accepted.
    const Loaded refused = bindTuningText (tuningWith ({ blind ("targets", "[\"nowhere\", \"cdDynamic\", \"cdDynamic\"]") }));
    EXPECT_EQ (refused.tuning.blindTest.targets, (std::vector<std::string> { "nowhere", "cdDynamic", "cdDynamic" }));

    const std::string text = tuningWith ({ blind ("targets", "[1, 2]") });
    const Loaded mistyped = bindTuningText (text);
    // Unlike a refused name, an element of the wrong type keeps the whole list from being stored,
    // so it is still empty as it began.
    EXPECT_TRUE (mistyped.tuning.blindTest.targets.empty());
    const Tree tree = readTree (text, tuningDocumentId);
    // Finds the expected position by parsing the same edited text, so the test does not depend on
    // where the built-in document places the list.
    const Position first = valueAt (tree, { "blindTest", "targets" })->array[0].position;
    std::vector<Problem> mine;
    // Filters by document and section by hand, because tuningProblemsUnder returns texts without
    // the line and column needed below.
    for (const Problem& p : problemsOf (mistyped.problems, static_cast<std::uint8_t> (DocumentNumber::tuning)))
        if (isUnderKey (p.path, "blindTest"))
            mine.push_back (p);
    expectProblems (mine, { { "WrongType", "blindTest.targets[0]", first.line, first.column } }, "mistyped element");
}
