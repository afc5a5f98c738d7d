/*
 * Checks the notes that explain a master's result: where the loudness landed, what limited it,
 * what it cost, and whether it suits vinyl. Each test fills plain result structures by hand,
 * passes them to a message function and checks the message id, its arguments or the rendered
 * sentence. Many of these functions return an optional, where no value means that there is nothing
 * to tell. Several tests go on changing the same structure, setting or withdrawing one flag or
 * figure and asking again, so the order of the assignments within a test matters.
 */
#include "core/session/ResultNotes.h"

#include "core/messages/MessageIds.h"
#include "core/messages/MessageWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace vantrel::session;

namespace
{
// Stands for a missing figure in the tables below. Some functions take the NaN as it is; for
// fields that carry a flag, the tests turn it into a cleared flag with isnan.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

std::string english (const EngineMessage& m)
{
    return renderMessage (m, 0);
}

// Gives a delivered result with valid readings, a target and a measured loudness, in mode 0 unless
// told otherwise. Tests add what their note needs and may clear delivered again to see the note
// disappear.
SearchEndResults delivered (double lufs, double target, std::uint8_t mode = 0)
{
    SearchEndResults r;
    r.readingsValid = 1;
    r.delivered = 1;
    r.target = target;
    r.mode = mode;
    r.headline[SearchEndResults::loudness] = { lufs, 1 };
    return r;
}
} // namespace

TEST (ResultNotes, ASolvedLandingReadsWithTargetAndTolerance)
{
    LandingOutcome outcome;
    outcome.kind = LandingOutcome::Kind::solved;
    // The measured -14.04 is shown as -14.0, and the tolerance of 0.5 is quoted in the sentence.
    // The landing figures stay at their defaults, as this note has no use for them.
    const auto m = landingMessage (delivered (-14.04, -14.0), outcome, 0.5, LandingFigures {});
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ (m->id, messageId::masterLandingSolved);
    EXPECT_EQ (english (*m), "The master reached \u221214.0\u00a0LUFS against a target of \u221214.0\u00a0LUFS (tolerance \u00b10.5\u00a0LU).");
}

TEST (ResultNotes, TheLandingNoteFollowsTheOutcome)
{
    struct Case
    {
        LandingOutcome::Kind kind;
        LandingOutcome::LimitKind limitKind;
        std::uint8_t wall;
        // Budget and take are NaN where a row has none, which is itself a case: a limiter stop
        // reads differently with and without a budget.
        double budget;
        double take;
        std::uint8_t mode;
        int id;      // 0: no note
        // 0 means that the term is not checked for this row.
        std::uint16_t term;
    };
    // The unreachable rows show which fact wins. A limiter stop without a budget gives the plain
    // note with term 129; a budget of 1.5 turns it into the budget note, a take of 1.52 above that
    // into the over-budget note, and the wall flag overrides both. A true-peak stop keeps the
    // plain note even with a budget, and a limit kind outside the enumeration falls back to term
    // 127.
    const Case cases[] = {
        { LandingOutcome::Kind::unreachable, LandingOutcome::LimitKind::limiter, 0, none, none, 0, messageId::masterLandingUnreachable, 129 },
        { LandingOutcome::Kind::unreachable, LandingOutcome::LimitKind::truePeak, 0, 1.5, none, 0, messageId::masterLandingUnreachable, 128 },
        { LandingOutcome::Kind::unreachable, static_cast<LandingOutcome::LimitKind> (9), 0, 1.5, none, 0, messageId::masterLandingUnreachable, 127 },
        { LandingOutcome::Kind::unreachable, LandingOutcome::LimitKind::limiter, 0, 1.5, none, 0, messageId::masterLandingBudget, 0 },
        { LandingOutcome::Kind::unreachable, LandingOutcome::LimitKind::limiter, 0, 1.5, 1.52, 0, messageId::masterLandingOverBudget, 0 },
        { LandingOutcome::Kind::unreachable, LandingOutcome::LimitKind::limiter, 1, 1.5, 1.52, 0, messageId::masterLandingWall, 0 },
        { LandingOutcome::Kind::passLimit, LandingOutcome::LimitKind::none, 0, none, none, 0, messageId::masterLandingPassLimit, 0 },
        { LandingOutcome::Kind::between, LandingOutcome::LimitKind::none, 0, none, none, 0, 0, 0 },
        { LandingOutcome::Kind::failed, LandingOutcome::LimitKind::none, 0, none, none, 0, messageId::masterLandingFailed, 0 },
        { LandingOutcome::Kind::otherEnd, LandingOutcome::LimitKind::none, 0, none, none, 0, 0, 0 },
        { LandingOutcome::Kind::cancelled, LandingOutcome::LimitKind::none, 0, none, none, 0, 0, 0 },
        // A curve-4 master reads "reached" or the wall, never the solved landing.
        { LandingOutcome::Kind::solved, LandingOutcome::LimitKind::none, 0, none, none, 13, messageId::masterLandingReached, 0 },
        { LandingOutcome::Kind::unreachable, LandingOutcome::LimitKind::limiter, 1, none, none, 16, messageId::masterLandingWall, 0 },
        { LandingOutcome::Kind::failed, LandingOutcome::LimitKind::none, 0, none, none, 14, messageId::masterLandingFailed, 0 },
    };
    for (const Case& c : cases)
    {
        LandingOutcome outcome;
        outcome.kind = c.kind;
        outcome.limitKind = c.limitKind;
        outcome.wall = c.wall;
        LandingFigures figures;
        figures.budgetDb = c.budget;
        figures.takeDb = c.take;
        // Every row uses the same loudness, 1 LU under the target, even the solved one. The note
        // therefore follows the outcome's kind and not a comparison of the two levels.
        const auto m = landingMessage (delivered (-15.0, -14.0, c.mode), outcome, 0.5, figures);
        SCOPED_TRACE (testing::Message() << int (c.kind) << " " << int (c.limitKind) << " " << int (c.mode));
        ASSERT_EQ (m.has_value(), c.id != 0);
        if (! m.has_value())
            continue;
        EXPECT_EQ (m->id, c.id);
        if (c.term != 0)
            EXPECT_EQ (m->arguments[1].termId, c.term);
        EXPECT_FALSE (english (*m).empty());
    }
    // The table's between row left both neighbouring levels unset and got no note. With both
    // present the note appears: -14.6 and -13.3 lie 0.6 and 0.7 LU from the target of -14.0, each
    // more than the tolerance of 0.5.
    LandingOutcome between;
    between.kind = LandingOutcome::Kind::between;
    between.below = { -14.6, true };
    between.above = { -13.3, true };
    const auto m = landingMessage (delivered (-15.0, -14.0), between, 0.5, LandingFigures {});
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ (english (*m), "The target cannot be hit exactly: the nearest levels are \u221214.6\u00a0LUFS and \u221213.3\u00a0LUFS, both beyond the tolerance.");
}

