/*
 * Turns a finished analyser into single readings and rows of overlapping blocks.
 * recordCrestReadings writes the readings and reserves three arrays; exportCrestRows then fills
 * two of them in steps, finding them by position and name, so the order of reservation matters.
 * crestBlockCount sets the number of rows for both, and crestInvalidReason says whether the rows
 * may be used. Between steps the caller holds the progress in cursor, count and sum.
 */
#include "core/analysis/CrestReadings.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
// "invalidReason" records these numbers, and the programme floor report reads them back.
static_assert (static_cast<int> (CrestInvalidReason::none) == 0 && static_cast<int> (CrestInvalidReason::noBlocks) == 1
               && static_cast<int> (CrestInvalidReason::nonFinite) == 2);

namespace
{
constexpr std::uint32_t blockColumns = 10;
constexpr std::uint32_t activeColumns = 5;

double number (std::uint64_t n) noexcept { return static_cast<double> (n); }
// The signed overload keeps firstNonFinite at -1 when no such sample came; converted to unsigned
// it would turn into a huge number.
double number (std::int64_t n) noexcept { return static_cast<double> (n); }

std::uint64_t storedHops (const CrestAnalyzer& a) noexcept
{
    return static_cast<std::uint64_t> (std::clamp<std::int64_t> (a.split.rowsStored, 0, std::max<std::int64_t> (a.hopCapacity, 0)));
}

// The larger of two values, NaN when either is NaN, as every maximum of the readings.
double maxOf (double a, double b) noexcept
{
    // Tested by hand because a comparison with NaN is false, which could let the other value
    // through and hide it.
    if (std::isnan (a) || std::isnan (b))
        return std::numeric_limits<double>::quiet_NaN();
    return a < b ? b : a;
}

// The store's array `index` when it is called `name` and has `columns` columns.
double* arrayIn (ObservationStore& store, std::uint64_t index, std::string_view name, std::uint32_t columns) noexcept
{
    if (store.arrayCount <= index || store.pool == nullptr)
        return nullptr;
    const ObservationArray& a = store.arrays[index];
    if (a.name != name || a.columns != columns || a.values == nullptr)
        return nullptr;
    // The array's numbers live in the store's pool, which the store lends out writable.
    return store.pool + (a.values - store.pool);
}
} // namespace

std::uint64_t crestBlockCount (const CrestAnalyzer& a) noexcept
{
    const std::uint64_t hops = storedHops (a);
    if (a.prepared == 0 || a.settings.blockHops < 1 || hops < static_cast<std::uint64_t> (a.settings.blockHops))
        return 0;
    // Blocks overlap, one per starting hop: 100 hops in blocks of 4 give 97. The test above keeps
    // the unsigned subtraction from wrapping.
    return hops - static_cast<std::uint64_t> (a.settings.blockHops) + 1;
}

CrestInvalidReason crestInvalidReason (const CrestAnalyzer& a) noexcept
{
    // Tested first, so an analyser with bad samples and no whole block answers nonFinite.
    if (a.nonFinite != 0 || a.split.failures != 0)
        return CrestInvalidReason::nonFinite;
    return a.prepared == 0 || crestBlockCount (a) == 0 ? CrestInvalidReason::noBlocks : CrestInvalidReason::none;
}

void recordCrestReadings (ObservationStore& store, const CrestAnalyzer& a, const CrestSettings& settings,
                          std::uint64_t frames) noexcept
{
    const auto reading = [&store] (std::string_view name, double value, int index = -1)
    {
        recordObservation (store, name, value, index, MeasureReason::none, 0);
    };
    const std::uint64_t blocks = crestBlockCount (a);
    reading ("sampleRate", a.sampleRate);
    reading ("hopSamples", a.hopFrames);
    reading ("blockHops", a.settings.blockHops);
    reading ("blockCount", number (blocks));
    reading ("basePeakHops", number (a.windowsClosed));
    reading ("droppedHops", number (a.split.droppedRows));
    reading ("samplesProcessed", number (a.framesFed));
    reading ("nonFiniteSamples", number (a.nonFinite));
    reading ("overflowedSamples", number (a.split.failures));
    reading ("narrowedSamples", number (a.framesShort));
    reading ("widestChannels", a.mostChannels);
    reading ("firstNonFiniteAt", number (a.firstNonFinite));
    reading ("invalidReason", static_cast<double> (crestInvalidReason (a)));
    for (int e = 0; e < 3; ++e)
        reading ("bandEdgeHz", settings.bandEdgesHz[static_cast<size_t> (e)], e);
    reading ("configuredHopMs", settings.hopMs);
    reading ("configuredProgrammeFloorDb", settings.floorDb);
    reading ("bandShareFloorDb", settings.bandShareFloorDb);

    const std::uint8_t complete = a.split.droppedRows == 0 ? 1 : 0;
    // Negative numbers are raised to 0 before the cast to unsigned, and a fractional sample rate
    // loses its fraction.
    const std::uint64_t axis[4] { 0, static_cast<std::uint64_t> (std::max (a.hopFrames, 0)), frames,
                                  static_cast<std::uint64_t> (std::max (a.sampleRate, 0.0)) };
    // exportCrestRows looks for "blocks" at index 0 and "oversampledMeanSquare" at index 2, so
    // these three calls must keep their order and be the store's first arrays.
    recordArray (store, "blocks", blockColumns, blocks, blocks, complete, axis);
    if (double* active = recordArray (store, "active", activeColumns, blocks, blocks, complete, axis))
        std::fill (active, active + activeColumns * blocks, 0.0);
    recordArray (store, "oversampledMeanSquare", 1, blocks, blocks, complete, axis);
}

