#include "cli/ConsolePrinter.h"
#include "cli/MasterBatch.h"
#include "cli/SharedMasterPool.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace tamblet;

// Two files for three targets on the job layer's pool of four workers: the workers report to the
// boards and the printer while the batch's thread waits and its stop callback reads the board's
// fraction; every job writes its master (under ThreadSanitizer too).
TEST (MasterBatchThreads, TwoFilesForThreeTargetsOnFourWorkers)
{
    testsignals::TempFolder folder;
    const std::string song = folder.file ("song.wav");
    const std::string mix = folder.file ("mix.wav");
    testsignals::writePcmWav (song, 48000, testsignals::sine (48000.0, 2, 2.0, 330.0, -24.0));
    testsignals::writePcmWav (mix, 48000, testsignals::sine (48000.0, 2, 1.5, 550.0, -24.0));

    cli::MasterOptions options;
    options.files = { song, mix };
    options.targets = { "cd", "spotify", "lp" };
    options.workers = 4;
    cli::MasterBatch batch (std::move (options), &cli::makeSharedMasterPool);
    std::FILE* nowhere = std::fopen ("/dev/null", "w");
    ASSERT_NE (nowhere, nullptr);
    cli::ConsolePrinter printer (batch.labels(), nowhere);
    double highest = 0.0;
    const auto results = batch.run (&printer,
                                    [&] (const cli::MasterBoard& board)
                                    {
                                        highest = std::max (highest, batch.progress (board));
                                        return false;
                                    });
    std::fclose (nowhere);

    ASSERT_EQ (results.size(), 6u);
    for (const auto& result : results)
    {
        EXPECT_EQ (result.failure, "") << result.name;
        EXPECT_TRUE (std::filesystem::exists (result.file)) << result.name;
    }
    EXPECT_LE (highest, 1.0);
}
