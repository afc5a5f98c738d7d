/*
 * Pins how recorded readings of a source turn into graded findings, from looking up one reading to
 * the full set of findings. A test records readings and item states in SourceItems, takes a
 * FindingContext from it, passes that to gradeFindings and picks one finding by kind with
 * findingSlot. The helpers lookupReading, severityRamp, peakClipperBusy, markDoubtful and
 * findingClass are also called directly, so that their bounds and their handling of NaN are fixed
 * apart from any finding. A context without a tuning gives the built-in classes; the tests of odd
 * class texts point it at a tuning rooted in findingClasses instead.
 */
#include "core/analysis/FindingGrading.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace vantrel::session::frozen
{
// The extern is needed: a const object at namespace scope has internal linkage by default, and the
// definition of this one lives in another translation unit.
extern const FrozenDoc findingClasses;
} // namespace vantrel::session::frozen

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Returns the tuning by value, while a FindingContext holds only a pointer to one. A caller
// therefore keeps the result in a local that outlives the context, as both tests below do;
// pointing the context at a temporary would leave it dangling.
EngineTuning oddClassTuning()
{
    EngineTuning t;
    t.tuning = NodeRef::root (&frozen::findingClasses);
    return t;
}
} // namespace

TEST (FindingGrading, WithoutItemsEveryFindingIsPendingAndANote)
{
    SourceItems none (0);
    // Two ways of having nothing to grade, a default context and one taken from a source with zero
    // items, must give the same result.
    for (const FindingContext& context : { FindingContext {}, none.context() })
    {
        const Findings findings = gradeFindings (context);
        for (std::size_t k = 0; k < findingKindCount; ++k)
        {
            const Finding& f = findings.slots[k];
            EXPECT_EQ (f.state, FindingState::notGraded) << k;
            EXPECT_EQ (f.reason, MeasureReason::pending) << k;
            EXPECT_EQ (f.findingClass, config::FindingClass::note) << k << ": even where the built-in class is an error";
            EXPECT_EQ (f.value1, 0.0) << k;
            EXPECT_EQ (f.handledBy, HandledBy::nothing) << k;
        }
        // Compares addresses, not values: findingSlot has to return the very element of slots
        // whose index is the kind's number, so this also fixes polarity at 13.
        EXPECT_EQ (&findingSlot (findings, FindingKind::polarity), &findings.slots[13]);
    }
}

TEST (FindingGrading, AStoppedItemLeavesItsFindingsUnmeasuredWithItsReason)
{
    SourceItems items;
    // The reading of -20 is recorded although the item is stopped. In a finished item it would
    // make tooQuiet absent, as the test of missing readings shows, so notGraded with a value1 of 0
    // proves that the state of the item outranks its readings. Reason 2 comes back as cancelled.
    items.reading (AnalysisKind::loudness, "integratedLufs", -20.0).state (AnalysisKind::loudness, ItemState::stopped, 2);
    const Finding quiet = findingSlot (gradeFindings (items.context()), FindingKind::tooQuiet);
    EXPECT_EQ (quiet.state, FindingState::notGraded);
    EXPECT_EQ (quiet.reason, MeasureReason::cancelled);
    EXPECT_EQ (quiet.value1, 0.0);
}

