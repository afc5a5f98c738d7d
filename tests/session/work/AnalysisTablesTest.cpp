#include "WorkSources.h"

#include "core/session/AnalysisTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vantrel::session;
using namespace worksources;

namespace
{
AnalysisTableRequest wholeSource (const Session& s, AnalysisTableKind kind)
{
    AnalysisTableRequest r;
    r.kind = kind;
    r.key = s.sourceKey;
    r.end = s.frames;
    r.points = tablePointLimit;
    return r;
}

// Equal, or both NaN: the series holds NaN where a block had no loudness yet.
bool sameNumber (double a, double b)
{
    return a == b || (std::isnan (a) && std::isnan (b));
}

const ObservationArray& arrayOf (const AnalysisItem& item, std::string_view name)
{
    for (std::uint64_t i = 0; i < item.arrayCount; ++i)
        if (item.arrays[i].name == name)
            return item.arrays[i];
    ADD_FAILURE() << name;
    return item.arrays[0];
}
} // namespace

TEST (AnalysisTables, MomentaryTableOfAMeasuredToneIsTheItemsSeries)
{
    Session s;
    Source source = sine (2, 3.0, 1000.0, -20.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, 0);
    runToEnd (s);
    const AnalysisItem& loudness = s.item (AnalysisKind::loudness);
    const ObservationArray& series = arrayOf (loudness, "momentary");
    const ObservationArray& reasons = arrayOf (loudness, "momentaryReasons");
    ASSERT_GT (series.rows, 0u);

    const AnalysisTable t = sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness));
    ASSERT_EQ (t.status, tableStatus::ready);
    EXPECT_EQ (t.columns, 3u);
    EXPECT_EQ (t.cached, 0);
    ASSERT_EQ (t.rows, series.rows);
    EXPECT_EQ (t.complete, 1);
    for (std::uint64_t r = 0; r < t.rows; ++r)
    {
        EXPECT_EQ (t.values[r * 3], static_cast<double> ((r + 1) * series.axis[0])) << r;
        EXPECT_TRUE (sameNumber (t.values[r * 3 + 1], series.values[r])) << r;
        EXPECT_EQ (t.values[r * 3 + 2], reasons.values[r]) << r;
    }

    const AnalysisTable again = sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness));
    EXPECT_EQ (again.cached, 1) << "the same request is served from the cache";
    ASSERT_EQ (again.values.size(), t.values.size());
    EXPECT_EQ (std::memcmp (again.values.data(), t.values.data(), t.values.size() * sizeof (double)), 0);

    forgetCachedTables (s, AnalysisKind::loudness);
    EXPECT_EQ (sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness)).cached, 0);

    // An event about another item keeps the table; one about the loudness item drops it.
    SessionEvent event;
    event.kind = EventKind::analysisFinished;
    event.analysisKind = static_cast<std::uint8_t> (AnalysisKind::tempo);
    s.postEvent (event);
    EXPECT_EQ (sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness)).cached, 1);
    event.analysisKind = static_cast<std::uint8_t> (AnalysisKind::loudness);
    s.postEvent (event);
    EXPECT_EQ (sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness)).cached, 0);
}

TEST (AnalysisTables, RefusedRequests)
{
    Session s;
    Source source = sine (1, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, 0);
    runToEnd (s);
    struct Case
    {
        const char* what;
        void (*change) (AnalysisTableRequest&);
        std::uint8_t status;
        std::uint8_t reason;
        std::uint8_t complete;
    };
    const Case cases[] = {
        { "crossover 100", [] (AnalysisTableRequest& r) { r.crossover = 100.0; }, 8, 3, 0 },
        { "points 0", [] (AnalysisTableRequest& r) { r.points = 0; }, 5, 3, 0 },
        { "points 2049", [] (AnalysisTableRequest& r) { r.points = 2049; }, 5, 3, 0 },
        { "start equals end", [] (AnalysisTableRequest& r) { r.start = r.end = 100; }, 3, 0, 1 },
        { "another source", [] (AnalysisTableRequest& r) { r.key += 1; }, 6, 3, 0 },
        { "a master's trace", [] (AnalysisTableRequest& r) { r.kind = AnalysisTableKind::limiter; r.master = 9; }, 2, 3, 0 },
    };
    for (const Case& c : cases)
    {
        AnalysisTableRequest r = wholeSource (s, AnalysisTableKind::shortTermLoudness);
        c.change (r);
        const AnalysisTable t = sourceAnalysisTables (s, r);
        EXPECT_EQ (t.status, c.status) << c.what;
        EXPECT_EQ (t.reason, c.reason) << c.what;
        EXPECT_EQ (t.complete, c.complete) << c.what;
        EXPECT_TRUE (t.values.empty()) << c.what;
    }
}

TEST (AnalysisTables, DitherFloorWaitsForTheChain)
{
    Session s;
    AnalysisTableRequest r;
    r.kind = AnalysisTableKind::ditherFloor;
    EXPECT_EQ (sourceAnalysisTables (s, r).status, tableStatus::keyMismatch);
}
