/*
 * Answers questions about the desk from its masters, flags and wishes at the moment of the call;
 * nothing is cached or changed, and no listener is told. Two tests recur: a master that is made
 * and measured, and one that is also not hidden. Traces inside blocks need the second, while a
 * separate lane needs only the first, so a hidden master can still fill a lane. Returned pointers
 * point into the master list and must not be kept across a change to it.
 */
#include "brimvale/desk/Desk.h"

#include "core/jobs/TargetKeys.h"

#include <algorithm>

namespace tamblet::brimvale
{
namespace
{
bool shownAndMade (const Desk::Master& master) noexcept
{
    return isMadeAndMeasured (master) && ! master.hidden;
}

// Takes a pointer so that a null from `laneMaster` simply counts as no traces.
bool hasGainTraces (const Desk::Master* master) noexcept
{
    return master != nullptr && master->result.has_value() && ! master->result->gainTraces.empty();
}
} // namespace

bool Desk::isWished (const std::string& key) const
{
    return std::find (wished.begin(), wished.end(), key) != wished.end();
}

int Desk::wishedCount() const
{
    // Queued and running masters already serve their key, so the count drops when a master is
    // added, not when it is finished; a failed one raises it again.
    return static_cast<int> (std::count_if (wished.begin(), wished.end(), [this] (const std::string& key) { return findFree (key) == nullptr; }));
}

const Desk::Master* Desk::findFree (const std::string& key) const
{
    // The warm wish bears on mode keys alone: with it on, a fixed target or "own" still looks for
    // a master that is not warm.
    const bool warmWanted = vantrel::session::isModeKey (key) && warmNext;
    const auto it = std::find_if (masterList.begin(), masterList.end(), [&] (const Master& m) {
        if (m.targetKey != key || m.fitOf != 0 || m.state == MasterState::failed || m.warm != warmWanted)
            return false;
        // Exact comparison: a master made for -14 LUFS does not serve a desk now set to -13.9.
        return key != "own" || (m.own.has_value() && m.own->lufs == ownNext.lufs && m.own->dbtp == ownNext.dbtp);
    });
    return it != masterList.end() ? &*it : nullptr;
}

bool Desk::canFit (std::int32_t number) const
{
    const Master* master = find (number);
    if (master == nullptr || master->fitOf != 0)
        return false;
    if (! vantrel::session::isModeKey (master->targetKey) && ! vantrel::session::isFixedTargetKey (master->targetKey))
        return false;
    if (! isMadeAndMeasured (*master) || master->grading.has_value())
        return false;
    if (master->damageGrade == 0 || ! master->damage.has_value() || ! master->result.has_value() || ! master->result->rule4.has_value())
        return false;
    // A failed fit may be tried again; any other fit of this master stands.
    return std::none_of (masterList.begin(), masterList.end(), [number] (const Master& m) {
        return m.fitOf == number && m.state != MasterState::failed;
    });
}

const Desk::Master* Desk::laneMaster (int index) const
{
    if (index != 0 && index != 1)
        return nullptr;
    if ((index == 0 ? flags.grPlace : flags.deltaPlace) != LanePlace::lane)
        return nullptr;
    // An active master that is not yet measured leaves the lane empty; there is no falling back to
    // another.
    if (activeNumber != 0)
    {
        const Master* master = find (activeNumber);
        return master != nullptr && isMadeAndMeasured (*master) ? master : nullptr;
    }
    if (flags.lanesOnOriginal != LanesOnOriginal::lastMaster)
        return nullptr;
    if (const Master* chosen = find (flags.chosenMaster); chosen != nullptr && isMadeAndMeasured (*chosen))
        return chosen;
    // Searched from the end: with masters 1, 2 and 3, where 3 is chosen but still being made, the
    // lane shows 2.
    const auto last = std::find_if (masterList.rbegin(), masterList.rend(), [] (const Master& m) { return isMadeAndMeasured (m); });
    return last != masterList.rend() ? &*last : nullptr;
}

std::pair<bool, bool> Desk::lanesInBlock (std::int32_t number) const
{
    const Master* master = find (number);
    if (master == nullptr || ! shownAndMade (*master))
        return { false, false };
    return { flags.grPlace == LanePlace::inBlocks, flags.deltaPlace == LanePlace::inBlocks };
}

std::pair<bool, bool> Desk::anyLanesInBlocks() const
{
    const std::pair<bool, bool> places { flags.grPlace == LanePlace::inBlocks, flags.deltaPlace == LanePlace::inBlocks };
    if (! places.first && ! places.second)
        return { false, false };
    if (std::none_of (masterList.begin(), masterList.end(), shownAndMade))
        return { false, false };
    return places;
}

bool Desk::hasLaneTraces() const
{
    switch (flags.grPlace)
    {
        case LanePlace::inBlocks:
            return std::any_of (masterList.begin(), masterList.end(), [] (const Master& m) { return shownAndMade (m) && hasGainTraces (&m); });
        case LanePlace::lane:
            return hasGainTraces (laneMaster (0));
        case LanePlace::off:
            break;
    }
    return false;
}

std::optional<Desk::TargetLine> Desk::targetOf (std::int32_t number) const
{
    const Master* master = find (number);
    if (master == nullptr)
        return std::nullopt;
    // Until the result is in, the line stands at the default ceiling of -1 dBTP without a
    // loudness, whatever the target.
    if (! master->result.has_value())
        return TargetLine {};
    TargetLine line { master->result->ceilingDbtp, std::nullopt };
    if (! vantrel::session::isModeKey (master->targetKey))
        line.lufs = master->result->targetLufs;
    return line;
}
} // namespace tamblet::brimvale