// A lookup that finds nothing must say why, because the finding built on it takes over that
// reason. The order of the checks shows in the cases: the state of the item comes first, then
// whether the name exists, then the reading's own reason, then whether its value is finite.
TEST (FindingGrading, LookupTellsWhyAReadingIsMissing)
{
    SourceItems items;
    items.reading (AnalysisKind::loudness, "integratedLufs", -14.0)
        .reading (AnalysisKind::loudness, "truePeakDb", infinity)              // valid, but no finite value
        .reading (AnalysisKind::loudness, "lra", 0.0, -1, 7)
        .reading (AnalysisKind::loudness, "lra", 6.0)                      // never seen: the first decides
        .reading (AnalysisKind::loudness, "momentary", notANumber)
        .reading (AnalysisKind::traces, "sampleRate", 48000.0)
        .state (AnalysisKind::traces, ItemState::pending, 1)
        .reading (AnalysisKind::stereo, "correlation", 0.5)
        .state (AnalysisKind::stereo, ItemState::notRun, 0);
    const FindingContext c = items.context();
    const AnalysisItem* loudness = findingItem (c, AnalysisKind::loudness);

    struct Case
    {
        // Null stands for an item the source does not have, and is expected to read as pending.
        const AnalysisItem* item;
        std::string_view name;
        bool present;
        MeasureReason reason;
    };
    // Names match whole: neither the prefix "integrated" nor "integratedLufs[0]" finds
    // "integratedLufs". The first "lra" carries reason 7, reported as noSignal, and the valid 6.0
    // after it is not used. The stereo item was not run and has reason 0, so its lookup is absent
    // with the reason none; a caller has to test present and can't take none as a sign of success.
    const Case cases[] {
        { loudness, "integratedLufs", true, MeasureReason::none },
        { loudness, "truePeakDb", false, MeasureReason::nonFinite },
        { loudness, "momentary", false, MeasureReason::nonFinite },
        { loudness, "lra", false, MeasureReason::noSignal },
        { loudness, "integrated", false, MeasureReason::unsupported },
        { loudness, "integratedLufs[0]", false, MeasureReason::unsupported },
        { findingItem (c, AnalysisKind::traces), "sampleRate", false, MeasureReason::pending },
        { findingItem (c, AnalysisKind::stereo), "correlation", false, MeasureReason::none },
        { nullptr, "integratedLufs", false, MeasureReason::pending },
    };
    for (const Case& k : cases)
    {
        const ReadingLookup r = lookupReading (k.item, k.name);
        EXPECT_EQ (r.present, k.present) << k.name;
        EXPECT_EQ (r.reason, k.reason) << k.name;
    }
    EXPECT_EQ (lookupReading (loudness, "integratedLufs").value, -14.0);
}

TEST (FindingGrading, AMissingItemOrReadingGivesTheFindingItsReason)
{
    SourceItems items (2); // the loudness and sample-peak items only
    items.reading (AnalysisKind::loudness, "integratedLufs", -20.0)
        .reading (AnalysisKind::loudness, "truePeakDb", infinity);
    const Findings findings = gradeFindings (items.context());
    // A reading of -20 was there to judge, so the answer is absent, meaning checked and not found.
    // The findings below it that carry a reason could not be judged.
    EXPECT_EQ (findingSlot (findings, FindingKind::tooQuiet).state, FindingState::absent);
    EXPECT_EQ (findingSlot (findings, FindingKind::alreadyLimited).reason, MeasureReason::nonFinite) << "a valid reading without a finite value";
    EXPECT_EQ (findingSlot (findings, FindingKind::clipping).reason, MeasureReason::unsupported) << "a done item without the reading";
    EXPECT_EQ (findingSlot (findings, FindingKind::dualMono).reason, MeasureReason::pending) << "no stereo item";
    EXPECT_EQ (findingSlot (findings, FindingKind::hum).reason, MeasureReason::pending);
    EXPECT_EQ (findingSlot (findings, FindingKind::tooShort).state, FindingState::absent) << "the source's format suffices";
}

// When fullAt lies above from, the result is (x - from) / (fullAt - from) held within 0 and 1: 15
// between 10 and 20 gives 5 / 10 = 0.5. Otherwise the ramp becomes a step that is 1 from fullAt
// upwards, so 5 with the bounds 10 and 5 gives 1 and 3 gives 0. A NaN bound fails the comparison
// of the two bounds and so also ends in the step.
TEST (FindingGrading, SeverityRampRisesBetweenItsBoundsOrSteps)
{
    struct Case
    {
        double x, from, fullAt, expected;
    };
    const Case cases[] {
        { 5, 10, 10, 0 },   { 10, 10, 10, 1 }, { 15, 10, 20, 0.5 }, { 25, 10, 20, 1 },
        { 5, 10, 20, 0 },   { 3, 10, 5, 0 },   { 5, 10, 5, 1 },     { notANumber, 10, 10, 0 },
        { 7, notANumber, 5, 1 },   { 4, notANumber, 5, 0 },  { 7, 0, notANumber, 0 },
    };
    for (const Case& k : cases)
        EXPECT_EQ (severityRamp (k.x, k.from, k.fullAt), k.expected) << k.x << " " << k.from << " " << k.fullAt;
    // Checked apart from the table because NaN compares unequal even to itself. On a true ramp a
    // NaN input passes through, while on a step it gives 0.
    EXPECT_TRUE (std::isnan (severityRamp (notANumber, 10, 20)));
}

