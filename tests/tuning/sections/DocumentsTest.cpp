/*
 * Walks the node arrays of the targets, tuning and bands documents and compares them with tables
 * of expected entries. Most tests hand a dotted path to at, which steps from the root to one node,
 * and pass that node to written, which turns it back into text; tables and arrays recurse, so a
 * nested value is compared as one string. Tests of order step through children by index and assert
 * the count first, since the same index reads their expected table. Two tests also check that
 * engineTuning agrees with the documents. Nothing is modified, so the tests do not depend on their
 * order.
 */
#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/BuiltinDocuments.h"
#include "core/tuning/sections/EngineTuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

// The built-in documents as the build froze them: their sizes, their layout, and the values the
// engine reads from them. Values are compared in their written form, so a decimal that lost a
// digit (0.10 written 0.1) or changed kind (12 written 12.0) fails as surely as a wrong number.
using namespace vantrel::session;

namespace
{
// The numbers have to match the kind numbers stored in the frozen nodes, since written switches on
// them and countKind compares them directly. The enum is unscoped so that these comparisons need
// no cast. Its enumerator string does not clash with std::string because this file does not import
// namespace std.
enum Kind : std::uint8_t { string = 0, integer = 1, decimal = 2, boolean = 3, array = 4, table = 5, tableArray = 6 };

// These three shorten the calls below and pass on whatever builtinDocument returns. The tests that
// dereference a document directly assert that it is not null beforehand.
const FrozenDoc* targetsDoc() { return builtinDocument (BuiltinDocument::targets); }
const FrozenDoc* tuningDoc() { return builtinDocument (BuiltinDocument::tuning); }
const FrozenDoc* bandsDoc() { return builtinDocument (BuiltinDocument::bands); }

/** The node at a dotted key path from the document's root; "[i]" steps into element i. */
NodeRef at (const FrozenDoc* doc, std::string_view path)
{
    // An empty path runs no step and gives the root itself.
    NodeRef ref = NodeRef::root (doc);
    std::size_t i = 0;
    // Each turn takes one piece of the path: a point, an index or a key. "hpf.marks[1].hz" goes to
    // the child hpf, the child marks, element 1 and the child hz.
    while (i < path.size())
    {
        if (path[i] == '.')
        {
            // A point merely separates, so it moves the position and leaves the node. This also
            // covers the point that follows a closing bracket.
            ++i;
        }
        else if (path[i] == '[')
        {
            // An index needs its closing bracket and decimal digits between the two. In
            // "hpf.marks[1].hz" the brackets stand at offsets 9 and 11, so the digits are read
            // from offset 10 and the walk goes on at 12.
            const auto close = path.find (']', i);
            std::uint32_t index = 0;
            std::from_chars (path.data() + i + 1, path.data() + close, index);
            ref = ref.element (index);
            i = close + 1;
        }
        else
        {
            // The last key has no separator after it, so the search gives npos; taking the minimum
            // with the path's length ends the key at the end of the text.
            const auto end = std::min (path.find_first_of (".[", i), path.size());
            // The step is not checked here. A caller that needs to know whether the path led
            // anywhere looks at valid or at the kind of the result.
            ref = ref.child (path.substr (i, end - i));
            i = end;
        }
    }
    return ref;
}

// Writes mantissa divided by 10 to the power of scale, with exactly scale digits after the point,
// so trailing zeros survive. A mantissa of -130 with scale 2 becomes the digits 130, the point
// falls after the first, and the text is -1.30.
std::string decimalText (const Decimal& d)
{
    // The negation is done on the unsigned value, because the most negative signed number has no
    // positive counterpart and negating it directly would overflow.
    const std::uint64_t magnitude = d.mantissa < 0 ? 0 - static_cast<std::uint64_t> (d.mantissa) : static_cast<std::uint64_t> (d.mantissa);
    const std::string digits = std::to_string (magnitude);
    // Zeros are added until at least one digit stands before the point. A mantissa of 5 with scale
    // 3 has one digit, so three zeros go in front, "0005" is split after its first digit, and the
    // result is 0.005.
    std::string padded (digits.size() <= d.scale ? d.scale + 1 - digits.size() : 0, '0');
    padded += digits;
    // The padding above ensures that this is at least 1, so the subtraction cannot wrap and the
    // part before the point is not empty.
    const std::size_t point = padded.size() - d.scale;

    // A mantissa of 0 carries no sign, so -0.0 can be told from 0.0 by the separate flag alone.
    std::string text (d.mantissa < 0 || d.negativeZero ? "-" : "");
    text.append (padded, 0, point);
    // With a scale of 0 the number ends without a point.
    if (d.scale > 0)
    {
        text += '.';
        text.append (padded, point, std::string::npos);
    }
    return text;
}

// Declared ahead because entriesFrom and written call each other. The recursion goes one level
// deeper into the document with each call and ends at values that have no children.
std::string written (NodeRef ref);

/** The entries of a table from entry `from` on, written as "key = value" joined by commas. */
std::string entriesFrom (NodeRef table, std::uint32_t from)
{
    // When from is at or past the number of entries the loop does not run and the result is empty,
    // which is what a target row without further entries is compared with.
    std::string s;
    for (std::uint32_t i = from; i < table.childCount(); ++i)
    {
        // The comparison is with from and not with 0, so the first entry written gets no comma
        // even when earlier entries were skipped.
        if (i > from)
            s += ", ";
        s += table.element (i).key();
        s += " = ";
        s += written (table.element (i));
    }
    return s;
}

/** A node written back as the document writes it: integers without a point, decimals with all
    their digits, strings quoted, arrays and tables inline. */
std::string written (NodeRef ref)
{
    std::string s;
    switch (ref.kind())
    {
        // The quotes are part of the result, so expected strings have to carry them too, and the
        // string "12" cannot pass for the integer 12.
        case string:
            s += '"';
            s += ref.text();
            s += '"';
            return s;
        // An integer goes out without a point, which is how 12 differs from a decimal 12.0 in the
        // comparisons.
        case integer: return std::to_string (ref.node().value);
        case decimal: return decimalText (ref.decimal());
        // Booleans use the same value field as integers, with any number other than 0 counting as
        // true.
        case boolean: return ref.node().value != 0 ? "true" : "false";
        // Both kinds of array are written alike. In an array of tables each element is itself a
        // table and comes out in braces, so the kinds have to be compared separately where the
        // difference matters.
        case array:
        case tableArray:
            s += '[';
            for (std::uint32_t i = 0; i < ref.childCount(); ++i)
            {
                if (i > 0)
                    s += ", ";
                s += written (ref.element (i));
            }
            s += ']';
            return s;
        case table:
            // The spaces inside the braces are part of the expected texts. A table without entries
            // would come out as two braces with two spaces between them.
            s += "{ ";
            s += entriesFrom (ref, 0);
            s += " }";
            return s;
        // A node of no listed kind gives a text that none of the expected values uses, so the
        // comparison fails and shows what happened.
        default: return "<missing>";
    }
}

// Runs over the flat node array and not over the tree, so nodes at every depth are counted,
// whatever holds them.
std::uint32_t countKind (const FrozenDoc& doc, std::uint8_t kind)
{
    std::uint32_t n = 0;
    for (std::uint64_t i = 0; i < doc.nodeCount; ++i)
        n += doc.nodes[i].kind == kind ? 1 : 0;
    return n;
}
} // namespace

