/*
 * Checks the observations section of the tuning document: the values it binds to, the rules
 * between its keys and the exact problem lines a broken text gives. Most tests hand a table of
 * cases to one shared helper; a case edits the built-in text, binds it and compares the lines
 * reported under this section. The expected lines carry line numbers of the built-in document, so
 * adding or removing a line above or inside the section shifts them. The last test looks at the
 * bound fields instead, to tell values that are reported but kept from values that are never
 * stored.
 */
#include "TuningProblemLines.h"

#include "core/tuning/sections/ObservationsTuning.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace vantrel::session::config;
using namespace vantrel::session::config::testing;

namespace
{
// An edit of observations.key, or of observations.table.key.
TuningEdit observations (std::string_view key, std::string value) { return { { "observations", key }, std::move (value) }; }
// The value is TOML source text and goes in as it stands, so a string brings its own quotes:
// "\"low\"" writes a string, while "1.5" writes a number.
TuningEdit observations (std::string_view table, std::string_view key, std::string value)
{
    return { { "observations", table, key }, std::move (value) };
}
// A class word needs its inner quotes here; a bare 2 would be written as an integer.
TuningEdit kinds (std::string_view key, std::string value) { return observations ("kinds", key, std::move (value)); }
TuningEdit sibilance (std::string_view key, std::string value) { return observations ("sibilance", key, std::move (value)); }

// Narrows the comparison to problems under this table, so the cases do not depend on the state of
// other sections.
const std::vector<std::string_view> section { "observations" };

// A case holds a name, the edits, the expected lines in report order and, where an edit by key
// cannot express the change, pairs of text to find and text to put in its place. An expected line
// reads kind, then a slash and the reason for a refusal, then the path and the line after @. Keys
// of an inline table share one line: all of dcOffset stands at 938.
void expectObservationCases (const std::vector<LineCase>& cases)
{
    expectLineCases (cases, section);
}

// The reference points into the argument and must not outlive it. A temporary from load() lasts to
// the end of the full expression, which is long enough for a single EXPECT_EQ.
const ObservationsTuning& boundObservations (const Loaded& loaded) { return loaded.tuning.observations; }
} // namespace

