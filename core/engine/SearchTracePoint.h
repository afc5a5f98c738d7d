#pragma once

#include <cstdint>

namespace vantrel::session
{
/** One point of a reduction trace as the gain search accumulates it; its samples are
    `endCount - startCount`. */
struct SearchTracePoint
{
    double maximum = 0.0;
    double sum = 0.0;
    std::uint64_t endCount = 0;
    std::uint64_t startCount = 0;
    double minimum = 0.0;
};
} // namespace vantrel::session
