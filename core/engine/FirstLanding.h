#pragma once

#include "core/engine/PassRecord.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** What a max-mode master keeps of its first landing when that stopped under the mode's floor
    and a second search brought the master up to the floor: the first landing's loudness for the
    master's notes, and the first search's passes, probe rows and work, which the master's pass
    count, pass records and progress count before the second search's own. */
struct FirstLanding
{
    /** The most probe rows a first landing hands on: a landing record holds twelve. */
    static constexpr std::uint32_t mostRecords = 12;

    std::uint8_t secondLanding = 0;    ///< a second landing ran
    double loudness = std::numeric_limits<double>::quiet_NaN(); ///< LUFS, where the first landing stopped
    std::uint64_t passes = 0;          ///< the passes the first search ran
    std::uint64_t work = 0;            ///< the first search's work counter
    std::uint32_t recordCount = 0;     ///< the first search's probe rows in `records`
    std::array<PassRecord, mostRecords> records {};
};
} // namespace vantrel::session