TEST (BuiltinDocuments, HoldTheirFrozenNodeCounts)
{
    // Every table, array and value is one node, the root included. For bands that is the root, the
    // bands table and its 7 knobs, then 2 values for tilt and 3 for each of the other 6, which
    // makes 1 + 1 + 7 + 20 = 29. Adding or removing a key, or an array element, changes the count,
    // so this table has to follow the documents.
    const struct { BuiltinDocument which; std::uint64_t nodes; } cases[] {
        { BuiltinDocument::targets, 398 },
        { BuiltinDocument::tuning, 789 },
        { BuiltinDocument::bands, 29 },
    };
    for (const auto& c : cases)
    {
        const FrozenDoc* doc = builtinDocument (c.which);
        // This has to end the test on failure, since the next lines read through the pointer.
        ASSERT_NE (doc, nullptr) << static_cast<int> (c.which);
        EXPECT_EQ (doc->nodeCount, c.nodes) << static_cast<int> (c.which);
        EXPECT_EQ (doc->chunkCount, 1u) << "one string chunk holds each built-in document";
    }
}

TEST (BuiltinDocuments, DecimalsAreShortAndHpfMarksIsTheOnlyArrayOfTables)
{
    for (const FrozenDoc* doc : { targetsDoc(), tuningDoc(), bandsDoc() })
    {
        ASSERT_NE (doc, nullptr);
        // The scan covers nested decimals too, as it goes through the node array directly.
        for (std::uint64_t i = 0; i < doc->nodeCount; ++i)
            if (doc->nodes[i].kind == decimal)
            {
                // The scale is the number of digits after the point. It is at least 1 because a
                // number without a point is an integer node; 895.895 in the tuning document
                // reaches the upper bound of 3.
                EXPECT_GE (doc->nodes[i].scale, 1) << "node " << i;
                EXPECT_LE (doc->nodes[i].scale, 3) << "node " << i;
                EXPECT_EQ (doc->nodes[i].negativeZero, 0) << "node " << i;
            }
    }
    // The loop above has already asserted that none of the three documents is null, so they can be
    // dereferenced here.
    EXPECT_EQ (countKind (*targetsDoc(), tableArray), 0u);
    EXPECT_EQ (countKind (*bandsDoc(), tableArray), 0u);
    // The document holds exactly one array of tables, and the lookup below finds one at hpf.marks,
    // so together the two checks leave no room for another elsewhere.
    ASSERT_EQ (countKind (*tuningDoc(), tableArray), 1u);
    const NodeRef marks = at (tuningDoc(), "hpf.marks");
    EXPECT_EQ (marks.kind(), tableArray);
    EXPECT_EQ (marks.childCount(), 6u);
    // The marks are an array in brackets with one inline table per element, so a kind of
    // tableArray does not imply that its tables have headers of their own.
    for (std::uint32_t i = 0; i < marks.childCount(); ++i)
        EXPECT_EQ (marks.element (i).node().inlineTable, 1) << "hpf.marks[" << i << "]";
}