TEST (Observations, BuiltinSectionBindsAndIsKept)
{
    const Loaded loaded = load();
    EXPECT_TRUE (problemLinesUnder (loaded, section).empty()) << ::testing::PrintToString (problemLinesUnder (loaded, section));

    const ObservationsTuning& o = boundObservations (loaded);
    // Exact comparison of doubles works here because nothing is computed: both sides are the same
    // decimal turned into a double.
    EXPECT_EQ (o.doubtfulBelow, 0.5);
    EXPECT_EQ (o.clipping.fullAtShareOfProgramme, 0.001);
    EXPECT_EQ (o.dcOffset.from, 0.001);
    EXPECT_EQ (o.dcOffset.fullAt, 0.01);
    // The warning may start where the ramp is already full, as both are 0.01; the error, in
    // contrast, has to lie above the warning.
    EXPECT_EQ (o.dcOffset.warningFrom, 0.01);
    EXPECT_EQ (o.dcOffset.errorFrom, 0.1);
    EXPECT_EQ (o.bitsUnused.depthBits, 24);
    EXPECT_EQ (o.bitsUnused.fromBitsShort, 1);
    EXPECT_EQ (o.bitsUnused.fullAtBitsShort, 8);
    // An error threshold equal to the full point is allowed. Its lower limit is fromBitsShort,
    // which it may also equal.
    EXPECT_EQ (o.bitsUnused.errorFromBitsShort, 8);
    EXPECT_EQ (o.edgeSilence.fromSeconds, 0.5);
    EXPECT_EQ (o.edgeSilence.fullAtSeconds, 10.0);
    EXPECT_EQ (o.hum.fromProminenceDb, 10.0);
    EXPECT_EQ (o.hum.fullAtProminenceDb, 40.0);
    EXPECT_EQ (o.hum.fromPowerDb, -60.0);
    EXPECT_EQ (o.hum.fullAtPowerDb, -40.0);
    EXPECT_EQ (o.hum.warningFromSeverity, 0.5);
    // Has to stay strictly below doubtfulBelow, here 0.25 against 0.5.
    EXPECT_EQ (o.humWandered.confidenceCeiling, 0.25);
    EXPECT_EQ (o.spectralWall.fullAtDropDb, 40.0);
    EXPECT_EQ (o.spectralWall.fromFractionBelowNyquist, 0.12);
    EXPECT_EQ (o.spectralWall.fullAtFractionBelowNyquist, 0.5);
    EXPECT_EQ (o.infraLow.low, 0.02);
    EXPECT_EQ (o.infraLow.high, 0.05);
    EXPECT_EQ (o.infraLow.warningFrom, 0.05);
    EXPECT_EQ (o.wideBass.sideFractionAtLeast, 0.06);
    EXPECT_EQ (o.wideBass.fullAt, 0.3);
    EXPECT_EQ (o.polarity.correlationBelow, 0.0);
    EXPECT_EQ (o.polarity.rawSideFractionAbove, 0.5);
    // This ramp runs downwards, from a correlation of 0 to -0.5, so its full point is negative.
    EXPECT_EQ (o.polarity.fullAtLowCorrelation, -0.5);
    EXPECT_EQ (o.alreadyLimited.plrBelowDb, 10.5);
    // Another falling ramp: 7.0 is full and 10.5 is the start, so the usual order test is turned
    // round.
    EXPECT_EQ (o.alreadyLimited.fullAtPlrDb, 7.0);
    EXPECT_EQ (o.alreadyMastered.aboveLufs, -12.0);
    EXPECT_EQ (o.alreadyMastered.peakAboveDbTp, -1.5);
    EXPECT_EQ (o.alreadyMastered.plrBelowDb, 11.0);
    EXPECT_EQ (o.vinylTop.aboveHz, 16000.0);

    const SibilanceTuning& s = o.sibilance;
    EXPECT_EQ (s.minHops, 5);
    EXPECT_EQ (s.maxHops, 15);
    EXPECT_EQ (s.fromShareOverDomeDb, -2.0);
    EXPECT_EQ (s.fullAtShareOverDomeDb, -0.5);
    EXPECT_EQ (s.sideBelowMidDb, 6.0);
    EXPECT_EQ (s.nearMonoShare, 0.98);
    EXPECT_EQ (s.fromPerMinute, 10.0);
    EXPECT_EQ (s.fullAtPerMinute, 30.0);
    EXPECT_EQ (s.periodicToleranceHops, 1);
    // The list has to rise strictly, and each element has to lie within 1 to 64.
    EXPECT_EQ (s.periodicMultiples, (std::vector<std::int32_t> { 1, 2, 3 }));
    EXPECT_EQ (s.periodicFrom, 0.35);
    EXPECT_EQ (s.periodicFullAt, 0.8);
    EXPECT_EQ (s.blindAtDuty, 0.45);
    EXPECT_EQ (s.severityFromDb, 10.0);
    EXPECT_EQ (s.severityFullAtDb, 20.0);
    EXPECT_EQ (s.excessQuantile, 0.9);
    EXPECT_EQ (s.shareQuantile, 0.9);
    EXPECT_EQ (s.sideMidQuantile, 0.5);
    EXPECT_EQ (s.loudestMoments, 3);
}

// The array is indexed by the slot that findingClassSlot gives for a name, so the two have to
// agree on one order. A finding inserted in the middle of the table moves every later slot.
TEST (Observations, FindingClassesAreKeptInTheKindsOrder)
{
    using enum FindingClass;
    // Seventeen classes, slots 0 to 16. The document lists them one per line from 963, so slot and
    // line go together: hum at 968 is slot 5 and tooShort at 979 is slot 16.
    const std::array<FindingClass, findingClassCount> expected { error, note,    warning, warning, note,    note,
                                                                 note,  warning, reading, note,    reading, note,
                                                                 warning, error, warning, warning, note };
    EXPECT_EQ (boundObservations (load()).kinds, expected);

    // The slots follow the kinds table, not the report's order of findings.
    EXPECT_EQ (findingClassSlot ("clipping"), 0u);
    EXPECT_EQ (findingClassSlot ("sibilance"), 9u);
    EXPECT_EQ (findingClassSlot ("tooShort"), 16u);
    // Names match by exact case, and an unknown name gives an empty optional, not a slot that
    // could be used by mistake.
    EXPECT_EQ (findingClassSlot ("Clipping"), std::nullopt);
    EXPECT_EQ (findingClassSlot (""), std::nullopt);

    // Before binding every finding is a note.
    const ObservationsTuning fresh;
    // A class that cannot be read later keeps this value, so the default decides what a faulty
    // document leaves behind.
    for (const FindingClass c : fresh.kinds)
        EXPECT_EQ (c, note);
}