TEST (ResultNotes, TrimmedDecibelsShowOnlyTheDecimalsTheyNeed)
{
    struct Case
    {
        double value;
        int decimals;
    };
    for (const Case c : { Case { 1.25, 2 }, Case { 1.2, 1 }, Case { 3.0, 0 }, Case { -0.5, 0 }, Case { 1e7, 0 } })
    {
        // Only the number of decimals to show is chosen here: two for 1.25, one for 1.2, none for
        // 3.0. The number itself must come through unrounded.
        const MessageArg a = trimmedDbArg (c.value);
        EXPECT_EQ (a.decimals, c.decimals) << c.value;
        EXPECT_EQ (a.number, c.value);
        EXPECT_EQ (a.unit, MessageUnit::db);
    }
}

TEST (ResultNotes, AMaxModeOverItsBudgetShowsTheTakeAboveTheBudgetsFirstDecimal)
{
    struct Case
    {
        double budget;
        double take;
        double over;
        const char* budgetText;
        const char* overText;
    };
    // The take is shown in tenths and always above the budget, so the sentence cannot contradict
    // itself. Rounded to the nearest tenth, 1.52 against a budget of 1.5 would read as 1.5 against
    // 1.5; it is shown as 1.6 instead. A take equal to the budget, 2.0, still goes one tenth up to
    // 2.1.
    for (const Case c : { Case { 1.5, 1.52, 1.6, "1.5\u00a0dB", "1.6\u00a0dB" }, Case { 2.0, 2.31, 2.4, "2\u00a0dB", "2.4\u00a0dB" },
                          Case { 2.0, 2.0, 2.1, "2\u00a0dB", "2.1\u00a0dB" } })
    {
        SearchEndResults r = delivered (-9.0, -9.0, 4);
        r.modeVerdict = ModeVerdict::overBudget;
        const auto m = maxModeMessage (r, c.budget, c.take);
        ASSERT_TRUE (m.has_value());
        EXPECT_EQ (m->id, messageId::masterMaxOverBudget);
        // The expected tenth may differ from the computed one in the last bits, so this is not an
        // exact comparison.
        EXPECT_DOUBLE_EQ (m->arguments[2].number, c.over);
        EXPECT_EQ (m->arguments[2].decimals, 1);
        const std::string text = english (*m);
        EXPECT_NE (text.find (std::string ("takes off ") + c.overText), std::string::npos) << text;
        // The budget drops decimals it does not need, so 2.0 reads "2", while the take keeps its
        // one decimal.
        EXPECT_NE (text.find (std::string ("budget of ") + c.budgetText + "."), std::string::npos) << text;
    }
}

