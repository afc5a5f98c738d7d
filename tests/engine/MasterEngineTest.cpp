/*
 * Checks how a mastering engine is set up from a source and a plan, and what its parts then
 * accept, refuse and report. Most tests build a planar source, adjust a plan, call setUpEngine and
 * read the engine's state directly; some then write state fields by hand to reach a later stage
 * without processing audio. The engine's feeder, chain, traces and search are tied together by
 * set-up, so validation and progress are checked against one shared set of buffers. Refusals are
 * checked for what they leave behind as well as for their false result. The remaining tests use
 * the trace store, planar buffer, smoother and progress functions on their own.
 */
#include "core/engine/MasterEngine.h"

#include "core/numeric/ResamplerPlan.h"
#include "core/tuning/sections/LoadedDocuments.h"
#include "tests/engine/support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace vantrel::session;
using namespace enginefixtures;

// These values are what later tests rely on when set-up leaves a field alone. For example,
// traceStep 1 with traceOn 0 is also what an engine shows after set-up for a rate or channel count
// it does not trace.
TEST (MasterEngine, ANewEngineHoldsItsDefaults)
{
    auto engine = std::make_unique<MasterEngine>();
    EXPECT_EQ (engine->state, EngineState::gainSearch);
    EXPECT_EQ (engine->traceStep, 1);
    EXPECT_EQ (engine->traceOn, 0);
    EXPECT_EQ (engine->taps.glueTrace, nullptr);
    EXPECT_EQ (engine->taps.preLimiterCapture, nullptr);
    EXPECT_EQ (engine->taps.limiterTraceA, nullptr);
    EXPECT_EQ (engine->taps.saturationTrace, nullptr);
    EXPECT_EQ (engine->landingToleranceLu, 0.1);
    EXPECT_EQ (engine->analysis.crest.bandEdgesHz[0], 120.0);
    EXPECT_EQ (engine->feeder.blockFrames, 1024);
    EXPECT_EQ (engine->search.state, GainSearchState::notStarted);
    EXPECT_EQ (engine->renderSearch, nullptr);
    EXPECT_EQ (engine->progress.set, 0);
}

// The route is chosen from three inputs: asIsKind 1 copies, asIsKind 2 converts directly or
// resamples first if the rates differ, and asIsKind 0 searches, with curveModeRun deciding between
// the gain search and the curve measurement.
TEST (MasterEngine, SetUpEndsInTheStateOfItsRoute)
{
    struct Case
    {
        const char* name;
        std::uint8_t asIsKind;
        std::uint32_t sourceRate;
        std::uint8_t curve;
        EngineState state;
    };
    const Case cases[] {
        { "keep", 1, 48000, 0, EngineState::copyAsIs },
        { "adjust at equal rates", 2, 48000, 0, EngineState::convertPass },
        { "adjust converting", 2, 44100, 0, EngineState::resampleSource },
        { "gain search", 0, 48000, 0, EngineState::gainSearch },
        { "curve mode", 0, 48000, 1, EngineState::curveMeasure },
    };
    for (const auto& c : cases)
    {
        const std::int64_t frames = 9000;
        Source source (2, c.sourceRate, frames);
        // The plan counts frames at the output rate of 48000, so the source length has to go
        // through resampledFrames first. Passing 9000 unchanged for the 44100 Hz case would plan a
        // render shorter than the converted source.
        MasterPlan plan = searchPlan (48000, static_cast<std::int32_t> (resampledFrames (c.sourceRate, 48000, frames)));
        plan.asIsKind = c.asIsKind;
        plan.curveModeRun = c.curve;
        bool ok = false;
        auto engine = setUpEngine (source, plan, ok);
        ASSERT_TRUE (ok) << c.name;
        EXPECT_EQ (engine->state, c.state) << c.name;
        ASSERT_NE (engine->output, nullptr) << c.name;
        // Output is one allocation with the channels end to end, so channel 1 starts outFrames
        // samples after channel 0.
        EXPECT_EQ (engine->outputs[1], engine->output.get() + engine->outFrames) << c.name;
        // The inputs point straight into the source's samples and are not copies, so the source
        // must outlive the engine. Declaring it earlier in the loop body gives that order, as
        // locals are destroyed in reverse.
        EXPECT_EQ (engine->inputs[1], source.samples.data() + frames) << c.name;
        // A plain copy runs no processing, so the chain, the meters and the converter must all
        // stay unprepared, and the run's outcomes are already filled in by set-up.
        if (c.asIsKind == 1)
        {
            EXPECT_EQ (engine->chain.prepared, 0);
            EXPECT_FALSE (engine->measures.truePeak.isPrepared());
            EXPECT_EQ (engine->measures.loudness.ready, 0);
            EXPECT_EQ (engine->converter.ready, 0);
            EXPECT_EQ (engine->run.outcomes[0].first, 3);
            EXPECT_EQ (engine->run.outcomes[1].first, 2);
        }
        if (c.state == EngineState::convertPass)
        {
            EXPECT_EQ (engine->feeder.running, 1);
        }
        if (c.state == EngineState::resampleSource)
        {
            EXPECT_EQ (engine->converter.conversion.running, 1);
        }
        if (c.state == EngineState::gainSearch)
        {
            EXPECT_EQ (engine->search.state, GainSearchState::sourceScan);
        }
        if (c.state == EngineState::curveMeasure)
        {
            ASSERT_NE (engine->renderSearch, nullptr);
            // Buckets are 480 frames, 10 ms at 48 kHz, and a partial bucket at the end still
            // counts: 9000 / 480 = 18.75, which needs 19.
            EXPECT_EQ (engine->renderSearch->bucketFrames, 480);
            EXPECT_EQ (engine->renderSearch->bucketCount, 19u);
            EXPECT_NE (engine->renderSearch->bucketPeaks, nullptr);
        }
    }
}

