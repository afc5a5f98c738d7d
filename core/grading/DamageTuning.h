#pragma once

#include "core/tuning/FrozenDoc.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The damage grading's tuning, the table cost.damage: read leniently, a value that is missing or
    not usable stays NaN (0 for the taps) and makes every damage plan not valid. */
struct DamageTuning
{
    double windowSeconds = 0.0;          ///< length of one graded window
    double hopSeconds = 0.0;             ///< distance between window starts
    double referenceBelowDb = 0.0;
    std::array<double, 4> gradeFloorsOdg {}; ///< the ODG floors of grades 5, 4, 3 and 2
    std::int32_t resamplerTaps = 0;      ///< taps a branch of the step to 48 kHz
};

/** Reads cost.damage of the tuning document whose root is `tuning`: windowSeconds, hopSeconds
    and referenceBelowDb as numbers, the first four gradeFloorsOdg, and resamplerTaps as a 32-bit
    integer. Never stops the program. */
DamageTuning damageTuning (NodeRef tuning) noexcept;

/** The damage tuning of the built-in tuning document. */
DamageTuning damageTuning() noexcept;
} // namespace vantrel::session
