/*
 * Checks the grouped target lists of both editions, the values each row carries, the hidden-target
 * rule, the lookups and the conversion of stored keys. keysOf and headingsOf flatten groups into
 * plain string lists, so that content and order are compared in one step, while rowOf fetches a
 * single row for a closer look. The tests hold references returned by targetGroups and compare
 * their addresses, so they rely on each edition being one shared object that stays in place
 * between calls.
 */
#include "brimvale/shared/TargetGroups.h"

#include "core/jobs/TargetKeys.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace tamblet::brimvale;

namespace
{
// Goes group by group and row by row, so the result keeps the listing order; a key standing in two
// groups would appear twice.
std::vector<std::string> keysOf (const std::vector<TargetGroup>& groups)
{
    std::vector<std::string> keys;
    for (const TargetGroup& g : groups)
        for (const TargetRow& r : g.rows)
            keys.push_back (r.key);
    return keys;
}

// An untitled group gives an empty string rather than being left out, so a position here is also
// the group's index.
std::vector<std::string> headingsOf (const std::vector<TargetGroup>& groups)
{
    std::vector<std::string> headings;
    for (const TargetGroup& g : groups)
        headings.push_back (g.key);
    return headings;
}

// Looks through main before more and returns the first match. The reference points into the groups
// passed in, which must outlive it. A missing key throws, which ends the calling test as a
// failure.
const TargetRow& rowOf (const TargetGroups& groups, std::string_view key)
{
    for (const auto* list : { &groups.main, &groups.more })
        for (const TargetGroup& g : *list)
            for (const TargetRow& r : g.rows)
                if (r.key == key)
                    return r;
    throw std::runtime_error ("no row " + std::string (key));
}
} // namespace

TEST (TargetGroups, EditionOneOffersTheTwentyOneKeysInListingOrder)
{
    const TargetGroups& groups = targetGroups (1);
    EXPECT_EQ (headingsOf (groups.main), (std::vector<std::string> { "groupForStreaming", "groupRelease", "" }));
    EXPECT_EQ (headingsOf (groups.more), (std::vector<std::string> { "groupStandards", "groupServices" }));

    std::vector<std::string> all = keysOf (groups.main);
    for (const std::string& key : keysOf (groups.more))
        all.push_back (key);
    // The first line is the main list, the next two are the five standards and nine services of
    // the further list: 7 + 5 + 9 = 21. The comparison goes by position, so a key in the wrong
    // place fails too.
    const std::vector<std::string> offered = {
        "curve4Clean", "curve4Dense", "curve4Extreme", "lp", "cd", "club", "own",
        "td1008", "ebu", "atsc", "arib", "op59",
        "allStreaming", "spotify", "spotifyLoud", "appleMusic", "youtube", "amazon", "tidal", "deezer", "soundcloud",
    };
    EXPECT_EQ (all, offered);

    EXPECT_TRUE (groups.main[0].warm);
    EXPECT_FALSE (groups.main[0].own);
    EXPECT_TRUE (groups.main[2].own);
    EXPECT_FALSE (groups.main[2].warm);
}

TEST (TargetGroups, EditionZeroHasFourGroupsWithTheStandardsInTheMainList)
{
    const TargetGroups& groups = targetGroups (0);
    EXPECT_EQ (headingsOf (groups.main), (std::vector<std::string> { "groupForStreaming", "groupRelease", "groupStandards", "" }));
    EXPECT_TRUE (groups.more.empty());
    // The braces make a one-group list, so the helper reads the standards alone.
    EXPECT_EQ (keysOf ({ groups.main[2] }), (std::vector<std::string> { "td1008", "ebu", "atsc", "arib", "op59" }));
    // Any edition but 1 is Edition 0.
    EXPECT_EQ (&targetGroups (7), &groups);
}

TEST (TargetGroups, RowsCarryWhatAPickerPrints)
{
    const auto& catalogue = vantrel::session::TargetCatalogue::instance();
    const TargetGroups& groups = targetGroups (1);
    for (std::string_view key : vantrel::session::curve4ModeKeys)
    {
        const TargetRow& row = rowOf (groups, key);
        EXPECT_FALSE (row.lufs.has_value()) << key;
        EXPECT_TRUE (row.automatic) << key;
        EXPECT_EQ (row.upTo, catalogue.curve4Value (key)) << key;
        EXPECT_TRUE (row.upTo.has_value()) << key;
    }
    const TargetRow& lp = rowOf (groups, "lp");
    EXPECT_EQ (lp.name, "Vinyl (LP)");
    // An empty optional never equals a number, so this line also proves that the value is present.
    EXPECT_EQ (lp.lufs, -14.0);
    EXPECT_EQ (lp.dbtp, -3.0);
    EXPECT_FALSE (lp.automatic);
    EXPECT_FALSE (lp.upTo.has_value());
    EXPECT_TRUE (lp.note.empty());
    const TargetRow& spotify = rowOf (groups, "spotify");
    EXPECT_EQ (spotify.name, "Spotify");
    EXPECT_TRUE (spotify.lufs.has_value());
}

