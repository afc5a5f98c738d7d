/*
 * Binds the built-in tuning document, whole or with a few keys changed, and checks which hpf and
 * monoBass values and which problems come out. Table-driven tests hand expectCases a name, the
 * edits and the problem lines they should cause; an empty list means the edit is accepted. A case
 * states only its changes, so its expectations also rest on built-in values it does not name. Two
 * tests bind their own text instead, to look at values kept after a failure and at problem
 * positions.
 */
#include "TuningSectionsSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace vantrel::session::config;
using namespace vantrel::session::config::tuningtest;

namespace
{
// The value is document text, not a parsed value, so a string must bring its own quotes. Removing
// a key takes std::nullopt instead of text, which is why those cases spell out the whole Edit.
Edit hpf (std::string key, std::string value) { return { "hpf", std::move (key), std::move (value) }; }
Edit monoBass (std::string key, std::string value) { return { "monoBass", std::move (key), std::move (value) }; }
} // namespace

TEST (HpfMonoBass, BuiltinValuesBindAndAreKept)
{
    const Bound bound = bindText (builtinText());
    // Stops here if the text could not be read; mere problems are printed and the values are still
    // compared.
    ASSERT_TRUE (bound.read);
    EXPECT_TRUE (bound.problems.empty()) << testing::PrintToString (describe (bound.problems));

    const HpfTuning& h = bound.tuning.hpf;
    EXPECT_EQ (h.frequencyDomain, "sourceNyquist");
    EXPECT_EQ (h.slopeDomain, (std::array<double, 2> { 6.0, 96.0 }));
    EXPECT_EQ (h.slopeMultiple, 6);
    EXPECT_EQ (h.band, 0);
    EXPECT_EQ (h.hzMin, 15.0);
    EXPECT_EQ (h.hzMax, 80.0);
    EXPECT_EQ (h.machineTopHz, 50.0);
    // Slopes must rise strictly in steps of slopeMultiple: 12, 24 and 48 are 2, 4 and 8 steps of
    // 6. The normal slopes must each appear in this list.
    EXPECT_EQ (h.slopes, (std::vector<std::int32_t> { 12, 24, 48 }));
    EXPECT_EQ (h.slopesNormal, (std::vector<std::int32_t> { 12, 24 }));
    EXPECT_EQ (h.slopeDefault, 24);
    EXPECT_EQ (h.note.soundingAtLeastS, 3.0);
    // The limits nest inside hzMin to hzMax: 15 <= 26 <= 30 < 42 <= 50 <= 80. Only low and high
    // must differ; a warning limit may equal its neighbour.
    EXPECT_EQ (h.comfort.lowHz, 30.0);
    EXPECT_EQ (h.comfort.highHz, 42.0);
    EXPECT_EQ (h.comfort.warningLowHz, 26.0);
    EXPECT_EQ (h.comfort.warningHighHz, 50.0);
    EXPECT_EQ (h.curveBottomDb, -36.0);
    EXPECT_EQ (h.curveHeadroomDb, 3.0);
    // An ASSERT, because marks[4] below would read past the end of a shorter list.
    ASSERT_EQ (h.marks.size(), 6u);
    EXPECT_EQ (h.marks[1].key, "bass4");
    EXPECT_EQ (h.marks[1].hz, 41.2);
    EXPECT_EQ (h.marks[4].key, "guitar");
    EXPECT_EQ (h.marks[4].hz, 82.41);

    const MonoBassTuning& m = bound.tuning.monoBass;
    EXPECT_EQ (m.frequencyDomain, (std::array<double, 2> { 60.0, 300.0 }));
    EXPECT_EQ (m.lowWidthDomain, (std::array<double, 2> { 0.0, 1.0 }));
    EXPECT_EQ (m.lowWidthStep, 0.05);
    EXPECT_EQ (m.frequencyRange, (std::array<double, 2> { 60.0, 300.0 }));
    EXPECT_EQ (m.loss.offAboveDb, 3.0);
    EXPECT_EQ (m.loss.soundingWithinDb, 20.0);
    EXPECT_EQ (m.comfort.warningLowHz, 75.0);
    EXPECT_EQ (m.comfort.highHz, 180.0);
    EXPECT_EQ (m.zones.club.toHz, 120.0);
    EXPECT_EQ (m.zones.vinyl.fromHz, 120.0);
}

