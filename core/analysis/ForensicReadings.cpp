/*
 * Turns the state of a forensics analyser into named readings and arrays of an observation store.
 * recordForensicReadings derives a GridVerdict per channel through gridVerdict, records it beside
 * the wall readings and creates the arrays, but leaves the numbers of "meanPower" open.
 * exportMeanPower fills them in one go, exportMeanPowerRows in slices driven by the caller's
 * cursor; both must come after the recording, since they look for the array it created.
 * minExactPcmBits works on the stored readings alone, so a changed bit depth needs no analyser.
 */
#include "core/analysis/ForensicReadings.h"

#include "core/analysis/WallReadings.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace vantrel::session
{
// "grid.reason" records these numbers.
static_assert (static_cast<int> (GridStatus::pcmCompatible) == 0 && static_cast<int> (GridStatus::noNonZeroSample) == 9
               && static_cast<int> (GridStatus::finerThan24Bits) == 10 && static_cast<int> (GridStatus::outsidePcmRange) == 11);

namespace
{

double flag (std::uint8_t f) noexcept
{
    return f != 0 ? 1.0 : 0.0;
}

double number (std::uint64_t n) noexcept
{
    return static_cast<double> (n);
}
} // namespace

GridVerdict gridVerdict (const ForensicsAnalyzer& a, std::int32_t channel) noexcept
{
    GridVerdict v;
    // Checked before the grid is indexed. The limit of 16 matches the clamp on the channel count
    // used when recording.
    if (channel < 0 || channel >= a.channels || channel >= 16)
        return v;
    const GridStats& g = a.grid[channel];
    v.absPeak = g.absPeak;
    v.sampleMin = g.sampleMin;
    v.sampleMax = g.sampleMax;
    v.nonZeroSamples = static_cast<std::int64_t> (g.nonZeroSamples);
    v.zeroSamples = static_cast<std::int64_t> (g.zeroSamples);
    v.nonFiniteSamples = static_cast<std::int64_t> (g.nonFiniteSamples);
    v.absentSamples = static_cast<std::int64_t> (g.absentSamples);
    v.offGridSamples = static_cast<std::int64_t> (g.offGridSamples);
    v.firstOffGridSample = g.firstOffGridSample;
    v.firstMaxGridSample = g.firstMaxGridSample;
    v.distinctValues = static_cast<std::int64_t> (g.distinctValues);
    v.distinctComplete = g.distinctActive;
    // −1.0 is a PCM value; +1.0 is one step beyond the largest.
    v.outsidePcmRange = g.rangeSet != 0 && (g.sampleMin < -1.0 || g.sampleMax >= 1.0) ? 1 : 0;

    // The counts and extremes are already copied at this point, so a channel without a non-zero
    // sample still reports its zero, absent and non-finite samples although the verdict is not
    // valid.
    if (g.maxGridExponent < 0)
    {
        v.valid = 0;
        v.reason = GridStatus::noNonZeroSample;
        return v;
    }
    v.valid = 1;
    v.gridExponent = g.maxGridExponent;

    // The finest grid more than the robust share of the non-zero samples need: the few samples
    // of a finer grid (a dither, an edit) are left out.
    const auto threshold = static_cast<std::uint64_t> (std::trunc (static_cast<double> (g.nonZeroSamples) * a.settings.robustShare));
    // Sums the histogram from the finest exponent downward until the tail exceeds the threshold.
    // With 1,000,000 non-zero samples and a share of 0.001 the threshold is 1000: 400 samples at
    // exponent 23 are passed over, and 5000 at exponent 15 lift the tail to 5400, so 15 is the
    // robust exponent. If no exponent down to 1 gets there, it stays 0.
    std::uint64_t tail = 0;
    for (std::int32_t k = 26; k >= 1; --k)
    {
        tail += g.exponentHistogram[k];
        if (tail > threshold)
        {
            v.robustGridExponent = k;
            break;
        }
    }
    // An exponent needs one bit more than its number, so 15 gives 16 bits and 23, the largest
    // accepted, gives 24. A finer grid or a sample outside the PCM range gives 0, meaning no bit
    // depth.
    v.robustPcmBits = v.robustGridExponent <= 23 && v.outsidePcmRange == 0 ? v.robustGridExponent + 1 : 0;

    // The order decides which reason is reported when both apply: a grid that is too fine hides
    // the range violation, which still shows in outsidePcmRange.
    if (v.gridExponent > 23)
        v.reason = GridStatus::finerThan24Bits;
    else if (v.outsidePcmRange != 0)
        v.reason = GridStatus::outsidePcmRange;
    else
    {
        v.pcmCompatible = 1;
        v.minExactPcmBits = v.gridExponent + 1;
        v.reason = GridStatus::pcmCompatible;
    }
    return v;
}

void recordForensicReadings (ObservationStore& store, const ForensicsAnalyzer& a, std::int32_t declaredBits) noexcept
{
    const bool ran = a.prepared != 0 && a.finished != 0;
    // Readings recorded through this helper carry no reason; the default index -1 stands for the
    // whole item instead of a channel.
    const auto record = [&] (std::string_view name, double value, int index = -1)
    {
        recordObservation (store, name, value, index, MeasureReason::none, 0);
    };
    // Samples after the end of the last spectrum window: 100000 processed with a window end of
    // 98304 leave 1696. A negative window index counts every sample as uncovered. The std::min
    // keeps the unsigned subtraction from wrapping when the window reaches past the last sample.
    const double uncovered = ! ran ? 0.0
                             : a.spectrum.windowIndex < 0 ? number (a.samplesProcessed)
                             : number (a.samplesProcessed - std::min<std::uint64_t> (a.samplesProcessed, static_cast<std::uint64_t> (a.spectrum.windowEnd)));
    record ("sampleRate", a.sampleRate);
    record ("windowSamples", static_cast<double> (a.geometry.windowSamples));
    record ("hopSamples", static_cast<double> (a.geometry.hop));
    record ("binHz", a.binHz);
    record ("cellHz", a.cellHz);
    record ("bins", a.bins);
    record ("cellCount", a.cellCount);
    record ("binsPerCell", a.binsPerCell);
    record ("searchFromHz", a.searchFromCell * a.cellHz);
    record ("searchToHz", a.cellCount >= 2 ? (a.cellCount - 1) * a.cellHz : 0.0);
    record ("plateauSpanCells", a.plateauSpanCells);
    record ("floorSpanCells", a.floorSpanCells);
    record ("exemptCells", a.exemptCells);
    record ("distinctLimit", a.distinctLimit);
    record ("samplesProcessed", number (a.samplesProcessed));
    record ("tailUncoveredSamples", uncovered);

    const std::int32_t channels = std::clamp (a.channels, 0, 16);
    for (std::int32_t i = 0; i < channels; ++i)
    {
        recordWallReadings (store, a.walls[i], i);
        const GridVerdict v = gridVerdict (a, i);
        record ("grid.valid", flag (v.valid), i);
        record ("grid.reason", static_cast<double> (v.reason), i);
        record ("grid.gridExponent", v.gridExponent, i);
        record ("grid.pcmCompatible", flag (v.pcmCompatible), i);
        record ("grid.outsidePcmRange", flag (v.outsidePcmRange), i);
        record ("grid.absPeak", v.absPeak, i);
        record ("grid.sampleMin", v.sampleMin, i);
        record ("grid.sampleMax", v.sampleMax, i);
        record ("grid.nonZeroSamples", static_cast<double> (v.nonZeroSamples), i);
        record ("grid.zeroSamples", static_cast<double> (v.zeroSamples), i);
        record ("grid.nonFiniteSamples", static_cast<double> (v.nonFiniteSamples), i);
        record ("grid.absentSamples", static_cast<double> (v.absentSamples), i);
        record ("grid.offGridSamples", static_cast<double> (v.offGridSamples), i);
        record ("grid.firstOffGridSample", static_cast<double> (v.firstOffGridSample), i);
        record ("grid.firstMaxGridSample", static_cast<double> (v.firstMaxGridSample), i);
        record ("grid.robustGridExponent", v.robustGridExponent, i);
        record ("grid.robustPcmBits", v.robustPcmBits, i);
        record ("grid.distinctValues", static_cast<double> (v.distinctValues), i);
        record ("grid.distinctComplete", flag (v.distinctComplete), i);
        // The value is 0 unless the channel is PCM-compatible, so the reason is what tells a
        // reader not to use it. The grid status goes along as the detail that says why.
        recordObservation (store, "grid.minExactPcmBits", v.minExactPcmBits, i,
                           v.pcmCompatible != 0 ? MeasureReason::none : MeasureReason::noSignal, static_cast<std::int32_t> (v.reason));
        // A channel that needs 16 bits in a 24-bit source has 8 low bits that are always zero.
        // When it needs as many bits as declared, or more, the count is 0.
        const bool lowBits = v.minExactPcmBits > 0 && v.minExactPcmBits < declaredBits;
        recordObservation (store, "grid.alwaysZeroLowBits", lowBits ? declaredBits - v.minExactPcmBits : 0, i,
                           v.pcmCompatible != 0 && declaredBits > 0 ? MeasureReason::none : MeasureReason::unsupported,
                           static_cast<std::int32_t> (v.reason));
    }

    // The whole programme's result sits in walls directly after the last channel's entry. It is
    // read only when the analyser ran; otherwise a reset result marked notRun is recorded, so the
    // same readings are made either way.
    WallResult whole;
    resetWallResult (whole);
    if (ran)
        whole = a.walls[channels];
    else
        whole.reason = WallStatus::notRun;
    recordWallReadings (store, whole, -1);

    const auto columns = static_cast<std::uint32_t> (channels);
    // Limited to 32 bits because the rate shares one axis word with the column count: the rate in
    // the low half, the columns in the high half. 48000 Hz and 2 channels give 2 * 2^32 + 48000.
    const auto rate = static_cast<std::uint64_t> (static_cast<std::uint32_t> (std::clamp (a.sampleRate, 0.0, 4294967295.0)));
    const std::uint64_t axis[4] { 0, 0, a.samplesProcessed, rate | (static_cast<std::uint64_t> (columns) << 32) };
    // A negative bin count would become a huge row count in the unsigned cast, so it is raised to
    // 0 first.
    const auto bins = static_cast<std::uint64_t> (std::max (a.bins, 0));
    // Must stay the first array recorded: meanPowerArray accepts it only in slot 0 with its
    // numbers at the very start of the pool.
    recordArray (store, "meanPower", columns, bins, bins, 1, axis);
    // A null result skips the filling. The 27 rows are the exponents 0 to 26, with one column per
    // channel.
    if (double* histogram = recordArray (store, "gridExponentHistogram", columns, 27, 27, 1, axis))
        for (std::uint64_t k = 0; k < 27; ++k)
            for (std::uint32_t c = 0; c < columns; ++c)
                histogram[k * columns + c] = number (a.grid[c].exponentHistogram[k]);
}

namespace
{
// The mean-power array when the store holds it first and in the analyser's shape.
double* meanPowerArray (const ForensicsAnalyzer& a, ObservationStore& store) noexcept
{
    // Name, shape and position are all checked before anyone writes, because the writers compute
    // their offsets from the analyser's own channel count and would otherwise overwrite other
    // numbers in the pool.
    if (store.arrayCount < 1 || store.arrays[0].name != "meanPower" || store.pool == nullptr)
        return nullptr;
    const ObservationArray& array = store.arrays[0];
    const auto columns = static_cast<std::uint32_t> (std::clamp (a.channels, 0, 16));
    const auto bins = static_cast<std::uint64_t> (std::max (a.bins, 0));
    if (array.columns != columns || array.rows != bins || array.values != store.pool)
        return nullptr;
    return store.pool;
}

// Fills the rows from `from` up to but not including `to`. Numbers lie row by row, so with two
// channels bin 5 of channel 1 goes to index 5 * 2 + 1 = 11.
void writeMeanPower (const ForensicsAnalyzer& a, double* out, std::uint64_t from, std::uint64_t to) noexcept
{
    const auto columns = static_cast<std::uint32_t> (std::clamp (a.channels, 0, 16));
    for (std::uint64_t k = from; k < to; ++k)
        for (std::uint32_t c = 0; c < columns; ++c)
            out[k * columns + c] = a.meanPower (static_cast<std::int32_t> (c), static_cast<std::int32_t> (k));
}
} // namespace

bool exportMeanPower (const ForensicsAnalyzer& a, ObservationStore& store) noexcept
{
    double* out = meanPowerArray (a, store);
    if (out == nullptr)
        return false;
    writeMeanPower (a, out, 0, store.arrays[0].rows);
    return true;
}

bool exportMeanPowerRows (const ForensicsAnalyzer& a, ObservationStore& store, std::uint64_t& cursor) noexcept
{
    double* out = meanPowerArray (a, store);
    // Reports completion, not failure, so that a caller looping until true ends when there is
    // nothing to write.
    if (out == nullptr)
        return true;
    const std::uint64_t rows = store.arrays[0].rows;
    // The last slice is cut at the row count: 300 rows take three calls, moving the cursor to 128,
    // 256 and 300.
    const std::uint64_t end = std::min (rows, cursor + 128);
    writeMeanPower (a, out, cursor, end);
    // A cursor already past the last row writes nothing and is not moved back.
    cursor = std::max (cursor, end);
    return cursor >= rows;
}

std::int32_t minExactPcmBits (ObservationStore& store, std::int32_t declaredBits) noexcept
{
    constexpr std::string_view bitsName = "grid.minExactPcmBits[";
    constexpr std::string_view zerosName = "grid.alwaysZeroLowBits[";
    std::int32_t result = 0;
    // Capped at the capacity so that the scans stay inside the readings array even if the store's
    // count is larger.
    const auto count = static_cast<std::uint32_t> (std::min<std::uint64_t> (store.count, ObservationStore::readingCapacity));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const Observation& m = store.readings[i];
        if (m.name.size() < bitsName.size() || m.name.substr (0, bitsName.size()) != bitsName)
            continue;
        // Pairs each bit reading with the zero-bits reading of the same channel by the last three
        // characters of the names. These are "[3]" for a one-digit index and "13]" for a two-digit
        // one, so channels 0 to 15 stay distinct.
        for (std::uint32_t j = 0; j < count; ++j)
        {
            Observation& z = store.readings[j];
            if (z.name.size() < zerosName.size() || z.name.substr (0, zerosName.size()) != zerosName
                || m.name.substr (m.name.size() - 3) != z.name.substr (z.name.size() - 3))
                continue;
            // Marked unsupported first, so the reading stays that way when the channel has no
            // valid bit count or the source no declared depth. The old number then remains in
            // place but no longer counts as valid.
            z.valid = 0;
            z.reason = MeasureReason::unsupported;
            if (m.valid == 0 || declaredBits <= 0)
                continue;
            const double bits = m.value;
            // The same rule as when recording: 16 needed bits of 24 declared give 8, and a need at
            // or above the declared depth gives 0.
            const double zeros = bits > 0.0 && bits < declaredBits ? declaredBits - bits : 0.0;
            z.value = zeros;
            z.valid = 1;
            z.reason = MeasureReason::none;
            // Only channels with a valid result reach this, so the maximum leaves the unsupported
            // ones out.
            result = std::max (result, static_cast<std::int32_t> (zeros));
        }
    }
    return result;
}
} // namespace vantrel::session
