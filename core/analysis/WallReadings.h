#pragma once

#include "core/analysis/ForensicsAnalyzer.h"
#include "core/analysis/ObservationStore.h"

namespace vantrel::session
{
/** Puts a wall result back to its pending state: every field 0 except reason, secondReason and
    emptyAboveReason, which are 1. */
void resetWallResult (WallResult& result) noexcept;

/** Appends the 38 readings of one wall result, each with `index` (−1 for none, or a channel
    0..9). Every reading is valid except possibly the last, "wall.cutoffHz", which carries the
    outcome: valid when a wall was found, else too short (no window was completed) or no signal,
    with the wall's reason as its detail. */
void recordWallReadings (ObservationStore& store, const WallResult& result, int index) noexcept;
} // namespace vantrel::session