TEST (TuningDocument, RootHoldsTheVersionAndTheSectionsInOrder)
{
    // The number is that of direct children. The hpf section has 18 because marks counts once,
    // although it holds six tables, and the version string in defaults has 0. A key added to a
    // section changes its number here, and a section that moves fails at every position it shifts.
    const struct { const char* key; std::uint32_t entries; } layout[] {
        { "defaults", 0 }, { "input", 3 }, { "landing", 12 }, { "limiter", 15 }, { "lowEnd", 6 },
        { "hpf", 18 }, { "monoBass", 10 }, { "compressor", 12 }, { "glue", 40 }, { "saturation", 16 },
        { "tilt", 5 }, { "low", 5 }, { "bands", 5 }, { "eq", 1 }, { "chain", 3 }, { "stages", 6 },
        { "dither", 6 }, { "masteredDelivery", 3 }, { "deEsser", 21 }, { "stereoBursts", 7 },
        { "observations", 16 }, { "crest", 7 }, { "cost", 16 }, { "progress", 2 }, { "blindTest", 5 },
    };
    const NodeRef root = NodeRef::root (tuningDoc());
    // The count has to match before the loop, because the loop uses one index for both the root's
    // children and this table.
    ASSERT_EQ (root.childCount(), std::size (layout));
    for (std::uint32_t i = 0; i < root.childCount(); ++i)
    {
        const NodeRef entry = root.element (i);
        EXPECT_EQ (entry.key(), layout[i].key) << "entry " << i;
        // The first entry is the version string and the remaining ones are tables, so the position
        // alone decides which kind is expected.
        EXPECT_EQ (static_cast<int> (entry.kind()), i == 0 ? string : table) << layout[i].key;
        EXPECT_EQ (entry.childCount(), layout[i].entries) << layout[i].key;
    }
    EXPECT_EQ (root.child ("defaults").text(), "2026-10");
}

