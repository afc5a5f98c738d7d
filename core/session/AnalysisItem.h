#pragma once

#include "Observation.h"

#include <cstdint>

namespace vantrel::session
{
/** The numbering of a session's analysis items. */
enum class AnalysisKind : std::uint8_t
{
    loudness = 0,
    clipRuns = 1,
    traces = 2,
    lowEnd120 = 3,
    lowEnd120Second = 4,
    forensics = 5,
    stereo = 6,
    waveform = 7,
    stereoBursts = 8,
    crest = 9,
    hum = 10,
    tempo = 11,
    excursions = 12,
    lowEnd150 = 13
};

/** The state of an analysis item. */
enum class ItemState : std::uint8_t
{
    pending = 0,
    done = 1,
    notRun = 2,
    stopped = 3
};

/** The header of one analysis item: what it is, how far it got, and its readings and arrays,
    borrowed from whatever owns them (the item's report). */
struct AnalysisItem
{
    std::uint8_t kind = 0;
    std::uint8_t state = 0;
    std::uint8_t reason = 1;                 ///< a `MeasureReason`; 1 (pending) until decided
    std::uint64_t key = 0;                   ///< what the item was computed for
    std::uint64_t frames = 0;                ///< source frames the item has consumed
    std::uint64_t count = 0;                 ///< the item's own count (runs, marks, ...)
    std::uint64_t value = 0;
    std::uint8_t empty = 0;                  ///< 1 when the item found nothing to report
    const Observation* readings = nullptr;
    std::uint32_t readingCount = 0;
    const ObservationArray* arrays = nullptr;
    std::uint32_t arrayCount = 0;
};

/** The first reading named `name` that is valid and finite, or null. */
const Observation* findFiniteReading (const Observation* readings, std::uint32_t count,
                                      std::string_view name) noexcept;
} // namespace vantrel::session