// With curve3 set, the render search keeps a trace in narrow columns and leaves bucketPeaks null,
// unlike the plain curve run, which allocates it.
TEST (MasterEngine, ACurve3RenderSearchSizesItsCutColumns)
{
    Source source (2, 48000, 4800);
    MasterPlan plan = searchPlan (48000, 4800);
    plan.curveModeRun = 1;
    plan.profile.curve3 = 1;
    plan.profile.cutColumnMs = 0.5;
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    ASSERT_TRUE (ok);
    const RenderSearch& r = *engine->renderSearch;
    // 0.5 ms at 48000 Hz is 24 frames.
    EXPECT_EQ (r.columnFrames, 24);
    // The columns cover the render plus one extra second, rounded up by adding 23 before the
    // division: 4800 + 48000 = 52800 frames, and 52800 / 24 = 2200 columns.
    EXPECT_EQ (r.columns, (4800u + 48000u + 23u) / 24u);
    EXPECT_EQ (r.cutTrace.capacity, static_cast<std::int64_t> (r.columns));
    EXPECT_EQ (r.cutTrace.columnLength, 48);
    // The work store may be larger than needed but never smaller, hence the lower bound where the
    // trace capacity is checked exactly.
    EXPECT_GE (r.cutWork.entries(), r.columns);
    EXPECT_EQ (r.bucketPeaks, nullptr);
}

// When altStagesPresent is set, the alternate stages replace the planned ones in both places; the
// two input gains are never added together. The search then puts its start gain of 0.5 on top,
// giving 2.0 from 1.5 and -2.0 from -2.5. All of these are exact in binary, so EXPECT_EQ is
// enough.
TEST (MasterEngine, AlternateStagesGoToTheChainAndTheSearch)
{
    for (const bool alternate : { false, true })
    {
        Source source (2, 48000, 4800);
        MasterPlan plan = searchPlan (48000, 4800);
        plan.chain.stages.inputGainDb = 1.5;
        plan.altStages.inputGainDb = -2.5;
        plan.altStagesPresent = alternate ? 1 : 0;
        plan.search.startGain = 0.5;
        bool ok = false;
        auto engine = setUpEngine (source, plan, ok);
        ASSERT_TRUE (ok);
        const double expected = alternate ? -2.5 : 1.5;
        EXPECT_EQ (engine->chain.targetStages.inputGainDb, expected);
        EXPECT_EQ (engine->search.stages.inputGainDb, expected + 0.5);
    }
}

// The trace is optional for the engine: a rate of 768001 Hz or a third channel turns it off and
// leaves the step at 1, yet set-up still succeeds. When on, the step grows with the rate, 1 at
// 8000 Hz and 6 at both 44100 and 48000 Hz (48000 / 8000 = 6).
TEST (MasterEngine, TheWaveTraceFollowsRateAndChannels)
{
    struct Case
    {
        std::uint32_t rate;
        std::int32_t channels;
        int traceOn;
        int step;
    };
    const Case cases[] { { 8000, 2, 1, 1 }, { 44100, 2, 1, 6 }, { 48000, 1, 1, 6 }, { 768001, 1, 0, 1 }, { 48000, 3, 0, 1 } };
    for (const auto& c : cases)
    {
        Source source (c.channels, c.rate, 2000);
        bool ok = false;
        auto engine = setUpEngine (source, searchPlan (c.rate, 2000), ok);
        ASSERT_TRUE (ok) << c.rate << " Hz, " << c.channels << " channels";
        EXPECT_EQ (engine->traceOn, c.traceOn) << c.rate;
        EXPECT_EQ (engine->traceStep, c.step) << c.rate;
    }
    // Below 8000 Hz the trace store refuses the rate, so a searched master cannot be set up.
    Source low (2, 7999, 2000);
    // Starts as true so that the check below proves set-up wrote the failure, and did not just
    // leave the variable alone.
    bool ok = true;
    auto engine = setUpEngine (low, searchPlan (7999, 2000), ok);
    EXPECT_FALSE (ok);
    EXPECT_EQ (engine->traceOn, 0);
}

