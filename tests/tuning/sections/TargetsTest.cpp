/*
 * Checks how the targets document becomes rows, lists, edit ranges and notes, and which single
 * problem follows from a single fault. Most tests cut one piece out of a small valid document, put
 * another in its place, bind the result and compare name, path, line and column exactly, so the
 * layout of that document is part of the expectations. One helper binds through the same call that
 * loading uses; another drives the binder directly so that a test can supply its own tuning
 * domains. The closing tests do the same to the document built into the binary and are skipped
 * where it is absent.
 */
#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/BuiltinDocuments.h"
#include "core/tuning/sections/LoadedDocuments.h"
#include "core/tuning/sections/TargetRecord.h"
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
// Two rows: cd, written inline, and t, one key per line from line 15 so that a case can edit,
// drop or append a line.
constexpr std::string_view document = R"(default = "t"
main = ["t", "cd"]

[edit]
lufs = { domain = "finite", from = -25, to = -5, green = [-15, -13], step = 0 }
tp = { domain = [-6.0, -0.1], from = -4, to = -0.1, green = [-2, -1], step = 0 }

[notes]
cd = "practice"

[targets]
cd = { group = "delivery", class = "other", lufs = -9, tp = -0.3, monoBass = 120, hpfFloor = 32, hpfSlopeDbPerOct = 24, noteLossDb = 1, sampleRate = 44100, bitDepth = 16, sourceRatePass = true }

[targets.t]
group = "streaming"
class = "streaming"
lufs = -14
tp = -1
monoBass = 120
hpfFloor = 32
hpfSlopeDbPerOct = 24
noteLossDb = 1
sampleRate = 0
bitDepth = 24
)";

// The last line of row t, after which a case appends a key (line 25).
constexpr std::string_view lastRowLine = "bitDepth = 24\n";

std::string withRowLine (std::string_view line)
{
    return edited (document, lastRowLine, std::string (lastRowLine) + std::string (line) + "\n");
}

// The targets document alone, bound the way the built-in documents are.
Loaded bindText (std::string_view text)
{
    const Tree tree = readTree (text, targetsDocumentId);
    // Absent documents are skipped, so every problem in the result comes from the targets. Without
    // a tuning the rows are held to fallback ranges.
    return bind (&tree, nullptr, nullptr);
}

// The targets binder against a given tuning, its root finished as loading finishes it.
Loaded bindWithTuning (std::string_view text, const TuningSections& tuning)
{
    // Goes round bind so that the tuning's domains can be set directly, without writing a tuning
    // document that yields them.
    const Tree tree = readTree (text, targetsDocumentId);
    Loaded loaded;
    std::vector<BinderProblem> found;
    Binder root (tree, found, {});
    bindTargets (root, loaded, tuning);
    // Finishing can still add problems, such as keys that nobody read, so it has to come before
    // the problems found are converted.
    root.finish();
    collectProblems (found, DocumentNumber::targets, loaded.problems);
    return loaded;
}

// One faulty text and the one problem it may cause. The comparison covers the whole list, so a
// follow-on problem fails the case too.
struct EditCase
{
    std::string text;
    Expected expected;
};
} // namespace