TEST (TuningDocument, ValuesStandOnTheirLines)
{
    // Each row pins the line on which a value stands, besides its kind and text. Values inside an
    // inline table share that table's line, as the two input.quiet values on 35 do. Inserting a
    // line in the document, even a comment, moves the rows that follow it, so their numbers here
    // have to be raised with it.
    const struct { const char* path; std::uint32_t line; std::uint8_t kind; const char* value; } cases[] {
    { "input.referenceLufs", 34, integer, "-18" },
    { "input.quiet.warningLufs", 35, integer, "-40" },
    { "input.quiet.gainOnlyLufs", 35, integer, "-55" },
    { "input.shortSeconds", 36, integer, "10" },
    { "lowEnd.occupiedFromDuty", 370, decimal, "0.10" },
    { "lowEnd.occupiedMarginWhenOnDb", 371, integer, "2" },
    { "lowEnd.noteRangeShareAtLeastDb", 372, integer, "-140" },
    { "lowEnd.lowestNoteFromHz", 373, integer, "30" },
    { "lowEnd.infraLowCrossoverHz", 374, integer, "30" },
    { "lowEnd.run.crossoverHz", 396, integer, "120" },
    { "lowEnd.run.lowNoteHz", 397, integer, "10" },
    { "lowEnd.run.highNoteHz", 398, integer, "500" },
    { "lowEnd.run.noteTopHz", 399, integer, "300" },
    { "lowEnd.run.fftOrder", 400, integer, "17" },
    { "lowEnd.run.fftOrderUpToHz", 401, integer, "48000" },
    { "lowEnd.run.dutyThresholdDb", 402, integer, "20" },
    { "lowEnd.run.skipBlocks", 403, integer, "0" },
    { "hpf.frequencyDomain", 440, string, "\"sourceNyquist\"" },
    { "hpf.slopeDomain", 441, array, "[6, 96]" },
    { "hpf.slopeMultiple", 442, integer, "6" },
    { "hpf.hzStep", 443, integer, "0" },
    { "hpf.band", 444, integer, "0" },
    { "hpf.hzMin", 445, integer, "15" },
    { "hpf.hzMax", 446, integer, "80" },
    { "hpf.machineTopHz", 447, integer, "50" },
    { "hpf.slopes", 448, array, "[12, 24, 48]" },
    { "hpf.slopesNormal", 449, array, "[12, 24]" },
    { "hpf.slopeDefault", 450, integer, "24" },
    { "hpf.note.soundingAtLeastS", 451, integer, "3" },
    { "hpf.comfort.lowHz", 452, integer, "30" },
    { "hpf.comfort.highHz", 452, integer, "42" },
    { "hpf.comfort.warningLowHz", 452, integer, "26" },
    { "hpf.comfort.warningHighHz", 452, integer, "50" },
    { "hpf.curveTopDb", 453, integer, "0" },
    { "hpf.curveBottomDb", 454, integer, "-36" },
    { "hpf.curveStepDb", 455, integer, "6" },
    { "hpf.curveHeadroomDb", 456, integer, "3" },
    { "hpf.marks[0].key", 458, string, "\"kick\"" },
    { "hpf.marks[0].hz", 458, integer, "50" },
    { "hpf.marks[1].key", 459, string, "\"bass4\"" },
    { "hpf.marks[1].hz", 459, decimal, "41.2" },
    { "hpf.marks[2].key", 460, string, "\"bass5\"" },
    { "hpf.marks[2].hz", 460, decimal, "30.87" },
    { "hpf.marks[3].key", 461, string, "\"piano\"" },
    { "hpf.marks[3].hz", 461, decimal, "27.5" },
    { "hpf.marks[4].key", 462, string, "\"guitar\"" },
    { "hpf.marks[4].hz", 462, decimal, "82.41" },
    { "hpf.marks[5].key", 463, string, "\"speech\"" },
    { "hpf.marks[5].hz", 463, integer, "70" },
    { "monoBass.frequencyDomain", 486, array, "[60, 300]" },
    { "monoBass.lowWidthDomain", 487, array, "[0, 1]" },
    { "monoBass.lowWidth", 488, integer, "0" },
    { "monoBass.lowWidthRange", 489, array, "[0, 1]" },
    { "monoBass.lowWidthStep", 490, decimal, "0.05" },
    { "monoBass.frequencyRange", 491, array, "[60, 300]" },
    { "monoBass.frequencyStep", 492, integer, "0" },
    { "monoBass.comfort.lowHz", 493, integer, "100" },
    { "monoBass.comfort.highHz", 493, integer, "180" },
    { "monoBass.comfort.warningLowHz", 493, integer, "75" },
    { "monoBass.comfort.warningHighHz", 493, integer, "250" },
    { "monoBass.loss.warnFromDb", 494, integer, "1" },
    { "monoBass.loss.offAboveDb", 494, integer, "3" },
    { "monoBass.loss.soundingWithinDb", 494, integer, "20" },
    { "monoBass.loss.soundingAtLeastS", 494, integer, "3" },
    { "monoBass.zones.club.fromHz", 502, integer, "80" },
    { "monoBass.zones.club.toHz", 502, integer, "120" },
    { "monoBass.zones.vinyl.fromHz", 503, integer, "120" },
    { "monoBass.zones.vinyl.toHz", 503, integer, "200" },
    { "observations.doubtfulBelow", 936, decimal, "0.5" },
    { "observations.clipping.fullAtShareOfProgramme", 937, decimal, "0.001" },
    { "observations.dcOffset.from", 938, decimal, "0.001" },
    { "observations.dcOffset.fullAt", 938, decimal, "0.01" },
    { "observations.dcOffset.warningFrom", 938, decimal, "0.01" },
    { "observations.dcOffset.errorFrom", 938, decimal, "0.1" },
    { "observations.bitsUnused.depthBits", 939, integer, "24" },
    { "observations.bitsUnused.fromBitsShort", 939, integer, "1" },
    { "observations.bitsUnused.fullAtBitsShort", 939, integer, "8" },
    { "observations.bitsUnused.errorFromBitsShort", 939, integer, "8" },
    { "observations.edgeSilence.fromSeconds", 940, decimal, "0.5" },
    { "observations.edgeSilence.fullAtSeconds", 940, integer, "10" },
    { "observations.hum.fromProminenceDb", 941, integer, "10" },
    { "observations.hum.fullAtProminenceDb", 941, integer, "40" },
    { "observations.hum.fromPowerDb", 941, integer, "-60" },
    { "observations.hum.fullAtPowerDb", 941, integer, "-40" },
    { "observations.hum.warningFromSeverity", 941, decimal, "0.5" },
    { "observations.humWandered.confidenceCeiling", 942, decimal, "0.25" },
    { "observations.spectralWall.fullAtDropDb", 943, integer, "40" },
    { "observations.spectralWall.fromFractionBelowNyquist", 943, decimal, "0.12" },
    { "observations.spectralWall.fullAtFractionBelowNyquist", 943, decimal, "0.5" },
    { "observations.infraLow.low", 944, decimal, "0.02" },
    { "observations.infraLow.high", 944, decimal, "0.05" },
    { "observations.infraLow.warningFrom", 944, decimal, "0.05" },
    { "observations.wideBass.sideFractionAtLeast", 945, decimal, "0.06" },
    { "observations.wideBass.fullAt", 945, decimal, "0.3" },
    { "observations.polarity.correlationBelow", 946, integer, "0" },
    { "observations.polarity.rawSideFractionAbove", 946, decimal, "0.5" },
    { "observations.polarity.fullAtLowCorrelation", 946, decimal, "-0.5" },
    { "observations.alreadyLimited.plrBelowDb", 947, decimal, "10.5" },
    { "observations.alreadyLimited.fullAtPlrDb", 947, integer, "7" },
    { "observations.alreadyMastered.aboveLufs", 950, integer, "-12" },
    { "observations.alreadyMastered.peakAboveDbTp", 950, decimal, "-1.5" },
    { "observations.alreadyMastered.plrBelowDb", 950, integer, "11" },
    { "observations.vinylTop.aboveHz", 951, integer, "16000" },
    { "observations.kinds.clipping", 963, string, "\"error\"" },
    { "observations.kinds.dcOffset", 964, string, "\"note\"" },
    { "observations.kinds.bitsUnused", 965, string, "\"warning\"" },
    { "observations.kinds.dualMono", 966, string, "\"warning\"" },
    { "observations.kinds.edgeSilence", 967, string, "\"note\"" },
    { "observations.kinds.hum", 968, string, "\"note\"" },
    { "observations.kinds.humWandered", 969, string, "\"note\"" },
    { "observations.kinds.spectralWall", 970, string, "\"warning\"" },
    { "observations.kinds.loudestLowNote", 971, string, "\"reading\"" },
    { "observations.kinds.sibilance", 972, string, "\"note\"" },
    { "observations.kinds.lowestLowBand", 973, string, "\"reading\"" },
    { "observations.kinds.infraLow", 974, string, "\"note\"" },
    { "observations.kinds.wideBass", 975, string, "\"warning\"" },
    { "observations.kinds.polarity", 976, string, "\"error\"" },
    { "observations.kinds.alreadyLimited", 977, string, "\"warning\"" },
    { "observations.kinds.tooQuiet", 978, string, "\"warning\"" },
    { "observations.kinds.tooShort", 979, string, "\"note\"" },
    { "observations.sibilance.minHops", 982, integer, "5" },
    { "observations.sibilance.maxHops", 983, integer, "15" },
    { "observations.sibilance.fromShareOverDomeDb", 984, integer, "-2" },
    { "observations.sibilance.fullAtShareOverDomeDb", 985, decimal, "-0.5" },
    { "observations.sibilance.sideBelowMidDb", 986, integer, "6" },
    { "observations.sibilance.nearMonoShare", 987, decimal, "0.98" },
    { "observations.sibilance.fromPerMinute", 988, integer, "10" },
    { "observations.sibilance.fullAtPerMinute", 989, integer, "30" },
    { "observations.sibilance.periodicToleranceHops", 990, integer, "1" },
    { "observations.sibilance.periodicMultiples", 991, array, "[1, 2, 3]" },
    { "observations.sibilance.periodicFrom", 992, decimal, "0.35" },
    { "observations.sibilance.periodicFullAt", 993, decimal, "0.8" },
    { "observations.sibilance.blindAtDuty", 994, decimal, "0.45" },
    { "observations.sibilance.severityFromDb", 995, integer, "10" },
    { "observations.sibilance.severityFullAtDb", 996, integer, "20" },
    { "observations.sibilance.excessQuantile", 997, decimal, "0.9" },
    { "observations.sibilance.shareQuantile", 998, decimal, "0.9" },
    { "observations.sibilance.sideMidQuantile", 999, decimal, "0.5" },
    { "observations.sibilance.loudestMoments", 1000, integer, "3" },
    };
    for (const auto& c : cases)
    {
        const NodeRef ref = at (tuningDoc(), c.path);
        // Checked before the node is read, so a path that no longer exists is named and ends the
        // test.
        ASSERT_TRUE (ref.valid) << c.path;
        EXPECT_EQ (ref.node().valueLine, c.line) << c.path;
        // The casts make a failure print numbers; an 8-bit value would otherwise be printed as a
        // character.
        EXPECT_EQ (static_cast<int> (ref.kind()), static_cast<int> (c.kind)) << c.path;
        EXPECT_EQ (written (ref), c.value) << c.path;
    }
}

