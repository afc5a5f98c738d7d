/*
 * Checks the answers a Desk works out from its masters, wishes and lane places: which targets
 * still need a master, which master can be reused or fitted from, and what the lanes, blocks and
 * target line draw on. Each test fills a desk of its own with ready-made masters through
 * adoptMaster, sets the desk up and then asks it. Masters are named by number, with 0 for the
 * original, and a returned master is compared by pointer with what find gives, so it must be the
 * desk's own object. Table tests build a new desk for each row, so no row depends on another.
 */
#include "DeskTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using desktest::madeMaster;
using tamblet::brimvale::Desk;
using tamblet::brimvale::DamageScore;
using tamblet::brimvale::Edition;
using tamblet::brimvale::LanePlace;
using tamblet::brimvale::LanesOnOriginal;
using tamblet::brimvale::OnSwitch;
using tamblet::brimvale::MasterProgress;
using tamblet::brimvale::MasterState;
using tamblet::brimvale::Rule4Facts;

// The count starts at the three modes a new desk wishes and drops by one for each wished target
// that findFree can serve.
TEST (DeskServing, ThreeWishedModesWithOneFreeMasterLeaveTwoToMakeAndAFailedOrPreciseMasterIsNeverFree)
{
    Desk desk (Edition::zero);
    EXPECT_EQ (desk.wishedCount(), 3);

    // Only a number and a target are set, with no result. That is enough to serve the wish, so 3
    // becomes 2 and the same target is not asked for twice.
    Desk::Master queued;
    queued.number = 1;
    queued.targetKey = "curve4Dense";
    desk.adoptMaster (queued);
    EXPECT_EQ (desk.wishedCount(), 2);
    EXPECT_EQ (desk.findFree ("curve4Dense"), desk.find (1));

    // Both of these match a wished key, yet the count stays at 2. The fitOf of 9 names a master
    // that is not on this desk: a number there is enough to rule the master out.
    Desk::Master failed = madeMaster (2, "curve4Clean");
    failed.state = MasterState::failed;
    desk.adoptMaster (failed);
    Desk::Master precise = madeMaster (3, "curve4Extreme");
    precise.fitOf = 9;
    desk.adoptMaster (precise);
    EXPECT_EQ (desk.wishedCount(), 2);
    EXPECT_EQ (desk.findFree ("curve4Clean"), nullptr);
    EXPECT_EQ (desk.findFree ("curve4Extreme"), nullptr);

    // No master on the desk has this target, so the new wish adds one: 2 + 1 = 3.
    desk.setWished ("cd", true);
    EXPECT_EQ (desk.wishedCount(), 3);
    EXPECT_TRUE (desk.isWished ("cd"));
    EXPECT_FALSE (desk.isWished ("lp"));
}