TEST (ResultNotes, EveryMaxVerdictHasItsNoteAndOnlyThoseFromTheMaxRange)
{
    // Runs one step past each end of the verdicts that have a note: 0 and 10 must give none, 1 to
    // 9 must each give one, and this holds in all four max modes.
    for (std::uint8_t verdict = 0; verdict <= 10; ++verdict)
        for (std::uint8_t mode = 1; mode <= 4; ++mode)
        {
            SearchEndResults r = delivered (-8.0, -8.0, mode);
            r.modeVerdict = static_cast<ModeVerdict> (verdict);
            const auto m = maxModeMessage (r, 1.5, 2.0, 3);
            ASSERT_EQ (m.has_value(), verdict >= 1 && verdict <= 9) << int (verdict);
            if (m.has_value())
            {
                // The ids follow the verdicts without a gap, from 608 for verdict 1 to 616 for
                // verdict 9. A change to the order of either enumeration breaks this sum.
                EXPECT_EQ (m->id, 607 + verdict);
                EXPECT_FALSE (english (*m).empty());
            }
        }
    // Mode 0 lies outside the max range, so a verdict that would have a note in modes 1 to 4 is
    // ignored here.
    SearchEndResults manual = delivered (-8.0, -8.0, 0);
    manual.modeVerdict = ModeVerdict::budget;
    EXPECT_FALSE (maxModeMessage (manual, 1.5, 2.0).has_value());
}

TEST (ResultNotes, TheWallDetailShowsTheSlopeWithThreeDecimalsAndTheP95WithTwo)
{
    LandingOutcome outcome;
    outcome.wall = 1;
    // 0.41234 is shown as 0.412 and carries no unit; the P95 of 3.456 is shown as 3.46 dB.
    outcome.wallSlope = { 0.41234, true };
    outcome.wallP95 = { 3.456, true };
    const auto m = landingWallDetailMessage (outcome);
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ (m->id, messageId::masterLandingWallDetail);
    EXPECT_EQ (m->arguments[0].decimals, 3);
    EXPECT_EQ (m->arguments[0].unit, MessageUnit::none);
    EXPECT_EQ (m->arguments[1].decimals, 2);
    EXPECT_EQ (m->arguments[1].unit, MessageUnit::db);
    const std::string text = english (*m);
    EXPECT_NE (text.find ("0.412"), std::string::npos) << text;
    EXPECT_NE (text.find ("3.46\u00a0dB"), std::string::npos) << text;
    // The sentence quotes both figures, so losing one of them drops the whole note.
    outcome.wallP95.present = false;
    EXPECT_FALSE (landingWallDetailMessage (outcome).has_value());
}

TEST (ResultNotes, TheDamageNoteNamesTheGradeOrWhyThereIsNone)
{
    // The figures agree with one another: 2 of the 8 graded windows are below the floor, a share
    // of 0.25, and 8 graded with 3 ungraded windows make the total of 11 quoted in the note.
    GradeResult g;
    g.status = GradeStatus::graded;
    g.worstStartSeconds = { 12.4, true };
    g.belowFloorShare = { 0.25, true };
    g.gradedWindows = 8;
    g.belowFloorWindows = 2;
    g.ungradedWindows = 3;
    // Grade 5 selects the inaudible note, whose first two arguments are the window counts. The
    // lower grade set further down has a different note, where the first argument is the term for
    // the grade.
    g.grade = 5;
    EngineMessage m = damageMessage (g);
    EXPECT_EQ (m.id, messageId::masterDamageInaudible);
    EXPECT_EQ (m.arguments[0].integer, 8);
    EXPECT_EQ (m.arguments[1].integer, 11);
    g.grade = 2;
    m = damageMessage (g);
    EXPECT_EQ (m.id, messageId::masterDamage);
    EXPECT_EQ (m.arguments[0].termId, 142);
    // The start of 12.4 s is shown in whole seconds and the share of 0.25 as 25%.
    EXPECT_EQ (english (m), "Damage: annoying \u2014 the worst place starts at 12\u00a0s; heard in 25% of the windows graded (windows graded: 8 of 11).")
        << english (m);
    // This local hides the file's NaN constant of the same name until the end of the test.
    GradeResult none;
    none.status = GradeStatus::notGraded;
    none.reason = MeasureReason::tooShort;
    m = damageMessage (none);
    EXPECT_EQ (m.id, messageId::masterDamageUnmeasured);
    EXPECT_EQ (m.arguments[0].termId, 85);
    EXPECT_FALSE (english (m).empty());
    // damageMessage returns a message and not an optional, so even a default result has to give a
    // note, the unmeasured one.
    EXPECT_EQ (damageMessage (GradeResult {}).id, messageId::masterDamageUnmeasured);
}

