/*
 * Checks how parsed documents are bound and how the problems found on the way are reported. Small
 * texts go through the reader into trees, bind turns up to three trees into one result, and
 * collectProblems converts a binder's findings into problems with document number, name and
 * position. The last test uses the documents built into the program, so what it asserts depends on
 * which of them are present.
 */
#include "EngineTuning.h"
#include "Loaded.h"
#include "TomlReader.h"

#include <gtest/gtest.h>

using namespace vantrel::session;
using namespace vantrel::session::config;

namespace
{
// An ASSERT cannot be used in a function that returns a value, so a refused text is recorded as a
// failure and an empty tree is returned for the test to go on with.
Tree read (std::string_view text, std::int32_t id)
{
    auto result = TomlReader::readDocument (text, id);
    EXPECT_TRUE (result.tree) << result.error.code << " at " << result.error.line << ":" << result.error.column;
    return result.tree ? std::move (*result.tree) : Tree {};
}
} // namespace

TEST (Loaded, BindsWhatIsGivenAndGroupsProblemsByDocument)
{
    const auto targets = read ("default = \"x\"\n", targetsDocumentId);
    const auto tuning = read ("\n  stray = 1\n", tuningDocumentId);
    const auto bands = read ("[extra]\n", bandsDocumentId);
    const auto loaded = bind (&targets, &tuning, &bands);
    EXPECT_FALSE (loaded.bound());
    // Keys that no section binder reads are unknown; tuning's come first, then targets', then bands'.
    ASSERT_EQ (loaded.problems.size(), 3u);
    const struct
    {
        std::uint8_t document;
        const char* path;
        std::int32_t line, column;
    } expected[] = { { 1, "stray", 2, 3 }, { 0, "default", 1, 1 }, { 2, "extra", 1, 2 } };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& p = loaded.problems[i];
        EXPECT_EQ (p.document, expected[i].document) << i;
        EXPECT_EQ (p.kind, ProblemKind::UnknownKey);
        EXPECT_STREQ (p.name, "UnknownKey");
        EXPECT_EQ (p.path, expected[i].path);
        EXPECT_EQ (p.line, expected[i].line);
        EXPECT_EQ (p.column, expected[i].column);
    }
    EXPECT_TRUE (bind (nullptr, nullptr, nullptr).bound()) << "absent documents are skipped";
}

TEST (Loaded, CollectProblemsConvertsKindsAndNames)
{
    // The positions name document 2, yet the results must carry 1, the number passed to
    // collectProblems. A refusal takes its name from its reason, here NotOnStep with number 7;
    // with reason 0 it keeps the plain name Refused.
    const std::vector<BinderProblem> found = {
        { BinderProblemKind::Missing, "a", { 3, 4, 2 }, 0 },
        { BinderProblemKind::Refused, "b.c", { 5, 6, 2 }, static_cast<std::int32_t> (RefusalReason::NotOnStep) },
        { BinderProblemKind::Refused, "d", { 1, 1, 2 }, 0 },
        { BinderProblemKind::WrongType, "e", { 1, 1, 2 }, 9 },
    };
    std::vector<Problem> out;
    collectProblems (found, DocumentNumber::tuning, out);
    ASSERT_EQ (out.size(), 4u);
    EXPECT_EQ (out[0].kind, ProblemKind::Missing);
    EXPECT_STREQ (out[1].name, "NotOnStep");
    EXPECT_EQ (out[1].reason, 7);
    EXPECT_EQ (out[1].line, 5);
    EXPECT_EQ (out[1].column, 6);
    EXPECT_STREQ (out[2].name, "Refused");
    EXPECT_EQ (out[3].reason, 0) << "a reason counts only on a refusal";
    EXPECT_EQ (out[3].document, 1);
}

TEST (LoadedDeathTest, UnknownRefusalReasonIsAnInternalFault)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // 15 belongs to no refusal reason. Unlike 0, which has a fallback name, it stops the program.
    const std::vector<BinderProblem> found = { { BinderProblemKind::Refused, "x", {}, 15 } };
    std::vector<Problem> out;
    EXPECT_DEATH (collectProblems (found, DocumentNumber::bands, out), "");
}

TEST (Loaded, LoadBindsTheDocumentsThisBuildHolds)
{
    const auto loaded = load();
    const auto* tuning = engineTuning();
    ASSERT_NE (tuning, nullptr);
    EXPECT_EQ (tuning, engineTuning()) << "one constant record";
    // The record exists even without a targets document; its targets section is then marked as not
    // valid.
    if (builtinDocument (BuiltinDocument::targets) == nullptr)
    {
        EXPECT_FALSE (tuning->targets.valid);
    }
    // With none of the three documents there is nothing to find a problem in, as with three null
    // pointers to bind. If any is present, this test does not check whether it binds.
    if (builtinDocument (BuiltinDocument::targets) == nullptr && builtinDocument (BuiltinDocument::tuning) == nullptr
        && builtinDocument (BuiltinDocument::bands) == nullptr)
    {
        EXPECT_TRUE (loaded.bound());
    }
}
