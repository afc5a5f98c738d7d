/*
 * Checks the callbacks through which a running master reports to its render search. preLimiterHook
 * measures the signal ahead of the limiter, the cut callback turns a trace of gain reduction and a
 * level into a cut, and the push callback records the passes and names the next trial. The tests
 * call them directly on small prepared states and look at the return value as well as at what was
 * left unchanged. The outer hooks take an untyped user pointer and must cope with null.
 */
#include "core/engine/RenderHooks.h"

#include "core/chain/ModeProfile.h"
#include "core/engine/Rule4Push.h"
#include "core/tuning/sections/EngineTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double none = std::numeric_limits<double>::quiet_NaN();

/** Output stages for stereo blocks of 256 frames at 48 kHz without oversampling. */
std::unique_ptr<EngineStages> preparedStages()
{
    auto stages = std::make_unique<EngineStages>();
    ChainLayout layout;
    // The block of 256 is the limit the first test goes past by one frame.
    layout.block = 256;
    layout.oversamplingFactor = 1;
    EXPECT_TRUE (prepareEngineStages (*stages, 48000.0, 2, 256, layout, 48000.0));
    return stages;
}

/** A curve-3 render search whose cut trace holds `columns` columns of one value each. */
std::unique_ptr<RenderSearch> traceSearch (const std::vector<float>& columns)
{
    auto r = std::make_unique<RenderSearch>();
    r->profile = modeProfile (engineTuning()->tuning, 9);
    // At half a millisecond per column, the 20000 columns of peakyColumns last ten seconds and its
    // peaks lie one second apart.
    r->columnSeconds = 0.0005;
    // One value per column makes the columns equal to the given values, so a test knows the trace
    // exactly. The work store needs room for as many entries as the trace has columns.
    EXPECT_TRUE (r->cutTrace.prepare (static_cast<std::int64_t> (columns.size()), 1));
    EXPECT_TRUE (r->cutWork.prepare (columns.size()));
    r->cutTrace.add (columns.data(), static_cast<std::int64_t> (columns.size()));
    return r;
}

/** Ten seconds of columns at 0.25 with one peak of 1.0 every second. */
std::vector<float> peakyColumns()
{
    std::vector<float> v (20000, 0.25f);
    for (std::size_t i = 0; i < v.size(); i += 2000)
        v[i] = 1.0f;
    return v;
}
} // namespace

TEST (RenderHooks, ThePreLimiterHookRefusesWhatItCannotHoldAndRecordsNothing)
{
    // The buffers hold 512 frames, more than the largest call asks for, so the refused call with
    // 257 frames still has valid memory behind it.
    auto stages = preparedStages();
    std::vector<float> a (512, 0.5f), b (512, -0.25f), c (512, 0.1f);
    const float* three[] { a.data(), b.data(), c.data() };
    struct Case
    {
        const char* name;
        std::int32_t channels, frames;
    };
    const Case cases[] { { "three channels", 3, 256 }, { "more frames than its block", 2, 257 }, { "no frames", 2, 0 } };
    for (const auto& k : cases)
    {
        // A refusal has to come before the first write. If the peak or the meter had already
        // moved, the readings would include a block that was turned down.
        EXPECT_FALSE (preLimiterHook (*stages, three, k.channels, k.frames)) << k.name;
        EXPECT_EQ (stages->runningPeak, 0.0) << k.name;
        EXPECT_EQ (stages->envelopeCount, 0u) << k.name;
        EXPECT_EQ (stages->envelopeFill, 0) << k.name;
        EXPECT_EQ (stages->loudness.hopFill, 0u) << k.name;
    }
    EXPECT_FALSE (preLimiterHook (*stages, nullptr, 2, 256));

    // A block it can hold: the peak, one envelope value of the block, the meter fed.
    stages->shaperBypassed = 1;
    // Two channels are announced, so the third buffer is not looked at. The peak is the larger
    // magnitude of 0.5 and -0.25, and the meter counts 256 frames, not 512 samples.
    EXPECT_TRUE (preLimiterHook (*stages, three, 2, 256));
    EXPECT_EQ (stages->runningPeak, 0.5);
    EXPECT_EQ (stages->envelopeCount, 1u);
    EXPECT_EQ (stages->envelope[0], 0.5f);
    EXPECT_EQ (stages->loudness.hopFill, 256u);
}

