#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/store/ProjectStore.h"

namespace tamblet::brimvale::detail
{
// The project keeps of the listen mode only whether masters are matched in loudness: a platform
// mode is stored as unmatched and comes back as no matching.

/** The desk's flags from the project's view row. */
inline Desk::Look lookOfView (const ProjectStore::View& view)
{
    Desk::Look look;
    look.originalHidden = view.originalHidden;
    look.originalWave = view.originalWave;
    look.listen = view.unmatched ? ListenMode::none : ListenMode::matched;
    look.traces = view.traces;
    look.grPlace = view.grPlace;
    look.deltaPlace = view.deltaPlace;
    look.lanesOnOriginal = view.lanesOnOriginal;
    look.chosenMaster = view.chosenMaster;
    look.grScaleDb = view.grScaleDb;
    look.leastHeight = view.leastHeight;
    look.fixedHeight = view.fixedHeight;
    look.drawerOpen = view.drawerOpen;
    look.onSwitch = view.onSwitch;
    look.preRollSeconds = view.preRollSeconds;
    return look;
}

/** The project's view row from the desk's flags. */
inline ProjectStore::View viewOfLook (const Desk::Look& look)
{
    ProjectStore::View view;
    view.originalHidden = look.originalHidden;
    view.originalWave = look.originalWave;
    view.unmatched = look.listen != ListenMode::matched;
    view.traces = look.traces;
    view.grPlace = look.grPlace;
    view.deltaPlace = look.deltaPlace;
    view.lanesOnOriginal = look.lanesOnOriginal;
    view.chosenMaster = look.chosenMaster;
    view.grScaleDb = look.grScaleDb;
    view.leastHeight = look.leastHeight;
    view.fixedHeight = look.fixedHeight;
    view.drawerOpen = look.drawerOpen;
    view.onSwitch = look.onSwitch;
    view.preRollSeconds = look.preRollSeconds;
    return view;
}
} // namespace tamblet::brimvale::detail