TEST (Observations, RampsMustRiseFromTheirStart)
{
    // Keys that a case does not edit keep their built-in values, and these are what the edited
    // ones meet. Setting edgeSilence.fullAtSeconds to 0.5 is refused because fromSeconds is 0.5.
    // In the last but one case 0.0005 is below the built-in start of 0.001, yet no order problem
    // follows, since the start itself was not read; comparing with a leftover default would report
    // a fault the text does not have.
    expectObservationCases ({
        { "dcOffset full at its start", { observations ("dcOffset", "fullAt", "0.001") }, { "Refused/OutOfOrder observations.dcOffset.fullAt @938" } },
        { "dcOffset error at its warning", { observations ("dcOffset", "errorFrom", "0.01") },
          { "Refused/OutOfOrder observations.dcOffset.errorFrom @938" } },
        // Raising a start past both partners refuses each partner at its own key, in reading order.
        { "bits short from above full and error", { observations ("bitsUnused", "fromBitsShort", "9") },
          { "Refused/OutOfOrder observations.bitsUnused.fullAtBitsShort @939", "Refused/OutOfOrder observations.bitsUnused.errorFromBitsShort @939" } },
        { "bits error at its start is accepted", { observations ("bitsUnused", "errorFromBitsShort", "1") }, {} },
        { "edge silence full at start", { observations ("edgeSilence", "fullAtSeconds", "0.5") },
          { "Refused/OutOfOrder observations.edgeSilence.fullAtSeconds @940" } },
        { "hum prominence and power flat", { observations ("hum", "fullAtProminenceDb", "10"), observations ("hum", "fullAtPowerDb", "-60") },
          { "Refused/OutOfOrder observations.hum.fullAtProminenceDb @941", "Refused/OutOfOrder observations.hum.fullAtPowerDb @941" } },
        { "spectral wall fraction flat", { observations ("spectralWall", "fullAtFractionBelowNyquist", "0.12") },
          { "Refused/OutOfOrder observations.spectralWall.fullAtFractionBelowNyquist @943" } },
        { "infra-low high at low", { observations ("infraLow", "high", "0.02") }, { "Refused/OutOfOrder observations.infraLow.high @944" } },
        { "infra-low warning at low is accepted", { observations ("infraLow", "warningFrom", "0.02") }, {} },
        { "infra-low warning below low", { observations ("infraLow", "warningFrom", "0.019") },
          { "Refused/OutOfOrder observations.infraLow.warningFrom @944" } },
        { "wide bass full at its start", { observations ("wideBass", "fullAt", "0.06") }, { "Refused/OutOfOrder observations.wideBass.fullAt @945" } },
        // The limited ramp runs downwards: its full point must lie below its start.
        { "already limited full at start", { observations ("alreadyLimited", "fullAtPlrDb", "10.5") },
          { "Refused/OutOfOrder observations.alreadyLimited.fullAtPlrDb @947" } },
        { "already limited full above start", { observations ("alreadyLimited", "fullAtPlrDb", "11") },
          { "Refused/OutOfOrder observations.alreadyLimited.fullAtPlrDb @947" } },
        { "already limited full just below start", { observations ("alreadyLimited", "fullAtPlrDb", "10.49") }, {} },
        { "sibilance ramps flat",
          { sibilance ("maxHops", "5"), sibilance ("fullAtShareOverDomeDb", "-2"), sibilance ("fullAtPerMinute", "10"),
            sibilance ("periodicFullAt", "0.35"), sibilance ("severityFullAtDb", "10") },
          { "Refused/OutOfOrder observations.sibilance.maxHops @983", "Refused/OutOfOrder observations.sibilance.fullAtShareOverDomeDb @985",
            "Refused/OutOfOrder observations.sibilance.fullAtPerMinute @989", "Refused/OutOfOrder observations.sibilance.periodicFullAt @993",
            "Refused/OutOfOrder observations.sibilance.severityFullAtDb @996" } },
        // An order test runs only when both of its keys were read.
        { "dcOffset start unread", { observations ("dcOffset", "from", "\"low\""), observations ("dcOffset", "fullAt", "0.0005") },
          { "WrongType observations.dcOffset.from @938" } },
        { "dcOffset full out of range", { observations ("dcOffset", "fullAt", "1.5") }, { "OutOfRange observations.dcOffset.fullAt @938" } },
    });
}

