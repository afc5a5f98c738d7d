/*
 * Checks the state a Desk keeps and what it tells its listeners: numbering, the active block, the
 * look, the view, the wishes and the notes. Most tests attach a RecordingListener, change the desk
 * and compare the exact list of calls heard, so an extra call, a missing one or another order
 * fails as surely as a wrong value. The listener is usually added after the desk is filled, or its
 * list is cleared, so that setting up is not counted. Number 0 is the original: it can be active
 * like a master but is not in the list of masters.
 */
#include "DeskTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using desktest::madeMaster;
using desktest::RecordingListener;
using tamblet::brimvale::Desk;
using tamblet::brimvale::Edition;
using tamblet::brimvale::LanePlace;
using tamblet::brimvale::LanesOnOriginal;
using tamblet::brimvale::OnSwitch;
using tamblet::brimvale::ListenMode;
using tamblet::brimvale::MasterState;
using tamblet::brimvale::Notes;
using tamblet::brimvale::ScrollMode;
using Heard = std::vector<std::string>;

// Pins the starting values. Other tests lean on them, for instance where a setter is given the
// default and must stay silent, or where clear has to bring back a default look.
TEST (Desk, ANewDeskShowsTheOriginalWholeWithTheLooksDefaultsAndWishesTheCurveFourModes)
{
    const Desk desk (Edition::zero);
    EXPECT_EQ (desk.edition(), Edition::zero);
    EXPECT_TRUE (desk.masters().empty());
    EXPECT_EQ (desk.nextNumber(), 1);
    EXPECT_EQ (desk.active(), 0);
    EXPECT_EQ (desk.viewFrom(), 0.0);
    EXPECT_EQ (desk.viewTo(), 1.0);
    EXPECT_EQ (desk.scroll(), ScrollMode::smooth);
    EXPECT_EQ (desk.minSpan(), 0.002);
    EXPECT_EQ (desk.cueSeconds(), 0.0);
    EXPECT_FALSE (desk.cueDragging());
    EXPECT_FALSE (desk.heightsDragging());
    EXPECT_EQ (desk.wishes(), (std::vector<std::string> { "curve4Clean", "curve4Dense", "curve4Extreme" }));
    EXPECT_FALSE (desk.warm());
    EXPECT_EQ (desk.own().lufs, -14.0);
    EXPECT_EQ (desk.own().dbtp, -1.0);
    EXPECT_TRUE (desk.notes().notes().empty());

    const Desk::Look& look = desk.look();
    EXPECT_FALSE (look.originalHidden);
    EXPECT_TRUE (look.originalWave);
    EXPECT_EQ (look.listen, ListenMode::matched);
    EXPECT_EQ (look.traces, (std::array<bool, 6> { true, true, true, true, true, true }));
    EXPECT_EQ (look.grPlace, LanePlace::off);
    EXPECT_EQ (look.deltaPlace, LanePlace::off);
    EXPECT_EQ (look.lanesOnOriginal, LanesOnOriginal::empty);
    EXPECT_EQ (look.chosenMaster, 0);
    EXPECT_EQ (look.grScaleDb, 0);
    EXPECT_EQ (look.leastHeight, 66);
    EXPECT_FALSE (look.fixedHeight);
    EXPECT_TRUE (look.drawerOpen);
    EXPECT_EQ (look.onSwitch, OnSwitch::follow);
    EXPECT_EQ (look.preRollSeconds, 0);

    // A second desk, since the first is const and cannot take a master. The number 0 asks the desk
    // to choose one, and a fresh master has neither a job nor a result.
    Desk numbered (Edition::zero);
    const Desk::Master& fresh = numbered.addMaster ("cd", "CD", 0);
    EXPECT_EQ (fresh.state, MasterState::queued);
    EXPECT_EQ (fresh.job, 0);
    EXPECT_FALSE (fresh.result.has_value());
    EXPECT_EQ (fresh.damageGrade, 0);
    EXPECT_FALSE (fresh.measured.has_value());
    EXPECT_TRUE (fresh.error.empty());
    // One check covers several flags: it fails if even one of them is set, without saying which.
    EXPECT_FALSE (fresh.hidden || fresh.warm || fresh.clippedRefused || fresh.settled);
    EXPECT_TRUE (fresh.wave);
    EXPECT_EQ (fresh.fitOf, 0);
    EXPECT_FALSE (fresh.grading.has_value() || fresh.gentlerKept.has_value() || fresh.own.has_value());
}

