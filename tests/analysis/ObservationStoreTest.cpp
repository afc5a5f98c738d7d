/*
 * Checks the store that collects named readings and number arrays, and the lookup that reads them
 * back through an analysis item. Recording adds a reading to the end of a list, with its name
 * copied and an optional index put behind it; the lookup takes the first reading with the whole
 * name and succeeds only if that one is valid and the item is done. Arrays are cut one after
 * another from a pool that the caller supplies.
 */
#include "core/analysis/AnalysisItem.h"
#include "core/analysis/ObservationStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

using namespace vantrel::session;

namespace
{
// The item takes the reading count as it is at this moment, so it has to be made after the last
// reading is recorded.
AnalysisItem itemOver (const ObservationStore& store, ItemState state = ItemState::done)
{
    AnalysisItem item;
    item.state = state;
    item.readings = store.readings;
    item.readingCount = store.count;
    return item;
}

bool found (const AnalysisItem& item, std::string_view name, double& value)
{
    return findReading (&item, name, value);
}
} // namespace

// A name may have 60 characters, and an index of one digit adds three, as in [9], which makes 63.
// An index of -1 adds nothing. A name or index beyond that is dropped without a reading, so the
// count stays at 3.
TEST (ObservationStore, NamesTakeTheirIndexSuffixInTheStoresOwnPool)
{
    auto store = std::make_unique<ObservationStore>();
    std::string name = "dcOffset";
    recordObservation (*store, name, 0.5, 1, MeasureReason::none, 0);
    // Overwrites the caller's string after recording; the reading has to keep its own text.
    name.assign ("overwritten");
    recordObservation (*store, "peak", 1.0, -1, MeasureReason::none, 3);
    const std::string longest (60, 'n');
    recordObservation (*store, longest, 2.0, 9, MeasureReason::none, 0);
    recordObservation (*store, std::string (61, 'n'), 2.0, -1, MeasureReason::none, 0);  // too long: not recorded
    recordObservation (*store, "x", 2.0, 10, MeasureReason::none, 0);                    // no such index

    ASSERT_EQ (store->count, 3u);
    EXPECT_EQ (store->readings[0].name, "dcOffset[1]");
    EXPECT_EQ (store->readings[1].name, "peak");
    EXPECT_EQ (store->readings[1].detail, 3);
    EXPECT_EQ (store->readings[2].name.size(), 63u);
    EXPECT_EQ (store->readings[2].name.substr (60), "[9]");
    // Looks one past the count: the two refused calls must not have touched the next slot.
    EXPECT_EQ (store->readings[3].reason, MeasureReason::pending); // a fresh reading is pending
}

TEST (ObservationStore, TheFirstReadingOfANameDecides)
{
    auto store = std::make_unique<ObservationStore>();
    recordObservation (*store, "quiet", 0.0, -1, MeasureReason::noSignal, 0);
    recordObservation (*store, "quiet", -40.0, -1, MeasureReason::none, 0);
    // An infinite value makes the reading invalid even though its reason is none.
    recordObservation (*store, "huge", std::numeric_limits<double>::infinity(), -1, MeasureReason::none, 0);
    // Index 0 is a real index and gives level[0]; only -1 leaves the name as it is.
    recordObservation (*store, "level", -12.5, 0, MeasureReason::none, 0);
    recordObservation (*store, "level", -3.0, -1, MeasureReason::none, 0);

    EXPECT_EQ (store->readings[0].valid, 0);
    const AnalysisItem item = itemOver (*store);
    double v = 0.0;
    EXPECT_FALSE (found (item, "quiet", v)) << "a later valid reading of the same name is never seen";
    EXPECT_FALSE (found (item, "huge", v));
    EXPECT_FALSE (found (item, "missing", v));
    ASSERT_TRUE (found (item, "level[0]", v));
    EXPECT_EQ (v, -12.5);
    ASSERT_TRUE (found (item, "level", v)) << "names are compared whole: level is not level[0]";
    EXPECT_EQ (v, -3.0);

    // The same valid reading is hidden as long as the item is in any of these states.
    for (ItemState state : { ItemState::pending, ItemState::notRun, ItemState::stopped })
    {
        const AnalysisItem unfinished = itemOver (*store, state);
        EXPECT_FALSE (found (unfinished, "level", v)) << int (state);
    }
    EXPECT_FALSE (findReading (nullptr, "level", v));
}

// An array takes the product of its first and third number from the pool: 2 × 3 = 6, then 4 × 1 =
// 4, which uses up all ten. The next one asks for two more and is refused.
TEST (ObservationStore, ArraysTakeAdjacentNumbersFromThePool)
{
    auto store = std::make_unique<ObservationStore>();
    double pool[10] {};
    store->pool = pool;
    store->poolCapacity = 10;
    const std::uint64_t axis[4] { 480, 48000, 0, 0 };

    double* first = recordArray (*store, "blocks", 2, 3, 3, 1, axis);
    double* empty = recordArray (*store, "none", 1, 0, 0, 1, axis);
    // Starts right behind the first array, because the empty one between them took nothing.
    double* second = recordArray (*store, "bands", 4, 5, 1, 0, axis);
    double* tooMany = recordArray (*store, "more", 1, 2, 2, 1, axis);

    EXPECT_EQ (first, pool);
    EXPECT_EQ (empty, nullptr);
    EXPECT_EQ (second, pool + 6);
    EXPECT_EQ (tooMany, nullptr);
    // The empty array is recorded although it returned null, the refused one is not. A null
    // pointer alone therefore does not tell the two apart; the array count does.
    ASSERT_EQ (store->arrayCount, 3u);
    EXPECT_EQ (store->poolUsed, 10u);
    EXPECT_EQ (store->arrays[1].count, 0u);
    EXPECT_EQ (store->arrays[2].count, 4u);
    EXPECT_EQ (store->arrays[2].total, 5u);
    EXPECT_EQ (store->arrays[0].axis[1], 48000u);
}
