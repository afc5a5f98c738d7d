#pragma once

#include "core/analysis/ObservationStore.h"
#include "core/analysis/TempoAnalyzer.h"
#include "core/messages/MeasureReason.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** The tempo item's status: nonFinite when the analyser met a non-finite sample, else none when
    its headline is known, else tooShort below 1.5 s of onset frames, else noSignal. */
MeasureReason tempoStatus (const TempoAnalyzer& analyser) noexcept;

/** Records one tempo reading under `prefix` ("headline" or "wholeTrack"): Bpm, Confidence, Label,
    BeatPeriodSec, BeatOffsetSec and AlternativeCount with reason `status`, then, only when
    `settled`, one valid Alternative reading per alternative, with its index. */
void recordTempoResult (ObservationStore& store, std::string_view prefix, MeasureReason status, bool settled,
                        const TempoReading& reading) noexcept;

/** Records the finished tempo analyser's readings and reserves its two arrays, "candidates"
    (2 columns) and "curve" (6 columns), which the rows export fills. `sampleRate` and `frames`
    describe the source. */
void recordTempoReadings (ObservationStore& store, const TempoAnalyzer& analyser, std::uint32_t sampleRate,
                          std::uint64_t frames) noexcept;

/** Row `row` of the "candidates" array: a kept whole-track candidate's tempo to 0.1 BPM and its
    score; 0, 0 past the kept candidates. */
void tempoCandidateRow (const TempoAnalyzer& analyser, std::uint64_t row, double (&values)[2]) noexcept;

/** Row `row` of the "curve" array: a segment's time, smoothed tempo, confidence, known flag, raw
    tempo and raw confidence; 0, NaN, 0, 0, NaN, 0 past the segments. */
void tempoCurveRow (const TempoAnalyzer& analyser, std::uint64_t row, double (&values)[6]) noexcept;

/** Writes the item's "candidates" (its first array) whole on the first call, when `cursor` is 0,
    and the next rows, at most 128, of its "curve" (the second). `cursor` is the first curve row
    not yet written and moves on; true once every row is written. */
bool exportTempoRows (const TempoAnalyzer& analyser, ObservationStore& store, std::uint64_t& cursor) noexcept;
} // namespace vantrel::session
