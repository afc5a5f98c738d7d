/*
 * Grades the findings drawn from the spectrum and the stereo image: a cutoff wall, low notes,
 * infra-low energy, wide bass and suspect polarity. A test puts named readings into SourceItems,
 * builds a context and checks the Finding that the grader returns. Most use tables whose rows sit
 * on both sides of a threshold or at points of a ramp. The closing checks of several tests
 * separate absent, which is a result, from not graded, which carries the reason a reading could
 * not be used.
 */
#include "core/analysis/SpectralFindings.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
using config::FindingClass;

// The cutoff is derived from the fraction with a Nyquist frequency of 24000 Hz, so the two
// readings cannot contradict each other: 0.75 gives 18000 Hz.
void wall (SourceItems& items, double fraction, double drop)
{
    items.reading (AnalysisKind::forensics, "wall.valid", 1)
        .reading (AnalysisKind::forensics, "wall.cutoffHz", fraction * 24000)
        .reading (AnalysisKind::forensics, "wall.dropDb", drop)
        .reading (AnalysisKind::forensics, "wall.cutoffFractionOfNyquist", fraction);
}
} // namespace

TEST (SpectralFindings, AWallIsSureWithADeepDrop)
{
    struct Case
    {
        double fraction, drop;
        FindingState state;
        double confidence;
        bool doubtful;
    };
    // Confidence follows the drop: a ramp from 24 dB to 40 dB gives 12 / 16 = 0.75 at 36 dB and 4
    // / 16 = 0.25 at 28 dB, below one half and so doubtful. These are exact binary fractions,
    // which permits EXPECT_EQ. The last row shows that even a drop of 60 dB does not make a wall
    // so near Nyquist a finding.
    const Case cases[] {
        { 0.75, 36.0, FindingState::found, 0.75, false },
        { 0.75, 28.0, FindingState::found, 0.25, true },
        { 0.9, 60.0, FindingState::absent, 0.0, false },
    };
    for (const Case& k : cases)
    {
        SourceItems items;
        wall (items, k.fraction, k.drop);
        const Finding f = gradeSpectralWall (items.context());
        EXPECT_EQ (f.state, k.state) << k.drop;
        EXPECT_EQ (f.value1, k.fraction * 24000);
        EXPECT_EQ (f.value2, k.drop);
        EXPECT_DOUBLE_EQ (f.value3, 1.0 - k.fraction) << "absent keeps its numbers";
        EXPECT_EQ (f.confidence, k.confidence) << k.drop;
        EXPECT_EQ (f.doubtful, k.doubtful) << k.drop;
        // Severity follows the missing part of the band and not the drop. A quarter missing gives
        // 0.13 / 0.38, about 0.34, on a ramp from 0.12 to 0.5; the 0.1 missing at a fraction of
        // 0.9 lies below its start.
        EXPECT_DOUBLE_EQ (f.severity, k.state == FindingState::found ? (0.25 - 0.12) / 0.38 : 0.0);
    }

    SourceItems shortSource;
    // No valid wall has two meanings. If the cutoff reading carries a reason, the search could not
    // be made and that reason is passed on; without one, as in the next item, the search found
    // nothing and the finding is absent.
    shortSource.reading (AnalysisKind::forensics, "wall.valid", 0).reading (AnalysisKind::forensics, "wall.cutoffHz", 0, -1, 4);
    EXPECT_EQ (gradeSpectralWall (shortSource.context()).reason, MeasureReason::tooShort) << "too short to seek a wall";
    SourceItems longSource;
    longSource.reading (AnalysisKind::forensics, "wall.valid", 0);
    EXPECT_EQ (gradeSpectralWall (longSource.context()).state, FindingState::absent);
    SourceItems numbersMissing;
    // A wall declared valid without its drop and fraction must not be graded from the cutoff
    // alone.
    numbersMissing.reading (AnalysisKind::forensics, "wall.valid", 1).reading (AnalysisKind::forensics, "wall.cutoffHz", 16000);
    EXPECT_EQ (gradeSpectralWall (numbersMissing.context()).reason, MeasureReason::unsupported);
}