TEST (TuningDocument, SectionsHoldTheirBuiltInValues)
{
    // These rows give no line or kind, so moving a value within the document does not break them.
    // The text still shows the difference between integer and decimal: budgetDb has to be 3.0 and
    // renders has to be 5. A row that names a table or an array compares it whole, including the
    // order of its entries, so a key added to cost.pumping fails here.
    const struct { const char* path; const char* value; } cases[] {
        { "landing.passes", "12" },
        { "landing.onSourceGate", "true" },
        { "landing.limiterBudget.middleLufs", "[-10, -8]" },
        { "landing.max.extreme.budgetDb", "3.0" },
        { "landing.curve.extreme.lever", "-1.30" },
        { "landing.curve.nuke.gainSlope", "0.114" },
        { "landing.curve3.needA", "-0.60" },
        { "landing.curve3.renders", "5" },
        { "landing.rule4.ceilingApproach", "\"hybrid\"" },
        { "landing.rule4.clean.ceilingLufs", "-11.0" },
        { "landing.rule4.extreme.lambda", "0.77" },
        { "limiter.ceilingMarginDb", "0.15" },
        { "limiter.releaseMsComfort", "{ low = 20, high = 300, warningLow = 5, warningHigh = 600 }" },
        { "limiter.lookaheadMsComfort.warningLow", "0.2" },
        { "limiter.oversamplingDomain", "[2, 16]" },
        { "limiter.peakClipper.place", "\"both\"" },
        { "limiter.peakClipper.densityWithinDb", "0.3" },
        { "compressor.detector", "\"rms\"" },
        { "compressor.limits.threshOffset", "{ min = -15, max = 10 }" },
        { "compressor.tempo.trustedConfidence", "\"high\"" },
        { "glue.whenTicked", "2.6" },
        { "glue.byTarget", "{ cd = 2.6 }" },
        { "glue.ratio", "{ from = 1.0, to = 2.7, law = \"byDepth\" }" },
        { "glue.divisor.law", "\"geometric\"" },
        { "glue.attackMsDomain", "[0.1, 100.0]" },
        { "glue.releaseMsComfort.warningHigh", "800" },
        { "saturation.shape", "\"tape\"" },
        { "saturation.driveComfort.high", "1.5" },
        { "saturation.cut.loudShare", "0.05" },
        { "tilt.domain", "[-6, 6]" },
        { "low.normal", "[-1.5, 1.5]" },
        { "bands.mud.domain", "[-6, 0]" },
        { "bands.mud.normal", "[-1.5, 0.0]" },
        { "eq.curve", "{ warnDb = 2, scaleDb = 3, fieldDb = 4 }" },
        { "chain.internalBlock", "256" },
        { "chain.oversampleFactor", "4" },
        { "chain.tapsPerPhase", "64" },
        { "stages.monoBass", "false" },
        { "stages.limiter", "true" },
        { "dither.shaping", "\"weighted\"" },
        { "dither.seed", "\"853c49e6748fea9b\"" },
        { "masteredDelivery.loudCeilingDbTp", "-2" },
        { "deEsser.minDeltaLufs", "-0.25" },
        { "deEsser.widthOct", "[0.5, 2.0]" },
        { "deEsser.witnessQuantiles", "[0.5, 0.9]" },
        { "stereoBursts.bandHighHz", "9000" },
        { "stereoBursts.eventCapacity", "16384" },
        { "crest.bandEdgesHz", "[120, 2000, 6000]" },
        { "crest.noProgrammeDb", "-200" },
        { "cost.grWindowSeconds", "0.004" },
        { "cost.printedQuantiles", "[0.5, 0.95]" },
        { "cost.pumping", "{ highPassHz = 1, lowPassHz = 8, settleSeconds = 2, minTraceRateHz = 40 }" },
        { "cost.sections.quantile", "0.95" },
        { "cost.damage.gradeFloorsOdg", "[-0.5, -1.5, -2.5, -3.5]" },
        { "progress.analysis.weights.report", "895.895" },
        { "progress.analysis.weights.lowEndSweep", "0.038" },
        { "progress.analysis.weights.waveformIndex", "140.0" },
        { "progress.master.measureWeight", "0.15" },
        { "progress.master.rule4.replayPassWeight", "1" },
        { "blindTest.targets", "[\"allStreaming\", \"cdDynamic\"]" },
        { "blindTest.matchToleranceLu", "0.1" },
        { "blindTest.listened", "{ minSwitches = 2 }" },
    };
    // A mismatch does not end the loop, so one run reports every row that differs.
    for (const auto& c : cases)
        EXPECT_EQ (written (at (tuningDoc(), c.path)), c.value) << c.path;
}