// A fixed key accepts one value, so even a trailing space is refused. For slopeDomain the shape
// and the fixed value are tested separately: [6] is both NotAPair and Fixed, and an absent domain
// is Missing and Fixed.
TEST (HpfMonoBass, HpfFixedDomainsAndLimits)
{
    // machineTopHz is tested against both ends, each giving its own line. With hzMax 15 the
    // built-in top of 50 breaks only the upper test; with hzMax 10 and top 12 it breaks both, as
    // 12 is not above hzMin 15 and is above 10.
    expectCases ({
        { "trailing space", { hpf ("frequencyDomain", "\"sourceNyquist \"") }, { "Fixed hpf.frequencyDomain" } },
        { "domain not text", { hpf ("frequencyDomain", "5") }, { "WrongType hpf.frequencyDomain" } },
        { "narrow slope domain", { hpf ("slopeDomain", "[6, 48]") }, { "Fixed hpf.slopeDomain" } },
        { "one slope", { hpf ("slopeDomain", "[6]") }, { "NotAPair hpf.slopeDomain", "Fixed hpf.slopeDomain" } },
        { "no slope domain", { { "hpf", "slopeDomain", std::nullopt } }, { "Missing hpf.slopeDomain", "Fixed hpf.slopeDomain" } },
        { "slope multiple 12", { hpf ("slopeMultiple", "12") }, { "Fixed hpf.slopeMultiple" } },
        { "slope multiple 6.0", { hpf ("slopeMultiple", "6.0") }, { "WrongType hpf.slopeMultiple" } },
        { "step too large", { hpf ("hzStep", "4001") }, { "OutOfRange hpf.hzStep" } },
        { "band 24", { hpf ("band", "24") }, { "OutOfRange hpf.band" } },
        { "zero frequency", { hpf ("hzMin", "0") }, { "OutOfRange hpf.hzMin" } },
        { "4 kHz", { hpf ("hzMax", "4000") }, { "OutOfRange hpf.hzMax" } },
        // An empty band leaves the comfort to 1..200 Hz, which the built-in comfort fits.
        { "hzMax equal to hzMin", { hpf ("hzMax", "15") }, { "OutOfOrder hpf.hzMax", "OutOfOrder hpf.machineTopHz" } },
        { "machine top at hzMax", { hpf ("machineTopHz", "80") }, {} },
        { "machine top at hzMin", { hpf ("machineTopHz", "15") }, { "OutOfOrder hpf.machineTopHz" } },
        { "machine top above hzMax", { hpf ("machineTopHz", "81") }, { "OutOfOrder hpf.machineTopHz" } },
        { "both machine-top tests", { hpf ("hzMax", "10"), hpf ("machineTopHz", "12") },
          { "OutOfOrder hpf.hzMax", "OutOfOrder hpf.machineTopHz", "OutOfOrder hpf.machineTopHz" } },
        { "curve top at bottom", { hpf ("curveTopDb", "-36") }, { "OutOfOrder hpf.curveTopDb" } },
        { "curve step below 0.5", { hpf ("curveStepDb", "0.4") }, { "OutOfRange hpf.curveStepDb" } },
        { "note not a table", { hpf ("note", "3") }, { "WrongType hpf.note" } },
        { "note with more", { hpf ("note", "{ soundingAtLeastS = 3, extra = 1 }") }, { "UnknownKey hpf.note.extra" } },
        { "note too long", { hpf ("note", "{ soundingAtLeastS = 601 }") }, { "OutOfRange hpf.note.soundingAtLeastS" } },
    });
}

