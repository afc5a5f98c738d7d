#include "core/jobs/MachineMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
    const std::uint64_t besideLater = sessionMemoryLimit (gigabyte, gigabyte);
    const std::uint64_t besideAll = sessionMemoryLimit (underLimit + 1);
    ::setrlimit (RLIMIT_AS, &before);
    ASSERT_TRUE (lowered);
    EXPECT_EQ (underLimit, std::min<std::uint64_t> (free, limited.rlim_cur));
    EXPECT_EQ (beside, underLimit - gigabyte);
    // What a job will hold later comes off the room as well.
    EXPECT_EQ (besideLater, underLimit - 2 * gigabyte);
    EXPECT_EQ (besideAll, 0u);

    EXPECT_EQ (sampleBytes ({ std::vector<float> (10), std::vector<float> (10) }), 80u);
}

// A master's planar samples become one vector per channel without being resident twice: the
// pages already copied go back to the system as the copy goes on.
TEST (MachineMemory, PlanarSamplesAreTakenIntoChannelsWithoutBeingResidentTwice)
{
    const auto peakBytes = [] {
        rusage usage {};
        ::getrusage (RUSAGE_SELF, &usage);
        return static_cast<double> (usage.ru_maxrss) * 1024.0;
    };
    constexpr std::uint64_t frames = 24 * 1024 * 1024 + 12345;
    std::unique_ptr<float[]> planar (new float[2 * frames]);
    for (std::uint64_t i = 0; i < 2 * frames; ++i)
        planar[i] = static_cast<float> (i % 1000003) * (i < frames ? 1.0f : -1.0f);
    const double before = peakBytes();

    const std::vector<std::vector<float>> channels = takePlanarChannels (planar, 2, frames);
    const double grown = peakBytes() - before;
    EXPECT_EQ (planar, nullptr);
    ASSERT_EQ (channels.size(), 2u);
    ASSERT_EQ (channels[0].size(), frames);
    ASSERT_EQ (channels[1].size(), frames);
    for (std::uint64_t i = 0; i < frames; i += 4099)
    {
        ASSERT_EQ (channels[0][i], static_cast<float> (i % 1000003)) << i;
        ASSERT_EQ (channels[1][i], -static_cast<float> ((frames + i) % 1000003)) << i;
    }
    EXPECT_EQ (channels[1].back(), -static_cast<float> ((2 * frames - 1) % 1000003));
    // Held twice whole, the peak would have grown by the samples' size.
    EXPECT_LT (grown, 0.25 * static_cast<double> (2 * frames * sizeof (float)));

    std::unique_ptr<float[]> none;
    EXPECT_TRUE (takePlanarChannels (none, 2, frames).empty());
}
