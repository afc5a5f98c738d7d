#include "brimvale/desk/runner/MasterRunner.h"

#include "brimvale/desk/runner/StoredLook.h"
#include "brimvale/store/ProjectStore.h"

namespace tamblet::brimvale
{
namespace
{
/** A NaN on either side counts as a change, so that a target that is not a number is written. */
bool sameOwn (const Desk::OwnTarget& a, const Desk::OwnTarget& b) noexcept
{
    return a.lufs == b.lufs && a.dbtp == b.dbtp;
}
} // namespace

void MasterRunner::save()
{
    if (store == nullptr || suspended)
        return;
    if (desk.wishes() != savedWishes)
    {
        savedWishes = desk.wishes();
        store->putWishes (savedWishes);
    }
    if (desk.warm() != savedWarm)
    {
        savedWarm = desk.warm();
        store->putCharacter (savedWarm);
    }
    if (! sameOwn (desk.own(), savedOwn))
    {
        savedOwn = desk.own();
        store->putOwn ({ savedOwn.lufs, savedOwn.dbtp });
    }
    // Heights being dragged are written once, when the seam is let go.
    if (! desk.heightsDragging() && desk.look() != savedLook)
    {
        savedLook = desk.look();
        store->putView (detail::viewOfLook (savedLook));
    }
    // The active master and the view range go with the next move of the cue, and when the
    // project is left.
    if (! desk.cueDragging() && ! (desk.cueSeconds() == savedCue))
    {
        savedCue = desk.cueSeconds();
        store->putPlace ({ desk.active(), savedCue, desk.viewFrom(), desk.viewTo() });
    }
}

void MasterRunner::mastersChanged()
{
    // A restore's own notices would only write back what was just read.
    if (store == nullptr || suspended)
        return;
    for (const Desk::Master& m : desk.masters())
        if (m.state == MasterState::made)
            store->putLook (m);
    save();
}

void MasterRunner::activeChanged()
{
    if (const Desk::Master* active = desk.find (desk.active()); active != nullptr && active->job != 0)
        pool().prefer (active->job);
    save();
}

void MasterRunner::lookChanged()
{
    save();
}
} // namespace tamblet::brimvale