TEST (Targets, BindsRowsListsRangesAndNotes)
{
    const Loaded loaded = bindText (document);
    expectProblems (loaded.problems, {}, "the test document");
    EXPECT_EQ (loaded.defaultTarget, "t");
    EXPECT_EQ (loaded.main, (std::vector<std::string> { "t", "cd" }));
    // An assertion and not an expectation, because the rows are indexed right after it.
    ASSERT_EQ (loaded.rows.size(), 2u);

    // Rows keep the order of the document: cd is written first, so it is row 0.
    const TargetRecord& cd = loaded.rows[0];
    EXPECT_EQ (cd.key, "cd");
    // Words are stored as small codes. Here "delivery" is 1 and class "other" is 2; row t below
    // shows "streaming" as group 0 but as class 1, so group and class codes are not
    // interchangeable.
    EXPECT_EQ (cd.group, 1);
    EXPECT_EQ (cd.targetClass, 2);
    EXPECT_EQ (cd.lufs, -9.0);
    EXPECT_EQ (cd.tp, -0.3);
    EXPECT_EQ (cd.sampleRate, 44100);
    EXPECT_EQ (cd.bitDepth, 16);
    EXPECT_TRUE (cd.sourceRatePass);
    EXPECT_FALSE (cd.vinyl);

    const TargetRecord& t = loaded.rows[1];
    EXPECT_EQ (t.key, "t");
    EXPECT_EQ (t.group, 0);
    EXPECT_EQ (t.targetClass, 1);
    EXPECT_EQ (t.lufs, -14.0);
    EXPECT_EQ (t.tp, -1.0);
    EXPECT_EQ (t.monoBass, 120.0);
    EXPECT_EQ (t.hpfFloor, 32.0);
    EXPECT_EQ (t.hpfSlopeDbPerOct, 24);
    EXPECT_EQ (t.noteLossDb, 1.0);
    // 0 is a permitted sample rate although it lies outside the range from 8000 to 384000, and it
    // rules out sourceRatePass in the same row.
    EXPECT_EQ (t.sampleRate, 0);
    EXPECT_EQ (t.bitDepth, 24);
    // Options that are not written are off. Writing the default out is itself a problem, so
    // absence is the only way to say it.
    EXPECT_FALSE (t.noClipper || t.vinyl || t.sourceRatePass);
    EXPECT_EQ (t.loudnessMode, 0);
    // An optional keeps an unwritten key apart from one written as 0.
    EXPECT_FALSE (t.lowDb.has_value());
    EXPECT_FALSE (t.album.has_value());

    EXPECT_EQ (loaded.editLufs.domain, (std::array<double, 2> { 0.0, 0.0 })) << "a finite loudness has no pair";
    EXPECT_EQ (loaded.editLufs.from, -25.0);
    EXPECT_EQ (loaded.editLufs.to, -5.0);
    EXPECT_EQ (loaded.editLufs.green, (std::array<double, 2> { -15.0, -13.0 }));
    EXPECT_EQ (loaded.editTp.domain, (std::array<double, 2> { -6.0, -0.1 }));
    EXPECT_EQ (loaded.editTp.from, -4.0);
    EXPECT_EQ (loaded.editTp.to, -0.1);
    EXPECT_EQ (loaded.editTp.green, (std::array<double, 2> { -2.0, -1.0 }));
    EXPECT_EQ (loaded.editTp.step, 0.0);

    ASSERT_EQ (loaded.notes.size(), 1u);
    EXPECT_EQ (loaded.notes[0].key, "cd");
    // The note's word is stored as a code as well; "practice" is 1.
    EXPECT_EQ (loaded.notes[0].code, 1);
}

TEST (Targets, StoresTheOptionalRowKeysThatAreWritten)
{
    // All optional keys go into one row, which also shows that they do not exclude each other.
    const Loaded loaded = bindText (withRowLine ("noClipper = true\nvinyl = true\nloudnessMode = \"curve4Nuke\"\nlowDb = -6\n"
                                                 "album = { lufs = -14, desktopOnly = true }"));
    expectProblems (loaded.problems, {}, "optional keys");
    ASSERT_EQ (loaded.rows.size(), 2u);
    const TargetRecord& t = loaded.rows[1];
    EXPECT_TRUE (t.noClipper);
    EXPECT_TRUE (t.vinyl);
    EXPECT_EQ (t.loudnessMode, static_cast<std::uint8_t> (LoudnessMode::curve4Nuke));
    // Asserted before the dereference below, which would be undefined on an empty optional.
    ASSERT_TRUE (t.lowDb.has_value());
    EXPECT_EQ (*t.lowDb, -6.0);
    ASSERT_TRUE (t.album.has_value());
    EXPECT_EQ (t.album->lufs, -14.0);
    EXPECT_TRUE (t.album->desktopOnly);

    // The album lacks desktopOnly. Keeping it would leave a loudness beside a flag that nobody
    // wrote.
    const Loaded halfAlbum = bindText (withRowLine ("album = { lufs = -14 }"));
    EXPECT_FALSE (halfAlbum.rows[1].album.has_value()) << "an album is kept only whole";
}