TEST (RenderHooks, TheCutCallbackChangesNothingWithoutANumber)
{
    // A trace of zeros has no peak.
    auto zeros = traceSearch (std::vector<float> (100, 0.0f));
    // The level is given here so that the missing peak is the sole reason for the refusal. The
    // next case turns this round: a trace with peaks and no level.
    zeros->cut.levelDb = 0.0;
    EXPECT_FALSE (cutTraceCallback (*zeros, zeros->cut));
    EXPECT_TRUE (std::isnan (zeros->cutOffsetDb));
    EXPECT_TRUE (std::isnan (zeros->cutAnalysis.peakDb));
    EXPECT_FALSE (zeros->cut.holds());
    EXPECT_EQ (zeros->cutUpdates, 0u);

    // A cut state without a level.
    auto peaks = traceSearch (peakyColumns());
    EXPECT_FALSE (cutTraceCallback (*peaks, peaks->cut));
    EXPECT_TRUE (std::isnan (peaks->cutOffsetDb));
    EXPECT_TRUE (std::isnan (peaks->cutAnalysis.peakDb));
    EXPECT_EQ (peaks->cutUpdates, 0u);

    // With both, the cut is set once and left while it stays within the cut tolerance.
    EXPECT_TRUE (cutTraceHook (peaks.get(), -3.0));
    EXPECT_EQ (peaks->cutUpdates, 1u);
    // The offset is the peak minus the level. The highest column is 1.0, which is 0 dB, so a level
    // of -3.0 gives an offset of 3.0.
    EXPECT_DOUBLE_EQ (peaks->cut.offsetDb, peaks->cutAnalysis.peakDb + 3.0);
    EXPECT_EQ (peaks->cut.depthDb, peaks->cutAnalysis.cutDepthDb);
    EXPECT_GT (peaks->cut.depthDb, 0.0);
    // The level has moved by 0.05 dB and the cut stays. Without this dead band, each small change
    // of level would count as a new cut and the search could not settle. A move to -4.0 is large
    // enough.
    EXPECT_FALSE (cutTraceHook (peaks.get(), -3.05));
    EXPECT_EQ (peaks->cutUpdates, 1u);
    EXPECT_TRUE (cutTraceHook (peaks.get(), -4.0));
    EXPECT_EQ (peaks->cutUpdates, 2u);
    EXPECT_FALSE (cutTraceHook (nullptr, 0.0));
}

TEST (RenderHooks, TheCutCallbackOfRuleFourSetsTheCutOnItsFirstRenderOnly)
{
    auto r = traceSearch (peakyColumns());
    // With the curve rules present the callback stores an offset but puts no cut in force: it
    // returns false and the depth stays 0. A later level of -5.0 must not shift the stored offset.
    r->curveRulesPresent = 1;
    EXPECT_FALSE (cutTraceHook (r.get(), 0.0));
    EXPECT_FALSE (std::isnan (r->cutOffsetDb));
    EXPECT_EQ (r->cutDepthDb, 0.0);
    EXPECT_FALSE (r->cut.holds());
    const double offset = r->cutOffsetDb;
    EXPECT_FALSE (cutTraceHook (r.get(), -5.0)) << "the offset is kept";
    EXPECT_EQ (r->cutOffsetDb, offset);
}

TEST (RenderHooks, ThePushCallbackCopiesTheFirstThirtyTwoPasses)
{
    Rule4Push push;
    bool accepted = true;
    double next = 0.0;
    // The preconditions are checked in order, first the report and then the start readings. No
    // passes are needed up to here, so a null pointer with a count of 0 is fine.
    EXPECT_EQ (pushTrialCallback (push, nullptr, 0, true, accepted, next), Rule4Push::noReport);
    push.reportPresent = 1;
    EXPECT_EQ (pushTrialCallback (push, nullptr, 0, true, accepted, next), Rule4Push::noStartReading);

    push.firstStartDb = -2.0;
    push.secondStartDb = 1.0;
    ASSERT_EQ (pushTrialCallback (push, nullptr, 0, true, accepted, next), Rule4Push::trialNamed);
    // The first trial is the second start reading minus the first: 1.0 - (-2.0) = 3.0.
    EXPECT_EQ (next, 3.0);
    EXPECT_EQ (push.report.startTrialDb, 3.0);

    std::vector<ProbeRow> passes (40);
    for (std::size_t i = 0; i < passes.size(); ++i)
        passes[i] = ProbeRow { 4.0 + 0.01 * static_cast<double> (i), 1.0, -12.0 + 0.1 * static_cast<double> (i), -1.5, {}, 0,
                               2.0 };
    // The last row is the newest pass. Its gain must match the trial that is waiting for an
    // answer, and 4.5 does not, so the callback must not judge it.
    passes.back().gainDb = 4.5;
    EXPECT_EQ (pushTrialCallback (push, passes.data(), 40, true, accepted, next), Rule4Push::notPendingTrial);
    passes.back().gainDb = 4.0;
    const Rule4Push::Status s = pushTrialCallback (push, passes.data(), 40, true, accepted, next);
    // The status and `next` have to agree: NaN means that there is no further trial.
    EXPECT_EQ (s, std::isnan (next) ? Rule4Push::searchDone : Rule4Push::trialNamed);
    EXPECT_TRUE (accepted);
    // The report has room for 32 passes, but acceptedPass counts over all 40. Index 39 is
    // therefore valid although that pass has no stored copy.
    EXPECT_EQ (push.report.passCount, 32);
    EXPECT_EQ (push.report.acceptedPass, 39);
    for (std::size_t i = 0; i < 32; ++i)
    {
        const auto& r = push.report.passes[i];
        EXPECT_EQ (r[0], passes[i].gainDb);
        EXPECT_EQ (r[1], 1.0);
        EXPECT_EQ (r[2], passes[i].loudness);
        EXPECT_EQ (r[3], -1.5);
        EXPECT_EQ (r[4], 2.0);
    }

    bool acceptNewest = false;
    double value = none;
    EXPECT_FALSE (pushTrialHook (nullptr, passes.data(), 40, true, acceptNewest, value));
}
