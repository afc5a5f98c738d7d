#pragma once

#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/CrestInvalidReason.h"
#include "core/analysis/ObservationStore.h"

#include <cstdint>

namespace vantrel::session
{
/** The blocks of blockHops consecutive hops the analyser holds, one starting at every stored hop
    that has blockHops − 1 stored hops after it; 0 when it is not prepared or has fewer hops. */
std::uint64_t crestBlockCount (const CrestAnalyzer& analyser) noexcept;

/** Why the crest item has no programme to compare: non-finite when samples were not finite or
    overflowed the band split, else no blocks when the analyser is not prepared or holds none. */
CrestInvalidReason crestInvalidReason (const CrestAnalyzer& analyser) noexcept;

/** Records the crest item of a finished analyser: its 17 readings ("sampleRate" .. "bandShareFloorDb",
    the band edges with an index, the configured values from `settings`), then reserves the
    arrays "blocks" (10 columns), "active" (5 columns, cleared for the analysis pass to mark) and
    "oversampledMeanSquare" (1 column), one row per block, whose rows `exportCrestRows` fills.
    `frames` is the source's length. */
void recordCrestReadings (ObservationStore& store, const CrestAnalyzer& analyser, const CrestSettings& settings,
                          std::uint64_t frames) noexcept;

/** Writes the next rows, at most 128, of "blocks" and "oversampledMeanSquare": per block the
    largest peak and the mean square of each band, the largest whole-signal or sample peak and the
    mean of the hops' sample mean squares, and the whole signal's oversampled mean square.
    Every block whose sample mean square is finite and at least 1e-7 adds it to `sum` and counts
    in `count`. `cursor` is the first row not yet written and moves on; true once every row is
    written. */
bool exportCrestRows (const CrestAnalyzer& analyser, ObservationStore& store, std::uint64_t& cursor,
                      std::uint64_t& count, double& sum) noexcept;
} // namespace vantrel::session
