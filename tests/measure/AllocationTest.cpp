// Processing allocates nothing after preparation. This binary counts every operator new while a
// test says so, around the processing calls only.
#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/ForensicReadings.h"
#include "core/analysis/ForensicsAnalyzer.h"
#include "core/analysis/HumAnalyzer.h"
#include "core/analysis/HumReadings.h"
#include "core/analysis/LowEndAnalyzer.h"
#include "core/analysis/LowEndReadings.h"
#include "core/analysis/StereoBurstAnalyzer.h"
#include "core/analysis/StereoColumns.h"
#include "core/analysis/TempoAnalyzer.h"
#include "core/analysis/TempoReadings.h"
#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/LoudnessMeter.h"
#include "core/measure/LimiterSegments.h"
#include "core/measure/LoudnessTraces.h"
#include "core/measure/PeakLimiter.h"
#include "core/measure/ServiceVoice.h"
#include "core/measure/TruePeakMeter.h"
#include "core/measure/TruePeakSegments.h"
#include "core/measure/WaveTraceMeter.h"
#include "core/measure/steps/MeasureSteps.h"
#include "core/numeric/HalfbandCascade.h"
#include "core/numeric/PolyphaseResampler.h"
#include "core/numeric/WorkerTeam.h"
#include "core/session/Session.h"

#include "AnalyzerPassRun.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using allocationcounter::CountAllocations;

namespace
{
// The step is in radians per sample: 0.07 at 48 kHz is about 535 Hz, with a peak of 0.9. The
// returned vector allocates, so call this before a counter starts, as the tests here do.
std::vector<float> tone (int frames, double step)
{
    std::vector<float> v (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t> (i)] = static_cast<float> (0.9 * std::sin (step * i));
    return v;
}

// An endless sine with the same samples on each channel. It holds no buffer and allocates nothing
// itself, so whatever the voice test counts comes from the voice.
class ToneSource final : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample (c, info.startSample + i, static_cast<float> (std::sin (0.01 * (n + i))));
        // Moved on only after all channels are written; doing it inside the channel loop would put
        // the channels out of phase. The next block then continues the sine without a jump.
        n += info.numSamples;
    }

private:
    long n = 0;
};
} // namespace

// Proves that the counter works at all. Without this, a counter that never counted would let the
// zero checks below pass.
TEST (Allocation, TheCounterSeesAnAllocation)
{
    CountAllocations guard;
    auto p = std::make_unique<int> (1);
    EXPECT_EQ (guard.count(), 1);
}

TEST (Allocation, LimiterAndOversamplersProcessWithoutAllocating)
{
    using namespace vantrel::session;
    auto left = tone (4096, 0.07), right = tone (4096, 0.05);
    float* ch[] = { left.data(), right.data() };

    // One pass for each value of useCascade, so both layouts have to run without allocating.
    for (int cascade : { 0, 1 })
    {
        PeakLimiter limiter;
        LimiterLayout layout;
        layout.useCascade = cascade;
        ASSERT_TRUE (limiter.prepare (48000.0, 512, 2, layout));
        LimiterSettings s;
        s.peakCut = true;
        s.dualRelease = true;
        limiter.configure (s);
        std::vector<float> gain (2048), peak (2048), cut (2048);
        LimiterTraces traces { gain.data(), peak.data(), 2048, cut.data() };
        // Starts after prepare, configure and the trace vectors, which are free to allocate, and
        // ends with the loop body, so the second pass prepares outside it.
        CountAllocations guard;
        // Eight blocks of 512 frames cover the 4096 frames of the tone exactly; one more would
        // read past its end.
        for (int b = 0; b < 8; ++b)
        {
            float* block[] = { ch[0] + b * 512, ch[1] + b * 512 };
            limiter.process (block, 2, 512, traces);
        }
        // Still inside the counted stretch: a reset has to reuse the buffers from prepare, not
        // make new ones.
        limiter.reset();
        EXPECT_EQ (guard.count(), 0) << "cascade " << cascade;
    }

    PolyphaseResampler resampler;
    ASSERT_TRUE (resampler.prepare (4, 32, 2));
    // Room for four output samples per input sample, matching the 4 given to prepare.
    std::vector<float> upL (4 * 4096), upR (4 * 4096);
    float* ups[] = { upL.data(), upR.data() };
    {
        CountAllocations guard;
        resampler.upsample (ch, 2, 4096, ups);
        resampler.downsample (ups, 2, 4096, ch);
        EXPECT_EQ (guard.count(), 0);
    }
}

