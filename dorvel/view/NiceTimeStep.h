#pragma once

namespace tamblet::dorvel
{
/** The step in seconds of a time ruler: the first of 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15,
    30 min and 1 h whose ticks lie at least `minimumPixels` apart when `spanSeconds` fill
    `widthPixels`; 3600 when none does or the span or width is not positive. */
double niceTimeStep (double spanSeconds, double widthPixels, double minimumPixels) noexcept;
} // namespace tamblet::dorvel
