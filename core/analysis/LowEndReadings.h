#pragma once

#include "core/analysis/LowEndAnalyzer.h"
#include "core/analysis/LowEndStatus.h"
#include "core/analysis/ObservationStore.h"
#include "core/messages/MeasureReason.h"

#include <cstdint>

namespace vantrel::session
{
/** The measurement reason of a low-end energy or band status: ready, pending, no signal for no
    energy, too short for no window, and not finite for the other three. Any other status is a
    broken build and traps. */
MeasureReason lowEndReason (LowEndStatus status) noexcept;

/** The hop of the analyser's spectrum in samples: its own window's when it runs the spectrum,
    otherwise the configured hop or half the window. */
std::int64_t lowEndHopSamples (const LowEndAnalyzer& analyser) noexcept;

/** Records one low-end item of a finished analyser: its 55 readings, among them the loudest note
    band and the lowest occupied one with whether it is sure, and the arrays "blocks" (rows
    reserved for the analysis pass), "bands" and "sideHistogram". A spectrum whose bands are all
    too narrow to resolve never counts its lowest band as resolved. */
void recordLowEndReadings (ObservationStore& store, const LowEndAnalyzer& analyser, double occupiedFromDuty,
                           double occupiedMarginWhenOnDb, double lowestNoteFromHz, double noteRangeShareAtLeastDb) noexcept;

/** Writes the next rows, at most 128, of the item's first array, "blocks": per stored block its
    first frame, samples, finite samples, holes, low mid and low side energy, whether it is
    complete (every sample finite) and its index. `cursor` is the first row not yet written and
    moves on; true once every row is written. */
bool exportLowEndRows (const LowEndAnalyzer& analyser, ObservationStore& store, std::uint64_t& cursor) noexcept;
} // namespace vantrel::session