TEST (FindingGrading, ThePeakClipperIsBusyFromTenClipsAMinute)
{
    const NodeRef tuning = engineTuning()->tuning;
    // The bound itself counts as busy, and a NaN rate does not. The choice between the clipping
    // messages 421 and 423 in the message tests turns at the same rate.
    EXPECT_FALSE (peakClipperBusy (tuning, 9.99));
    EXPECT_TRUE (peakClipperBusy (tuning, 10.0));
    EXPECT_FALSE (peakClipperBusy (tuning, notANumber));
}

TEST (FindingGrading, ConfidenceBelowTheBoundIsDoubtfulAndBothAreClamped)
{
    const FindingContext c;
    struct Case
    {
        double confidence, severity;
        double keptConfidence, keptSeverity;
        bool doubtful;
    };
    // The bound of 0.5 is not doubtful, but nextafter gives the largest double below it, which is.
    // Values outside 0 to 1 are clamped: a confidence of 1.5 is kept as 1 and a severity of -2 as
    // 0.
    const Case cases[] {
        { 0.5, 0.3, 0.5, 0.3, false },
        { std::nextafter (0.5, 0.0), 0.3, std::nextafter (0.5, 0.0), 0.3, true },
        { 1.5, -2.0, 1.0, 0.0, false },
        { -0.1, 7.0, 0.0, 1.0, true },
    };
    for (const Case& k : cases)
    {
        Finding f;
        f.value1 = 42.0;
        markDoubtful (c, f, k.confidence, k.severity);
        EXPECT_EQ (f.state, FindingState::found);
        EXPECT_EQ (f.reason, MeasureReason::none);
        EXPECT_EQ (f.confidence, k.keptConfidence);
        EXPECT_EQ (f.severity, k.keptSeverity);
        EXPECT_EQ (f.doubtful, k.doubtful) << k.confidence;
        EXPECT_EQ (f.value1, 42.0) << "nothing else changes";
    }
    Finding f;
    // NaN survives the clamping, and as it is not below 0.5 it leaves doubtful unset. Code that
    // reads a confidence can't take doubtful being false as proof of a usable number.
    markDoubtful (c, f, notANumber, notANumber);
    EXPECT_TRUE (std::isnan (f.confidence));
    EXPECT_TRUE (std::isnan (f.severity));
    EXPECT_FALSE (f.doubtful) << "a NaN confidence is not doubtful";
}

TEST (FindingGrading, HandledFollowsTheStageThatTakesCareOfTheFinding)
{
    SourceItems items;
    // Only DC offsets are recorded, yet handled is also expected to follow the switches for
    // infraLow and wideBass. The mark thus tells whether the stage is on, not whether the finding
    // was found.
    items.reading (AnalysisKind::clipRuns, "dcOffset", 0.02, 0).reading (AnalysisKind::clipRuns, "dcOffset", 0.0, 1);
    for (const bool hpf : { false, true })
        for (const bool monoBass : { false, true })
        {
            // A new context for each pair of switches keeps one round from leaking into the next.
            FindingContext c = items.context();
            c.hpfOn = hpf;
            c.monoBassOn = monoBass;
            const Findings findings = gradeFindings (c);
            EXPECT_EQ (findingSlot (findings, FindingKind::dcOffset).handledBy, HandledBy::hpf);
            EXPECT_EQ (findingSlot (findings, FindingKind::dcOffset).handled, hpf);
            EXPECT_EQ (findingSlot (findings, FindingKind::infraLow).handled, hpf);
            EXPECT_EQ (findingSlot (findings, FindingKind::wideBass).handledBy, HandledBy::monoBass);
            EXPECT_EQ (findingSlot (findings, FindingKind::wideBass).handled, monoBass);
            EXPECT_EQ (findingSlot (findings, FindingKind::clipping).handledBy, HandledBy::person);
            EXPECT_FALSE (findingSlot (findings, FindingKind::clipping).handled);
            EXPECT_FALSE (findingSlot (findings, FindingKind::sibilance).handled);
        }
}

