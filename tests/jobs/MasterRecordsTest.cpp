/*
 * Pins the default values and small conversions of the job layer's plain records: a fresh order,
 * the order a fit hands to its takes, empty results, the damage derived from a grade, and the
 * texts behind failure keys. Each test builds its own records in memory and shares no state with
 * the others, so their order does not matter. An absent figure is checked as an empty optional or
 * as NaN, depending on the record.
 */
#include "core/jobs/DamageFromOdg.h"
#include "core/jobs/FailReason.h"
#include "core/jobs/FitOrder.h"
#include "core/jobs/FitResult.h"
#include "core/jobs/MasterOrder.h"
#include "core/jobs/MasterResult.h"
#include "core/jobs/StopResult.h"
#include "core/messages/CoreTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tamblet::brimvale;

TEST (MasterRecords, AValueInitialisedOrderGradesDamageAndOverridesNothing)
{
    const MasterOrder order {};
    EXPECT_TRUE (order.targetKey.empty());
    EXPECT_TRUE (order.gradeDamage);
    EXPECT_FALSE (order.clippedConsent);
    EXPECT_FALSE (order.warm);
    // An optional holding 0.0 would fail here: zero counts as an override, only an empty one as
    // absent.
    for (const auto& value : { order.ownLufs, order.ownDbtp, order.damageLimit, order.driveDb, order.ceilingLufs })
        EXPECT_FALSE (value.has_value());
}

TEST (MasterRecords, EveryTakeOfAFitGradesDamageAndKeepsTheOrder)
{
    FitOrder fit {};
    fit.targetKey = "dense";
    // Set against the expected result, so a takeOrder() that merely copied the flag would fail.
    fit.gradeDamage = false;
    fit.driveDb = 3.5;
    fit.fromOdg = -1.2;
    const MasterOrder take = fit.takeOrder();
    EXPECT_TRUE (take.gradeDamage);
    EXPECT_EQ (take.targetKey, "dense");
    EXPECT_EQ (take.driveDb, 3.5);
}

TEST (MasterRecords, AbsentFiguresAreNaNAndNoResultHasAPointOrAMaster)
{
    const MasterResult master {};
    for (const double figure : { master.targetLufs, master.ceilingDbtp, master.integratedLufs, master.truePeakDbtp,
                                 master.lraLu, master.plrDb, master.gainAppliedDb })
        EXPECT_TRUE (std::isnan (figure));
    EXPECT_FALSE (master.rule4.has_value());

    const FitResult fit {};
    EXPECT_EQ (fit.chosen, -1);
    EXPECT_EQ (fit.outcome, FitResult::otherEnd);

    const StopResult stop {};
    // Unlike a fit's -1, the empty choice is 0, so the missing master and damage are what show
    // that nothing was made.
    EXPECT_EQ (stop.choice, 0);
    EXPECT_FALSE (stop.master.has_value());
    EXPECT_FALSE (stop.damage.has_value());
}

TEST (MasterRecords, DamageIsMinusTheOdgWithinZeroToFour)
{
    using vantrel::session::GradeResult;
    using vantrel::session::GradeStatus;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        GradeStatus status;
        bool present;
        double odg;
        double damage; // NaN: not a damage
    };
    // An ODG of -5.0 negates to 5.0 and is held to 4.0; 0.2 becomes -0.2 and is held to 0.0. Minus
    // infinity must give NaN, not 4.0, so clamping alone is not enough. The last four rows carry a
    // finite -2.0 that the status or the missing reading must veto.
    const Case cases[] = {
        { GradeStatus::graded, true, -5.0, 4.0 },
        { GradeStatus::graded, true, 0.2, 0.0 },
        { GradeStatus::graded, true, -1.5, 1.5 },
        { GradeStatus::graded, true, -4.0, 4.0 },
        { GradeStatus::graded, true, 0.0, 0.0 },
        { GradeStatus::graded, true, -inf, nan },
        { GradeStatus::graded, true, nan, nan },
        { GradeStatus::graded, false, -2.0, nan },
        { GradeStatus::notGraded, true, -2.0, nan },
        { GradeStatus::pending, true, -2.0, nan },
        { GradeStatus::stopped, true, -2.0, nan },
    };
    for (const Case& c : cases)
    {
        GradeResult result;
        result.status = c.status;
        result.worstOdg = { c.odg, c.present };
        const double damage = damageFromOdg (result);
        // NaN never equals itself, so these rows need their own check. In the other branch a -0.0
        // from negating 0.0 still equals 0.0.
        if (std::isnan (c.damage))
            EXPECT_TRUE (std::isnan (damage)) << int (c.status) << " " << c.odg;
        else
            EXPECT_EQ (damage, c.damage) << c.odg;
    }
}

TEST (MasterRecords, FailureKeysGiveTheJobsTexts)
{
    // Zero is also what a value-initialised FailReason holds, so an unset reason reads as other.
    EXPECT_EQ (static_cast<int> (FailReason::other), 0);
    EXPECT_EQ (static_cast<int> (FailReason::clippedRefused), 1);
    // The text comes back as a template, with {0} still unfilled.
    EXPECT_EQ (vantrel::session::englishText (failKeys::noTarget), "No target is named {0}");
    EXPECT_EQ (vantrel::session::englishText (failKeys::cancelled), "cancelled");
    EXPECT_EQ (vantrel::session::englishText (failKeys::refused), "The session refused the command (code {0})");
    // Only the presence of a text is checked for these keys, so their wording can change freely.
    for (const auto key : { failKeys::sessionFlushes, failKeys::sessionNotCreated, failKeys::sourceNotMeasured,
                            failKeys::floatEnvironment })
        EXPECT_FALSE (vantrel::session::englishText (key).empty()) << key;
}
