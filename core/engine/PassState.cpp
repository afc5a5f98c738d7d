#include "core/engine/PassState.h"

#include "core/tuning/sections/EngineTuning.h"

#include <cmath>

namespace vantrel::session
{
void passStateDefaults (PassState& pass, const double& sampleRate) noexcept
{
    pass = PassState {};
    pass.sampleRate = &sampleRate;

    // The tuning is read on every use; a build without the keys keeps the record's values.
    const NodeRef landing = engineTuning()->tuning.child ("landing");
    const double tolerance = landing.child ("toleranceLu").numberOrNaN();
    const double aim = landing.child ("truePeakAimDb").numberOrNaN();
    if (std::isfinite (tolerance))
        pass.params.toleranceLu = tolerance;
    if (std::isfinite (aim))
        pass.params.truePeakAimDb = aim;
}
} // namespace vantrel::session
