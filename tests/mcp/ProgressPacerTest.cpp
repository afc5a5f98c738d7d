/*
 * Runs a ProgressPacer on a clock that the test sets by hand and checks which offered fractions
 * reach the context as reports. A report needs a full second since the last one and a higher count
 * of thousandths.
 */
#include "mcp/ProgressPacer.h"
#include "RecordingContext.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamblet::mcp;

TEST (ProgressPacer, ReportsGrowingThousandthsAtMostOnceASecond)
{
    constexpr std::int64_t second = 1000000000;
    std::int64_t now = 5 * second;
    test::RecordingContext context;
    // The clock reads `now` by reference, so the loop moves time by assigning to it. The
    // constructor itself sends the first report, which starts the first second.
    ProgressPacer pacer (context, "Working", "Work: ", [&] { return now; });
    ASSERT_EQ (context.reports.size(), 1u);
    EXPECT_EQ (context.reports[0].done, 0);
    EXPECT_EQ (context.reports[0].total, 1000);
    EXPECT_EQ (context.reports[0].message, "Working");

    struct Offer { std::int64_t at; double fraction; const char* reported; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows build on each other: 0.4221 passes after 0.4219 because 422 is above 421, though
    // both read 42%.
    const Offer offers[] = {
        { 5 * second + second / 2, 0.3, nullptr },      // under a second after the start
        { 6 * second - 1, 0.4, nullptr },
        { 6 * second, 0.4219, "Work: 42%" },             // 421 thousandths
        { 8 * second, 0.4219, nullptr },                // not above the last
        { 8 * second, 0.3, nullptr },                   // falling
        { 8 * second, nan, nullptr },
        { 8 * second + 1, 0.4221, "Work: 42%" },         // 422 thousandths
        { 8 * second + 2, 2.0, nullptr },                // a second has not passed since
        { 9 * second + 1, 2.0, "Work: 100%" },           // clamped to 1
        { 20 * second, 1.0, nullptr },
    };
    std::size_t expected = 1;
    for (const Offer& offer : offers)
    {
        now = offer.at;
        pacer.offer (offer.fraction);
        if (offer.reported != nullptr)
        {
            ++expected;
            ASSERT_EQ (context.reports.size(), expected) << offer.fraction;
            EXPECT_EQ (context.reports.back().message, offer.reported);
            EXPECT_EQ (context.reports.back().total, 1000);
        }
        // Also reached by rows without a report, where the count must not have grown.
        EXPECT_EQ (context.reports.size(), expected) << offer.at << " " << offer.fraction;
    }
    EXPECT_EQ (context.reports[1].done, 421);
    EXPECT_EQ (context.reports[2].done, 422);
    EXPECT_EQ (context.reports[3].done, 1000);
}
