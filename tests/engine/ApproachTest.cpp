/*
 * Tests the approach, the series of renders an engine makes at gains a planner chooses before it
 * hands over to the gain search. Most tests set an engine up from curve4Plan, install a planner
 * with its context, force the state to curveStep and call approachStep until enough rows are
 * finished or the answer is no longer 0. They check the measured rows, the limit on rows, the
 * hand-over and the kept master's loudness ceiling. Others write the engine's counters by hand and
 * require that the reported progress never falls.
 */
#include "core/engine/ApproachRun.h"

#include "core/chain/ModeProfile.h"
#include "core/engine/EngineProgress.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/QuantiseToBits.h"
#include "core/numeric/PortableMath.h"
#include "core/numeric/WorkerTeam.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/sections/LoadedDocuments.h"
#include "tests/engine/support/EngineFixtures.h"
#include "tests/support/HashNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace vantrel::session;
using namespace enginefixtures;

namespace
{
/** A curve-4 plan over `frames` frames with an approach ceiling at -9 LUFS. */
MasterPlan curve4Plan (std::uint32_t rate, std::int32_t frames)
{
    MasterPlan plan = searchPlan (rate, frames);
    plan.curveModeRun = 1;
    plan.mode = 15;
    plan.profile = modeProfile (engineTuning()->tuning, 15);
    plan.curveRulesPresent = 1;
    plan.curveRules.ceilingLufs = -9.0;
    // Copied after searchPlan has filled the first set, so both sets of stages and search settings
    // start out equal.
    plan.secondStages = plan.chain.stages;
    plan.secondSearch = plan.search;
    // Four bytes a float for two channels, whatever the source has: 4800 frames give 38400 bytes,
    // the 9600 floats the keep buffer test expects. The cast makes the product 64 bits wide.
    plan.approachRenderBytes = 4u * 2u * static_cast<std::uint64_t> (frames);
    return plan;
}

/** A planner that answers the gain in its context forever. */
double forever (void* context, ApproachRun&)
{
    // Read afresh at each call, so the caller's variable must outlive the stepping. A NaN in it
    // ends the approach instead of asking for another render.
    return *static_cast<double*> (context);
}

/** Steps the approach until it ends or `renders` rows are finished; the last answer. */
std::int32_t stepUntil (MasterEngine& e, std::int32_t renders)
{
    std::int32_t answer = 0;
    // The bound on `i` turns an approach that makes no headway into a failed expectation instead
    // of a hang. An answer of 0 can therefore also mean that the bound was reached.
    for (int i = 0; i < 100000 && answer == 0 && e.approach->rows.finished < renders; ++i)
        answer = e.approachStep (1024);
    return answer;
}

/** An engine with the shipped progress weights and an approach it can be asked about. */
std::unique_ptr<MasterEngine> progressEngine (std::uint32_t sourceRate)
{
    // Loaded at the first call and shared by the later ones.
    static const config::Loaded loaded = config::load();
    // setUp is not called here: the tests write states and counters into this engine themselves
    // and only ask for its progress, never for a step.
    auto e = std::make_unique<MasterEngine>();
    e->approach = std::make_unique<ApproachRun>();
    readRule4ProgressWeights (e->progressWeights, loaded.tuning);
    e->sourceRate = sourceRate;
    // The chain stays at 48 kHz, so the caller's rate decides whether there is a conversion: 44100
    // needs one, 48000 does not.
    e->chainRate = 48000;
    e->sourceFrames = 48000;
    e->outFrames = 48000;
    e->plan.mode = 15;
    return e;
}

/** What two approach renders of loud noise measured: their rows, the second's peak trace,
    envelope, momentary powers and running peak. */
struct Measured
{
    // Four values a render, in the order gain, loudness, impact, peak, so two complete renders
    // give eight.
    std::vector<double> rows;
    std::vector<float> trace;
    std::vector<float> envelope;
    std::vector<double> momentary;
    double runningPeak = 0.0;
};

/** Two renders of 2.5 rounds of noise through an engine lent `team` (none when null), whose
    saturation it drives hard, stepped with `budget`. */
Measured renderTwice (std::int32_t channels, WorkerTeam* team, std::int64_t budget)
{
    constexpr std::int32_t frames = 41000;
    Source source (channels, 48000, frames);
    // The noise depends on the index alone, so each call renders the same source and the results
    // can be compared bit for bit.
    for (std::size_t i = 0; i < source.samples.size(); ++i)
        source.samples[i] = static_cast<float> (0.3 * hashnoise::noiseAt (static_cast<int> (i % 2), static_cast<std::int64_t> (i)));
    Measured m;
    auto e = std::make_unique<MasterEngine>();
    e->team = team;
    // An EXPECT, because ASSERT returns without a value and cannot stand in a function that
    // returns one. The null check below then leaves with empty results, which the caller's size
    // comparison catches.
    EXPECT_TRUE (e->setUp (source.job, curve4Plan (48000, frames)));
    if (e->approach == nullptr)
        return m;
    double gain = 9.0;
    e->approach->planner = forever;
    e->approach->plannerContext = &gain;
    // Enters the approach directly, skipping the states an engine would pass through before it.
    e->state = EngineState::curveStep;
    for (int i = 0; i < 100000 && e->approach->rows.finished < 2; ++i)
        if (e->approachStep (budget) != 0)
        {
            ADD_FAILURE() << "the approach failed";
            return m;
        }
    const ApproachRows& rows = e->approach->rows;
    // The rows keep both renders, while the trace and the stages read below are those of the
    // second.
    for (std::size_t r = 0; r < 2; ++r)
        m.rows.insert (m.rows.end(), { rows.gainDb[r], rows.loudness[r], rows.impactDb[r], rows.peakDb[r] });
    const auto used = static_cast<std::size_t> (e->approach->peakTrace.usedColumns());
    // Copies only the columns in use, so that storage beyond them cannot decide the comparison.
    m.trace.assign (e->approach->peakTrace.columns.begin(), e->approach->peakTrace.columns.begin() + static_cast<std::ptrdiff_t> (used));
    const EngineStages& stages = *e->approach->measure.stages;
    // Copied out, since the engine and its stages are destroyed on return.
    m.envelope.assign (stages.envelope.data(), stages.envelope.data() + stages.envelopeCount);
    m.momentary.assign (stages.loudness.momentary.data.get(), stages.loudness.momentary.data.get() + stages.loudness.momentaryCount);
    m.runningPeak = stages.runningPeak;
    return m;
}

// Stricter than ==, which takes 0.0 and -0.0 as equal, and also fit for NaN, which == would call
// different from itself. Sizes are compared first, so memcmp never reads past the shorter vector.
// It needs a type without padding, such as the float and double used here.
template <typename T>
bool sameBits (const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (T)) == 0;
}
} // namespace

