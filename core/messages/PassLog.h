#pragma once

#include "core/messages/CurvePlan.h"
#include "core/messages/DeviceShares.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session
{
// The English lines a master's log holds about its passes and its share plan, and the figures of
// its devices: their takes in dB, the clipper's regrown peaks and each device's gain-reduction
// trace.

/** One pass of a master's render as the master record keeps it for the pass log. */
struct MasterPassRecord
{
    double gain = 0.0;             ///< gain applied in the pass, dB
    double loudness = 0.0;         ///< integrated loudness reached, LUFS
    double truePeak = 0.0;         ///< dBTP
    double limiterMax = 0.0;       ///< the limiter's largest reduction, dB
    bool peaksWithinCeiling = true;
    bool overLimiterBudget = false;
};

/** One device's take as the gain-reduction strip shows it. */
struct DeviceTake
{
    std::string device;  ///< "glue", "saturation", "limiter" or "cutPeaks"
    double p95Db = 0.0;  ///< the take, dB
};

/** One device's gain reduction over a whole master. */
struct GainTrace
{
    std::string device;                ///< the device key
    double secondsPerPoint = 0.0;
    std::vector<float> reductionDb;    ///< each 0 or negative
};

/** A device key and the number under which the session keeps its gain-reduction curve, in the
    order the traces are asked for. */
struct DeviceCurve
{
    std::string_view device;
    std::uint8_t curveKind = 0;
};

/** Glue 12, saturation 13, limiter 7, cutPeaks 8. */
inline constexpr std::array<DeviceCurve, 4> deviceCurves { {
    { "glue", 12 }, { "saturation", 13 }, { "limiter", 7 }, { "cutPeaks", 8 },
} };

/** A device's part of the render's device statistics. */
struct DeviceStatistic
{
    bool off = false;
    std::optional<double> take;  ///< dB
};

/** What a master record says about its devices' takes. */
struct DeviceFigures
{
    bool statisticsPresent = false;
    DeviceStatistic glue;
    DeviceStatistic saturation;
    DeviceStatistic limiter;
    DeviceShares shares;
    /** Read: `present`, the peak-cut plan and the own clipper. */
    CurvePlan curve;
    bool rule4 = false;
    double rule4LimiterAmount = 0.0; ///< dB; read when `rule4` is set
};

/** "Pass n: gain +g dB, l LUFS, t dBTP, limiter up to m dB" in English, then ", over the limiter
    budget" and ", peaks above the ceiling" when they apply; a value that is not finite shows "—". */
std::string passLogLine (std::uint64_t number, const MasterPassRecord& pass);

/** The words of a device's stop: 0 "reached" .. 10 "drive at its ceiling", beyond "stop " and
    the number. */
std::string shareStopWords (std::uint8_t stop);

/** 100 × the fraction rounded to a whole number, halves away from zero, and " %" ("-1 %" for
    −0.006); "—" when absent or not finite. */
std::string sharePercent (std::optional<double> fraction);

/** One line per device of a planned share plan, then the limiter-alone and regrown-peaks lines
    when their figures are there; nothing for a plan that is not planned. */
std::vector<std::string> passDetailLines (const DeviceShares& shares);

/** The value with one decimal, as "%.1f" prints it in the C locale (never "-0.0"). */
std::string oneDecimal (double value);

/** The takes of glue, saturation, limiter and peak cut in this order, devices without one left out. */
std::vector<DeviceTake> passLevels (const DeviceFigures& master);

/** The regrown-peaks figure: the share plan's when it is planned, else the limiter's own
    clipper when a curve plan cut peaks; absent otherwise. */
std::optional<double> limiterLevelOf (const DeviceFigures& master);

/** The trace of a device from the session's curve answer: 7 numbers a point, a point −|v| of its
    fourth number v when its sixth is above 0 and v is finite, else 0. None for fewer than 7
    numbers. The rate is the answer's when not 0, else `fallbackRate`. */
std::optional<GainTrace> traceFromCurve (std::string_view device, std::span<const double> numbers,
                                         std::uint32_t answerRate, std::int32_t fallbackRate,
                                         std::uint64_t frames);
} // namespace vantrel::session
