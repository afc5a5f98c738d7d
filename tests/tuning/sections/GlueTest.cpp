/*
 * Binds edited copies of the built-in tuning beside a targets document and checks the glue table.
 * The helpers apply the edits, bind the text and narrow the problems to paths under glue, so rows
 * need not account for other tables. The case tests compare problem lists for the knob, mix,
 * compressor, per-target and law keys. Other tests look into the bound section, to see what is
 * kept after a refusal. The targets document matters for byTarget, whose names are looked up in
 * it.
 */
#include "BuiltinTuningEdits.h"
#include "TuningTextEdits.h"

#include "core/tuning/sections/GlueTuning.h"
#include "core/tuning/sections/LoadedDocuments.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace vantrel::session::config;
using namespace vantrel::session::config::tuningedits;

namespace docs = vantrel::session::config::testing;
using Beside = docs::TargetsBeside;

namespace
{
// The value is source text, so a law name brings its own quotes and a pair its brackets. Editing a
// nested table such as ticked replaces all of it, which is why those rows restate the keys they do
// not mean to change.
LineEdit glue (std::string key, std::string value) { return set ("glue", std::move (key), std::move (value)); }

// The built-in tuning with the edits made, bound beside the built-in targets (or as beside says).
Loaded bindGlueEdits (const std::vector<LineEdit>& edits, Beside beside = Beside::builtin)
{
    return docs::bindTuningText (editedTuning (edits), beside);
}

std::vector<std::string> glueProblems (const std::vector<LineEdit>& edits, Beside beside = Beside::builtin)
{
    return docs::tuningProblemsUnder (bindGlueEdits (edits, beside), { "glue" });
}

void expectGlueCases (const std::vector<SectionCase>& cases)
{
    // A failed row does not stop the rest. The name is added to the message because every row
    // fails at this same source line. Problems are compared in order, so a row must list them as
    // they are reported.
    for (const auto& c : cases)
        EXPECT_EQ (glueProblems (c.edits), c.expected) << c.name;
}

using Targets = std::vector<std::pair<std::string, double>>;

// Turns the entries into plain pairs, which the standard library can compare and GoogleTest can
// print, so a whole list is checked at once. The order of byTarget is kept, so these comparisons
// also fail if entries change places.
Targets targetsOf (const GlueTuning& g)
{
    Targets kept;
    for (const GlueTarget& t : g.byTarget)
        kept.emplace_back (t.key, t.value);
    return kept;
}
} // namespace