TEST (Observations, WanderingHumStaysDoubtful)
{
    // In the two cases with an unread doubt line the ceiling is 0.9, which would fail against the
    // built-in 0.5. Just the doubt line's own problem is expected, so one fault does not bring a
    // second.
    expectObservationCases ({
        { "ceiling at the doubt line", { observations ("humWandered", "confidenceCeiling", "0.5") },
          { "Refused/OutOfOrder observations.humWandered.confidenceCeiling @942" } },
        { "ceiling just below it", { observations ("humWandered", "confidenceCeiling", "0.4999") }, {} },
        { "doubt line moved below the ceiling", { observations ("doubtfulBelow", "0.2") },
          { "Refused/OutOfOrder observations.humWandered.confidenceCeiling @942" } },
        // With the doubt line unread there is nothing to hold the ceiling against.
        { "doubt line out of range", { observations ("doubtfulBelow", "1.5"), observations ("humWandered", "confidenceCeiling", "0.9") },
          { "OutOfRange observations.doubtfulBelow @936" } },
        { "doubt line not a number", { observations ("doubtfulBelow", "true"), observations ("humWandered", "confidenceCeiling", "0.9") },
          { "WrongType observations.doubtfulBelow @936" } },
    });
}

// Several ranges leave out one end: the clipping share is above 0 and up to 1, the low correlation
// from -1 up to but not including 0, the wall drop above 24 and up to 200. Negative zero compares
// equal to zero, so it falls on the excluded end in both places where it is tried.
TEST (Observations, SingleKeyBoundsAreOpenAtOneEnd)
{
    // The type is tested before the range. An integer key refuses 24.0 as the wrong type, while a
    // number key takes both 10 and 10.0. The depth 4294967320 is 2^32 + 24: cut to 32 bits it
    // would become 24 and pass, so the range has to be tested on the wide value before narrowing.
    expectObservationCases ({
        { "no clipping share", { observations ("clipping", "fullAtShareOfProgramme", "0") },
          { "OutOfRange observations.clipping.fullAtShareOfProgramme @937" } },
        { "negative zero clipping share", { observations ("clipping", "fullAtShareOfProgramme", "-0.0") },
          { "OutOfRange observations.clipping.fullAtShareOfProgramme @937" } },
        { "whole programme clipping", { observations ("clipping", "fullAtShareOfProgramme", "1") }, {} },
        { "no correlation", { observations ("polarity", "fullAtLowCorrelation", "0") },
          { "OutOfRange observations.polarity.fullAtLowCorrelation @946" } },
        { "negative zero correlation", { observations ("polarity", "fullAtLowCorrelation", "-0.0") },
          { "OutOfRange observations.polarity.fullAtLowCorrelation @946" } },
        { "full anticorrelation", { observations ("polarity", "fullAtLowCorrelation", "-1") }, {} },
        { "correlation below -1", { observations ("polarity", "fullAtLowCorrelation", "-1.01") },
          { "OutOfRange observations.polarity.fullAtLowCorrelation @946" } },
        { "wall drop 24", { observations ("spectralWall", "fullAtDropDb", "24") }, { "OutOfRange observations.spectralWall.fullAtDropDb @943" } },
        { "wall drop 24.5", { observations ("spectralWall", "fullAtDropDb", "24.5") }, {} },
        { "wall drop 200", { observations ("spectralWall", "fullAtDropDb", "200") }, {} },
        { "wall drop 200.5", { observations ("spectralWall", "fullAtDropDb", "200.5") }, { "OutOfRange observations.spectralWall.fullAtDropDb @943" } },
        // A side share of 0 is refused on its own; the full point still lies above it.
        { "no side share", { observations ("wideBass", "sideFractionAtLeast", "0") },
          { "OutOfRange observations.wideBass.sideFractionAtLeast @945" } },
        { "depth written 24.0", { observations ("bitsUnused", "depthBits", "24.0") }, { "WrongType observations.bitsUnused.depthBits @939" } },
        { "depth 33", { observations ("bitsUnused", "depthBits", "33") }, { "OutOfRange observations.bitsUnused.depthBits @939" } },
        { "depth 0", { observations ("bitsUnused", "depthBits", "0") }, { "OutOfRange observations.bitsUnused.depthBits @939" } },
        { "depth beyond 32 bits", { observations ("bitsUnused", "depthBits", "4294967320") }, { "OutOfRange observations.bitsUnused.depthBits @939" } },
        // An integer key read as a number takes a decimal.
        { "silence written 10.0", { observations ("edgeSilence", "fullAtSeconds", "10.0") }, {} },
        { "vinyl top below 1 kHz", { observations ("vinylTop", "aboveHz", "999") }, { "OutOfRange observations.vinylTop.aboveHz @951" } },
        { "mastered peak above 24", { observations ("alreadyMastered", "peakAboveDbTp", "24.5") },
          { "OutOfRange observations.alreadyMastered.peakAboveDbTp @950" } },
        { "hops written 5.0", { sibilance ("minHops", "5.0") }, { "WrongType observations.sibilance.minHops @982" } },
        { "too many loud moments", { sibilance ("loudestMoments", "1001") }, { "OutOfRange observations.sibilance.loudestMoments @1000" } },
        { "quantile above 1", { sibilance ("excessQuantile", "1.1") }, { "OutOfRange observations.sibilance.excessQuantile @997" } },
    });
}

