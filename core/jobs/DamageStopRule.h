#pragma once

#include "core/jobs/MasterOrder.h"

#include <optional>

namespace tamblet::brimvale
{
/** The damage limit under which the master pool runs a request as a Damage-stop search: for a
    curve-4 mode key or a fixed target (own, the release targets, the standards and the services)
    without a fixed drive, the order's limit, else the catalogue's limit of its key at the order's
    own loudness. None means the request is one plain master, which never ends with `stopped`. */
std::optional<double> damageStopLimit (const MasterOrder& order);
} // namespace tamblet::brimvale