TEST (Allocation, SegmentedPassesRunOnATeamWithoutAllocating)
{
    using namespace vantrel::session;
    const int frames = 6 * 48000;
    auto left = tone (frames, 0.9), right = tone (frames, 0.8);
    std::vector<float> outLeft (frames), outRight (frames);
    const float* in[] = { left.data(), right.data() };
    float* out[] = { outLeft.data(), outRight.data() };
    WorkerTeam team;
    // The team is set up before the counter starts, so what it needs for its workers is not
    // charged to the passes.
    team.prepare (3);

    LimiterSettings s;
    s.peakCut = true;
    s.dualRelease = true;
    // A ceiling of -6 dB is about 0.5 in amplitude, and the tone peaks at 0.9, so the limiter has
    // real gain reduction to do in the counted stretch.
    s.ceilingDb = -6.0;
    LimiterSegments limiter;
    ASSERT_TRUE (limiter.prepare (3, 48000.0, 512, 2, LimiterLayout {}, s, 48000));
    TruePeakSegments peaks;
    ASSERT_TRUE (peaks.prepare (3, 48000.0, 1024, 2, TruePeakMeter::Readings::maximumOnly, TruePeakMeter::Grid::ceiling));
    // Prepared with the same rate, block size, channels, readings and grid as the segments,
    // because their result is folded into it at the end.
    TruePeakMeter folded;
    ASSERT_TRUE (folded.prepare (48000.0, 1024, 2, TruePeakMeter::Readings::maximumOnly, TruePeakMeter::Grid::ceiling));

    CountAllocations guard;
    // Checks may stand inside a counted stretch because a passing one allocates nothing. A failing
    // one builds a message, so the count can then be off as well; look at the first failure.
    EXPECT_TRUE (limiter.run (in, out, 2, frames, 3, &team));
    const float* limited[] = { outLeft.data(), outRight.data() };
    EXPECT_TRUE (peaks.begin (limited, 2, frames, 3));
    // The scan of the limited output advances by one bounded step per call and returns true when
    // it is done, so the loop needs no body. Only then can the result be folded.
    while (! peaks.step (&team, 10000))
    {
    }
    EXPECT_TRUE (peaks.fold (folded));
    folded.updateMax();
    EXPECT_EQ (guard.count(), 0);
}

TEST (Allocation, MetersProcessWithoutAllocating)
{
    using namespace vantrel::session;
    const int frames = 48000;
    auto left = tone (frames, 0.07), right = tone (frames, 0.05);
    const float* ch[] = { left.data(), right.data() };

    tamblet::LoudnessMeter loudness;
    ASSERT_TRUE (loudness.prepare (48000.0, 2, frames));
    WaveTraceMeter wave;
    ASSERT_TRUE (wave.prepare (48000.0, 2, frames));
    TruePeakMeter peak;
    ASSERT_TRUE (peak.prepare (48000.0, 4800, 2));

    CountAllocations guard;
    // Ten blocks of 4800 frames, a tenth of a second each at 48 kHz. The loudness meter has its
    // block closed after each one, while the peak meter gets a single updateMax after the last.
    for (int start = 0; start < frames; start += 4800)
    {
        const float* block[] = { ch[0] + start, ch[1] + start };
        loudness.process (block, 4800);
        loudness.closeBlock();
        wave.process (block, 4800);
        peak.process (block, 2, 4800);
    }
    peak.updateMax();
    EXPECT_EQ (guard.count(), 0);
}

