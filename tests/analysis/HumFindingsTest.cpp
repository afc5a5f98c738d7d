/*
 * Feeds hand-written hum readings to gradeHum and checks the single Finding that comes back. The
 * tests fill a SourceItems with reason codes, line readings and sometimes a candidates array, then
 * take a context that sets how many channels are looked at. A channel with code 0 brings its own
 * line, while other codes explain why there is none. Code 9 lets a candidates row supply the line,
 * but only when the second argument of gradeHum is true.
 */
#include "core/analysis/HumFindings.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
// One candidates row, reduced to the columns these tests vary. Members are filled by position, so
// { 0, 1 } is channel 0 with seen set, and the defaults give a held, not excluded 50 Hz line.
struct Candidate
{
    double channel;
    double seen = 0;
    double held = 1;        // columns 18 and 19
    double excluded = 0;    // columns 16 and 17
    double hz = 50;
    double tone = 1e-6;
    double prominenceDb = 20;
};

std::vector<double> candidateRows (std::initializer_list<Candidate> list)
{
    std::vector<double> rows;
    for (const Candidate& c : list)
    {
        // The width must match the 36 passed to array() with these rows; columns not set below
        // stay 0.
        std::vector<double> row (36, 0.0);
        row[0] = c.channel;
        row[2] = c.seen;
        row[16] = row[17] = c.excluded;
        row[18] = row[19] = c.held;
        row[22] = c.hz;
        row[23] = c.tone;
        row[26] = c.prominenceDb;
        rows.insert (rows.end(), row.begin(), row.end());
    }
    return rows;
}

// Records a complete line for one channel. The default tone of 1e-6 against a programme mean
// square of 1e-2 is 10 * log10 (1e-4) = -40 dB, the level the tests expect in value3.
void line (SourceItems& items, int channel, double code, double prominence, double hz = 50.0, double tone = 1e-6)
{
    items.reading (AnalysisKind::hum, "reason", code, channel)
        .reading (AnalysisKind::hum, "prominenceDb", prominence, channel)
        .reading (AnalysisKind::hum, "fundamentalHz", hz, channel)
        .reading (AnalysisKind::hum, "tonePower", tone, channel);
}
} // namespace

TEST (HumFindings, AMonoLineRaisedToWarning)
{
    SourceItems items;
    line (items, 0, 0, 25.0);
    items.reading (AnalysisKind::traces, "programmeMeanSquare", 1e-2);
    const Finding f = gradeHum (items.context (1), false);
    EXPECT_EQ (f.state, FindingState::found);
    EXPECT_EQ (f.confidence, 0.5);
    EXPECT_NEAR (f.severity, 1.0, 1e-12);
    EXPECT_NEAR (f.value3, -40.0, 1e-12);
    EXPECT_EQ (f.value1, 50.0);
    EXPECT_EQ (f.value2, 25.0);
    EXPECT_FALSE (f.doubtful);
    EXPECT_EQ (f.findingClass, config::FindingClass::warning);
    EXPECT_EQ (f.handledBy, HandledBy::person);

    // At 9 dB instead of 25 the line no longer counts, and its recorded frequency and prominence
    // must not leak into the finding.
    SourceItems faint;
    line (faint, 0, 0, 9.0);
    faint.reading (AnalysisKind::traces, "programmeMeanSquare", 1e-2);
    const Finding g = gradeHum (faint.context (1), false);
    EXPECT_EQ (g.state, FindingState::absent);
    EXPECT_EQ (g.value1, 0.0) << "no numbers";
    EXPECT_EQ (g.value2, 0.0);
}

TEST (HumFindings, TheMoreProminentChannelWins)
{
    SourceItems items;
    line (items, 0, 0, 20.0, 50.0);
    line (items, 1, 0, 30.0, 60.0);
    EXPECT_EQ (gradeHum (items.context(), false).value1, 60.0);

    SourceItems equal;
    line (equal, 0, 0, 20.0, 50.0);
    line (equal, 1, 0, 20.0, 60.0);
    EXPECT_EQ (gradeHum (equal.context(), false).value1, 50.0) << "equal prominences keep channel 0";
}