TEST (Approach, TheRendersMeasureTheSameBitsWithTheirMeasurementARoundBehind)
{
    // Without a team, or with a team of one, the measurement runs in line; with more, a round
    // behind the chain, each channel saturated on a member of its own.
    for (const std::int32_t channels : { 1, 2 })
    {
        const Measured inLine = renderTwice (channels, nullptr, 1024);
        // Two renders of four values each. A run that broke off early would have fewer, and
        // comparing against it would prove little.
        ASSERT_EQ (inLine.rows.size(), 8u);
        // Two empty vectors have the same bits, so the reference must hold something in each of
        // them.
        EXPECT_FALSE (inLine.trace.empty());
        EXPECT_FALSE (inLine.envelope.empty());
        EXPECT_FALSE (inLine.momentary.empty());
        for (const std::int32_t members : { 1, 4, 15 })
        {
            WorkerTeam team;
            ASSERT_EQ (team.prepare (members), members);
            // The second budget, 2^30, is far above the 41000 frames of a render. How the work is
            // cut into steps must not show in the result.
            for (const std::int64_t budget : { std::int64_t { 1024 }, std::int64_t { 1 } << 30 })
            {
                const Measured m = renderTwice (channels, &team, budget);
                SCOPED_TRACE (testing::Message() << channels << " channels, a team of " << members << ", budget " << budget);
                EXPECT_TRUE (sameBits (m.rows, inLine.rows));
                EXPECT_TRUE (sameBits (m.trace, inLine.trace));
                EXPECT_TRUE (sameBits (m.envelope, inLine.envelope));
                EXPECT_TRUE (sameBits (m.momentary, inLine.momentary));
                EXPECT_EQ (std::memcmp (&m.runningPeak, &inLine.runningPeak, sizeof (double)), 0);
            }
        }
    }
}

