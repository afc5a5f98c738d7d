#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/measure/ClipRunAnalyzer.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

namespace
{
struct Planned
{
    AnalysisFormat format;
    AnalysisPlan plan;
};

Planned planFor (std::uint32_t rate, std::uint32_t channels, std::uint64_t frames)
{
    Planned p;
    p.format = { channels, frames, rate };
    p.plan = analysisPlan (p.format, analysisSettings (p.format));
    return p;
}
} // namespace

TEST (AnalyzerSet, PreparesEachKindOnceAndBooksItsBudget)
{
    const Planned p = planFor (48000, 2, 480000);
    AnalyzerSet set;
    for (std::uint8_t kind : { 12, 14, 255 })
        EXPECT_FALSE (set.prepare (kind, p.format, p.plan, 1)) << int (kind);
    EXPECT_EQ (set.prepared, 0);

    ASSERT_TRUE (set.prepare (1, p.format, p.plan, 1));
    ClipRunAnalyzer* first = set.clipRuns();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->storedCapacity, 65536u);
    ASSERT_TRUE (set.prepare (1, p.format, p.plan, 1));
    EXPECT_EQ (set.clipRuns(), first) << "a prepared analyser is never prepared again";
    EXPECT_EQ (set.budgets[1], p.plan.entries[1].memoryBytes + 8192);

    ASSERT_TRUE (set.prepare (0, p.format, p.plan, 1));
    ASSERT_TRUE (set.prepare (2, p.format, p.plan, 1));
    const std::uint64_t all = set.footprint();
    set.drop (1);
    EXPECT_EQ (set.clipRuns(), nullptr);
    EXPECT_EQ (set.budgets[1], 0u);
    EXPECT_EQ (set.footprint(), all - (p.plan.entries[1].memoryBytes + 8192));
    set.drop (200); // ignored
}

TEST (AnalyzerSet, RefusesAnotherSourceOrPlan)
{
    const Planned p = planFor (48000, 2, 480000);
    AnalyzerSet set;
    ASSERT_TRUE (set.prepare (0, p.format, p.plan, 1));

    const Planned longer = planFor (48000, 2, 480001);
    const Planned faster = planFor (96000, 2, 480000);
    const Planned mono = planFor (48000, 1, 480000);
    for (const Planned* other : { &longer, &faster, &mono })
        EXPECT_FALSE (set.prepare (1, other->format, other->plan, 1));

    Planned otherPlan = p;
    otherPlan.plan.settings.spareMode = 1;
    EXPECT_FALSE (set.prepare (1, p.format, otherPlan.plan, 1));
    EXPECT_TRUE (set.prepare (1, p.format, p.plan, 1));
}