TEST (ResultNotes, TheRangeNoteComparesInputAndMasterOrSaysWhyNot)
{
    // The test sets the differences itself: 6.0 minus 8.0 is -2.0 LU, and -2.0 of 8.0 is -25%.
    // Each figure has its own validity flag.
    LraChange c;
    c.sourceRange = 8.0;
    c.sourceFound = 1;
    c.masterRange = 6.0;
    c.masterValid = 1;
    c.changeLu = -2.0;
    c.changeValid = 1;
    c.changePercent = -25.0;
    c.percentValid = 1;
    EngineMessage m = lraChangeMessage (c);
    EXPECT_EQ (m.id, messageId::masterLraChange);
    // A change needs its sign even when the range has grown, where a plain number would show none.
    EXPECT_EQ (m.arguments[2].signStyle, SignStyle::explicitSign);
    EXPECT_FALSE (english (m).empty());
    // Without a valid percentage and with a reason in the status, the comparison gives way to the
    // unmeasured note, and the reason becomes its first term. The ranges set above stay in place.
    c.percentValid = 0;
    c.status = MeasureReason::noSignal;
    m = lraChangeMessage (c);
    EXPECT_EQ (m.id, messageId::masterLraUnmeasured);
    EXPECT_EQ (m.arguments[0].termId, 88);
    EXPECT_FALSE (english (m).empty());
}

TEST (ResultNotes, CostNotesNeedTheirReadings)
{
    // With no readings at all the functions part into two kinds: shape, crest and pumping still
    // return a message that says the cost is unavailable, while the limiter, band and
    // section-count functions return nothing.
    CostReadings c;
    EXPECT_EQ (shapeCostMessage (c).id, messageId::masterCostUnavailable);
    EXPECT_EQ (crestCostMessage (c).id, messageId::masterCostUnavailable);
    EXPECT_EQ (pumpingCostMessage (c).id, messageId::masterCostUnavailable);
    EXPECT_FALSE (limiterCostMessage (c).has_value());
    EXPECT_FALSE (bandsCostMessage (c).has_value());
    EXPECT_FALSE (sectionsCountMessage (c).has_value());
    // Gives each of the sixteen slots a value of its own, 0.5 to 15.5, so that every note below
    // finds the readings it quotes.
    for (int slot = 0; slot < 16; ++slot)
    {
        c[static_cast<CostSlot> (slot)].value = 0.5 + slot;
        c[static_cast<CostSlot> (slot)].hasValue = 1;
    }
    EXPECT_EQ (shapeCostMessage (c).id, messageId::masterCostShape);
    EXPECT_EQ (crestCostMessage (c).id, messageId::masterCostCrest);
    EXPECT_EQ (pumpingCostMessage (c).id, messageId::masterCostPumping);
    for (const auto& m : { limiterCostMessage (c), activeCostMessage (c), bandsCostMessage (c), glueCostMessage (c),
                           saturationCostMessage (c) })
    {
        ASSERT_TRUE (m.has_value());
        EXPECT_FALSE (english (*m).empty()) << m->id;
    }
    EXPECT_FALSE (sectionCostMessage (c).has_value()); // no section is named
    // Positions are in samples. At the output rate of 48000 set below, 48000 and 96000 become the
    // 1.0 s and 2.0 s checked as the note's second and third arguments.
    Section sections[2] {};
    sections[1].start = 48000;
    sections[1].end = 96000;
    sections[1].compared = 1;
    c.run.sections = sections;
    c.run.sectionCount = 2;
    c.run.outputRate = 48000;
    // The index is used together with the flag on the next line; earlier, with no section named,
    // the same call gave no note.
    c.worstSection = 1;
    c.worstSectionNamed = 1;
    const auto section = sectionCostMessage (c);
    ASSERT_TRUE (section.has_value());
    EXPECT_EQ (section->arguments[1].number, 1.0);
    EXPECT_EQ (section->arguments[2].number, 2.0);
    // Only the second of the two sections is marked as compared, so the count is 1 and not 2.
    EXPECT_EQ (sectionsCountMessage (c)->arguments[0].integer, 1);
}

