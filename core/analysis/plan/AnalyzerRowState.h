#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Where the row export of the current kind stands, and the crest blocks' programme sums. */
struct AnalyzerRowState
{
    std::uint64_t rowCursor = 0;     ///< the next row to write
    double crestSum = 0.0;           ///< the crest blocks' sample mean squares of at least 1e-7
    std::uint64_t crestCount = 0;    ///< how many blocks `crestSum` holds
};
} // namespace vantrel::session