TEST (TargetGroups, HiddenTargetsAreTheRetiredAndAutomaticModes)
{
    // Not hidden does not mean offered: cdDynamic is expected to be visible here, yet it is not
    // among the 21 keys of Edition 1.
    const struct
    {
        const char* key;
        bool hidden;
    } cases[] = {
        { "maxDense", true }, { "maxNuke", true }, { "curveClean", true }, { "curveNuke", true },
        { "curve4Clean", false }, { "curve4Extreme", false }, { "spotify", false }, { "lp", false },
        { "own", false }, { "ebu", false }, { "cdDynamic", false },
    };
    const auto& entries = vantrel::session::allTargets();
    for (const auto& c : cases)
    {
        const auto it = std::find_if (entries.begin(), entries.end(), [&] (const auto& e) { return e.key == c.key; });
        // Has to stop the test, because the next line dereferences the iterator.
        ASSERT_NE (it, entries.end()) << c.key;
        EXPECT_EQ (isHiddenTarget (*it), c.hidden) << c.key;
    }
    // Made by hand with nothing but its key set, so the rule has to recognise this mode by the key
    // alone.
    vantrel::session::CatalogueEntry nuke;
    nuke.key = "curve4Nuke";
    EXPECT_TRUE (isHiddenTarget (nuke));
}

TEST (TargetGroups, LookupsOverTheGroups)
{
    EXPECT_TRUE (inTargetGroups (targetGroups (0), "own"));
    EXPECT_FALSE (inTargetGroups (targetGroups (0), "spotify"));
    // True for a key that Edition 1 adds, not for each key it offers: td1008 is in the lists of
    // both editions and gives false, while spotify is missing from Edition 0 and gives true.
    EXPECT_TRUE (isEditionOneTarget ("spotify"));
    EXPECT_FALSE (isEditionOneTarget ("lp"));
    EXPECT_FALSE (isEditionOneTarget ("td1008"));
    EXPECT_FALSE (isEditionOneTarget ("maxDense"));
    // The answer follows the listing order, not the order of the wishes, and drops a key that no
    // group holds.
    EXPECT_EQ (wishedTargetKeys (targetGroups (1), { "spotify", "cd", "curve4Dense", "unknown" }),
               (std::vector<std::string> { "curve4Dense", "cd", "spotify" }));
}

TEST (TargetGroups, StoredWishesKeepTodaysKeys)
{
    // Old mode keys become current ones and duplicates collapse: maxDense and curveDense leave a
    // single curve4Dense. The fallback depends on the rest of the list: tunecore alone gives
    // curve4Dense, but beside club it adds nothing. An empty list stays empty.
    const struct
    {
        std::vector<std::string> stored;
        std::vector<std::string> kept;
    } cases[] = {
        { { "maxDense", "curveDense", "lp" }, { "curve4Dense", "lp" } },
        { { "tunecore" }, { "curve4Dense" } },
        { { "bandcamp" }, {} },
        { {}, {} },
        { { "tunecore", "club" }, { "club" } },
        { { "maxNuke", "curve4Nuke", "curveExtreme", "cdDynamic", "cd" }, { "curve4Extreme", "cd" } },
        { { "maxClean", "spotify", "spotify" }, { "curve4Clean", "spotify" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keepKnownTargets (c.stored), c.kept);
}

TEST (TargetGroups, EightThreadsAtOnceBuildEachEditionOnce)
{
    constexpr int threads = 8;
    // Holds each worker until all eight have arrived, so that their calls overlap.
    std::latch start (threads);
    // Sized before the threads start; each worker writes its own element, so no lock is needed.
    std::vector<const TargetGroups*> one (threads), zero (threads);
    {
        // The block's end destroys the jthreads, which joins them, so every pointer is written
        // before the comparisons read it.
        std::vector<std::jthread> workers;
        // The index is captured by value, because the loop goes on changing it while workers run.
        for (int i = 0; i < threads; ++i)
            workers.emplace_back ([&, i] {
                start.arrive_and_wait();
                one[static_cast<std::size_t> (i)] = &targetGroups (1);
                zero[static_cast<std::size_t> (i)] = &targetGroups (0);
            });
    }
    for (int i = 0; i < threads; ++i)
    {
        EXPECT_EQ (one[static_cast<std::size_t> (i)], one[0]);
        EXPECT_EQ (zero[static_cast<std::size_t> (i)], zero[0]);
    }
    EXPECT_EQ (keysOf (one[0]->main).size(), 7u);
}
