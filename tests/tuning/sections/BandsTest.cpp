/*
 * Binds a bands document, edited or whole, and checks the knob shapes that reach the tuning and
 * the problems reported, down to line and column. The Bands tests start from the fixed text below,
 * change it by substring replacement and bind it with no other document beside it. The
 * BuiltinBands tests start from the built-in text and are skipped when the build holds none. One
 * table of expected shapes serves both sources, so new built-in values have to be carried into
 * that table and the fixed text together.
 */
#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/BandsBinder.h"
#include "core/tuning/sections/BuiltinDocuments.h"
#include "core/tuning/sections/LoadedDocuments.h"
#include "DocumentEdits.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace vantrel::session;
using namespace vantrel::session::config;
using namespace vantrel::session::config::testing;

namespace
{
constexpr std::string_view document = R"([bands]
tilt = { type = "tilt", hz = 1000 }
low = { type = "lowShelf", hz = 80, q = 0.6 }
body = { type = "bell", hz = 160, q = 0.7 }
mud = { type = "bell", hz = 300, q = 0.8 }
forward = { type = "bell", hz = 3000, q = 0.7 }
brightness = { type = "highShelf", hz = 8000, q = 0.6 }
air = { type = "highShelf", hz = 12000, q = 0.6 }
)";

constexpr std::uint8_t bell = 0;
constexpr std::uint8_t highShelf = 1;

// The bands document alone, bound the way the built-in documents are.
Loaded bindText (std::string_view text)
{
    const Tree tree = readTree (text, bandsDocumentId);
    // The arguments are the targets, tuning and bands documents in that order; null means the
    // document is absent.
    return bind (nullptr, nullptr, &tree);
}

struct Shape
{
    const char* knob;
    // Reaches the knob inside a given tuning. A function is needed because tilt and low sit
    // directly in the tuning while the other five sit under its bands member. The pointer is valid
    // only as long as that tuning.
    const EqKnobTuning* (*of) (const TuningSections&);
    std::uint8_t shape;
    double hz;
    // 0 for tilt, whose table has no q: adding one is an UnknownKey problem.
    double q;
};

// The seven knobs as the bands document above and the built-in one shape them.
const Shape shapes[] = {
    { "tilt", [] (const TuningSections& t) { return &t.tilt; }, 0, 1000, 0 },
    { "low", [] (const TuningSections& t) { return &t.low; }, 0, 80, 0.6 },
    { "body", [] (const TuningSections& t) { return &t.bands.body; }, bell, 160, 0.7 },
    { "mud", [] (const TuningSections& t) { return &t.bands.mud; }, bell, 300, 0.8 },
    { "forward", [] (const TuningSections& t) { return &t.bands.forward; }, bell, 3000, 0.7 },
    { "brightness", [] (const TuningSections& t) { return &t.bands.brightness; }, highShelf, 8000, 0.6 },
    { "air", [] (const TuningSections& t) { return &t.bands.air; }, highShelf, 12000, 0.6 },
};

void expectShapes (const TuningSections& tuning, std::string_view label)
{
    for (const Shape& s : shapes)
    {
        const EqKnobTuning& knob = *s.of (tuning);
        EXPECT_EQ (knob.shape, s.shape) << label << " " << s.knob;
        // EXPECT_EQ compares doubles exactly, so a value narrowed on the way would fail: 0.7
        // passed through a float comes back as about 0.69999999.
        EXPECT_EQ (knob.hz, s.hz) << label << " " << s.knob;
        EXPECT_EQ (knob.q, s.q) << label << " " << s.knob;
    }
}

struct EditCase
{
    std::string text;
    Expected expected;
};
} // namespace

TEST (Bands, WritesEachKnobsShapeIntoTheTuning)
{
    const Loaded loaded = bindText (document);
    expectProblems (loaded.problems, {}, "the test document");
    expectShapes (loaded.tuning, "the test document");
    // The bands document has no key for band or domain, and no tuning document is bound here, so
    // both must still hold their starting zeros.
    EXPECT_EQ (loaded.tuning.tilt.band, 0) << "the tuning's own fields are left alone";
    EXPECT_EQ (loaded.tuning.low.domain, (std::array<double, 2> { 0.0, 0.0 }));
}

TEST (Bands, AcceptsTheEdgesOfTheBounds)
{
    // Both ranges include their ends: 20 to 20000 for hz and 0.1 to 10 for q. The inner edit puts
    // body at the lower ends, the outer one puts air at the upper ends. The air edit names hz as
    // well because q = 0.6 occurs on three lines.
    const Loaded loaded = bindText (edited (edited (document, "hz = 160, q = 0.7", "hz = 20, q = 0.1"), "hz = 12000, q = 0.6", "hz = 20000, q = 10"));
    expectProblems (loaded.problems, {}, "edges");
    EXPECT_EQ (loaded.tuning.bands.body.hz, 20.0);
    EXPECT_EQ (loaded.tuning.bands.body.q, 0.1);
    EXPECT_EQ (loaded.tuning.bands.air.hz, 20000.0);
    EXPECT_EQ (loaded.tuning.bands.air.q, 10.0);
}

