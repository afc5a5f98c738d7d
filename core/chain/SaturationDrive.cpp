#include "core/chain/SaturationDrive.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
SaturationBlock driveToDb (const SaturationDrive& drive, double knob) noexcept
{
    // A NaN knob would pass the clamp and reach the stage's mix.
    const double k = std::isnan (knob) ? 0.0 : knob;
    SaturationBlock out = drive.settings;
    out.mix = static_cast<float> (std::clamp (k, 0.0, 1.0));
    const double d = k <= 1.0 ? drive.knobDb : drive.knobDb * k;
    out.liftDb = static_cast<float> (20.0 * portableLog10 ((portableExp10 (d / 20.0) - 1.0) * drive.driveRatio + 1.0));
    return out;
}
} // namespace vantrel::session
