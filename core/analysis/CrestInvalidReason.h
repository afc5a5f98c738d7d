#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Why the crest item's rows may not be read; the number is the item's reading "invalidReason". */
enum class CrestInvalidReason : std::int32_t
{
    none = 0,        ///< the rows may be read
    noBlocks = 1,    ///< the analyser was not prepared or measured no whole block
    nonFinite = 2    ///< non-finite or overflowed samples reached it
};
} // namespace vantrel::session