TEST (Approach, TheGatedLoudnessOfARender)
{
    // Without any block there is no mean to take, and the floor of -120 is the answer.
    EXPECT_EQ (approachLoudness (nullptr, 0), -120.0);
    const double quiet[] { 1e-8, 2e-8 };                 // -80 and -77 LUFS
    // Both blocks lie under the absolute gate of -70 LUFS, which leaves none, as in the empty
    // case.
    EXPECT_EQ (approachLoudness (quiet, 2), -120.0);
    const double one[] { 1.0 };
    // A power of 1.0 adds 10 * log10 (1) = 0 to the offset of -0.691.
    EXPECT_DOUBLE_EQ (approachLoudness (one, 1), -0.691);
    // A block 10 LU under the first mean and more is dropped by the relative gate.
    const double two[] { 1.0, 1.0, 1e-3, std::nan ("") };
    // The first mean is (1 + 1 + 0.001) / 3 = 0.667, about -2.45 LUFS, so the gate stands near
    // -12.45 and the block at -30.69 falls out. The NaN must be left out as well, or it would turn
    // the mean into NaN.
    EXPECT_DOUBLE_EQ (approachLoudness (two, 4), -0.691);
}

TEST (Approach, TheKeepBufferIsSetUpWithTheEngine)
{
    Source source (2, 48000, 4800);
    bool ok = false;
    auto engine = setUpEngine (source, curve4Plan (48000, 4800), ok);
    ASSERT_TRUE (ok);
    ASSERT_NE (engine->approach, nullptr);
    EXPECT_NE (engine->approach->kept, nullptr);
    EXPECT_EQ (engine->approach->keptFloats, 2u * 4800u);
    EXPECT_EQ (engine->approach->rules.ceilingLufs, -9.0);
    // The source already has the plan's 48 kHz, so there is nothing to convert first.
    EXPECT_EQ (engine->approach->converting, 0);
    // The approach measures with the render search's own stages instead of a second set, so the
    // two share that state.
    EXPECT_EQ (engine->approach->measure.stages, &engine->renderSearch->outputStages);
}