TEST (TuningDocument, EqualiserKnobsClaimBandsZeroToEightInReadingOrder)
{
    // The place in this list is the band number expected: hpf has 0, tilt 1, low 2, the five
    // entries under bands 3 to 7, and deEsser 8. Because each knob is compared with its own place,
    // a gap or a number claimed twice fails as well. A new knob in the middle means renumbering
    // those after it in the document.
    const char* const knobs[] { "hpf", "tilt", "low", "bands.body", "bands.mud", "bands.forward", "bands.brightness", "bands.air", "deEsser" };
    for (std::int64_t band = 0; band < static_cast<std::int64_t> (std::size (knobs)); ++band)
    {
        const NodeRef ref = at (tuningDoc(), std::string (knobs[band]) + ".band");
        // The kind is asserted first because booleans keep their value in the same field, so a
        // true could otherwise pass as band 1.
        ASSERT_EQ (ref.kind(), integer) << knobs[band];
        EXPECT_EQ (ref.node().value, band) << knobs[band];
    }
}

TEST (TuningDocument, TablesAreInlineOrStandardAsLaidOut)
{
    const struct { const char* path; bool inlineTable; } cases[] {
        { "input", false }, { "input.quiet", true },
        { "lowEnd", false }, { "lowEnd.run", false },
        { "hpf", false }, { "hpf.note", true }, { "hpf.comfort", true },
        { "monoBass", false }, { "monoBass.comfort", true }, { "monoBass.loss", true },
        { "monoBass.zones", false }, { "monoBass.zones.club", true }, { "monoBass.zones.vinyl", true },
        { "observations", false }, { "observations.clipping", true }, { "observations.hum", true },
        { "observations.alreadyLimited", true }, { "observations.alreadyMastered", true },
        { "observations.vinylTop", true }, { "observations.kinds", false }, { "observations.sibilance", false },
        { "saturation.driveComfort", true }, { "saturation.cut", true }, { "eq.curve", true },
        { "cost.pumping", true }, { "cost.sections", false }, { "cost.damage", false },
        { "blindTest.listened", true },
    };
    for (const auto& c : cases)
    {
        const NodeRef ref = at (tuningDoc(), c.path);
        // The flag is compared only once the node is known to be a table, so a mistyped path or a
        // plain value cannot pass as a table that is not inline.
        ASSERT_EQ (ref.kind(), table) << c.path;
        EXPECT_EQ (ref.node().inlineTable != 0, c.inlineTable) << c.path;
    }
}