TEST (ResultNotes, StopReasonsGiveTheirHintsAndPeaksOverTheCeilingAreTold)
{
    struct Case
    {
        CauseKind kind;
        int id;
        MessageUnit unit;
    };
    // The kind picks both the hint and the unit of its value. A kind outside the enumeration gets
    // the same hint as otherwise, but with its value in dB instead of LU. The first row has a
    // valid value too, yet no cause means no hint.
    const Case cases[] = {
        { CauseKind::none, 0, MessageUnit::none },
        { CauseKind::lowEnd, messageId::masterHintSubBass, MessageUnit::percent },
        { CauseKind::peaks, messageId::masterHintPeaks, MessageUnit::db },
        { CauseKind::dull, messageId::masterHintDark, MessageUnit::percent },
        { CauseKind::otherwise, messageId::masterHintDemand, MessageUnit::lu },
        { CauseKind::chosenGain, messageId::masterHintGainRange, MessageUnit::db },
        { CauseKind::keptTruePeak, messageId::masterHintTruePeak, MessageUnit::dbtp },
        { static_cast<CauseKind> (9), messageId::masterHintDemand, MessageUnit::db },
    };
    for (const Case& c : cases)
    {
        CauseSlot slot;
        slot.kind = c.kind;
        slot.value = 2.5;
        slot.valid = 1;
        const auto m = stopReasonMessage (slot);
        ASSERT_EQ (m.has_value(), c.id != 0) << int (c.kind);
        if (! m.has_value())
            continue;
        EXPECT_EQ (m->id, c.id);
        EXPECT_EQ (m->arguments[0].unit, c.unit);
        EXPECT_EQ (m->arguments[0].decimals, 1);
        EXPECT_FALSE (english (*m).empty());
    }
    // The kind is known but the value is not flagged valid, and a hint without its figure is not
    // given.
    CauseSlot unknownValue;
    unknownValue.kind = CauseKind::peaks;
    EXPECT_FALSE (stopReasonMessage (unknownValue).has_value());

    SearchEndResults r = delivered (-14.0, -14.0);
    r.ceiling = -1.0;
    // -0.57 is already above the ceiling of -1.0, yet nothing is told until fallbackOverCeiling is
    // set. The flag decides, and the two levels only fill the sentence.
    r.headline[SearchEndResults::truePeak] = { -0.57, 1 };
    EXPECT_FALSE (peaksAboveCeilingMessage (r).has_value());
    r.fallbackOverCeiling = 1;
    const auto peaks = peaksAboveCeilingMessage (r);
    ASSERT_TRUE (peaks.has_value());
    // Both peak levels show two decimals, so the ceiling reads -1.00.
    EXPECT_NE (english (*peaks).find ("\u22120.57\u00a0dBTP against a ceiling of \u22121.00\u00a0dBTP"), std::string::npos)
        << english (*peaks);
}

TEST (ResultNotes, AVinylMasterIsReadyOrTellsEachDeparture)
{
    SearchEndResults r = delivered (-12.0, -12.0);
    r.ceiling = -1.0;
    r.headline[SearchEndResults::truePeak] = { -1.2, 1 };
    // A fresh check is not assessed, and then the ready question has no answer at all, neither yes
    // nor no.
    VinylCheck v;
    EXPECT_FALSE (vinylReadyMessage (r, v).has_value());
    v.assessed = 1;
    v.wanted = 1;
    v.safe = 1;
    v.monoBassHz = 150.0;
    v.hpfHz = 30.0;
    // With everything in order the ready note comes alone: no departures are listed, and the
    // checked note is available as well.
    EXPECT_EQ (vinylReadyMessage (r, v)->id, messageId::masterVinylReady);
    EXPECT_EQ (vinylDepartureMessages (r, v).count, 0);
    const auto checked = vinylCheckedMessage (r, v);
    ASSERT_TRUE (checked.has_value());
    EXPECT_FALSE (english (*checked).empty());

    // From here the same check fails. Clearing safe turns the ready note into the departs note and
    // removes the checked note, while each flag set below adds one departure.
    v.safe = 0;
    v.monoBassShort = 1;
    v.monoBassWidth = 0.4;
    v.targetMonoBassHz = 200.0;
    v.widthBound = 0.2;
    v.hpfShort = 1;
    // A high-pass frequency of 0 selects the note for having no high-pass, not one that quotes a
    // frequency.
    v.hpfHz = 0.0;
    v.targetHpfFloorHz = 40.0;
    v.targetHpfSlope = 24;
    v.ceilingAbove = 1;
    v.needlesOn = 1;
    EXPECT_EQ (vinylReadyMessage (r, v)->id, messageId::masterVinylDeparts);
    EXPECT_FALSE (vinylCheckedMessage (r, v).has_value());
    const VinylDepartures d = vinylDepartureMessages (r, v);
    ASSERT_EQ (d.count, 4);
    // The departures come in a fixed order: bass fold, high-pass, ceiling, needles.
    const std::uint16_t ids[] = { messageId::masterVinylFoldDeparts, messageId::masterVinylNoHighPass,
                                  messageId::masterVinylCeilingDeparts, messageId::masterVinylNeedlesDeparts };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (d.messages[i].id, ids[i]);
        EXPECT_FALSE (english (d.messages[i]).empty()) << ids[i];
    }
    // The bass width is held as a fraction, so 0.4 must read as 40%.
    EXPECT_NE (english (d.messages[0]).find ("40%"), std::string::npos) << english (d.messages[0]);
}

