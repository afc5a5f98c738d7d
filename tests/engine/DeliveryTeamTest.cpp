// The delivery render on a lent team: rounds of the chain, the oversampling and the band split's
// shares at once give the level statistics of the render without a team, bit for bit.
#include "support/StepFixtures.h"
#include "core/numeric/WorkerTeam.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vantrel::session;
using namespace stepfixtures;
using allocationcounter::CountAllocations;

namespace
{
/** What a delivery render left: its record and a copy of its statistics rows. */
struct Delivered
{
    DeliveryStats record;
    std::vector<double> rows;
    std::int32_t roundChannels = 0;
    long allocations = 0;
};

/** The delivery of `source` mastered as is through its plan's chain (`handedIn` false) or read
    from its kept PCM, the engine lent `team` and stepped with `budget`. */
Delivered deliver (const StepSource& source, bool handedIn, WorkerTeam* team, std::int64_t budget)
{
    Delivered d;
    auto engine = std::make_unique<MasterEngine>();
    engine->team = team;
    EXPECT_TRUE (engine->setUp (source.job, source.plan()));
    std::memcpy (engine->output.get(), source.samples().data(), source.samples().size() * sizeof (float));
    engine->beginTracePass();
    EXPECT_EQ (stepToEnd (*engine).first, 1);
    const std::size_t n = source.samples().size();
    engine->keptPcm.reset (new float[n]);
    std::memcpy (engine->keptPcm.get(), engine->output.get(), n * sizeof (float));
    engine->keptFloats = n;
    EXPECT_TRUE (engine->beginDelivery (handedIn));
    EXPECT_EQ (engine->step (budget), 0);
    EXPECT_EQ (engine->state, EngineState::deliveryRender);
    {
        CountAllocations counter;
        EXPECT_EQ (stepToEnd (*engine, budget).first, 1);
        d.allocations = counter.count();
    }
    d.record = engine->results.delivery;
    d.roundChannels = engine->store.rounds.channels;
    if (d.record.statisticsRows != nullptr)
        d.rows.assign (d.record.statisticsRows, d.record.statisticsRows + d.record.statisticsDoubles);
    return d;
}
} // namespace

// Over a programme of several rounds that ends inside one, with the chain's latency to drop and
// with a kept master, teams of 1, 4 and 15 give every statistics row of the render without a
// team to the bit, at the session's budget and at budgets that cut no round, and allocate
// nothing while they render.
TEST (DeliveryTeam, TeamsOfOneFourAndFifteenGiveTheRowsOfTheRenderWithoutATeam)
{
    const std::int64_t frames = 5 * DeliveryRounds::roundFrames + 1234;
    const std::vector<float> samples = music (frames, 48000.0, -20.0);
    StepSource source (samples, 2, 48000.0, integratedLufs (samples, 2, 48000.0), -8.0);
    for (const bool handedIn : { false, true })
    {
        const Delivered alone = deliver (source, handedIn, nullptr, 1024);
        ASSERT_EQ (alone.record.noFrameLeftOut, 1) << handedIn;
        ASSERT_GE (alone.rows.size(), 50u) << handedIn;
        EXPECT_EQ (alone.roundChannels, 0);
        for (const std::int32_t members : { 1, 4, 15 })
        {
            WorkerTeam team;
            ASSERT_EQ (team.prepare (members), members);
            for (const std::int64_t budget : { 1024, 1, 5000 })
            {
                SCOPED_TRACE (std::string (handedIn ? "kept" : "through the chain") + ", " + std::to_string (members) + " members, budget "
                              + std::to_string (budget));
                const Delivered d = deliver (source, handedIn, &team, budget);
                EXPECT_EQ (d.roundChannels, members > 1 ? 2 : 0);
                EXPECT_EQ (d.allocations, 0);
                EXPECT_EQ (d.record.noFrameLeftOut, 1);
                EXPECT_EQ (d.record.sectionCount, alone.record.sectionCount);
                EXPECT_EQ (d.record.status, alone.record.status);
                EXPECT_EQ (d.record.reason, alone.record.reason);
                ASSERT_EQ (d.rows.size(), alone.rows.size());
                std::size_t differing = 0;
                for (std::size_t i = 0; i < d.rows.size(); ++i)
                    differing += std::memcmp (&d.rows[i], &alone.rows[i], sizeof (double)) != 0 ? 1 : 0;
                EXPECT_EQ (differing, 0u);
            }
        }
    }
}
