/*
 * Drives the master engine by its step function through its routes: copy, conversion, and a
 * searched master with trace pass and delivery. A step takes a frame budget and answers 0 while
 * work remains, 1 once the engine is mastered or finished, and 2 for a negative budget, a failure
 * or a cancelled search. A searched master stops as mastered and needs beginDelivery to go on to
 * finished. Several tests skip the search with TracedTone and plant landing values in the engine
 * before stepping, since the readings are worked out from them after the trace pass.
 */
#include "support/StepFixtures.h"

#include "core/chain/TuningLaws.h"
#include "core/engine/QuantiseToBits.h"
#include "core/measure/LoudnessMeter.h"
#include "core/measure/TruePeakMeter.h"
#include "core/numeric/ResamplerPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace vantrel::session;
using namespace stepfixtures;

namespace vantrel::session::frozen
{
// A const object at namespace scope is local to its source file unless declared extern, so extern
// is needed to reach these documents. The tests use them for at most 1000 buckets, the same with
// 80 pumping points a second, and a very short window.
extern const FrozenDoc tuningFewBuckets;
extern const FrozenDoc tuningFewBucketsFast;
extern const FrozenDoc tuningManyBuckets;
}

namespace
{
constexpr double rate = 48000.0;

/** The output channels of an engine as one planar vector. */
std::vector<float> outputOf (const MasterEngine& e)
{
    // The channels lie one after the other, each outFrames long; the factors are widened before
    // they are multiplied.
    const auto n = static_cast<std::size_t> (e.channels) * static_cast<std::size_t> (e.outFrames);
    return std::vector<float> (e.output.get(), e.output.get() + n);
}

/** A searched master's engine over a tone at -20 LUFS, its output filled with the tone and its
    trace pass begun. */
struct TracedTone
{
    StepSource source;
    std::unique_ptr<MasterEngine> engine;

    // The order matters: source is built first, change may then edit its job, and only after that
    // is the engine made from it.
    explicit TracedTone (std::int64_t frames = 480000, const std::function<void (EngineJob&)>& change = {})
        : source (tone (frames, rate, -20.0), 2, rate, -20.0)
    {
        if (change)
            change (source.job);
        engine = source.engine (source.plan());
        // The tone stands in the output as if a search had landed it. No search has run, so the
        // landing values in search.last are just those a test puts there.
        std::memcpy (engine->output.get(), source.samples().data(), source.samples().size() * sizeof (float));
        engine->beginTracePass();
    }
};

/** The built-in engine tuning with another tuning document, or the built-in one for nullptr. */
EngineTuning tuningWith (const FrozenDoc* document)
{
    // A copy is altered, so the shared built-in tuning stays as it is for the other tests.
    EngineTuning tuning = *engineTuning();
    if (document != nullptr)
        tuning.tuning = NodeRef::root (document);
    return tuning;
}

/** The plan of a master of `seconds` of silence at 48 kHz, planned as if at -20 LUFS. */
MasterPlan silentPlan (double seconds, const FrozenDoc* document)
{
    const auto frames = static_cast<std::size_t> (seconds * rate);
    // The loudness is passed in because silence has none to measure; what the callers check
    // depends on the length and the tuning.
    const StepSource source (std::vector<float> (2 * frames, 0.0f), 2, rate, -20.0);
    return buildMasterPlan (*source.session, source.payload, source.settings, tuningWith (document));
}

/** Expects the landed master of `engine` to read its limiter's pumping, median and 0.95
    reduction. */
void expectLimiterReadings (const MasterEngine& engine)
{
    // The status alone would let a NaN through, so the value must also be finite and not negative.
    for (const CostSlot slot : { limiterPumping, limiterReductionMedian, limiterReductionTop })
    {
        const Reading& r = engine.store.published[slot];
        EXPECT_EQ (r.status, readingValid) << "slot " << int (slot);
        EXPECT_TRUE (r.present() && std::isfinite (r.value) && r.value >= 0.0) << "slot " << int (slot);
    }
    EXPECT_GT (engine.store.published[limiterPumping].extra, 0u);
    // Both are quantiles of the same distribution of reductions, so the median cannot lie above
    // the 0.95 one.
    EXPECT_LE (engine.store.published[limiterReductionMedian].value, engine.store.published[limiterReductionTop].value);
}
} // namespace

TEST (EngineStep, NegativeAndEmptyBudgetsDoNoWork)
{
    StepSource source (tone (5000, rate, -20.0), 2, rate, -20.0);
    // The second argument picks the route, 1 for the plain copy and 2 for conversion, the third
    // the bit depth.
    auto engine = source.engine (asIsPlan (source.plan(), 1, 24));
    ASSERT_EQ (engine->state, EngineState::copyAsIs);
    // A negative budget is answered like a failure, but the state is untouched and the engine can
    // still be stepped.
    EXPECT_EQ (engine->step (-1), 2);
    EXPECT_EQ (engine->state, EngineState::copyAsIs);
    EXPECT_EQ (engine->work.copiedFrames, 0);
    EXPECT_EQ (engine->step (0), 0);
    EXPECT_EQ (engine->state, EngineState::copyAsIs);
    EXPECT_EQ (engine->work.copiedFrames, 0);
}

TEST (EngineStep, FinalStatesKeepTheirAnswers)
{
    // A convert pass whose feeder stops running fails the engine for good.
    StepSource source (tone (5000, rate, -20.0), 2, rate, -20.0);
    auto failing = source.engine (asIsPlan (source.plan(), 2, 24));
    ASSERT_EQ (failing->state, EngineState::convertPass);
    // Clearing the feeder's flag by hand plays the part of a feeder that stopped in the middle of
    // a pass.
    failing->feeder.running = 0;
    EXPECT_EQ (failing->step (1024), 2);
    EXPECT_EQ (failing->state, EngineState::failed);
    // Once failed, the answer is 2 for each budget, even for 0, which a running engine answers
    // with 0.
    for (const std::int64_t budget : { -1, 0, 1, 1024 })
        EXPECT_EQ (failing->step (budget), 2) << budget;

    // A mastered engine (after its trace pass) and a finished one answer 1.
    TracedTone traced (48000);
    EXPECT_EQ (stepToEnd (*traced.engine).first, 1);
    EXPECT_EQ (traced.engine->state, EngineState::mastered);
    auto copied = source.engine (asIsPlan (source.plan(), 1, 24));
    EXPECT_EQ (stepToEnd (*copied).first, 1);
    EXPECT_EQ (copied->state, EngineState::finished);
    // Mastered and finished engines answer 1 even to a budget of 0: the final state decides, not
    // the work done in the call.
    for (const std::int64_t budget : { 0, 1, 1024 })
    {
        EXPECT_EQ (traced.engine->step (budget), 1) << budget;
        EXPECT_EQ (copied->step (budget), 1) << budget;
    }
    EXPECT_EQ (traced.engine->state, EngineState::mastered);
}

