/*
 * Builds the English log lines of a master and the figures of its devices from recorded numbers.
 * passLogLine describes one pass, while passDetailLines describes the share plan with the help of
 * shareStopWords, sharePercent and oneDecimal. passLevels and limiterLevelOf choose between
 * several sources for the same figure, and traceFromCurve unpacks a flat array of curve numbers.
 * The functions keep no state between calls, and the helper counts makes a NaN or infinite figure
 * read as absent.
 */
#include "core/messages/PassLog.h"

#include "core/messages/CoreTexts.h"
#include "core/messages/MessageTexts.h"
#include "core/messages/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::string_view dash = "\xE2\x80\x94";

bool counts (const std::optional<double>& v) noexcept
{
    return v.has_value() && std::isfinite (*v);
}

// 100 × x to the nearest whole number, halves away from zero, in plain decimal digits. Rounded
// as a double, so a fraction far beyond any integer type still prints its digits.
std::string wholePercent (double fraction)
{
    // Rounding comes first because formatFixed alone sends ties to even: 0.125 gives 12.5 and then
    // "13", not "12". formatFixed also removes the minus of a negative zero, so -0.004 prints "0".
    return formatFixed (std::round (100.0 * fraction), 0);
}

std::optional<double> atLeastZero (const std::optional<double>& v)
{
    if (! counts (v))
        return std::nullopt;
    // A negative take becomes 0 but stays present, so it is still listed, unlike an absent one.
    return std::max (0.0, *v);
}

std::optional<double> takeOf (const DeviceStatistic& s)
{
    // A device that is off has no take, even if a number was recorded for it.
    return s.off ? std::nullopt : atLeastZero (s.take);
}
} // namespace

std::optional<double> optionalLevel (std::optional<double> value) noexcept
{
    // Filters only by presence and finiteness; unlike atLeastZero it lets negative values through.
    return counts (value) ? value : std::nullopt;
}

std::string passLogLine (std::uint64_t number, const MasterPassRecord& pass)
{
    const std::string n = std::to_string (number);
    const std::string gain = formatNumberEnglish (pass.gain, MessageUnit::db, 2, SignStyle::explicitSign);
    const std::string loudness = formatNumberEnglish (pass.loudness, MessageUnit::lufs, 1);
    const std::string peak = formatNumberEnglish (pass.truePeak, MessageUnit::dbtp, 1);
    const std::string limiter = formatNumberEnglish (pass.limiterMax, MessageUnit::db, 1);
    // The order matches {0} to {4} in the pattern. The views point into the strings above, which
    // must live until fillPlaceholders returns.
    const std::string_view arguments[] { n, gain, loudness, peak, limiter };
    std::string line = fillPlaceholders ("Pass {0}: gain {1}, {2}, {3}, limiter up to {4}", arguments);
    if (pass.overLimiterBudget)
        line += ", over the limiter budget";
    if (! pass.peaksWithinCeiling)
        line += ", peaks above the ceiling";
    return line;
}

std::string shareStopWords (std::uint8_t stop)
{
    // Indexed by the stop code, so the order is fixed. passDetailLines also tests codes 2 and 4 by
    // number and must change along with this table.
    static constexpr std::array<std::string_view, 11> words {
        "reached", "mix at 100 %", "mix at 0 %", "cut at the end of its travel", "cut at 0 dB",
        "stopped at the comfort red", "the device is not sounding", "out of passes", "the rest", "no wish",
        "drive at its ceiling",
    };
    if (stop < words.size())
        return std::string (words[stop]);
    return "stop " + std::to_string (stop);
}

std::string sharePercent (std::optional<double> fraction)
{
    if (! counts (fraction))
        return std::string (dash);
    return wholePercent (*fraction) + " %";
}

std::string oneDecimal (double value)
{
    return formatFixed (value, 1);
}

