/*
 * Turns the stored low-end analysis of a source into three answers: the lowest note that counts,
 * what mono bass takes from the loud part, and how far the stored blocks reach. Each answer is
 * absent when the item is not done or lacks a table or reading it needs. The mono loss and the
 * covered time start from the same checked view of the blocks, while the note is found from the
 * band rows. Nothing is kept between calls, so each one walks its table afresh.
 */
#include "core/chain/LowEndReaders.h"

#include "core/analysis/FindingGrading.h"
#include "core/analysis/ObservationStore.h"
#include "core/chain/ItemReadings.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
// The "bands" array: one row per note band.
constexpr std::uint32_t bandColumns = 16;
constexpr std::uint32_t bandNote = 0, bandCentreHz = 1, bandDutyCount = 11, bandDuty = 12, bandMarginDb = 14,
                        bandResolved = 15;

// The "blocks" array: one row per low-end block, written by the analysis pass.
constexpr std::uint32_t blockColumns = 8;
constexpr std::uint32_t blockFirstFrame = 0, blockSamples = 1, blockLowMid = 4, blockLowSide = 5, blockComplete = 6;

// The loud level is read from a histogram of 0.5 dB bins from -240 dB up.
constexpr int levelBins = 560;
// The 560 bins span -240 to +40 dB; a level outside that range is counted in the first or last
// bin.
constexpr double levelFloorDb = -240.0;
// Share of the samples, counted from the loudest bin down.
constexpr double loudShare = 0.05;

double lowEndNumber (const EngineTuning& t, std::string_view key) noexcept
{
    return t.tuning.child ("lowEnd").child (key).number();
}

double lossNumber (const EngineTuning& t, std::string_view key) noexcept
{
    return t.tuning.child ("monoBass").child ("loss").child (key).number();
}

// The item's "blocks" rows and its rate, when it is done and has both.
struct BlockRows
{
    const ObservationArray* array = nullptr;
    std::uint64_t rows = 0;
    double sampleRate = 0.0;

    // Valid only for r below rows, on a BlockRows that blockRowsOf has filled.
    const double* row (std::uint64_t r) const noexcept { return array->values + r * blockColumns; }
};

std::optional<BlockRows> blockRowsOf (const AnalysisItem* item) noexcept
{
    if (! itemDone (item))
        return std::nullopt;
    BlockRows b;
    b.array = detail::findingArray (item, "blocks", blockColumns, b.rows);
    // The negated comparison also turns away a NaN rate; the rate is a divisor later on.
    if (b.array == nullptr || ! findReading (item, "sampleRate", b.sampleRate) || ! (b.sampleRate > 0.0))
        return std::nullopt;
    return b;
}

// A block that counts towards the loss, with its low level in dB.
std::optional<double> blockLevelDb (const double* row) noexcept
{
    const double samples = row[blockSamples];
    const double energy = row[blockLowMid] + row[blockLowSide];
    // Incomplete blocks do not count, nor do silent ones, whose logarithm would not be finite.
    if (! (row[blockComplete] > 0.5) || ! (samples > 0.0) || ! std::isfinite (samples) || ! std::isfinite (energy)
        || ! (energy > 0.0))
        return std::nullopt;
    // Energy per sample makes blocks of different lengths comparable: energy 48 over 4800 samples
    // is 0.01, or -20 dB.
    return 10.0 * portableLog10 (energy / samples);
}
} // namespace

