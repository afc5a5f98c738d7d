#include "core/engine/PointStore.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

namespace
{
/** Runs the preparation job in steps of `units`, counting the calls until it is ready. */
int prepareInSteps (PointStore& store, std::int32_t units)
{
    int calls = 0;
    while (! store.prepareStep (units) && calls < 10000)
        ++calls;
    return calls + 1;
}
} // namespace

TEST (PointStore, PreparationRemovesOldPointsThenGrowsToTheTargetInBoundedSteps)
{
    struct Case
    {
        int oldPoints;
        int target;
        std::int32_t units;
        int calls;              // units: old points + 1 reserve + target
    };
    const Case cases[] = {
        { 0, 0, 1, 2 },         // reserving takes the one unit, the empty growth the next call
        { 0, 10, 1024, 1 },
        { 3, 10, 1, 14 },
        { 5, 2048, 1024, 3 },   // 5 + 1 + 2048 = 2054 units
        { 2, 4, 0, 10000 + 1 }, // no units: never ready
    };

    for (const auto& c : cases)
    {
        PointStore store;
        store.points.assign (static_cast<std::size_t> (c.oldPoints), StoredPoint { 1, 2.0, 3, 0, 4 });
        store.begin (c.target);
        EXPECT_EQ (prepareInSteps (store, c.units), c.calls) << c.oldPoints << " " << c.target << " " << c.units;
        if (c.units > 0)
        {
            ASSERT_EQ (store.points.size(), static_cast<std::size_t> (c.target));
            EXPECT_EQ (store.job, PointStore::ready);
            EXPECT_EQ (store.unitsDone, c.oldPoints + 1 + c.target);
            for (const auto& p : store.points)
                EXPECT_EQ (p.counted + p.leftOut + p.firstFrame + p.lastFrame, 0);
        }
    }
}

TEST (PointStore, FinishingTurnsSumsIntoMeansAndKeepsTheTotals)
{
    struct Case
    {
        std::vector<StoredPoint> points;
        std::vector<double> means;
        std::int64_t counted;
        std::int64_t leftOut;
        bool valid;
    };
    const Case cases[] = {
        { { { 0, 6.0, 3, 0, 2 }, { 3, 4.0, 2, 0, 4 } }, { 2.0, 2.0 }, 5, 0, true },
        { { { 0, 6.0, 4, 1, 3 } }, { 2.0 }, 4, 1, false },      // any frame left out: not valid
        { { { 0, 9.0, 2, 2, 1 } }, { 0.0 }, 2, 2, false },      // all left out: the value 0
        { {}, {}, 0, 0, false },                                // nothing counted
    };

    for (const auto& c : cases)
    {
        PointStore store;
        store.points = c.points;
        int calls = 1;
        while (! store.finishStep (1))
            ++calls;
        EXPECT_EQ (calls, std::max<int> (1, static_cast<int> (c.points.size())));
        for (std::size_t i = 0; i < c.means.size(); ++i)
            EXPECT_DOUBLE_EQ (store.points[i].value, c.means[i]);
        EXPECT_EQ (store.totalCounted, c.counted);
        EXPECT_EQ (store.totalLeftOut, c.leftOut);
        EXPECT_EQ (store.valid != 0, c.valid);

        // Finishing again changes nothing.
        EXPECT_TRUE (store.finishStep (5));
        for (std::size_t i = 0; i < c.means.size(); ++i)
            EXPECT_DOUBLE_EQ (store.points[i].value, c.means[i]);
    }
}
