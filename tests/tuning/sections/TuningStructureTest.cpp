/*
 * Checks how the tuning document becomes settings: the built-in document must bind to known
 * values, and small edits to its text must give exact lists of problems. The edit-based tests
 * collect set and drop edits, bind the edited text and compare the described problems, order
 * included. Other tests call chainPlanFits, readStringArray and refuseDuplicates directly, the
 * last two on short TOML snippets parsed by readSnippet. The boundSections list drives both the
 * test of the unedited document and the test that a section cannot be left out, so a new section
 * is covered by those two only once it is entered there.
 */
#include "TuningSectionsSupport.h"

#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/BuiltinDocuments.h"
#include "core/tuning/sections/ChainTuning.h"
#include "core/tuning/sections/StringArrayReaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace vantrel::session;
using namespace vantrel::session::config;
using namespace vantrel::session::config::tuningtest;

namespace
{
// The value is raw TOML text, so a string has to bring its own quotes, as in "\"2027-01\"", while
// 3 or true are written bare. An empty table name addresses the root keys.
Edit set (std::string table, std::string key, std::string value) { return { std::move (table), std::move (key), std::move (value) }; }
// With the key left at its default the whole table goes, not a single line of it.
Edit drop (std::string table, std::string key = {}) { return { std::move (table), std::move (key), std::nullopt }; }

// The root keys whose binders exist, and the tables that write each of them.
struct SectionTables
{
    const char* key;
    // A section has to list its subtables too: in TOML a remaining [monoBass.zones] header would
    // define monoBass again, and the section would not count as missing.
    std::vector<const char*> tables;
};

const std::vector<SectionTables> boundSections {
    { "hpf", { "hpf" } },
    { "monoBass", { "monoBass", "monoBass.zones" } },
    { "saturation", { "saturation" } },
    { "tilt", { "tilt" } },
    { "low", { "low" } },
    { "bands", { "bands.body", "bands.mud", "bands.forward", "bands.brightness", "bands.air" } },
    { "eq", { "eq" } },
    { "chain", { "chain" } },
    { "stages", { "stages" } },
    { "dither", { "dither" } },
    { "masteredDelivery", { "masteredDelivery" } },
    { "deEsser", { "deEsser" } },
};

// True for the key itself and for paths below it. The character after the prefix must be a dot or
// a bracket, so "low.hard" and "low[0]" are under "low", while a path such as "lowest" is not.
bool isUnder (std::string_view path, std::string_view key)
{
    return path.substr (0, key.size()) == key && (path.size() == key.size() || path[key.size()] == '.' || path[key.size()] == '[');
}

// Keeps a parsed snippet together with the list its binder reports into. The tests make the Binder
// from both members and read the problems afterwards, so this object has to outlive the binder.
struct ReadCase
{
    Tree tree;
    std::vector<BinderProblem> problems;
};

ReadCase readSnippet (std::string_view text)
{
    // The 2 passed here comes back as the third member of the positions that the array tests
    // expect.
    auto result = TomlReader::readDocument (text, 2);
    // EXPECT is used because the fatal ASSERT macros need a function that returns void. After a
    // parse failure the caller gets an empty tree, and its own checks then fail as well.
    EXPECT_TRUE (result.ok()) << text;
    return { result.ok() ? std::move (*result.tree) : Tree {}, {} };
}
} // namespace