TEST (EngineStep, CopyAsIsTakesOneCallPer1024Frames)
{
    // The number of calls is the length over 1024, rounded up: 1025 frames take a second call for
    // one frame.
    const struct
    {
        std::int64_t frames;
        int calls;
    } cases[] { { 1024, 1 }, { 1025, 2 }, { 1, 1 }, { 4096, 4 } };
    for (const auto& c : cases)
    {
        std::vector<float> samples = tone (c.frames, rate, -20.0);
        samples[3] = std::nextafter (samples[3], 1.0f);
        StepSource source (samples, 2, rate, -20.0, -9.5, 3.5);
        auto engine = source.engine (asIsPlan (source.plan(), 1, 24));
        ASSERT_EQ (engine->state, EngineState::copyAsIs);
        // The calls before the last answer 0; the call that copies the last frame also finishes
        // the engine.
        for (int i = 1; i < c.calls; ++i)
            EXPECT_EQ (engine->step (1024), 0) << c.frames;
        EXPECT_EQ (engine->step (1024), 1) << c.frames;
        EXPECT_EQ (engine->state, EngineState::finished);
        const std::vector<float> out = outputOf (*engine);
        ASSERT_EQ (out.size(), source.samples().size());
        // Compared as bytes, so even a change in the last bit of a sample would show.
        EXPECT_EQ (std::memcmp (out.data(), source.samples().data(), out.size() * sizeof (float)), 0) << c.frames;

        // The copy route takes its headline from the plan and the source's own readings: the -9.5
        // and 3.5 passed in come back as true peak and loudness range, with a gain of 0.
        const SearchEndResults& h = engine->results;
        EXPECT_EQ (h.headline[SearchEndResults::loudness].value, engine->plan.sourceLufs);
        EXPECT_EQ (h.headline[SearchEndResults::gainApplied].value, 0.0);
        EXPECT_EQ (h.headline[SearchEndResults::truePeak].value, -9.5);
        EXPECT_DOUBLE_EQ (h.headline[SearchEndResults::peakToLoudness].value, -9.5 - engine->plan.sourceLufs);
        EXPECT_EQ (h.headline[SearchEndResults::loudnessRange].value, 3.5);
        EXPECT_EQ (h.headline[SearchEndResults::loudnessRange].valid, 1);
        EXPECT_EQ (h.withinCeiling, 1);
        EXPECT_EQ (h.delivered, 1);
        EXPECT_EQ (h.route, 1);
        EXPECT_EQ (engine->store.grade.status, GradeStatus::graded);
        EXPECT_EQ (engine->store.grade.grade, 5u);
        // No delivery is prepared on the copy route, so its statistics are marked failed although
        // the master itself is delivered.
        EXPECT_EQ (engine->results.delivery.status, DeliveryStatus::failed);
        EXPECT_EQ (engine->results.delivery.reason, DeliveryReason::notPrepared);
    }
}

TEST (EngineStep, TheConvertRouteRoundsOnlyToIntegerGrids)
{
    const struct
    {
        std::uint8_t bits;
        double scale;   // 0: left as rendered
    } cases[] { { 16, 32768.0 }, { 24, 8388608.0 }, { 32, 0.0 } };
    for (const auto& c : cases)
    {
        StepSource source (tone (20000, rate, -20.0), 2, rate, -20.0, -30.0);
        auto engine = source.engine (asIsPlan (source.plan(), 2, c.bits));
        ASSERT_EQ (engine->state, EngineState::convertPass);
        EXPECT_EQ (stepToEnd (*engine).first, 1) << int (c.bits);
        EXPECT_EQ (engine->state, EngineState::finished);
        const std::vector<float> out = outputOf (*engine);
        const std::vector<float>& in = source.samples();
        ASSERT_EQ (out.size(), in.size());
        std::size_t offGrid = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            if (c.scale == 0.0)
            {
                ASSERT_EQ (out[i], in[i]) << i;
                // Counts input samples that are off the 16-bit grid. Without them the equality
                // above would also hold for a route that rounds.
                offGrid += std::floor (double (in[i]) * 32768.0) != double (in[i]) * 32768.0 ? 1 : 0;
                continue;
            }
            const double k = double (out[i]) * c.scale;
            ASSERT_EQ (k, std::floor (k)) << int (c.bits) << " " << i;
            // The result equals a plain function of the sample alone, so this route adds no dither
            // noise to it.
            ASSERT_EQ (out[i], quantiseToBits (in[i], c.bits)) << i;
        }
        if (c.scale == 0.0)
            EXPECT_GT (offGrid, out.size() / 2);
        EXPECT_EQ (engine->finalCheck.recorded, 1);
        EXPECT_EQ (engine->finalCheck.withinCeiling, 1);
    }
}

TEST (EngineStep, A441kHzSourceConvertedFor48kHzGivesTheResampledLength)
{
    const double sourceRate = 44100.0;
    const std::int64_t frames = 44100;
    StepSource source (tone (frames, sourceRate, -20.0), 2, sourceRate, -20.0, -30.0);
    const MasterPlan plan = asIsPlan (source.plan(), 2, 24);
    // The run rate differs from the source rate, so the engine has to begin with resampling and
    // not with the convert pass.
    ASSERT_EQ (plan.runRate, 48000u);
    auto engine = source.engine (plan);
    ASSERT_EQ (engine->state, EngineState::resampleSource);
    // The output length is known before any resampling is done, as it follows from the two rates
    // and the source length.
    EXPECT_EQ (engine->outFrames, resampledFrames (sourceRate, 48000.0, frames));
    const auto [answer, calls] = stepToEnd (*engine);
    EXPECT_EQ (answer, 1);
    EXPECT_EQ (engine->state, EngineState::finished);
    EXPECT_GT (calls, 3);
    // The converted tone keeps its level: its true peak lies near the source's sample peak.
    const float sourcePeak = *std::max_element (source.samples().begin(), source.samples().end());
    EXPECT_NEAR (engine->finalCheck.truePeakDb, 20.0 * std::log10 (sourcePeak), 0.1);
}

TEST (EngineStep, AConvertedPeakOverTheCeilingIsLoweredOnce)
{
    // A tone peaking at -0.5 dBFS over a -1 dBTP ceiling: the retry lowers it by its excess.
    std::vector<float> samples = tone (24000, rate, -20.0);
    // Dividing by the measured peak and multiplying by 10^(-0.5 / 20) = 0.944 puts the largest
    // sample at -0.5 dBFS.
    const float peak = *std::max_element (samples.begin(), samples.end());
    for (float& x : samples)
        x = static_cast<float> (x / peak * std::pow (10.0, -0.5 / 20.0));
    StepSource source (samples, 2, rate, -3.5, -0.5);
    // At 32 bits the output is not rounded, so the lowered peak is not moved by a quantiser.
    auto engine = source.engine (asIsPlan (source.plan(), 2, 32));
    ASSERT_EQ (engine->plan.ceiling, -1.0);
    EXPECT_EQ (stepToEnd (*engine).first, 1);
    EXPECT_EQ (engine->work.secondPhase, 1);
    EXPECT_EQ (engine->finalCheck.retried, 1);
    // The excess is at least -0.5 - (-1) = 0.5 dB, and the gain must take off no less than that.
    EXPECT_LE (engine->finalCheck.resultGainDb, -0.5);
    EXPECT_LE (engine->finalCheck.truePeakDb, -1.0 + 1e-6);
    EXPECT_EQ (engine->finalCheck.withinCeiling, 1);
}