// Problems come out in the order in which the binder reads, which is not always the order of the
// document. Reordering the reads therefore changes the expected lines even when the same problems
// are found.
TEST (Observations, SubTablesAreReadInTheirOwnOrder)
{
    // A table of the wrong type gives one problem and none for the keys it lacks. A missing key is
    // reported at the table that should hold it: clipping at 935, the section header, and
    // errorFrom at 938, the line of the inline table. The last case renames the sibilance header
    // because TOML does not allow one key to be both a string and a table; the inserted line also
    // pushes that header down to 982.
    expectObservationCases ({
        { "dcOffset a number", { observations ("dcOffset", "5") }, { "WrongType observations.dcOffset @938" } },
        { "dcOffset without errorFrom", { observations ("dcOffset", "{ from = 0.001, fullAt = 0.01, warningFrom = 0.01 }") },
          { "Missing observations.dcOffset.errorFrom @938" } },
        // A bad value and an unknown key beside it are both reported, the key after the reads.
        { "dcOffset with an extra key", { observations ("dcOffset", "{ from = 0.001, fullAt = 2, warningFrom = 0.01, errorFrom = 0.1, to = 1 }") },
          { "OutOfRange observations.dcOffset.fullAt @938", "UnknownKey observations.dcOffset.to @938" } },
        { "clipping dropped", { { { "observations", "clipping" }, std::nullopt } }, { "Missing observations.clipping @935" } },
        // vinylTop is read before alreadyMastered, though the document writes it after.
        { "vinyl top before already mastered", { observations ("alreadyMastered", "aboveLufs", "1"), observations ("vinylTop", "aboveHz", "999") },
          { "OutOfRange observations.vinylTop.aboveHz @951", "OutOfRange observations.alreadyMastered.aboveLufs @950" } },
        // A sibilance key that is no table, beside the renamed table, which is then unknown.
        { "sibilance a string", {}, { "WrongType observations.sibilance @952", "UnknownKey observations.sibilanceTable @982" },
          { { "vinylTop = { aboveHz = 16000 }\n", "vinylTop = { aboveHz = 16000 }\nsibilance = \"loud\"\n" },
            { "[observations.sibilance]", "[observations.sibilanceTable]" } } },
    });
}

// A class word has to match exactly, without folding case or trimming spaces. An integer is
// refused by its type, before the words are looked at, so a class cannot be given by its number.
TEST (Observations, FindingClassWords)
{
    // The missing dualMono is reported at 962, the header of the kinds table. The added loudness
    // line comes right after tooShort at 979 and so stands at 980.
    expectObservationCases ({
        { "capital Error", { kinds ("clipping", "\"Error\"") }, { "Refused/NotOneOf observations.kinds.clipping @963" } },
        { "trailing space", { kinds ("tooShort", "\"note \"") }, { "Refused/NotOneOf observations.kinds.tooShort @979" } },
        { "empty word", { kinds ("hum", "\"\"") }, { "Refused/NotOneOf observations.kinds.hum @968" } },
        { "class as its code", { kinds ("hum", "2") }, { "WrongType observations.kinds.hum @968" } },
        { "every word", { kinds ("clipping", "\"reading\""), kinds ("dcOffset", "\"error\""), kinds ("bitsUnused", "\"note\"") }, {} },
        // Dropping a line moves the keys after it up one; Missing stands at the kinds table.
        { "no dualMono", { { { "observations", "kinds", "dualMono" }, std::nullopt } }, { "Missing observations.kinds.dualMono @962" } },
        { "an eighteenth finding", {}, { "UnknownKey observations.kinds.loudness @980" },
          { { "tooShort = \"note\"\n", "tooShort = \"note\"\nloudness = \"note\"\n" } } },
    });
}

