#pragma once

#include "core/engine/CauseKind.h"
#include "core/engine/Histogram.h"
#include "core/engine/PassMeasurement.h"
#include "core/engine/ProbeRow.h"
#include "core/engine/SectionSplitter.h"
#include "core/engine/TraceSummary.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace vantrel::session
{
/** One tap's row of the pass totals: which band value it followed and what it saw. */
struct BandRow
{
    std::int32_t band = 0;              ///< 0..23
    std::int32_t valueIndex = 0;        ///< 0..4 of the band's block values
    TraceSummary trace;
    TraceSummary section;
};

/** The totals of one pass, and in its second use the landing summary of a gain search: its
    status, the probe rows, the best probe's measurement, band rows, section lists and
    histograms. A value: copies copy everything, moves take the owned lists along. */
struct PassTotals
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr int mostProbeRows = 32;

    std::int32_t status = 0;            ///< the landing kind or end code
    std::int32_t subCodes[2] {};        ///< detail of kind 1: 1 only fallback probes, 2 only probes over the cap, 0 efficiency stop
    double gainDb = 0.0;                ///< of the probe these totals belong to
    double offsetDb = 0.0;
    std::uint8_t finished = 0;          ///< the final checks ran
    std::uint8_t fallbackOnly = 0;      ///< no capped best existed
    double finalLoudness = nan;
    double finalDistance = nan;         ///< signed
    double finalDistanceAbs = nan;
    double bandShares[2] { nan, nan };
    double measurementReading = nan;
    double startGainOffsetDb = nan;
    std::uint64_t stepCount = 0;
    CauseKind classification[2] {};      ///< the landing's cause and second cause
    PassMeasurement measurement;
    std::vector<BandRow> bandRows;      ///< one per tap
    std::int32_t rowCount = 0;          ///< probe rows copied
    double readingLevel = nan;
    double bracketLoudness[2] { nan, nan }; ///< below, above; recorded when the bracket collapsed
    double bracketGainDb[2] { nan, nan };
    std::array<ProbeRow, mostProbeRows> probeRows {};
    std::int32_t rowCountAgain = 0;
    std::array<SectionList, 4> sectionLists {};
    SectionList pumpingSections;        ///< the limiter gain finer than its view, when the landing asks for it
    std::array<Histogram, 3> histograms {};
    TraceSummary limiterSummary;        ///< the combined limiter trace; the capped statistics come from it
    std::uint8_t efficiencyStop = 0;
    double efficiencySlope = nan;
    double bestStatistic = nan;
    std::uint8_t statisticsPresent = 0; ///< the pass held statistics
};

/** Exchanges two totals by moving through a temporary. */
void swap (PassTotals& a, PassTotals& b) noexcept;

/** Returns the totals to their defaults but keeps the stores the probe pass sized (band rows,
    section lists, histograms; emptied), so that a search set up again allocates nothing. */
void clearKeepingStores (PassTotals& totals) noexcept;
} // namespace vantrel::session