TEST (ResultNotes, TheCurveLimiterNoteTellsThePlanTheTakeAndWhyItMissed)
{
    struct Case
    {
        std::uint8_t mode;
        std::uint8_t missed;
        CurveResult::StopReason reason;
        double plan;
        double taken;
        std::uint8_t lowered;
        double cap;
        int id;      // 0: no note
        const char* english;
    };
    // Modes 6 and 10 need both the plan and the take, and missing either gives no note. Mode 14
    // has no plan to quote and needs the take alone. Its longer sentence about the pumping also
    // needs the lowered flag and a cap; with the flag set but no cap, it falls back to the short
    // one. A missed plan is explained by the stop reason where the saturation was at its ceiling,
    // and otherwise only stated.
    const Case cases[] = {
        { 6, 0, CurveResult::StopReason::onPlan, 1.5, 1.62, 0, none, messageId::masterCurveLimiter, "Limiter: planned 1.50\u00a0dB, took 1.62\u00a0dB." },
        { 10, 1, CurveResult::StopReason::saturationAtCeiling, 1.0, 2.4, 0, none, messageId::masterCurveLimiterCeiling,
          "Limiter: planned 1.00\u00a0dB, took 2.40\u00a0dB \u2014 the saturation at its ceiling." },
        { 6, 1, CurveResult::StopReason::rendersSpent, 1.5, 0.3, 0, none, messageId::masterCurveLimiterMissed,
          "Limiter: planned 1.50\u00a0dB, took 0.30\u00a0dB \u2014 the plan was missed." },
        { 6, 0, CurveResult::StopReason::onPlan, none, 1.2, 0, none, 0, "" },
        { 6, 0, CurveResult::StopReason::onPlan, 1.5, none, 0, none, 0, "" },
        { 14, 0, CurveResult::StopReason::saturationOff, none, 0.8, 0, none, messageId::masterCurve4Limiter, "Limiter: took 0.80\u00a0dB." },
        { 14, 0, CurveResult::StopReason::saturationOff, none, 0.8, 1, 1.5, messageId::masterCurve4LimiterCapped,
          "Limiter: took 0.80\u00a0dB; the mode gives 2.25\u00a0dB, lowered so the pumping stays under 1.5\u00a0dB." },
        { 14, 0, CurveResult::StopReason::saturationOff, none, 0.8, 1, none, messageId::masterCurve4Limiter, "Limiter: took 0.80\u00a0dB." },
        { 14, 0, CurveResult::StopReason::saturationOff, none, none, 0, none, 0, "" },
    };
    for (const Case& c : cases)
    {
        SearchEndResults r = delivered (-10.0, -10.0, c.mode);
        r.curve.present = 1;
        r.curve.missedPlan = c.missed;
        r.curve.stopReason = c.reason;
        // A NaN from the table becomes a cleared flag. The explicit conversion is needed because
        // braces do not allow an int computed at run time to narrow to uint8_t.
        r.curve.limiterPlanDb = { c.plan, std::uint8_t (std::isnan (c.plan) ? 0 : 1) };
        r.curve.limiterTakenDb = { c.taken, std::uint8_t (std::isnan (c.taken) ? 0 : 1) };
        r.curve4.planPresent = 1;
        r.curve4.pushDb = 2.25;
        r.curve4.pushLowered = c.lowered;
        r.curve4.pumpingCapDb = { c.cap, std::uint8_t (std::isnan (c.cap) ? 0 : 1) };
        const auto m = curveLimiterMessage (r);
        ASSERT_EQ (m.has_value(), c.id != 0) << c.english;
        if (! m.has_value())
            continue;
        EXPECT_EQ (m->id, c.id);
        EXPECT_EQ (english (*m), c.english);

        // Without a curve result, or undelivered, nothing is told.
        r.curve.present = 0;
        EXPECT_FALSE (curveLimiterMessage (r).has_value());
        // Put back so that the next check fails for delivered alone.
        r.curve.present = 1;
        r.delivered = 0;
        EXPECT_FALSE (curveLimiterMessage (r).has_value());
    }
}

