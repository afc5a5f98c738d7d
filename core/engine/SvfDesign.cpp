#include "core/engine/SvfDesign.h"

#include "core/chain/BandSettings.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
void designSvf (SvfSection& s, std::int32_t type, double hz, double q, double gainDb) noexcept
{
    constexpr double pi = 3.141592653589793;
    constexpr double root2 = 1.4142135623730951;
    const double fs = s.sampleRate;
    // A NaN gain counts as 0 dB and a NaN frequency as the lowest, so a bad value never reaches
    // the coefficients.
    const double dB = gainDb > 60.0 ? 60.0 : (gainDb < -60.0 ? -60.0 : (gainDb == gainDb ? gainDb : 0.0));
    const double A = std::pow (10.0, dB / 40.0);
    const double f = std::min (0.49 * fs, hz > 1.0 ? hz : 1.0);
    const double qq = q > 0.001 ? q : 0.001;
    double g = std::tan (pi * f / fs);
    double k = 1.0 / qq;
    switch (type)
    {
        case bandType::bell: k = 1.0 / (qq * A); s.m0 = 1.0; s.m1 = k * (A * A - 1.0); s.m2 = 0.0; break;
        case bandType::lowShelf: k = root2; g /= std::sqrt (A); s.m0 = 1.0; s.m1 = root2 * (A - 1.0); s.m2 = A * A - 1.0; break;
        case bandType::highShelf: k = root2; g *= std::sqrt (A); s.m0 = A * A; s.m1 = root2 * (1.0 - A) * A; s.m2 = 1.0 - A * A; break;
        case bandType::highPass: s.m0 = 1.0; s.m1 = -k; s.m2 = -1.0; break;
        case bandType::lowPass: s.m0 = 0.0; s.m1 = 0.0; s.m2 = 1.0; break;
        case bandType::bandPass: s.m0 = 0.0; s.m1 = k; s.m2 = 0.0; break;
        case bandType::notch: s.m0 = 1.0; s.m1 = -k; s.m2 = 0.0; break;
        case bandType::allPass: s.m0 = 1.0; s.m1 = -2.0 * k; s.m2 = 0.0; break;
        case bandType::tilt: s.m0 = 1.0; s.m1 = 0.0; s.m2 = 0.0; break; // the state-variable path has no tilt and leaves the band flat
        default: break;
    }
    s.a1 = 1.0 / (1.0 + g * (g + k));
    s.a2 = g * s.a1;
    s.a3 = g * s.a2;
}
} // namespace vantrel::session
