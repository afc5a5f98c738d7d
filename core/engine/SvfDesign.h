#pragma once

#include "core/numeric/SvfSection.h"

#include <cstdint>

namespace vantrel::session
{
/** Fills a state-variable section's coefficients and output mix for one band shape (the
    `bandType` values: bell, low shelf, high shelf, high-pass, low-pass, band-pass, notch,
    all-pass, flat) at the section's own sample rate; its states are left alone. The gain is
    limited to ±60 dB, the frequency to 1 Hz .. 0.49 fs and the q to at least 0.001; the shelves
    ignore the q. A type outside 0..8 keeps the mix the section had. Uses the platform's maths.
    (Also called `svfDesign`; this is the one design.) */
void designSvf (SvfSection& section, std::int32_t type, double hz, double q, double gainDb) noexcept;
} // namespace vantrel::session