// The cases further down rest on these built-in values. A knobMaxDb of 3, for example, is why a
// whenTicked of 3.5 is refused there, so a change to the built-in tuning may change their expected
// lists too.
TEST (Glue, BuiltinSectionBindsAndIsKept)
{
    const Loaded loaded = load();
    // Problems elsewhere in the document are passed over, so that trouble in another section does
    // not fail this test.
    for (const Problem& p : loaded.problems)
        EXPECT_FALSE (isUnder (p.path, "glue")) << p.name << " " << p.path;

    const GlueTuning& g = loaded.tuning.glue;
    EXPECT_EQ (g.domain, (std::array<double, 2> { 0.0, 6.0 }));
    // The document's key is default, a C++ keyword, hence the underscore in the field's name.
    EXPECT_EQ (g.default_, 0.0);
    EXPECT_EQ (g.whenTicked, 2.6);
    EXPECT_EQ (g.ticked.ratio, 2.0);
    EXPECT_EQ (g.ticked.kneeDb, 6.0);
    EXPECT_EQ (g.ticked.attackMs, 30.0);
    EXPECT_EQ (g.ticked.releaseMs, 300.0);
    EXPECT_EQ (targetsOf (g), (Targets { { "cd", 2.6 } }));
    EXPECT_EQ (g.ratio.from, 1.0);
    EXPECT_EQ (g.ratio.to, 2.7);
    EXPECT_EQ (g.ratio.law, LawKind::byDepth);
    EXPECT_EQ (g.threshOffset.to, -9.0);
    EXPECT_EQ (g.threshOffset.law, LawKind::linear);
    EXPECT_EQ (g.attack.from, 30.0);
    EXPECT_EQ (g.attack.to, 12.0);
    EXPECT_EQ (g.knee.from, 8.0);
    EXPECT_EQ (g.knee.to, 4.0);
    EXPECT_EQ (g.divisor.from, 2.0);
    EXPECT_EQ (g.divisor.to, 8.0);
    // A geometric law needs both ends above 0, as 2 and 8 are; LawTables shows it refused from 0
    // and between negative ends.
    EXPECT_EQ (g.divisor.law, LawKind::geometric);
    EXPECT_EQ (g.knobMinDb, 0.0);
    EXPECT_EQ (g.knobMaxDb, 3.0);
    EXPECT_EQ (g.knobStepDb, 0.0);
    EXPECT_EQ (g.detectorOverP95Db, 1.5);
    EXPECT_EQ (g.mixDomain, (std::array<double, 2> { 0.0, 1.0 }));
    EXPECT_EQ (g.mixRange, (std::array<double, 2> { 0.0, 1.0 }));
    EXPECT_EQ (g.mix, 0.4);
    EXPECT_EQ (g.mixStep, 0.0);
    EXPECT_EQ (g.comfort.high, 1.5);
    EXPECT_EQ (g.comfort.warningHigh, 6.0);
    EXPECT_EQ (g.mixComfort.low, 0.3);
    EXPECT_EQ (g.mixComfort.high, 1.0);
    // Each compressor knob gathers flat keys of the document, such as thresholdDbDomain,
    // thresholdDbRange and thresholdDbComfort, into one struct. Problems name the flat key, not
    // the field.
    EXPECT_EQ (g.thresholdDbKnob.domain, (std::array<double, 2> { -40.0, 0.0 }));
    EXPECT_EQ (g.thresholdDbKnob.comfort.warningLow, -36.0);
    EXPECT_EQ (g.ratioKnob.domain, (std::array<double, 2> { 1.0, 10.0 }));
    EXPECT_EQ (g.ratioKnob.comfort.low, 1.2);
    EXPECT_EQ (g.kneeDbKnob.range, (std::array<double, 2> { 0.0, 12.0 }));
    EXPECT_EQ (g.kneeDbKnob.comfort.warningLow, 0.5);
    EXPECT_EQ (g.attackMsKnob.domain, (std::array<double, 2> { 0.1, 100.0 }));
    EXPECT_EQ (g.attackMsKnob.comfort.warningHigh, 80.0);
    EXPECT_EQ (g.releaseMsKnob.range, (std::array<double, 2> { 10.0, 1000.0 }));
    EXPECT_EQ (g.releaseMsKnob.comfort.warningLow, 25.0);
    EXPECT_EQ (g.releaseMsKnob.step, 0.0);
}

TEST (Glue, GlueKnobAndSetGlueBounds)
{
    // The set glue, default and whenTicked, is held between the domain's low end and knobMaxDb,
    // not knobMinDb. So a default of 0 passes with a knob min of 1, and 3 passes at the knob max.
    // In the reversed row whenTicked 5 passes only because the knob max was raised to 6 with it.
    // Knob min and max must differ, so a min of 3 against the built-in max of 3 blames the max.
    expectGlueCases ({
        // The keys after a reversed domain are held to [0, 6], which lets a 6 dB knob through.
        { "reversed domain", { glue ("domain", "[6, 0]"), glue ("knobMaxDb", "6"), glue ("whenTicked", "5") }, { "OutOfOrder glue.domain" } },
        { "past the fallback", { glue ("domain", "[6, 0]"), glue ("knobMaxDb", "6.5") }, { "OutOfOrder glue.domain", "OutOfRange glue.knobMaxDb" } },
        { "domain past 6 dB", { glue ("domain", "[0, 7]") }, { "OutOfRange glue.domain[1]" } },
        // A set glue starts at the domain's low end, so a default of 0 leaves a [1, 6] domain.
        { "domain from 1 dB", { glue ("domain", "[1, 6]") },
          { "OutOfRange glue.knobMinDb", "OutOfRange glue.comfort.warningLow", "OutOfRange glue.comfort.low", "OutOfRange glue.default" } },
        { "knob max at min", { glue ("knobMinDb", "3") }, { "OutOfOrder glue.knobMaxDb" } },
        { "step above 3 dB", { glue ("knobStepDb", "3.5") }, { "OutOfRange glue.knobStepDb" } },
        { "ticked above knob max", { glue ("whenTicked", "3.5") }, { "OutOfRange glue.whenTicked" } },
        { "default below knob min", { glue ("knobMinDb", "1") }, {} },
        { "default at knob max", { glue ("default", "3") }, {} },
        // A knob max that failed leaves the set glue up to the domain's top.
        { "knob max failed", { glue ("knobMaxDb", "7"), glue ("whenTicked", "6") }, { "OutOfRange glue.knobMaxDb" } },
        { "comfort outside the domain", { glue ("comfort", "{ low = 0, high = 1.5, warningLow = 0, warningHigh = 7 }") },
          { "OutOfRange glue.comfort.warningHigh" } },
        { "offset over P95 past 12 dB", { glue ("detectorOverP95Db", "-12.5") }, { "OutOfRange glue.detectorOverP95Db" } },
        { "no default", { drop ("glue", "default") }, { "Missing glue.default" } },
        { "unknown key", { glue ("depth", "1") }, { "UnknownKey glue.depth" } },
    });
}