TEST (Approach, AKeptMasterOverTheCeilingIsLowered)
{
    struct Case
    {
        double loudness;
        std::int32_t bits;
        double lowered;
    };
    // Against the ceiling of -9 LUFS, a master at -8.6 is 0.4 dB too loud. One exactly at the
    // ceiling is left alone, like one below it. The 32-bit case shows the gain without the
    // rounding to a bit depth.
    const Case cases[] { { -8.6, 24, 0.4 }, { -8.6, 32, 0.4 }, { -9.0, 24, 0.0 }, { -9.5, 24, 0.0 } };
    for (const auto& c : cases)
    {
        Source source (2, 48000, 4800);
        bool ok = false;
        auto engine = setUpEngine (source, curve4Plan (48000, 4800), ok);
        ASSERT_TRUE (ok);
        MasterEngine& e = *engine;
        e.outputBits = c.bits;
        const std::size_t n = 2u * 4800u;
        for (std::size_t i = 0; i < n; ++i)
            e.output[i] = static_cast<float> (0.5 * std::sin (0.003 * static_cast<double> (i)));
        const std::vector<float> before (e.output.get(), e.output.get() + n);
        // Stands in for a finished gain search with a valid measurement, since no render runs in
        // this test.
        e.search.last.finished = 1;
        e.search.last.measurement.valid = 1;
        e.search.last.finalLoudness = c.loudness;
        e.search.last.finalDistance = c.loudness + 9.5;
        e.search.last.measurement.truePeak = -1.0;
        e.approach->rows.chosenGainDb = 3.0;
        e.approach->rows.limiterPushDb = 0.5;

        ASSERT_TRUE (e.enforceLoudnessCeiling());
        // For 0.4 dB this is 10^(-0.02), about 0.955. It is rounded to float before the
        // multiplication, because the samples below are compared exactly.
        const float gain = static_cast<float> (portableExp10 (-c.lowered / 20.0));
        for (std::size_t i = 0; i < n; ++i)
        {
            const float scaled = c.lowered > 0.0 ? before[i] * gain : before[i];
            // An untouched master must keep its exact samples: the rounding to 24 bits belongs to
            // the lowering and is not applied when there is none.
            ASSERT_EQ (e.output[i], c.lowered > 0.0 && c.bits == 24 ? quantiseToBits (scaled, 24) : scaled) << i;
        }
        if (c.lowered > 0.0 && c.bits == 24)
        {
            // 8388608 is 2^23, the steps from 0 to full scale at 24 bits, so a sample on the grid
            // becomes a whole number.
            EXPECT_EQ (std::floor (e.output[5] * 8388608.0f), e.output[5] * 8388608.0f) << "on the 24-bit grid";
        }
        EXPECT_NEAR (e.search.last.finalLoudness, std::min (c.loudness, -9.0), 1e-12);
        // The peak falls by the same number of decibels as the loudness: -1.0 becomes -1.4 in the
        // first two cases.
        EXPECT_NEAR (e.search.last.measurement.truePeak, -1.0 - c.lowered, 1e-12);
        EXPECT_EQ (e.approach->rows.ceilingCorrected, c.lowered > 0.0 ? 1 : 0);
        EXPECT_NEAR (e.approach->rows.ceilingCorrectionDb, c.lowered, 1e-12);
        EXPECT_NEAR (e.approach->rows.totalGainDb, 3.5 + c.lowered, 1e-12);
    }
}

TEST (Approach, APlannerThatNeverEndsFailsAfter128Rows)
{
    Source source (1, 48000, 2400);
    bool ok = false;
    auto engine = setUpEngine (source, curve4Plan (48000, 2400), ok);
    ASSERT_TRUE (ok);
    MasterEngine& e = *engine;
    double gain = 0.0;
    e.approach->planner = forever;
    e.approach->plannerContext = &gain;
    e.state = EngineState::curveStep;
    // Asks for more rows than the approach can hold, so only its own failure, answer 2, can end
    // the stepping.
    EXPECT_EQ (stepUntil (e, 1000), 2);
    EXPECT_EQ (e.state, EngineState::failed);
    EXPECT_EQ (e.approach->rows.started, 128);
    // All 128 rows are completed; the failure comes when the planner wants one more.
    EXPECT_EQ (e.approach->rows.finished, 128);
    // The failed approach must have taken its sink off the chain, so that later blocks are not
    // sent to it.
    EXPECT_EQ (e.chain.blockSink, nullptr);
}

TEST (Approach, QuietAndSilentRendersGetTheirFloorRows)
{
    for (const bool silent : { false, true })
    {
        Source source (2, 48000, 9600);
        if (silent)
            std::fill (source.samples.begin(), source.samples.end(), 0.0f);
        bool ok = false;
        auto engine = setUpEngine (source, curve4Plan (48000, 9600), ok);
        ASSERT_TRUE (ok);
        MasterEngine& e = *engine;
        double gain = silent ? 0.0 : -60.0;               // the tone 60 dB down lies under -70 LUFS
        e.approach->planner = forever;
        e.approach->plannerContext = &gain;
        e.state = EngineState::curveStep;
        // One row is finished but the planner would go on, so the approach still answers that it
        // is running.
        ASSERT_EQ (stepUntil (e, 1), 0);
        ASSERT_EQ (e.approach->rows.finished, 1);
        EXPECT_EQ (e.approach->rows.gainDb[0], gain);
        // Both cases have no block above the gate. They differ in the peak: silence gets the floor
        // of -200, the quiet tone a measured value below -60.
        EXPECT_EQ (e.approach->rows.loudness[0], -120.0);
        if (silent)
        {
            EXPECT_EQ (e.approach->rows.peakDb[0], -200.0);
            EXPECT_EQ (e.approach->rows.impactDb[0], -200.0);
        }
        else
            EXPECT_LT (e.approach->rows.peakDb[0], -60.0);
    }
}