TEST (FindingGrading, TheBuiltInClassesStandUnderTheKindsNames)
{
    const FindingContext c;
    using config::FindingClass;
    // One entry for each kind, in the order of the enum. Should findingKindCount grow without a
    // new entry here, the language fills the gap with the enumerator of value 0 instead of
    // refusing to compile.
    const FindingClass expected[findingKindCount] {
        FindingClass::error,   FindingClass::note,    FindingClass::warning, FindingClass::warning, FindingClass::note,
        FindingClass::warning, FindingClass::note,    FindingClass::warning, FindingClass::warning, FindingClass::reading,
        FindingClass::reading, FindingClass::note,    FindingClass::warning, FindingClass::error,   FindingClass::note,
        FindingClass::note,    FindingClass::note,
    };
    for (std::size_t k = 0; k < findingKindCount; ++k)
    {
        const Finding f = findingClass (c, findingKindNames[k], HandledBy::nothing);
        EXPECT_EQ (f.findingClass, expected[k]) << findingKindNames[k];
        EXPECT_EQ (f.state, FindingState::notGraded);
        EXPECT_EQ (f.reason, MeasureReason::pending);
    }
}

// A text that matches no class gives a note, without an error and without a return to the built-in
// class: polarity is an error by default but becomes a note under "Error". Capital letters and a
// trailing space are enough to miss.
TEST (FindingGrading, AClassTextMatchesOnlyExactly)
{
    const EngineTuning tuning = oddClassTuning();
    FindingContext c;
    c.tuning = &tuning;
    using config::FindingClass;
    EXPECT_EQ (findingClass (c, "clipping", HandledBy::person).findingClass, FindingClass::error);
    EXPECT_EQ (findingClass (c, "polarity", HandledBy::person).findingClass, FindingClass::note) << "Error";
    EXPECT_EQ (findingClass (c, "dcOffset", HandledBy::hpf).findingClass, FindingClass::note) << "Warning";
    EXPECT_EQ (findingClass (c, "wideBass", HandledBy::monoBass).findingClass, FindingClass::reading);
    EXPECT_EQ (findingClass (c, "hum", HandledBy::person).findingClass, FindingClass::note) << "a trailing space";
}

TEST (FindingGradingDeathTest, ABrokenBuildStops)
{
    // The threadsafe style runs the test binary anew for each death check, so the child does not
    // inherit a half-copied set of threads from a fork.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const EngineTuning tuning = oddClassTuning();
    FindingContext c;
    c.tuning = &tuning;
    // Unlike a misspelt class, a value of the wrong type or a missing key ends the process. The
    // empty pattern accepts whatever is printed on the way out.
    EXPECT_DEATH ((void) findingClass (c, "edgeSilence", HandledBy::person), "") << "a class that is no text";
    EXPECT_DEATH ((void) findingClass (c, "sibilance", HandledBy::nothing), "") << "a kind without its key";
    // The built-in tuning has no entry of this name either, so an unknown kind name stops the
    // process there too.
    EXPECT_DEATH ((void) findingClass (FindingContext {}, "unknown", HandledBy::nothing), "");
    const Findings findings;
    // The kinds run from 0 to 16, so 17 is the first index past the end of slots.
    EXPECT_DEATH ((void) findingSlot (findings, static_cast<FindingKind> (17)), "");
}