TEST (Glue, MixKnob)
{
    // The mix is held to mixRange with its ends included: under [0.0, 0.8], 0.8 passes and 0.9
    // does not. The comfort looks to mixDomain instead, so a range of [0.5, 1.0] leaves the
    // built-in comfort low of 0.3 accepted. Cutting the domain to [0.0, 0.5] refuses the range's
    // top and the upper comfort values, but the built-in mix of 0.4 still fits.
    expectGlueCases ({
        { "mix above the range", { glue ("mixRange", "[0.0, 0.8]"), glue ("mix", "0.9") }, { "OutOfRange glue.mix" } },
        { "mix at the range's top", { glue ("mixRange", "[0.0, 0.8]"), glue ("mix", "0.8") }, {} },
        // With the range failed the mix is held to the domain, and the comfort always is.
        { "range reversed", { glue ("mixRange", "[0.8, 0.2]"), glue ("mix", "0.9") }, { "OutOfOrder glue.mixRange" } },
        { "comfort held to the domain", { glue ("mixRange", "[0.5, 1.0]"), glue ("mix", "0.6") }, {} },
        { "narrow domain", { glue ("mixDomain", "[0.0, 0.5]") },
          { "OutOfRange glue.mixRange[1]", "OutOfRange glue.mixComfort.high", "OutOfRange glue.mixComfort.warningHigh" } },
        { "domain past 1", { glue ("mixDomain", "[0, 2]") }, { "OutOfRange glue.mixDomain[1]" } },
        { "step past 1", { glue ("mixStep", "1.5") }, { "OutOfRange glue.mixStep" } },
        { "comfort low above high", { glue ("mixComfort", "{ low = 0.3, high = 0.2, warningLow = 0, warningHigh = 1 }") },
          { "OutOfOrder glue.mixComfort.high" } },
    });
}

TEST (Glue, CompressorKnobsAndTicked)
{
    // Each ticked value is held to the domain of its own knob: a ratio of 12 fails against [1,
    // 10], an attack of 0.05 against [0.1, 100]. A refused domain is left as [0, 0], unlike the
    // glue domain with its fallback of [0, 6]. So a release domain of [10, 5001] also costs the
    // ticked release of 300, though 300 lies inside what was written. The knob's range and comfort
    // add no problems of their own in that case.
    expectGlueCases ({
        { "ticked ratio past its domain", { glue ("ticked", "{ ratio = 12, kneeDb = 6, attackMs = 30, releaseMs = 300 }") },
          { "OutOfRange glue.ticked.ratio" } },
        { "ticked attack below its domain", { glue ("ticked", "{ ratio = 2, kneeDb = 6, attackMs = 0.05, releaseMs = 300 }") },
          { "OutOfRange glue.ticked.attackMs" } },
        { "ticked without release", { glue ("ticked", "{ ratio = 2, kneeDb = 6, attackMs = 30 }") }, { "Missing glue.ticked.releaseMs" } },
        { "ticked with more", { glue ("ticked", "{ ratio = 2, kneeDb = 6, attackMs = 30, releaseMs = 300, mix = 1 }") },
          { "UnknownKey glue.ticked.mix" } },
        // A failed knob domain keeps its zeros, which a ticked value other than 0 cannot meet.
        { "ratio domain below 1", { glue ("ratioDomain", "[0.5, 10.0]") }, { "OutOfRange glue.ratioDomain[0]", "OutOfRange glue.ticked.ratio" } },
        { "knee domain reversed", { glue ("kneeDbDomain", "[12, 0]") }, { "OutOfOrder glue.kneeDbDomain", "OutOfRange glue.ticked.kneeDb" } },
        { "ticked knee 0 under a failed domain", { glue ("kneeDbDomain", "[12, 0]"), glue ("ticked", "{ ratio = 2, kneeDb = 0, attackMs = 30, releaseMs = 300 }") },
          { "OutOfOrder glue.kneeDbDomain" } },
        { "threshold domain above 0 dB", { glue ("thresholdDbDomain", "[-40, 1]") }, { "OutOfRange glue.thresholdDbDomain[1]" } },
        { "threshold range outside", { glue ("thresholdDbRange", "[-41, 0]") }, { "OutOfRange glue.thresholdDbRange[0]" } },
        { "attack comfort below the domain", { glue ("attackMsComfort", "{ low = 5, high = 50, warningLow = 0.05, warningHigh = 80 }") },
          { "OutOfRange glue.attackMsComfort.warningLow" } },
        { "release step past 1000", { glue ("releaseMsStep", "1001") }, { "OutOfRange glue.releaseMsStep" } },
        { "release domain past 5000", { glue ("releaseMsDomain", "[10, 5001]") },
          { "OutOfRange glue.releaseMsDomain[1]", "OutOfRange glue.ticked.releaseMs" } },
        { "no ratio comfort", { drop ("glue", "ratioComfort") }, { "Missing glue.ratioComfort" } },
    });
}

