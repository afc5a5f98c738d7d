/*
 * Holds the desk's state: the masters, the active one, the look, the cue and the wished targets.
 * Masters enter through append, which settles their number, and are addressed by that number
 * afterwards, with 0 standing for no master. Setters bring a value into range, store it and then
 * notify, and the callback chosen tells listeners which part to read again. Listeners run inside
 * the call, so the state has to be complete before tell.
 */
#include "brimvale/desk/Desk.h"

#include "brimvale/shared/TargetGroups.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamblet::brimvale
{
// A master carries a whole result and measurement: its copies and moves are compiled once, here,
// rather than in every file that keeps masters in a vector.
Desk::Master::Master() = default;
Desk::Master::~Master() = default;
Desk::Master::Master (const Master&) = default;
Desk::Master::Master (Master&&) noexcept = default;
Desk::Master& Desk::Master::operator= (const Master&) = default;
Desk::Master& Desk::Master::operator= (Master&&) noexcept = default;

// Steps through the cycle off, inBlocks, lane and back to off.
LanePlace masterPlaceFlag (LanePlace place) noexcept
{
    switch (place)
    {
        case LanePlace::off: return LanePlace::inBlocks;
        case LanePlace::inBlocks: return LanePlace::lane;
        case LanePlace::lane: break;
    }
    return LanePlace::off;
}

bool isMadeAndMeasured (const Desk::Master& master) noexcept
{
    return master.state == MasterState::made && master.measured.has_value();
}

Desk::Desk (Edition variant)
    : madeFor (variant), wished { "curve4Clean", "curve4Dense", "curve4Extreme" }
{
}

// Masters

std::int32_t Desk::freeNumber() const noexcept
{
    // Usually free, because append keeps the counter above the numbers in use. A removed number is
    // therefore not handed out again at once: after removing 3 of 3, the next master is 4.
    if (find (nextMasterNumber) == nullptr)
        return nextMasterNumber;
    // Only once the numbers ran out: the lowest one not on the desk.
    std::int32_t number = 1;
    while (find (number) != nullptr)
        ++number;
    return number;
}

// With the counter at 4, a master numbered 7 keeps its number and moves the counter to 8, while
// one numbered 0 becomes 4 and moves it to 5. The returned reference holds until the list next
// changes.
Desk::Master& Desk::append (Master master)
{
    // Two records of one number would share its file and its notes.
    if (master.number < 1 || find (master.number) != nullptr)
        master.number = freeNumber();
    // A project that reached the largest number (a crafted or damaged one) counts on no further.
    if (master.number >= nextMasterNumber)
        nextMasterNumber = master.number < std::numeric_limits<std::int32_t>::max() ? master.number + 1 : master.number;
    // Copied out first, since the record is moved from in the next line. Listeners must leave this
    // master on the desk, as the lookup after them is dereferenced unchecked.
    const std::int32_t number = master.number;
    masterList.push_back (std::move (master));
    tell (&Listener::mastersChanged);
    // Found again by its number: a listener may have added a master and moved the list.
    return *find (number);
}

// A number below 1, or one already taken, asks for the next free one.
Desk::Master& Desk::addMaster (std::string key, std::string name, std::int32_t number)
{
    Master master;
    master.number = number;
    master.targetKey = std::move (key);
    master.targetName = std::move (name);
    return append (std::move (master));
}

Desk::Master& Desk::adoptMaster (Master master)
{
    return append (std::move (master));
}

Desk::Master* Desk::find (std::int32_t number) noexcept
{
    const auto it = std::find_if (masterList.begin(), masterList.end(), [number] (const Master& m) { return m.number == number; });
    return it != masterList.end() ? &*it : nullptr;
}

const Desk::Master* Desk::find (std::int32_t number) const noexcept
{
    // The cast is sound because the other overload only reads the list.
    return const_cast<Desk*> (this)->find (number);
}

void Desk::removeMaster (std::int32_t number)
{
    std::erase_if (masterList, [number] (const Master& m) { return m.number == number; });
    projectNotes.forgetMaster (number);
    // The test for 0 matters: 0 means nothing is active, so removing it must not announce a change
    // of selection. By the time listeners hear of it, the master and its notes are gone.
    if (number != 0 && activeNumber == number)
    {
        activeNumber = 0;
        tell (&Listener::activeChanged);
    }
    tell (&Listener::mastersChanged);
}

void Desk::clear()
{
    // Everything is reset before the first notice, so no listener sees half a desk. The wished
    // targets, the warm setting, the own target and the scroll mode stay as they were.
    masterList.clear();
    nextMasterNumber = 1;
    activeNumber = 0;
    flags = Look();
    cue = 0.0;
    cueHeld = false;
    seamHeld = false;
    viewStart = 0.0;
    viewEnd = 1.0;
    projectNotes.load ({}, {});
    tell (&Listener::mastersChanged);
    tell (&Listener::activeChanged);
}

void Desk::notifyMasters()
{
    // For callers that edit a master in place through the reference or pointer they were given,
    // which the desk itself cannot notice.
    tell (&Listener::mastersChanged);
}

void Desk::notifyMaster (std::int32_t number)
{
    listeners.call ([number] (Listener& l) { l.masterChanged (number); });
}

// Selection and listening

void Desk::setActive (std::int32_t number)
{
    // Unknown numbers are ignored, while 0 is accepted and clears the selection. chosenMaster
    // remembers the last real choice: selecting 3 and then 0 leaves it at 3.
    if ((number != 0 && find (number) == nullptr) || number == activeNumber)
        return;
    activeNumber = number;
    if (number != 0)
        flags.chosenMaster = number;
    tell (&Listener::activeChanged);
}

void Desk::setListen (ListenMode mode)
{
    if (mode == flags.listen)
        return;
    flags.listen = mode;
    // Announced as activeChanged rather than lookChanged, although the mode is stored among the
    // look flags.
    tell (&Listener::activeChanged);
}

bool Desk::isSettled (std::int32_t number) const noexcept
{
    if (number == 0)
        return true;
    const Master* master = find (number);
    // A master still finishing counts here, whereas listenable asks for one that is made, measured
    // and not hidden.
    return master != nullptr && (master->state == MasterState::finishing || master->state == MasterState::made);
}

bool Desk::listenable (std::int32_t number) const noexcept
{
    if (number == 0)
        return true;
    const Master* master = find (number);
    return master != nullptr && isMadeAndMeasured (*master) && ! master->hidden;
}

// Look setters

void Desk::setWarm (bool on)
{
    // Outside Edition::one the value stays false whatever is asked for.
    const bool value = madeFor == Edition::one && on;
    if (value == warmNext)
        return;
    warmNext = value;
    tell (&Listener::lookChanged);
}

void Desk::setCue (double seconds, bool dragging)
{
    cueHeld = dragging;
    // NaN, infinities and negative times all become 0. Listeners are told even when the time is
    // unchanged, since the dragging state may have changed.
    cue = std::isfinite (seconds) && seconds > 0.0 ? seconds : 0.0;
    tell (&Listener::lookChanged);
}

void Desk::setDrawerOpen (bool open)
{
    flags.drawerOpen = open;
    tell (&Listener::lookChanged);
}

void Desk::setGrScale (std::int32_t db)
{
    flags.grScaleDb = db;
    tell (&Listener::lookChanged);
}

void Desk::setHeights (std::int32_t least, bool fixed, bool dragging)
{
    flags.fixedHeight = fixed;
    seamHeld = dragging;
    // A height of 20 becomes 60 and one of 900 becomes 600; restoreLook applies the same limits.
    flags.leastHeight = std::clamp (least, 60, 600);
    tell (&Listener::lookChanged);
}

void Desk::setLanesOnOriginal (LanesOnOriginal what)
{
    flags.lanesOnOriginal = what;
    tell (&Listener::lookChanged);
}

void Desk::setOnSwitch (OnSwitch what)
{
    flags.onSwitch = what;
    tell (&Listener::lookChanged);
}

void Desk::setOwnTarget (OwnTarget target)
{
    if (target.lufs == ownNext.lufs && target.dbtp == ownNext.dbtp)
        return;
    ownNext = target;
    tell (&Listener::lookChanged);
}

void Desk::setPlace (int index, LanePlace place)
{
    // Index 0 is the GR place and 1 the delta place. Outside Edition::one either is stored as off.
    if (index != 0 && index != 1)
        return;
    (index == 0 ? flags.grPlace : flags.deltaPlace) = madeFor == Edition::one ? place : LanePlace::off;
    tell (&Listener::lookChanged);
}

void Desk::setPreRoll (std::int32_t seconds)
{
    flags.preRollSeconds = std::clamp (seconds, 0, 15);
    tell (&Listener::lookChanged);
}

void Desk::setScroll (ScrollMode mode)
{
    if (mode == scrollMode)
        return;
    scrollMode = mode;
    tell (&Listener::lookChanged);
}

void Desk::toggleTrace (int index)
{
    if (index < 0 || index >= static_cast<int> (flags.traces.size()))
        return;
    flags.traces[static_cast<std::size_t> (index)] = ! flags.traces[static_cast<std::size_t> (index)];
    tell (&Listener::lookChanged);
}

void Desk::setWished (const std::string& key, bool on)
{
    // Adding a key already present, or removing an absent one, changes nothing and tells nobody.
    if (on)
    {
        if (isWished (key))
            return;
        wished.push_back (key);
    }
    else if (std::erase (wished, key) == 0)
    {
        return;
    }
    tell (&Listener::lookChanged);
}

std::vector<std::string> Desk::wishedKeys() const
{
    // Derived on each call from this edition's groups; the stored wishes are not altered.
    return wishedTargetKeys (targetGroups (static_cast<int> (madeFor)), wished);
}

void Desk::setWishes (std::vector<std::string> keys)
{
    // The comparison includes order, so the same keys in another order count as a change.
    if (keys == wished)
        return;
    wished = std::move (keys);
    tell (&Listener::lookChanged);
}

void Desk::restoreLook (const Look& stored)
{
    // Stored values bypass the setters, so their rules are applied again here: a height of 10
    // becomes 60 and a pre-roll of 40 becomes 15. The old look is kept to find out which
    // listeners' parts changed; lookChanged is sent regardless.
    const Look before = flags;
    flags = stored;
    if (madeFor != Edition::one)
    {
        flags.grPlace = LanePlace::off;
        flags.deltaPlace = LanePlace::off;
    }
    flags.leastHeight = std::clamp (flags.leastHeight, 60, 600);
    flags.preRollSeconds = std::clamp (flags.preRollSeconds, 0, 15);
    if (flags.originalHidden != before.originalHidden || flags.originalWave != before.originalWave)
        tell (&Listener::mastersChanged);
    if (flags.listen != before.listen)
        tell (&Listener::activeChanged);
    tell (&Listener::lookChanged);
}

void Desk::tell (void (Listener::*callback)())
{
    listeners.call ([callback] (Listener& l) { (l.*callback)(); });
}
} // namespace tamblet::brimvale