// The accepted ends of the row ranges, the counterpart of the refusals in the next test. Where an
// end is excluded, as for hpfFloor between 0 and 4000, a value just inside it is tried instead.
TEST (Targets, AcceptsValuesAtTheEdgesOfTheirBounds)
{
    // Search texts that end in a line break pick the line of row t; in the inline row cd a comma
    // follows the same key. The case with 384000 also adds sourceRatePass, which is accepted only
    // because the rate is no longer 0. The two tp values are the ends of edit.tp.domain and not
    // fixed limits.
    const std::string texts[] = {
        edited (document, "hpfSlopeDbPerOct = 24\n", "hpfSlopeDbPerOct = 6\n"),
        edited (document, "hpfSlopeDbPerOct = 24\n", "hpfSlopeDbPerOct = 96\n"),
        // The high-pass is built of 6 dB sections, so any multiple of 6 is a slope it can make.
        edited (document, "hpfSlopeDbPerOct = 24\n", "hpfSlopeDbPerOct = 30\n"),
        edited (document, "sampleRate = 0\n", "sampleRate = 8000\n"),
        edited (document, "sampleRate = 0\n", "sampleRate = 384000\nsourceRatePass = true\n"),
        edited (document, "bitDepth = 24\n", "bitDepth = 16\n"),
        edited (document, "tp = -1\n", "tp = -0.1\n"),
        edited (document, "tp = -1\n", "tp = -6\n"),
        edited (document, "hpfFloor = 32\n", "hpfFloor = 3999.999999999\n"),
        edited (document, "hpfFloor = 32\n", "hpfFloor = 0.000000001\n"),
        edited (document, "noteLossDb = 1\n", "noteLossDb = 0.1\n"),
        edited (document, "noteLossDb = 1\n", "noteLossDb = 3\n"),
        edited (document, "monoBass = 120\n", "monoBass = 60\n"),
        edited (document, "monoBass = 120\n", "monoBass = 300\n"),
        edited (document, "lufs = -14\n", "lufs = -70.5\n"),
        withRowLine ("lowDb = 6"),
        withRowLine ("vinyl = true"),
        withRowLine ("loudnessMode = \"maxClean\""),
    };
    // The label starts at row t, so a failure shows the edited line without the rest of the
    // document.
    for (const std::string& text : texts)
        expectProblems (bindText (text).problems, {}, text.substr (text.find ("[targets.t]")));
}

// A problem with a value stands at the value, an unknown key at the key. In "hpfSlopeDbPerOct =
// 27" the name takes 16 columns and the equals sign with its spaces 3, so the value is at column
// 20; "extra = 1" is reported at column 1.
TEST (Targets, RowRulesReportTheExactProblem)
{
    // The range is tested before the set of allowed values. A slope of 102 is a multiple of 6 but
    // above 96, so it is OutOfRange; 27 lies inside and is no multiple, so it is NotOneOf. In the
    // same way a depth of 32 is out of range, while 20 lies between 16 and 24 and is refused as
    // not one of them. Setting cd's rate to 0 is reported at its sourceRatePass, the key that no
    // longer applies, and not at the edited rate.
    const EditCase cases[] = {
        { edited (document, "hpfSlopeDbPerOct = 24\n", "hpfSlopeDbPerOct = 27\n"), { "NotOneOf", "targets.t.hpfSlopeDbPerOct", 21, 20 } },
        { edited (document, "hpfSlopeDbPerOct = 24\n", "hpfSlopeDbPerOct = 102\n"), { "OutOfRange", "targets.t.hpfSlopeDbPerOct", 21, 20 } },
        { edited (document, "hpfSlopeDbPerOct = 24\n", "hpfSlopeDbPerOct = 24.0\n"), { "WrongType", "targets.t.hpfSlopeDbPerOct", 21, 20 } },
        { edited (document, "sampleRate = 0\n", "sampleRate = 4000\n"), { "OutOfRange", "targets.t.sampleRate", 23, 14 } },
        { edited (document, "sampleRate = 0\n", "sampleRate = 384001\n"), { "OutOfRange", "targets.t.sampleRate", 23, 14 } },
        { edited (document, "bitDepth = 24\n", "bitDepth = 20\n"), { "NotOneOf", "targets.t.bitDepth", 24, 12 } },
        { edited (document, "bitDepth = 24\n", "bitDepth = 32\n"), { "OutOfRange", "targets.t.bitDepth", 24, 12 } },
        { edited (document, "tp = -1\n", "tp = -0.05\n"), { "OutOfRange", "targets.t.tp", 18, 6 } },
        { edited (document, "tp = -1\n", "tp = 0\n"), { "OutOfRange", "targets.t.tp", 18, 6 } },
        { edited (document, "hpfFloor = 32\n", "hpfFloor = 0\n"), { "OutOfRange", "targets.t.hpfFloor", 20, 12 } },
        { edited (document, "hpfFloor = 32\n", "hpfFloor = 4000\n"), { "OutOfRange", "targets.t.hpfFloor", 20, 12 } },
        { edited (document, "noteLossDb = 1\n", "noteLossDb = 0\n"), { "OutOfRange", "targets.t.noteLossDb", 22, 14 } },
        { edited (document, "monoBass = 120\n", "monoBass = 59.9\n"), { "OutOfRange", "targets.t.monoBass", 19, 12 } },
        { edited (document, "group = \"streaming\"\n", "group = \"Streaming\"\n"), { "NotOneOf", "targets.t.group", 15, 9 } },
        { edited (document, "class = \"streaming\"\n", "class = 1\n"), { "WrongType", "targets.t.class", 16, 9 } },
        { edited (document, "lufs = -14\n", "lufs = \"loud\"\n"), { "WrongType", "targets.t.lufs", 17, 8 } },
        { withRowLine ("vinyl = false"), { "WrittenDefault", "targets.t.vinyl", 25, 9 } },
        { withRowLine ("noClipper = false"), { "WrittenDefault", "targets.t.noClipper", 25, 13 } },
        { withRowLine ("vinyl = 1"), { "WrongType", "targets.t.vinyl", 25, 9 } },
        { withRowLine ("loudnessMode = \"manual\""), { "WrittenDefault", "targets.t.loudnessMode", 25, 16 } },
        { withRowLine ("loudnessMode = \"maxLoud\""), { "NotOneOf", "targets.t.loudnessMode", 25, 16 } },
        { withRowLine ("loudnessMode = 1"), { "WrongType", "targets.t.loudnessMode", 25, 16 } },
        { withRowLine ("sourceRatePass = true"), { "NotApplicable", "targets.t.sourceRatePass", 25, 18 } },
        { edited (document, "sampleRate = 44100", "sampleRate = 0"), { "NotApplicable", "targets.cd.sourceRatePass", 12, 185 } },
        { withRowLine ("lowDb = 6.5"), { "OutOfRange", "targets.t.lowDb", 25, 9 } },
        { withRowLine ("album = 1"), { "WrongType", "targets.t.album", 25, 9 } },
        { withRowLine ("album = { lufs = -14, desktopOnly = \"yes\" }"), { "WrongType", "targets.t.album.desktopOnly", 25, 37 } },
        { withRowLine ("album = { lufs = -14, desktopOnly = true, side = 1 }"), { "UnknownKey", "targets.t.album.side", 25, 43 } },
        { withRowLine ("extra = 1"), { "UnknownKey", "targets.t.extra", 25, 1 } },
        { withRowLine ("\"odd key\" = 1"), { "UnknownKey", "targets.t.\"odd key\"", 25, 1 } },
    };
    for (const EditCase& c : cases)
        expectProblems (bindText (c.text).problems, { c.expected }, c.expected.path);
}