TEST (Glue, ByTargetNamesTargets)
{
    // Names must match a target to the letter, so CD is not cd. A key that needs quotes in the
    // document keeps them in the problem's path. An empty table is accepted but an absent one is
    // Missing: having no values per target must be written out. A number in quotes is text and is
    // not converted.
    expectGlueCases ({
        { "club kept", { glue ("byTarget", "{ cd = 2.6, club = 1.0 }") }, {} },
        { "no such target", { glue ("byTarget", "{ nowhere = 1, cd = 2.6 }") }, { "NotATarget glue.byTarget.nowhere" } },
        { "quoted key", { glue ("byTarget", "{ \"c d\" = 1 }") }, { "NotATarget glue.byTarget.\"c d\"" } },
        { "case counts", { glue ("byTarget", "{ CD = 1 }") }, { "NotATarget glue.byTarget.CD" } },
        { "above knob max", { glue ("byTarget", "{ cd = 7 }") }, { "OutOfRange glue.byTarget.cd" } },
        // The value is checked first; an entry that fails it is not also refused as no target.
        { "bad value and no target", { glue ("byTarget", "{ nowhere = 7 }") }, { "OutOfRange glue.byTarget.nowhere" } },
        { "text value", { glue ("byTarget", "{ cd = \"2.6\" }") }, { "WrongType glue.byTarget.cd" } },
        { "table value", { glue ("byTarget", "{ cd = { glue = 1 } }") }, { "WrongType glue.byTarget.cd" } },
        { "empty", { glue ("byTarget", "{}") }, {} },
        { "not a table", { glue ("byTarget", "2.6") }, { "WrongType glue.byTarget" } },
        { "absent", { drop ("glue", "byTarget") }, { "Missing glue.byTarget" } },
    });
}

TEST (Glue, ByTargetKeepsOnlyEntriesThatBind)
{
    // One table mixes all the outcomes: club and cd bind, nowhere fails by its name, and lp by its
    // value, as 7 is above the knob max of 3. A refused entry is left out without taking its
    // neighbours along.
    const std::vector<LineEdit> edits { glue ("byTarget", "{ club = 1.0, nowhere = 1, lp = 7, cd = 2.6 }") };
    EXPECT_EQ (targetsOf (bindGlueEdits (edits).tuning.glue), (Targets { { "club", 1.0 }, { "cd", 2.6 } }));

    // Without a targets document the names go unchecked; a targets document without rows names
    // no target at all.
    EXPECT_EQ (glueProblems (edits, Beside::none), (std::vector<std::string> { "OutOfRange glue.byTarget.lp" }));
    // With no names to check against, nowhere is kept with its 1.0. lp is still left out, because
    // the check of its value does not need the targets document.
    EXPECT_EQ (targetsOf (bindGlueEdits (edits, Beside::none).tuning.glue), (Targets { { "club", 1.0 }, { "nowhere", 1.0 }, { "cd", 2.6 } }));
    // Now even club and cd are refused. lp is reported for its value and not its name, since an
    // entry that fails the first check never reaches the second.
    EXPECT_EQ (glueProblems (edits, Beside::withoutRows),
               (std::vector<std::string> { "NotATarget glue.byTarget.club", "NotATarget glue.byTarget.nowhere", "OutOfRange glue.byTarget.lp",
                                           "NotATarget glue.byTarget.cd" }));
}

