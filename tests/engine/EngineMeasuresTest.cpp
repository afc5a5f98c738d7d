/*
 * Fills a few fields of a heap-held measures block, resets it with engineMeasuresDefaults and
 * checks that the node buffer is gone and the cost settings are the built-in ones again.
 */
#include "core/engine/EngineMeasures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantrel::session;

TEST (EngineMeasures, DefaultsReleaseEveryBuffer)
{
    auto m = std::make_unique<EngineMeasures>();
    m->trace.nodes = std::make_unique<EnvelopeNode[]> (4);
    m->trace.totalFrames = 99;
    m->costs[1].settings.changeLu = 9.0;
    engineMeasuresDefaults (*m);

    EXPECT_EQ (m->trace.nodes, nullptr);
    EXPECT_EQ (m->trace.totalFrames, 0u);
    const CostSettings builtIn;
    for (const auto& c : m->costs)
    {
        EXPECT_EQ (c.settings.changeLu, builtIn.changeLu);
        EXPECT_EQ (c.settings.quantile, 0.95);
    }
}