// Rules that reach across the document: default, main and the notes have to name existing rows,
// and the edit ranges have to nest. The green pair lies within from and to, and for tp these lie
// within the domain, so -5 is refused in green because from is -4, although the domain reaches
// down to -6.
TEST (Targets, DocumentRulesReportTheExactProblem)
{
    // Several search texts occur twice, such as "step = 0 }"; these cases rely on the first match
    // being replaced, which is the lufs line. Setting to equal to from at -25 gives just
    // OutOfOrder, without a second problem for a green pair that now lies outside. A pair in the
    // wrong order is reported at the array, column 58, while a bad element is reported at its own
    // column, 59 for the first.
    const EditCase cases[] = {
        { edited (document, "default = \"t\"", "default = \"spotify\""), { "NotATarget", "default", 1, 11 } },
        { edited (document, "default = \"t\"", "default = 3"), { "WrongType", "default", 1, 11 } },
        { edited (document, "main = [\"t\", \"cd\"]", "main = [\"cd\", \"cd\"]"), { "Duplicate", "main[1]", 2, 15 } },
        { edited (document, "main = [\"t\", \"cd\"]", "main = [\"t\", \"zz\"]"), { "NotATarget", "main[1]", 2, 14 } },
        { edited (document, "main = [\"t\", \"cd\"]", "main = [3, 4]"), { "WrongType", "main[0]", 2, 9 } },
        { edited (document, "main = [\"t\", \"cd\"]", "main = \"t\""), { "WrongType", "main", 2, 8 } },
        { edited (document, "cd = \"practice\"", "zz = \"practice\""), { "NotATarget", "notes.zz", 9, 6 } },
        { edited (document, "cd = \"practice\"", "cd = \"guess\""), { "NotOneOf", "notes.cd", 9, 6 } },
        { edited (document, "cd = \"practice\"", "cd = 1"), { "WrongType", "notes.cd", 9, 6 } },
        { edited (document, "domain = \"finite\"", "domain = \"open\""), { "Fixed", "edit.lufs.domain", 5, 19 } },
        { edited (document, "domain = \"finite\"", "domain = [-30, 0]"), { "WrongType", "edit.lufs.domain", 5, 19 } },
        { edited (document, "to = -5,", "to = -25,"), { "OutOfOrder", "edit.lufs.to", 5, 46 } },
        { edited (document, "green = [-15, -13]", "green = [-30, -13]"), { "OutOfRange", "edit.lufs.green[0]", 5, 59 } },
        { edited (document, "green = [-15, -13]", "green = [-13, -15]"), { "OutOfOrder", "edit.lufs.green", 5, 58 } },
        { edited (document, "step = 0 }", "step = 0, extra = 1 }"), { "UnknownKey", "edit.lufs.extra", 5, 80 } },
        { edited (document, "domain = [-6.0, -0.1]", "domain = [-6.0, 0.0]"), { "OutOfRange", "edit.tp.domain[1]", 6, 24 } },
        { edited (document, "from = -4", "from = -7"), { "OutOfRange", "edit.tp.from", 6, 38 } },
        { edited (document, "green = [-2, -1]", "green = [-5, -1]"), { "OutOfRange", "edit.tp.green[0]", 6, 62 } },
        { edited (document, "green = [-2, -1], step = 0", "green = [-2, -1], step = 2"), { "OutOfRange", "edit.tp.step", 6, 78 } },
        // The edited domain bounds the rows' ceilings: cd's -0.3 lies above it.
        { edited (document, "domain = [-6.0, -0.1], from = -4, to = -0.1", "domain = [-6.0, -0.5], from = -4, to = -0.5"),
          { "OutOfRange", "targets.cd.tp", 12, 61 } },
        { edited (document, "[targets]\n", "[targets]\nx = 1\n"), { "WrongType", "targets.x", 12, 5 } },
        { edited (document, "default = \"t\"\n", "default = \"t\"\nstray = 1\n"), { "UnknownKey", "stray", 2, 1 } },
    };
    // The expected path doubles as the label of a failing case.
    for (const EditCase& c : cases)
        expectProblems (bindText (c.text).problems, { c.expected }, c.expected.path);
}

