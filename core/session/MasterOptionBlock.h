#pragma once

#include "core/chain/OptionalNumber.h"

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** The master options a session hands every plan: the plan builder copies the block whole and
    reads it as the landing rules of the curve-3 modes, entry by entry in this order. No request
    changes it, so every session keeps these defaults; NaN marks a rule that is not set. */
struct MasterOptionBlock
{
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();

    double rule1 = unset;
    double rule2 = unset;
    double rule3 = unset;
    double rule4 = 1.0;
    double rule5 = 1.0;
    double rule6 = -14.0;
    double rule7 = 15.0;
    double rule8 = unset;
    OptionalByte rule9;               ///< absent
    double rule10 = unset;
    double rule11 = unset;
    std::int16_t rule12 = 1;
    std::uint8_t rule13 = 0;
    double rule14 = unset;
    double rule15 = 1.0;
    double rule16 = 1.0;
    double rule17 = unset;
    double rule18 = unset;
    std::uint8_t rule19 = 0;
    double rule20 = 2.0;
    std::uint8_t rule21 = 0;
    std::uint32_t rule22 = 0;
    double rule23 = 0.05;
    double rule24 = unset;
};
} // namespace vantrel::session
