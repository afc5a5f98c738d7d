#pragma once

#include "brimvale/screens/desk/ReadoutItem.h"
#include "core/measure/LoudnessReport.h"
#include "dorvel/view/TraceColumn.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace tamblet::brimvale
{
/** How a master's level differs from the original's once its general lift is taken off: the lift
    itself and how uneven the rest is. An empty figure is not known. */
struct DeltaStats
{
    /** The master's typical level over the original's, dB. */
    std::optional<double> lift;
    /** The 95th minus the 5th percentile of the per-column delta, dB. */
    std::optional<double> spread;
};

/** The `DeltaStats` of the last pair of reports asked for. The reports are keys only, never read
    through: a report that grows (its point count changes) or is replaced is computed anew. */
struct DeltaStatsCache
{
    const LoudnessReport* original = nullptr;
    const LoudnessReport* master = nullptr;
    std::size_t originalPoints = 0;
    std::size_t masterPoints = 0;
    DeltaStats stats;

    /** The figures of the two reports, computed only when they differ from the cached ones. */
    const DeltaStats& get (const LoudnessReport& originalReport, const LoudnessReport& masterReport);
};

/** The lift ratio the delta takes off, kept for the last pair of reports like `DeltaStatsCache`. */
struct RatioCache
{
    const LoudnessReport* original = nullptr;
    const LoudnessReport* master = nullptr;
    std::size_t originalPoints = 0;
    std::size_t masterPoints = 0;
    double ratio = 1.0;

    /** `peakRatio` of the two reports (1.0 when unknown), computed only when the keys changed. */
    double get (const LoudnessReport& originalReport, const LoudnessReport& masterReport);
};

/** The number of points of a report's wave trace; 0 without one. */
std::size_t wavePoints (const LoudnessReport& report) noexcept;

/** The master's typical peak level over the original's: the 85th percentile of the ratios of
    the point pairs where both peaks are above the threshold of sound (0.02). None when no pair
    is; a ratio of 0 or less reads as 1. */
std::optional<double> peakRatio (const LoudnessReport& original, const LoudnessReport& master);

/** The lift and the spread of a master against the original. */
DeltaStats deltaStats (const LoudnessReport& original, const LoudnessReport& master);

/** The nearest-rank percentile `p` (0..1) of the values; none for no values. */
std::optional<double> percentile (std::vector<double> values, double p);

/** `count` columns of a report's wave trace between `from` and `to` seconds; read from the audio
    instead when `samples` is given and the trace holds fewer than two points per column. */
std::vector<dorvel::TraceColumn> columnsFor (const LoudnessReport& report, double from, double to, int count,
                                             dorvel::SampleSource* samples);

/** The master column's level over the original's after the lift ratio is taken off, dB; none
    where the original is silent or the master has no peak. */
std::optional<double> columnDelta (const dorvel::TraceColumn& original, const dorvel::TraceColumn& master,
                                   double ratio) noexcept;

/** The lift (signed, "+6.0") and the spread ("2.4") with their colours, "—" for unknown ones. */
std::array<ReadoutItem, 2> deltaReadouts (const DeltaStats& stats);
} // namespace tamblet::brimvale
