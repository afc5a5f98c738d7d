/*
 * Grades five kinds of finding from readings that earlier analysis items have left behind. Each
 * grader looks up its readings, settles missing ones as not graded or, in some cases, absent, and
 * stores the measured values in the finding. Those with a threshold test it only after storing, so
 * a finding judged absent there still carries its numbers. What remains goes to markDoubtful with
 * a confidence and a severity. The graders share small helpers but no state, so their order does
 * not matter.
 */
#include "core/analysis/SpectralFindings.h"

#include "core/analysis/FindingGrading.h"

namespace vantrel::session
{
namespace
{
NodeRef observationsTable (const FindingContext& context, std::string_view finding) noexcept
{
    return detail::tuningRoot (context).child ("observations").child (finding);
}

// A mono source has no stereo image to judge once its analysis has been settled either way.
bool monoAndSettled (const FindingContext& context, const AnalysisItem* item) noexcept
{
    // An item in another state falls through to the reading lookups, whose reasons then decide.
    return context.channels == 1
           && (detail::itemIn (item, ItemState::done) || detail::itemIn (item, ItemState::notRun));
}

// The first of two readings that is missing, or null when both are present.
const ReadingLookup* firstMissing (const ReadingLookup& a, const ReadingLookup& b) noexcept
{
    // When both are missing the first argument's reason is the one reported, so the order at the
    // call matters. The pointer refers to the caller's own lookup and lives no longer than that.
    if (! a.present)
        return &a;
    if (! b.present)
        return &b;
    return nullptr;
}
} // namespace

Finding gradeSpectralWall (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "spectralWall", HandledBy::nothing);
    const AnalysisItem* item = findingItem (context, AnalysisKind::forensics);
    const ReadingLookup valid = lookupReading (item, "wall.valid");
    if (! valid.present)
    {
        detail::notGraded (f, valid.reason);
        return f;
    }
    const ReadingLookup cutoff = lookupReading (item, "wall.cutoffHz");
    const ReadingLookup drop = lookupReading (item, "wall.dropDb");
    const ReadingLookup fraction = lookupReading (item, "wall.cutoffFractionOfNyquist");

    // The flag is read only after the three lookups, because the reason for a missing cutoff
    // separates "too short to search" from "no wall".
    if (! (valid.value > 0.5))
    {
        // No wall seen; on a recording too short for the search that is not the same as none.
        if (! cutoff.present && cutoff.reason == MeasureReason::tooShort)
            detail::notGraded (f, MeasureReason::tooShort);
        else
            f.state = FindingState::absent;
        return f;
    }
    // A wall flagged as valid without its details cannot be graded, so this is not reported as
    // absent.
    if (! cutoff.present || ! drop.present || ! fraction.present)
    {
        detail::notGraded (f, MeasureReason::unsupported);
        return f;
    }

    const NodeRef tuning = observationsTable (context, "spectralWall");
    const double from = tuning.child ("fromFractionBelowNyquist").number();
    // The part of the band above the cutoff: a cutoff at 0.73 of Nyquist leaves 0.27. A share
    // equal to `from` is still graded.
    const double share = 1.0 - fraction.value;
    f.value1 = cutoff.value;
    f.value2 = drop.value;
    f.value3 = share;
    if (share < from)
    {
        f.state = FindingState::absent;
        return f;
    }
    // The confidence ramp starts at a fixed 24 dB: a shallower drop is no evidence of coding.
    const double confidence = severityRamp (drop.value, 24.0, tuning.child ("fullAtDropDb").number());
    const double severity = severityRamp (share, from, tuning.child ("fullAtFractionBelowNyquist").number());
    markDoubtful (context, f, confidence, severity);
    return f;
}

// Serves several kinds through the reading names passed in. `kindName` also picks the extra rule
// below by exact match; a kind with neither rule keeps full confidence.
Finding gradeLowNote (const FindingContext& context, std::string_view kindName, std::string_view midiReading,
                      std::string_view hzReading) noexcept
{
    Finding f = findingClass (context, kindName, HandledBy::nothing);
    const AnalysisItem* item = findingItem (context, AnalysisKind::lowEnd120);
    const ReadingLookup midi = lookupReading (item, midiReading);
    const ReadingLookup hz = lookupReading (item, hzReading);
    if (const ReadingLookup* missing = firstMissing (midi, hz))
    {
        // No signal means absent only once the item is done; in other states the reason is passed
        // on as not graded.
        if (detail::itemIn (item, ItemState::done) && missing->reason == MeasureReason::noSignal)
            f.state = FindingState::absent;
        else
            detail::notGraded (f, missing->reason);
        return f;
    }

    f.value1 = midi.value;
    f.value2 = hz.value;
    const NodeRef root = detail::tuningRoot (context);
    double confidence = 1.0;
    if (kindName == "loudestLowNote")
    {
        // A 1 in `value3` marks a loudest note below the configured lowest note; the frequency
        // itself stays in `value2`.
        if (hz.value < root.child ("lowEnd").child ("lowestNoteFromHz").number())
            f.value3 = 1.0;
    }
    else if (kindName == "lowestLowBand")
    {
        const ReadingLookup sure = lookupReading (item, "lowestOccupiedSure");
        // Half the doubt threshold lies under it for a positive setting: 0.6 gives 0.3. If the
        // sureness reading is missing, the confidence stays at 1.
        if (sure.present && sure.value <= 0.5)
            confidence = root.child ("observations").child ("doubtfulBelow").number() * 0.5;
    }
    // Severity is 0 because these findings name a note and do not measure how bad it is.
    markDoubtful (context, f, confidence, 0.0);
    return f;
}

