#include "core/jobs/MachineMemory.h"

#include "core/session/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tamblet::brimvale
{
namespace
{
// A session's own default: no limit known.
const std::uint64_t unknown = vantrel::session::SessionLimits {}.memoryLimitBytes;

// What the allocator may keep mapped of memory already freed, and the thread arenas still to come,
// beside what the process maps when a session is sized.
constexpr std::uint64_t allocatorSlack = std::uint64_t { 64 } << 20;

// The pieces a planar block is copied out in: small beside a master, large beside a page.
constexpr std::uint64_t takeFrames = std::uint64_t { 1 } << 20;

/** Gives the whole pages within `bytes` from `from` back to the system: what they held is read
    no more, and their memory is the system's again while the block stays allocated. */
void releasePages (const float* from, std::uint64_t bytes) noexcept
{
    static const auto page = static_cast<std::uintptr_t> (::sysconf (_SC_PAGESIZE));
    if (page == 0 || page > (std::uintptr_t { 1 } << 30))
        return;
    const auto start = reinterpret_cast<std::uintptr_t> (from);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    if (end > first)
        ::madvise (reinterpret_cast<void*> (first), end - first, MADV_DONTNEED);
}

std::uint64_t limitOf (int resource) noexcept
{
    rlimit r {};
    if (::getrlimit (resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return unknown;
    return static_cast<std::uint64_t> (r.rlim_cur);
}

/** What the process maps now, in bytes: its whole address space and its data (the data and stack
    segments), as /proc/self/statm counts them. False when that cannot be read. */
bool mappedBytes (std::uint64_t& mapped, std::uint64_t& data) noexcept
{
    std::FILE* file = std::fopen ("/proc/self/statm", "r");
    if (file == nullptr)
        return false;
    unsigned long long size = 0, resident = 0, shared = 0, text = 0, library = 0, dataPages = 0;
    const bool read = std::fscanf (file, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &library, &dataPages) == 6;
    std::fclose (file);
    const long page = ::sysconf (_SC_PAGE_SIZE);
    if (! read || page <= 0)
        return false;
    mapped = static_cast<std::uint64_t> (size) * static_cast<std::uint64_t> (page);
    data = static_cast<std::uint64_t> (dataPages) * static_cast<std::uint64_t> (page);
    return true;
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

std::uint64_t sessionMemoryLimit (std::uint64_t heldBytes, std::uint64_t laterBytes) noexcept
{
    const auto less = [] (std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };
    std::uint64_t room = less (less (machineMemoryBytes(), heldBytes), laterBytes);
    // A process limit counts all the process maps, not only what it holds for the session, and
    // the allocator keeps some of what was freed mapped.
    std::uint64_t mapped = 0;
    std::uint64_t data = 0;
    if (mappedBytes (mapped, data))
    {
        if (const std::uint64_t limit = limitOf (RLIMIT_AS); limit != unknown)
            room = std::min (room, less (less (limit, mapped + allocatorSlack), laterBytes));
        if (const std::uint64_t limit = limitOf (RLIMIT_DATA); limit != unknown)
            room = std::min (room, less (less (limit, data + allocatorSlack), laterBytes));
    }
    return room;
}

std::uint64_t sampleBytes (const std::vector<std::vector<float>>& channels) noexcept
{
    std::uint64_t bytes = 0;
    for (const std::vector<float>& channel : channels)
        bytes += static_cast<std::uint64_t> (channel.size()) * sizeof (float);
    return bytes;
}
std::uint64_t masterBytes (std::uint64_t sourceBytes, double sourceRate, double masterRate) noexcept
{
    if (! (masterRate > 0.0) || ! (sourceRate > 0.0) || masterRate == sourceRate)
        return sourceBytes;
    const double bytes = std::ceil (static_cast<double> (sourceBytes) * masterRate / sourceRate);
    return bytes < 1.8e19 ? static_cast<std::uint64_t> (bytes) : unknown;
}

std::vector<std::vector<float>> takePlanarChannels (std::unique_ptr<float[]>& planar, std::uint32_t channels,
                                                    std::uint64_t frames)
{
    std::vector<std::vector<float>> out;
    if (planar == nullptr || channels == 0)
        return out;
    out.resize (channels);
    // Reserved, not filled: a vector's pages become resident only as the copy reaches them, and
    // the copy allocates nothing more.
    for (std::vector<float>& channel : out)
        channel.reserve (frames);
    for (std::uint32_t c = 0; c < channels; ++c)
    {
        const float* from = planar.get() + static_cast<std::uint64_t> (c) * frames;
        for (std::uint64_t at = 0; at < frames; at += takeFrames)
        {
            const std::uint64_t n = std::min (takeFrames, frames - at);
            out[c].insert (out[c].end(), from + at, from + at + n);
            releasePages (from + at, n * sizeof (float));
        }
    }
    planar.reset();
    return out;
}
} // namespace tamblet::brimvale
