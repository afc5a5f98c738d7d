#include "core/jobs/MachineMemory.h"

#include "core/session/Session.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace tamblet::brimvale
{
namespace
{
// A session's own default: no limit known.
const std::uint64_t unknown = vantrel::session::SessionLimits {}.memoryLimitBytes;

std::uint64_t limitOf (int resource) noexcept
{
    rlimit r {};
    if (::getrlimit (resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return unknown;
    return static_cast<std::uint64_t> (r.rlim_cur);
}

/** The control group's memory limit (cgroup v2's memory.max), or unknown. */
std::uint64_t groupLimit() noexcept
{
    std::FILE* file = std::fopen ("/sys/fs/cgroup/memory.max", "r");
    if (file == nullptr)
        return unknown;
    unsigned long long bytes = 0;
    const bool read = std::fscanf (file, "%llu", &bytes) == 1;
    std::fclose (file);
    return read && bytes > 0 ? static_cast<std::uint64_t> (bytes) : unknown;
}
} // namespace

std::uint64_t machineMemoryBytes() noexcept
{
    const long pages = ::sysconf (_SC_PHYS_PAGES);
    const long pageBytes = ::sysconf (_SC_PAGE_SIZE);
    std::uint64_t most = pages > 0 && pageBytes > 0 ? static_cast<std::uint64_t> (pages) * static_cast<std::uint64_t> (pageBytes) : unknown;
    most = std::min ({ most, limitOf (RLIMIT_AS), limitOf (RLIMIT_DATA), groupLimit() });
    return std::min (most, unknown);
}

std::uint64_t sessionMemoryLimit (std::uint64_t heldBytes) noexcept
{
    const std::uint64_t most = machineMemoryBytes();
    return most > heldBytes ? most - heldBytes : 0;
}

std::uint64_t sampleBytes (const std::vector<std::vector<float>>& channels) noexcept
{
    std::uint64_t bytes = 0;
    for (const std::vector<float>& channel : channels)
        bytes += static_cast<std::uint64_t> (channel.size()) * sizeof (float);
    return bytes;
}
} // namespace tamblet::brimvale