TEST (Allocation, CoreMeterAndTracesProcessAndFinishWithoutAllocating)
{
    using namespace vantrel::session;
    const int frames = 48000 * 4;
    auto left = tone (frames, 0.07), right = tone (frames, 0.05);
    // A sample that is not a number sends the meters through their handling of bad input, which
    // must not allocate either.
    left[1000] = std::nanf ("");
    const float* ch[] = { left.data(), right.data() };

    CoreLoudnessMeter meter;
    ASSERT_TRUE (meter.prepare (48000.0, 2, frames));
    auto traces = std::make_unique<LoudnessTraces>();
    // Matches the four seconds of the tone and is set before prepare, which is the last chance to
    // take memory for that length.
    traces->settings.durationSeconds = 4.0;
    ASSERT_TRUE (traces->prepare (48000.0, 1024, 2));

    CountAllocations guard;
    for (int start = 0; start < frames; start += 1024)
    {
        // 192000 frames are 187 blocks of 1024 and one of 512, so the shorter last block is
        // covered too.
        const int n = std::min (1024, frames - start);
        const float* block[] = { ch[0] + start, ch[1] + start };
        meter.process (block, 2, n);
        // Takes pointers to the whole channels and a start frame, unlike the meter above, whose
        // pointers are already moved to the block. Passing block here would apply the offset
        // twice.
        traces->process (ch, 2, start, n);
    }
    // The gating is done in slices and is called again until it returns true. It counts as
    // processing, as do the two resets after it.
    while (! gatedLoudness (*traces, 1024)) {}
    meter.reset();
    traces->reset();
    EXPECT_EQ (guard.count(), 0);
}

TEST (Allocation, ServiceVoicePlaysWithoutAllocating)
{
    ToneSource tone;
    tamblet::dorvel::ServiceVoice voice (tone);
    voice.set (-3.0, true, true, true);
    voice.prepareToPlay (512, 44100.0);
    // Four times the 512 frames announced to prepareToPlay. The voice must cope with a longer
    // block without growing a buffer while it plays.
    juce::AudioBuffer<float> buffer (2, 2048);
    CountAllocations guard;
    for (int b = 0; b < 20; ++b)
    {
        // Halfway through, all four settings change. The call is inside the counted stretch, so
        // set has to be as free of allocation as the playing itself.
        if (b == 10)
            voice.set (6.0, false, false, false);
        voice.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 2048));
    }
    EXPECT_EQ (guard.count(), 0);
}

TEST (Allocation, TheSessionMeasurementAllocatesOnlyWhilePreparing)
{
    vantrel::session::Session s;
    s.sampleRate = 44100.0;
    s.channels = 2;
    s.frames = 44100;
    const std::vector<float> left = tone (44100, 0.05);
    s.samples = left;
    // The samples are stored one channel after the other: 44100 for the left, then the same 44100
    // again. They are copied from left and not from s.samples, since a vector must not insert a
    // range of itself.
    s.samples.insert (s.samples.end(), left.begin(), left.end());
    s.analyzers = std::make_unique<vantrel::session::AnalyzerSet>();
    s.measurement = std::make_unique<vantrel::session::MeasureState>();
    // Three calls take the measurement through its preparation, where it may allocate. The check
    // below pins that number: if preparation takes more or fewer steps, it fails there instead of
    // counting the wrong stretch.
    for (int step = 0; step < 3; ++step)
        vantrel::session::measureSignal (s);
    ASSERT_EQ (s.measurement->state, vantrel::session::MeasureState::Step::feeding);

    CountAllocations during;
    // Stops at the first finished pass. The bound keeps a stalled measurement from hanging the
    // test; the pass count is then still 0 and the check after the loop fails.
    for (int step = 0; step < 100000 && s.measurementPasses == 0; ++step)
    {
        s.clearEvents();
        vantrel::session::measureSignal (s);
    }
    EXPECT_EQ (s.measurementPasses, 1u);
    EXPECT_EQ (during.count(), 0);
}

