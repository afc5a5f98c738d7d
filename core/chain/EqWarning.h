#pragma once

#include "core/chain/BandSettings.h"
#include "core/chain/StageKind.h"

#include <limits>
#include <span>

namespace vantrel::session
{
/** How far an equaliser curve strays from flat: the point of largest magnitude and the stage
    most responsible for it. A flat curve has no such point: hz NaN, db 0. */
struct EqWarning
{
    bool warn = false;                                      ///< the largest magnitude exceeds the limit
    double hz = std::numeric_limits<double>::quiet_NaN();
    double db = 0.0;                                        ///< signed level at hz
    StageKind stage = StageKind::tilt;                      ///< tilt, low or bands
};

/** Points of each curve the warning compares. */
inline constexpr int eqWarningPoints = 128;

/** The warning of a band list against warnDb: the curve of every band but the high-pass (band
    0), laid against the tilt's (band 1) and the low shelf's (band 2) own curves to name the
    stage. Ties keep the lower frequency. Same bits on every machine. */
EqWarning eqCurveWarning (std::span<const BandSettings, bandCount> bands, double warnDb, double sampleRate) noexcept;
} // namespace vantrel::session