// A missing key has no position of its own, so the problem borrows that of the table it belongs
// in. A missing table counts once, with nothing added for the keys it would have held.
TEST (Targets, MissingKeysAreReportedAtTheTableThatShouldHoldThem)
{
    const struct
    {
        std::string text;
        const char* path;
        std::vector<std::string_view> table; ///< where the key should be; empty for the root
    } cases[] = {
        { edited (document, "[edit]\n", "[other]\n"), "edit", {} },
        { edited (document, "main = [\"t\", \"cd\"]\n", ""), "main", {} },
        { edited (document, "[notes]\ncd = \"practice\"\n", ""), "notes", {} },
        { edited (document, "tp = { domain", "tq = { domain"), "edit.tp", { "edit" } },
        { edited (document, ", step = 0 }", " }"), "edit.lufs.step", { "edit", "lufs" } },
        { edited (document, "class = \"streaming\"\n", ""), "targets.t.class", { "targets", "t" } },
    };
    for (const auto& c : cases)
    {
        // The expected position is looked up in the edited text and not written as numbers,
        // because removing lines moves the tables that follow.
        const Tree tree = readTree (c.text, targetsDocumentId);
        const Position at = c.table.empty() ? tree.position : valueAt (tree, c.table)->position;
        std::vector<Problem> problems = bindText (c.text).problems;
        // A renamed table is also an unknown key; only the missing one counts here.
        std::erase_if (problems, [] (const Problem& p) { return p.kind == ProblemKind::UnknownKey; });
        expectProblems (problems, { { "Missing", c.path, at.line, at.column } }, c.path);
    }
}

// Two kinds of fault leave different results. A wrong element type empties the list, while a name
// that is unknown or repeated is reported and stays.
TEST (Targets, MainWithANonTextElementIsLeftEmpty)
{
    const Loaded loaded = bindText (edited (document, "main = [\"t\", \"cd\"]", "main = [3, 4]"));
    EXPECT_TRUE (loaded.main.empty());
    // Three times "cd" with an unknown name between them: the first use is accepted and each
    // repeat is reported at its own index.
    const Loaded repeated = bindText (edited (document, "main = [\"t\", \"cd\"]", "main = [\"cd\", \"cd\", \"zz\", \"cd\"]"));
    EXPECT_EQ (repeated.main.size(), 4u) << "refused elements are kept as read";
    // The unknown name at index 2 comes before the repeat at index 1, so all names are looked up
    // first and repeats are searched for afterwards. Merging the two steps into one loop would
    // change this order.
    expectProblems (repeated.problems, { { "NotATarget", "main[2]", 2, 21 }, { "Duplicate", "main[1]", 2, 15 }, { "Duplicate", "main[3]", 2, 27 } },
                    "every refusal of main, targets first");
}

