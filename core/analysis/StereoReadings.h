#pragma once

#include "core/analysis/AnalysisSettings.h"
#include "core/analysis/ObservationStore.h"
#include "core/analysis/StereoColumns.h"
#include "core/analysis/StereoPassSums.h"

#include <cstdint>

namespace vantrel::session
{
/** Records the stereo item: "mono", "dualMono", "finiteFrames", "nonFiniteFrames", "columns" and
    "maxRms", then "width", "correlation", "rms" and "minimumCorrelation", which are not valid
    (no signal) when the pass found no finite frame or no energy; then reserves the array
    "columns" of one row of width, correlation and RMS per column, which `exportStereoRows`
    fills. */
void recordStereoReadings (ObservationStore& store, const StereoColumns& columns, const StereoPassSums& pass,
                           const AnalysisFormat& format) noexcept;

/** Writes the next rows, at most 128, of the stereo item's array "columns" (its first array) from
    the columns; `cursor` is the first row not yet written and moves on. True once every row is
    written. */
bool exportStereoRows (const StereoColumns& columns, ObservationStore& store, std::uint64_t& cursor) noexcept;
} // namespace vantrel::session