TEST (Allocation, TheTempoAnalyserTakesItsBudgetAtSetUpAndNothingAfter)
{
    using namespace vantrel::session;
    struct Case { std::uint32_t rate, channels; double seconds; };
    // Long and short inputs at different rates, mono and stereo, since the buffer sizes are worked
    // out from all three.
    for (const Case c : { Case { 44100, 2, 60.0 }, Case { 48000, 1, 20.0 }, Case { 8000, 1, 3.0 }, Case { 96000, 2, 1.4 } })
    {
        const auto frames = static_cast<std::uint64_t> (c.rate * c.seconds);
        const AnalysisFormat format { c.channels, frames, c.rate };
        const AnalysisPlan plan = analysisPlan (format, analysisSettings (format));
        AnalyzerSet set;
        std::uint64_t bytes = 0;
        {
            CountAllocations setUp;
            ASSERT_TRUE (set.prepare (11, format, plan, 1)) << c.rate;
            // Read before the counter's scope closes, and kept because the expected size is worked
            // out only after it.
            bytes = setUp.bytes();
        }
        const TempoFootprint f = tempoFootprint (c.rate, static_cast<std::int32_t> (c.channels), frames, plan.settings.tempo);
        // An exact match, not a limit: the object plus the buffers computed from the same format
        // and settings. One extra allocation, or a buffer that bufferBytes leaves out, fails here
        // even when the budget would still hold it.
        EXPECT_EQ (bytes, sizeof (TempoAnalyzer) + TempoAnalyzer::bufferBytes (f)) << c.rate;
        EXPECT_LE (bytes, set.budgets[11]) << c.rate;

        auto left = tone (static_cast<int> (frames), 0.07), right = tone (static_cast<int> (frames), 0.05);
        left[frames / 2] = std::nanf ("");
        auto store = std::make_unique<ObservationStore>();
        // Sized by the plan's own number for this kind. The store gets a raw pointer into the
        // vector, so the vector must not grow and must outlive the recording.
        std::vector<double> pool (plan.entries[11].numbers);
        store->pool = pool.data();
        store->poolCapacity = pool.size();
        TempoAnalyzer& tempo = *set.tempo();

        CountAllocations running;
        for (std::uint64_t start = 0; start < frames; start += 1024)
        {
            const float* block[] = { left.data() + start, right.data() + start };
            ASSERT_TRUE (tempo.feed (block, static_cast<std::int32_t> (c.channels),
                                     static_cast<std::int64_t> (std::min<std::uint64_t> (1024, frames - start))));
        }
        // Finishing is split over calls and ends when one returns true. The readings are recorded
        // only afterwards, still under the counter.
        while (! tempo.finishStep()) {}
        recordTempoReadings (*store, tempo, c.rate, frames);
        EXPECT_EQ (running.count(), 0) << c.rate;
    }
}

TEST (Allocation, TheStereoAnalysersStayWithinTheirBudgetsAndFeedWithoutAllocating)
{
    using namespace vantrel::session;
    struct Case
    {
        std::uint32_t channels, rate;
        int frames;
    };
    // The last case is 100 frames, less than one block of 1024, at a rate where one of the two
    // kinds cannot run.
    for (const Case k : { Case { 2, 48000, 48000 * 3 }, Case { 1, 44100, 44100 * 40 }, Case { 2, 8000, 100 } })
    {
        auto left = tone (k.frames, 0.07), right = tone (k.frames, 0.05);
        right[k.frames / 2] = std::nanf ("");
        const AnalysisFormat format { k.channels, static_cast<std::uint64_t> (k.frames), k.rate };
        const AnalysisPlan plan = analysisPlan (format, analysisSettings (format));
        AnalyzerSet set;

        for (const std::uint8_t kind : { 6, 8 })
        {
            // A kind the plan rules out must also be refused by prepare, and the set then has no
            // analyser for it. That is why stereoBursts() is tested for null further down, while
            // stereoColumns() is used directly.
            if (plan.entries[kind].canRun == 0)
            {
                EXPECT_EQ (k.rate, 8000u) << "only the burst band does not fit, at 8 kHz";
                EXPECT_FALSE (set.prepare (kind, format, plan, 1));
                continue;
            }
            CountAllocations preparing;
            ASSERT_TRUE (set.prepare (kind, format, plan, 1)) << int (kind);
            EXPECT_GT (preparing.bytes(), 0u);
            EXPECT_LE (preparing.bytes(), set.budgets[kind]) << "kind " << int (kind) << " at " << k.rate;
        }

        CountAllocations feeding;
        for (int start = 0; start < k.frames; start += 1024)
        {
            const int n = std::min (1024, k.frames - start);
            const float* block[] = { left.data() + start, right.data() + start };
            const auto channels = static_cast<std::int32_t> (k.channels);
            ASSERT_TRUE (set.stereoColumns()->feed (block, channels, n));
            if (set.stereoBursts() != nullptr)
            {
                ASSERT_TRUE (set.stereoBursts()->feed (block, channels, n));
            }
        }
        if (set.stereoBursts() != nullptr)
        {
            set.stereoBursts()->finish();
            EXPECT_EQ (set.stereoBursts()->finished, 1);
        }
        // The columns get no finish call: once the last frame is fed, every planned column has to
        // be closed, also for the 100-frame input.
        EXPECT_EQ (set.stereoColumns()->closed, set.stereoColumns()->columns);
        EXPECT_EQ (feeding.count(), 0) << k.rate;
    }
}