std::optional<LowestNote> lowestSoundingNote (const EngineTuning& tuning, const AnalysisItem* lowEnd) noexcept
{
    // Every key is read first, so a broken build stops whatever the item holds.
    const double shareAtLeast = portableExp10 (lowEndNumber (tuning, "noteRangeShareAtLeastDb") / 10.0);
    const double fromHz = lowEndNumber (tuning, "lowestNoteFromHz");
    const double fromDuty = lowEndNumber (tuning, "occupiedFromDuty");
    const double marginAtLeast = lowEndNumber (tuning, "occupiedMarginWhenOnDb");
    const double soundingAtLeastS = tuning.tuning.child ("hpf").child ("note").child ("soundingAtLeastS").number();

    if (! itemDone (lowEnd))
        return std::nullopt;
    std::uint64_t rows = 0;
    const ObservationArray* bands = detail::findingArray (lowEnd, "bands", bandColumns, rows);
    double hop = 0.0, rate = 0.0, share = 0.0, peakMidi = 0.0;
    // The share is a plain power ratio, hence the converted key: -20 dB asks for at least 0.01.
    // The peak note only has to be present; its value is not used here.
    if (bands == nullptr || ! findReading (lowEnd, "hopSamples", hop) || ! findReading (lowEnd, "sampleRate", rate)
        || ! findReading (lowEnd, "bandRangeShare", share) || ! findReading (lowEnd, "peakMidi", peakMidi)
        || ! (rate > 0.0) || ! (share >= shareAtLeast))
        return std::nullopt;

    for (std::uint64_t r = 0; r < rows; ++r)
    {
        const double* band = bands->values + r * bandColumns;
        if (! (band[bandCentreHz] >= fromHz) || ! (band[bandDutyCount] > 0.0))
            continue;
        // The first band that was on at all decides: a note above it is not the lowest one.
        const bool neighbourQuiet = r == 0 || ! (bands->values[(r - 1) * bandColumns + bandDutyCount] > 0.0);
        // Time on is windows times hop over rate: 200 windows with a hop of 480 at 48000 Hz make 2
        // s. Bands that were never on are skipped above, so the neighbour test can fail only when
        // the neighbour lies below the starting frequency.
        const bool counts = band[bandDuty] >= fromDuty && band[bandResolved] > 0.5 && band[bandMarginDb] >= marginAtLeast
                            && neighbourQuiet && band[bandDutyCount] * hop / rate >= soundingAtLeastS;
        const double note = band[bandNote];
        // A note outside the 32-bit range is no note any analyser writes; it is not trusted.
        if (! counts || ! (note > -2147483648.0 && note < 2147483648.0))
            return std::nullopt;
        return LowestNote { static_cast<std::int32_t> (note), band[bandCentreHz] };
    }
    return std::nullopt;
}

std::optional<MonoBassLossReading> monoBassLoss (const EngineTuning& tuning, const AnalysisItem* lowEnd) noexcept
{
    const double withinDb = lossNumber (tuning, "soundingWithinDb");
    const double atLeastS = lossNumber (tuning, "soundingAtLeastS");

    const auto blocks = blockRowsOf (lowEnd);
    if (! blocks)
        return std::nullopt;

    // Bins add up samples rather than blocks, so a shorter block weighs only its own length.
    std::array<double, levelBins> histogram {};
    double total = 0.0;
    for (std::uint64_t r = 0; r < blocks->rows; ++r)
    {
        const double* row = blocks->row (r);
        const auto level = blockLevelDb (row);
        if (! level)
            continue;
        // A level of -20.3 dB gives 439.4 and goes to bin 439. Clamping before the cast keeps the
        // index inside the array.
        const double bin = std::clamp ((*level - levelFloorDb) * 2.0, 0.0, static_cast<double> (levelBins - 1));
        histogram[static_cast<std::size_t> (bin)] += row[blockSamples];
        total += row[blockSamples];
    }
    if (! (total > 0.0))
        return std::nullopt;

    double loudDb = levelFloorDb;
    double counted = 0.0;
    for (int b = levelBins - 1; b >= 0; --b)
    {
        counted += histogram[static_cast<std::size_t> (b)];
        // With 100000 samples in total, the walk stops at the first bin that brings the count to
        // 5000.
        if (counted >= loudShare * total)
        {
            // The loud level is the bin's lower edge: bin 439 stands for -20.5 dB.
            loudDb = b * 0.5 + levelFloorDb;
            break;
        }
    }

    double mid = 0.0, side = 0.0, samples = 0.0;
    // The loud level is known only once every block is counted, so the energies need a second
    // pass. It tests each block's exact level, not its bin.
    for (std::uint64_t r = 0; r < blocks->rows; ++r)
    {
        const double* row = blocks->row (r);
        const auto level = blockLevelDb (row);
        if (! level || ! (*level >= loudDb - withinDb))
            continue;
        mid += row[blockLowMid];
        side += row[blockLowSide];
        samples += row[blockSamples];
    }
    const double seconds = samples / blocks->sampleRate;
    if (seconds < atLeastS || ! (mid + side > 0.0))
        return std::nullopt;
    // Bass that is all side vanishes when made mono.
    const double loss = mid > 0.0 ? 10.0 * portableLog10 ((mid + side) / mid) : std::numeric_limits<double>::infinity();
    // Equal mid and side energy loses about 3.01 dB; bass without any side loses 0 dB.
    return MonoBassLossReading { loss, seconds };
}

std::optional<double> monoBassCovered (const AnalysisItem* lowEnd) noexcept
{
    const auto blocks = blockRowsOf (lowEnd);
    if (! blocks || blocks->rows == 0)
        return std::nullopt;
    // Nothing is reported only if the array is marked complete and also holds as many rows as were
    // counted.
    if (blocks->array->complete != 0 && blocks->rows >= blocks->array->total)
        return std::nullopt;
    const double* last = blocks->row (blocks->rows - 1);
    // The last row's end is the reach: first frame 480000 plus 48000 samples at 48000 Hz is 11 s.
    return (last[blockFirstFrame] + last[blockSamples]) / blocks->sampleRate;
}
} // namespace vantrel::session