TEST (SpectralFindings, LowNotesAreFactsFoundWheneverMeasured)
{
    // The third value is a flag and not a measure: 1 for a note at 25 Hz, 0 for one at 41.2 Hz.
    // Either way the finding stays a plain reading with severity 0.
    for (const auto& [hz, below] : { std::pair { 25.0, 1.0 }, std::pair { 41.2, 0.0 } })
    {
        SourceItems items;
        items.reading (AnalysisKind::lowEnd120, "peakMidi", 28).reading (AnalysisKind::lowEnd120, "peakNoteHz", hz);
        const Finding f = gradeLowNote (items.context(), "loudestLowNote", "peakMidi", "peakNoteHz");
        EXPECT_EQ (f.state, FindingState::found);
        EXPECT_EQ (f.value1, 28.0);
        EXPECT_EQ (f.value2, hz);
        EXPECT_EQ (f.value3, below) << hz;
        EXPECT_EQ (f.severity, 0.0);
        EXPECT_EQ (f.findingClass, FindingClass::reading);
    }

    // The sure reading affects only the confidence and the doubtful mark. The loop above leaves it
    // out, as the loudest note has no such reading.
    for (const auto& [sure, confidence] : { std::pair { 0.0, 0.25 }, std::pair { 1.0, 1.0 } })
    {
        SourceItems items;
        items.reading (AnalysisKind::lowEnd120, "lowestOccupiedMidi", 31)
            .reading (AnalysisKind::lowEnd120, "lowestOccupiedHz", 49.0)
            .reading (AnalysisKind::lowEnd120, "lowestOccupiedSure", sure);
        const Finding f = gradeLowNote (items.context(), "lowestLowBand", "lowestOccupiedMidi", "lowestOccupiedHz");
        EXPECT_EQ (f.confidence, confidence);
        EXPECT_EQ (f.doubtful, sure == 0.0);
    }

    SourceItems silent;
    silent.reading (AnalysisKind::lowEnd120, "peakMidi", 0, -1, 7);
    EXPECT_EQ (gradeLowNote (silent.context(), "loudestLowNote", "peakMidi", "peakNoteHz").state, FindingState::absent);
    // The same missing note is now seen through an item that did not run. The reason stays
    // noSignal, but the state must change from absent to notGraded, since silence was not
    // established.
    silent.state (AnalysisKind::lowEnd120, ItemState::notRun, 7);
    const Finding notRun = gradeLowNote (silent.context(), "loudestLowNote", "peakMidi", "peakNoteHz");
    EXPECT_EQ (notRun.state, FindingState::notGraded) << "only a done analysis says there was no signal";
    EXPECT_EQ (notRun.reason, MeasureReason::noSignal);
}

TEST (SpectralFindings, InfraLowRampsAndTurnsAWarning)
{
    struct Case
    {
        double share;
        FindingState state;
        double severity;
        FindingClass findingClass;
    };
    // A ramp from 0.02 to 0.05 gives 0.015 / 0.03 = 0.5 at a share of 0.035 and reaches 1 at 0.05,
    // where the note becomes a warning. A share of 0.019 lies just below the start. The crossover
    // is reported in all three rows, the absent one included.
    const Case cases[] {
        { 0.035, FindingState::found, 0.5, FindingClass::note },
        { 0.05, FindingState::found, 1.0, FindingClass::warning },
        { 0.019, FindingState::absent, 0.0, FindingClass::note },
    };
    for (const Case& k : cases)
    {
        SourceItems items;
        items.reading (AnalysisKind::lowEnd120Second, "infraLowShare", k.share).reading (AnalysisKind::lowEnd120Second, "crossoverHz", 30);
        const Finding f = gradeInfraLow (items.context());
        EXPECT_EQ (f.state, k.state) << k.share;
        EXPECT_NEAR (f.severity, k.severity, 1e-12) << k.share;
        EXPECT_EQ (f.findingClass, k.findingClass) << k.share;
        EXPECT_EQ (f.value2, 30.0);
    }
}

