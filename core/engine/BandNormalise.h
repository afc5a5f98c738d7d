#pragma once

#include "core/chain/BandSettings.h"

namespace vantrel::session
{
/** The band as the band bank runs it at this sample rate: each slot's frequency limited to
    10 Hz .. 0.49 fs (NaN 1000), q to 0.05..40 (NaN 1) and gain to ±30 dB (NaN 0); the depth to
    ±30 dB (NaN 0), the threshold to -120..24 dB (NaN -24) and both shares to 0..1 (NaN 0.5).
    Everything else is copied. (Also called `sanitizeBandSettings`; `BandSettings` is the band
    stage record under either name, `BandSlot` its filter slot.) */
BandSettings normaliseBandSettings (const BandSettings& band, double sampleRate) noexcept;

/** Member-wise equality of two slots; a NaN makes them unequal. */
bool bandSlotEqual (const BandSlot& a, const BandSlot& b) noexcept;

/** Member-wise equality of two bands; a NaN anywhere makes them unequal. */
bool bandSettingsEqual (const BandSettings& a, const BandSettings& b) noexcept;

/** True when slot `slot` (0..4) of the band runs: the band is on and not suspended, the slot is
    on and not off. Whether a block has the two channels slots 1 to 4 need is the caller's. */
bool bandSlotRuns (const BandSettings& band, int slot) noexcept;

/** True when the band runs as one state-variable filter: `svfOnly`, not a tilt, and none of
    slots 1 to 4 on (the band has no extra slots). */
bool bandRunsSingleFilter (const BandSettings& band) noexcept;
} // namespace vantrel::session