TEST (TuningStructure, BuiltinDocumentBindsItsBoundSections)
{
    const FrozenDoc* doc = builtinDocument (BuiltinDocument::tuning);
    // Stops the test here, because the next statement takes the root node of this document.
    ASSERT_NE (doc, nullptr) << "the build holds no built-in tuning";
    const Tree tree = Tree::fromFrozen (NodeRef::root (doc), 2, 0);
    std::vector<BinderProblem> problems;
    Binder root (tree, problems, "");
    TuningSections tuning;
    bindTuning (problems, root, tuning, nullptr);

    // Only problems under defaults or a listed section fail the test; a problem reported elsewhere
    // in the document is let through.
    for (const BinderProblem& p : problems)
    {
        EXPECT_FALSE (isUnder (p.path, "defaults")) << describe (p);
        for (const SectionTables& section : boundSections)
            EXPECT_FALSE (isUnder (p.path, section.key)) << describe (p);
    }

    EXPECT_EQ (tuning.defaults, "2026-10");
    EXPECT_EQ (tuning.hpf.frequencyDomain, "sourceNyquist");
    EXPECT_EQ (tuning.hpf.slopes, (std::vector<std::int32_t> { 12, 24, 48 }));
    ASSERT_EQ (tuning.hpf.marks.size(), 6u);
    EXPECT_EQ (tuning.hpf.marks[2].key, "bass5");
    // Doubles are compared exactly here and below, so a value that is off by one rounding step
    // fails.
    EXPECT_EQ (tuning.hpf.marks[2].hz, 30.87);
    EXPECT_EQ (tuning.monoBass.frequencyDomain, (std::array<double, 2> { 60.0, 300.0 }));
    EXPECT_EQ (tuning.monoBass.lowWidthStep, 0.05);
    EXPECT_EQ (tuning.monoBass.zones.vinyl.toHz, 200.0);
    EXPECT_EQ (tuning.saturation.shape, SaturationShape::tape);
    EXPECT_EQ (tuning.saturation.driveComfort.high, 1.5);
    EXPECT_EQ (tuning.saturation.cut.loudShare, 0.05);
    EXPECT_EQ (tuning.tilt.band, 1);
    EXPECT_EQ (tuning.low.hard, (std::array<double, 2> { -3.0, 3.0 }));
    EXPECT_EQ (tuning.bands.mud.domain, (std::array<double, 2> { -6.0, 0.0 }));
    EXPECT_EQ (tuning.bands.air.band, 7);
    EXPECT_EQ (tuning.eq.fieldDb, 4.0);
    EXPECT_EQ (tuning.chain.internalBlock, 256);
    EXPECT_EQ (tuning.chain.oversampleFactor, 4);
    EXPECT_EQ (tuning.chain.tapsPerPhase, 64);
    EXPECT_TRUE (tuning.stages.limiter);
    EXPECT_FALSE (tuning.stages.clipper);
    // The top bit of this seed is set, so it fits an unsigned 64-bit integer but not a signed one.
    EXPECT_EQ (tuning.dither.seed, 0x853c49e6748fea9bu);
    EXPECT_EQ (tuning.dither.shaping, DitherShaping::weighted);
    EXPECT_EQ (tuning.masteredDelivery.loudAboveLufs, -14.0);
    EXPECT_EQ (tuning.deEsser.band, 8);
    EXPECT_EQ (tuning.deEsser.witnessQuantiles, (std::vector<double> { 0.5, 0.9 }));
}

TEST (TuningStructure, EverySectionIsRequiredAndMustBeATable)
{
    for (const SectionTables& section : boundSections)
    {
        std::vector<Edit> removed;
        for (const char* table : section.tables)
            removed.push_back (drop (table));
        // The full problem list is compared, which proves two things: a missing section is
        // reported once, even for bands with its five tables, and no other section complains about
        // its absence.
        EXPECT_EQ (describe (bindText (builtinText (removed)).problems), (std::vector<std::string> { std::string ("Missing ") + section.key }));

        // A section that is not a table is one problem; none of its keys is looked at.
        removed.push_back (set ("", section.key, "3"));
        // The removals stay in the list because TOML refuses a name that is defined both as a
        // number and as a table.
        EXPECT_EQ (describe (bindText (builtinText (removed)).problems), (std::vector<std::string> { std::string ("WrongType ") + section.key }));
    }
}

TEST (TuningStructure, RootKeys)
{
    expectCases ({
        { "no defaults", { drop ("", "defaults") }, { "Missing defaults" } },
        { "defaults as a number", { set ("", "defaults", "202610") }, { "WrongType defaults" } },
        { "an unknown root key", { set ("", "extra", "1") }, { "UnknownKey extra" } },
        { "an unknown section key", { set ("stages", "fir", "true") }, { "UnknownKey stages.fir" } },
    });
    const std::string text = builtinText ({ set ("", "defaults", "\"2027-01\""), set ("", "extra", "1") });
    // An unknown key does not stop the binding: the new defaults value arrives, and the one
    // problem points at the place of the extra key in the edited text.
    const Bound bound = bindText (text);
    EXPECT_EQ (bound.tuning.defaults, "2027-01");
    ASSERT_EQ (bound.problems.size(), 1u);
    EXPECT_EQ (bound.problems[0].position, positionOf (text, "extra"));
}

