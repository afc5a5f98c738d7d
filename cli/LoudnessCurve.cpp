#include "cli/LoudnessCurve.h"

#include <cmath>

namespace tamblet::cli
{
namespace
{
// The short-term window is 3 s, full from the 30th block on; the momentary window is 400 ms,
// full from the 4th.
constexpr std::size_t firstFullShortTerm = 29;
constexpr std::size_t firstFullMomentary = 3;

// At or below -120 LUFS a block counts as silence.
constexpr double silence = -120.0;

std::optional<double> reading (const std::vector<float>& series, std::size_t i, std::size_t firstFull)
{
    if (i < firstFull || i >= series.size())
        return std::nullopt;
    const double value = series[i];
    if (! std::isfinite (value) || ! (value > silence))
        return std::nullopt;
    return value;
}
} // namespace

LoudnessCurve buildCurve (const Measured& measured, int stepTenths)
{
    LoudnessCurve curve;
    curve.file = measured.path;
    curve.stepSeconds = static_cast<double> (stepTenths) * 0.1;
    if (stepTenths < 1)
        return curve;

    const auto& shortTerm = measured.report.shortTerm;
    const auto& momentary = measured.report.momentary;
    const auto step = static_cast<std::size_t> (stepTenths);
    curve.points.reserve (shortTerm.size() / step);
    // Block i ends at (i + 1) x 100 ms, so the point of every step-th block sits at the step's end.
    for (std::size_t i = step - 1; i < shortTerm.size(); i += step)
    {
        CurvePoint point;
        point.seconds = static_cast<double> (i + 1) * 0.1;
        point.shortTerm = reading (shortTerm, i, firstFullShortTerm);
        point.momentary = reading (momentary, i, firstFullMomentary);
        curve.points.push_back (point);
    }
    return curve;
}
} // namespace tamblet::cli