TEST (EngineStep, PhaseFractionsFollowTheStates)
{
    StepSource source (tone (4096, rate, -20.0), 2, rate, -20.0);
    MasterPlan plan = asIsPlan (source.plan(), 1, 24);
    auto silent = source.engine (plan);
    // With landingDecided at 0 the copy route reports no share at all; the same plan with the flag
    // set starts at 0.
    EXPECT_FALSE (silent->phaseFraction().has_value());
    plan.landingDecided = 1;
    auto reporting = source.engine (plan);
    EXPECT_EQ (reporting->phaseFraction(), 0.0);
    reporting->step (1024);
    // 1024 of 4096 frames are copied. Once the engine has finished, there is no share to report
    // any more.
    EXPECT_EQ (reporting->phaseFraction(), 0.25);
    reporting->step (4096);
    EXPECT_FALSE (reporting->phaseFraction().has_value());

    TracedTone traced (9600);
    EXPECT_EQ (traced.engine->phaseFraction(), 0.0);
    traced.engine->step (1024);
    EXPECT_EQ (traced.engine->phaseFraction(), 1024.0 / 9600.0);
}

TEST (EngineStep, FinalSettingsOfTheCopyAndConvertRoutesAreThePlans)
{
    StepSource source (tone (4096, rate, -20.0), 2, rate, -20.0);
    MasterPlan plan = asIsPlan (source.plan(), 2, 16);
    // A gain set by hand shows that the final settings come from this plan's chain, compared whole
    // through its fingerprint.
    plan.chain.stages.inputGainDb = -2.5;
    auto engine = source.engine (plan);
    ChainSettings out;
    engine->finalSettings (out);
    EXPECT_EQ (MasterPlan::fingerprint (out), MasterPlan::fingerprint (plan.chain));
}

TEST (EngineStep, ASteadyToneReadsItsLoudnessInTheTraces)
{
    TracedTone traced;
    MasterEngine& e = *traced.engine;
    ASSERT_EQ (e.state, EngineState::tracePass);
    // A hop of 4800 frames is 100 ms, so 480000 frames give 100 loudness values.
    ASSERT_EQ (e.store.hopFrames, 4800);
    EXPECT_EQ (stepToEnd (e).first, 1);
    EXPECT_EQ (e.state, EngineState::mastered);
    const LoudnessTraceSet& t = e.store.loudness;
    ASSERT_EQ (t.count, 100u);
    ASSERT_NE (t.momentary, nullptr);
    EXPECT_EQ (t.hopFrames, 4800);
    for (std::uint64_t k = 0; k < t.count; ++k)
    {
        // A momentary value covers 400 ms, four hops, and a short-term value 3 s, thirty hops.
        // Value 3 and value 29 are thus the first whose windows are full.
        if (k >= 3)
            EXPECT_NEAR (t.momentary[k], -20.0, 0.05) << k;
        if (k >= 29)
            EXPECT_NEAR (t.shortTerm[k], -20.0, 0.05) << k;
    }

    // Every trace row holds the RMS of its frames: the tone's, 1000 rows per channel.
    ASSERT_EQ (e.store.traceRows.length(), 2000u);
    // Rows are stored channel by channel, so 1500 is row 500 of the second channel: frames 240000
    // to 240480, at 480 frames a row.
    const TraceRow& row = e.store.traceRows.data()[1500];
    EXPECT_EQ (row.channel, 1);
    EXPECT_EQ (row.firstFrame, 240000);
    EXPECT_EQ (row.endFrame, 240480);
    EXPECT_EQ (row.finiteCount, 480u);
    EXPECT_GT (row.maximum, 0.0);
    EXPECT_LT (row.minimum, 0.0);
    // squares holds the root mean square, for a sine its peak over the square root of 2.
    EXPECT_NEAR (row.squares, row.maximum / std::sqrt (2.0), 0.02 * row.maximum);
    EXPECT_EQ (e.store.publishedPresent, 1);
    // This slot has no value of its own here: its status carries the reason why the delivery was
    // not made.
    EXPECT_EQ (e.store.published[impactLossWhole].status, static_cast<std::uint8_t> (e.results.delivery.reason));

    // The wave trace's band statistics of each row: the left channel's energy is the row's.
    ASSERT_EQ (e.store.spectralOn, 1);
    EXPECT_EQ (e.store.spectralCount, 1000u);
    const tamblet::dorvel::SignalStats& left = e.store.spectralRows.data()[500][tamblet::dorvel::TraceState::left];
    const TraceRow& leftRow = e.store.traceRows.data()[500];
    EXPECT_EQ (left.count, leftRow.finiteCount);
    // The band statistics keep a plain sum of squares, so the sum over the count is the square of
    // the row's RMS.
    EXPECT_NEAR (left.sumSquares / static_cast<double> (left.count), leftRow.squares * leftRow.squares, 1e-9);
}

TEST (EngineStep, ATracePassStopsEachCallAtTheHop)
{
    TracedTone traced (48000);
    MasterEngine& e = *traced.engine;
    const std::int64_t hop = e.store.hopFrames;
    // The test needs a hop that is no multiple of the budget. 4800 frames are four calls of 1024
    // and one of 704.
    ASSERT_NE (hop % 1024, 0);
    int shortCalls = 0;
    std::uint64_t values = 0;
    while (e.state == EngineState::tracePass)
    {
        const std::int64_t before = e.store.tracePosition;
        ASSERT_EQ (e.step (1024), 0);
        const std::int64_t n = e.store.tracePosition - before;
        // The position within the hop plus the frames of this call may reach the hop but not cross
        // it.
        EXPECT_LE (before % hop + n, hop) << before;
        // Calls cut short by the end of the output are left out, so what is counted was stopped by
        // a hop.
        shortCalls += n < 1024 && e.store.tracePosition < e.outFrames ? 1 : 0;
        // A new loudness value may only appear with the position exactly on a hop boundary; each
        // is due after a whole hop.
        if (e.store.loudness.count > values)
        {
            EXPECT_EQ (e.store.tracePosition % hop, 0);
            values = e.store.loudness.count;
        }
    }
    EXPECT_EQ (values, 10u);
    EXPECT_GT (shortCalls, 0);
}

TEST (EngineStep, AMeterFailureInTheTracePassOnlyStopsTheLoudnessTrace)
{
    TracedTone traced (96000);
    MasterEngine& e = *traced.engine;
    // Calls stop at hops, so this loop ends exactly at 48000 frames, with ten values taken.
    while (e.store.tracePosition < 48000)
        ASSERT_EQ (e.step (1024), 0);
    // Clearing the flag makes the meter fail from here on. The trace pass goes on without it and
    // the count stays at 10 of the 20 values that 96000 frames would give.
    e.measures.loudness.ready = 0;
    EXPECT_EQ (stepToEnd (e).first, 1);
    EXPECT_EQ (e.state, EngineState::mastered);
    EXPECT_EQ (e.store.loudness.count, 10u);
    EXPECT_EQ (e.store.loudnessTraceOn, 0);
    // The shape comparison needs the loudness trace, so it turns unavailable while the master
    // still completes.
    EXPECT_EQ (e.store.published[shapeComparison].status, readingNotAvailable);
}