bool exportCrestRows (const CrestAnalyzer& a, ObservationStore& store, std::uint64_t& cursor, std::uint64_t& count,
                      double& sum) noexcept
{
    double* blocks = arrayIn (store, 0, "blocks", blockColumns);
    double* meanSquares = arrayIn (store, 2, "oversampledMeanSquare", 1);
    // True ends the caller's loop: without these arrays and tables there is no row to write, and
    // cursor stays where it was.
    if (blocks == nullptr || meanSquares == nullptr || a.hopTable == nullptr || a.hopSamples == nullptr)
        return true;

    const std::uint64_t rows = std::min ({ crestBlockCount (a), store.arrays[0].rows, store.arrays[2].rows });
    const auto blockHops = static_cast<std::uint64_t> (std::max (a.settings.blockHops, 1));
    const std::uint64_t baseHops = static_cast<std::uint64_t> (std::clamp<std::int64_t> (a.windowsClosed, 0, std::max<std::int64_t> (a.hopCapacity, 0)));
    const double quiet = portableExp10 (-7.0);
    // With 200 rows the calls cover 0 to 127 and then 128 to 199; a cursor already past the rows
    // runs no step.
    const std::uint64_t end = std::min (rows, cursor + 128);
    for (std::uint64_t r = cursor; r < end; ++r)
    {
        double peaks[5] {};
        double energies[5] {};
        double samples = 0.0;
        double samplePeak = 0.0;
        double sampleMeanSquares = 0.0;
        std::uint64_t stored = 0;
        // Stays inside the stored hops: with 100 hops and blocks of 4 the last r is 96 and the
        // last h is 99.
        for (std::uint64_t h = r; h < r + blockHops; ++h)
        {
            const double* hop = a.hopTable.get() + blockColumns * h;
            for (int k = 0; k < 5; ++k)
            {
                peaks[k] = maxOf (peaks[k], hop[2 * k]);
                energies[k] += hop[2 * k + 1];
            }
            samples += a.hopSamples[h];
            // Windows and split hops are counted apart, so a hop without a closed window adds
            // nothing here and stays out of the divisor.
            if (h < baseHops)
            {
                samplePeak = maxOf (samplePeak, a.windowPeaks[h]);
                sampleMeanSquares += a.windowMeanSquares[h];
                ++stored;
            }
        }

        // Energies are divided by all values counted in the block, so a short hop weighs less.
        // row[9] averages the hops' means equally: 0.2 and 0.4 give 0.3 whatever their lengths.
        double* row = blocks + blockColumns * r;
        for (int k = 0; k < 4; ++k)
        {
            row[2 * k] = peaks[k];
            row[2 * k + 1] = samples > 0.0 ? energies[k] / samples : 0.0;
        }
        row[8] = maxOf (peaks[4], samplePeak);
        row[9] = stored > 0 ? sampleMeanSquares / static_cast<double> (stored) : 0.0;
        meanSquares[r] = samples > 0.0 ? energies[4] / samples : 0.0;
        // 1e-7 is -70 dB as a power. count and sum run on across calls, so the caller zeroes them
        // when it starts cursor at 0.
        if (std::isfinite (row[9]) && row[9] >= quiet)
        {
            ++count;
            sum += row[9];
        }
    }
    cursor = std::max (cursor, end);
    return cursor >= rows;
}
} // namespace vantrel::session
