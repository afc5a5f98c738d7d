/*
 * Grades small sets of readings and compares the resulting findings, often through tables whose
 * cases lie on, near and well past a limit. SourceItems holds the readings by item and channel,
 * and its context adds channel count, sample rate, length and bit depth. The graders are called
 * directly, except that the too-short and dual-mono findings are picked by kind from everything
 * gradeFindings returns. Cases that cannot be graded check the reason, which also reveals the
 * order in which a grader looks at its inputs.
 */
#include "core/analysis/FindingGrading.h"
#include "core/analysis/LevelFindings.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
using config::FindingClass;

// Six columns a clipped run: its first frame, then what the grader does not read.
std::vector<double> clipRows (std::initializer_list<double> startSeconds, double rate = 48000.0)
{
    // Start times become frame numbers, so the rate here has to equal the context's rate for the
    // same seconds to come back: 0.2 s is frame 9600 at 48000 Hz.
    std::vector<double> rows;
    for (const double s : startSeconds)
        rows.insert (rows.end(), { s * rate, 1, 2, 3, 4, 5 });
    return rows;
}
} // namespace

TEST (LevelFindings, DcOffsetByChannel)
{
    struct Case
    {
        std::uint32_t channels;
        double left, right;
        FindingState state;
        double value1, severity;
        FindingClass findingClass;
    };
    // The channel with the larger magnitude decides, whatever its sign. The second row fits a ramp
    // from 0.001 to 0.01: (0.005 - 0.001) / (0.01 - 0.001) = 4/9. From 0.01 on severity is full,
    // and only the class still tells 0.05 from 0.15. The last row puts 0.9 in channel 1 of a mono
    // source, where it must be ignored.
    const Case cases[] {
        { 2, 0.02, -0.15, FindingState::found, 0.15, 1.0, FindingClass::error },
        { 2, 0.005, -0.001, FindingState::found, 0.005, 4.0 / 9.0, FindingClass::note },
        { 2, 0.01, 0.0, FindingState::found, 0.01, 1.0, FindingClass::warning },
        { 2, 0.0009, -0.0005, FindingState::absent, 0.0009, 0.0, FindingClass::note },
        { 1, -0.05, 0.9, FindingState::found, 0.05, 1.0, FindingClass::warning },
    };
    for (const Case& k : cases)
    {
        SourceItems items;
        items.reading (AnalysisKind::clipRuns, "dcOffset", k.left, 0).reading (AnalysisKind::clipRuns, "dcOffset", k.right, 1);
        const Finding f = gradeDcOffset (items.context (k.channels));
        EXPECT_EQ (f.state, k.state) << k.left;
        EXPECT_EQ (f.value1, k.value1) << k.left;
        // Unlike value1, the per-channel offsets keep their sign.
        EXPECT_EQ (f.value2, k.left);
        EXPECT_EQ (f.value3, k.channels == 2 ? k.right : 0.0) << "a mono source has no second offset";
        EXPECT_EQ (f.detailCount, k.channels);
        EXPECT_NEAR (f.severity, k.severity, 1e-15) << k.left;
        EXPECT_EQ (f.findingClass, k.findingClass) << k.left;
        EXPECT_FALSE (f.doubtful);
    }

    SourceItems items;
    // One unusable channel blocks the grade: the 0.5 in channel 0 would be found on its own, but
    // the reason of channel 1 is returned.
    items.reading (AnalysisKind::clipRuns, "dcOffset", 0.5, 0).reading (AnalysisKind::clipRuns, "dcOffset", 0.0, 1, 5);
    EXPECT_EQ (gradeDcOffset (items.context()).reason, MeasureReason::nonFinite) << "the first channel whose offset is missing";
    EXPECT_EQ (gradeDcOffset (items.context (0)).reason, MeasureReason::unsupported) << "no channel";
}