// Range and step are tested per slope, but order is reported once, at the first element that does
// not rise, and equal neighbours do not rise.
TEST (HpfMonoBass, HpfSlopeLists)
{
    // A refused element still counts as neighbour in the order test: in [12, 32, 24] the 24 falls
    // against 32, although it is above 12. slopeDefault is held to range and step, not to the
    // offered list: 18 is 3 x 6 and passes, 20 lies between steps, and 102 is 17 x 6 but above the
    // domain's 96.
    expectCases ({
        // An empty slope list also leaves every normal slope outside it.
        { "no slopes", { hpf ("slopes", "[]") },
          { "NotOneOf hpf.slopes", "NotOneOf hpf.slopesNormal[0]", "NotOneOf hpf.slopesNormal[1]" } },
        { "off step and falling", { hpf ("slopes", "[12, 32, 24]") }, { "NotOnStep hpf.slopes[1]", "OutOfOrder hpf.slopes[2]" } },
        // 30 is five steps of 6, so only its order is refused.
        { "on step but falling", { hpf ("slopes", "[12, 30, 24]") }, { "OutOfOrder hpf.slopes[2]" } },
        { "every off-step slope", { hpf ("slopes", "[12, 24, 31, 42, 50]") }, { "NotOnStep hpf.slopes[2]", "NotOnStep hpf.slopes[4]" } },
        { "repeated slope", { hpf ("slopes", "[12, 12, 24]") }, { "OutOfOrder hpf.slopes[1]" } },
        { "only the first fall", { hpf ("slopes", "[24, 12, 6]"), hpf ("slopesNormal", "[12]") }, { "OutOfOrder hpf.slopes[1]" } },
        { "slope 0", { hpf ("slopes", "[0]") },
          { "OutOfRange hpf.slopes[0]", "NotOneOf hpf.slopesNormal[0]", "NotOneOf hpf.slopesNormal[1]" } },
        { "normal not offered", { hpf ("slopesNormal", "[12, 36]") }, { "NotOneOf hpf.slopesNormal[1]" } },
        { "normal falling", { hpf ("slopesNormal", "[24, 12]") }, { "OutOfOrder hpf.slopesNormal[1]" } },
        { "default not offered but on step", { hpf ("slopeDefault", "18") }, {} },
        { "default off step", { hpf ("slopeDefault", "20") }, { "NotOneOf hpf.slopeDefault" } },
        { "default too steep", { hpf ("slopeDefault", "102") }, { "OutOfRange hpf.slopeDefault" } },
    });
}

TEST (HpfMonoBass, HpfComfortAndMarks)
{
    // An edit replaces the whole comfort table, so a case writes all four limits even to move one.
    // In the fallback case 90, 100 and 190 fit 1..200 and only 201 is refused. Unlike slopes,
    // marks may be empty, and a list of plain numbers is refused as a whole, not per element.
    expectCases ({
        { "comfort below hzMin", { hpf ("comfort", "{ lowHz = 14, highHz = 42, warningLowHz = 14, warningHighHz = 50 }") },
          { "OutOfRange hpf.comfort.warningLowHz", "OutOfRange hpf.comfort.lowHz" } },
        { "warnings at the edges", { hpf ("comfort", "{ lowHz = 30, highHz = 50, warningLowHz = 30, warningHighHz = 50 }") }, {} },
        { "warning above low", { hpf ("comfort", "{ lowHz = 30, highHz = 42, warningLowHz = 31, warningHighHz = 50 }") },
          { "OutOfOrder hpf.comfort.lowHz" } },
        { "empty band", { hpf ("comfort", "{ lowHz = 30, highHz = 30, warningLowHz = 26, warningHighHz = 50 }") },
          { "OutOfOrder hpf.comfort.highHz" } },
        { "warning below high", { hpf ("comfort", "{ lowHz = 30, highHz = 42, warningLowHz = 26, warningHighHz = 41 }") },
          { "OutOfOrder hpf.comfort.warningHighHz" } },
        { "comfort missing a key", { hpf ("comfort", "{ lowHz = 30, highHz = 42, warningLowHz = 26 }") },
          { "Missing hpf.comfort.warningHighHz" } },
        // Once hzMin and hzMax make no band, the comfort keys are held to 1..200 Hz instead.
        { "comfort on fallback bounds", { hpf ("hzMax", "15"), hpf ("machineTopHz", "15"),
                                          hpf ("comfort", "{ lowHz = 100, highHz = 190, warningLowHz = 90, warningHighHz = 201 }") },
          { "OutOfOrder hpf.hzMax", "OutOfOrder hpf.machineTopHz", "OutOfRange hpf.comfort.warningHighHz" } },
        { "two kicks", { hpf ("marks", "[{ key = \"kick\", hz = 50 }, { key = \"kick\", hz = 60 }]") }, { "Duplicate hpf.marks[1].key" } },
        { "mark too low", { hpf ("marks", "[{ key = \"kick\", hz = 5 }]") }, { "OutOfRange hpf.marks[0].hz" } },
        { "plain values", { hpf ("marks", "[50, 60]") }, { "WrongType hpf.marks" } },
        { "a number", { hpf ("marks", "50") }, { "WrongType hpf.marks" } },
        { "no marks", { hpf ("marks", "[]") }, {} },
        { "mark with a label", { hpf ("marks", "[{ key = \"kick\", hz = 50, label = \"x\" }]") }, { "UnknownKey hpf.marks[0].label" } },
        { "mark without key", { hpf ("marks", "[{ hz = 50 }]") }, { "Missing hpf.marks[0].key" } },
        { "marks absent", { { "hpf", "marks", std::nullopt } }, { "Missing hpf.marks" } },
    });
}