// Begin must refuse bad arguments before it marks itself running, since a feeder left running
// after a refusal would look like a pass in progress.
TEST (MasterEngine, TheFeederChecksWhatItIsToFeed)
{
    Source source (2, 48000, 4800);
    MasterPlan plan = searchPlan (48000, 4800);
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    ASSERT_TRUE (ok);
    BlockFeeder& feeder = engine->feeder;
    // The three refusals are a missing output, a channel count other than the chain's two, and a
    // negative length. The other arguments stay valid each time, so each call fails for one
    // reason.
    EXPECT_FALSE (feeder.begin (*engine, engine->inputs.data(), nullptr, 2, 100, engine->taps));
    EXPECT_EQ (feeder.running, 0);
    EXPECT_FALSE (feeder.begin (*engine, engine->inputs.data(), engine->outputs.data(), 1, 100, engine->taps));
    EXPECT_FALSE (feeder.begin (*engine, engine->inputs.data(), engine->outputs.data(), 2, -1, engine->taps));

    TraceTaps taps;
    std::vector<float> glue (10);
    taps.glueTrace = glue.data();
    // The smallest capacity a tap may state is the chain's block plus 1023 frames. This value is
    // one below that and is refused; adding 1 makes it pass.
    taps.frameCapacity = engine->chain.block + 1024 - 2;
    EXPECT_FALSE (feeder.begin (*engine, engine->inputs.data(), engine->outputs.data(), 2, 100, taps));
    taps.frameCapacity += 1;
    // The tap buffer really holds ten floats, far fewer than the capacity stated, so this feeder
    // must not be stepped with these taps. The test only calls begin.
    EXPECT_TRUE (feeder.begin (*engine, engine->inputs.data(), engine->outputs.data(), 2, 100, taps));
    EXPECT_EQ (feeder.latency, engine->chain.latency);
    EXPECT_EQ (feeder.finished, 0);

    // With no latency and no frames there is neither input to read nor a tail to flush. Begin then
    // accepts null buffers and is finished at once, while running still reads 1, so the two flags
    // have to be read separately.
    engine->chain.latency = 0;
    EXPECT_TRUE (feeder.begin (*engine, nullptr, nullptr, 2, 0, engine->taps));
    EXPECT_EQ (feeder.finished, 1);
    EXPECT_EQ (feeder.running, 1);
}

// Delivery needs the mastered state, and asking it to keep the PCM also needs keepMasterPcm to
// have succeeded first. A refusal leaves the state at mastered, so the caller can keep the PCM and
// ask again, as the second half does.
TEST (MasterEngine, DeliveryBeginsOnlyFromAFinishedMaster)
{
    Source source (2, 48000, 4800);
    bool ok = false;
    auto engine = setUpEngine (source, searchPlan (48000, 4800), ok);
    ASSERT_TRUE (ok);
    EXPECT_FALSE (engine->beginDelivery (false));
    engine->state = EngineState::mastered;
    EXPECT_FALSE (engine->beginDelivery (true));
    EXPECT_EQ (engine->state, EngineState::mastered);
    EXPECT_FALSE (engine->keepMasterPcm()); // the search still holds its staging buffer while armed
    // Set-up left the search in its source scan. Moving it to landed by hand ends its claim on the
    // staging buffer, which is what lets the next call succeed.
    engine->search.state = GainSearchState::landed;
    EXPECT_TRUE (engine->keepMasterPcm());
    // Sample 7 of channel 1: the kept copy has the same planar layout as the output, with channels
    // 4800 frames apart.
    EXPECT_EQ (engine->keptPcm[4800 + 7], engine->output[4800 + 7]);
    EXPECT_NE (engine->keptPcm, nullptr);
    // Keeping the PCM takes the staging buffer away from the search, so after this call the search
    // has none to work in.
    EXPECT_EQ (engine->search.staging, nullptr);
    EXPECT_TRUE (engine->beginDelivery (true));
    EXPECT_EQ (engine->state, EngineState::deliveryPrepare);
    EXPECT_EQ (engine->delivery.keep, 1);
}

// 4410 frames at 44100 Hz last 0.1 s, which is 4410 * 48000 / 44100 = 4800 frames at 48 kHz. With
// a converter, validation admits a pass only if its output has exactly that length, and one frame
// either way is refused.
TEST (MasterEngine, WithAConverterTheOutputIsTheConvertedLength)
{
    const std::int64_t frames = 4410;
    const std::int64_t converted = resampledFrames (44100, 48000, frames);
    Source source (2, 44100, frames);
    bool ok = false;
    auto engine = setUpEngine (source, searchPlan (48000, static_cast<std::int32_t> (converted)), ok);
    ASSERT_TRUE (ok);
    // The search and the traces both hold the address of the engine's own converter, so the two
    // must be set and cleared together.
    EXPECT_EQ (engine->search.converter, &engine->converter);
    EXPECT_EQ (engine->traces.converter, &engine->converter);
    const MasterPlan plan = searchPlan (48000, static_cast<std::int32_t> (converted));
    for (const std::int64_t out : { converted - 1, converted, converted + 1 })
    {
        std::int32_t code = -1;
        const bool admitted = GainSearch::validatePass (engine->traces, engine->chain, engine->feeder, plan.chain.stages,
                                                        engine->inputs.data(), frames, 44100.0, engine->outputs.data(), 2, out,
                                                        plan.search, &engine->converter, code, 12);
        EXPECT_EQ (admitted, out == converted) << out;
    }

    // A refused set-up forgets its converter.
    engine->search.state = GainSearchState::ended;
    SearchSettings refused = plan.search;
    refused.outputBits = 18;
    EXPECT_FALSE (engine->search.setUp (*engine, engine->feeder, plan.chain.stages, engine->inputs.data(), frames, 44100.0,
                                        engine->outputs.data(), 2, converted, refused, {}, &engine->converter));
    EXPECT_EQ (engine->search.converter, nullptr);
    EXPECT_EQ (engine->traces.converter, nullptr);
}

TEST (MasterEngine, NoPcmIsKeptAfterDifferingRates)
{
    const std::int64_t frames = 4410;
    Source source (2, 44100, frames);
    MasterPlan plan = searchPlan (48000, static_cast<std::int32_t> (resampledFrames (44100, 48000, frames)));
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    ASSERT_TRUE (ok);
    engine->state = EngineState::mastered;
    EXPECT_FALSE (engine->keepMasterPcm());
    EXPECT_EQ (engine->keptPcm, nullptr);
}

