#pragma once

#include "core/analysis/ObservationStore.h"
#include "core/analysis/StereoBurstAnalyzer.h"

#include <cstdint>

namespace vantrel::session
{
/** Records the stereo-bursts item of a finished analyser: "sampleRate", "sideAbsent", "domeShare"
    and "domeHz", then for the mid detector (index 0) and the side detector (index 1) their 27
    readings, each followed by its events array, whose rows `exportBurstRows` fills, and its
    intervals array of the interval and lag histograms over 1..512 hops. A side detector that saw
    no side records its "bandEnergy" as unsupported. */
void recordBurstReadings (ObservationStore& store, const StereoBurstAnalyzer& analyser) noexcept;

/** Writes the next rows, at most 128, of the bursts: the mid detector's into the item's first
    array, then the side detector's into its third, each the burst's twelve values and then its
    partner's four. `cursor` counts the rows written over both and moves on; true once every
    row is written. */
bool exportBurstRows (const StereoBurstAnalyzer& analyser, ObservationStore& store, std::uint64_t& cursor) noexcept;
} // namespace vantrel::session