TEST (Glue, LawTables)
{
    // Whether a law suits depends on its ends. A geometric law may fall, as from 8 to 4, but may
    // not touch 0 or run from -1 to -9, even though both ends there have the same sign. The ends
    // are checked against the field's own limits first: a knee may start at 0, so there the law is
    // refused, while a divisor may not, so there the end is refused and the law goes unjudged.
    expectGlueCases ({
        { "offset by depth", { glue ("threshOffset", "{ from = 0, to = -9, law = \"byDepth\" }") }, { "OutsideLaw glue.threshOffset.law" } },
        { "geometric knee from 0", { glue ("knee", "{ from = 0, to = 4, law = \"geometric\" }") }, { "OutsideLaw glue.knee.law" } },
        { "geometric knee", { glue ("knee", "{ from = 8, to = 4, law = \"geometric\" }") }, {} },
        { "geometric offset below 0", { glue ("threshOffset", "{ from = -1, to = -9, law = \"geometric\" }") },
          { "OutsideLaw glue.threshOffset.law" } },
        { "capital letter", { glue ("attack", "{ from = 30, to = 12, law = \"Linear\" }") }, { "NotOneOf glue.attack.law" } },
        { "linear ratio", { glue ("ratio", "{ from = 1.0, to = 2.7, law = \"linear\" }") }, {} },
        { "ratio below 1", { glue ("ratio", "{ from = 0.5, to = 2.7, law = \"byDepth\" }") }, { "OutOfRange glue.ratio.from" } },
        // The law is judged only between ends that were both read.
        { "by depth with a failed end", { glue ("divisor", "{ from = 0, to = 8, law = \"byDepth\" }") }, { "OutOfRange glue.divisor.from" } },
        { "attack past 1000 ms", { glue ("attack", "{ from = 30, to = 1001, law = \"linear\" }") }, { "OutOfRange glue.attack.to" } },
        { "knee past 48 dB", { glue ("knee", "{ from = 49, to = 4, law = \"linear\" }") }, { "OutOfRange glue.knee.from" } },
        { "law as a code", { glue ("divisor", "{ from = 2, to = 8, law = 2 }") }, { "WrongType glue.divisor.law" } },
        { "no law", { glue ("divisor", "{ from = 2, to = 8 }") }, { "Missing glue.divisor.law" } },
        { "law with more", { glue ("ratio", "{ from = 1.0, to = 2.7, law = \"byDepth\", curve = 1 }") }, { "UnknownKey glue.ratio.curve" } },
        { "law not a table", { glue ("knee", "8") }, { "WrongType glue.knee" } },
        { "no divisor", { drop ("glue", "divisor") }, { "Missing glue.divisor" } },
    });
}

// Unlike a refused byTarget entry, a law that does not suit its ends stays in the section together
// with them. Code that reads a bound section must therefore look at the problems before it
// computes with the law.
TEST (Glue, RefusedLawIsStillKept)
{
    const Loaded loaded = bindGlueEdits ({ glue ("threshOffset", "{ from = 0, to = -9, law = \"byDepth\" }"),
                                           glue ("attack", "{ from = 30, to = 12, law = \"Linear\" }"),
                                           glue ("knee", "{ from = 0, to = 4, law = \"geometric\" }") });
    EXPECT_EQ (loaded.tuning.glue.threshOffset.law, LawKind::byDepth);
    // The word Linear was refused, as the NotOneOf below shows, so this is what the field holds
    // when no law was accepted from the text, not a match that ignores case.
    EXPECT_EQ (loaded.tuning.glue.attack.law, LawKind::linear);
    EXPECT_EQ (loaded.tuning.glue.knee.law, LawKind::geometric);
    EXPECT_EQ (loaded.tuning.glue.knee.from, 0.0);

    // The problems are public ones of the tuning document, refused with their reason.
    std::vector<const Problem*> glueProblemsFound;
    // The pointers refer into loaded.problems, which is const and outlives them. They are gathered
    // in reported order, and the indexes below count on that: offset, attack, knee.
    for (const Problem& p : loaded.problems)
        if (isUnder (p.path, "glue"))
            glueProblemsFound.push_back (&p);
    // Must be fatal, because with fewer than three problems the indexing below would read past the
    // end of the vector.
    ASSERT_EQ (glueProblemsFound.size(), 3u);
    EXPECT_EQ (glueProblemsFound[0]->document, static_cast<std::uint8_t> (DocumentNumber::tuning));
    EXPECT_EQ (glueProblemsFound[0]->kind, ProblemKind::Refused);
    EXPECT_EQ (glueProblemsFound[0]->reason, RefusalReason::OutsideLaw);
    EXPECT_EQ (glueProblemsFound[1]->reason, RefusalReason::NotOneOf);
    // The path ends in law and not in from: a knee of 0 is allowed as such, and only its pairing
    // with the geometric law is refused.
    EXPECT_EQ (glueProblemsFound[2]->path, "glue.knee.law");
}