// Each case starts from fresh copies of the planned settings and changes only what it names, so
// one case cannot affect the next. A refusal reports code 8 and an admitted pass reports 0.
TEST (MasterEngine, ValidationAdmitsAndRefusesPasses)
{
    Source source (2, 48000, 4800);
    bool ok = false;
    auto engine = setUpEngine (source, searchPlan (48000, 4800), ok);
    ASSERT_TRUE (ok);
    const MasterPlan base = searchPlan (48000, 4800);
    struct Case
    {
        const char* name;
        // The lambdas capture nothing, which is what allows them to convert to this plain function
        // pointer.
        void (*change) (SearchSettings&, StageSettings&);
        std::int32_t passesAllowed;
        bool admitted;
    };
    // The pass limit comes from the caller, so 13 passes fail against 12 and pass against 32. The
    // start gain is judged together with the input gain: 35 + 25 = 60 is admitted, 40 + 25 = 65 is
    // not. The NaN margin stands for a setting that was never filled in and must be refused, since
    // ordinary range comparisons with NaN are all false.
    const Case cases[] {
        { "as planned", [] (SearchSettings&, StageSettings&) {}, 12, true },
        { "13 passes without a hook", [] (SearchSettings& s, StageSettings&) { s.maxPasses = 13; }, 12, false },
        { "13 passes with a hook", [] (SearchSettings& s, StageSettings&) { s.maxPasses = 13; }, 32, true },
        { "32 passes with a hook", [] (SearchSettings& s, StageSettings&) { s.maxPasses = 32; }, 32, true },
        { "33 passes", [] (SearchSettings& s, StageSettings&) { s.maxPasses = 33; }, 32, false },
        { "start gain 40 over 25", [] (SearchSettings& s, StageSettings& st) { s.startGain = 40.0; st.inputGainDb = 25.0; }, 12, false },
        { "start gain 35 over 25", [] (SearchSettings& s, StageSettings& st) { s.startGain = 35.0; st.inputGainDb = 25.0; }, 12, true },
        { "18 bits", [] (SearchSettings& s, StageSettings&) { s.outputBits = 18; }, 12, false },
        { "0 bits", [] (SearchSettings& s, StageSettings&) { s.outputBits = 0; }, 12, true },
        { "32 bits", [] (SearchSettings& s, StageSettings&) { s.outputBits = 32; }, 12, true },
        { "margin not set", [] (SearchSettings& s, StageSettings&) { s.ceilingMarginDb = std::nan (""); }, 12, false },
        { "step 0.04", [] (SearchSettings& s, StageSettings&) { s.step = 0.04; }, 12, false },
        { "quantile 0", [] (SearchSettings& s, StageSettings&) { s.cappedQuantile = 0.0; }, 12, false },
        { "momentary without values", [] (SearchSettings& s, StageSettings&) { s.momentaryPresent = 1; }, 12, false },
    };
    for (const auto& c : cases)
    {
        SearchSettings s = base.search;
        StageSettings stages = base.chain.stages;
        c.change (s, stages);
        // A value validation does not report, so both outcomes below show that the code was
        // written.
        std::int32_t code = -1;
        const bool admitted = GainSearch::validatePass (engine->traces, engine->chain, engine->feeder, stages, engine->inputs.data(),
                                                        4800, 48000.0, engine->outputs.data(), 2, 4800, s, nullptr, code,
                                                        c.passesAllowed);
        EXPECT_EQ (admitted, c.admitted) << c.name;
        EXPECT_EQ (code, c.admitted ? 0 : 8) << c.name;
    }

    // The store's rate must be the chain's within 1e-9 Hz.
    std::int32_t code = -1;
    // Captures by reference, so each call sees the trace rate as it stands at that moment.
    const auto check = [&] {
        return GainSearch::validatePass (engine->traces, engine->chain, engine->feeder, base.chain.stages, engine->inputs.data(), 4800,
                                         48000.0, engine->outputs.data(), 2, 4800, base.search, nullptr, code, 12);
    };
    // Doubles near 48000 are about 7e-12 apart, so adding 1e-10 gives a truly different rate that
    // is still inside the tolerance, while 1e-8 is ten times too far.
    engine->traces.rate = 48000.0 + 1e-10;
    EXPECT_TRUE (check());
    engine->traces.rate = 48000.0 + 1e-8;
    EXPECT_FALSE (check());
    // Put back so that the frame count alone decides the last check.
    engine->traces.rate = 48000.0;

    // Without a converter the frames must be the output frames.
    EXPECT_FALSE (GainSearch::validatePass (engine->traces, engine->chain, engine->feeder, base.chain.stages, engine->inputs.data(),
                                            4799, 48000.0, engine->outputs.data(), 2, 4800, base.search, nullptr, code, 12));
    EXPECT_EQ (code, 8);
}

