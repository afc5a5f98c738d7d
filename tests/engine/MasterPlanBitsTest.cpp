// Built twice: into the session tests at the release optimisation level, and with the plan's
// source recompiled at -O0. Both must give the stored fingerprint, which a master's run record
// keeps across machines and builds. The constant was worked out apart from this code, by folding
// the default chain's bytes in a short script.
#include "core/engine/MasterPlan.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vantrel::session;

namespace
{
constexpr std::uint64_t defaultChainFingerprint = 0xa1312c38e03618f0ull;
constexpr std::uint64_t peakCutChainFingerprint = 0x4b2bff32948521feull;

TEST (MasterPlanBits, DefaultsHaveStatus31AndTheStoredFingerprint)
{
    MasterPlan plan;
    plan.status = notRejected;
    plan.chain.layout.block = 1024;
    const MasterPlan& defaults = masterPlanDefaults (plan);
    EXPECT_EQ (&defaults, &plan);
    EXPECT_EQ (plan.status, 31);
    EXPECT_EQ (MasterPlan::fingerprint (plan.chain), defaultChainFingerprint);
}

TEST (MasterPlanBits, APeakCutAddsItsOwnValues)
{
    ChainSettings chain;
    chain.layout.truePeak = 1;
    chain.stages.peakClipper.betweenCutDb = 1.5;
    chain.stages.peakClipper.expectedInputTruePeakDbTp = -3.0;
    EXPECT_EQ (MasterPlan::fingerprint (chain), peakCutChainFingerprint);
}

TEST (MasterPlanBits, ArithmeticNaNsFoldAsTheWrittenOne)
{
    // inf - inf on x86-64 gives the negative default NaN, not the positive one a constant holds.
    volatile double inf = std::numeric_limits<double>::infinity();
    volatile float finf = std::numeric_limits<float>::infinity();
    ChainSettings chain;
    chain.stages.peakClipper.cutDb = inf - inf;
    chain.stages.peakClipper.referenceDb = -(inf - inf);
    EXPECT_EQ (MasterPlan::fingerprint (chain), defaultChainFingerprint);

    ChainSettings written, made;
    written.stages.monoBass.width = std::numeric_limits<float>::quiet_NaN();
    made.stages.monoBass.width = finf - finf;
    EXPECT_EQ (MasterPlan::fingerprint (made), MasterPlan::fingerprint (written));
}
} // namespace
