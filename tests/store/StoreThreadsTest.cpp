#include "brimvale/store/IoJobs.h"
#include "brimvale/store/ProjectStore.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace tamblet::brimvale;

// The message thread and the two file-job threads call one store at once, while the recent list
// reads the project's header on its own connection: every call is served whole.
TEST (StoreThreads, TheFileJobsAndTheMessageThreadShareOneStore)
{
    testsignals::TempFolder temp;
    const juce::File folder (temp.path.string());
    juce::String error;
    const std::shared_ptr<ProjectStore> store = ProjectStore::open (folder, juce::File ("/music/Song.wav"), error);
    ASSERT_NE (store, nullptr) << error;

    constexpr int rounds = 60;
    std::atomic<int> done { 0 };
    {
        IoJobs jobs;
        for (int round = 0; round < rounds; ++round)
        {
            // Each job holds the store, as the master runner's jobs do.
            jobs.post ([store, round, &done] {
                store->putWishes ({ "spotify", "key" + std::to_string (round) });
                EXPECT_EQ (store->wishes().value_or (std::vector<std::string>()).size(), 2u);
                ++done;
            });
            jobs.post ([store, round, &done] {
                ProjectStore::View flags;
                flags.leastHeight = 60 + round;
                store->putView (flags);
                EXPECT_GE (store->view().leastHeight, 60);
                ++done;
            });
        }
        for (int round = 0; done.load() < 2 * rounds; ++round)
        {
            store->putPlace ({ round, 1.0, 0.0, 1.0 });
            const auto read = readProjectHeader (folder);
            ASSERT_TRUE (read.has_value());
            EXPECT_EQ (read->source, "/music/Song.wav");
        }
    }
    store->putCharacter (true);

    const auto wishes = store->wishes();
    ASSERT_TRUE (wishes.has_value());
    EXPECT_EQ (wishes->size(), 2u);
    EXPECT_GE (store->view().leastHeight, 60);
    EXPECT_TRUE (store->character());
}