TEST (TuningStructure, ChainKeysAndFeasibility)
{
    // Two stages can refuse the chain. A number outside its own range gives OutOfRange with the
    // path of the key, while numbers that pass one by one but make no workable plan give
    // AnalyzerRefuses with the path of the table. A block of 4 or 8193 fails the second stage, 0
    // or 65537 the first. Integer keys also refuse 256.0, although its value is whole.
    expectCases ({
        // Binds within 1..65536, but no chain plans blocks below 8 frames.
        { "block of 4", { set ("chain", "internalBlock", "4") }, { "AnalyzerRefuses chain" } },
        { "block of 8192", { set ("chain", "internalBlock", "8192") }, {} },
        { "block of 8193", { set ("chain", "internalBlock", "8193") }, { "AnalyzerRefuses chain" } },
        { "block of 0", { set ("chain", "internalBlock", "0") }, { "OutOfRange chain.internalBlock" } },
        { "block as a decimal", { set ("chain", "internalBlock", "256.0") }, { "WrongType chain.internalBlock" } },
        { "no oversampling", { set ("chain", "oversampleFactor", "1") }, { "AnalyzerRefuses chain" } },
        // A key refused by its own range is not refused again by the check.
        { "factor 65", { set ("chain", "oversampleFactor", "65") }, { "OutOfRange chain.oversampleFactor" } },
        { "three taps", { set ("chain", "tapsPerPhase", "3") }, { "AnalyzerRefuses chain" } },
        { "all three out of range",
          { set ("chain", "internalBlock", "65537"), set ("chain", "oversampleFactor", "0"), set ("chain", "tapsPerPhase", "4097") },
          { "OutOfRange chain.internalBlock", "OutOfRange chain.oversampleFactor", "OutOfRange chain.tapsPerPhase" } },
        { "no taps key", { drop ("chain", "tapsPerPhase") }, { "Missing chain.tapsPerPhase" } },
    });

    const std::string text = builtinText ({ set ("chain", "internalBlock", "4") });
    const Bound bound = bindText (text);
    ASSERT_EQ (bound.problems.size(), 1u);
    // A refused combination belongs to no single key, so the position is that of the table header.
    // The value 4 is still stored, because it passed its own range.
    EXPECT_EQ (bound.problems[0].position, positionOf (text, "[chain]"));
    EXPECT_EQ (bound.tuning.chain.internalBlock, 4);
}

TEST (TuningStructure, ChainPlanFitsEveryRateAndChannelCount)
{
    // The same three numbers that the built-in document binds for its chain.
    const ChainTuning builtin { 256, 4, 64 };
    EXPECT_TRUE (chainPlanFits (builtin, 0.0, 0.0, 0.0));
    EXPECT_TRUE (chainPlanFits (builtin, 1.0, 1.0, 0.0));
    // NaN needs a case of its own because comparisons such as x < 0 are false for it, so a plain
    // range test could let it pass.
    EXPECT_FALSE (chainPlanFits (builtin, std::numeric_limits<double>::quiet_NaN(), 1.0, 0.0));
    EXPECT_FALSE (chainPlanFits (builtin, 1.0, -1.0, 0.0));
    // The key high-pass must stay below half of the lowest rate, 8000 Hz.
    EXPECT_TRUE (chainPlanFits (builtin, 1.0, 1.0, 3000.0));
    // Half of 8000 Hz is 4000 Hz, and the limit itself is already refused, while 3000 Hz above
    // still fits.
    EXPECT_FALSE (chainPlanFits (builtin, 1.0, 1.0, 4000.0));
    EXPECT_FALSE (chainPlanFits ({ 256, 1, 64 }, 1.0, 1.0, 0.0));
}