TEST (Allocation, TheLowEndAnalysersStayWithinTheirBudgetsAndFeedWithoutAllocating)
{
    using namespace vantrel::session;
    for (const std::uint32_t rate : { 48000u, 44100u, 96000u })
    {
        const int frames = static_cast<int> (rate) * 10;
        auto left = tone (frames, 0.07), right = tone (frames, 0.05);
        right[frames / 3] = std::nanf ("");
        const AnalysisFormat format { 2, static_cast<std::uint64_t> (frames), rate };
        const AnalysisPlan plan = analysisPlan (format, analysisSettings (format));
        AnalyzerSet set;
        for (const std::uint8_t kind : { 3, 4, 13 })
        {
            CountAllocations preparing;
            // Kind 3 is prepared and fed with 1, kinds 4 and 13 with 0. Those two take their bands
            // from kind 3 at the end, through adoptBands.
            ASSERT_TRUE (set.prepare (kind, format, plan, kind == 3 ? 1 : 0)) << int (kind);
            EXPECT_GT (preparing.bytes(), 0u);
            EXPECT_LE (preparing.bytes(), set.budgets[kind]) << "kind " << int (kind) << " at " << rate;
            // A tighter limit than the budget: the object and its own buffers, with 64 bytes to
            // spare.
            EXPECT_LE (preparing.bytes(), sizeof (LowEndAnalyzer) + set.lowEnd (kind)->bufferBytes() + 64) << int (kind);
        }
        std::vector<std::unique_ptr<ObservationStore>> stores;
        std::vector<std::vector<double>> pools;
        for (const std::uint8_t kind : { 3, 4, 13 })
        {
            stores.push_back (std::make_unique<ObservationStore>());
            // Adding a pool may move the earlier ones, but a moved vector keeps its heap block, so
            // the data pointers already given to the stores stay valid.
            pools.emplace_back (plan.entries[kind].numbers);
            stores.back()->pool = pools.back().data();
            stores.back()->poolCapacity = pools.back().size();
        }

        LowEndAnalyzer& low = *set.lowEnd (3);
        CountAllocations feeding;
        for (int start = 0; start < frames; start += 1024)
        {
            const int n = std::min (1024, frames - start);
            const float* block[] = { left.data() + start, right.data() + start };
            ASSERT_TRUE (low.feed (block, 2, n, 1));
            ASSERT_TRUE (set.lowEnd (4)->feed (block, 2, n, 0));
            ASSERT_TRUE (set.lowEnd (13)->feed (block, 2, n, 0));
        }
        // Has to come before adoptBands, which hands the finished bands of kind 3 to the other
        // two; their readings are recorded after that.
        low.finish();
        ASSERT_TRUE (set.lowEnd (13)->adoptBands (low));
        ASSERT_TRUE (set.lowEnd (4)->adoptBands (low));
        int i = 0;
        // Walks the kinds in the order the stores were made: stores[0] belongs to kind 3,
        // stores[1] to 4 and stores[2] to 13.
        for (const std::uint8_t kind : { 3, 4, 13 })
            recordLowEndReadings (*stores[i++], *set.lowEnd (kind), 0.10, 2.0, 30.0, -140.0);
        EXPECT_EQ (feeding.count(), 0) << rate;
        // Shows that windows were really analysed; an analyser that skipped its work would also
        // allocate nothing.
        EXPECT_GT (low.usedWindows, 0u) << rate;
        EXPECT_EQ (stores[0]->count, 55u);
        EXPECT_EQ (stores[2]->arrayCount, 3u);
    }
}