// Each element has to be greater than the one before it. In [1, 3, 2] the 3 passes against 1 and
// the 2 fails against 3, so the problem names index 2; in [2, 2] equality already fails at index
// 1. An empty list and a single element have nothing to compare.
TEST (Observations, PeriodicMultiplesRiseStrictly)
{
    // The order is tested only on a list whose elements could all be read. In [1, 2, 0] the 0 is
    // also smaller than the 2, but just its range is reported. Two decimal elements give one
    // problem, at the first.
    expectObservationCases ({
        { "falling at the end", { sibilance ("periodicMultiples", "[1, 3, 2]") },
          { "Refused/OutOfOrder observations.sibilance.periodicMultiples[2] @991" } },
        { "repeated", { sibilance ("periodicMultiples", "[2, 2]") }, { "Refused/OutOfOrder observations.sibilance.periodicMultiples[1] @991" } },
        // Only the first element out of order is reported.
        { "falling throughout", { sibilance ("periodicMultiples", "[4, 3, 2, 1]") },
          { "Refused/OutOfOrder observations.sibilance.periodicMultiples[1] @991" } },
        { "empty", { sibilance ("periodicMultiples", "[]") }, {} },
        { "one", { sibilance ("periodicMultiples", "[64]") }, {} },
        { "above 64", { sibilance ("periodicMultiples", "[65]") }, { "OutOfRange observations.sibilance.periodicMultiples[0] @991" } },
        { "zero after good ones", { sibilance ("periodicMultiples", "[1, 2, 0]") }, { "OutOfRange observations.sibilance.periodicMultiples[2] @991" } },
        { "decimal elements", { sibilance ("periodicMultiples", "[1.0, 2.0]") }, { "WrongType observations.sibilance.periodicMultiples[0] @991" } },
        { "not an array", { sibilance ("periodicMultiples", "3") }, { "WrongType observations.sibilance.periodicMultiples @991" } },
    });
}

// A problem does not say by itself whether the field changed. A value that was read and then broke
// a rule stays in the field; one that could not be read as its key demands leaves the default.
// Code that uses the section therefore has to look at the problems first.
TEST (Observations, RefusedValuesStayAndUnreadOnesKeepTheirDefaults)
{
    const Loaded refused = bindTuningText (tuningWith ({ observations ("dcOffset", "fullAt", "0.001"), observations ("spectralWall", "fullAtDropDb", "24"),
                                                         sibilance ("periodicMultiples", "[1, 3, 2]") }));
    EXPECT_EQ (boundObservations (refused).dcOffset.fullAt, 0.001);
    // 24 is the excluded end of the range. It is reported as OutOfRange and still stored, unlike
    // the list element 65 further down.
    EXPECT_EQ (boundObservations (refused).spectralWall.fullAtDropDb, 24.0);
    // The whole list stays, including the element that broke the order.
    EXPECT_EQ (boundObservations (refused).sibilance.periodicMultiples, (std::vector<std::int32_t> { 1, 3, 2 }));

    // Four ways of not being read: a decimal for an integer key, an unknown class word, an element
    // out of range and a number where a table belongs.
    const Loaded unread = bindTuningText (tuningWith ({ observations ("bitsUnused", "depthBits", "24.0"), kinds ("clipping", "\"Error\""),
                                                        sibilance ("periodicMultiples", "[65]"), observations ("hum", "3") }));
    const ObservationsTuning& o = boundObservations (unread);
    EXPECT_EQ (o.bitsUnused.depthBits, 0);
    // One unread key does not stop its neighbours in the same table from being bound.
    EXPECT_EQ (o.bitsUnused.fromBitsShort, 1);
    // An unknown word has no class that could be stored, so the slot keeps note in place of the
    // document's error. The name is a known one, so the optional may be dereferenced.
    EXPECT_EQ (o.kinds[*findingClassSlot ("clipping")], FindingClass::note);
    EXPECT_EQ (o.kinds[*findingClassSlot ("polarity")], FindingClass::error);
    // One bad element costs the whole list; no partial list is stored.
    EXPECT_TRUE (o.sibilance.periodicMultiples.empty());
    // With hum no longer a table none of its keys can be read, so all of its fields stay at their
    // defaults.
    EXPECT_EQ (o.hum.fromProminenceDb, 0.0);
    EXPECT_EQ (o.hum.warningFromSeverity, 0.0);
}