TEST (EngineStep, TheSourcesActiveShareNeedsBothSeriesOfOneLength)
{
    // Static, because the job takes plain pointers to these arrays, which have to stay valid while
    // the engine is in use.
    static const double values[] { -20.0, -80.0, -25.0, std::nan (""), -21.0 };
    static const double reasons[] { 0, 0, 7, 0, 3 };
    const struct
    {
        const char* name;
        std::uint64_t values;
        std::uint64_t reasons;
        std::uint8_t status;
        double share;
        std::uint64_t counted;
    } cases[] {
        { "empty", 0, 0, readingNotApplicable, 0.0, 0 },
        { "unequal", 5, 4, readingNotAvailable, 0.0, 0 },
        { "five blocks", 5, 5, readingValid, 1.0 / 3.0, 3 },
    };
    for (const auto& c : cases)
    {
        // The series are set through the change hook, before the engine is made from the job.
        TracedTone traced (9600, [&c] (EngineJob& job) {
            job.series.momentary = values;
            job.series.momentaryCount = c.values;
            job.series.momentaryPresent = 1;
            job.series.momentaryReasons = reasons;
            job.series.momentaryReasonCount = c.reasons;
            job.series.momentaryReasonsPresent = 1;
        });
        EXPECT_EQ (stepToEnd (*traced.engine).first, 1) << c.name;
        const Reading& r = traced.engine->store.published[sourceActiveShare];
        EXPECT_EQ (r.status, c.status) << c.name;
        if (c.status == readingValid)
        {
            EXPECT_DOUBLE_EQ (r.value, c.share);
            EXPECT_EQ (r.extra, c.counted);
        }
    }
}

TEST (EngineStep, OfTwoEquallyWorstSectionsTheEarlierIsNamed)
{
    // Six source values give the store its six sections; their contents do not matter, as the
    // deviations are written by hand below.
    static const double shortTerm[6] {};
    TracedTone traced (9600, [] (EngineJob& job) {
        job.series.shortTerm = shortTerm;
        job.series.shortTermCount = 6;
        job.series.shortTermPresent = 1;
    });
    MasterEngine& e = *traced.engine;
    ASSERT_EQ (e.store.sectionStore.length(), 6u);
    // -2.0 and 2.0 are equally far from zero. The earlier one, index 1, must win, and the reading
    // keeps its sign.
    const double deviations[] { 0.5, -2.0, 1.0, 2.0, -1.5 };
    for (std::size_t i = 0; i < 5; ++i)
    {
        e.store.sectionStore.data()[i].deviation = deviations[i];
        // The third section is marked as not compared, so four are counted although five are
        // walked through.
        e.store.sectionStore.data()[i].compared = i != 2 ? 1 : 0;
    }
    // Puts the engine at the start of the worst-section state: position and count at 0 and no
    // worst section yet. One call then handles all five and moves on.
    e.store.comparedSections = 5;
    e.store.itemPosition = 0;
    e.store.counted = 0;
    e.store.worst = -1;
    e.state = EngineState::worstSection;
    EXPECT_EQ (e.step (1024), 0);
    EXPECT_EQ (e.state, EngineState::quantileItems);
    const Reading& worst = e.store.costs[worstSectionValue];
    EXPECT_EQ (worst.value, -2.0);
    EXPECT_EQ (worst.extra, 4u);
    EXPECT_EQ (e.store.costs.worstSection, 1);
    EXPECT_EQ (e.store.costs.worstSectionNamed, 1);
}

TEST (EngineStep, AFullMasterLandsTracesItsOutputAndWaitsMastered)
{
    const std::int64_t frames = 30 * 48000;
    std::vector<float> samples = music (frames, rate, -24.0);
    // The loudness handed to the source is measured from the samples, so the search starts from a
    // true value.
    StepSource source (samples, 2, rate, integratedLufs (samples, 2, rate), -12.0);
    const MasterPlan plan = source.plan();
    ASSERT_EQ (plan.status, 0);
    auto engine = source.engine (plan);
    ASSERT_EQ (engine->state, EngineState::gainSearch);
    const auto [answer, calls] = stepToEnd (*engine);
    ASSERT_EQ (answer, 1) << "state " << int (engine->state) << " search " << int (engine->search.state) << " status "
                          << engine->search.last.status;
    EXPECT_EQ (engine->state, EngineState::mastered);
    EXPECT_GT (calls, 100);

    // The application's meter and the foundation's true-peak meter read the master on target.
    tamblet::LoudnessMeter meter;
    // The master is measured again by meters outside the engine, so an error in its own measuring
    // cannot confirm itself.
    ASSERT_TRUE (meter.prepare (rate, 2, engine->outFrames));
    const std::array<const float*, 2> rows { engine->outputs[0], engine->outputs[1] };
    meter.process (rows.data(), engine->outFrames);
    const tamblet::LoudnessReport report = meter.finish (engine->outFrames);
    ASSERT_TRUE (report.integratedLufs.has_value());
    EXPECT_NEAR (*report.integratedLufs, -14.0, 0.1);
    TruePeakMeter peaks;
    ASSERT_TRUE (peaks.prepare (rate, 1024, 2));
    // The true-peak meter was prepared for blocks of 1024, so the output is fed in pieces of that
    // size and a shorter last one.
    for (std::int32_t at = 0; at < engine->outFrames; at += 1024)
    {
        const std::array<const float*, 2> block { engine->outputs[0] + at, engine->outputs[1] + at };
        ASSERT_TRUE (peaks.process (block.data(), 2, std::min (1024, engine->outFrames - at)));
    }
    peaks.updateMax();
    EXPECT_LE (20.0 * std::log10 (peaks.truePeakMax()), -1.0);

    // The landed gain and ceiling replace the planned ones: they are what the last render ran with.
    ChainSettings landed;
    engine->finalSettings (landed);
    EXPECT_EQ (landed.stages.secondGainDb, engine->search.stages.secondGainDb);
    EXPECT_EQ (landed.stages.limiter.ceilingDb, engine->search.stages.limiter.ceilingDb);
    EXPECT_EQ (landed.stages.inputGainDb, engine->search.stages.inputGainDb);
    // The plan's chain with only its stages replaced must match the whole result, which shows that
    // the landing changed nothing outside the stages.
    EXPECT_TRUE (MasterPlan::fingerprint (landed) == [&] {
        ChainSettings lastRender = plan.chain;
        lastRender.stages = engine->search.stages;
        return MasterPlan::fingerprint (lastRender);
    }());
    // Had the search landed on the planned gain, the checks above would also pass for settings
    // simply taken from the plan.
    EXPECT_NE (landed.stages.secondGainDb, plan.chain.stages.secondGainDb);

    // The trace pass filled the loudness traces and the readings.
    EXPECT_EQ (engine->store.loudness.count, 300u);
    expectLimiterReadings (*engine);
    // Value 200 lies 20 s into the master. The music moves around its -14 LUFS average, hence the
    // wide margin of 3.
    EXPECT_NEAR (engine->store.shortTerm.data()[200], -14.0, 3.0);
    EXPECT_EQ (engine->store.publishedPresent, 1);
    EXPECT_EQ (engine->results.delivery.reason, DeliveryReason::noFloorKnown);
    // The landing details are kept just when the plan allows a rebalance, and only then is their
    // count worth comparing.
    EXPECT_EQ (engine->store.landingKept, plan.search.rebalanceAllowed);
    if (engine->store.landingKept != 0)
        EXPECT_EQ (engine->store.landingRebalances, engine->search.rebalanceCount);

    // The delivery render runs the source through the landed chain into the statistics; its
    // phase share never passes 1, though it renders the chain's latency beyond the output.
    ASSERT_TRUE (engine->beginDelivery (false));
    double share = 0.0;
    // The comparison relies on the order of the enumerators: the states up to deliveryRender must
    // come before those that follow it.
    while (engine->state <= EngineState::deliveryRender)
    {
        ASSERT_EQ (engine->step (1024), 0);
        if (engine->state == EngineState::deliveryRender)
        {
            ASSERT_TRUE (engine->phaseFraction().has_value());
            EXPECT_GE (*engine->phaseFraction(), share);
            share = *engine->phaseFraction();
            EXPECT_LE (share, 1.0);
        }
    }
    // Without latency the render would have no frames beyond the output, and the limit of 1 on the
    // share would not be put to the test.
    EXPECT_GT (engine->chain.latency, 0);
    EXPECT_GT (share, 0.99);
    EXPECT_EQ (stepToEnd (*engine).first, 1);
    EXPECT_EQ (engine->state, EngineState::finished);
    EXPECT_EQ (engine->results.delivery.noFrameLeftOut, 1);
    EXPECT_GT (engine->results.delivery.statisticsDoubles, 0u);
    // The set-up the programme floor report is matched against: band edges, hops and share floor.
    const CrestSettings& crest = engine->analysis.crest;
    const std::array<double, 4> setup { crest.bandEdgesHz[0], crest.bandEdgesHz[2], static_cast<double> (crest.blockHops), crest.bandShareFloorDb };
    EXPECT_EQ (engine->results.delivery.setup, setup);
    ChainSettings delivered;
    engine->finalSettings (delivered);
    // The delivery's chain must run with the landed gain; with another one its statistics would
    // describe a different master.
    EXPECT_EQ (engine->chain.targetStages.secondGainDb, delivered.stages.secondGainDb);
}

