#pragma once

#include "core/tuning/Binder.h"

namespace vantrel::session::config
{
/** True-peak ceilings for sources that arrive already mastered. */
struct MasteredDeliveryTuning
{
    double loudAboveLufs = 0.0;      ///< above this a mastered source counts as loud
    double loudCeilingDbTp = 0.0;    ///< ceiling for a loud mastered source
    double regularCeilingDbTp = 0.0; ///< ceiling for any other mastered source
};

/** Reads the masteredDelivery table. */
void bindMasteredDelivery (Binder& section, MasteredDeliveryTuning& out);
} // namespace vantrel::session::config