// Past the largest number the counter cannot go up, so the desk falls back to the lowest number
// not in use.
TEST (Desk, ADeskThatReachedTheLargestNumberStillNeverSharesOne)
{
    // A damaged or crafted project may hold the largest number a master can have.
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    Desk desk (Edition::zero);
    desk.adoptMaster (madeMaster (2, "cd"));
    desk.adoptMaster (madeMaster (largest, "cd"));
    // One more than the largest would overflow, so the next number stays at the largest, although
    // that one is taken.
    EXPECT_EQ (desk.nextNumber(), largest);
    // The lowest free number is 1. After it comes 3, because 2 is already on the desk.
    EXPECT_EQ (desk.addMaster ("lp", "LP", 0).number, 1);
    EXPECT_EQ (desk.addMaster ("lp", "LP", 0).number, 3);
    EXPECT_EQ (desk.nextNumber(), largest);
}

// The next number is one above the highest the desk has seen, whether it gave that number itself
// or a master brought it along.
TEST (Desk, NewMastersNumberOnFromEveryNumberTheDeskHasSeen)
{
    Desk desk (Edition::zero);
    for (std::int32_t n : { 1, 2, 3 })
        desk.adoptMaster (madeMaster (n, "cd"));
    EXPECT_EQ (desk.addMaster ("lp", "LP", 0).number, 4);
    // Adopting 7 lifts the next number from 5 to 8. A negative number then counts as none given,
    // so the desk assigns 8.
    EXPECT_EQ (desk.adoptMaster (madeMaster (7, "cd")).number, 7);
    EXPECT_EQ (desk.nextNumber(), 8);
    EXPECT_EQ (desk.addMaster ("lp", "LP", -5).number, 8);
    // A number already on the desk, or none, would give two masters one file.
    EXPECT_EQ (desk.addMaster ("lp", "LP", 2).number, 9);
    EXPECT_EQ (desk.adoptMaster (madeMaster (0, "cd")).number, 10);
    // A free number that is asked for is kept, and the counter jumps past it to 21.
    EXPECT_EQ (desk.addMaster ("lp", "LP", 20).number, 20);
    EXPECT_EQ (desk.nextNumber(), 21);

    std::vector<std::int32_t> numbers;
    for (const Desk::Master& m : desk.masters())
        numbers.push_back (m.number);
    // The gaps at 5 and 6 and from 11 to 19 stay open; gaps are used only once the counter has
    // reached its limit.
    EXPECT_EQ (numbers, (std::vector<std::int32_t> { 1, 2, 3, 4, 7, 8, 9, 10, 20 }));

    // Removing the highest never hands its number out again while the project is open.
    desk.removeMaster (20);
    EXPECT_EQ (desk.addMaster ("lp", "LP", 0).number, 21);
}