namespace
{
/** A traced tone stepped to its mastered state, its output kept as the session hands it in. */
std::unique_ptr<TracedTone> masteredTone (std::int64_t frames)
{
    // Held by pointer, so that the source and its engine are handed to the caller together.
    auto t = std::make_unique<TracedTone> (frames);
    EXPECT_EQ (stepToEnd (*t->engine).first, 1);
    MasterEngine& e = *t->engine;
    const auto n = static_cast<std::size_t> (e.channels) * static_cast<std::size_t> (e.outFrames);
    // The engine owns the kept samples, and keptFloats must give their full number, channels times
    // frames.
    e.keptPcm.reset (new float[n]);
    std::memcpy (e.keptPcm.get(), e.output.get(), n * sizeof (float));
    e.keptFloats = n;
    return t;
}
} // namespace

TEST (EngineStep, AHandedInMasterGivesItsDeliveryStatisticsRows)
{
    auto t = masteredTone (96000);
    MasterEngine& e = *t->engine;
    // With true the delivery works on the samples kept from the master; the full master above
    // passes false and has the source rendered again.
    ASSERT_TRUE (e.beginDelivery (true));
    EXPECT_EQ (e.state, EngineState::deliveryPrepare);
    EXPECT_EQ (stepToEnd (e).first, 1);
    EXPECT_EQ (e.state, EngineState::finished);
    const DeliveryStats& d = e.results.delivery;
    // Without a known floor the comparison is not made, yet the statistics rows are still
    // produced; just the floor rows are missing.
    EXPECT_EQ (d.status, DeliveryStatus::notMade);
    EXPECT_EQ (d.reason, DeliveryReason::noFloorKnown);
    EXPECT_EQ (d.noFrameLeftOut, 1);
    EXPECT_EQ (d.sourceFrames, 96000);
    EXPECT_GT (d.sectionCount, 0u);
    ASSERT_NE (d.statisticsRows, nullptr);
    ASSERT_GT (d.statisticsDoubles, 0u);
    // Each row is ten doubles, the last of them the mean square of the whole signal.
    EXPECT_EQ (d.statisticsDoubles % 10, 0u);
    EXPECT_EQ (d.floorRows, nullptr);
    // The whole signal's mean square of every window is the tone's: half its squared amplitude.
    const float amplitude = *std::max_element (t->source.samples().begin(), t->source.samples().end());
    // A sine of amplitude A has a mean square of A^2 / 2, so the tolerance of 0.03 A^2 is 6
    // percent of the value.
    for (std::uint64_t r = 0; r < d.statisticsDoubles / 10; ++r)
        EXPECT_NEAR (d.statisticsRows[10 * r + 9], 0.5 * amplitude * amplitude, 0.03 * amplitude * amplitude) << r;
}

TEST (EngineStep, ADeliveryThatCountsOtherFramesThanTheSourceFails)
{
    for (const std::int64_t change : { -1, 1 })
    {
        auto t = masteredTone (48000);
        MasterEngine& e = *t->engine;
        ASSERT_TRUE (e.beginDelivery (true));
        // Stops in the flush state, where the count can still be altered before it is compared
        // with the source's length.
        while (e.state != EngineState::deliveryFlush)
            ASSERT_EQ (e.step (1024), 0);
        // A single frame too few or too many is enough to make the delivery fail.
        e.store.levels->framesCounted += change;
        // A failed delivery does not fail the engine: it finishes with answer 1, and just the
        // statistics are withheld.
        EXPECT_EQ (stepToEnd (e).first, 1);
        EXPECT_EQ (e.state, EngineState::finished);
        EXPECT_EQ (e.results.delivery.status, DeliveryStatus::failed) << change;
        EXPECT_EQ (e.results.delivery.reason, DeliveryReason::renderFailed);
        EXPECT_EQ (e.results.delivery.statisticsRows, nullptr);
    }
}