TEST (Approach, AnEndedApproachHandsOverOrFails)
{
    Source source (1, 48000, 2400);
    bool ok = false;
    auto engine = setUpEngine (source, curve4Plan (48000, 2400), ok);
    ASSERT_TRUE (ok);
    MasterEngine& e = *engine;
    // Not a number is the planner's way to say that it wants no further render.
    double gain = std::nan ("");
    e.approach->planner = forever;
    e.approach->plannerContext = &gain;
    e.state = EngineState::curveStep;
    EXPECT_EQ (e.approachStep (1024), 2) << "no result to hand over";
    EXPECT_EQ (e.state, EngineState::failed);

    // Puts the failed engine back into the approach, now with a result present, so the same NaN
    // leads to the hand-over.
    e.state = EngineState::curveStep;
    e.approach->rows.resultPresent = 1;
    // The callback sets the next state itself, and approachStep leaves it standing and answers 0,
    // as the engine still has work to do.
    e.approach->handOver = [] (void*, MasterEngine& m) {
        m.state = EngineState::gainSearch;
        return true;
    };
    EXPECT_EQ (e.approachStep (1024), 0);
    EXPECT_EQ (e.state, EngineState::gainSearch);
    EXPECT_EQ (e.approachStep (-1), 2);
}

TEST (Approach, ASourceAtTheEngineRateNeverCountsTheConversion)
{
    std::vector<double> seen[2];
    for (int k = 0; k < 2; ++k)
    {
        auto e = progressEngine (48000);
        // The weights are far apart, so the sequences compared below would differ if the
        // conversion entered any of the fractions.
        e->progressWeights.convertWeight = k == 0 ? 0.3 : 50.0;
        e->state = EngineState::curveStep;
        for (int row = 0; row < 4; ++row)
        {
            e->approach->passRunning = 1;
            // Three points in a running pass and one after its row is counted make 16 fractions
            // for each weight.
            for (const std::int64_t fed : { 0, 12000, 36000 })
            {
                e->approach->passFramesFed = fed;
                seen[k].push_back (e->approachProgress (0.1));
            }
            e->approach->passRunning = 0;
            e->approach->rows.finished = row + 1;
            seen[k].push_back (e->approachProgress (0.1));
        }
    }
    EXPECT_EQ (seen[0], seen[1]);

    // With a conversion its weight does count.
    auto converting = progressEngine (44100);
    converting->state = EngineState::curveStep;
    converting->approach->converting = 1;
    // Half of the 48000 source frames are converted here and all of them below, with nothing else
    // changed, so the rise comes from the conversion alone.
    converting->approach->resampler.processed = 24000;
    const double half = converting->approachProgress (0.0);
    converting->approach->resampler.processed = 48000;
    EXPECT_GT (converting->approachProgress (0.0), half);
}