TEST (Bands, ReportsTheExactProblem)
{
    // Each edit breaks one thing and expects one problem. A bad value is reported where the value
    // starts, an unknown key where the key starts: in the tilt line with a q added, 1000 begins at
    // column 30 and q at column 36. Allowed types differ by knob, so "lowShelf" is fine for low
    // but refused for mud, and names are case-sensitive. Numbers lie just outside the range, such
    // as 19.9 below 20.
    const EditCase cases[] = {
        { edited (document, "\"lowShelf\"", "\"bell\""), { "NotOneOf", "bands.low.type", 3, 16 } },
        { edited (document, "mud = { type = \"bell\"", "mud = { type = \"lowShelf\""), { "NotOneOf", "bands.mud.type", 5, 16 } },
        { edited (document, "type = \"tilt\"", "type = \"bell\""), { "NotOneOf", "bands.tilt.type", 2, 17 } },
        { edited (document, "body = { type = \"bell\"", "body = { type = \"Bell\""), { "NotOneOf", "bands.body.type", 4, 17 } },
        { edited (document, "forward = { type = \"bell\"", "forward = { type = 1"), { "WrongType", "bands.forward.type", 6, 20 } },
        { edited (document, "hz = 160", "hz = 19.9"), { "OutOfRange", "bands.body.hz", 4, 30 } },
        { edited (document, "hz = 12000", "hz = 20001"), { "OutOfRange", "bands.air.hz", 8, 34 } },
        { edited (document, "hz = 1000 ", "hz = 0 "), { "OutOfRange", "bands.tilt.hz", 2, 30 } },
        { edited (document, "hz = 160", "hz = \"160\""), { "WrongType", "bands.body.hz", 4, 30 } },
        { edited (document, "q = 0.8", "q = 0"), { "OutOfRange", "bands.mud.q", 5, 38 } },
        { edited (document, "hz = 80, q = 0.6", "hz = 80, q = 10.1"), { "OutOfRange", "bands.low.q", 3, 41 } },
        { edited (document, "hz = 1000 }", "hz = 1000, q = 0.7 }"), { "UnknownKey", "bands.tilt.q", 2, 36 } },
        { edited (document, "air = { type = \"highShelf\", hz = 12000, q = 0.6 }", "air = 1"), { "WrongType", "bands.air", 8, 7 } },
        { edited (document, "[bands]\n", "[bands]\nextra = {}\n"), { "UnknownKey", "bands.extra", 2, 1 } },
        { edited (document, "[bands]\n", "stray = 1\n[bands]\n"), { "UnknownKey", "stray", 1, 1 } },
        { "bands = 1\n", { "WrongType", "bands", 1, 9 } },
    };
    for (const EditCase& c : cases)
    {
        const Loaded loaded = bindText (c.text);
        expectProblems (loaded.problems, { c.expected }, c.expected.path);
        for (const Problem& p : loaded.problems)
            EXPECT_EQ (p.document, 2) << "problems of the bands document";
    }
}

// An absent key has no position of its own, so the problem points at the enclosing table, or at
// the root when bands itself is gone.
TEST (Bands, MissingKeysAreReportedAtTheTableThatShouldHoldThem)
{
    const struct
    {
        std::string text;
        const char* path;
        std::vector<std::string_view> table; ///< where the key should be; empty for the root
    } cases[] = {
        { edited (document, "air = { type = \"highShelf\", hz = 12000, q = 0.6 }\n", ""), "bands.air", { "bands" } },
        { edited (document, "tilt = { type = \"tilt\", hz = 1000 }\n", ""), "bands.tilt", { "bands" } },
        { edited (document, "hz = 80, ", ""), "bands.low.hz", { "bands", "low" } },
        { edited (document, "type = \"tilt\", ", ""), "bands.tilt.type", { "bands", "tilt" } },
        { edited (document, "[bands]\n", "[other]\n"), "bands", {} },
    };
    for (const auto& c : cases)
    {
        const Tree tree = readTree (c.text, bandsDocumentId);
        // The position is looked up in the edited text rather than written out. Every non-empty
        // table path must exist there, since the result of valueAt is dereferenced unchecked.
        const Position at = c.table.empty() ? tree.position : valueAt (tree, c.table)->position;
        std::vector<Problem> problems = bindText (c.text).problems;
        // Renaming [bands] to [other] also makes other an unknown key; only the Missing problem
        // matters here.
        std::erase_if (problems, [] (const Problem& p) { return p.kind == ProblemKind::UnknownKey; });
        expectProblems (problems, { { "Missing", c.path, at.line, at.column } }, c.path);
    }
}