TEST (ResultNotes, ACurve4MasterHeldUnderItsCeilingSaysByHowMuch)
{
    struct Case
    {
        std::uint8_t mode;
        double ceiling;
        double by;
        std::uint8_t held;      // bit i: held-lower flag i
        const char* english;    // empty: no note
    };
    // Any one of the three flags is enough for the note; with none set there is no note, however
    // large the figure. The amount is shown to one decimal, 1.26 as 1.3, and never below zero:
    // -0.2 reads 0.0. The ceiling is rounded to a tenth first and then loses a zero decimal, so
    // -9.96 reads -10 while -8.5 keeps its decimal.
    const Case cases[] = {
        { 14, -9.0, 0.34, 1, "Ceiling \u22129\u00a0LUFS: held 0.3\u00a0LU lower." },
        { 14, -8.5, 1.26, 4, "Ceiling \u22128.5\u00a0LUFS: held 1.3\u00a0LU lower." },
        { 14, -9.96, -0.2, 2, "Ceiling \u221210\u00a0LUFS: held 0.0\u00a0LU lower." },
        { 14, -9.0, 0.34, 0, "" },
        { 14, none, 0.34, 1, "" },
        { 14, -9.0, none, 1, "" },
        { 10, -9.0, 0.34, 1, "" },
    };
    for (const Case& c : cases)
    {
        SearchEndResults r = delivered (-9.3, -9.0, c.mode);
        r.curve.present = 1;
        r.curve4.planPresent = 1;
        r.curve4.ceilingLufs = { c.ceiling, std::uint8_t (std::isnan (c.ceiling) ? 0 : 1) };
        // This figure has no flag of its own, so a NaN in it has to suppress the note by itself.
        r.curve4.heldLowerByLu = c.by;
        for (std::size_t i = 0; i < 3; ++i)
            r.curve4.heldLower[i] = (c.held >> i) & 1;
        const auto m = curve4CeilingMessage (r);
        ASSERT_EQ (m.has_value(), c.english[0] != 0) << c.english;
        if (! m.has_value())
            continue;
        EXPECT_EQ (m->id, messageId::masterCurve4Ceiling);
        EXPECT_EQ (english (*m), c.english);
        r.curve4.planPresent = 0;
        EXPECT_FALSE (curve4CeilingMessage (r).has_value());
    }
}

// A curve-4 master more than the tolerance under the level it was to deliver says what held it and
// by how much, in the figures it shows; one at its level, or another mode's, says neither.
TEST (ResultNotes, ACurve4MasterShortOfItsLevelSaysWhyAndByHowMuch)
{
    struct Case
    {
        std::uint8_t mode;
        double lufs;
        double target;
        double ceiling;         // the loudness ceiling the take was held to; NaN for none
        const char* gap;        // the shortfall note's English; empty: no notes
    };
    // The level to reach is the ceiling where there is one, otherwise the target. The gap is taken
    // between the figures as shown: -8.27 reads -8.3, so the shortfall against -8.0 is 0.3 and not
    // 0.27. Ending above the level gives no note, and neither do modes 10 and 0, even when 1.07 LU
    // short.
    const Case cases[] = {
        { 14, -8.27, -8.0, -8.0, "The master reached \u22128.3\u00a0LUFS against a target of \u22128.0\u00a0LUFS; the shortfall is 0.3\u00a0LU. This is a safe result when true peak stays under the ceiling." },
        { 14, -9.07, -8.0, none, "The master reached \u22129.1\u00a0LUFS against a target of \u22128.0\u00a0LUFS; the shortfall is 1.1\u00a0LU. This is a safe result when true peak stays under the ceiling." },
        // A Damage-stop take asked for a lower ceiling is measured against that ceiling.
        { 14, -12.4, -9.0, -12.0, "The master reached \u221212.4\u00a0LUFS against a target of \u221212.0\u00a0LUFS; the shortfall is 0.4\u00a0LU. This is a safe result when true peak stays under the ceiling." },
        { 14, -12.05, -9.0, -12.0, "" },
        // A mode's level is its "up to" ceiling, not the level of the row the three modes share.
        { 15, -8.5, -9.0, -7.0, "The master reached \u22128.5\u00a0LUFS against a target of \u22127.0\u00a0LUFS; the shortfall is 1.5\u00a0LU. This is a safe result when true peak stays under the ceiling." },
        { 13, -11.5, -9.0, -11.0, "The master reached \u221211.5\u00a0LUFS against a target of \u221211.0\u00a0LUFS; the shortfall is 0.5\u00a0LU. This is a safe result when true peak stays under the ceiling." },
        { 15, -7.05, -9.0, -7.0, "" },
        { 14, -8.06, -8.0, none, "" },
        { 14, -8.14, -8.0, none, "" }, // shows as 0.1 under: within the tolerance
        { 14, -7.5, -8.0, none, "" },
        { 10, -9.07, -8.0, none, "" },
        { 0, -9.07, -8.0, none, "" },
    };
    for (const Case& c : cases)
    {
        SearchEndResults r = delivered (c.lufs, c.target, c.mode);
        r.curve4.ceilingLufs = { c.ceiling, std::uint8_t (std::isnan (c.ceiling) ? 0 : 1) };
        const Curve4Shortfall notes = curve4ShortfallMessages (r, 0.1);
        ASSERT_EQ (notes.gap.has_value(), c.gap[0] != 0) << c.lufs;
        // The gap and its cause are given together or not at all.
        ASSERT_EQ (notes.cause.has_value(), c.gap[0] != 0) << c.lufs;
        if (! notes.gap.has_value())
            continue;
        EXPECT_EQ (english (*notes.gap), c.gap);
        // The tolerance passed in is also the one quoted here.
        EXPECT_EQ (english (*notes.cause), "The master runs into the true-peak ceiling: it cannot come within \u00b10.1\u00a0LU of the target.");
        r.delivered = 0;
        EXPECT_FALSE (curve4ShortfallMessages (r, 0.1).gap.has_value());
    }
}