TEST (LevelFindings, ClippingKeepsTheFirstRunsASecondApart)
{
    // The starts are out of order on purpose, so the grader has to sort them before thinning.
    // Distance counts from the last instant kept, not from the last run: 1.5 s is only 0.8 s after
    // the dropped 0.7 s, but 1.3 s after 0.2 s, so it stays.
    SourceItems items;
    items.reading (AnalysisKind::clipRuns, "runCount", 4)
        .reading (AnalysisKind::clipRuns, "clippedSamples", 960, 0)
        .reading (AnalysisKind::clipRuns, "clippedSamples", 4800, 1)
        .array (AnalysisKind::clipRuns, "clips", 6, clipRows ({ 9.0, 0.7, 1.5, 0.2 }));
    const Finding f = gradeClipping (items.context (2, 48000, 48000 * 120));
    EXPECT_EQ (f.state, FindingState::found);
    EXPECT_EQ (f.value1, 4.0);
    EXPECT_EQ (f.value2, 2.0) << "four runs in two minutes";
    // The worst channel counts, not the sum. 4800 of 5760000 frames is about 0.00083 and a
    // severity of 0.83; adding the 960 of channel 0 would give exactly 0.001 and a severity of 1.
    EXPECT_DOUBLE_EQ (f.value3, 4800.0 / (48000.0 * 120));
    // Must hold before the three instants are indexed.
    ASSERT_EQ (f.detailCount, 3u);
    EXPECT_DOUBLE_EQ (f.instants[0], 0.2);
    EXPECT_DOUBLE_EQ (f.instants[1], 1.5) << "0.7 s lies within a second of 0.2 s";
    EXPECT_DOUBLE_EQ (f.instants[2], 9.0);
    EXPECT_DOUBLE_EQ (f.severity, f.value3 / 0.001);
    EXPECT_EQ (f.findingClass, FindingClass::error);

    SourceItems two;
    // Half a second apart, so the two runs share one instant. Missing clipped-sample readings
    // leave the share at 0 but do not stop the finding.
    two.reading (AnalysisKind::clipRuns, "runCount", 2).array (AnalysisKind::clipRuns, "clips", 6, clipRows ({ 3.0, 3.5 }));
    const Finding g = gradeClipping (two.context());
    EXPECT_EQ (g.detailCount, 1u);
    EXPECT_EQ (g.value3, 0.0) << "no clipped-sample readings";
    EXPECT_EQ (g.severity, 0.0);

    SourceItems none;
    // With no runs neither the clips array nor a rate and length are needed, so the zeros in the
    // second call must not matter.
    none.reading (AnalysisKind::clipRuns, "runCount", 0);
    EXPECT_EQ (gradeClipping (none.context()).state, FindingState::absent);
    EXPECT_EQ (gradeClipping (none.context (2, 0, 0)).state, FindingState::absent);

    SourceItems noLength;
    // The count comes from runCount and the instants from the rows, so three runs with one row
    // give one instant. A length of 0 must not be divided by.
    noLength.reading (AnalysisKind::clipRuns, "runCount", 3).array (AnalysisKind::clipRuns, "clips", 6, clipRows ({ 1.0 }));
    const Finding h = gradeClipping (noLength.context (2, 48000, 0));
    EXPECT_EQ (h.value2, 0.0) << "no rate without a length";
    EXPECT_EQ (h.detailCount, 1u);
}

TEST (LevelFindings, BitsUnusedCountsFromTheEmptiestChannel)
{
    struct Case
    {
        double zeroLeft, zeroRight;
        FindingState state;
        double value1, severity;
        FindingClass findingClass;
    };
    // The smaller count of zero low bits is what both channels can spare: 24 - min (8, 6) = 18
    // bits in use. The severities agree with a ramp from 1 to 8 unused bits, (6 - 1) / (8 - 1) =
    // 5/7 and then 1.
    const Case cases[] {
        { 8, 6, FindingState::found, 18, 5.0 / 7.0, FindingClass::warning },
        { 8, 8, FindingState::found, 16, 1.0, FindingClass::error },
        { 0, 0, FindingState::absent, 24, 0.0, FindingClass::warning },
    };
    for (const Case& k : cases)
    {
        SourceItems items;
        items.reading (AnalysisKind::forensics, "grid.alwaysZeroLowBits", k.zeroLeft, 0)
            .reading (AnalysisKind::forensics, "grid.alwaysZeroLowBits", k.zeroRight, 1);
        const Finding f = gradeBitsUnused (items.context());
        EXPECT_EQ (f.state, k.state);
        EXPECT_EQ (f.value1, k.value1);
        EXPECT_EQ (f.value2, 24.0);
        EXPECT_EQ (f.value3, 24.0);
        EXPECT_DOUBLE_EQ (f.severity, k.severity);
        EXPECT_EQ (f.findingClass, k.findingClass);
    }
    SourceItems floating;
    // Both readings are present, so it is the bit depth of 0 in the context that rules out a
    // grade.
    floating.reading (AnalysisKind::forensics, "grid.alwaysZeroLowBits", 0, 0).reading (AnalysisKind::forensics, "grid.alwaysZeroLowBits", 0, 1);
    const Finding f = gradeBitsUnused (floating.context (2, 48000, 480000, 0));
    EXPECT_EQ (f.state, FindingState::notGraded);
    EXPECT_EQ (f.reason, MeasureReason::unsupported) << "a float source has no integer depth";
}

