#pragma once

#include <cmath>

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
};
} // namespace vantrel::session
