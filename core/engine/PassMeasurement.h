#pragma once

#include "core/engine/TraceSummary.h"

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** What the pass runner measures of every pass, read by the gain search after the pass. */
struct PassMeasurement
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    double loudness = nan;              ///< integrated, LUFS
    double truePeak = nan;              ///< dBTP
    double outputLevelDb = nan;         ///< -180 or lower is silence
    double loudnessReading = nan;
    double fifthReading = nan;
    TraceSummary firstTrace;
    TraceSummary secondTrace;           ///< its mean breaks ties between equal probes
    double cutReadingDb = nan;          ///< for the cut calibration
    double levelReading = nan;
    std::uint8_t valid = 0;
};
} // namespace vantrel::session
