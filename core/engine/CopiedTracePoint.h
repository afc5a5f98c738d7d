#pragma once

#include <cstdint>

namespace vantrel::session
{
/** One point of a reduction trace copied out of the gain search for display: its sum turned into
    a mean. Its samples are `endCount - startCount`. */
struct CopiedTracePoint
{
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    std::uint64_t endCount = 0;
    std::uint64_t startCount = 0;
};
} // namespace vantrel::session
