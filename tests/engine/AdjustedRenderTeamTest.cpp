// An adjusted source's one render with the chain's limiter on a lent team: its waves must hand
// back the master of the render without a team, byte for byte, and allocate nothing once set up.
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
/** What the render of `plan` left on an engine lent `team`. */
struct Rendered
{
    std::vector<float> master;
    bool inWaves = false;
    long allocations = 0;
    FinalPeakCheck check;
};

Rendered render (const StepSource& source, const MasterPlan& plan, WorkerTeam* team)
{
    Rendered r;
    auto engine = std::make_unique<MasterEngine>();
    engine->team = team;
    EXPECT_TRUE (engine->setUp (source.job, plan));
    r.inWaves = engine->waves != nullptr;
    {
        CountAllocations counter;
        EXPECT_EQ (stepToEnd (*engine).first, 1);
        r.allocations = counter.count();
    }
    EXPECT_EQ (engine->state, EngineState::finished);
    const auto n = static_cast<std::size_t> (engine->channels) * static_cast<std::size_t> (engine->outFrames);
    r.master.assign (engine->output.get(), engine->output.get() + n);
    r.check = engine->finalCheck;
    return r;
}
} // namespace

// A source pushed 8 dB into the limiter, at the chain's rate and converted to it, over several
// waves of each team: teams of 1, 4 and 15 give the master of the render alone, and the final
// check's second render after a peak over the ceiling is made in waves too.
TEST (AdjustedRenderTeam, TeamsOfOneFourAndFifteenGiveTheMasterOfTheRenderAlone)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        const auto frames = static_cast<std::int64_t> (11.3 * rate);
        const std::vector<float> samples = music (frames, rate, -16.0);
        StepSource source (samples, 2, rate, integratedLufs (samples, 2, rate), -2.0);
        MasterPlan plan = asIsPlan (source.plan(), 2, 24);
        plan.chain.layout.limiter = 1;
        plan.chain.stages.secondGainDb = 8.0;
        plan.chain.stages.limiter.ceilingDb = -1.2;
        const Rendered alone = render (source, plan, nullptr);
        ASSERT_FALSE (alone.inWaves);
        ASSERT_EQ (alone.master.size(), std::size_t (2) * std::size_t (plan.runFrames));
        for (const std::int32_t members : { 1, 4, 15 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, " + std::to_string (members) + " members");
            WorkerTeam team;
            ASSERT_EQ (team.prepare (members), members);
            const Rendered r = render (source, plan, &team);
            EXPECT_EQ (r.inWaves, members > 1);
            ASSERT_EQ (r.master.size(), alone.master.size());
            EXPECT_EQ (std::memcmp (r.master.data(), alone.master.data(), alone.master.size() * sizeof (float)), 0);
            EXPECT_EQ (r.check.retried, alone.check.retried);
            EXPECT_EQ (std::memcmp (&r.check.truePeakDb, &alone.check.truePeakDb, sizeof (double)), 0);
            EXPECT_EQ (r.allocations, 0);
        }
    }
}