TEST (Targets, AnEmptyRowKeyIsRefusedButStillARow)
{
    // The row gives just its group, so the keys it lacks add further problems after the one for
    // its name.
    const std::string text = edited (document, "[targets]\n", "[targets]\n\"\" = { group = \"delivery\" }\n");
    const Loaded loaded = bindText (text);
    ASSERT_FALSE (loaded.problems.empty());
    // Just the first problem is compared, as the rest are the missing keys of this short row.
    expectProblems ({ loaded.problems[0] }, { { "EmptyKey", "targets.\"\"", 12, 6 } }, "empty key");
    // The group was written, so class is the first missing key. Its problem shows that reading
    // went on after the name was refused.
    EXPECT_EQ (loaded.problems[1].path, "targets.\"\".class") << "the row is read";
    // The inserted row comes first, ahead of cd and t.
    ASSERT_EQ (loaded.rows.size(), 3u);
    EXPECT_EQ (loaded.rows[0].key, "");
    EXPECT_EQ (loaded.rows[0].group, 1);
    EXPECT_EQ (loaded.rows[0].targetClass, 2) << "a row's class is other until bound";

    const Loaded notATable = bindText (edited (document, "[targets]\n", "[targets]\nx = 1\n"));
    EXPECT_EQ (notATable.rows.size(), 2u) << "a value that is not a table makes no row";
}

// The tuning decides how far a row may go: the crossover domain bounds monoBass and the low gain
// domain bounds lowDb. A pair that does not rise is ignored in favour of the fallback range. With
// 150 and 40 the value 50 is refused, since the fallback starts at 60, though 40 to 150 would have
// let it pass.
TEST (Targets, TheTuningDomainsBoundTheRows)
{
    const struct
    {
        // Empty braces give the pair 0, 0, which does not rise and so leaves the fallback in force
        // for the key that a case is not about.
        std::array<double, 2> crossover;
        std::array<double, 2> lowGain;
        std::string text;
        std::vector<Expected> expected;
    } cases[] = {
        { { 40, 150 }, {}, edited (document, "monoBass = 120\n", "monoBass = 50\n"), {} },
        { { 40, 150 }, {}, edited (document, "monoBass = 120\n", "monoBass = 160\n"), { { "OutOfRange", "targets.t.monoBass", 19, 12 } } },
        { { 150, 40 }, {}, edited (document, "monoBass = 120\n", "monoBass = 50\n"), { { "OutOfRange", "targets.t.monoBass", 19, 12 } } },
        { {}, { -3, 3 }, withRowLine ("lowDb = 4"), { { "OutOfRange", "targets.t.lowDb", 25, 9 } } },
        { {}, { -3, 3 }, withRowLine ("lowDb = -3"), {} },
        { {}, { 3, 3 }, withRowLine ("lowDb = 6"), {} },
    };
    for (const auto& c : cases)
    {
        // A fresh tuning for each case, so that no domain carries over from the one before.
        TuningSections tuning;
        tuning.monoBass.frequencyDomain = c.crossover;
        tuning.low.domain = c.lowGain;
        expectProblems (bindWithTuning (c.text, tuning).problems, c.expected, c.text.substr (c.text.size() - 20));
    }
}

// The lookup returns a pointer to the row itself, not to a copy, so the result is tied to the life
// of the rows it was found in. An unknown key gives null.
TEST (Targets, FindTargetMatchesTheExactKeyOnly)
{
    const Loaded loaded = bindText (document);
    ASSERT_EQ (loaded.rows.size(), 2u);
    EXPECT_EQ (loaded.findTarget ("cd"), &loaded.rows[0]);
    EXPECT_EQ (loaded.findTarget ("t"), &loaded.rows[1]);
    // Other case, a prefix, a longer name and a trailing space all miss; nothing is folded or
    // trimmed.
    for (const std::string_view key : { "CD", "Cd", "c", "cdx", "", "t " })
        EXPECT_EQ (loaded.findTarget (key), nullptr) << '"' << key << '"';
    EXPECT_EQ (Loaded {}.findTarget ("cd"), nullptr);
}

