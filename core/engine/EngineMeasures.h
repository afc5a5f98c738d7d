#pragma once

#include "core/analysis/CostSettings.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/measure/TruePeakMeter.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** One cost settings record of a master. */
struct EngineCost
{
    CostSettings settings;        ///< the built-in tuning's values
};

/** What the pass engine measures a rendered master with: the true-peak and loudness meters, the
    trace accumulator and the two cost settings. A new record, or one filled by
    `engineMeasuresDefaults`, holds each at its default and owns no buffer. */
struct EngineMeasures
{
    TruePeakMeter truePeak;
    CoreLoudnessMeter loudness;
    EnvelopeIndex trace;          ///< cleared as the wave trace meter clears it
    std::array<EngineCost, 2> costs {};
};

/** Fills the measures in place with their defaults, releasing whatever buffers they held. */
void engineMeasuresDefaults (EngineMeasures& measures) noexcept;
} // namespace vantrel::session