TEST (ResultNotes, TheMaxFloorDetailNeedsItsVerdictAndEveryFigure)
{
    struct Case
    {
        ModeVerdict verdict;
        double take;
        double first;
        bool note;
        double taken;
    };
    // The verdict comes first: with overBudget the note stays away even though every figure is
    // there. With the floor verdict a take of 1.2 within the budget of 2.0 is quoted as it is,
    // while 2.31 goes up to 2.4, as in the over-budget note.
    const Case cases[] = {
        { ModeVerdict::floor, 1.2, -10.4, true, 1.2 },  // within the budget: the take itself
        { ModeVerdict::floor, 2.31, -10.4, true, 2.4 }, // over it: the over-budget figure
        { ModeVerdict::overBudget, 1.2, -10.4, false, 0.0 },
        { ModeVerdict::floor, none, -10.4, false, 0.0 },
        { ModeVerdict::floor, 1.2, none, false, 0.0 },
    };
    for (const Case& c : cases)
    {
        SearchEndResults r = delivered (-9.0, -9.0, 2);
        r.modeVerdict = c.verdict;
        // The loudness from the table is quoted as lying under the last argument, -9.0. If it is
        // NaN, that comparison cannot be written and there is no note.
        const auto m = maxFloorDetailMessage (r, 2.0, c.take, c.first, -9.0);
        ASSERT_EQ (m.has_value(), c.note) << static_cast<int> (c.verdict) << " " << c.take << " " << c.first;
        if (! m.has_value())
            continue;
        EXPECT_EQ (m->id, messageId::masterMaxFloorDetail);
        EXPECT_EQ (m->arguments[0].termId, 148); // maxDense
        EXPECT_DOUBLE_EQ (m->arguments[3].number, c.taken);
        const std::string text = english (*m);
        EXPECT_NE (text.find ("\u221210.4\u00a0LUFS, under \u22129.0\u00a0LUFS"), std::string::npos) << text;
        EXPECT_NE (text.find ("budget of 2\u00a0dB."), std::string::npos) << text;
    }
}

TEST (ResultNotes, AVinylMasterThatCouldNotBeCheckedAndAQuietInputAreTold)
{
    SearchEndResults r = delivered (-14.0, -14.0);
    r.headline[SearchEndResults::gainApplied] = { 21.04, 1 };
    struct Case
    {
        std::uint8_t wanted;
        std::uint8_t assessed;
        std::uint8_t delivered;
        bool uncheckable;
    };
    // The note needs a vinyl master to have been wanted, and then either the assessment or the
    // delivery to be absent. If vinyl was not wanted, a missing assessment is no news.
    for (const Case c : { Case { 1, 0, 1, true }, Case { 1, 1, 0, true }, Case { 1, 1, 1, false }, Case { 0, 0, 1, false } })
    {
        VinylCheck v;
        v.wanted = c.wanted;
        v.assessed = c.assessed;
        // Works on a copy, because r is used again below and must stay delivered.
        SearchEndResults k = r;
        k.delivered = c.delivered;
        const auto m = vinylUncheckableMessage (k, v);
        EXPECT_EQ (m.has_value(), c.uncheckable) << int (c.wanted) << int (c.assessed) << int (c.delivered);
        if (m.has_value())
            EXPECT_EQ (english (*m), "The vinyl checks cannot be made for this master.");
    }

    VinylCheck quiet;
    quiet.assessed = 1;
    // A source level of -35.04 does not bring the note by itself; quietInput has to be set.
    quiet.sourceLufs = -35.04;
    EXPECT_FALSE (quietInputMessage (r, quiet).has_value());
    quiet.quietInput = 1;
    const auto m = quietInputMessage (r, quiet);
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ (m->id, messageId::masterQuietInput);
    // rfind from position 0 can match only at the very start, so this checks the opening of the
    // sentence and leaves its ending open. The figures are rounded to -35.0 and +21.0.
    EXPECT_EQ (english (*m).rfind ("The input is very quiet (\u221235.0\u00a0LUFS): it was raised by +21.0\u00a0dB,", 0), 0u)
        << english (*m);
    SearchEndResults undelivered = r;
    undelivered.delivered = 0;
    EXPECT_FALSE (quietInputMessage (undelivered, quiet).has_value());
}