TEST (MasterEngine, ARefusedSetUpLeavesItsCodeInTheLastTotals)
{
    Source source (2, 48000, 4800);
    MasterPlan plan = searchPlan (48000, 4800);
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    ASSERT_TRUE (ok);
    GainSearch& search = engine->search;

    // In a running state nothing changes.
    for (std::uint8_t running = 1; running <= 10; ++running)
    {
        const auto state = static_cast<GainSearchState> (running);
        search.state = state;
        search.gainDb = 7.0;
        EXPECT_FALSE (search.setUp (*engine, engine->feeder, plan.chain.stages, engine->inputs.data(), 4800, 48000.0,
                                    engine->outputs.data(), 2, 4800, plan.search, {}, nullptr));
        EXPECT_EQ (search.state, state);
        EXPECT_EQ (search.gainDb, 7.0);
    }

    // A landed search may be set up again. This time the refusal does write: the state becomes
    // ended and the code goes to last.status, where a caller can still find it after the bare
    // false.
    search.state = GainSearchState::landed;
    SearchSettings refused = plan.search;
    refused.maxPasses = 13;
    EXPECT_FALSE (search.setUp (*engine, engine->feeder, plan.chain.stages, engine->inputs.data(), 4800, 48000.0, engine->outputs.data(),
                                2, 4800, refused, {}, nullptr));
    EXPECT_EQ (search.state, GainSearchState::ended);
    EXPECT_EQ (search.last.status, 8);

    // The settings are valid again here, so code 7 can only come from the unprepared trace store.
    // The search is in the ended state from the refusal before, which is why it accepts another
    // attempt.
    engine->traces.prepared = 0;
    EXPECT_FALSE (search.setUp (*engine, engine->feeder, plan.chain.stages, engine->inputs.data(), 4800, 48000.0, engine->outputs.data(),
                                2, 4800, plan.search, {}, nullptr));
    EXPECT_EQ (search.last.status, 7);
    EXPECT_EQ (search.state, GainSearchState::ended);
}

// The cache is an optional aid: a grant of 0 or 1000 bytes is too small for this 4800-frame stereo
// job and just leaves it off, with the search armed as usual. A grant of 1 << 30 bytes is enough
// to turn it on.
TEST (MasterEngine, TheCacheStaysOffAboveItsBudget)
{
    for (const std::uint64_t grant : { std::uint64_t { 0 }, std::uint64_t { 1000 }, std::uint64_t { 1u << 30 } })
    {
        Source source (2, 48000, 4800);
        MasterPlan plan = searchPlan (48000, 4800);
        plan.preLimiterCacheGrant = grant;
        bool ok = false;
        auto engine = setUpEngine (source, plan, ok);
        ASSERT_TRUE (ok);
        EXPECT_EQ (engine->search.state, GainSearchState::sourceScan);
        EXPECT_EQ (engine->search.cacheOn, grant > 1000 ? 1 : 0) << grant;
    }
}

TEST (MasterEngine, APlanarBufferTakesOneToSixteenChannels)
{
    PlanarBuffer buffer;
    EXPECT_FALSE (buffer.prepare (17, 10));
    EXPECT_FALSE (buffer.prepare (2, 0));
    EXPECT_FALSE (buffer.prepare (0, 10));
    ASSERT_TRUE (buffer.prepare (16, 10));
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ (buffer.channelPointers[i], buffer.storage.get() + 10 * i);
    // The first layout used 16 * 10 = 160 floats and the next needs 3 * 20 = 60, so the same
    // storage is reused. Pointers past the new channel count must be cleared, or channel 3 would
    // still point into the old layout.
    const float* storage = buffer.storage.get();
    ASSERT_TRUE (buffer.prepare (3, 20));
    EXPECT_EQ (buffer.storage.get(), storage);
    EXPECT_EQ (buffer.channelPointers[3], nullptr);
}

