/*
 * Moves the stereo results into an observation store in two stages. `recordStereoReadings` writes
 * the whole-source values and sets up an array of three values per column; `exportStereoRows` then
 * fills that array a slice at a time. The caller keeps the cursor between calls and repeats the
 * export until it returns true.
 */
#include "core/analysis/StereoReadings.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
void reading (ObservationStore& store, std::string_view name, double value, MeasureReason reason = MeasureReason::none) noexcept
{
    recordObservation (store, name, value, -1, reason, 0);
}
} // namespace

void recordStereoReadings (ObservationStore& store, const StereoColumns& columns, const StereoPassSums& pass,
                           const AnalysisFormat& format) noexcept
{
    const StereoSums& s = pass.sums;
    const double energy = s.leftSquares + s.rightSquares;
    // The negated test also catches a NaN energy. The readings that carry this reason are still
    // recorded with their computed values.
    const MeasureReason r = pass.finiteFrames == 0 || ! (energy > 0.0) ? MeasureReason::noSignal : MeasureReason::none;
    const auto columnCount = static_cast<std::uint64_t> (std::max (columns.columns, 0));
    // Without a correlation array no column is kept, so the loop below never reads through null.
    const std::uint64_t kept = columns.correlations != nullptr ? columnCount : 0;

    // A NaN column correlation shows through: the smallest is taken NaN-first.
    double minimum = 1.0;
    for (std::uint64_t c = 0; c < kept; ++c)
    {
        const double v = columns.correlations[c];
        // Starting from 1, the highest correlation, columns of 0.7 and −0.2 give −0.2, and no
        // columns give 1. NaN needs its own test because it compares false with everything.
        if (std::isnan (v) || v < minimum)
            minimum = v;
        if (std::isnan (minimum))
            break;
    }

    reading (store, "mono", format.channels == 1 ? 1.0 : 0.0);
    // A mono source reads 0 here. With two channels the flag starts set, so a pass that took no
    // frames reads 1.
    reading (store, "dualMono", format.channels == 2 && pass.dualMono != 0 ? 1.0 : 0.0);
    reading (store, "finiteFrames", static_cast<double> (pass.finiteFrames));
    reading (store, "nonFiniteFrames", static_cast<double> (pass.nonFiniteFrames));
    reading (store, "columns", static_cast<double> (columnCount));
    reading (store, "maxRms", columns.maxRms);
    reading (store, "width", s.width (pass.finiteFrames), r);
    reading (store, "correlation", s.correlation(), r);
    // Energy covers both channels, hence the factor 2; the lower limit of 1 keeps the division
    // defined when no frame was finite.
    reading (store, "rms", std::sqrt (energy / (2.0 * static_cast<double> (std::max<std::uint64_t> (1, pass.finiteFrames)))), r);
    reading (store, "minimumCorrelation", minimum, r);

    const std::uint64_t axis[4] { 0, 0, format.frames, format.sampleRate };
    recordArray (store, "columns", 3, kept, kept, 1, axis);
}

bool exportStereoRows (const StereoColumns& columns, ObservationStore& store, std::uint64_t& cursor) noexcept
{
    // True means there is nothing to fill, which ends the caller's loop. The rows are expected in
    // the store's first array.
    if (store.arrayCount == 0 || store.arrays[0].values == nullptr || store.arrays[0].columns != 3
        || columns.widths == nullptr || columns.correlations == nullptr || columns.rmsLevels == nullptr)
        return true;

    const std::uint64_t rows = std::min (store.arrays[0].rows, static_cast<std::uint64_t> (std::max (columns.columns, 0)));
    // The array's numbers live in the store's pool, which the store lends out writable.
    double* values = store.pool + (store.arrays[0].values - store.pool);
    // At most 128 rows are copied per call: 300 rows move the cursor to 128, 256 and 300, and only
    // the third call returns true.
    const std::uint64_t end = std::min (rows, cursor + 128);
    for (std::uint64_t r = cursor; r < end; ++r)
    {
        // Rows lie one after another, so row r starts at 3r.
        values[3 * r] = columns.widths[r];
        values[3 * r + 1] = columns.correlations[r];
        values[3 * r + 2] = columns.rmsLevels[r];
    }
    // A cursor already past the last row is left where it is and not pulled back.
    cursor = std::max (cursor, end);
    return cursor >= rows;
}
} // namespace vantrel::session
