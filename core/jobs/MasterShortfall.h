#pragma once

#include "core/jobs/MasterResult.h"

#include <optional>
#include <string>

namespace tamblet::brimvale
{
/** How far a made master stays under the level it was to deliver, LU, when that is more than the
    landing tolerance; none when it came within it, or lacks its loudness or that level. The
    level is the loudness ceiling a Damage-stop take was held to, else a loudness mode's "up to"
    level, else the target's loudness. Both figures are read in tenths, as the notes show them. */
std::optional<double> shortfallLu (const MasterResult& result);

/** What the master's Integrated reading says of its landing, for a master that falls short
    (`shortfallLu`): the reading's lines without its last, the target or mode line, joined by line
    feeds; the same words `brimvale-cli master` prints as "Said". Empty for any other master. */
std::string shortfallNote (const MasterResult& result);
} // namespace tamblet::brimvale
