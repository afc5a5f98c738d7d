#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The loudness traces of a master's output as its run record keeps them: one short-term value
    (and, when present, one momentary value) per trace hop, in LUFS. The arrays belong to the run
    record. */
struct LoudnessTraceSet
{
    const double* shortTerm = nullptr;
    const double* momentary = nullptr;   ///< null when the run keeps no momentary trace
    std::uint64_t count = 0;             ///< values in each array
    std::int32_t hopFrames = 0;
};
} // namespace vantrel::session