TEST (TuningStructure, ProblemsComeInBindingOrder)
{
    // The root writes deEsser last and hpf first; band claims and problems follow the binding
    // order, so the later knob is the one refused.
    const Bound bound = bindText (builtinText ({ set ("deEsser", "q", "0"), set ("chain", "internalBlock", "4"),
                                                 set ("saturation", "mixStep", "0"), set ("hpf", "hzStep", "-1"),
                                                 set ("stages", "limiter", "false"), set ("tilt", "band", "8"),
                                                 set ("monoBass", "frequencyStep", "-1") }));
    // The edits above are listed in a different order, so this sequence can only come from the
    // binding. The built-in deEsser sits on band 8; moving tilt there lets tilt claim the band
    // first, and deEsser.band becomes the duplicate. Within deEsser, band is reported before q.
    EXPECT_EQ (describe (bound.problems), (std::vector<std::string> {
                                              "OutOfRange hpf.hzStep",
                                              "OutOfRange monoBass.frequencyStep",
                                              "OutOfRange saturation.mixStep",
                                              "AnalyzerRefuses chain",
                                              "Fixed stages.limiter",
                                              "Duplicate deEsser.band",
                                              "OutOfRange deEsser.q",
                                          }));
}

TEST (TuningStructure, ReadStringArray)
{
    ReadCase c = readSnippet ("names = [\"a\", \"b\"]\nempty = []\nmixed = [1, 2]\nnot = \"a\"\n");
    Binder binder (c.tree, c.problems, "t");
    // The marker text shows whether a read has touched the output.
    std::vector<std::string> out { "kept" };

    EXPECT_TRUE (readStringArray (binder, "names", out, false));
    EXPECT_EQ (out, (std::vector<std::string> { "a", "b" }));
    // An empty array is a successful read: it returns true and clears what the output held before.
    EXPECT_TRUE (readStringArray (binder, "empty", out, false));
    EXPECT_TRUE (out.empty());

    // The marker is put back because the empty array has just cleared it. The four failing reads
    // below must leave it in place.
    out = { "kept" };
    EXPECT_FALSE (readStringArray (binder, "mixed", out, false));
    EXPECT_FALSE (readStringArray (binder, "not", out, false));
    // The last argument makes the key optional. An absent key returns false either way, but only
    // the required read adds a Missing problem.
    EXPECT_FALSE (readStringArray (binder, "absent", out, true));
    EXPECT_FALSE (readStringArray (binder, "absent", out, false));
    EXPECT_EQ (out, (std::vector<std::string> { "kept" }));

    // Reading stops at the first bad element: mixed holds two numbers, yet only mixed[0] is
    // reported.
    EXPECT_EQ (describe (c.problems), (std::vector<std::string> { "WrongType t.mixed[0]", "WrongType t.not", "Missing t.absent" }));
    ASSERT_EQ (c.problems.size(), 3u);
    // Lines and columns count from 1. In "mixed = [1, 2]" the first element stands at column 10,
    // and in the next line the quote after "not = " stands at column 7.
    EXPECT_EQ (c.problems[0].position, (Position { 3, 10, 2 }));
    EXPECT_EQ (c.problems[1].position, (Position { 4, 7, 2 }));
    // An absent key has no place in the text, so the position of the enclosing table is used.
    EXPECT_EQ (c.problems[2].position, c.tree.position);
}

TEST (TuningStructure, RefuseDuplicatesReportsEveryRepeatOnce)
{
    ReadCase c = readSnippet ("names = [\"a\", \"b\", \"a\", \"a\", \"c\", \"b\"]\n");
    Binder binder (c.tree, c.problems, "");
    std::vector<std::string> names;
    ASSERT_TRUE (readStringArray (binder, "names", names, false));
    refuseDuplicates (binder, "names", names);
    // An entry is reported when an equal one stands before it, however many there are: names[3]
    // repeats both names[0] and names[2] but appears once. The first occurrence is not reported.
    EXPECT_EQ (describe (c.problems), (std::vector<std::string> { "Duplicate names[2]", "Duplicate names[3]", "Duplicate names[5]" }));
    ASSERT_EQ (c.problems.size(), 3u);
    // The first element starts at column 10 and each further one 5 columns later, so index 2 is at
    // 10 + 2 * 5 = 20 and index 5 at 35.
    EXPECT_EQ (c.problems[0].position, (Position { 1, 20, 2 }));
    EXPECT_EQ (c.problems[2].position, (Position { 1, 35, 2 }));

    // Texts differ when any byte does, also by case.
    c.problems.clear();
    // The trailing space in the last text counts too; nothing is trimmed before comparing.
    refuseDuplicates (binder, "names", { "Kick", "kick", "kick " });
    EXPECT_TRUE (c.problems.empty());
}