TEST (BuiltinTargets, BindWithoutProblems)
{
    if (builtinDocument (BuiltinDocument::targets) == nullptr)
        GTEST_SKIP() << "this build holds no targets document";
    const Loaded loaded = load();
    // Document 0 is the targets. Problems in the built-in tuning or bands are left out here.
    expectProblems (problemsOf (loaded.problems, 0), {}, "built-in targets");
    EXPECT_EQ (loaded.defaultTarget, "maxClean");
    EXPECT_EQ (loaded.main, (std::vector<std::string> { "allStreaming", "lp", "cdDynamic", "cd", "bandcamp", "club" }));

    // The notes are compared in the order of the document, with the code each word is stored as.
    const std::pair<const char*, std::uint8_t> notes[] = { { "cdDynamic", 1 }, { "club", 1 }, { "youtubeMusic", 0 }, { "bandcamp", 2 } };
    // The loop below indexes both lists by the same counter, so their lengths have to agree first.
    ASSERT_EQ (loaded.notes.size(), std::size (notes));
    for (std::size_t i = 0; i < std::size (notes); ++i)
    {
        EXPECT_EQ (loaded.notes[i].key, notes[i].first);
        EXPECT_EQ (loaded.notes[i].code, notes[i].second);
    }

    EXPECT_EQ (loaded.editLufs.from, -25.0);
    EXPECT_EQ (loaded.editLufs.to, -5.0);
    EXPECT_EQ (loaded.editLufs.green, (std::array<double, 2> { -15.0, -13.0 }));
    EXPECT_EQ (loaded.editTp.domain, (std::array<double, 2> { -6.0, -0.1 }));
    EXPECT_EQ (loaded.editTp.from, -4.0);
    EXPECT_EQ (loaded.editTp.to, -0.1);
    EXPECT_EQ (loaded.editTp.green, (std::array<double, 2> { -2.0, -1.0 }));
}

// Pins the order as well as the names, because code may hold on to a row by its index. A new row
// anywhere but at the end moves the ones after it.
TEST (BuiltinTargets, RowsAreInTableOrder)
{
    if (builtinDocument (BuiltinDocument::targets) == nullptr)
        GTEST_SKIP() << "this build holds no targets document";
    const Loaded loaded = load();
    const char* const keys[] = { "allStreaming", "cdDynamic", "club", "lp", "spotify", "spotifyLoud", "appleMusic", "youtube",
                                 "youtubeMusic", "amazon", "tidal", "deezer", "soundcloud", "td1008", "ebu", "distrokid",
                                 "cdbaby", "tunecore", "amuse", "feiyr", "routenote", "horusmusic", "dittomusic", "cd",
                                 "bandcamp", "atsc", "arib", "op59", "maxClean", "maxDense", "maxExtreme", "maxNuke" };
    // Guards the loop below, which takes its bound from the rows but also indexes the 32 names
    // above.
    ASSERT_EQ (loaded.rows.size(), 32u);
    for (std::size_t i = 0; i < loaded.rows.size(); ++i)
        EXPECT_EQ (loaded.rows[i].key, keys[i]) << i;
    // The engine keeps the default row's index; the row order is part of the document.
    EXPECT_EQ (loaded.findTarget ("maxClean"), &loaded.rows[28]);

    const TargetRecord* lp = loaded.findTarget ("lp");
    ASSERT_NE (lp, nullptr);
    EXPECT_TRUE (lp->noClipper && lp->vinyl);
    EXPECT_EQ (lp->hpfSlopeDbPerOct, 12);
    // Comparing an optional with a plain value is false when the optional is empty, so this also
    // checks that the key was written.
    EXPECT_EQ (lp->lowDb, 0.5);
    const TargetRecord* td1008 = loaded.findTarget ("td1008");
    ASSERT_NE (td1008, nullptr);
    ASSERT_TRUE (td1008->album.has_value());
    EXPECT_EQ (td1008->album->lufs, -14.0);
    EXPECT_TRUE (td1008->album->desktopOnly);
    const TargetRecord* cd = loaded.findTarget ("cd");
    ASSERT_NE (cd, nullptr);
    EXPECT_EQ (cd->tp, -0.3);
    EXPECT_EQ (cd->sampleRate, 44100);
    EXPECT_EQ (cd->bitDepth, 16);
    EXPECT_TRUE (cd->sourceRatePass);
    // From the list above, row 31 is maxNuke and row 30 is maxExtreme.
    EXPECT_EQ (loaded.rows[31].loudnessMode, static_cast<std::uint8_t> (LoudnessMode::maxNuke));
    EXPECT_EQ (loaded.rows[30].monoBass, 150.0);
    EXPECT_EQ (loaded.rows[30].hpfFloor, 50.0);
    EXPECT_EQ (loaded.findTarget ("ebu")->targetClass, 0);
    EXPECT_EQ (loaded.findTarget ("distrokid")->group, 2);
}

