/*
 * Computes the K-weighting coefficients for a sample rate and looks after the filter's running
 * state. The design leaves the states alone, so clearing them is a separate call.
 */
#include "core/numeric/KWeightingDesign.h"

#include "core/numeric/DeterministicTan.h"
#include "core/numeric/PortableMath.h"

#include <cmath>

namespace vantrel::session
{
void kWeightingDesign (tamblet::KWeightingFilter& f, double fs) noexcept
{
    // The pre-filter: a high shelf of 3.999843853973347 dB at 1681.974450955533 Hz; the constant
    // is π times that frequency.
    const double K = deterministicTan (5284.078578647628 / fs);
    const double Vh = portableExp10 (0.19999219269866736);
    const double Vb = portablePow (Vh, 0.4996667741545416);
    const double Q = 0.7071752369554196;
    const double KK = K * K;
    const double a0 = (K / Q + 1.0) + KK;
    // Half of the b1 numerator; adding it to itself doubles it without rounding.
    const double b1Half = KK - Vh;
    const double a1Half = KK - 1.0;
    f.preB0 = (((Vb * K) / Q + Vh) + KK) / a0;
    f.preB1 = (b1Half + b1Half) / a0;
    f.preB2 = ((Vh - (Vb * K) / Q) + KK) / a0;
    f.preA1 = (a1Half + a1Half) / a0;
    f.preA2 = ((1.0 - K / Q) + KK) / a0;

    // The RLB high-pass at 38.13547087602444 Hz.
    const double K2 = deterministicTan (119.8061151453059 / fs);
    const double Q2 = 0.5003270373238773;
    const double KK2 = K2 * K2;
    const double d0 = (K2 / Q2 + 1.0) + KK2;
    const double hpHalf = KK2 - 1.0;
    // The high-pass numerator stays at 1, -2, 1 and is not divided by d0; only the feedback terms
    // are.
    f.hpB0 = 1.0;
    f.hpB1 = -2.0;
    f.hpB2 = 1.0;
    f.hpA1 = (hpHalf + hpHalf) / d0;
    f.hpA2 = ((1.0 - K2 / Q2) + KK2) / d0;
}

namespace
{
void flush (double& s) noexcept
{
    // The finite test is needed for NaN, which compares false with 1e-15.
    if (! std::isfinite (s) || std::fabs (s) < 1e-15)
        s = 0.0;
}
} // namespace

void flushTinyFilterStates (tamblet::KWeightingFilter& f) noexcept
{
    // Keeps the loop within the 16-entry state arrays whatever the channel count says.
    const int n = f.channels < 0 ? 0 : (f.channels > 16 ? 16 : f.channels);
    for (int c = 0; c < n; ++c)
    {
        flush (f.z1[c]);
        flush (f.z2[c]);
        flush (f.w1[c]);
        flush (f.w2[c]);
    }
}

void clearFilterStates (tamblet::KWeightingFilter& f) noexcept
{
    // Covers channels not in use too, so raising the count later starts them from silence.
    for (int c = 0; c < 16; ++c)
        f.z1[c] = f.z2[c] = f.w1[c] = f.w2[c] = 0.0;
}
} // namespace vantrel::session