TEST (SpectralFindings, AMonoSourceHasNoWideBassNorPolarity)
{
    SourceItems items;
    items.reading (AnalysisKind::lowEnd120, "lowSideFraction", 0.9)
        .reading (AnalysisKind::lowEnd120, "crossoverHz", 120)
        .reading (AnalysisKind::lowEnd120, "rawSideFraction", 0.9)
        .reading (AnalysisKind::stereo, "correlation", -0.9);
    // Both contexts come from the same items, whose values would be alarming in stereo. With one
    // channel the graders must decide before they read, which is why value1 stays 0 instead of
    // 0.9.
    const FindingContext mono = items.context (1);
    EXPECT_EQ (gradeWideBass (mono).state, FindingState::absent);
    EXPECT_EQ (gradeWideBass (mono).value1, 0.0) << "nothing read";
    EXPECT_EQ (gradePolarity (mono).state, FindingState::absent);

    const Finding wide = gradeWideBass (items.context());
    EXPECT_EQ (wide.state, FindingState::found);
    EXPECT_EQ (wide.severity, 1.0);
    EXPECT_EQ (wide.findingClass, FindingClass::warning);

    SourceItems narrow;
    narrow.reading (AnalysisKind::lowEnd120, "lowSideFraction", 0.05).reading (AnalysisKind::lowEnd120, "crossoverHz", 120);
    EXPECT_EQ (gradeWideBass (narrow.context()).state, FindingState::absent);
}

TEST (SpectralFindings, PolaritySuspectByCorrelationOrRawSide)
{
    struct Case
    {
        double correlation, rawSide, lowSide;
        FindingState state;
        double value3, severity;
    };
    // Either sign is enough by itself. The first row is found by its negative correlation with a
    // raw side of only 0.3, the second by a raw side of 0.55 with a positive correlation. In the
    // third, exactly 0.5 does not suffice, and a large low side share does not replace it. The
    // second also shows that a found error may have severity 0.
    const Case cases[] {
        { -0.2, 0.3, 0.6, FindingState::found, -0.2, 0.4 },
        { 0.1, 0.55, 0.5, FindingState::found, 0.0, 0.0 },
        { 0.1, 0.5, 0.9, FindingState::absent, 0.0, 0.0 },
    };
    for (const Case& k : cases)
    {
        SourceItems items;
        items.reading (AnalysisKind::stereo, "correlation", k.correlation)
            .reading (AnalysisKind::lowEnd120, "rawSideFraction", k.rawSide)
            .reading (AnalysisKind::lowEnd120, "lowSideFraction", k.lowSide);
        const Finding f = gradePolarity (items.context());
        EXPECT_EQ (f.state, k.state) << k.correlation << " " << k.rawSide;
        EXPECT_EQ (f.value1, k.correlation);
        EXPECT_EQ (f.value2, k.rawSide);
        EXPECT_NEAR (f.value3, k.value3, 1e-12);
        EXPECT_NEAR (f.severity, k.severity, 1e-12);
        EXPECT_EQ (f.findingClass, FindingClass::error);
    }

    SourceItems quiet;
    // Silence in both readings settles the question, so the finding is absent. If only one is
    // silent, the other cannot clear the source even with a harmless 0.3, and the finding keeps
    // noSignal as its reason.
    quiet.reading (AnalysisKind::stereo, "correlation", 0, -1, 7).reading (AnalysisKind::lowEnd120, "rawSideFraction", 0, -1, 7);
    EXPECT_EQ (gradePolarity (quiet.context()).state, FindingState::absent) << "no signal in either";
    SourceItems halfQuiet;
    halfQuiet.reading (AnalysisKind::stereo, "correlation", 0.3).reading (AnalysisKind::lowEnd120, "rawSideFraction", 0, -1, 7);
    EXPECT_EQ (gradePolarity (halfQuiet.context()).reason, MeasureReason::noSignal);
    // A raw side of 0.2 is harmless, but without the stereo item the correlation may still come,
    // so the answer is pending and not absent.
    SourceItems noStereo (6);
    noStereo.reading (AnalysisKind::lowEnd120, "rawSideFraction", 0.2);
    EXPECT_EQ (gradePolarity (noStereo.context()).reason, MeasureReason::pending) << "no stereo item";
}