TEST (HumFindings, ChannelVerdictsGiveTheReasonWhenNoLineIsFound)
{
    SourceItems failed;
    failed.reading (AnalysisKind::hum, "reason", 4, 0).reading (AnalysisKind::hum, "reason", 5, 1);
    const Finding f = gradeHum (failed.context(), false);
    EXPECT_EQ (f.state, FindingState::notGraded);
    EXPECT_EQ (f.reason, MeasureReason::tooShort);

    // Code 7 depends on the candidates: a row of a graded channel with column 2 set gives
    // noSignal, otherwise hum is absent.
    SourceItems seen;
    seen.reading (AnalysisKind::hum, "reason", 7, 0).array (AnalysisKind::hum, "candidates", 36, candidateRows ({ { 0, 1 } }));
    EXPECT_EQ (gradeHum (seen.context (1), false).reason, MeasureReason::noSignal);

    SourceItems unseen;
    unseen.reading (AnalysisKind::hum, "reason", 7, 0).array (AnalysisKind::hum, "candidates", 36, candidateRows ({ { 1, 1 } }));
    EXPECT_EQ (gradeHum (unseen.context (1), false).state, FindingState::absent) << "the seen row is another channel's";

    SourceItems verdictless;
    EXPECT_EQ (gradeHum (verdictless.context (1), false).reason, MeasureReason::tooShort) << "no verdict counts as code 4";

    SourceItems found;
    found.reading (AnalysisKind::hum, "reason", 3, 0);
    line (found, 1, 0, 30.0);
    EXPECT_EQ (gradeHum (found.context(), false).state, FindingState::found) << "a line wins over a failed channel";
}

TEST (HumFindings, TheHumItemMustHaveReadings)
{
    SourceItems missing (10);
    EXPECT_EQ (gradeHum (missing.context(), false).reason, MeasureReason::pending);

    // A stopped item is cancelled even with a 30 dB line recorded, whereas a notRun item is still
    // graded if it holds readings.
    SourceItems stopped;
    line (stopped, 0, 0, 30.0);
    stopped.state (AnalysisKind::hum, ItemState::stopped, 2);
    EXPECT_EQ (gradeHum (stopped.context(), false).reason, MeasureReason::cancelled);

    SourceItems notRunEmpty;
    notRunEmpty.state (AnalysisKind::hum, ItemState::notRun, 0);
    EXPECT_EQ (gradeHum (notRunEmpty.context(), false).reason, MeasureReason::unsupported);

    SourceItems notRunHolding;
    line (notRunHolding, 0, 0, 30.0);
    notRunHolding.state (AnalysisKind::hum, ItemState::notRun, 4);
    EXPECT_EQ (gradeHum (notRunHolding.context (1), false).state, FindingState::found) << "graded like a done one";
}

TEST (HumFindings, AWanderingLineIsAlwaysDoubtful)
{
    SourceItems items;
    // Only the first row is held, not excluded and of channel 0. It also has the lowest
    // prominence, 40 against 45, 50 and 48, so choosing by prominence alone would return another
    // frequency.
    items.reading (AnalysisKind::hum, "reason", 9, 0)
        .reading (AnalysisKind::traces, "programmeMeanSquare", 1e-2)
        .array (AnalysisKind::hum, "candidates", 36,
                candidateRows ({ { 0, 0, 1, 0, 100, 1e-6, 40 }, { 0, 0, 1, 1, 150, 1e-6, 45 }, { 1, 0, 1, 0, 60, 1e-6, 50 },
                                 { 0, 0, 0, 0, 120, 1e-6, 48 } }));
    const Finding f = gradeHum (items.context (1), true);
    EXPECT_EQ (f.state, FindingState::found);
    EXPECT_EQ (f.value1, 100.0) << "the others are excluded, of a channel not looked at, or not held";
    // Half the confidence of a channel's own line, and only a note although the tone is at the
    // same -40 dB.
    EXPECT_EQ (f.confidence, 0.25);
    EXPECT_TRUE (f.doubtful);
    EXPECT_EQ (f.findingClass, config::FindingClass::note);
    EXPECT_EQ (gradeHum (items.context (1), false).state, FindingState::absent) << "code 9 has no hum of its own";
    EXPECT_EQ (gradeHum (items.context(), false).reason, MeasureReason::tooShort) << "channel 1 without a verdict";
}

TEST (HumFindings, WithoutTonePowerTheHumHasNoSeverity)
{
    // Written out because line() would record a tonePower. Prominence alone finds the hum, but
    // without a tone there is no level to set against the programme.
    SourceItems items;
    items.reading (AnalysisKind::hum, "reason", 0, 0)
        .reading (AnalysisKind::hum, "prominenceDb", 40, 0)
        .reading (AnalysisKind::hum, "fundamentalHz", 60, 0)
        .reading (AnalysisKind::traces, "programmeMeanSquare", 1e-2);
    const Finding f = gradeHum (items.context (1), false);
    EXPECT_EQ (f.state, FindingState::found);
    EXPECT_EQ (f.severity, 0.0);
    EXPECT_EQ (f.value3, 0.0);
    EXPECT_EQ (f.findingClass, config::FindingClass::note);
}
