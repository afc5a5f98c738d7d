/*
 * Works out the memory the master list would need with one more master in it.
 */
#include "core/session/MasterRecord.h"

#include "core/session/Session.h"

#include <algorithm>

namespace vantrel::session
{
std::uint64_t masterRecordBytes (std::uint64_t held, std::uint64_t capacity) noexcept
{
    constexpr std::uint64_t fixedBytes = 4096;
    // With 4 held of 4 this gives ten records plus the fixed part, and five runs are added below.
    // With 3 held of 4 it is the fixed part and four runs.
    const std::uint64_t records = held < capacity ? fixedBytes : sizeof (MasterRecord) * 2 * (held + 1) + fixedBytes;
    return records + sizeof (MasterRun) * std::max (capacity, held + 1);
}

std::uint64_t masterRecordBytes (const Session& session) noexcept
{
    return masterRecordBytes (session.masterCount, session.masterCapacity);
}
} // namespace vantrel::session
