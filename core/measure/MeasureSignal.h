#pragma once

#include "core/analysis/ObservationStore.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/messages/MeasureReason.h"
#include "core/measure/TracesSummary.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The momentary and short-term loudness of one 100 ms mark of the whole-signal measurement,
    each with the reason it is missing (NaN or minus infinity then). */
struct LoudnessMark
{
    double momentaryLufs = 0.0;
    double shortTermLufs = 0.0;
    MeasureReason momentaryReason = MeasureReason::none;
    MeasureReason shortTermReason = MeasureReason::none;
};

/** Frames per 100 ms mark: ten loudness hops of max(floor(rate × 0.01 + 0.5), 1) frames. */
std::uint64_t measureStepFrames (std::uint32_t sampleRate) noexcept;

/** Values of the momentary and short-term series of a source: one per mark, plus one. */
std::uint64_t measureSeriesCapacity (std::uint64_t frames, std::uint64_t stepFrames) noexcept;

/** The frames one feeding step takes: at most 1024, no more than are left, and never past the
    next 100 ms mark. 0 when every frame is fed or the step is 0. */
std::uint64_t measureBlockFrames (std::uint64_t framesFed, std::uint64_t frames, std::uint64_t stepFrames) noexcept;

/** The mark's values from the meter's 300-hop ring after `framesFed` frames: 10·log10 of the
    400 ms and 3 s mean squares less 0.691 (-120 at or below 1e-12). Missing with "nonFinite"
    (NaN) once the meter has met a non-finite hop, with "tooShort" (NaN) before 4 (momentary) or
    30 (short-term) steps were fed, and with "noSignal" (minus infinity) at -120 or below. */
LoudnessMark loudnessMark (const CoreLoudnessMeter& meter, std::uint64_t framesFed, std::uint64_t stepFrames) noexcept;
/** The whole-signal measurement of a session's source (analysis items 0 loudness, 1 sample peak
    and clip runs, 2 loudness traces), worked one bounded step per call. The session owns one per
    source; the items point into its observation lists and series, so it lives as long as they
    are read. */
struct MeasureState
{
    /** The steps of the measurement, in the order it takes them; it never goes back. */
    enum class Step : std::uint32_t
    {
        prepareLoudness = 0,   ///< the loudness meter, within the budget
        prepareClipRuns = 1,   ///< the clip-run analyser
        prepareTraces = 2,     ///< the loudness-trace analyser
        feeding = 3,           ///< blocks fed, 100 ms marks evaluated, clips handed over
        handingOver = 4,       ///< the clips that are left handed over
        finishingTraces = 5,   ///< the loudness traces' finishing work
        publishLoudness = 6,   ///< item 0 published, the meter freed
        publishClipRuns = 7,   ///< item 1 published, the clip analyser freed
        publishTraces = 8,     ///< item 2 published, the traces analyser freed
        finished = 9
    };

    /** Bytes of the series and clips blocks. */
    std::uint64_t blockBytes() const noexcept { return (4 * seriesCapacity + 6 * clipCapacity) * sizeof (double); }

    /** The momentary series (`seriesCapacity` values); the short-term values and both reason
        series follow it in the same block. */
    std::unique_ptr<double[]> series;
    std::unique_ptr<double[]> clips;     ///< six numbers per clip entry
    std::uint64_t seriesCapacity = 0;
    std::uint64_t clipCapacity = 0;
    std::uint64_t valuesWritten = 0;     ///< 100 ms marks evaluated
    std::uint64_t clipsHandedOver = 0;
    std::uint64_t framesFed = 0;
    std::uint64_t stepFrames = 0;
    std::uint64_t memoryCharged = 0;
    std::uint64_t workSteps = 0;
    Step state = Step::prepareLoudness;
    std::uint8_t clipNotePosted = 0;
    std::uint8_t memoryRefused[3] {};    ///< the budget refused the kind's analyser
    ObservationStore lists[3];           ///< the readings of items 0, 1 and 2
    /** "momentary", "shortTerm", "momentaryReasons", "shortTermReasons" (item 0) and "clips"
        (item 1). The axis holds frames per value, the sample rate and the frames fed. */
    ObservationArray views[5];
};

/** Publishes a reading that may be missing: valid with its value, or invalid with the measure
    reason of the analyser's internal reason; the detail keeps the internal reason either way. */
void recordOptionalObservation (ObservationStore& list, std::string_view name, int index, OptionalReading value) noexcept;

/** Publishes a loudness reading that may be missing to the loudness item's list (list 0), by the
    same rule. */
void recordLoudnessObservation (MeasureState& measurement, std::string_view name, OptionalReading value) noexcept;

/** Publishes a count as a valid reading. */
void recordCountObservation (ObservationStore& list, std::string_view name, int index, std::int64_t value) noexcept;

} // namespace vantrel::session