TEST (TargetsDocument, RowsStandInTableOrderWithTheDefaultAtIndex28)
{
    // The order is part of what is tested, because the engine names its default row by index.
    // Counting from 0, maxClean is the fifth key of the last line, 24 + 4 = 28. A target inserted
    // before it would shift that index, and the numbers below would have to move too.
    const char* const keys[] {
        "allStreaming", "cdDynamic", "club", "lp", "spotify", "spotifyLoud", "appleMusic", "youtube",
        "youtubeMusic", "amazon", "tidal", "deezer", "soundcloud", "td1008", "ebu", "distrokid",
        "cdbaby", "tunecore", "amuse", "feiyr", "routenote", "horusmusic", "dittomusic", "cd",
        "bandcamp", "atsc", "arib", "op59", "maxClean", "maxDense", "maxExtreme", "maxNuke",
    };
    const NodeRef rows = at (targetsDoc(), "targets");
    // The two lengths have to agree before the loop reads both with the same index.
    ASSERT_EQ (rows.childCount(), std::size (keys));
    for (std::uint32_t i = 0; i < rows.childCount(); ++i)
    {
        EXPECT_EQ (rows.element (i).key(), keys[i]) << "row " << i;
        EXPECT_EQ (rows.element (i).kind(), table) << keys[i];
        EXPECT_EQ (rows.element (i).node().inlineTable, 1) << keys[i];
    }
    // The document names its default by key, and the engine holds it as a row number. These two
    // lines tie key and index together, and the engine's own number is compared further down.
    EXPECT_EQ (rows.element (28).key(), "maxClean");
    EXPECT_EQ (at (targetsDoc(), "default").text(), "maxClean");
    EXPECT_EQ (written (at (targetsDoc(), "main")), "[\"allStreaming\", \"lp\", \"cdDynamic\", \"cd\", \"bandcamp\", \"club\"]");

    // The engine has to arrive at the same table as the document: as many rows as there are keys
    // above, and the default at the row just checked.
    const EngineTuning* engine = engineTuning();
    EXPECT_EQ (engine->targetCount, 32);
    EXPECT_EQ (engine->defaultRow, 28);
}