// Notes and drafts hang on a master's number, so they have to go with the master, while those of
// the project, the original and other masters stay.
TEST (Desk, RemovingTheActiveMasterMakesTheOriginalActiveAndTakesItsNotesAndDrafts)
{
    Desk desk (Edition::zero);
    desk.adoptMaster (madeMaster (1, "cd"));
    desk.adoptMaster (madeMaster (2, "lp"));
    Notes& notes = desk.notes();
    notes.add (std::nullopt, "the project", 10);
    notes.add (0, "the original", 20);
    notes.add (1, "master one", 30);
    // The id is kept so that the draft below can be tied to this very note. The other draft gives
    // 0 in place of a note id.
    const std::int64_t doomed = notes.add (2, "master two", 40);
    notes.putDraft (2, doomed, "master two, better");
    notes.putDraft (1, 0, "more on one");
    desk.setActive (2);

    RecordingListener listener;
    desk.addListener (&listener);
    desk.removeMaster (2);

    EXPECT_EQ (desk.active(), 0);
    EXPECT_EQ (desk.find (2), nullptr);
    ASSERT_NE (desk.find (1), nullptr);
    // The active block is told before the masters, and once each, although notes and a draft went
    // too.
    EXPECT_EQ (listener.heard, (Heard { "active", "masters" }));
    EXPECT_FALSE (notes.hasAny (2));
    EXPECT_EQ (notes.draftOf (2), nullptr);
    // Four notes were added and only the one on master 2 is gone.
    EXPECT_EQ (notes.notes().size(), 3u);
    EXPECT_NE (notes.draftOf (1), nullptr);

    // A master that is not active leaves the active block alone.
    desk.setActive (1);
    desk.adoptMaster (madeMaster (3, "cd"));
    // Drops what setActive and adoptMaster told, so that only the removal is compared.
    listener.heard.clear();
    desk.removeMaster (3);
    EXPECT_EQ (desk.active(), 1);
    EXPECT_EQ (listener.heard, (Heard { "masters" }));
}

// Each value is first moved off its default; otherwise a value that was reset could not be told
// from one that was kept.
TEST (Desk, ClearingEmptiesTheProjectButKeepsTheEditionScrollWishesCharacterAndOwnTarget)
{
    // Edition one is needed because Edition zero would not take the warm character, and the check
    // that it survives would fail.
    Desk desk (Edition::one);
    desk.adoptMaster (madeMaster (5, "cd"));
    desk.setActive (5);
    desk.setListen (ListenMode::tidal);
    desk.setHeights (200, true, true);
    desk.setCue (8.0, true);
    desk.setView (0.2, 0.3);
    desk.setScroll (ScrollMode::pages);
    desk.setWishes ({ "lp" });
    desk.setWarm (true);
    desk.setOwnTarget ({ -10.0, -0.5 });
    desk.notes().add (0, "gone", 1);

    RecordingListener listener;
    desk.addListener (&listener);
    desk.clear();

    // Here the masters come first and the active block second, the reverse of removing the active
    // master.
    EXPECT_EQ (listener.heard, (Heard { "masters", "active" }));
    EXPECT_TRUE (desk.masters().empty());
    // Numbering starts again from 1, unlike after removeMaster, where a used number is not given
    // out again.
    EXPECT_EQ (desk.nextNumber(), 1);
    EXPECT_EQ (desk.active(), 0);
    // Comparing with a default look covers the listening mode, the heights and the chosen master
    // in one go.
    EXPECT_EQ (desk.look(), Desk::Look());
    EXPECT_EQ (desk.cueSeconds(), 0.0);
    EXPECT_FALSE (desk.cueDragging() || desk.heightsDragging());
    EXPECT_EQ (desk.viewFrom(), 0.0);
    EXPECT_EQ (desk.viewTo(), 1.0);
    EXPECT_TRUE (desk.notes().notes().empty());
    EXPECT_EQ (desk.notes().nextId(), 1);

    // From here on come the values that must outlive the project.
    EXPECT_EQ (desk.edition(), Edition::one);
    EXPECT_EQ (desk.scroll(), ScrollMode::pages);
    EXPECT_EQ (desk.wishes(), (std::vector<std::string> { "lp" }));
    EXPECT_TRUE (desk.warm());
    EXPECT_EQ (desk.own().lufs, -10.0);
    EXPECT_EQ (desk.own().dbtp, -0.5);
}

