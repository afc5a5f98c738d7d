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
    static_cast<KeptLook&> (look) = view;
    look.listen = view.unmatched ? ListenMode::none : ListenMode::matched;
    return look;
}

/** The project's view row from the desk's flags. */
inline ProjectStore::View viewOfLook (const Desk::Look& look)
{
    ProjectStore::View view;
    static_cast<KeptLook&> (view) = look;
    view.unmatched = look.listen != ListenMode::matched;
    return view;
}
} // namespace tamblet::brimvale::detail