// Puts one wrong value at a time into the built-in text and expects exactly one problem. This
// shows that the rules hold for the real rows and that the unedited document adds nothing to the
// list.
TEST (BuiltinTargets, OneEditedValueGivesExactlyItsProblem)
{
    const auto text = builtinText ("targets");
    if (builtinDocument (BuiltinDocument::targets) == nullptr || ! text)
        GTEST_SKIP() << "this build holds no targets document";
    // Parsed once and kept for the whole test, since the values looked up in the loop point into
    // it.
    const Tree original = readTree (*text, targetsDocumentId);
    std::optional<Tree> tuning;
    // The rows are held to the domains of the built-in tuning, as they are when loading. Without
    // that document the pointer passed on is null and the fallback ranges apply.
    if (const FrozenDoc* doc = builtinDocument (BuiltinDocument::tuning))
        tuning = Tree::fromFrozen (NodeRef::root (doc), tuningDocumentId, 0);

    const struct
    {
        // The path of keys that leads to the value to replace. The replacement is TOML source
        // text, so a word brings its own quotes.
        std::vector<std::string_view> key;
        const char* value;
        const char* name;
        const char* path;
    } cases[] = {
        { { "targets", "spotify", "hpfSlopeDbPerOct" }, "27", "NotOneOf", "targets.spotify.hpfSlopeDbPerOct" },
        { { "targets", "amazon", "bitDepth" }, "20", "NotOneOf", "targets.amazon.bitDepth" },
        { { "targets", "cd", "tp" }, "-0.05", "OutOfRange", "targets.cd.tp" },
        { { "targets", "youtube", "sampleRate" }, "4000", "OutOfRange", "targets.youtube.sampleRate" },
        { { "targets", "cdDynamic", "sampleRate" }, "0", "NotApplicable", "targets.cdDynamic.sourceRatePass" },
        { { "targets", "lp", "vinyl" }, "false", "WrittenDefault", "targets.lp.vinyl" },
        { { "targets", "maxDense", "loudnessMode" }, "\"manual\"", "WrittenDefault", "targets.maxDense.loudnessMode" },
        { { "targets", "ebu", "class" }, "\"broadcast\"", "NotOneOf", "targets.ebu.class" },
        { { "targets", "maxNuke", "monoBass" }, "301", "OutOfRange", "targets.maxNuke.monoBass" },
        { { "targets", "td1008", "album", "desktopOnly" }, "1", "WrongType", "targets.td1008.album.desktopOnly" },
        { { "default" }, "\"spotfy\"", "NotATarget", "default" },
        { { "edit", "lufs", "domain" }, "\"open\"", "Fixed", "edit.lufs.domain" },
        { { "edit", "tp", "step" }, "2", "OutOfRange", "edit.tp.step" },
        { { "notes", "club" }, "\"heard\"", "NotOneOf", "notes.club" },
    };
    for (const auto& c : cases)
    {
        // Supplies the position at which the new text goes in. The replaced value starts at the
        // same place afterwards, so this position also serves for the expected problem.
        const Value* value = valueAt (original, c.key);
        ASSERT_NE (value, nullptr) << c.path;
        const Tree mutated = readTree (withValueAt (*text, value->position, c.value), targetsDocumentId);
        const Loaded loaded = bind (&mutated, tuning ? &*tuning : nullptr, nullptr);
        // A refusal stands at the value of the key it names, which for sourceRatePass is not the
        // edited key; the edit may have moved it along the line.
        const std::string_view path = c.path;
        // cdDynamic's rate is the edited value, but the refusal names sourceRatePass. That key is
        // looked up in the changed text, because a shorter number before it on the same line would
        // shift its column.
        const Value* reported = path.ends_with ("sourceRatePass") ? valueAt (mutated, { "targets", "cdDynamic", "sourceRatePass" }) : value;
        ASSERT_NE (reported, nullptr) << c.path;
        const Position at = reported->position;
        // Narrowed to document 0, so problems of the tuning bound alongside do not count.
        expectProblems (problemsOf (loaded.problems, 0), { { c.name, c.path, at.line, at.column } }, c.path);
    }
}