TEST (Desk, MakingABlockActiveRemembersTheChosenMasterAndIgnoresUnknownNumbers)
{
    Desk desk (Edition::zero);
    desk.adoptMaster (madeMaster (1, "cd"));
    // The master is still queued: being active asks only that the number is on the desk, not that
    // the master is made.
    Desk::Master queued;
    queued.number = 2;
    desk.adoptMaster (queued);
    RecordingListener listener;
    desk.addListener (&listener);

    // The first call names no master and the second names the block that is already active, so
    // neither tells anything.
    desk.setActive (9);
    desk.setActive (0);
    EXPECT_TRUE (listener.heard.empty());

    desk.setActive (2);
    EXPECT_EQ (desk.active(), 2);
    EXPECT_EQ (desk.look().chosenMaster, 2);
    // Making the active block active again is silent. That leaves two calls in all, one for going
    // to 2 and one for going back to 0.
    desk.setActive (2);
    desk.setActive (0);
    EXPECT_EQ (desk.active(), 0);
    // Going to the original does not clear the chosen master, which is how the lanes can go on
    // showing it there.
    EXPECT_EQ (desk.look().chosenMaster, 2);
    EXPECT_EQ (listener.heard, (Heard { "active", "active" }));

    // Matched is the default, so the first call changes nothing. A real change of listening mode
    // is told as "active", not as "look".
    desk.setListen (ListenMode::matched);
    desk.setListen (ListenMode::spotify);
    EXPECT_EQ (desk.look().listen, ListenMode::spotify);
    EXPECT_EQ (listener.heard, (Heard { "active", "active", "active" }));
}

// Settled depends on the state alone. Listenable needs a made state, a measurement and a block
// that is not hidden, all three.
TEST (Desk, ABlockIsSettledOnceItsResultIsInAndListenableOnceItsFileIsMeasuredAndShown)
{
    struct Case
    {
        MasterState state;
        bool measured;
        bool hidden;
        bool settled;
        bool listenable;
    };
    // Two rows are easy to get wrong: a finishing master that is measured is still not listenable,
    // and a failed one is neither settled nor listenable even with a measurement.
    const Case cases[] = {
        { MasterState::queued, false, false, false, false },
        { MasterState::making, false, false, false, false },
        { MasterState::finishing, false, false, true, false },
        { MasterState::finishing, true, false, true, false },
        { MasterState::made, false, false, true, false },
        { MasterState::made, true, false, true, true },
        { MasterState::made, true, true, true, false },
        { MasterState::failed, true, false, false, false },
    };
    for (const Case& c : cases)
    {
        Desk desk (Edition::zero);
        Desk::Master master = madeMaster (1, "cd");
        master.state = c.state;
        master.hidden = c.hidden;
        // The made master comes with a measurement, so a row without one has to take it away.
        if (! c.measured)
            master.measured.reset();
        desk.adoptMaster (master);
        SCOPED_TRACE (static_cast<int> (c.state));
        EXPECT_EQ (desk.isSettled (1), c.settled);
        EXPECT_EQ (desk.listenable (1), c.listenable);
        // The original counts as both in each row, and the unknown number 2 as neither, whatever
        // state master 1 is in.
        EXPECT_TRUE (desk.isSettled (0));
        EXPECT_TRUE (desk.listenable (0));
        EXPECT_FALSE (desk.isSettled (2));
        EXPECT_FALSE (desk.listenable (2));
    }
}

TEST (Desk, EditionZeroKeepsTheWarmCharacterAndTheLanePlacesOff)
{
    struct Case
    {
        Edition edition;
        bool warm;
        LanePlace gr;
        LanePlace delta;
    };
    const Case cases[] = {
        { Edition::zero, false, LanePlace::off, LanePlace::off },
        { Edition::one, true, LanePlace::lane, LanePlace::inBlocks },
    };
    for (const Case& c : cases)
    {
        Desk desk (c.edition);
        RecordingListener listener;
        desk.addListener (&listener);
        desk.setWarm (true);
        desk.setPlace (0, LanePlace::lane);
        desk.setPlace (1, LanePlace::inBlocks);
        // There are only places 0 and 1. This call must change nothing and tell nothing, as the
        // count below shows.
        desk.setPlace (2, LanePlace::lane);
        SCOPED_TRACE (static_cast<int> (c.edition));
        EXPECT_EQ (desk.warm(), c.warm);
        EXPECT_EQ (desk.look().grPlace, c.gr);
        EXPECT_EQ (desk.look().deltaPlace, c.delta);
        // The warm character tells only a change; a place always.
        EXPECT_EQ (listener.heard.size(), c.warm ? 3u : 2u);

        // A stored look goes through the same limit as the setter, so a look with lanes on comes
        // out with them off on an Edition zero desk.
        Desk::Look stored;
        stored.grPlace = LanePlace::lane;
        stored.deltaPlace = LanePlace::lane;
        desk.restoreLook (stored);
        EXPECT_EQ (desk.look().grPlace, c.edition == Edition::one ? LanePlace::lane : LanePlace::off);
        EXPECT_EQ (desk.look().deltaPlace, c.edition == Edition::one ? LanePlace::lane : LanePlace::off);
    }
}

