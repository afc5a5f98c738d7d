#include "core/jobs/MachineMemory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

using namespace tamblet::brimvale;

// The memory a session may take is the machine's, or less where the process is limited, less
// what the process already holds for it.
TEST (MachineMemory, IsThePhysicalMemoryOrTheProcessLimitLessWhatIsHeld)
{
    const auto physical = static_cast<std::uint64_t> (::sysconf (_SC_PHYS_PAGES)) * static_cast<std::uint64_t> (::sysconf (_SC_PAGE_SIZE));
    const std::uint64_t free = machineMemoryBytes();
    EXPECT_GT (free, 0u);
    EXPECT_LE (free, physical);

    rlimit before {};
    ASSERT_EQ (::getrlimit (RLIMIT_AS, &before), 0);
    rlimit limited = before;
    constexpr std::uint64_t gigabyte = 1000000000;
    // Under the machine's memory, but far over what this test process maps.
    limited.rlim_cur = std::min<rlim_t> (before.rlim_max, std::max<std::uint64_t> (free / 2, 4 * gigabyte));
    const bool lowered = ::setrlimit (RLIMIT_AS, &limited) == 0;
    const std::uint64_t underLimit = machineMemoryBytes();
    const std::uint64_t beside = sessionMemoryLimit (gigabyte);
    const std::uint64_t besideAll = sessionMemoryLimit (underLimit + 1);
    ::setrlimit (RLIMIT_AS, &before);
    ASSERT_TRUE (lowered);
    EXPECT_EQ (underLimit, std::min<std::uint64_t> (free, limited.rlim_cur));
    EXPECT_EQ (beside, underLimit - gigabyte);
    EXPECT_EQ (besideAll, 0u);

    EXPECT_EQ (sampleBytes ({ std::vector<float> (10), std::vector<float> (10) }), 80u);
}
