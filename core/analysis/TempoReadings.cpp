/*
 * Turns a finished tempo analyser into named readings and two tables in an observation store.
 * recordTempoReadings derives one status from the analyser, attaches it to the tempo readings and
 * reserves the tables without filling their rows. exportTempoRows fills them over repeated calls,
 * with the caller's cursor as the only progress kept in between. Recording has to come first,
 * because the export finds each table by index, name and column count and takes the row counts
 * from the store.
 */
#include "core/analysis/TempoReadings.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::session
{
namespace
{

/** prefix + suffix in a buffer of its own; the store copies the name. */
struct Name
{
    // Holds no terminator, so the text is only meaningful together with length, as view() returns
    // it.
    char text[64] {};
    std::size_t length = 0;

    Name (std::string_view prefix, std::string_view suffix) noexcept
    {
        for (const std::string_view word : { prefix, suffix })
        {
            // The room left caps each copy: an overlong name is cut at 64 characters, and once the
            // buffer is full n is 0 for the suffix.
            const std::size_t n = std::min (word.size(), sizeof text - length);
            std::memcpy (text + length, word.data(), n);
            length += n;
        }
    }

    std::string_view view() const noexcept { return { text, length }; }
};

// Rounds to one decimal with halves going up: 127.96 gives s = 1279.6 and f = 1279, the remainder
// 0.6 lifts it to 1280, and the result is 128.0. NaN fails the comparison and comes back as NaN.
double roundTenth (double v) noexcept
{
    const double s = v * 10.0;
    const double f = std::floor (s);
    return (s - f >= 0.5 ? f + 1.0 : f) / 10.0;
}
} // namespace

// The order of the tests is the priority: a single non-finite sample overrides a headline that is
// known.
MeasureReason tempoStatus (const TempoAnalyzer& a) noexcept
{
    if (a.nonFiniteSamples > 0)
        return MeasureReason::nonFinite;
    if (a.headline.known != 0)
        return MeasureReason::none;
    // At 100 onset frames per second the limit is 150: 149 frames are tooShort, while exactly 150
    // already count as long enough and give noSignal.
    return a.frameRate * 1.5 > static_cast<double> (a.onsetFrames) ? MeasureReason::tooShort : MeasureReason::noSignal;
}

void recordTempoResult (ObservationStore& store, std::string_view prefix, MeasureReason status, bool settled,
                        const TempoReading& r) noexcept
{
    // Each temporary Name lives until the end of its statement, so the view stays valid for the
    // whole call.
    recordObservation (store, Name (prefix, "Bpm").view(), r.bpm, -1, status, 0);
    recordObservation (store, Name (prefix, "Confidence").view(), r.confidence, -1, status, 0);
    recordObservation (store, Name (prefix, "Label").view(), r.label, -1, status, 0);
    recordObservation (store, Name (prefix, "BeatPeriodSec").view(), r.beatPeriodSeconds, -1, status, 0);
    recordObservation (store, Name (prefix, "BeatOffsetSec").view(), r.beatOffsetSeconds, -1, status, 0);
    recordObservation (store, Name (prefix, "AlternativeCount").view(), r.alternativeCount, -1, status, 0);
    if (! settled)
        return;
    // The bound of 2 keeps the index inside the alternatives read here even if the count is
    // larger; a count of 0 or less records none.
    for (int i = 0; i < r.alternativeCount && i < 2; ++i)
        recordObservation (store, Name (prefix, "Alternative").view(), r.alternatives[i], i, MeasureReason::none, 0);
}

void recordTempoReadings (ObservationStore& store, const TempoAnalyzer& a, std::uint32_t sampleRate,
                          std::uint64_t frames) noexcept
{
    const MeasureReason status = tempoStatus (a);
    const bool settled = status == MeasureReason::none;
    recordTempoResult (store, "headline", status, settled, a.headline);
    recordTempoResult (store, "wholeTrack", status, settled, a.wholeTrack);
    recordObservation (store, "varies", a.varies, -1, status, 0);
    recordObservation (store, "hasRange", a.rangeKnown, -1, status, 0);
    // A settled tempo without a known range marks both range ends tooShort, although the other
    // tempo readings stay valid; an unsettled one passes its own reason on.
    const MeasureReason rangeReason = settled ? (a.rangeKnown != 0 ? MeasureReason::none : MeasureReason::tooShort) : status;
    recordObservation (store, "rangeLowBpm", a.rangeLowBpm, -1, rangeReason, 0);
    recordObservation (store, "rangeHighBpm", a.rangeHighBpm, -1, rangeReason, 0);
    recordObservation (store, "anchorBpm", a.anchorBpm, -1, status, 0);
    recordObservation (store, "anchorConfidence", a.anchorConfidence, -1, status, 0);
    recordObservation (store, "anchorLag", a.anchorLag, -1, status, 0);
    recordObservation (store, "nonFiniteSamples", static_cast<double> (a.nonFiniteSamples), -1, MeasureReason::none, 0);
    recordObservation (store, "onsetFrames", static_cast<double> (a.onsetFrames), -1, MeasureReason::none, 0);
    recordObservation (store, "odfSampleRate", a.frameRate, -1, MeasureReason::none, 0);
    // Clamping before the cast matters, since a negative count would turn into a huge unsigned row
    // count. Without a settled tempo both tables get zero rows, so the export has nothing to
    // write.
    const std::uint64_t candidates = settled ? static_cast<std::uint64_t> (std::max (a.keptCandidates, 0)) : 0;
    const std::uint64_t points = settled ? static_cast<std::uint64_t> (std::max<std::int64_t> (a.segmentCount, 0)) : 0;
    recordObservation (store, "candidateCount", static_cast<double> (candidates), -1, MeasureReason::none, 0);
    recordObservation (store, "curvePoints", static_cast<double> (points), -1, MeasureReason::none, 0);

    const std::uint64_t none[4] {};
    // exportTempoRows expects candidates at index 0 and curve at index 1, so these two
    // reservations must keep their order.
    recordArray (store, "candidates", 2, candidates, candidates, 1, none);
    const std::uint64_t curveAxis[4] { 256 * static_cast<std::uint64_t> (std::max<std::int64_t> (a.segmentWindowFrames, 0)),
                                       512 * static_cast<std::uint64_t> (std::max<std::int64_t> (a.segmentHopFrames, 0)),
                                       frames, sampleRate };
    recordArray (store, "curve", 6, points, points, 1, curveAxis);
}

void tempoCandidateRow (const TempoAnalyzer& a, std::uint64_t row, double (&values)[2]) noexcept
{
    values[0] = 0.0;
    values[1] = 0.0;
    // The outputs are already zero here, so a row past the end or a missing candidate list leaves
    // a defined 0, 0.
    if (row >= static_cast<std::uint64_t> (std::max (a.keptCandidates, 0)) || a.wholeCandidates == nullptr)
        return;
    values[0] = roundTenth (a.wholeCandidates[row].bpm);
    values[1] = a.wholeCandidates[row].score;
}

void tempoCurveRow (const TempoAnalyzer& a, std::uint64_t row, double (&values)[6]) noexcept
{
    const double nan = portable::quietNaN();
    if (row >= static_cast<std::uint64_t> (std::max<std::int64_t> (a.segmentCount, 0)) || a.segments == nullptr)
    {
        // NaN stands in both tempo columns, so a missing row can't be mistaken for a tempo of 0,
        // and the known flag is 0.
        const double empty[6] { 0.0, nan, 0.0, 0.0, nan, 0.0 };
        std::copy (empty, empty + 6, values);
        return;
    }
    const TempoSegment& smoothed = a.smoothedSegments[row];
    const TempoSegment& raw = a.segments[row];
    const double filled[6] { smoothed.time, smoothed.bpm, smoothed.confidence, smoothed.known != 0 ? 1.0 : 0.0,
                             raw.bpm, raw.confidence };
    std::copy (filled, filled + 6, values);
}

bool exportTempoRows (const TempoAnalyzer& a, ObservationStore& store, std::uint64_t& cursor) noexcept
{
    // The arrays' numbers live in the store's pool, which the store lends out writable.
    const auto writable = [&store] (std::uint64_t index, std::string_view name, std::uint32_t columns) -> double*
    {
        // A table that is absent, or whose name or column count differs, yields null and is
        // skipped rather than overwritten.
        if (store.arrayCount <= index || store.pool == nullptr)
            return nullptr;
        const ObservationArray& array = store.arrays[index];
        if (array.name != name || array.columns != columns || array.values == nullptr)
            return nullptr;
        // The array exposes its values as read-only, so the same position is rebuilt as an offset
        // from the writable pool pointer.
        return store.pool + (array.values - store.pool);
    };

    // Candidates are written in one go, not in portions, and only while the cursor is still 0.
    if (cursor == 0)
        if (double* out = writable (0, "candidates", 2))
            for (std::uint64_t r = 0; r < store.arrays[0].rows; ++r)
            {
                double values[2];
                tempoCandidateRow (a, r, values);
                std::copy (values, values + 2, out + 2 * r);
            }

    double* curve = writable (1, "curve", 6);
    if (curve == nullptr)
        return true;
    const std::uint64_t rows = store.arrays[1].rows;
    // With 300 curve rows, successive calls write rows 0 to 127, 128 to 255 and 256 to 299, and
    // the third returns true.
    const std::uint64_t end = std::min (rows, cursor + 128);
    for (std::uint64_t r = cursor; r < end; ++r)
    {
        double values[6];
        tempoCurveRow (a, r, values);
        std::copy (values, values + 6, curve + 6 * r);
    }
    // A cursor already beyond the last row makes end smaller than it; the maximum keeps it from
    // moving backwards.
    cursor = std::max (cursor, end);
    return cursor >= rows;
}
} // namespace vantrel::session
