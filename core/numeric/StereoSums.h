#pragma once

#include <cmath>
#include <cstdint>

namespace vantrel::session
{
/** The five energy sums of a stereo pair, from which correlation, balance and the side-to-mid
    ratio follow: L², R², L·R, mid² and side², with mid = (L + R)·0.5 and side = (L − R)·0.5. */
struct StereoSums
{
    double leftSquares = 0.0;
    double rightSquares = 0.0;
    double crossProducts = 0.0;
    double midSquares = 0.0;
    double sideSquares = 0.0;

    /** Adds one frame, widened to double, to the five sums in their order. */
    void add (float left, float right) noexcept
    {
        const double l = left;
        const double r = right;
        leftSquares += l * l;
        rightSquares += r * r;
        crossProducts += l * r;
        const double mid = (l + r) * 0.5;
        midSquares += mid * mid;
        const double side = (l - r) * 0.5;
        sideSquares += side * side;
    }

    /** ΣLR ÷ √(ΣL²·ΣR²) within −1..1; 1 when that root is not above 1e-12, so silence counts
        as correlated. */
    double correlation() const noexcept
    {
        const double s = std::sqrt (leftSquares * rightSquares);
        if (! (s > 1e-12))
            return 1.0;
        double c = crossProducts / s;
        if (c > 1.0)
            c = 1.0;
        if (c < -1.0)
            c = -1.0;
        return c;
    }

    /** The side's share of mid plus side, by their RMS over `frames` frames (taken as 1 below 2):
        0 for a mono or silent pair, 1 for a pair in opposite phase; 0 when both RMS values
        together are not above 1e-9. Non-finite sums give NaN. */
    double width (std::uint64_t frames) const noexcept
    {
        const double n = frames < 2 ? 1.0 : static_cast<double> (frames);
        const double m = std::sqrt (midSquares / n);
        const double s = std::sqrt (sideSquares / n);
        if (m + s <= 1e-9)
            return 0.0;
        return s / (m + s);
    }
};
} // namespace vantrel::session