TEST (Approach, ProgressNeverFallsAlsoWhenTheExpectedPassesGrow)
{
    auto e = progressEngine (44100);
    e->converter.conversion.consumed = 0;
    double last = 0.0;
    // Keeps the last fraction across all phases, so a drop is caught between two phases as well as
    // within one. Equal values are allowed.
    const auto check = [&] (const char* where) {
        const double f = e->approachProgress (0.05);
        EXPECT_GE (f, last) << where;
        EXPECT_LE (f, 1.0) << where;
        last = f;
    };
    e->state = EngineState::curveMeasure;
    check ("measuring");
    e->state = EngineState::curveStep;
    e->approach->converting = 1;
    // Ends at 44100 of the 48000 source frames, so the conversion phase is left before its count
    // is full.
    for (const std::int64_t done : { 0, 20000, 44100 })
    {
        e->approach->resampler.processed = done;
        check ("converting");
    }
    e->approach->converting = 0;
    for (int row = 0; row < 6; ++row)
    {
        e->approach->passRunning = 1;
        e->approach->passFramesFed = 30000;
        check ("rendering");
        // The pass stops running before its row is counted, and the check follows both writes: the
        // finished row must be worth at least what the running pass had reported.
        e->approach->passRunning = 0;
        e->approach->rows.finished = row + 1;
        check ("a row");
    }
    e->state = EngineState::gainSearch;
    e->search.state = GainSearchState::probePass;
    e->search.phaseTotal = 100;
    for (int pass = 1; pass <= 9; ++pass)
    {
        e->search.rowCount = pass;
        for (const std::int64_t done : { 0, 50, 100 })
        {
            e->search.phaseDone = done;
            check ("searching");
        }
        // More expected passes enlarge the whole that the work done is divided by. With 3 passes
        // done, 3 of 4 would turn into 3 of 8, so a plain quotient would fall here.
        if (pass == 3)
            e->approach->usesExpectedPasses = 1;  // the expectation grows
        if (pass == 5)
        {
            e->approach->stepPasses[0] = 5;
            e->approach->steps = 1;
        }
    }
    e->search.state = GainSearchState::landed;
    check ("finished");
    // A progress stuck at 0 would never fall either, so the end has to lie above one half.
    EXPECT_GT (last, 0.5);
}

TEST (Approach, TheMasterProgressNeverFalls)
{
    Source source (2, 48000, 4800);
    MasterPlan plan = searchPlan (48000, 4800);
    plan.curveModeRun = 1;
    // A curve master without the approach's rules: here the progress comes from the scan, the
    // pre-roll and the search passes of the render search.
    plan.mode = 6;
    plan.profile = modeProfile (engineTuning()->tuning, 6);
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    ASSERT_TRUE (ok);
    MasterEngine& e = *engine;
    RenderSearch& r = *e.renderSearch;
    double last = 0.0;
    const auto check = [&] (const char* where) {
        const EngineProgress p = masterProgress (e, 0.1, 0.5);
        EXPECT_GE (p.fraction, last) << where;
        EXPECT_LE (p.fraction, 1.0) << where;
        // The loops below go beyond the passes expected at first, so the expectation has to grow
        // along with the count.
        EXPECT_GE (p.passesExpected, p.passesDone) << where;
        last = p.fraction;
        // Handed back so that a caller can look at more than the fraction, such as the work units
        // below.
        return p;
    };
    e.state = EngineState::curveMeasure;
    for (const std::int64_t at : { 0, 2400, 4800 })
    {
        r.scanPosition = at;
        check ("scanning");
    }
    EXPECT_GT (check ("scanned").workUnits, 0u);
    r.plannedCut = 0.5;
    e.state = EngineState::curveRender;
    for (const std::int64_t at : { 0, 4000, 8000 })
    {
        r.preRollFrames = at;
        check ("pre-roll");
    }
    e.state = EngineState::gainSearch;
    e.search.phaseTotal = 10;
    for (int render = 0; render < 3; ++render)
    {
        for (int pass = 1; pass <= 8; ++pass)              // more passes than expected
        {
            e.search.state = GainSearchState::probePass;
            e.search.rowCount = pass;
            for (const std::int64_t done : { 0, 5, 10 })
            {
                e.search.phaseDone = done;
                check ("a pass");
            }
        }
        // The passes of a landed render move from the running search into its row before rowCount
        // is cleared. The check waits until all four fields agree, since in between the same
        // passes would be counted twice or not at all.
        e.search.state = GainSearchState::landed;
        r.rows[static_cast<std::size_t> (render)].probeCount = 8;
        r.renderCount = render + 1;
        e.search.rowCount = 0;
        check ("between renders");
    }
    // A fallback clears the render totals and expects a plain master's passes.
    r.fallback = 1;
    // The counts drop from three finished renders to none, yet the reported fraction must hold
    // what it had reached, as `last` still carries the value from before.
    r.renderCount = 0;
    e.search.state = GainSearchState::probePass;
    for (int pass = 1; pass <= 4; ++pass)
    {
        e.search.rowCount = pass;
        check ("fallback");
    }
}
