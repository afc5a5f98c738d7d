/*
 * Band-passes a trace one value at a time and keeps the sum of the squared outputs for an rms. A
 * design must succeed before the first tick, which runs the high-pass and feeds its output to the
 * low-pass. Asking for the result only reads the sums, so it may be done at any point of the
 * trace.
 */
#include "core/analysis/PumpingFilter.h"

#include "core/numeric/DeterministicTan.h"
#include "core/numeric/PortableMath.h"

#include <cmath>
#include <initializer_list>

namespace vantrel::session
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double sqrt2 = 1.4142135623730951;

bool allFinite (std::initializer_list<double> values) noexcept
{
    for (double v : values)
        if (! std::isfinite (v))
            return false;
    return true;
}
} // namespace

bool PumpingFilter::design (double traceRate, const CostSettings& settings) noexcept
{
    *this = PumpingFilter {};
    rate = traceRate;
    // The negated tests also refuse a NaN. The low-pass edge must stay below half the rate because
    // the tangent's argument reaches pi / 2 there: at 10 values per second it must be under 5 Hz.
    if (! (traceRate >= settings.minTraceRateHz) || ! (settings.lowPassHz < traceRate / 2.0))
        return false;

    const double a = deterministicTan (settings.highPassHz * pi / traceRate);
    const double s = a * sqrt2;
    const double g = 1.0 / (s + 1.0 + a * a);
    // The numerator adds up to g - 2g + g = 0, so a constant offset in the trace dies away.
    hb0 = g;
    hb1 = -2.0 * g;
    hb2 = g;
    ha1 = 2.0 * (a * a - 1.0) * g;
    ha2 = (1.0 - s + a * a) * g;

    const double t = deterministicTan (settings.lowPassHz * pi / traceRate);
    const double e = t * t;
    const double u = t * sqrt2;
    const double h = 1.0 / (u + 1.0 + e);
    lb0 = h * e;
    lb1 = 2.0 * h * e;
    lb2 = h * e;
    la1 = 2.0 * (e - 1.0) * h;
    la2 = (1.0 - u + e) * h;

    settleSeconds = settings.settleSeconds;
    // A band edge that is not a number (or not a rate at all) would turn every value into NaN.
    if (! allFinite ({ hb0, hb1, hb2, ha1, ha2, lb0, lb1, lb2, la1, la2, settleSeconds }))
    {
        *this = PumpingFilter {};
        rate = traceRate;
        return false;
    }
    return true;
}

double PumpingFilter::tick (double x) noexcept
{
    ++samples;
    const double y = ((hb0 * x + hb1 * hx1) + hb2 * hx2) - ha1 * hy1 - ha2 * hy2;
    hx2 = hx1;
    hx1 = x;
    hy2 = hy1;
    hy1 = y;

    const double z = ((lb0 * y + lb1 * lx1) + lb2 * lx2) - la1 * ly1 - la2 * ly2;
    lx2 = lx1;
    lx1 = y;
    ly2 = ly1;
    ly1 = z;

    const double time = static_cast<double> (samples) / rate;
    // The comparison is strict: at 10 values per second and a settle time of 3 s, value 30 falls
    // on 3.0 and is left out, and value 31 is the first measured.
    if (settleSeconds < time)
    {
        ++accumulated;
        sum += z * z;
    }
    return time;
}

PumpingResult PumpingFilter::result() const noexcept
{
    PumpingResult r;
    r.count = accumulated;
    r.rms = portable::quietNaN();
    if (accumulated == 0)
        return r;

    // Values too large for the sum of squares would otherwise give an infinite rms as valid.
    const double rms = std::sqrt (sum / static_cast<double> (accumulated));
    if (! std::isfinite (rms))
    {
        r.reason = MeasureReason::nonFinite;
        return r;
    }
    r.rms = rms;
    r.valid = 1;
    r.reason = MeasureReason::none;
    return r;
}
} // namespace vantrel::session
