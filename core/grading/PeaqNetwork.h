#pragma once

#include "core/grading/WindowGrade.h"

namespace vantrel::session
{
/** The neural network of BS.1387's basic version: the eleven model output variables, in `Mov`
    order, scaled by the standard's ranges, through three hidden nodes to the distortion index
    (DI). A NaN variable gives a NaN index. */
double peaqNetwork (const double (&movs)[movCount]) noexcept;

/** The objective difference grade of a distortion index, −3.98 + 4.2 / (1 + e^(−DI)): increasing,
    from −3.98 (very annoying) towards 0.22, and −1.88 for a DI of 0. */
double objectiveDifferenceGrade (double distortionIndex) noexcept;
} // namespace vantrel::session
