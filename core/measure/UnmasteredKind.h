#pragma once

#include "core/measure/LoudnessReport.h"

namespace tamblet
{
/** What a measurement suggests about an unmastered mix. */
enum class UnmasteredKind : int { none = 0, quiet = 1, peaksOver = 2, clipped = 3 };

/** Judges a report: quiet at −15 LUFS and below, peaks over +2 dBTP (over +1 from −15 to −13),
    or clipped in three or more places from −15 to −13 LUFS. */
UnmasteredKind unmasteredKind (const LoudnessReport& report) noexcept;
} // namespace tamblet
