#pragma once

#include <cstdint>

namespace tamblet::brimvale
{
/** The product variant the desk is made for. The desktop program is Edition 0: it keeps the warm
    character and the lane places off and shows Edition 0's target groups. */
enum class Edition : std::int32_t
{
    zero = 0,
    one = 1
};
} // namespace tamblet::brimvale
