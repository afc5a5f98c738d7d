#pragma once

#include "core/analysis/Observation.h"

#include <cstddef>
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
    borrowed from whatever owns them (the item's observation store or report). */
struct AnalysisItem
{
    AnalysisKind kind = AnalysisKind::loudness;
    ItemState state = ItemState::pending;
    MeasureReason reason = MeasureReason::pending; ///< until decided
    std::uint64_t key = 0;                   ///< the key under which the result is valid
    std::uint64_t frames = 0;                ///< source frames the item's analysers consumed
    std::uint64_t rowsFound = 0;             ///< rows (runs, values) the analysers found
    std::uint64_t rowsKept = 0;              ///< of them, the rows the item holds
    std::uint8_t complete = 0;               ///< 1 when every row found is held
    const Observation* readings = nullptr;
    std::uint64_t readingCount = 0;
    const ObservationArray* arrays = nullptr;
    std::uint64_t arrayCount = 0;
};

/** Items of a source, one per `AnalysisKind`. */
inline constexpr std::size_t analysisKindCount = 14;

/** The first reading named `name` that is valid and finite, or null. */
const Observation* findFiniteReading (const Observation* readings, std::uint64_t count,
                                      std::string_view name) noexcept;
} // namespace vantrel::session
