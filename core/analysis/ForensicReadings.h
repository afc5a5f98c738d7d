#pragma once

#include "core/analysis/ForensicsAnalyzer.h"
#include "core/analysis/GridStatus.h"
#include "core/analysis/ObservationStore.h"

#include <cstdint>

namespace vantrel::session
{
/** What the grid statistics of one channel say about the PCM it may once have been. */
struct GridVerdict
{
    std::uint8_t valid = 0;            ///< a non-zero finite sample was seen
    GridStatus reason = GridStatus::noNonZeroSample;
    std::int32_t gridExponent = 0;
    std::uint8_t pcmCompatible = 0;
    std::uint8_t outsidePcmRange = 0;
    std::int32_t minExactPcmBits = 0;  ///< gridExponent + 1 when PCM-compatible, else 0
    double absPeak = 0.0;
    double sampleMin = 0.0;
    double sampleMax = 0.0;
    std::int64_t nonZeroSamples = 0;
    std::int64_t zeroSamples = 0;
    std::int64_t nonFiniteSamples = 0;
    std::int64_t absentSamples = 0;
    std::int64_t offGridSamples = 0;
    std::int64_t firstOffGridSample = -1;
    std::int64_t firstMaxGridSample = -1;
    std::int32_t robustGridExponent = 0; ///< the finest grid more than the robust share of the non-zero samples need
    std::int32_t robustPcmBits = 0;
    std::int64_t distinctValues = 0;
    std::uint8_t distinctComplete = 0;
};

/** The grid verdict of channel `channel` of the analyser; the empty verdict (reason 9) for a
    channel out of range. */
GridVerdict gridVerdict (const ForensicsAnalyzer& analyser, std::int32_t channel) noexcept;

/** Records the forensics item of a finished analyser: sixteen readings of its spectrum and run,
    then for each channel its 38 wall readings and 21 grid readings, the whole programme's wall
    readings (those of a result that did not run when the analyser did not finish), and the
    arrays "meanPower" (one row per bin, its numbers left to `exportMeanPower`) and
    "gridExponentHistogram". `declaredBits` is the source's integer bit depth, 0 for none. */
void recordForensicReadings (ObservationStore& store, const ForensicsAnalyzer& analyser, std::int32_t declaredBits) noexcept;

/** Writes every channel's mean power per bin into the item's first array, "meanPower"; false
    when the store does not hold it in the analyser's shape. */
bool exportMeanPower (const ForensicsAnalyzer& analyser, ObservationStore& store) noexcept;

/** Writes the next rows, at most 128, of "meanPower": per bin every channel's mean power.
    `cursor` is the first bin not yet written and moves on; true once every row is written, and
    at once when the store does not hold the array in the analyser's shape. */
bool exportMeanPowerRows (const ForensicsAnalyzer& analyser, ObservationStore& store, std::uint64_t& cursor) noexcept;

/** Rewrites every channel's "grid.alwaysZeroLowBits" for a new declared bit depth from its
    "grid.minExactPcmBits" and returns the most always-zero low bits of any channel (0 when
    none). Names, order and number of the readings stay as they are. */
std::int32_t minExactPcmBits (ObservationStore& store, std::int32_t declaredBits) noexcept;
} // namespace vantrel::session
