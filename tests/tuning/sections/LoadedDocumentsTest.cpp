/*
 * Binds small hand-written documents and checks the problem list that comes out: how it is grouped
 * by document, how it is ordered inside a group and what the fields of a problem hold. One level
 * down, ready-made binder problems go straight into collectProblems, the step that turns kinds and
 * reason numbers into names. The final test uses the documents built into the binary, so what it
 * expects depends on which of them are there.
 */
#include "core/tuning/sections/BuiltinDocuments.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/TomlReader.h"
#include "core/tuning/sections/LoadedDocuments.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

using namespace vantrel::session;
using namespace vantrel::session::config;

namespace
{
// A text that does not parse fails the test but still yields an empty tree, so the caller goes on
// without touching an empty result.
Tree read (std::string_view text, std::int32_t id)
{
    auto result = TomlReader::readDocument (text, id);
    EXPECT_TRUE (result.tree) << result.error.code << " at " << result.error.line << ":" << result.error.column;
    return result.tree ? std::move (*result.tree) : Tree {};
}
} // namespace

TEST (Loaded, BindsWhatIsGivenAndGroupsProblemsByDocument)
{
    const auto targets = read ("stray = 1\n", targetsDocumentId);
    // The blank line and the indent put this key at 2:3, which keeps its position apart from the
    // 1:1 of the targets' key.
    const auto tuning = read ("\n  stray = 1\n", tuningDocumentId);
    const auto bands = read ("[extra]\n", bandsDocumentId);
    const auto loaded = bind (&targets, &tuning, &bands);
    EXPECT_FALSE (loaded.bound());

    // Tuning's problems come first, then the targets', then the bands', each group unbroken.
    const std::uint8_t groups[] = { 1, 0, 2 };
    std::size_t group = 0;
    for (const auto& p : loaded.problems)
    {
        // The cursor moves forward only and steps over documents without problems. For documents
        // 1, 0, 1 it would stand at 0, then 1, then run on to 3 looking for another 1, and the
        // assertion fails.
        while (group < std::size (groups) && p.document != groups[group])
            ++group;
        ASSERT_LT (group, std::size (groups)) << "problem " << p.path << " of document " << int (p.document) << " out of its group";
    }

    // Every document reports what it lacks, then the keys no binder reads.
    const auto firstOf = [&loaded] (std::uint8_t document) -> const Problem* {
        for (const auto& p : loaded.problems)
            if (p.document == document)
                return &p;
        return nullptr;
    };
    for (const auto& [document, path] : { std::pair<std::uint8_t, const char*> { 0, "edit" }, { 2, "bands" } })
    {
        const Problem* first = firstOf (document);
        ASSERT_NE (first, nullptr) << int (document);
        EXPECT_EQ (first->kind, ProblemKind::Missing);
        EXPECT_EQ (first->path, path);
    }
    std::vector<Problem> unknown;
    for (const auto& p : loaded.problems)
        if (p.kind == ProblemKind::UnknownKey)
            unknown.push_back (p);
    ASSERT_EQ (unknown.size(), 3u);
    const struct
    {
        // A table's position is that of its name inside the header, hence column 2 for [extra].
        std::uint8_t document;
        const char* path;
        std::int32_t line, column;
    } expected[] = { { 1, "stray", 2, 3 }, { 0, "stray", 1, 1 }, { 2, "extra", 1, 2 } };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& p = unknown[i];
        EXPECT_EQ (p.document, expected[i].document) << i;
        EXPECT_STREQ (p.name, "UnknownKey");
        EXPECT_EQ (p.path, expected[i].path);
        EXPECT_EQ (p.line, expected[i].line);
        EXPECT_EQ (p.column, expected[i].column);
    }
    EXPECT_TRUE (bind (nullptr, nullptr, nullptr).bound()) << "absent documents are skipped";
}

TEST (Loaded, CollectProblemsConvertsKindsAndNames)
{
    // The positions all end in 2, yet the results carry document 1: the number passed to
    // collectProblems decides.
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
    EXPECT_EQ (out[1].reason, RefusalReason::NotOnStep);
    EXPECT_EQ (out[1].line, 5);
    EXPECT_EQ (out[1].column, 6);
    // A refusal with reason 0 has no reason to name, so the name of its kind is used.
    EXPECT_STREQ (out[2].name, "Refused");
    EXPECT_EQ (out[3].reason, RefusalReason::None) << "a reason counts only on a refusal";
    EXPECT_EQ (out[3].document, 1);
}

TEST (LoadedDeathTest, UnknownRefusalReasonIsAnInternalFault)
{
    // The threadsafe style starts the test binary anew for the dying child, which avoids forking a
    // process that may already have threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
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
    // A build without a targets document still has a tuning record; its targets are just not
    // marked valid.
    if (builtinDocument (BuiltinDocument::targets) == nullptr)
    {
        EXPECT_FALSE (tuning->targets.valid);
    }
    if (builtinDocument (BuiltinDocument::targets) == nullptr && builtinDocument (BuiltinDocument::tuning) == nullptr
        && builtinDocument (BuiltinDocument::bands) == nullptr)
    {
        EXPECT_TRUE (loaded.bound());
    }
}
