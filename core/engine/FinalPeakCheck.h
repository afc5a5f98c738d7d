#pragma once

#include <cstdint>
#include <limits>

namespace vantrel::session
{
struct MasterEngine;

/** What the final peak check reads and corrects of a delivery render (an adjusted or converted
    source), and the result it records once the master is final. */
struct FinalPeakCheck
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    double gainDb = 0.0;                ///< the delivery gain, the stage settings' input gain
    double pushDb = 0.0;                ///< how far the delivery drives the limiter
    double levelReading = nan;          ///< the delivery's measured loudness, LUFS; written by the measuring state
    double levelLimit = nan;            ///< the loudness a raise may reach, LUFS
    double gainLimit = nan;             ///< the largest delivery gain a raise may reach; set-up grants none beyond the planned gain
    std::uint8_t retried = 0;           ///< the delivery was rendered a second time
    std::uint8_t raised = 0;            ///< that retry raised the gain

    // The result of the final master.
    std::uint8_t recorded = 0;
    double loudness = nan;              ///< LUFS
    double truePeakDb = nan;            ///< the larger of the true and sample peak, dB
    double peak = nan;                  ///< that peak as a magnitude
    double resultGainDb = nan;
    std::uint8_t withinCeiling = 0;     ///< the peak lies at or under the ceiling
    std::uint8_t delivered = 0;         ///< as `withinCeiling`: the master may go out as it is
    double peakToLoudness = nan;        ///< dB
    double offsetDb = nan;              ///< the limiter's ceiling setting, when the limiter is on
};

/** The check after a delivery render has been measured, on the larger of the true-peak meter's
    true and sample peak: a peak that is not a number fails the
    engine (`failed`, answer 2). A peak above the ceiling less 0.01 dB lowers the delivery gain by
    at least 0.01 dB (with the limiter's ceiling setting when the limiter is pushed) and renders
    once more (answer 0); a pushed limiter whose loudness lies more than 0.02 dB under its limit
    raises gain and push by the room left and renders once more. Either happens once per master;
    a re-render that cannot start fails the engine. Otherwise the result is recorded and the
    engine finishes (`finished`, answer 1). */
std::int32_t finalPeakCheck (MasterEngine& engine) noexcept;

/** `finalPeakCheck` with the two peak readings (magnitudes) given instead of read from the
    engine's true-peak meter. */
std::int32_t finalPeakCheck (MasterEngine& engine, double truePeak, double samplePeak) noexcept;
} // namespace vantrel::session