// Up to the expected count, progress is 0.8 * passes / expected, so 6 of 12 gives 0.4. Each
// further pass takes half of what is left: 0.9, then 0.95. Within such a pass it moves in a
// straight line, so 12.5 lies midway between 0.8 and 0.9. An expected count of 0 behaves as 1,
// putting 3 passes two past it at 0.95.
TEST (MasterEngine, ProgressFromPassesFillsEightyPercentThenHalvesTheRest)
{
    const struct
    {
        double passes, expected, progress;
    } cases[] { { 12, 12, 0.8 }, { 13, 12, 0.9 }, { 14, 12, 0.95 }, { 6, 12, 0.4 }, { 3, 0, 0.95 }, { 12.5, 12, 0.85 }, { -1, 12, 0.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (progressFromPasses (c.passes, c.expected), c.progress, 1e-12) << c.passes << " of " << c.expected;
    // An infinite count must settle at 1.0 and not turn into NaN.
    EXPECT_EQ (progressFromPasses (1.0 / 0.0, 4), 1.0);
}

TEST (MasterEngine, AnAdjustRenderHalfwayReadsAQuarter)
{
    Source source (2, 48000, 4800);
    MasterPlan plan = searchPlan (48000, 4800);
    plan.asIsKind = 2;
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    ASSERT_TRUE (ok);
    ASSERT_EQ (engine->state, EngineState::convertPass);
    // The feeder's read position drives the figure: 2400 of 4800 source frames read gives 0.2 on
    // this route. The 0.1 handed to renderProgress does not show in the result.
    engine->feeder.readPosition = 2400;
    EXPECT_NEAR (engine->asIsProgress(), 0.2, 1e-12);
    EXPECT_NEAR (engine->renderProgress (0.1), 0.2, 1e-12);
}

TEST (MasterEngine, TheSmootherNeverFalls)
{
    ProgressSmoother smoother;
    // 0.6 is the base of 0.2 plus half of the 0.8 that remains above it.
    double last = smoother.update (0.2, 0.5, 1.0);
    EXPECT_NEAR (last, 0.6, 1e-12);
    // The later calls try to pull the value down with a base of 0 and smaller raw values, push it
    // past 1 with 1.5 and 2.0, and end with a NaN. A NaN result would fail too, as both
    // comparisons below are false for it.
    const double raws[][2] { { 0.3, 1.0 }, { 0.9, 1.0 }, { 0.1, 2.0 }, { 1.5, 2.0 }, { 0.0, 2.0 }, { 2.0, std::nan ("") } };
    for (const auto& r : raws)
    {
        const double now = smoother.update (0.0, r[0], r[1]);
        EXPECT_GE (now, last);
        EXPECT_LE (now, 1.0);
        last = now;
    }
}

// Only states that count their work report a fraction, here 3 / 4 = 0.75; the others return -1,
// which callers must treat as no figure and not as progress. A count past its total is held at
// 1.0, and a total of 0 gives 0.0 without dividing.
TEST (MasterEngine, PhaseProgressReadsTheSearchsCounts)
{
    GainSearch search;
    search.phaseDone = 3;
    search.phaseTotal = 4;
    const struct
    {
        GainSearchState state;
        double progress;
    } cases[] { { GainSearchState::sourceScan, 0.75 },  { GainSearchState::probePass, 0.75 },  { GainSearchState::finalMeasure, 0.75 },
                { GainSearchState::startProbe, -1.0 }, { GainSearchState::notStarted, -1.0 }, { GainSearchState::landed, -1.0 } };
    for (const auto& c : cases)
    {
        search.state = c.state;
        EXPECT_EQ (MasterEngine::phaseProgress (search), c.progress);
    }
    search.state = GainSearchState::probePass;
    search.phaseDone = 9;
    EXPECT_EQ (MasterEngine::phaseProgress (search), 1.0);
    search.phaseTotal = 0;
    EXPECT_EQ (MasterEngine::phaseProgress (search), 0.0);
}

// These numbers mirror the tuning documents, so changing a weight there means changing it here.
// Exact comparison works because a decimal that is parsed correctly gives the same double as the
// literal.
TEST (MasterEngine, TheRule4WeightsAreTheTuningsOwn)
{
    const config::Loaded loaded = config::load();
    ASSERT_TRUE (loaded.bound());
    Rule4ProgressWeights weights;
    readRule4ProgressWeights (weights, loaded.tuning);
    EXPECT_EQ (weights.convertWeight, 0.3);
    EXPECT_EQ (weights.saturationPassWeight, 0.22);
    EXPECT_EQ (weights.statisticsWeight, 0.05);
    EXPECT_EQ (weights.wholePassWeight, 1.6);
    EXPECT_EQ (weights.replayPassWeight, 1.0);
    EXPECT_EQ (weights.tailWeight, 0.1);
    EXPECT_EQ (weights.passRenderShare, 0.85);
    EXPECT_EQ (weights.deliveryRenderWeight, 0.8);
    EXPECT_EQ (weights.deliveryCheckWeight, 0.2);
    EXPECT_EQ (weights.saturationPasses, 3);
    EXPECT_EQ (weights.landingPasses, 4);
    EXPECT_EQ (weights.deliveryReserve, 0.05);
    EXPECT_EQ (weights.impactReadShare, 0.95);
    EXPECT_EQ (weights.approachProbes, 0.5);

    Source source (2, 48000, 4800);
    // The job holds the tuning by address, so the loaded documents must live at least as long as
    // the source that refers to them.
    source.job.tuning = &loaded.tuning;
    bool ok = false;
    auto engine = setUpEngine (source, searchPlan (48000, 4800), ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (engine->progressWeights.deliveryRenderWeight, 0.8);
}

// Unset results are marked by values no real result has: -1 for a render index and NaN for a
// measurement. Zero would not do, because 0 is a valid render index.
TEST (MasterEngine, TheRenderSearchAndSavedOutputStartFromTheirDefaults)
{
    auto r = std::make_unique<RenderSearch>();
    EXPECT_EQ (r->drive.driveRatio, 1.0);
    EXPECT_EQ (r->drive.knobDb, 6.0);
    EXPECT_EQ (r->renderCount, 0);
    EXPECT_EQ (r->chosenRender, -1);
    EXPECT_EQ (r->savedRender, -1);
    EXPECT_EQ (r->meter.sampleRate, 48000.0);
    EXPECT_EQ (r->meter.channels, 2);
    EXPECT_EQ (r->meter.hopFrames, 480);
    EXPECT_EQ (r->saved.state, SavedOutputState::nothingSaved);
    EXPECT_TRUE (std::isnan (r->saved.landing.finalLoudness));
    EXPECT_TRUE (std::isnan (r->saved.landing.probeRows[31].statistic));
    EXPECT_EQ (r->saved.keptSaturationOk, 0);
    EXPECT_EQ (r->search.tolerance, 0.1);
    PassMeters meters;
    EXPECT_EQ (meters.loudness.hopFrames, 480);
    EXPECT_FALSE (meters.truePeak.isPrepared());
}

TEST (MasterEngine, TheTraceStoreRefusesWhatItCannotHold)
{
    ReductionTraces traces;
    // Each refusal changes one thing from the call that succeeds below: a histogram step of
    // 0.0001, a rate just under 8000, a 17th channel, and block sizes whose sum times 4 is 2^32,
    // too large for a 32-bit count.
    EXPECT_FALSE (traces.prepare (48000.0, 2, 1024, 256, 4, 0.0001));
    EXPECT_FALSE (traces.prepare (7999.0, 2, 1024, 256, 4, 0.01));
    EXPECT_FALSE (traces.prepare (48000.0, 17, 1024, 256, 4, 0.01));
    EXPECT_FALSE (traces.prepare (48000.0, 2, 1 << 29, 1 << 29, 4, 0.01));
    ASSERT_TRUE (traces.prepare (48000.0, 2, 1024, 256, 4, 0.01));
    // A step holds the two block sizes together, 1024 + 256 = 1280 frames, and four times that
    // when oversampled. At a histogram step of 0.01, 40001 bins are 40000 steps plus one.
    EXPECT_EQ (traces.framesPerStep, 1280);
    EXPECT_EQ (traces.oversampledPerStep, 5120);
    EXPECT_EQ (traces.bandSlots.length(), 120u * 1280u);
    EXPECT_EQ (traces.histograms[1].bins.size(), 40001u);
    EXPECT_EQ (traces.histogramStep(), 0.01);
}

TEST (MasterEngine, TheRule4OutputStagesMeterTheRenderInFrames)
{
    // A render of 4800 frames plus a second at 48 kHz is 52,800 frames: 11 blocks of 100 ms, so
    // the momentary store holds 15 values. Planned as 1.1 "seconds" it would hold only 4.
    Source source (2, 48000, 4800);
    MasterPlan plan = searchPlan (48000, 4800);
    plan.curveModeRun = 1;
    plan.curveRulesPresent = 1;
    plan.curveRulesValue = 2.5;
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    ASSERT_TRUE (ok);
    const RenderSearch& r = *engine->renderSearch;
    EXPECT_EQ (r.curveRulesPresent, 1);
    EXPECT_EQ (r.curveRulesValue, 2.5);
    EXPECT_EQ (r.outputStages.blockCapacity, plan.chain.layout.block);
    EXPECT_EQ (r.outputStages.factor, plan.chain.layout.oversamplingFactor);
    EXPECT_EQ (r.outputStages.scratch.length(), 2u * static_cast<std::uint64_t> (plan.chain.layout.block));
    EXPECT_NE (r.outputStages.pumpModel, nullptr);
    EXPECT_EQ (r.outputStages.loudness.ready, 1);
    // 11 blocks plus 4 more.
    EXPECT_EQ (r.outputStages.loudness.momentary.size, 15u);

    EngineStages stages;
    EXPECT_FALSE (prepareEngineStages (stages, 48000.0, 0, 256, plan.chain.layout, 1000.0));
    EXPECT_FALSE (prepareEngineStages (stages, 48000.0, 2, 0, plan.chain.layout, 1000.0));
    // With a factor of 1 the oversampled scratch needs no extra room: 1 channel * 64 frames * 1 =
    // 64.
    ChainLayout plain = plan.chain.layout;
    plain.oversamplingFactor = 1;
    ASSERT_TRUE (prepareEngineStages (stages, 48000.0, 1, 64, plain, 1000.0));
    EXPECT_EQ (stages.factor, 1);
    EXPECT_EQ (stages.oversampledScratch.length(), 64u);
}

// A NaN aim means none was given, and the gain is then the fixture's 4.0. An aim of 70 is limited
// to 60, the same bound validation puts on the gain, and -3.5 is used as it is. The momentary
// ratio is 4800 over the step in lowest terms, so 2400 gives 2/1, and with no momentary values it
// stays unset at 0/0.
TEST (MasterEngine, TheSearchStartsFromTheAimAndTheCeiling)
{
    struct Case
    {
        double aimOverReference;
        double gain;
        std::uint64_t momentaryStep;
        std::uint64_t numerator, denominator;
    };
    const Case cases[] { { std::nan (""), 4.0, 4800, 1, 1 }, { 70.0, 60.0, 2400, 2, 1 }, { -3.5, -3.5, 0, 0, 0 } };
    // The plan takes these values by pointer, so the array is declared outside the loop, where it
    // outlives each engine.
    const double momentary[4] { -20.0, -21.0, -19.0, -20.5 };
    for (const auto& c : cases)
    {
        Source source (2, 48000, 4800);
        MasterPlan plan = searchPlan (48000, 4800);
        plan.search.aimOverReferenceDb = c.aimOverReference;
        plan.search.momentaryPresent = c.momentaryStep != 0 ? 1 : 0;
        plan.search.momentaryValues = momentary;
        plan.search.momentaryCount = 4;
        plan.search.momentaryStep = c.momentaryStep;
        plan.search.statisticCap = 3.0;
        plan.search.firstStepOvershoot = 0.5;
        bool ok = false;
        auto engine = setUpEngine (source, plan, ok);
        ASSERT_TRUE (ok);
        const GainSearch& s = engine->search;
        EXPECT_EQ (s.gainDb, c.gain);
        EXPECT_NEAR (s.offsetDb, -1.2, 1e-12);      // the ceiling less its 0.2 dB margin, under the limiter's -1
        EXPECT_EQ (s.momentaryRatioSet, c.momentaryStep != 0 ? 1 : 0);
        EXPECT_EQ (s.momentaryNumerator, c.numerator);
        EXPECT_EQ (s.momentaryDenominator, c.denominator);
        EXPECT_EQ (s.capped, 1);
        EXPECT_EQ (s.firstStep, 1);
        EXPECT_EQ (s.bestDistance, GainSearch::inf);
        EXPECT_TRUE (std::isnan (s.excess[31]));
        // w is about 0.01309, giving a coefficient of about 0.01292. The check is exact, so the
        // search has to compute it with the same operations in the same order.
        const double w = 628.3185307179587 / 48000.0;
        EXPECT_EQ (s.scanCoefficients[0], w / (w + 1.0));
        EXPECT_EQ (s.frames, 4800);
        EXPECT_EQ (s.feeder, &engine->feeder);
        EXPECT_EQ (s.engine, engine.get());
        EXPECT_GT (s.workBytes, 0u);
        // Two channels of 4800 frames.
        EXPECT_GE (s.stagingCapacity, 9600u);
    }
}

TEST (MasterEngine, SetUpRefusesAJobItCannotServe)
{
    struct Case
    {
        const char* name;
        std::int32_t channels;
        bool nullSource;
        std::int32_t runFrames;
        std::uint8_t asIsKind;
    };
    const Case cases[] {
        { "no channels", 0, false, 4800, 1 },
        { "17 channels", 17, false, 4800, 1 },
        { "no source", 2, true, 4800, 1 },
        { "a keep shorter than its source", 2, false, 4799, 1 },
        { "negative frames", 2, false, -1, 0 },
    };
    for (const auto& c : cases)
    {
        // The source is always built as a valid stereo one and only the job's fields are then
        // changed, so the fixture's own buffers stay sound whatever the case asks for.
        Source source (2, 48000, 4800);
        source.job.channels = c.channels;
        if (c.nullSource)
            source.job.source = nullptr;
        MasterPlan plan = searchPlan (48000, c.runFrames);
        plan.asIsKind = c.asIsKind;
        bool ok = true;
        auto engine = setUpEngine (source, plan, ok);
        EXPECT_FALSE (ok) << c.name;
        // A refused job must leave no output buffer behind.
        EXPECT_EQ (engine->output, nullptr) << c.name;
    }
}

TEST (MasterEngine, DeliveryAndRenderProgressFollowTheirStates)
{
    Source source (2, 48000, 4800);
    bool ok = false;
    auto engine = setUpEngine (source, searchPlan (48000, 4800), ok);
    ASSERT_TRUE (ok);
    engine->delivery.share = 0.5;
    engine->delivery.doneFrames = 2400;
    engine->delivery.totalFrames = 4800;
    engine->delivery.size = 100;
    engine->delivery.writtenFrames = 50;
    // With a share of 0.5, rendering reads 0.5 * 2400 / 9600 = 0.125, the flush stands at the
    // share itself, and writing fills the rest: 0.5 + 0.5 * 50 / 100 = 0.75.
    const struct
    {
        EngineState state;
        double progress;
    } cases[] { { EngineState::deliveryPrepare, 0.0 }, { EngineState::deliveryRender, 0.5 * 2400.0 / 9600.0 }, { EngineState::deliveryFlush, 0.5 },
                { EngineState::deliveryRows, 0.75 },   { EngineState::finished, 1.0 } };
    for (const auto& c : cases)
    {
        engine->state = c.state;
        EXPECT_NEAR (engine->deliveryProgress(), c.progress, 1e-12) << int (c.state);
    }

    // An approach render is weighted: convert 0, render 0.8, check 0.2, with a reserve of 0.05.
    engine->plan.approach = 1;
    engine->progressWeights.deliveryRenderWeight = 0.8;
    engine->progressWeights.deliveryCheckWeight = 0.2;
    engine->progressWeights.deliveryReserve = 0.05;
    engine->state = EngineState::convertPass;
    engine->feeder.readPosition = 2400;
    const double first = engine->renderProgress (0.0);
    // Half the frames are read, so the render counts 0.8 * 0.5 = 0.4 out of a total of 0.8 + 0.2 +
    // 0.05 = 1.05, about 0.381.
    EXPECT_NEAR (first, 0.4 / 1.05, 1e-12);
    // Moving the feeder back would give 0.2 / 1.05, about 0.19, but reported progress holds its
    // highest value.
    engine->feeder.readPosition = 1200;
    EXPECT_EQ (engine->renderProgress (0.0), first);

    // A render search runs while it scans, or while its gain search runs.
    EXPECT_FALSE (engine->searchRunning());
    engine->renderSearch = std::make_unique<RenderSearch>();
    engine->state = EngineState::curveMeasure;
    EXPECT_TRUE (engine->searchRunning());
    // The gain search is still in the source scan that set-up left it in, so it counts as running
    // until its state is moved to landed below.
    engine->state = EngineState::gainSearch;
    EXPECT_TRUE (engine->searchRunning());
    engine->search.state = GainSearchState::landed;
    EXPECT_FALSE (engine->searchRunning());
}

// Set-up takes the master's bit depth, which puts the delivered samples on its grid.
TEST (MasterEngine, SetUpTakesTheBitDepth)
{
    Source source (2, 48000, 4800);
    MasterPlan plan = searchPlan (48000, 4800);
    // The depth has to be in the plan before set-up runs, as that is when the engine takes it.
    plan.chain.bitDepth = 24;
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (engine->outputBits, 24);
}