TEST (Bands, ARefusedTypeStillReadsTheFrequencyAndQ)
{
    // The edit includes hz = 8000 because air has the type "highShelf" too.
    const Loaded loaded = bindText (edited (document, "\"highShelf\", hz = 8000", "\"peak\", hz = 8000"));
    expectProblems (loaded.problems, { { "NotOneOf", "bands.brightness.type", 7, 23 } }, "refused type");
    const EqKnobTuning& brightness = loaded.tuning.bands.brightness;
    // An accepted "highShelf" would have stored 1, so 0 shows that nothing was written.
    EXPECT_EQ (brightness.shape, 0) << "a refused type leaves the shape as it was";
    EXPECT_EQ (brightness.hz, 8000.0);
    EXPECT_EQ (brightness.q, 0.6);
}

TEST (Bands, AFailedReadKeepsTheFieldAsItWas)
{
    const Tree tree = readTree (edited (document, "hz = 300, q = 0.8", "hz = 30000, q = 0"), bandsDocumentId);
    // Binds by hand instead of through bindText, so that mud can hold values before the read. 250
    // and 1.5 are neither zero nor in the document, which tells a kept field from one that was
    // reset or overwritten.
    TuningSections tuning;
    tuning.bands.mud.hz = 250;
    tuning.bands.mud.q = 1.5;
    std::vector<BinderProblem> found;
    Binder root (tree, found, {});
    bindBands (root, tuning);
    root.finish();
    // One problem for hz, as 30000 is above 20000, and one for q, as 0 is below 0.1.
    EXPECT_EQ (found.size(), 2u);
    EXPECT_EQ (tuning.bands.mud.hz, 250.0);
    EXPECT_EQ (tuning.bands.mud.q, 1.5);
    // The failures in mud do not keep forward from being read.
    EXPECT_EQ (tuning.bands.forward.hz, 3000.0);
}

TEST (BuiltinBands, BindWithoutProblems)
{
    if (builtinDocument (BuiltinDocument::bands) == nullptr)
        GTEST_SKIP() << "this build holds no bands document";
    const Loaded loaded = load();
    // load binds the other built-in documents as well; keeping only document 2 stops their
    // problems from failing this test.
    expectProblems (problemsOf (loaded.problems, 2), {}, "built-in bands");
    expectShapes (loaded.tuning, "built-in bands");
}

TEST (BuiltinBands, OneEditedValueGivesExactlyItsProblem)
{
    const auto text = builtinText ("bands");
    if (builtinDocument (BuiltinDocument::bands) == nullptr || ! text)
        GTEST_SKIP() << "this build holds no bands document";
    // Parsed once, from the unedited text. Each case edits that same text afresh, and a
    // replacement starts where the old value did, so positions found here also hold in the edited
    // copy.
    const Tree original = readTree (*text, bandsDocumentId);
    const struct
    {
        std::vector<std::string_view> key;
        // Written into the document as it stands, so a string carries its own quotes: "\"1000\""
        // is text and a WrongType for hz, while a bare 1000 would be a number.
        const char* value;
        const char* name;
        const char* path;
    } cases[] = {
        { { "bands", "low", "type" }, "\"bell\"", "NotOneOf", "bands.low.type" },
        { { "bands", "mud", "type" }, "\"lowShelf\"", "NotOneOf", "bands.mud.type" },
        { { "bands", "tilt", "type" }, "\"lowShelf\"", "NotOneOf", "bands.tilt.type" },
        { { "bands", "air", "hz" }, "20001", "OutOfRange", "bands.air.hz" },
        { { "bands", "body", "hz" }, "19.9", "OutOfRange", "bands.body.hz" },
        { { "bands", "forward", "q" }, "0", "OutOfRange", "bands.forward.q" },
        { { "bands", "tilt", "hz" }, "\"1000\"", "WrongType", "bands.tilt.hz" },
        { { "bands", "brightness", "q" }, "true", "WrongType", "bands.brightness.q" },
    };
    for (const auto& c : cases)
    {
        const Value* value = valueAt (original, c.key);
        // ASSERT rather than EXPECT, because value is dereferenced just below; a missing key ends
        // the whole test, later cases included.
        ASSERT_NE (value, nullptr) << c.path;
        const Tree mutated = readTree (withValueAt (*text, value->position, c.value), bandsDocumentId);
        const Loaded loaded = bind (nullptr, nullptr, &mutated);
        expectProblems (problemsOf (loaded.problems, 2), { { c.name, c.path, value->position.line, value->position.column } }, c.path);
    }
}