// A mark with a failed field is neither dropped nor moved, so the index in a problem line still
// matches the index in the bound list.
TEST (HpfMonoBass, FailedMarksStayInTheList)
{
    const Bound bound = bindText (builtinText ({ hpf ("marks", "[{ key = \"kick\", hz = 5 }, { key = \"kick\", hz = 60 }, { hz = 70 }]") }));
    EXPECT_EQ (describe (bound.problems),
               (std::vector<std::string> { "OutOfRange hpf.marks[0].hz", "Duplicate hpf.marks[1].key", "Missing hpf.marks[2].key" }));
    const auto& marks = bound.tuning.hpf.marks;
    ASSERT_EQ (marks.size(), 3u);
    EXPECT_EQ (marks[0].key, "kick");
    EXPECT_EQ (marks[0].hz, 0.0);
    // The repeat is reported, yet its key is kept. The first kick counts as taken even though its
    // own hz was refused.
    EXPECT_EQ (marks[1].key, "kick");
    EXPECT_EQ (marks[1].hz, 60.0);
    EXPECT_EQ (marks[2].key, "");
    EXPECT_EQ (marks[2].hz, 70.0);
}

// Bounds chain from key to key: the width domain bounds lowWidthRange and lowWidth, the frequency
// domain bounds frequencyRange, and that range bounds comfort and zones. Fallback limits keep one
// failed pair from drawing a line for each dependent key.
TEST (HpfMonoBass, MonoBassKnobsAndDependentBounds)
{
    // With frequencyDomain [100, 200] both ends of the built-in range 60 to 300 lie outside, yet
    // only index 0 is reported; comfort is then held to the fallback, so its low warning of 75
    // passes. Loss limits may be equal, but a zone must have width, so 80 to 80 is refused.
    expectCases ({
        { "narrow width domain", { monoBass ("lowWidthDomain", "[0.2, 0.8]") },
          { "OutOfRange monoBass.lowWidthRange[0]", "OutOfRange monoBass.lowWidth" } },
        // A reversed domain is reported once; the keys after it are held to 0..1.
        { "reversed width domain", { monoBass ("lowWidthDomain", "[1, 0]") }, { "OutOfOrder monoBass.lowWidthDomain" } },
        { "width above fallback", { monoBass ("lowWidthDomain", "[1, 0]"), monoBass ("lowWidth", "1.5") },
          { "OutOfOrder monoBass.lowWidthDomain", "OutOfRange monoBass.lowWidth" } },
        { "width step 0", { monoBass ("lowWidthStep", "0") }, { "OutOfRange monoBass.lowWidthStep" } },
        { "range below the domain", { monoBass ("frequencyRange", "[50, 300]") }, { "OutOfRange monoBass.frequencyRange[0]" } },
        // With the range failed, comfort and zones are held to 20..1000 Hz.
        { "comfort on fallback bounds", { monoBass ("frequencyRange", "[50, 300]"),
                                          monoBass ("comfort", "{ lowHz = 100, highHz = 180, warningLowHz = 21, warningHighHz = 999 }") },
          { "OutOfRange monoBass.frequencyRange[0]" } },
        { "comfort outside the range", { monoBass ("comfort", "{ lowHz = 100, highHz = 180, warningLowHz = 50, warningHighHz = 250 }") },
          { "OutOfRange monoBass.comfort.warningLowHz" } },
        { "narrow frequency domain", { monoBass ("frequencyDomain", "[100, 200]") }, { "OutOfRange monoBass.frequencyRange[0]" } },
        { "frequency domain too wide", { monoBass ("frequencyDomain", "[59, 300]") }, { "OutOfRange monoBass.frequencyDomain[0]" } },
        { "frequency step 51", { monoBass ("frequencyStep", "51") }, { "OutOfRange monoBass.frequencyStep" } },
        { "loss limits equal", { monoBass ("loss", "{ warnFromDb = 3, offAboveDb = 3, soundingWithinDb = 20, soundingAtLeastS = 3 }") }, {} },
        { "loss off below warn", { monoBass ("loss", "{ warnFromDb = 3, offAboveDb = 2, soundingWithinDb = 20, soundingAtLeastS = 3 }") },
          { "OutOfOrder monoBass.loss.offAboveDb" } },
        { "loss not a table", { monoBass ("loss", "1") }, { "WrongType monoBass.loss" } },
        { "empty club zone", { { "monoBass.zones", "club", "{ fromHz = 80, toHz = 80 }" } }, { "OutOfOrder monoBass.zones.club.toHz" } },
        { "club below the range", { { "monoBass.zones", "club", "{ fromHz = 50, toHz = 120 }" } }, { "OutOfRange monoBass.zones.club.fromHz" } },
        { "no vinyl zone", { { "monoBass.zones", "vinyl", std::nullopt } }, { "Missing monoBass.zones.vinyl" } },
        { "a third zone", { { "monoBass.zones", "radio", "{ fromHz = 80, toHz = 120 }" } }, { "UnknownKey monoBass.zones.radio" } },
    });
}