TEST (Allocation, TheCrestAnalyserStaysWithinItsBudgetAndFeedsWithoutAllocating)
{
    using namespace vantrel::session;
    struct Case { std::uint32_t channels, rate; int frames; };
    for (const Case k : { Case { 2, 48000, 48000 * 3 }, Case { 1, 44100, 44100 * 20 }, Case { 2, 8000, 100 },
                          Case { 2, 192000, 192000 } })
    {
        auto left = tone (k.frames, 0.07), right = tone (k.frames, 0.05);
        right[k.frames / 2] = std::nanf ("");
        const AnalysisFormat format { k.channels, static_cast<std::uint64_t> (k.frames), k.rate };
        const AnalysisPlan plan = analysisPlan (format, analysisSettings (format));
        AnalyzerSet set;
        std::uint64_t bytes = 0;
        {
            CountAllocations preparing;
            ASSERT_TRUE (set.prepare (9, format, plan, 1)) << k.rate;
            bytes = preparing.bytes();
        }
        const BandMeterFootprint f = planBandMeterFootprint (k.rate, static_cast<int> (k.channels), k.frames, plan.settings.crest);
        // As for the tempo analyser, the memory taken has to equal the computed footprint, and the
        // budget is checked apart from it.
        EXPECT_EQ (bytes, sizeof (CrestAnalyzer) + CrestAnalyzer::bufferBytes (f)) << k.rate;
        EXPECT_LE (bytes, set.budgets[9]) << k.rate;

        CrestAnalyzer& crest = *set.crest();
        CountAllocations feeding;
        // In steps of 1000 frames the mono blocks start at 2000, 5000, 8000 and so on. The
        // 100-frame case has a single block and does not reach one.
        for (int start = 0; start < k.frames; start += 1000)
        {
            const int n = std::min (1000, k.frames - start);
            const float* block[] = { left.data() + start, right.data() + start };
            // Every third block mono, so the dropped channel's clearing runs too.
            const auto channels = (start / 1000) % 3 == 2 ? 1 : static_cast<std::int32_t> (k.channels);
            ASSERT_TRUE (crest.feed (block, channels, n));
        }
        EXPECT_EQ (crest.framesFed, k.frames);
        EXPECT_EQ (feeding.count(), 0) << k.rate;
    }
}

TEST (Allocation, TheHumAnalyserStaysWithinItsBudgetAndFeedsWithoutAllocating)
{
    using namespace vantrel::session;
    struct Case
    {
        std::uint32_t channels, rate;
        int frames;
    };
    for (const Case k : { Case { 2, 48000, 48000 * 5 }, Case { 1, 44100, 44100 * 4 }, Case { 2, 8000, 100 } })
    {
        auto left = tone (k.frames, 0.07), right = tone (k.frames, 0.05);
        // Loops over pointers so that the vectors themselves are scaled, not copies. The peak
        // falls from 0.9 to 0.0009, about -61 dB.
        for (auto* v : { &left, &right })
            for (float& x : *v)
                x *= 1.0e-3f;
        right[k.frames / 2] = std::nanf ("");
        const AnalysisFormat format { k.channels, static_cast<std::uint64_t> (k.frames), k.rate };
        const AnalysisPlan plan = analysisPlan (format, analysisSettings (format));
        // Holds for the 100-frame input as well: this kind runs even when the input is shorter
        // than one block.
        ASSERT_EQ (plan.entries[10].canRun, 1) << k.rate;
        AnalyzerSet set;
        {
            CountAllocations preparing;
            ASSERT_TRUE (set.prepare (10, format, plan, 1));
            EXPECT_GT (preparing.bytes(), 0u);
            EXPECT_LE (preparing.bytes(), set.budgets[10]) << "at " << k.rate;
        }
        HumAnalyzer& hum = *set.hum();
        auto store = std::make_unique<ObservationStore>();
        std::vector<double> pool (8192);
        store->pool = pool.data();
        store->poolCapacity = pool.size();

        CountAllocations feeding;
        for (int start = 0; start < k.frames; start += 1024)
        {
            const float* block[] = { left.data() + start, right.data() + start };
            ASSERT_TRUE (hum.feed (block, static_cast<std::int32_t> (k.channels), std::min (1024, k.frames - start)));
        }
        hum.finish();
        recordHumReadings (*store, hum);
        std::uint64_t cursor = 0;
        // Starting from row 0, one call has to export all rows and return true; there is no loop
        // to call it again.
        EXPECT_TRUE (exportHumRows (hum, *store, cursor));
        EXPECT_EQ (feeding.count(), 0) << k.rate;
        // Four readings for the whole input and 21 per channel: 46 for stereo, 25 for mono.
        EXPECT_EQ (store->count, 4u + 21u * k.channels);
        // Takes the analyser out of the set and its budget back to 0. The reference hum must not
        // be used after this line.
        set.drop (10);
        EXPECT_EQ (set.hum(), nullptr);
        EXPECT_EQ (set.budgets[10], 0u);
    }
}