Finding gradeInfraLow (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "infraLow", HandledBy::hpf);
    const AnalysisItem* item = findingItem (context, AnalysisKind::lowEnd120Second);
    const ReadingLookup share = lookupReading (item, "infraLowShare");
    const ReadingLookup crossover = lookupReading (item, "crossoverHz");
    // Missing readings end as not graded here whatever the reason, no signal included, unlike in
    // the low-note and wide-bass graders.
    if (const ReadingLookup* missing = firstMissing (share, crossover))
    {
        detail::notGraded (f, missing->reason);
        return f;
    }

    f.value1 = share.value;
    f.value2 = crossover.value;
    const NodeRef tuning = observationsTable (context, "infraLow");
    const double low = tuning.child ("low").number();
    if (share.value < low)
    {
        f.state = FindingState::absent;
        return f;
    }
    markDoubtful (context, f, 1.0, severityRamp (share.value, low, tuning.child ("high").number()));
    // Has to follow markDoubtful, since it reads the finding's doubtful flag: a doubtful finding
    // is not raised however large its share. `warningFrom` is a threshold of its own, apart from
    // the ends of the severity ramp.
    if (! f.doubtful && share.value >= tuning.child ("warningFrom").number())
        detail::raiseToWarning (f);
    return f;
}

Finding gradeWideBass (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "wideBass", HandledBy::monoBass);
    const AnalysisItem* item = findingItem (context, AnalysisKind::lowEnd120);
    // Comes before the lookups, so a settled mono source is absent whatever its side readings
    // hold.
    if (monoAndSettled (context, item))
    {
        f.state = FindingState::absent;
        return f;
    }

    const ReadingLookup side = lookupReading (item, "lowSideFraction");
    const ReadingLookup crossover = lookupReading (item, "crossoverHz");
    if (const ReadingLookup* missing = firstMissing (side, crossover))
    {
        if (detail::itemIn (item, ItemState::done) && missing->reason == MeasureReason::noSignal)
            f.state = FindingState::absent;
        else
            detail::notGraded (f, missing->reason);
        return f;
    }

    f.value1 = side.value;
    f.value2 = crossover.value;
    const NodeRef tuning = observationsTable (context, "wideBass");
    const double atLeast = tuning.child ("sideFractionAtLeast").number();
    if (side.value < atLeast)
    {
        f.state = FindingState::absent;
        return f;
    }
    // The ramp starts at the threshold that decides absence, so a share just over it sits at the
    // bottom of the severity scale.
    markDoubtful (context, f, 1.0, severityRamp (side.value, atLeast, tuning.child ("fullAt").number()));
    return f;
}

Finding gradePolarity (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "polarity", HandledBy::person);
    const AnalysisItem* stereo = findingItem (context, AnalysisKind::stereo);
    if (monoAndSettled (context, stereo))
    {
        f.state = FindingState::absent;
        return f;
    }

    const AnalysisItem* lowEnd = findingItem (context, AnalysisKind::lowEnd120);
    const ReadingLookup correlation = lookupReading (stereo, "correlation");
    const ReadingLookup rawSide = lookupReading (lowEnd, "rawSideFraction");
    if (! correlation.present || ! rawSide.present)
    {
        // Absent needs both readings missing, the stereo item done and no signal as the
        // correlation's reason. If only one is missing the finding is not graded, and the
        // correlation's reason goes first when both are.
        if (! correlation.present && ! rawSide.present && detail::itemIn (stereo, ItemState::done)
            && correlation.reason == MeasureReason::noSignal)
            f.state = FindingState::absent;
        else
            detail::notGraded (f, ! correlation.present ? correlation.reason : rawSide.reason);
        return f;
    }

    f.value1 = correlation.value;
    f.value2 = rawSide.value;
    const NodeRef tuning = observationsTable (context, "polarity");
    // Either sign is enough on its own. Both comparisons are strict, so a value exactly on its
    // limit is not suspect.
    const bool suspect = correlation.value < tuning.child ("correlationBelow").number()
                         || rawSide.value > tuning.child ("rawSideFractionAbove").number();
    if (! suspect)
    {
        f.state = FindingState::absent;
        return f;
    }

    double severity = 0.0;
    const ReadingLookup lowSide = lookupReading (lowEnd, "lowSideFraction");
    // Optional: without this reading the finding is still marked, with severity 0 and `value3`
    // left alone.
    if (lowSide.present)
    {
        // The correlation that the low end's side share implies: 1 for mono, -1 for side only.
        const double implied = 1.0 - 2.0 * lowSide.value;
        f.value3 = implied;
        // Signs are turned so that the ramp rises with worse polarity: a side share of 0.8 implies
        // -0.6, and with a full-scale setting of -0.8 the ramp runs from 0 to 0.8 and is read at
        // 0.6. Side shares up to 0.5 give no input above 0.
        severity = severityRamp (-implied, 0.0, -tuning.child ("fullAtLowCorrelation").number());
    }
    markDoubtful (context, f, 1.0, severity);
    return f;
}
} // namespace vantrel::session