TEST (EngineStep, TheReadingsTakeTheKeptSaturationAndTheRangeChange)
{
    const struct
    {
        const char* name;
        std::uint8_t present;
        SaturationReading reading;
        std::uint8_t status;
        double one;
        double two;
    } cases[] {
        { "kept", 1, { 40, 4, 2.0, 1.0, 1.6 }, readingValid, 20.0 * std::log10 (2.0), 20.0 * std::log10 (1.25) },
        { "a ratio of 0", 1, { 40, 4, 2.0, 0.0, 1.6 }, readingNotApplicable, 0.0, 0.0 },
        { "not kept", 0, { 40, 4, 2.0, 1.0, 1.6 }, readingNotApplicable, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        TracedTone traced (9600);
        MasterEngine& e = *traced.engine;
        // Planted before the first step, because the readings are worked out on the way to the
        // mastered state.
        e.saturationDetailPresent = c.present;
        e.saturationDetail = c.reading;
        EXPECT_EQ (stepToEnd (e).first, 1) << c.name;
        const Reading& one = e.store.published[saturationRatioOne];
        const Reading& two = e.store.published[saturationRatioTwo];
        EXPECT_EQ (one.status, c.status) << c.name;
        EXPECT_EQ (two.status, c.status) << c.name;
        if (c.status == readingValid)
        {
            EXPECT_NEAR (one.value, c.one, 1e-12);
            EXPECT_NEAR (two.value, c.two, 1e-12);
            EXPECT_EQ (one.extra, 40u);
        }
        // The publishing state records the range change from the source's reading.
        EXPECT_NE (e.results.rangeChange.status, MeasureReason::notImplemented) << c.name;
        // The fixture was given no loudness range, so the 4.0 below is its own default for a
        // source.
        EXPECT_EQ (e.results.rangeChange.sourceFound, 1) << c.name;
        EXPECT_EQ (e.results.rangeChange.sourceRange, 4.0) << c.name;
    }
}

TEST (EngineStep, TheGlueReadingsComeFromTheLandingPassThroughTheMix)
{
    const struct
    {
        const char* name;
        std::uint8_t glueOn;
        std::uint8_t valid;
        double mix;
        std::uint8_t status;
    } cases[] {
        { "glue off", 0, 1, 1.0, readingNotApplicable },
        { "no valid summary", 1, 0, 1.0, readingNotAvailable },
        { "whole mix", 1, 1, 1.0, readingValid },
        { "half mix", 1, 1, 0.5, readingValid },
    };
    for (const auto& c : cases)
    {
        TracedTone traced (9600);
        MasterEngine& e = *traced.engine;
        // The glue must be in the chain's layout to be read at all: with it off, the reading is
        // not applicable even though the summary is valid.
        e.chain.layout.glue = c.glueOn;
        e.chain.targetStages.glueRouting.glueBypassed = 0;
        e.chain.targetStages.glueRouting.glueMix = c.mix;
        // The reductions are taken from the summary of the landing pass, so the values written
        // here stand for what that pass measured.
        TraceSummary& glue = e.search.last.measurement.firstTrace;
        glue.valid = c.valid;
        glue.values = 500;
        glue.p95 = 2.0;
        glue.maximum = 5.0;
        EXPECT_EQ (stepToEnd (e).first, 1) << c.name;
        const Reading& top = e.store.published[glueReductionTop];
        const Reading& most = e.store.published[glueReductionMax];
        EXPECT_EQ (top.status, c.status) << c.name;
        EXPECT_EQ (most.status, c.status) << c.name;
        if (c.status != readingValid)
            continue;
        EXPECT_EQ (top.value, mixGainDb (2.0, c.mix)) << c.name;
        EXPECT_EQ (most.value, mixGainDb (5.0, c.mix)) << c.name;
        EXPECT_EQ (top.extra, 500u);
        // At half mix a reduction of 5 dB gives 0.5 x 0.562 + 0.5 = 0.781, which is 2.14 dB.
        // Halving the decibels would give 2.5.
        if (c.mix == 1.0)
            EXPECT_EQ (most.value, 5.0);
        else
            EXPECT_NEAR (most.value, -20.0 * std::log10 (0.5 * std::pow (10.0, -5.0 / 20.0) + 0.5), 1e-9);
    }
}

TEST (EngineStep, TheLimiterPumpingIsMeasuredOverTheLandingPassGain)
{
    constexpr double pi = 3.14159265358979323846;
    // Swings are never negative, so -1 can mark a landing pass that kept no trace of its own.
    constexpr double none = -1.0;
    constexpr std::uint8_t unusablePoint = 5;
    // The landing pass's limiter gain view, its own trace of the gain (none: not kept) and the
    // probe's own view of a later pass.
    const struct
    {
        const char* name;
        std::int64_t frames;
        std::size_t sections;     // 1 stands for one past the store's room
        std::uint8_t present;     // the landing pass held statistics
        std::uint64_t nonFinite;  // of the first section
        std::size_t emptyTail;    // last sections without values
        double swing;             // of the landing pass's view, dB at 4 Hz
        double ownSwing;          // of its own trace
        double laterSwing;        // of the later pass
        std::uint8_t status;
    } cases[] {
        { "no landing pass", 480000, 0, 0, 0, 0, 1.0, none, 1.0, readingNotAvailable },
        { "a pass without statistics", 480000, 1000, 0, 0, 0, 1.0, none, 1.0, readingNotAvailable },
        { "a pass with a non-finite value", 480000, 1000, 1, 1, 0, 1.0, none, 1.0, readingNotAvailable },
        { "more sections than the store holds", 480000, 1, 1, 0, 0, 1.0, none, 1.0, readingNotAvailable },
        { "a pass shorter than the settle time", 9600, 1000, 1, 0, 0, 1.0, none, 1.0, readingNothingFound },
        { "a gain swinging at 4 Hz", 480000, 1000, 1, 0, 0, 1.0, none, 0.0, readingValid },
        { "a steady gain, a later pass swinging", 480000, 1000, 1, 0, 0, 0.0, none, 1.0, readingValid },
        { "its own trace swinging, its view steady", 480000, 1000, 1, 0, 0, 0.0, 1.0, 0.0, readingValid },
        { "its own trace steady, its view swinging", 480000, 1000, 1, 0, 0, 1.0, 0.0, 1.0, readingValid },
        // Sections of 192 frames, a block of 256: the pass's last block may leave one empty.
        { "a last section left empty by the pass's last block", 480000, 2500, 1, 0, 1, 1.0, none, 0.0, readingValid },
        { "more empty frames than a block", 480000, 2500, 1, 0, 2, 1.0, none, 0.0, unusablePoint },
    };
    for (const auto& c : cases)
    {
        TracedTone traced (c.frames);
        MasterEngine& e = *traced.engine;
        // The room of the store is known only once the engine exists, so the table's 1 is replaced
        // here by one section more than fits.
        const std::size_t count = c.sections == 1 ? static_cast<std::size_t> (e.store.pumpingPoints.length()) + 1 : c.sections;
        const double seconds = static_cast<double> (c.frames) / rate;
        // A gain of -3 dB with a 4 Hz sine on top. 10 s in 1000 sections hold 40 cycles, 25
        // sections to each.
        const auto gainAt = [&] (double swing, std::size_t i)
        { return -3.0 + swing * std::sin (2.0 * pi * 4.0 * seconds * static_cast<double> (i) / static_cast<double> (count)); };
        const auto fill = [&] (SectionList& list, double swing)
        {
            list.count = static_cast<std::int32_t> (count);
            list.sections.assign (count, SectionRecord {});
            for (std::size_t i = 0; i < count; ++i)
            {
                // Two values per section with twice the gain as their sum: only sum over count
                // gives back the gain.
                list.sections[i].count = 2;
                list.sections[i].sum = 2.0 * gainAt (swing, i);
            }
            if (count > 0)
                list.sections[0].nonFinite = c.nonFinite;
            // The smaller of the two keeps the unsigned subtraction from wrapping when there are
            // no sections. One empty section of 192 frames fits in a block of 256, two with 384
            // frames do not.
            for (std::size_t i = count - std::min (count, c.emptyTail); i < count; ++i)
                list.sections[i] = SectionRecord {};
        };

        fill (e.search.last.sectionLists[ProbePass::limiterGainView], c.swing);
        // If the landing pass kept its own trace, that one is measured and not the view. The two
        // cases in which they disagree show this.
        if (c.ownSwing != none)
            fill (e.search.last.pumpingSections, c.ownSwing);
        e.search.last.statisticsPresent = c.present;

        // The probe's views belong to a later pass. They get a different swing in some cases, so a
        // reading taken from them would show.
        PointStore& later = e.search.probe.views[ProbePass::limiterGainView];
        later.points.assign (count, StoredPoint {});
        for (std::size_t i = 0; i < count; ++i)
        {
            later.points[i].value = gainAt (c.laterSwing, i);
            later.points[i].counted = 1;
        }
        later.finished = later.valid = 1;

        EXPECT_EQ (stepToEnd (e).first, 1) << c.name;
        const Reading& pumped = e.store.published[limiterPumping];
        EXPECT_EQ (pumped.status, c.status) << c.name;
        EXPECT_EQ (pumped.present(), c.status == readingValid) << c.name;
        if (c.status != readingValid)
            continue;
        EXPECT_GT (pumped.extra, 0u) << c.name;
        // The swing that counts is that of the own trace where there is one, otherwise that of the
        // view. A steady gain must read close to 0.
        if ((c.ownSwing != none ? c.ownSwing : c.swing) > 0.0)
            EXPECT_GT (pumped.value, 0.1) << c.name;
        else
            EXPECT_LT (pumped.value, 0.01) << c.name;
    }
}

TEST (EngineStep, TheLimiterGainGetsATraceOfThePumpingMeasuresLeastRate)
{
    // The views keep the window's count (1 per 4 ms, 1000..max, at most 65536); where that gives
    // fewer than 40 points a second (80 for the fast document) the limiter gain gets its own trace.
    const struct
    {
        const char* name;
        double seconds;
        const FrozenDoc* document;
        std::int32_t buckets;
        std::int32_t pumpingPoints;
    } cases[] {
        { "10 s, built-in", 10.0, nullptr, 2500, 0 },
        { "3 min, built-in", 180.0, nullptr, 45000, 0 },
        { "20 s, 1000 at most: enough", 20.0, &frozen::tuningFewBuckets, 1000, 0 },
        { "25 s, 1000 at most: just enough", 25.0, &frozen::tuningFewBuckets, 1000, 0 },
        { "30 s, 1000 at most", 30.0, &frozen::tuningFewBuckets, 1000, 1200 },
        { "3 min, 1000 at most", 180.0, &frozen::tuningFewBuckets, 1000, 7200 },
        { "30 s, 1000 at most, 80 a second", 30.0, &frozen::tuningFewBucketsFast, 1000, 2400 },
        { "10 s, a 0.1 ms window", 10.0, &frozen::tuningManyBuckets, 65536, 0 },
    };
    // 10 s at one bucket per 4 ms are 2500. 25 s on 1000 buckets are exactly 40 a second, so no
    // trace is added; 30 s give 33, so the gain gets 30 x 40 = 1200 points, or 2400 at 80 a
    // second. A 0.1 ms window asks for 100000 and is held at 65536.
    for (const auto& c : cases)
    {
        const MasterPlan plan = silentPlan (c.seconds, c.document);
        ASSERT_EQ (plan.status, 0) << c.name;
        EXPECT_EQ (plan.grTraceBuckets, c.buckets) << c.name;
        EXPECT_EQ (plan.search.grTraceBuckets, c.buckets) << c.name;
        EXPECT_EQ (plan.search.pumpingPoints, c.pumpingPoints) << c.name;
        // The denser of the two traces is the one that must reach the least rate; 0 pumping points
        // mean that the view is enough.
        const double points = std::max (plan.search.grTraceBuckets, plan.search.pumpingPoints);
        EXPECT_GE (points / c.seconds, c.document == &frozen::tuningFewBucketsFast ? 80.0 : 40.0) << c.name;
    }

    // A master whose window asks more than a view trace holds still sets up.
    {
        StepSource source (tone (480000, rate, -20.0), 2, rate, -20.0);
        const MasterPlan plan = buildMasterPlan (*source.session, source.payload, source.settings, tuningWith (&frozen::tuningManyBuckets));
        ASSERT_EQ (plan.grTraceBuckets, 65536);
        EXPECT_NE (source.engine (plan), nullptr);
    }

    // The run's memory holds the larger trace: two sections and a point, 120 bytes, a point more.
    const MasterPlan slow = silentPlan (30.0, &frozen::tuningFewBuckets);
    const MasterPlan fast = silentPlan (30.0, &frozen::tuningFewBucketsFast);
    // Both plans have the same length and the same 1000 buckets, so their memory differs by the
    // 2400 - 1200 extra points alone: 1200 x 120 = 144000 bytes.
    ASSERT_EQ (fast.search.pumpingPoints - slow.search.pumpingPoints, 1200);
    EXPECT_EQ (fast.memoryBytes, slow.memoryBytes + 1200u * 120u);
}

TEST (EngineStep, MastersOnAThousandBucketsReadTheirPumping)
{
    // At 1000 buckets the limiter gain view of 30 s holds 33 points a second, of 3 min 6, below
    // the pumping measure's 40: the gain gets its own trace of 40 a second.
    const struct
    {
        std::int64_t seconds;
        std::int32_t points;
    } cases[] { { 30, 1200 }, { 180, 7200 } };
    for (const auto& c : cases)
    {
        std::vector<float> samples = music (c.seconds * 48000, rate, -24.0);
        StepSource source (samples, 2, rate, integratedLufs (samples, 2, rate), -12.0);
        const MasterPlan plan = buildMasterPlan (*source.session, source.payload, source.settings, tuningWith (&frozen::tuningFewBuckets));
        ASSERT_EQ (plan.grTraceBuckets, 1000) << c.seconds;
        ASSERT_EQ (plan.search.pumpingPoints, c.points) << c.seconds;
        auto engine = source.engine (plan);
        ASSERT_EQ (stepToEnd (*engine).first, 1) << c.seconds;
        ASSERT_EQ (engine->state, EngineState::mastered) << c.seconds;
        // The extra trace comes beside the view and does not replace it: the view keeps its 1000
        // sections.
        EXPECT_EQ (engine->search.last.sectionLists[ProbePass::limiterGainView].count, 1000) << c.seconds;
        EXPECT_EQ (engine->search.last.pumpingSections.count, c.points) << c.seconds;
        // Adds the length of the case to each failure reported from inside the helper, which does
        // not know it.
        SCOPED_TRACE (c.seconds);
        expectLimiterReadings (*engine);
    }
}

TEST (EngineStep, TheLimiterMedianAndTopComeFromTheLandingPassHistogram)
{
    const struct
    {
        const char* name;
        std::uint8_t present;       // the landing pass held statistics
        std::uint8_t valid;         // no value of its trace was non-finite
        int values;                 // added to the histogram: 0, 0.01, .. dB
        std::uint8_t status;
    } cases[] {
        { "no statistics", 0, 1, 401, readingNotAvailable },
        { "a non-finite value", 1, 0, 401, readingNotAvailable },
        { "an empty histogram", 1, 1, 0, readingNotAvailable },
        { "0 to 4 dB", 1, 1, 401, readingValid },
        { "0 to 1 dB", 1, 1, 101, readingValid },
    };
    for (const auto& c : cases)
    {
        TracedTone traced (9600);
        MasterEngine& e = *traced.engine;
        PassTotals& landing = e.search.last;
        // The third histogram of the landing pass is the one the limiter's median and top
        // reduction are read from.
        Histogram& h = landing.histograms[2];
        h.clear();
        std::vector<double> added;
        for (int i = 0; i < c.values; ++i)
        {
            added.push_back (0.01 * i);
            h.add (added.back());
        }
        // Statistics, a valid summary and at least one value are all needed; each of the first
        // three cases takes one of them away.
        landing.statisticsPresent = c.present;
        landing.limiterSummary.valid = c.valid;
        landing.limiterSummary.values = 500;
        landing.limiterSummary.overShare = 0.25;
        EXPECT_EQ (stepToEnd (e).first, 1) << c.name;
        const Reading& median = e.store.published[limiterReductionMedian];
        const Reading& top = e.store.published[limiterReductionTop];
        EXPECT_EQ (median.status, c.status) << c.name;
        EXPECT_EQ (top.status, c.status) << c.name;
        if (c.status != readingValid)
            continue;
        // The ranks of the sorted values, within two bins of the histogram.
        std::sort (added.begin(), added.end());
        // The rank is q times the count, rounded up, less one for the index. With 401 values the
        // median is index 200, 2.00 dB, and the 0.95 quantile index 380, 3.80 dB.
        const auto at = [&] (double q) { return added[static_cast<std::size_t> (std::ceil (q * static_cast<double> (added.size()))) - 1]; };
        EXPECT_NEAR (median.value, at (0.5), 0.02) << c.name;
        EXPECT_NEAR (top.value, at (0.95), 0.02) << c.name;
        // The active share is taken from the summary as it stands and does not come from the
        // histogram.
        EXPECT_EQ (e.store.published[limiterActiveShare].value, 0.25) << c.name;
    }
}

TEST (EngineStep, ALandedMasterReadsItsLimiterPumping)
{
    const std::int64_t frames = 10 * 48000;
    std::vector<float> samples = music (frames, rate, -24.0);
    StepSource source (samples, 2, rate, integratedLufs (samples, 2, rate), -12.0);
    // With the built-in tuning 10 s have 2500 buckets, 250 a second, so the pumping is read from
    // the limiter gain view without a trace of its own.
    auto engine = source.engine (source.plan());
    ASSERT_EQ (stepToEnd (*engine).first, 1);
    ASSERT_EQ (engine->state, EngineState::mastered);
    const Reading& pumped = engine->store.published[limiterPumping];
    EXPECT_EQ (pumped.status, readingValid);
    EXPECT_TRUE (pumped.present());
    EXPECT_TRUE (std::isfinite (pumped.value));
    EXPECT_GE (pumped.value, 0.0);
    EXPECT_GT (pumped.extra, 0u);
}

TEST (EngineStep, AMasterOfA441kHzSourceDeliversStatisticsOverTheSource)
{
    const double sourceRate = 44100.0;
    std::vector<float> samples = music (10 * 44100, sourceRate, -24.0);
    StepSource source (samples, 2, sourceRate, integratedLufs (samples, 2, sourceRate), -12.0);
    const MasterPlan plan = source.plan();
    ASSERT_EQ (plan.runRate, 48000u);
    auto engine = source.engine (plan);
    EXPECT_EQ (stepToEnd (*engine).first, 1);
    ASSERT_EQ (engine->state, EngineState::mastered);
    ASSERT_TRUE (engine->beginDelivery (false));
    // The prepare state has no share to report. One call completes it, and the render then starts
    // at 0.
    EXPECT_FALSE (engine->phaseFraction().has_value());
    EXPECT_EQ (engine->step (1024), 0);
    ASSERT_EQ (engine->state, EngineState::deliveryRender);
    EXPECT_EQ (engine->phaseFraction(), 0.0);
    EXPECT_EQ (engine->step (1024), 0);
    // The render's share is of the source and the chain's latency at the source's rate.
    EXPECT_DOUBLE_EQ (*engine->phaseFraction(), 1024.0 / (441000.0 + static_cast<double> (engine->chain.latency)));
    EXPECT_EQ (stepToEnd (*engine).first, 1);
    EXPECT_EQ (engine->state, EngineState::finished);
    const DeliveryStats& d = engine->results.delivery;
    EXPECT_EQ (d.rateDiffers, 1);
    EXPECT_EQ (d.sourceRate, 44100u);
    // Frames are counted at the source's rate: 10 s at 44100 Hz are 441000, not the 480000 of the
    // output.
    EXPECT_EQ (d.sourceFrames, 441000);
    EXPECT_EQ (d.noFrameLeftOut, 1);
    EXPECT_GT (d.statisticsDoubles, 0u);
}

TEST (EngineStep, ACancelledSearchFinishesWithoutATracePass)
{
    std::vector<float> samples = music (5 * 48000, rate, -24.0);
    StepSource source (samples, 2, rate, integratedLufs (samples, 2, rate), -12.0);
    auto engine = source.engine (source.plan());
    ASSERT_EQ (engine->state, EngineState::gainSearch);
    // A few calls first, so that the cancellation meets a search that is already under way.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ (engine->step (1024), 0);
    engine->searchProgress.cancelled = true;
    const auto [answer, calls] = stepToEnd (*engine);
    // The cancelled search answers 2 once, although the state is finished and not failed; the next
    // step answers 1 like any finished engine.
    EXPECT_EQ (answer, 2);
    EXPECT_EQ (engine->state, EngineState::finished);
    EXPECT_EQ (engine->results.delivery.status, DeliveryStatus::failed);
    EXPECT_EQ (engine->results.delivery.reason, DeliveryReason::noTracePass);
    // No trace pass ran, so nothing was published, and with no mastered state reached the delivery
    // is refused.
    EXPECT_EQ (engine->store.publishedPresent, 0);
    EXPECT_EQ (engine->step (1024), 1);
    EXPECT_FALSE (engine->beginDelivery (false));
}