// The rule differs by kind of key. A mode needs the master's character to equal the desk's, a
// fixed target needs a plain master whatever the desk's character is, and "own" needs the master's
// stored target to equal the desk's.
TEST (DeskServing, AFreeMasterIsOfTheDesksCharacterForAModeAndOfItsOwnTargetForOwn)
{
    struct Case
    {
        const char* what;
        std::string key;
        bool masterWarm;
        std::optional<Desk::OwnTarget> masterOwn;
        bool deskWarm;
        Desk::OwnTarget deskOwn;
        bool free;
    };
    const Desk::OwnTarget standard { -14.0, -1.0 };
    // Own targets are compared closely: a ceiling of -0.9999 against the desk's -1.0 already makes
    // the master another one. An "own" master that carries no target matches nothing.
    const Case cases[] = {
        { "a plain mode, desk plain", "curve4Dense", false, std::nullopt, false, standard, true },
        { "a plain mode, desk warm", "curve4Dense", false, std::nullopt, true, standard, false },
        { "a warm mode, desk warm", "curve4Dense", true, std::nullopt, true, standard, true },
        { "a warm mode, desk plain", "curve4Nuke", true, std::nullopt, false, standard, false },
        { "a target, desk warm", "cd", false, std::nullopt, true, standard, true },
        { "a warm target", "cd", true, std::nullopt, true, standard, false },
        { "own, the desk's", "own", false, standard, false, standard, true },
        { "own, another loudness", "own", false, Desk::OwnTarget { -14.5, -1.0 }, false, standard, false },
        { "own, another ceiling", "own", false, Desk::OwnTarget { -14.0, -0.9999 }, false, standard, false },
        { "own without a target", "own", false, std::nullopt, false, standard, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Edition one is needed here, since an Edition zero desk ignores setWarm and the warm rows
        // would then test a plain desk.
        Desk desk (Edition::one);
        desk.setWarm (c.deskWarm);
        desk.setOwnTarget (c.deskOwn);
        Desk::Master master = madeMaster (1, c.key);
        master.warm = c.masterWarm;
        master.own = c.masterOwn;
        desk.adoptMaster (master);
        EXPECT_EQ (desk.findFree (c.key) != nullptr, c.free);
        // The only master has another key, so this stays null in each row, also where the master
        // is free for its own key.
        EXPECT_EQ (desk.findFree ("lp"), nullptr);
    }
}

/** A made master that a precise master can be fitted from. */
Desk::Master fittable (std::int32_t number, std::string key)
{
    // Meets each condition that canFit asks for, so that a table row can break exactly one of
    // them. The result is written through directly, so madeMaster has to supply one.
    Desk::Master master = madeMaster (number, std::move (key));
    master.damageGrade = 4;
    master.damage = DamageScore { -1.2, 0.1 };
    master.result->rule4 = Rule4Facts { 3.0, -12.0, std::nullopt, false };
    return master;
}

// Each row starts from a master that can be fitted and changes one thing, so a wrong answer points
// to a single condition.
TEST (DeskServing, APreciseMasterIsFittedOnlyFromAGradedRuleFourMasterWithoutOneAlready)
{
    struct Case
    {
        const char* what;
        std::function<void (Desk&)> change;
        bool canFit;
    };
    // The changes write through the pointer from find, straight into the desk's master, and canFit
    // must see them at once. The fits in the last rows are separate masters whose fitOf names the
    // master they came from: a fit that is made or on its way blocks a second one.
    const Case cases[] = {
        { "as made", [] (Desk&) {}, true },
        { "a fixed target", [] (Desk& d) { d.find (1)->targetKey = "spotify"; }, true },
        { "own", [] (Desk& d) { d.find (1)->targetKey = "own"; }, true },
        { "a retired mode", [] (Desk& d) { d.find (1)->targetKey = "maxNuke"; }, false },
        { "precise itself", [] (Desk& d) { d.find (1)->fitOf = 7; }, false },
        { "finishing", [] (Desk& d) { d.find (1)->state = MasterState::finishing; }, false },
        { "not measured", [] (Desk& d) { d.find (1)->measured.reset(); }, false },
        { "being graded", [] (Desk& d) { d.find (1)->grading = MasterProgress {}; }, false },
        { "no grade", [] (Desk& d) { d.find (1)->damageGrade = 0; }, false },
        { "no damage score", [] (Desk& d) { d.find (1)->damage.reset(); }, false },
        { "no rule-4 record", [] (Desk& d) { d.find (1)->result->rule4.reset(); }, false },
        { "no result", [] (Desk& d) { d.find (1)->result.reset(); }, false },
        { "fitted already", [] (Desk& d) { Desk::Master fit = madeMaster (2, "curve4Dense"); fit.fitOf = 1; d.adoptMaster (fit); }, false },
        { "a fit on its way", [] (Desk& d) { Desk::Master fit; fit.number = 2; fit.fitOf = 1; d.adoptMaster (fit); }, false },
        { "only a failed fit", [] (Desk& d) {
              // A failed fit does not use up the master's one fit, so another can be tried.
              Desk::Master fit = madeMaster (2, "curve4Dense");
              fit.fitOf = 1;
              fit.state = MasterState::failed;
              d.adoptMaster (fit);
          }, true },
        { "a fit of another master", [] (Desk& d) { Desk::Master fit = madeMaster (2, "curve4Dense"); fit.fitOf = 5; d.adoptMaster (fit); }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        Desk desk (Edition::zero);
        desk.adoptMaster (fittable (1, "curve4Dense"));
        c.change (desk);
        EXPECT_EQ (desk.canFit (1), c.canFit);
        // No row adds a number 3, so this asks about an unknown master, which must give false.
        EXPECT_FALSE (desk.canFit (3));
    }
}

/** A result with one gain-reduction trace, or none. */
Desk::Master withTraces (Desk::Master master, bool traces)
{
    // Without traces the master stays as madeMaster gave it. The rows that expect no traces rely
    // on that one having none.
    if (traces)
        master.result->gainTraces = { { "limiter", 0.1, { -1.0f, -2.0f } } };
    return master;
}

// The lane index is the one setPlace takes: 0 for the gain-reduction lane, 1 for the delta lane.
TEST (DeskServing, ALaneShowsTheActiveMadeMasterOrOnTheOriginalTheChosenOrLastMadeOne)
{
    Desk desk (Edition::one);
    desk.adoptMaster (madeMaster (1, "cd"));
    desk.adoptMaster (madeMaster (2, "lp"));
    // This one never gets as far as made, so it can be active or chosen but must not appear in a
    // lane.
    Desk::Master making;
    making.number = 3;
    making.state = MasterState::making;
    desk.adoptMaster (making);

    // Not placed as a lane: nothing, whatever is active.
    desk.setActive (1);
    EXPECT_EQ (desk.laneMaster (0), nullptr);
    desk.setPlace (0, LanePlace::inBlocks);
    EXPECT_EQ (desk.laneMaster (0), nullptr);

    desk.setPlace (0, LanePlace::lane);
    // Each lane has a place of its own: lane 1 is still off and gives nothing. The indexes 2 and
    // -1 name no lane and give null too.
    EXPECT_EQ (desk.laneMaster (0), desk.find (1));
    EXPECT_EQ (desk.laneMaster (1), nullptr);
    EXPECT_EQ (desk.laneMaster (2), nullptr);
    EXPECT_EQ (desk.laneMaster (-1), nullptr);
    // With an unfinished master active the lane is empty. It does not fall back to master 1 or 2,
    // which are made.
    desk.setActive (3);
    EXPECT_EQ (desk.laneMaster (0), nullptr);

    // The original: nothing unless the lanes show the last master there.
    desk.setActive (0);
    // Going to the original keeps 3 as the chosen master. As 3 is not made, the lane falls back to
    // the last made one, which is 2.
    EXPECT_EQ (desk.look().chosenMaster, 3);
    EXPECT_EQ (desk.laneMaster (0), nullptr);
    desk.setLanesOnOriginal (LanesOnOriginal::lastMaster);
    EXPECT_EQ (desk.laneMaster (0), desk.find (2));
    // Visiting 1 makes it the chosen master. It is made, so it now wins over 2, although 2 comes
    // later.
    desk.setActive (1);
    desk.setActive (0);
    EXPECT_EQ (desk.laneMaster (0), desk.find (1));
    // Only the unfinished master 3 is left, so there is nothing to fall back to.
    desk.removeMaster (1);
    desk.removeMaster (2);
    EXPECT_EQ (desk.laneMaster (0), nullptr);

    // The original is still active and the chosen master 1 is gone, so the newly made 4 serves as
    // the last made one.
    desk.setPlace (1, LanePlace::lane);
    desk.adoptMaster (madeMaster (4, "cd"));
    EXPECT_EQ (desk.laneMaster (1), desk.find (4));
}

// The pair holds the gain-reduction lane first and the delta lane second.
TEST (DeskServing, LanesInBlocksShowOnlyInMadeMeasuredShownMasters)
{
    Desk desk (Edition::one);
    Desk::Master hidden = madeMaster (1, "cd");
    hidden.hidden = true;
    desk.adoptMaster (hidden);
    Desk::Master unmeasured = madeMaster (2, "cd");
    unmeasured.measured.reset();
    desk.adoptMaster (unmeasured);
    desk.setPlace (0, LanePlace::inBlocks);

    using Pair = std::pair<bool, bool>;
    // Each of these lacks one thing: master 1 is hidden, master 2 has no measurement, and 0 is the
    // original, which takes no lanes in its block.
    EXPECT_EQ (desk.lanesInBlock (1), Pair (false, false));
    EXPECT_EQ (desk.lanesInBlock (2), Pair (false, false));
    EXPECT_EQ (desk.lanesInBlock (0), Pair (false, false));
    EXPECT_EQ (desk.anyLanesInBlocks(), Pair (false, false));

    desk.adoptMaster (madeMaster (3, "cd"));
    EXPECT_EQ (desk.lanesInBlock (3), Pair (true, false));
    EXPECT_EQ (desk.anyLanesInBlocks(), Pair (true, false));
    desk.setPlace (1, LanePlace::inBlocks);
    EXPECT_EQ (desk.lanesInBlock (3), Pair (true, true));
    // A lane in its own place no longer counts as in the blocks, so the first half turns false
    // although that lane is still on.
    desk.setPlace (0, LanePlace::lane);
    desk.setPlace (1, LanePlace::off);
    EXPECT_EQ (desk.lanesInBlock (3), Pair (false, false));
    EXPECT_EQ (desk.anyLanesInBlocks(), Pair (false, false));
}

// In blocks, a master that is shown must have traces; as a lane, the active master must have them.
// Master 1 is hidden and master 2 is active, so the two flags tell these rules apart.
TEST (DeskServing, GainTracesShowWhereTheGainLaneIsPlacedAndHasAMasterWithTraces)
{
    struct Case
    {
        const char* what;
        LanePlace place;
        bool hiddenWithTraces;
        bool activeWithTraces;
        bool shows;
    };
    const Case cases[] = {
        { "off", LanePlace::off, true, true, false },
        { "in blocks, a shown master has them", LanePlace::inBlocks, false, true, true },
        { "in blocks, only a hidden one has them", LanePlace::inBlocks, true, false, false },
        { "lane, the active master has them", LanePlace::lane, false, true, true },
        { "lane, only another has them", LanePlace::lane, true, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        Desk desk (Edition::one);
        Desk::Master hidden = withTraces (madeMaster (1, "cd"), c.hiddenWithTraces);
        hidden.hidden = true;
        desk.adoptMaster (hidden);
        desk.adoptMaster (withTraces (madeMaster (2, "cd"), c.activeWithTraces));
        // The master has to be on the desk first, because setActive ignores unknown numbers.
        desk.setActive (2);
        desk.setPlace (0, c.place);
        EXPECT_EQ (desk.hasLaneTraces(), c.shows);
    }
}

// The three masters cover the three answers: no result yet, a fixed target with a result, and a
// mode with a result.
TEST (DeskServing, TheTargetLineHasTheResultsCeilingAndForAFixedTargetItsLoudness)
{
    Desk desk (Edition::zero);
    Desk::Master queued;
    queued.number = 1;
    queued.targetKey = "cd";
    desk.adoptMaster (queued);
    Desk::Master cd = madeMaster (2, "cd");
    cd.result->ceilingDbtp = -0.3;
    cd.result->targetLufs = -9.0;
    desk.adoptMaster (cd);
    Desk::Master mode = madeMaster (3, "curve4Extreme");
    mode.result->ceilingDbtp = -1.0;
    mode.result->targetLufs = -7.5;
    desk.adoptMaster (mode);

    // The original and an unknown number have no target line at all, unlike the queued master
    // below, which has a line without a loudness.
    EXPECT_FALSE (desk.targetOf (0).has_value());
    EXPECT_FALSE (desk.targetOf (4).has_value());
    // Stops the test here if the value is missing, since the next lines reach into the optional.
    ASSERT_TRUE (desk.targetOf (1).has_value());
    EXPECT_EQ (desk.targetOf (1)->ceilingDbtp, -1.0);
    EXPECT_FALSE (desk.targetOf (1)->lufs.has_value());
    EXPECT_EQ (desk.targetOf (2)->ceilingDbtp, -0.3);
    EXPECT_EQ (desk.targetOf (2)->lufs, -9.0);
    EXPECT_EQ (desk.targetOf (3)->ceilingDbtp, -1.0);
    // The mode's result does hold a loudness, -7.5, but the line leaves it out because a mode is
    // not a fixed target.
    EXPECT_FALSE (desk.targetOf (3)->lufs.has_value());
}
} // namespace