// "look" is told each time and comes last, even when nothing differs. "masters" comes before it
// when the original's block changed, and "active" when the listening mode did.
TEST (Desk, RestoringALookKeepsItsNumbersInRangeAndTellsWhatItChanged)
{
    struct Case
    {
        const char* what;
        std::function<void (Desk::Look&)> change;
        Heard heard;
        std::function<void (const Desk::Look&)> check;
    };
    // Numbers out of range are moved to the nearest limit, not refused: a height of 12 becomes 60
    // and 9000 becomes 600, a pre-roll of -4 becomes 0 and 16 becomes 15.
    const Case cases[] = {
        { "the defaults", [] (Desk::Look&) {}, { "look" }, [] (const Desk::Look& l) { EXPECT_EQ (l, Desk::Look()); } },
        { "the original hidden", [] (Desk::Look& l) { l.originalHidden = true; }, { "masters", "look" },
          [] (const Desk::Look& l) { EXPECT_TRUE (l.originalHidden); } },
        { "the original's wave off", [] (Desk::Look& l) { l.originalWave = false; }, { "masters", "look" },
          [] (const Desk::Look& l) { EXPECT_FALSE (l.originalWave); } },
        { "another listen mode", [] (Desk::Look& l) { l.listen = ListenMode::none; }, { "active", "look" },
          [] (const Desk::Look& l) { EXPECT_EQ (l.listen, ListenMode::none); } },
        { "both", [] (Desk::Look& l) { l.originalHidden = true; l.listen = ListenMode::deezer; }, { "masters", "active", "look" },
          [] (const Desk::Look&) {} },
        { "too low and too little", [] (Desk::Look& l) { l.leastHeight = 12; l.preRollSeconds = -4; }, { "look" },
          [] (const Desk::Look& l) { EXPECT_EQ (l.leastHeight, 60); EXPECT_EQ (l.preRollSeconds, 0); } },
        { "too high and too much", [] (Desk::Look& l) { l.leastHeight = 9000; l.preRollSeconds = 16; }, { "look" },
          [] (const Desk::Look& l) { EXPECT_EQ (l.leastHeight, 600); EXPECT_EQ (l.preRollSeconds, 15); } },
        { "the rest as stored", [] (Desk::Look& l) { l.traces[4] = false; l.chosenMaster = 3; l.grScaleDb = 12; l.drawerOpen = false; l.onSwitch = OnSwitch::cue; },
          { "look" },
          [] (const Desk::Look& l) {
              EXPECT_FALSE (l.traces[4]);
              // The desk in this test has no masters, so the chosen number is restored without
              // being checked against them.
              EXPECT_EQ (l.chosenMaster, 3);
              EXPECT_EQ (l.grScaleDb, 12);
              EXPECT_FALSE (l.drawerOpen);
              EXPECT_EQ (l.onSwitch, OnSwitch::cue);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        Desk desk (Edition::zero);
        RecordingListener listener;
        desk.addListener (&listener);
        // Starts from the defaults, so a row differs from the desk only in what its change sets.
        Desk::Look stored;
        c.change (stored);
        desk.restoreLook (stored);
        EXPECT_EQ (listener.heard, c.heard);
        c.check (desk.look());
    }
}

TEST (Desk, EachLookSetterTellsTheLookAlwaysOrOnlyWhenItChanged)
{
    struct Case
    {
        const char* what;
        std::function<void (Desk&)> set;
        // How many "look" calls the two runs give together: 2 for a setter that tells each time, 1
        // for one that tells only a change, and 0 where nothing changes or the index is refused.
        std::size_t told;
        std::function<void (const Desk&)> check;
    };
    // Each setter runs twice on a new Edition 1 desk.
    const Case cases[] = {
        { "drawer", [] (Desk& d) { d.setDrawerOpen (true); }, 2, [] (const Desk& d) { EXPECT_TRUE (d.look().drawerOpen); } },
        { "gr scale", [] (Desk& d) { d.setGrScale (9); }, 2, [] (const Desk& d) { EXPECT_EQ (d.look().grScaleDb, 9); } },
        { "heights", [] (Desk& d) { d.setHeights (20, true, true); }, 2,
          [] (const Desk& d) { EXPECT_EQ (d.look().leastHeight, 60); EXPECT_TRUE (d.look().fixedHeight); EXPECT_TRUE (d.heightsDragging()); } },
        { "heights released", [] (Desk& d) { d.setHeights (640, false, false); }, 2,
          [] (const Desk& d) { EXPECT_EQ (d.look().leastHeight, 600); EXPECT_FALSE (d.heightsDragging()); } },
        { "lanes on the original", [] (Desk& d) { d.setLanesOnOriginal (LanesOnOriginal::lastMaster); }, 2, [] (const Desk& d) { EXPECT_EQ (d.look().lanesOnOriginal, LanesOnOriginal::lastMaster); } },
        { "on switch", [] (Desk& d) { d.setOnSwitch (OnSwitch::cue); }, 2, [] (const Desk& d) { EXPECT_EQ (d.look().onSwitch, OnSwitch::cue); } },
        { "pre-roll", [] (Desk& d) { d.setPreRoll (40); }, 2, [] (const Desk& d) { EXPECT_EQ (d.look().preRollSeconds, 15); } },
        { "place", [] (Desk& d) { d.setPlace (1, LanePlace::lane); }, 2, [] (const Desk& d) { EXPECT_EQ (d.look().deltaPlace, LanePlace::lane); } },
        { "view", [] (Desk& d) { d.setView (0.0, 1.0); }, 2, [] (const Desk&) {} },
        { "cue", [] (Desk& d) { d.setCue (3.0, false); }, 2, [] (const Desk& d) { EXPECT_EQ (d.cueSeconds(), 3.0); } },
        { "trace", [] (Desk& d) { d.toggleTrace (2); }, 2, [] (const Desk& d) { EXPECT_TRUE (d.look().traces[2]); } },
        { "trace out of range", [] (Desk& d) { d.toggleTrace (6); d.toggleTrace (-1); }, 0,
          [] (const Desk& d) { EXPECT_EQ (d.look(), Desk::Look()); } },
        { "warm", [] (Desk& d) { d.setWarm (true); }, 1, [] (const Desk& d) { EXPECT_TRUE (d.warm()); } },
        { "warm as it is", [] (Desk& d) { d.setWarm (false); }, 0, [] (const Desk&) {} },
        { "scroll", [] (Desk& d) { d.setScroll (ScrollMode::pages); }, 1, [] (const Desk& d) { EXPECT_EQ (d.scroll(), ScrollMode::pages); } },
        { "scroll as it is", [] (Desk& d) { d.setScroll (ScrollMode::smooth); }, 0, [] (const Desk&) {} },
        { "own target", [] (Desk& d) { d.setOwnTarget ({ -14.0, -2.0 }); }, 1, [] (const Desk& d) { EXPECT_EQ (d.own().dbtp, -2.0); } },
        { "own target as it is", [] (Desk& d) { d.setOwnTarget ({ -14.0, -1.0 }); }, 0, [] (const Desk&) {} },
        { "wished", [] (Desk& d) { d.setWished ("lp", true); }, 1,
          [] (const Desk& d) { EXPECT_EQ (d.wishes(), (std::vector<std::string> { "curve4Clean", "curve4Dense", "curve4Extreme", "lp" })); } },
        { "unwished", [] (Desk& d) { d.setWished ("curve4Dense", false); }, 1,
          [] (const Desk& d) { EXPECT_EQ (d.wishes(), (std::vector<std::string> { "curve4Clean", "curve4Extreme" })); } },
        { "unwished, never wished", [] (Desk& d) { d.setWished ("lp", false); }, 0, [] (const Desk&) {} },
        { "wishes", [] (Desk& d) { d.setWishes ({ "cd", "lp" }); }, 1,
          [] (const Desk& d) { EXPECT_EQ (d.wishes(), (std::vector<std::string> { "cd", "lp" })); } },
    };
    // The second run finds the value already set, which is what separates the two kinds of setter.
    // Toggling a trace twice brings it back to on, and a wish set twice is in the list only once,
    // at its end.
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        Desk desk (Edition::one);
        RecordingListener listener;
        desk.addListener (&listener);
        c.set (desk);
        c.set (desk);
        // Builds a list of that many "look" entries, so a call of another kind fails the row too.
        EXPECT_EQ (listener.heard, Heard (c.told, "look"));
        c.check (desk);
    }
}

// The listener list changes while it is being walked. A listener removed before its turn must not
// be called, and one that joins has to wait for the next call.
TEST (Desk, ListenersMayLeaveOrJoinDuringACall)
{
    struct Scripted : public Desk::Listener
    {
        std::string name;
        // The listeners share one log, so it shows the order of the calls across all of them.
        Heard* log = nullptr;
        std::function<void()> onLook;

        void lookChanged() override
        {
            // Logged before the script runs, so a listener that removes itself is still on record
            // for this call.
            log->push_back (name);
            if (onLook)
                onLook();
        }
    };

    Desk desk (Edition::zero);
    Heard log;
    Scripted first, second, third, late;
    const std::pair<Scripted*, const char*> names[] = { { &first, "first" }, { &second, "second" }, { &third, "third" }, { &late, "late" } };
    for (const auto& [listener, name] : names)
    {
        listener->name = name;
        listener->log = &log;
    }
    // The first leaves and takes the third with it, and brings the late one in.
    first.onLook = [&] {
        desk.removeListener (&first);
        desk.removeListener (&third);
        desk.addListener (&late);
    };
    desk.addListener (&first);
    desk.addListener (&second);
    desk.addListener (&third);
    // The second is already on the list. Adding it again has no effect, or it would appear twice
    // in the log below.
    desk.addListener (&second);

    desk.setDrawerOpen (false);
    // The third was removed in time and the late one joined too late, so neither hears this call.
    EXPECT_EQ (log, (Heard { "first", "second" }));

    log.clear();
    desk.setDrawerOpen (true);
    // The late one was added at the end of the list, so it is heard after the second.
    EXPECT_EQ (log, (Heard { "second", "late" }));

    // One that leaves and comes back during a call is new to the list: it hears the next call.
    log.clear();
    second.onLook = [&] {
        desk.removeListener (&late);
        desk.addListener (&late);
        // Clears the script so that it runs only once; otherwise the late one would leave and
        // rejoin in the next call as well and miss that too.
        second.onLook = nullptr;
    };
    desk.setDrawerOpen (false);
    // The late one was on the list when the call began and is on it again before its turn, but
    // having left during the call it is passed over.
    EXPECT_EQ (log, (Heard { "second" }));
    log.clear();
    desk.setDrawerOpen (true);
    EXPECT_EQ (log, (Heard { "second", "late" }));
}

// Writing to a master or to the look directly tells nobody. Whoever does so has to call the
// matching notify afterwards, as here.
TEST (Desk, NotifyingTellsTheListenersOfTheMastersOrOfOneMaster)
{
    Desk desk (Edition::zero);
    // The reference is to the desk's own master, so the change below needs no second call to store
    // it. It is added before the listener, which keeps the adding out of the heard list.
    Desk::Master& master = desk.addMaster ("cd", "CD", 0);
    RecordingListener listener;
    desk.addListener (&listener);
    master.hidden = true;
    desk.notifyMaster (master.number);
    desk.look().originalHidden = true;
    desk.notifyMasters();
    EXPECT_EQ (listener.heard, (Heard { "master 1", "masters" }));
    // Notifying only tells: the values written directly are still there afterwards.
    EXPECT_TRUE (desk.find (1)->hidden);
    EXPECT_TRUE (desk.look().originalHidden);
}
} // namespace