TEST (LevelFindings, EdgeSilenceAndItsReasons)
{
    // Takes seconds and records samples together with both validity flags, since the grader needs
    // each of the five readings. It converts back to seconds, so 0.4 s goes in as 19200 samples
    // and returns as 0.4.
    auto silence = [] (SourceItems& items, double leading, double trailing) {
        items.reading (AnalysisKind::traces, "sampleRate", 48000)
            .reading (AnalysisKind::traces, "leadingSilenceSamples", leading * 48000)
            .reading (AnalysisKind::traces, "trailingSilenceSamples", trailing * 48000)
            .reading (AnalysisKind::traces, "leadingSilenceValid", 1)
            .reading (AnalysisKind::traces, "trailingSilenceValid", 1);
    };
    SourceItems brief;
    silence (brief, 0.4, 0.3);
    const Finding absent = gradeEdgeSilence (brief.context());
    EXPECT_EQ (absent.state, FindingState::absent);
    EXPECT_DOUBLE_EQ (absent.value1, 0.4);

    // One long edge is enough: 5.25 s at the start is found although the end has no silence.
    SourceItems longer;
    silence (longer, 5.25, 0.0);
    const Finding found = gradeEdgeSilence (longer.context());
    EXPECT_EQ (found.state, FindingState::found);
    EXPECT_DOUBLE_EQ (found.severity, 0.5);

    // The rate is checked first, as a rate of 0 could not turn samples into seconds; the other
    // readings are not even recorded here.
    SourceItems zeroRate;
    zeroRate.reading (AnalysisKind::traces, "sampleRate", 0);
    EXPECT_EQ (gradeEdgeSilence (zeroRate.context()).reason, MeasureReason::unsupported);

    // Neither validity flag is recorded, and the trailing samples carry a code of their own. The
    // result shows that the missing leading flag is met first.
    SourceItems unsure;
    unsure.reading (AnalysisKind::traces, "sampleRate", 48000)
        .reading (AnalysisKind::traces, "leadingSilenceSamples", 100)
        .reading (AnalysisKind::traces, "trailingSilenceSamples", 0, -1, 4);
    EXPECT_EQ (gradeEdgeSilence (unsure.context()).reason, MeasureReason::unsupported) << "the leading edge's validity comes before the trailing samples";

    // Three causes stay distinct: a flag that was never recorded is unsupported, a flag recorded
    // as 0 is nonFinite, and the last case below is pending.
    SourceItems invalid;
    invalid.reading (AnalysisKind::traces, "sampleRate", 48000)
        .reading (AnalysisKind::traces, "leadingSilenceSamples", 100)
        .reading (AnalysisKind::traces, "trailingSilenceSamples", 0)
        .reading (AnalysisKind::traces, "leadingSilenceValid", 0)
        .reading (AnalysisKind::traces, "trailingSilenceValid", 1);
    EXPECT_EQ (gradeEdgeSilence (invalid.context()).reason, MeasureReason::nonFinite) << "a validity flag that is not set";

    SourceItems none (2);
    EXPECT_EQ (gradeEdgeSilence (none.context()).reason, MeasureReason::pending);
}

TEST (LevelFindings, TooQuietRampsToTheGainOnlyFloor)
{
    struct Case
    {
        double lufs;
        FindingState state;
        double value2, severity;
    };
    // Severity grows as the level falls, from 0 at -40 through 0.5 at -47.5 to 1 at -60. Only the
    // quietest row sets value2, so a full grade and a merely quiet one can be told apart. The
    // class is a warning even when nothing is found.
    const Case cases[] {
        { -60.0, FindingState::found, 1.0, 1.0 },
        { -47.5, FindingState::found, 0.0, 0.5 },
        { -40.0, FindingState::absent, 0.0, 0.0 },
    };
    for (const Case& k : cases)
    {
        SourceItems items;
        items.reading (AnalysisKind::loudness, "integratedLufs", k.lufs);
        const Finding f = gradeTooQuiet (items.context());
        EXPECT_EQ (f.state, k.state) << k.lufs;
        EXPECT_EQ (f.value1, k.lufs);
        EXPECT_EQ (f.value2, k.value2) << k.lufs;
        EXPECT_EQ (f.severity, k.severity) << k.lufs;
        EXPECT_EQ (f.findingClass, FindingClass::warning);
    }
}