TEST (TargetsDocument, RowsHoldTheirFigures)
{
    // Numbers as written: integers without a point, the figures with a point as exact decimals.
    const struct
    {
        // The key is compared at the same position in the document, so the rows here have to stay
        // in the order of the targets table.
        const char* key;
        const char* group;
        // Spelled with a k because class is a keyword in C++; the key in the document is "class",
        // as the check below shows.
        const char* klass;
        // Kept as text so that -0.3 and -14 are compared in the form in which they are written.
        // Each figure has to stand at the place of its key in figureKeys.
        const char* figures[8]; // lufs, tp, monoBass, hpfFloor, hpfSlopeDbPerOct, noteLossDb, sampleRate, bitDepth
        // Whatever follows the first ten entries of a row, as entriesFrom writes it, or an empty
        // text when nothing follows.
        const char* further;
    } rows[] {
        { "allStreaming", "streaming", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "cdDynamic", "delivery", "other", { "-12", "-1", "120", "32", "24", "1", "44100", "16" }, "sourceRatePass = true" },
        { "club", "delivery", "other", { "-8", "-1", "120", "32", "24", "0.3", "0", "24" }, "" },
        { "lp", "delivery", "other", { "-14", "-3", "150", "32", "12", "1", "0", "24" }, "noClipper = true, vinyl = true, lowDb = 0.5" },
        { "spotify", "streaming", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "spotifyLoud", "streaming", "streaming", { "-11", "-2", "120", "32", "24", "1", "0", "24" }, "" },
        { "appleMusic", "streaming", "streaming", { "-16", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "youtube", "streaming", "streaming", { "-14", "-1", "120", "32", "24", "1", "48000", "24" }, "" },
        { "youtubeMusic", "streaming", "streaming", { "-7", "-1", "120", "32", "24", "1", "48000", "24" }, "" },
        { "amazon", "streaming", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "tidal", "streaming", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "deezer", "streaming", "streaming", { "-15", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "soundcloud", "streaming", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "td1008", "streaming", "streaming", { "-16", "-1", "120", "32", "24", "1", "0", "24" }, "album = { lufs = -14, desktopOnly = true }" },
        { "ebu", "streaming", "specification", { "-23", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "distrokid", "aggregator", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "cdbaby", "aggregator", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "tunecore", "aggregator", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "amuse", "aggregator", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "feiyr", "aggregator", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "routenote", "aggregator", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "horusmusic", "aggregator", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "dittomusic", "aggregator", "streaming", { "-14", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "cd", "delivery", "other", { "-9", "-0.3", "120", "32", "24", "1", "44100", "16" }, "sourceRatePass = true" },
        { "bandcamp", "delivery", "other", { "-10", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "atsc", "streaming", "specification", { "-24", "-2", "120", "32", "24", "1", "0", "24" }, "" },
        { "arib", "streaming", "specification", { "-24", "-1", "120", "32", "24", "1", "0", "24" }, "" },
        { "op59", "streaming", "specification", { "-24", "-2", "120", "32", "24", "1", "0", "24" }, "" },
        { "maxClean", "streaming", "streaming", { "-13", "-1", "120", "32", "24", "1", "0", "24" }, "loudnessMode = \"maxClean\"" },
        { "maxDense", "streaming", "streaming", { "-11", "-1", "120", "32", "24", "1", "0", "24" }, "loudnessMode = \"maxDense\"" },
        { "maxExtreme", "streaming", "streaming", { "-9", "-1", "150", "50", "24", "1", "0", "24" }, "loudnessMode = \"maxExtreme\"" },
        { "maxNuke", "streaming", "streaming", { "-7", "-1", "150", "50", "24", "1", "0", "24" }, "loudnessMode = \"maxNuke\"" },
    };
    // This order serves twice: it names the figures of the rows above, and it is the order the
    // keys must have in the document, right after group and class.
    const char* const figureKeys[] { "lufs", "tp", "monoBass", "hpfFloor", "hpfSlopeDbPerOct", "noteLossDb", "sampleRate", "bitDepth" };
    const NodeRef table = at (targetsDoc(), "targets");
    ASSERT_EQ (table.childCount(), std::size (rows));
    for (std::uint32_t i = 0; i < table.childCount(); ++i)
    {
        const auto& expected = rows[i];
        const NodeRef row = table.element (i);
        // A wrong key ends the test, since every later comparison in this row would be made
        // against another target's figures.
        ASSERT_EQ (row.key(), expected.key);
        // Ten entries are the fixed part of a row: group, class and the eight figures. The reads
        // by index below go up to element 9 and need them to be there.
        ASSERT_GE (row.childCount(), 10u) << expected.key;
        EXPECT_EQ (row.element (0).key(), "group") << expected.key;
        EXPECT_EQ (row.element (0).text(), expected.group) << expected.key;
        EXPECT_EQ (row.element (1).key(), "class") << expected.key;
        EXPECT_EQ (row.element (1).text(), expected.klass) << expected.key;
        for (std::uint32_t f = 0; f < std::size (figureKeys); ++f)
        {
            // The offset of 2 steps over group and class, so lufs is element 2 and bitDepth, with
            // f at 7, is element 9.
            EXPECT_EQ (row.element (2 + f).key(), figureKeys[f]) << expected.key;
            EXPECT_EQ (written (row.element (2 + f)), expected.figures[f]) << expected.key << "." << figureKeys[f];
        }
        // The rest of the row is compared in one piece, so an extra or missing option fails, and
        // so does a changed order. For lp it covers three entries, which makes 13 in the row; for
        // club it has to be empty.
        EXPECT_EQ (entriesFrom (row, 10), expected.further) << expected.key;
    }
}

TEST (TargetsDocument, NotesAndEditRanges)
{
    // Comparing the whole table also shows that no other target carries a note.
    EXPECT_EQ (written (at (targetsDoc(), "notes")),
               "{ cdDynamic = \"practice\", club = \"practice\", youtubeMusic = \"measured\", bandcamp = \"noNormalisation\" }");
    // The domain is a word here and a pair of numbers for tp below, so the same key may hold a
    // string or an array depending on the figure.
    EXPECT_EQ (written (at (targetsDoc(), "edit.lufs")),
               "{ domain = \"finite\", from = -25, to = -5, green = [-15, -13], step = 0 }");
    // Decimals and integers stand side by side in this table: the domain starts at -6.0, while
    // from is -4. Writing -4.0 in the document would fail, although the number is equal.
    EXPECT_EQ (written (at (targetsDoc(), "edit.tp")),
               "{ domain = [-6.0, -0.1], from = -4, to = -0.1, green = [-2, -1], step = 0 }");
    const NodeRef root = NodeRef::root (targetsDoc());
    // The count comes first because the loop indexes the five names below, and it also rules out a
    // sixth key at the root.
    ASSERT_EQ (root.childCount(), 5u);
    const char* const order[] { "default", "main", "targets", "notes", "edit" };
    for (std::uint32_t i = 0; i < root.childCount(); ++i)
        EXPECT_EQ (root.element (i).key(), order[i]);
}

TEST (BandsDocument, HoldsTheSevenKnobShapesInOrder)
{
    // A null q means that the knob has no such key, which is the case for tilt. The frequency is
    // compared as an integer and q as text, so 0.6 written as 0.60 would fail.
    const struct { const char* key; const char* type; std::int64_t hz; const char* q; } cases[] {
        { "tilt", "tilt", 1000, nullptr },
        { "low", "lowShelf", 80, "0.6" },
        { "body", "bell", 160, "0.7" },
        { "mud", "bell", 300, "0.8" },
        { "forward", "bell", 3000, "0.7" },
        { "brightness", "highShelf", 8000, "0.6" },
        { "air", "highShelf", 12000, "0.6" },
    };
    const NodeRef bands = at (bandsDoc(), "bands");
    // The bands table is the document's sole entry at the root; any other key beside it fails
    // here.
    ASSERT_EQ (NodeRef::root (bandsDoc()).childCount(), 1u);
    ASSERT_EQ (bands.childCount(), std::size (cases));
    // Node indexes are compared, not contents, so the engine must refer to this very table and not
    // to another with equal values.
    EXPECT_EQ (engineTuning()->bands.index, bands.index) << "the engine reads the same table";
    for (std::uint32_t i = 0; i < bands.childCount(); ++i)
    {
        const auto& c = cases[i];
        const NodeRef knob = bands.element (i);
        ASSERT_EQ (knob.key(), c.key);
        // The entries are type, hz and, where it applies, q. Checking their number catches an
        // additional key that the lookups by name below would pass over.
        EXPECT_EQ (knob.childCount(), c.q == nullptr ? 2u : 3u) << c.key;
        EXPECT_EQ (knob.child ("type").text(), c.type) << c.key;
        // The kind is asserted before the value is read, because a decimal such as 80.0 is held as
        // a mantissa with a scale and has to fail as the wrong kind.
        ASSERT_EQ (knob.child ("hz").kind(), integer) << c.key;
        EXPECT_EQ (knob.child ("hz").node().value, c.hz) << c.key;
        if (c.q != nullptr)
        {
            // This makes sure that the node is a decimal before its mantissa and scale are turned
            // into text.
            ASSERT_EQ (knob.child ("q").kind(), decimal) << c.key;
            EXPECT_EQ (decimalText (knob.child ("q").decimal()), c.q) << c.key;
        }
    }
}
