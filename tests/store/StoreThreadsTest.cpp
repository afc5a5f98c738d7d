#include "brimvale/store/ProjectStore.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace tamblet::brimvale;

// The message thread and the two file-job threads call one store at once, while the recent list
// reads the project's header on its own connection: every call is served whole, and the last
// writes of each thread are what the store holds afterwards.
TEST (StoreThreads, ThreeThreadsShareOneStore)
{
    testsignals::TempFolder temp;
    const juce::File folder (temp.path.string());
    juce::String error;
    const std::shared_ptr<ProjectStore> store = ProjectStore::open (folder, juce::File ("/music/Song.wav"), error);
    ASSERT_NE (store, nullptr) << error;

    constexpr int rounds = 60;
    std::thread wishes ([&] {
        for (int round = 0; round < rounds; ++round)
        {
            store->putWishes ({ "spotify", "key" + std::to_string (round) });
            EXPECT_EQ (store->wishes().value_or (std::vector<std::string>()).size(), 2u);
        }
    });
    std::thread view ([&] {
        for (int round = 0; round < rounds; ++round)
        {
            ProjectStore::View flags;
            flags.leastHeight = 60 + round;
            store->putView (flags);
            store->putPlace ({ round, 1.0, 0.0, 1.0 });
            EXPECT_GE (store->view().leastHeight, 60);
        }
    });
    std::thread header ([&] {
        for (int round = 0; round < rounds; ++round)
        {
            store->putCharacter (round % 2 == 1);
            const auto read = readProjectHeader (folder);
            ASSERT_TRUE (read.has_value());
            EXPECT_EQ (read->source, "/music/Song.wav");
        }
    });
    wishes.join();
    view.join();
    header.join();

    EXPECT_EQ (store->wishes(), (std::vector<std::string> { "spotify", "key" + std::to_string (rounds - 1) }));
    EXPECT_EQ (store->view().leastHeight, 60 + rounds - 1);
    EXPECT_EQ (store->place().activeMaster, rounds - 1);
    EXPECT_TRUE (store->character());
}