TEST (LevelFindings, TooShortBelowTenSeconds)
{
    // Stays empty: this finding needs just the context, 475200 / 48000 = 9.9 s. The result is
    // copied out by value, so it outlives the temporary set it is picked from.
    SourceItems items;
    const Finding brief = findingSlot (gradeFindings (items.context (2, 48000, 475200)), FindingKind::tooShort);
    EXPECT_EQ (brief.state, FindingState::found);
    EXPECT_EQ (brief.value1, 9.9);
    EXPECT_EQ (brief.value2, 10.0);
    EXPECT_EQ (brief.findingClass, FindingClass::note);

    // Exactly ten seconds is long enough; the limit itself is not too short.
    const Finding exact = findingSlot (gradeFindings (items.context (2, 48000, 480000)), FindingKind::tooShort);
    EXPECT_EQ (exact.state, FindingState::absent);
    EXPECT_EQ (exact.value1, 10.0);

    // Without channels the source counts as not known yet, even though a valid length is given.
    const Finding unknown = findingSlot (gradeFindings (items.context (0, 48000, 480000)), FindingKind::tooShort);
    EXPECT_EQ (unknown.state, FindingState::notGraded);
    EXPECT_EQ (unknown.reason, MeasureReason::pending);
}

TEST (LevelFindings, AlreadyLimitedByItsRatioOrItsClipRate)
{
    struct Case
    {
        double lufs, peak, runs;
        FindingState state;
        double value3, severity;
    };
    // The ratio is peak minus loudness, -2 - (-14) = 12 dB, and is compared with the 10.5 dB in
    // value2. Over the one-minute source the run count is also the rate per minute, and 10 finds a
    // source whose ratio would pass, with value3 set and no severity. Below the limit the severity
    // fits (10.5 - 8.75) / 3.5 = 0.5, reaching 1 at 7 dB.
    const Case cases[] {
        { -14.0, -2.0, 5.0, FindingState::absent, 0.0, 0.0 },   // PLR 12 dB, 5 runs a minute
        { -14.0, -2.0, 10.0, FindingState::found, 1.0, 0.0 },   // PLR 12 dB, 10 runs a minute
        { -9.0, -0.25, 0.0, FindingState::found, 0.0, 0.5 },    // PLR 8.75 dB
        { -9.0, -2.0, 0.0, FindingState::found, 0.0, 1.0 },     // PLR 7 dB
    };
    for (const Case& k : cases)
    {
        SourceItems items;
        items.reading (AnalysisKind::loudness, "integratedLufs", k.lufs)
            .reading (AnalysisKind::loudness, "truePeakDb", k.peak)
            .reading (AnalysisKind::clipRuns, "runCount", k.runs);
        const Finding f = gradeAlreadyLimited (items.context (2, 48000, 48000 * 60));
        EXPECT_EQ (f.state, k.state) << k.runs;
        EXPECT_EQ (f.value1, k.peak - k.lufs);
        EXPECT_EQ (f.value2, 10.5);
        EXPECT_EQ (f.value3, k.value3);
        EXPECT_DOUBLE_EQ (f.severity, k.severity);
    }

    // The run count is pending here and the ratio of 13 dB is over the limit, so the clip rate is
    // needed to decide. The ratio is still reported with the ungraded finding.
    SourceItems withoutRuns (1);
    withoutRuns.reading (AnalysisKind::loudness, "integratedLufs", -14.0).reading (AnalysisKind::loudness, "truePeakDb", -1.0);
    const Finding f = gradeAlreadyLimited (withoutRuns.context());
    EXPECT_EQ (f.state, FindingState::notGraded);
    EXPECT_EQ (f.reason, MeasureReason::pending);
    EXPECT_EQ (f.value1, 13.0) << "the ratio stays";

    // Fifty runs over no length give no rate per minute, so the finding waits instead of dividing
    // by 0.
    SourceItems withoutLength;
    withoutLength.reading (AnalysisKind::loudness, "integratedLufs", -14.0)
        .reading (AnalysisKind::loudness, "truePeakDb", -1.0)
        .reading (AnalysisKind::clipRuns, "runCount", 50);
    EXPECT_EQ (gradeAlreadyLimited (withoutLength.context (2, 48000, 0)).reason, MeasureReason::pending);
}

TEST (LevelFindings, DualMonoAboveOneHalf)
{
    // The limit is exclusive, so 0.5 itself is absent. Severity stays 0 even when found: the
    // finding is a yes or no, not a degree.
    for (const auto& [value, state] : { std::pair { 0.5, FindingState::absent }, std::pair { 1.0, FindingState::found } })
    {
        SourceItems items;
        items.reading (AnalysisKind::stereo, "dualMono", value);
        const Finding f = findingSlot (gradeFindings (items.context()), FindingKind::dualMono);
        EXPECT_EQ (f.state, state) << value;
        EXPECT_EQ (f.severity, 0.0);
    }
}
