#pragma once

namespace vantrel::session
{
/** The one-pole coefficient exp (-1 / (rate x ms / 1000)) of a time constant, as a float below
    1: 0 for a time or rate that is not finite and above 0 and for a coefficient below 1e-15, and
    the largest float below 1 where the coefficient rounds up to 1. */
float smoothingCoefficient (double rate, double ms) noexcept;
} // namespace vantrel::session