TEST (Allocation, TheForensicsAnalyserTakesItsBudgetAtSetUpAndFeedsFinishesAndRecordsWithoutAllocating)
{
    using namespace vantrel::session;
    for (const std::uint32_t rate : { 44100u, 8000u, 192000u })
    {
        const int frames = static_cast<int> (rate) * 10;
        auto left = tone (frames, 0.07), right = tone (frames, 0.05);
        right[static_cast<std::size_t> (frames / 3)] = std::nanf ("");
        const AnalysisFormat format { 2, static_cast<std::uint64_t> (frames), rate };
        const AnalysisPlan plan = analysisPlan (format, analysisSettings (format));
        ASSERT_EQ (plan.entries[5].canRun, 1);
        AnalyzerSet set;
        {
            CountAllocations preparing;
            ASSERT_TRUE (set.prepare (5, format, plan, 1));
            EXPECT_GT (preparing.bytes(), 0u);
            EXPECT_LE (preparing.bytes(), set.budgets[5]) << rate;
        }
        ForensicsAnalyzer& f = *set.forensics();
        auto store = std::make_unique<ObservationStore>();
        std::vector<double> pool (plan.entries[5].numbers);
        store->pool = pool.data();
        store->poolCapacity = pool.size();

        CountAllocations working;
        for (int start = 0; start < frames; start += 1024)
        {
            const int n = std::min (1024, frames - start);
            const float* block[] = { left.data() + start, right.data() + start };
            ASSERT_TRUE (f.feed (block, 2, n));
        }
        f.finish();
        recordForensicReadings (*store, f, 16);
        ASSERT_TRUE (exportMeanPower (f, *store));
        // Zero is the answer when no PCM word length up to 24 bits fits the samples exactly.
        EXPECT_EQ (minExactPcmBits (*store, 24), 0) << "a float tone has no PCM grid";
        EXPECT_EQ (f.finished, 1);
        EXPECT_EQ (store->count, 172u);
        // The plan's number for this kind is exact: the readings and the mean power together fill
        // the pool to the last place at each rate.
        EXPECT_EQ (store->poolUsed, pool.size());
        EXPECT_EQ (working.count(), 0) << rate;
    }
}

TEST (Allocation, EveryBlockFedKindFeedsFinishesAndExportsWithoutAllocating)
{
    using namespace vantrel::session;
    const int frames = 48000 * 6;
    auto left = tone (frames, 0.07), right = tone (frames, 0.05);
    right[static_cast<std::size_t> (frames / 3)] = std::nanf ("");
    // A new source and run for each layout, so the mono pass cannot lean on memory the stereo pass
    // already took.
    for (const bool stereo : { true, false })
    {
        passrun::PassSource source;
        source.planes = stereo ? std::vector<std::vector<float>> { left, right } : std::vector<std::vector<float>> { left };
        passrun::AnalyzerPassRun run (source);
        for (const std::uint8_t kind : { 3, 5, 6, 9, 10, 8, 11 })
        {
            ASSERT_TRUE (run.canRun (kind)) << int (kind);
            ASSERT_TRUE (run.prepare (kind)) << int (kind);
            // Only work is counted; canRun and prepare come before it for each kind.
            CountAllocations working;
            run.work (kind);
            EXPECT_EQ (working.count(), 0) << "kind " << int (kind) << (stereo ? " stereo" : " mono");
            // A kind that did nothing would pass the zero check, so it must also have left at
            // least one reading.
            EXPECT_GT (run.stores[kind]->count, 0u) << int (kind);
        }
        EXPECT_GT (run.finishCalls[11], 1u) << "the tempo analyser finishes over several calls";
    }
}