std::vector<std::string> passDetailLines (const DeviceShares& shares)
{
    std::vector<std::string> lines;
    if (! shares.planned)
        return lines;

    // Parallel to shares.entries and to the DeviceShares indices tested below; the loop runs over
    // the entries, so each one needs a name here.
    static constexpr std::array<std::string_view, 4> names { "Glue", "Saturation", "Peak cut", "Limiter" };
    for (std::size_t i = 0; i < shares.entries.size(); ++i)
    {
        const DeviceShare& e = shares.entries[i];
        std::string line = std::string (names[i]) + ": asked " + sharePercent (e.asked) + ", took " + sharePercent (e.took);
        if (counts (e.gain))
            line += " (" + oneDecimal (*e.gain) + " dB)";
        line += " \xE2\x80\x94 " + shareStopWords (e.stop);
        // Stops 2 and 4 already state the setting in their words ("mix at 0 %", "cut at 0 dB"), so
        // it is not repeated. The limiter's line never shows one.
        if (counts (e.setting) && e.stop != 2 && e.stop != 4 && i != DeviceShares::limiter)
        {
            if (i == DeviceShares::peakCut)
                line += " (cut " + oneDecimal (*e.setting) + " dB)";
            else
            {
                // A mix is a fraction, so 0.5 shows as "mix 50 %", whereas the peak cut's setting
                // is printed directly in dB. Drive is added for saturation alone.
                line += " (mix " + wholePercent (*e.setting) + " %";
                if (i == DeviceShares::saturation && counts (e.drive))
                    line += ", drive " + oneDecimal (*e.drive) + " dB";
                line += ")";
            }
        }
        lines.push_back (std::move (line));
    }

    if (counts (shares.regrownPeaks) && *shares.regrownPeaks > 0.0)
        lines.push_back ("Regrown peaks: " + oneDecimal (*shares.regrownPeaks) + " dB (the limiter's clipper)");
    return lines;
}

std::vector<DeviceTake> passLevels (const DeviceFigures& m)
{
    std::optional<double> glue, saturation, limiter, cut;
    // When statistics are present they decide all three devices, and the rule4 amount is not
    // consulted even if the limiter has no take.
    if (m.statisticsPresent)
    {
        glue = takeOf (m.glue);
        saturation = takeOf (m.saturation);
        limiter = takeOf (m.limiter);
    }
    else if (m.rule4)
        limiter = atLeastZero (m.rule4LimiterAmount);

    const DeviceShare& peakCut = m.shares.entries[DeviceShares::peakCut];
    // A planned share with a setting settles the cut, even when its gain turns out absent. The
    // curve plan is used otherwise, and only if it really cut, with a gain above 0.
    if (m.shares.planned && peakCut.setting.has_value())
        cut = optionalLevel (peakCut.gain);
    else if (m.curve.present && counts (m.curve.peakCut.gain) && *m.curve.peakCut.gain > 0.0)
        cut = atLeastZero (m.curve.peakCut.taken);

    std::vector<DeviceTake> takes;
    // Same order as deviceCurves, because the device name is taken by the same index.
    const std::optional<double>* values[] { &glue, &saturation, &limiter, &cut };
    for (std::size_t i = 0; i < deviceCurves.size(); ++i)
        if (values[i]->has_value())
            takes.push_back ({ std::string (deviceCurves[i].device), **values[i] });
    return takes;
}

std::optional<double> limiterLevelOf (const DeviceFigures& m)
{
    // A planned share plan answers alone: if its figure is absent or not finite, the result is
    // absent and the curve plan is not tried.
    if (m.shares.planned)
        return optionalLevel (m.shares.regrownPeaks);
    if (m.curve.present && counts (m.curve.peakCut.gain) && *m.curve.peakCut.gain > 0.0)
        return optionalLevel (m.curve.ownClipper);
    return std::nullopt;
}

std::optional<GainTrace> traceFromCurve (std::string_view device, std::span<const double> numbers,
                                         std::uint32_t answerRate, std::int32_t fallbackRate, std::uint64_t frames)
{
    constexpr std::size_t perPoint = 7;
    // Guarantees at least one point, so the division by points below cannot be by zero.
    if (numbers.size() < perPoint)
        return std::nullopt;
    // Integer division drops an incomplete last point: 20 numbers give 2 points and the final 6
    // are ignored.
    const std::size_t points = numbers.size() / perPoint;
    const double rate = answerRate != 0 ? static_cast<double> (answerRate) : static_cast<double> (fallbackRate);

    GainTrace trace;
    trace.device = std::string (device);
    // 480000 frames at 48000 Hz over 100 points give 0.1 s a point. The fallback rate is signed
    // and may be 0 or less, in which case the spacing is 0.
    trace.secondsPerPoint = rate > 0.0 ? static_cast<double> (frames) / rate / static_cast<double> (points) : 0.0;
    trace.reductionDb.reserve (points);
    for (std::size_t p = 0; p < points; ++p)
    {
        const double* point = numbers.data() + p * perPoint;
        const double v = point[3];
        // The sign of v does not matter, as the result is made 0 or negative. A NaN in the sixth
        // number fails the comparison and gives 0 too, so the trace holds no NaN and keeps one
        // value for each point.
        trace.reductionDb.push_back (point[5] > 0.0 && std::isfinite (v) ? static_cast<float> (-std::fabs (v)) : 0.0f);
    }
    return trace;
}
} // namespace vantrel::session
