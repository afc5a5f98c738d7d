#pragma once

#include "core/numeric/KWeightingFilter.h"

namespace vantrel::session
{
/** Writes the ten ITU-R BS.1770 K-weighting coefficients (the high shelf and the RLB high-pass,
    a0 normalised to 1) for a rate, designed with the core's portable functions and tangent so
    they are the same bits on every machine. Touches nothing else of the record. */
void kWeightingDesign (tamblet::KWeightingFilter& filter, double sampleRate) noexcept;

/** Sets to 0 every state of channels 0..channels-1 that is NaN, infinite or below 1e-15 in
    magnitude, so that neither a bad sample nor subnormals stay in the recursion. */
void flushTinyFilterStates (tamblet::KWeightingFilter& filter) noexcept;

/** Sets all four state arrays of all 16 channels to 0. */
void clearFilterStates (tamblet::KWeightingFilter& filter) noexcept;

/** One sample of channel c through both K-weighting biquads in transposed direct form II. */
inline double kWeightSample (tamblet::KWeightingFilter& f, int c, double s) noexcept
{
    const double y1 = s * f.preB0 + f.z1[c];
    f.z1[c] = (s * f.preB1 - y1 * f.preA1) + f.z2[c];
    f.z2[c] = s * f.preB2 - y1 * f.preA2;
    const double y2 = y1 * f.hpB0 + f.w1[c];
    f.w1[c] = (y1 * f.hpB1 - y2 * f.hpA1) + f.w2[c];
    f.w2[c] = y1 * f.hpB2 - y2 * f.hpA2;
    return y2;
}
} // namespace vantrel::session
