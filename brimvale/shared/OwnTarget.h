#pragma once

#include <array>
#include <vector>

namespace tamblet::brimvale
{
/** The user's own target: a loudness and a ceiling. */
struct OwnTarget
{
    double lufs = -14.0; ///< LUFS
    double dbtp = -1.0;  ///< dBTP
};

/** The own target's ceilings a picker offers, in dBTP, in this order. */
inline constexpr std::array<double, 7> ownCeilingChoices { -3.0, -2.0, -1.5, -1.0, -0.5, -0.3, -0.1 };

/** The own target's loudness choices: -20.0 to -6.0 LUFS in steps of 0.5, ascending (29 values). */
std::vector<double> ownLoudnessChoices();

/** `ownLoudnessChoices`, made once on first use from any thread. */
const std::vector<double>& ownLoudnessGrid();

/** The nearest loudness of the grid and the nearest ceiling of the choices; on a tie the one
    listed first (the lower loudness, the lower ceiling). A value that is not finite becomes
    -14 LUFS, respectively -1 dBTP. */
OwnTarget snapOwnTarget (OwnTarget own);
} // namespace tamblet::brimvale
