#include "brimvale/store/IoJobs.h"
#include "brimvale/store/ProjectStore.h"
#include "brimvale/store/Sqlite.h"

#include "StoreProject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tamblet::brimvale;
using namespace storetest;

namespace
{
/** What the store told, in order, from whichever thread. */
struct Told
{
    std::mutex lock;
    std::vector<StoreDelay> delays;

    std::function<void (const StoreDelay&)> listener()
    {
        return [this] (const StoreDelay& delay) {
            const std::lock_guard<std::mutex> held (lock);
            delays.push_back (delay);
        };
    }

    /** Waits up to ten seconds for a delay of the kind; absent when none came. */
    std::optional<StoreDelay> waitFor (StoreDelay::Kind kind)
    {
        for (int tries = 0; tries < 1000; ++tries)
        {
            {
                const std::lock_guard<std::mutex> held (lock);
                for (const StoreDelay& delay : delays)
                    if (delay.kind == kind)
                        return delay;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return std::nullopt;
    }
};

std::shared_ptr<ProjectStore> openShared (const Project& project)
{
    juce::String error;
    std::shared_ptr<ProjectStore> store = ProjectStore::open (project.folder, project.source, error);
    EXPECT_NE (store, nullptr) << error;
    return store;
}

Desk::Master masterOf (const Project& project, std::int32_t number, const std::string& name)
{
    Desk::Master master;
    master.number = number;
    master.targetKey = "spotify";
    master.targetName = name;
    master.file = project.folder.getChildFile ("#" + juce::String (number) + " Song (" + juce::String (name) + ").wav");
    Project::write (master.file, "RIFF master " + std::to_string (number));
    master.settled = true;
    master.damageGrade = 4;
    return master;
}

/** A project whose store retries its waiting writes on file jobs of its own. */
struct Retrying
{
    explicit Retrying (std::int32_t patienceMs)
    {
        project.store.reset();
        store = openShared (project);
        if (store != nullptr)
            store->retryOn ([this] (std::function<void()> job) { jobs.post (std::move (job)); }, told.listener(), patienceMs);
    }

    Project project;
    std::shared_ptr<ProjectStore> store;
    IoJobs jobs;
    Told told;
};

/** Another program's connection holding the file's write lock until it goes. */
struct HeldLock
{
    explicit HeldLock (const Project& project) : connection (project.second())
    {
        sqlite::execScript (connection.get(), "BEGIN IMMEDIATE");
    }
    void release()
    {
        if (connection != nullptr)
            sqlite::execScript (connection.get(), "COMMIT");
        connection.reset();
    }
    ~HeldLock() { release(); }

    sqlite::Connection connection;
};
} // namespace

// Writes that meet another program's lock wait on the file jobs' thread, in the order they were
// asked, while the caller goes on: held past the patience the listener hears which masters
// wait, and once the lock goes every write is in, as the sqlite3 program reads the file.
TEST (StoreBusy, WritesWaitForAHeldLockAndLandInOrder)
{
    Retrying retrying (300);
    const Project& project = retrying.project;
    const std::shared_ptr<ProjectStore>& store = retrying.store;
    Told& told = retrying.told;
    ASSERT_NE (store, nullptr);

    HeldLock other (project);
    store->put (masterOf (project, 1, "Spotify"));
    store->put (masterOf (project, 2, "Tidal"));
    store->forget (1);
    store->put (masterOf (project, 3, "CD"));
    store->putWishes ({ "cd" });

    const std::optional<StoreDelay> waiting = told.waitFor (StoreDelay::Kind::waiting);
    ASSERT_TRUE (waiting.has_value());
    EXPECT_EQ (waiting->masters, (std::vector<std::int32_t> { 1, 2, 3 }));
    EXPECT_TRUE (waiting->project);
    EXPECT_EQ (integerOf (project.second().get(), "SELECT count(*) FROM masters"), 0);

    other.release();
    ASSERT_TRUE (told.waitFor (StoreDelay::Kind::caughtUp).has_value());
    if (sqliteProgram())
    {
        EXPECT_EQ (sqliteSays (project.database(), "SELECT group_concat (number) FROM masters; SELECT target_key FROM wishes"),
                   "2,3\ncd\n");
    }
    EXPECT_EQ (store->wishes(), std::vector<std::string> { "cd" });
}

// Leaving the project while the lock is still held gives the waiting writes up, names them, and
// leaves the file as the other program has it; without a retrying thread a busy write is given
// up at once and told.
TEST (StoreBusy, LeavingWhileHeldNamesWhatIsGivenUp)
{
    Retrying retrying (60000);
    const Project& project = retrying.project;
    const std::shared_ptr<ProjectStore>& store = retrying.store;
    Told& told = retrying.told;
    ASSERT_NE (store, nullptr);

    HeldLock other (project);
    store->put (masterOf (project, 4, "Club"));
    store->putLook (masterOf (project, 4, "Club"));
    store->putMeasured (4, tamblet::Measured(), FileStamp());
    const StoreDelay lost = store->leave (200);
    EXPECT_EQ (lost.kind, StoreDelay::Kind::lost);
    EXPECT_EQ (lost.masters, std::vector<std::int32_t> { 4 });
    EXPECT_FALSE (lost.project);
    other.release();
    retrying.jobs.stop (5000);
    EXPECT_EQ (integerOf (project.second().get(), "SELECT count(*) FROM masters"), 0);

    // Left, the store waits for nothing any more.
    HeldLock again (project);
    store->put (masterOf (project, 5, "Vinyl"));
    const std::optional<StoreDelay> given = told.waitFor (StoreDelay::Kind::lost);
    ASSERT_TRUE (given.has_value());
    EXPECT_EQ (given->masters, std::vector<std::int32_t> { 5 });
}

// A project whose file another program holds still opens once it is of this version: it reads as
// it is, and its record of the opening lands when the lock goes. One that would have to be made
// or migrated is refused as busy, untouched.
TEST (StoreBusy, AHeldFileOpensAndRecordsTheOpeningLater)
{
    Project project;
    project.store->putWishes ({ "tidal" });
    project.store.reset();
    const std::int64_t before = integerOf (project.second().get(), "SELECT opened_ms FROM project");

    HeldLock other (project);
    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    juce::String error;
    StoreRefusal refusal = StoreRefusal::none;
    std::shared_ptr<ProjectStore> store = ProjectStore::open (project.folder, project.source, error, refusal);
    ASSERT_NE (store, nullptr) << error;
    EXPECT_EQ (store->wishes(), std::vector<std::string> { "tidal" });
    IoJobs jobs;
    Told told;
    store->retryOn ([&jobs] (std::function<void()> job) { jobs.post (std::move (job)); }, told.listener(), 60000);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (integerOf (project.second().get(), "SELECT opened_ms FROM project"), before);
    other.release();
    for (int tries = 0; tries < 500 && integerOf (project.second().get(), "SELECT opened_ms FROM project") == before; ++tries)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_GT (integerOf (project.second().get(), "SELECT opened_ms FROM project"), before);
    store.reset();

    sqlite::execScript (project.second().get(), "PRAGMA user_version = 15");
    const std::string bytes = bytesOf (project.database());
    HeldLock held (project);
    EXPECT_EQ (ProjectStore::open (project.folder, project.source, error, refusal), nullptr);
    EXPECT_EQ (refusal, StoreRefusal::busy) << error;
    EXPECT_EQ (bytesOf (project.database()), bytes);
}

// The masters whose files went are dropped on the retrying thread, not on the caller's: the read
// answers at once, and the rows go when the thread runs.
TEST (StoreBusy, VanishedMastersAreDroppedOnTheRetryingThread)
{
    Project project;
    project.store.reset();
    const std::shared_ptr<ProjectStore> store = openShared (project);
    ASSERT_NE (store, nullptr);
    std::vector<std::function<void()>> posted;
    store->retryOn ([&posted] (std::function<void()> job) { posted.push_back (std::move (job)); }, nullptr);
    for (std::int32_t number = 1; number <= 3; ++number)
        store->put (masterOf (project, number, "Dense"));
    ASSERT_TRUE (project.folder.getChildFile ("#1 Song (Dense).wav").deleteFile());
    ASSERT_TRUE (project.folder.getChildFile ("#3 Song (Dense).wav").deleteFile());

    EXPECT_EQ (store->masters (project.folder).size(), 1u);
    EXPECT_EQ (integerOf (project.second().get(), "SELECT count(*) FROM masters"), 3);
    ASSERT_EQ (posted.size(), 1u);
    posted.front()();
    EXPECT_EQ (integerOf (project.second().get(), "SELECT group_concat (number) FROM masters"), 2);
}