TEST (HpfMonoBass, ProblemsStandWhereTheirValuesAre)
{
    // Kept in a variable because the expected positions must be searched in the very text that was
    // bound.
    const std::string text = builtinText ({ { "hpf", "hzStep", std::nullopt }, hpf ("slopes", "[12, 24, 50]"), hpf ("sloop", "1"),
                                            { "monoBass.zones", "club", "{ fromHz = 80, toHz = 80 }" } });
    const Bound bound = bindText (text);
    // Guards the indexing below. The expected order has hpf before monoBass, and within hpf the
    // unknown key after the known ones.
    ASSERT_EQ (bound.problems.size(), 4u);
    // Missing stands at the table that lacks the key, a bad element at the element, a refused
    // key at its value, an unknown key at the key.
    EXPECT_EQ (describe (bound.problems[0]), "Missing hpf.hzStep");
    EXPECT_EQ (bound.problems[0].position, positionOf (text, "[hpf]"));
    EXPECT_EQ (describe (bound.problems[1]), "NotOnStep hpf.slopes[2]");
    // The closing bracket ties the search to the last list element, not to another 50 such as
    // machineTopHz.
    EXPECT_EQ (bound.problems[1].position, positionOf (text, "50]"));
    EXPECT_EQ (describe (bound.problems[2]), "UnknownKey hpf.sloop");
    EXPECT_EQ (bound.problems[2].position, positionOf (text, "sloop"));
    EXPECT_EQ (describe (bound.problems[3]), "OutOfOrder monoBass.zones.club.toHz");
    // The club zone holds 80 twice; the space and brace pick toHz, as the first 80 is followed by
    // a comma.
    EXPECT_EQ (bound.problems[3].position, positionOf (text, "80 }"));
}
