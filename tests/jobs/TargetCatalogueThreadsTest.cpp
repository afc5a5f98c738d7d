/*
 * Puts the catalogue singleton and the message language under concurrent use. One test lets eight
 * threads ask for the catalogue together and compares what each saw; the other has eight threads
 * read texts while the main thread keeps switching the language. A latch holds the workers back
 * until all have started, so that their calls overlap.
 */
#include "core/jobs/TargetCatalogue.h"
#include "core/messages/CoreTexts.h"
#include "core/messages/MessageLanguage.h"
#include "core/messages/MessageTexts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace vantrel::session;

// The process-wide values that worker threads read: these tests also run under ThreadSanitizer
// (tests/tsan), which reports any access to them that is not ordered.

TEST (TargetCatalogueThreads, EightThreadsAtOnceBuildOneCatalogue)
{
    constexpr int threads = 8;
    std::latch start (threads);
    // Each worker writes only the slot of its own index, in vectors sized beforehand, so the
    // writes need no lock.
    std::vector<const TargetCatalogue*> seen (threads, nullptr);
    std::vector<std::size_t> sizes (threads, 0);
    std::vector<std::string> names (threads);
    {
        // The threads join when this block ends, so the checks below read finished slots.
        std::vector<std::jthread> workers;
        for (int i = 0; i < threads; ++i)
            workers.emplace_back ([&, i] {
                start.arrive_and_wait();
                const TargetCatalogue& c = TargetCatalogue::instance();
                seen[static_cast<std::size_t> (i)] = &c;
                sizes[static_cast<std::size_t> (i)] = c.targets().size();
                names[static_cast<std::size_t> (i)] = c.entryFor ("curve4Dense")->name;
            });
    }
    for (int i = 0; i < threads; ++i)
    {
        EXPECT_EQ (seen[static_cast<std::size_t> (i)], &TargetCatalogue::instance()) << i;
        EXPECT_EQ (sizes[static_cast<std::size_t> (i)], 40u) << i;
        EXPECT_EQ (names[static_cast<std::size_t> (i)], "Dense") << i;
    }
}

TEST (TargetCatalogueThreads, TheLanguageAndTheProviderAreReadFromAnyThread)
{
    setTextProvider ([] (std::string_view language, std::string_view key) {
        return key == "failRefused" && language == "de" ? std::string ("abgelehnt ({0})") : std::string();
    });
    ASSERT_TRUE (setMessageLanguage ("en"));
    constexpr int threads = 8;
    // One more than the workers: the main thread arrives too, so its switching starts together
    // with their reads.
    std::latch start (threads + 1);
    std::atomic<int> unexpected { 0 };
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < threads; ++i)
            workers.emplace_back ([&] {
                start.arrive_and_wait();
                for (int n = 0; n < 200; ++n)
                {
                    const std::string text = coreText ("failRefused", { "7" });
                    // The language may have changed since the text was made, so each is checked on
                    // its own, never against the other.
                    const std::string_view language = messageLanguage();
                    if (text != "abgelehnt (7)" && text != "The session refused the command (code 7)")
                        ++unexpected;
                    if (language != "en" && language != "de")
                        ++unexpected;
                    if (formatNumber (-1.5, MessageUnit::db, 1).empty())
                        ++unexpected;
                }
            });
        start.arrive_and_wait();
        // The last turn, n = 199, sets "en" again.
        for (int n = 0; n < 200; ++n)
            setMessageLanguage (n % 2 == 0 ? "de" : "en");
    }
    EXPECT_EQ (unexpected.load(), 0);
    setMessageLanguage ("en");
    setTextProvider ({});
}
