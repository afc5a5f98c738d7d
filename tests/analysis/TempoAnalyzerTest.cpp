/*
 * Checks the tempo analyser from whole click tracks down to its single steps. analyse runs the
 * full path: prepare sizes the buffers from rate and length, feed mixes to mono and builds onset
 * frames, repeated finishStep calls work out the tempo in small portions, and recordTempoReadings
 * writes named readings into the store. Other tests write the autocorrelation or the segments
 * directly, after prepare, to check peak search and smoothing on known numbers. The order matters,
 * since feeding is closed once finishing has begun.
 */
#include "core/analysis/TempoAnalyzer.h"
#include "core/analysis/TempoReadings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
// A click track: a 20 ms burst of white noise on every beat, the tempo changing to `secondBpm`
// half-way through. Much sharper clicks make the peak of the autocorrelation a spike over whole
// onset frames, and its interpolation then reads up to 0.4 BPM off (90.3 at 44.1 kHz, whose
// double, 181, would fall outside the range).
std::vector<float> clickTrack (double rate, double seconds, double firstBpm, double secondBpm)
{
    const auto frames = static_cast<std::size_t> (rate * seconds);
    std::vector<float> v (frames, 0.0f);
    // A fixed seed gives the same samples on every run, and the unsigned multiplication wraps by
    // definition.
    std::uint32_t noise = 22222u;
    const auto burst = static_cast<std::size_t> (rate * 0.02);
    double beat = 0.1;
    while (beat < seconds)
    {
        const auto start = static_cast<std::size_t> (beat * rate);
        for (std::size_t i = 0; i < burst && start + i < frames; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits, 0 to 16777215, divided by 2^23 and lowered by 1 lie from −1 to just
            // below 1; half of that is the sample.
            v[start + i] = static_cast<float> (0.5 * (static_cast<double> (noise >> 8) / 8388608.0 - 1.0));
        }
        // The beat just placed decides the next gap, so the last one before the middle still uses
        // the first tempo: 0.6 s at 100 BPM, then about 0.46 s at 130.
        beat += 60.0 / (beat < seconds / 2 ? firstBpm : secondBpm);
    }
    return v;
}

struct Outcome
{
    std::unique_ptr<TempoAnalyzer> analyser = std::make_unique<TempoAnalyzer>();
    std::unique_ptr<ObservationStore> store = std::make_unique<ObservationStore>();
    std::vector<double> pool = std::vector<double> (4096);
    int finishCalls = 0;

    const Observation* find (const std::string& name) const
    {
        for (std::uint64_t i = 0; i < store->count; ++i)
            if (store->readings[i].name == name)
                return &store->readings[i];
        return nullptr;
    }

    // Gives NaN for a reading that is absent or invalid. NaN fails equality, nearness and ordered
    // checks alike, so a test on a value also checks that it is valid.
    double value (const std::string& name) const
    {
        const Observation* o = find (name);
        return o != nullptr && o->valid != 0 ? o->value : NAN;
    }
};

// Runs a mono source through the whole analyser. The default nanAt is never below the sample
// count, so no sample is replaced. EXPECT is used because ASSERT needs a function that returns
// void.
Outcome analyse (double rate, const std::vector<float>& mono, std::size_t nanAt = SIZE_MAX)
{
    Outcome out;
    std::vector<float> samples = mono;
    if (nanAt < samples.size())
        samples[nanAt] = NAN;
    EXPECT_TRUE (out.analyser->prepare (rate, 1, samples.size()));
    for (std::size_t start = 0; start < samples.size(); start += 1024)
    {
        const float* block[] = { samples.data() + start };
        const auto n = static_cast<std::int64_t> (std::min<std::size_t> (1024, samples.size() - start));
        EXPECT_TRUE (out.analyser->feed (block, 1, n));
    }
    // Counts the calls that left work to do, not the last one. The bound keeps a finish that never
    // ends from hanging the test.
    while (! out.analyser->finishStep() && out.finishCalls < 100000)
        ++out.finishCalls;
    out.store->pool = out.pool.data();
    out.store->poolCapacity = out.pool.size();
    recordTempoReadings (*out.store, *out.analyser, static_cast<std::uint32_t> (rate), samples.size());
    return out;
}
} // namespace

TEST (TempoAnalyzer, ClickTracksReadTheirTempoAndItsOctaves)
{
    struct Case { double rate, bpm; std::vector<double> alternatives; };
    // Half and double tempo are offered only inside the tempo range: 120 keeps 60 but not 240, 90
    // keeps 180 but not 45, and 100 loses both 50 and 200.
    const Case cases[] = {
        { 44100.0, 120.0, { 60.0 } }, { 48000.0, 120.0, { 60.0 } },
        { 44100.0, 90.0, { 180.0 } }, { 48000.0, 90.0, { 180.0 } },
        { 44100.0, 100.0, {} },       { 48000.0, 100.0, {} },
    };
    for (const Case& c : cases)
    {
        const Outcome o = analyse (c.rate, clickTrack (c.rate, 60.0, c.bpm, c.bpm));
        const std::string at = std::to_string (c.bpm) + " BPM at " + std::to_string (c.rate);
        ASSERT_EQ (o.analyser->headline.known, 1) << at;
        EXPECT_NEAR (o.value ("headlineBpm"), c.bpm, 0.5) << at;
        // The headline is already rounded to 0.1 BPM, so rounding it again changes nothing.
        // Alternatives are rounded to whole numbers, which is why an exact comparison works for
        // them below.
        EXPECT_EQ (o.value ("headlineBpm"), std::round (o.value ("headlineBpm") * 10.0) / 10.0) << at;
        EXPECT_NEAR (o.value ("headlineBeatPeriodSec"), 60.0 / c.bpm, 0.003) << at;
        EXPECT_GE (o.value ("headlineLabel"), 2.0) << at;
        EXPECT_EQ (o.value ("headlineAlternativeCount"), static_cast<double> (c.alternatives.size())) << at;
        for (std::size_t i = 0; i < c.alternatives.size(); ++i)
            EXPECT_EQ (o.value ("headlineAlternative[" + std::to_string (i) + "]"), c.alternatives[i]) << at;
        EXPECT_EQ (o.find ("headlineAlternative[" + std::to_string (c.alternatives.size()) + "]"), nullptr) << at;
        EXPECT_NEAR (o.value ("wholeTrackBpm"), c.bpm, 1.0) << at;
        EXPECT_EQ (o.value ("varies"), 0.0) << at;
        EXPECT_EQ (o.value ("hasRange"), 1.0) << at;
        EXPECT_EQ (o.value ("nonFiniteSamples"), 0.0) << at;
        // An onset frame starts every 512 samples: 48000 / 512 = 93.75 per second.
        EXPECT_EQ (o.value ("odfSampleRate"), c.rate / 512.0) << at;
        EXPECT_GT (o.value ("curvePoints"), 30.0) << at;
        EXPECT_GE (o.value ("candidateCount"), 1.0) << at;
        EXPECT_LE (o.value ("candidateCount"), 5.0) << at;
    }
}

TEST (TempoAnalyzer, ATempoChangeHalfWayVaries)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        const Outcome o = analyse (rate, clickTrack (rate, 60.0, 100.0, 130.0));
        ASSERT_EQ (o.analyser->headline.known, 1) << rate;
        EXPECT_EQ (o.value ("varies"), 1.0) << rate;
        EXPECT_EQ (o.value ("hasRange"), 1.0) << rate;
        // The range has to name the tempo of each half, not an average of the two.
        EXPECT_NEAR (o.value ("rangeLowBpm"), 100.0, 1.0) << rate;
        EXPECT_NEAR (o.value ("rangeHighBpm"), 130.0, 1.0) << rate;
    }
}

TEST (TempoAnalyzer, ShortSourcesHaveNoHeadline)
{
    const Outcome o = analyse (44100.0, clickTrack (44100.0, 1.4, 120.0, 120.0));
    EXPECT_EQ (o.analyser->headline.known, 0);
    EXPECT_EQ (o.analyser->finished, 1);
    EXPECT_EQ (tempoStatus (*o.analyser), MeasureReason::tooShort);
    for (const char* name : { "headlineBpm", "headlineConfidence", "headlineLabel", "headlineBeatPeriodSec",
                              "headlineBeatOffsetSec", "headlineAlternativeCount", "wholeTrackBpm", "varies",
                              "hasRange", "rangeLowBpm", "rangeHighBpm", "anchorBpm" })
    {
        // These readings are still recorded, each with the reason it has no value; the indexed
        // alternatives are omitted altogether.
        const Observation* r = o.find (name);
        ASSERT_NE (r, nullptr) << name;
        EXPECT_EQ (r->valid, 0) << name;
        EXPECT_EQ (r->reason, MeasureReason::tooShort) << name;
    }
    EXPECT_EQ (o.find ("headlineAlternative[0]"), nullptr);
    EXPECT_EQ (o.value ("candidateCount"), 0.0);
    EXPECT_EQ (o.value ("curvePoints"), 0.0);
    EXPECT_EQ (o.value ("onsetFrames"), 119.0); // (61740 − 1024) / 512 + 1
}

TEST (TempoAnalyzer, ANaNSampleMarksTheItemNonFiniteEvenWithATempo)
{
    // Sample 300000 of 960000 becomes NaN. The analyser still finds 120 BPM, but the status
    // outranks it, so the recorded headline is invalid while the count of bad samples stays
    // readable.
    const Outcome o = analyse (48000.0, clickTrack (48000.0, 20.0, 120.0, 120.0), 300000);
    EXPECT_EQ (o.analyser->headline.known, 1);
    EXPECT_NEAR (o.analyser->headline.bpm, 120.0, 0.5);
    EXPECT_EQ (o.analyser->nonFiniteSamples, 1u);
    EXPECT_EQ (tempoStatus (*o.analyser), MeasureReason::nonFinite);
    const Observation* bpm = o.find ("headlineBpm");
    ASSERT_NE (bpm, nullptr);
    EXPECT_EQ (bpm->reason, MeasureReason::nonFinite);
    EXPECT_EQ (bpm->valid, 0);
    EXPECT_EQ (o.find ("headlineAlternative[0]"), nullptr);
    EXPECT_EQ (o.value ("nonFiniteSamples"), 1.0);
    EXPECT_EQ (o.value ("curvePoints"), 0.0);
}

TEST (TempoAnalyzer, SilenceHasNoSignal)
{
    const Outcome o = analyse (48000.0, std::vector<float> (48000 * 5, 0.0f));
    EXPECT_EQ (o.analyser->headline.known, 0);
    EXPECT_EQ (tempoStatus (*o.analyser), MeasureReason::noSignal);
    EXPECT_EQ (o.find ("headlineBpm")->reason, MeasureReason::noSignal);
}

TEST (TempoAnalyzer, ConfidenceLabels)
{
    TempoAnalyzer a;
    ASSERT_TRUE (a.prepare (48000.0, 1, 48000));
    struct Case { double confidence; int label; double rounded; };
    // Labels begin at 0.5, at 0.28 and just above 0. They are taken from the unrounded confidence:
    // 0.001 shows as 0.0 yet gets label 1, and a true 0 gets label 0. The shown value rounds
    // halves up, 0.875 to 0.88.
    for (const Case c : { Case { 0.5, 3, 0.5 }, Case { 0.49, 2, 0.49 }, Case { 0.28, 2, 0.28 }, Case { 0.27, 1, 0.27 },
                          Case { 0.001, 1, 0.0 }, Case { 0.0, 0, 0.0 }, Case { 0.875, 3, 0.88 } })
    {
        TempoPeakResult r;
        r.found = 1;
        r.confidence = c.confidence;
        // At 93.75 onset frames per second, 46.875 frames are 0.5 s, one beat at 120 BPM.
        r.lag = 46.875;
        const TempoReading t = a.reading (120.0, r);
        EXPECT_EQ (t.label, c.label) << c.confidence;
        EXPECT_EQ (t.confidence, c.rounded) << c.confidence;
        EXPECT_EQ (t.known, 1);
    }
}

TEST (TempoAnalyzer, ReadingsKeepTheAlternativesInRange)
{
    TempoAnalyzer a;
    ASSERT_TRUE (a.prepare (48000.0, 1, 48000));
    struct Case { double bpm; std::vector<double> alternatives; double shown; };
    // 121.25 shows as 121.3, and its half, 60.625, as 61. The double of 60.04 is 120.08, offered
    // as 120, while its half is out of range.
    for (const Case& c : { Case { 120.0, { 60.0 }, 120.0 }, Case { 90.0, { 180.0 }, 90.0 }, Case { 100.0, {}, 100.0 },
                           Case { 60.04, { 120.0 }, 60.0 }, Case { 121.25, { 61.0 }, 121.3 } })
    {
        const TempoReading t = a.reading (c.bpm, TempoPeakResult {});
        EXPECT_EQ (t.bpm, c.shown) << c.bpm;
        ASSERT_EQ (t.alternativeCount, static_cast<int> (c.alternatives.size())) << c.bpm;
        for (std::size_t i = 0; i < c.alternatives.size(); ++i)
            EXPECT_EQ (t.alternatives[i], c.alternatives[i]) << c.bpm;
        // The beat period uses the tempo before rounding: 60 / 121.25, not 60 / 121.3.
        EXPECT_EQ (t.beatPeriodSeconds, 60.0 / c.bpm);
    }
}

TEST (TempoAnalyzer, SmoothingTakesTheUpperMiddleOfFiveNeighbours)
{
    TempoAnalyzer a;
    ASSERT_TRUE (a.prepare (48000.0, 1, 48000 * 30));
    ASSERT_GE (a.segmentCapacity, 7);
    const double raw[] = { 120.0, 121.0, 150.0, 120.0, 122.0 };
    for (int i = 0; i < 5; ++i)
        a.segments[i] = TempoSegment { 1.5 * i, raw[i], 0.5, 1 };
    a.segmentCount = 5;
    a.smoothSegments();
    // The window is the segment and up to two on each side, cut at the ends. Segment 1 sees 120,
    // 120, 121, 150 and takes the upper middle, 121; segment 3 sees 120, 121, 122, 150 and takes
    // 122. The outlier of 150 disappears.
    const double expected[] = { 121.0, 121.0, 121.0, 122.0, 122.0 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (a.smoothedSegments[i].bpm, expected[i]) << i;
        EXPECT_EQ (a.smoothedSegments[i].time, 1.5 * i);
        EXPECT_EQ (a.smoothedSegments[i].known, 1);
    }

    // An unknown segment keeps its NaN and is left out of its neighbours' medians.
    a.segments[5] = TempoSegment { 7.5, NAN, 0.1, 0 };
    a.segments[6] = TempoSegment { 9.0, 100.0, 0.5, 1 };
    a.segmentCount = 7;
    a.smoothSegments();
    EXPECT_TRUE (std::isnan (a.smoothedSegments[5].bpm));
    EXPECT_EQ (a.smoothedSegments[5].known, 0);
    EXPECT_EQ (a.smoothedSegments[6].bpm, 122.0); // the upper middle of 100 and 122
}

TEST (TempoAnalyzer, FoldOctaveMovesTowardsTheAnchorWithinTheRange)
{
    TempoAnalyzer a;
    struct Case { double bpm, anchor, folded; };
    // Octave moves are taken when they bring the tempo nearer to the anchor and keep it in range.
    // 95 stays although 190 is nearer to 175, since 190 is out of range; 30 goes up two octaves to
    // 120. An anchor of NaN or 0, or a tempo of 0, changes nothing.
    for (const Case c : { Case { 150.0, 70.0, 75.0 }, Case { 85.0, 175.0, 170.0 }, Case { 95.0, 175.0, 95.0 },
                          Case { 30.0, 120.0, 120.0 }, Case { 170.0, 60.0, 85.0 }, Case { 100.0, NAN, 100.0 },
                          Case { 100.0, 0.0, 100.0 }, Case { 0.0, 120.0, 0.0 } })
        EXPECT_EQ (a.foldOctave (c.bpm, true, c.anchor), c.folded) << c.bpm << " at " << c.anchor;
    EXPECT_EQ (a.foldOctave (150.0, false, 70.0), 150.0);
}

TEST (TempoAnalyzer, PeakSearchInterpolatesAndRatesThePeak)
{
    TempoAnalyzer a;
    // Has to be set before prepare, which takes its settings over from requested.
    a.requested.minBpm = 30.0;
    ASSERT_TRUE (a.prepare (48000.0, 1, 48000 * 10));
    a.lagMin = 31;
    // A parabola over the lags puts the interpolated peak exactly on its vertex.
    for (int i = 31; i <= 94; ++i)
        a.autocorrelation[i] = 1000.0 - (i - 47.25) * (i - 47.25);
    const TempoPeakResult r = a.pickPeaks (31, 94, false, 0.0, a.wholeCandidates.get());
    ASSERT_EQ (r.found, 1);
    EXPECT_EQ (r.peaks, 1);
    // Lag 47 is the highest whole lag. Its neighbours 46 and 48 are lower by 1.5 and 0.5, which
    // puts the vertex a quarter of a lag above it.
    EXPECT_NEAR (r.lag, 47.25, 1e-12);
    EXPECT_NEAR (r.bpm, 93.75 * 60.0 / 47.25, 1e-9);
    EXPECT_EQ (a.wholeCandidates[0].lag, 47);
    double mean = 0.0;
    for (int i = 31; i <= 94; ++i)
        mean += a.autocorrelation[i] / 64.0;
    // One candidate leaves the whole margin: 0.6 + 0.4 × salience.
    EXPECT_NEAR (r.confidence, 0.6 + 0.4 * std::min (1.0, (a.autocorrelation[47] / mean - 1.0) * 0.25), 1e-12);

    // Anchored at 60 BPM, with a range down to 30, the octave fold halves the peak to 59.5.
    const TempoPeakResult folded = a.pickPeaks (31, 94, true, 60.0, a.segmentCandidates.get());
    // The unfolded 119.05 BPM is about 59 away from the anchor, its half only 0.5.
    EXPECT_NEAR (folded.bpm, 93.75 * 60.0 / 47.25 / 2.0, 1e-9);
}

TEST (TempoAnalyzer, AFlatCurveGivesTheFirstLagAndNoConfidence)
{
    TempoAnalyzer a;
    ASSERT_TRUE (a.prepare (48000.0, 1, 48000 * 10));
    for (int i = 31; i <= 94; ++i)
        a.autocorrelation[i] = 0.0;
    const TempoPeakResult r = a.pickPeaks (31, 94, false, 0.0, a.wholeCandidates.get());
    ASSERT_EQ (r.found, 1);
    // A candidate needs a neighbour on both sides, so lags 31 and 94 drop out; on a flat curve
    // each of the 62 lags from 32 to 93 counts as a peak.
    EXPECT_EQ (r.peaks, 62);
    EXPECT_EQ (a.wholeCandidates[0].lag, 32) << "equal scores keep lag order";
    EXPECT_EQ (a.wholeCandidates[61].lag, 93);
    EXPECT_EQ (r.confidence, 0.0) << "every candidate scoring 0 leaves no margin";
}

// The set-up sizes itself with the planners the analysis plan asks, for every rate and length.
TEST (TempoAnalyzer, PrepareAgreesWithThePlanners)
{
    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 })
    {
        // 1023 and 1024 lie on either side of the first onset frame, which needs 1024 samples.
        for (const std::uint64_t frames : { std::uint64_t { 0 }, std::uint64_t { 1023 }, std::uint64_t { 1024 },
                                            std::uint64_t { 100000 }, std::uint64_t { 2880000 },
                                            std::uint64_t { 1 } << 33 })
        {
            const TempoSettings settings;
            const TempoFootprint f = tempoFootprint (rate, 2, frames, settings);
            ASSERT_TRUE (f.valid);
            TempoAnalyzer a;
            if (frames > 100000000)
            {
                // The largest source would take gigabytes; its sizes are the planner's all the same.
                EXPECT_EQ (f.envelopeFrames, static_cast<std::int64_t> ((frames - 1024) / 512 + 1));
                continue;
            }
            ASSERT_TRUE (a.prepare (rate, 2, frames)) << rate << " " << frames;
            const std::string at = std::to_string (rate) + " Hz, " + std::to_string (frames) + " frames";
            EXPECT_EQ (a.frameRate, f.envelopeRate) << at;
            EXPECT_EQ (a.onsetCapacity, f.envelopeFrames) << at;
            EXPECT_EQ (a.lagCapacity, f.lags) << at;
            EXPECT_EQ (a.segmentCapacity, f.segments) << at;
            const TempoSegments grid = tempoSegments (f.envelopeFrames, f.envelopeRate, settings);
            EXPECT_EQ (grid.valid, f.segmentGrid.valid) << at;
            if (grid.valid)
            {
                EXPECT_EQ (a.plannedWindowFrames, static_cast<double> (grid.window)) << at;
                // The planner cuts a hop longer than the envelope to the envelope's length plus
                // one, so the analyser's figure is cut the same way before the two are compared.
                EXPECT_EQ (std::min (a.plannedHopFrames, static_cast<double> (f.envelopeFrames + 1)),
                           static_cast<double> (grid.hop)) << at;
            }
        }
    }

    TempoAnalyzer a;
    ASSERT_TRUE (a.prepare (44100.0, 1, 441000));
    // 44100 / 512 is exact in binary, so it can be compared directly. At this rate 517 frames are
    // about 6 s and 129 about 1.5 s.
    EXPECT_EQ (a.frameRate, 86.1328125);
    EXPECT_EQ (a.plannedWindowFrames, 517.0);
    EXPECT_EQ (a.plannedHopFrames, 129.0);
    ASSERT_TRUE (a.prepare (44100.0, 1, 1023));
    EXPECT_EQ (a.onsetCapacity, 0);
    EXPECT_EQ (a.segmentCapacity, 0);
    // One frame above the limit of 2^33. A refused prepare also withdraws the success of the one
    // before it, so prepared goes back to 0.
    EXPECT_FALSE (a.prepare (44100.0, 1, (std::uint64_t { 1 } << 33) + 1));
    EXPECT_EQ (a.prepared, 0);
    EXPECT_FALSE (a.prepare (7999.0, 1, 44100));
    EXPECT_FALSE (a.prepare (44100.0, 17, 44100));
    a.requested.minBpm = 200.0;
    EXPECT_FALSE (a.prepare (44100.0, 1, 44100));
}

TEST (TempoAnalyzer, TheSegmentsFollowThePlannedGrid)
{
    const Outcome o = analyse (48000.0, clickTrack (48000.0, 30.0, 120.0, 120.0));
    const TempoAnalyzer& a = *o.analyser;
    const TempoSegments grid = tempoSegments (a.onsetFrames, a.frameRate, a.settings);
    ASSERT_TRUE (grid.valid);
    EXPECT_EQ (a.segmentWindowFrames, grid.window);
    EXPECT_EQ (a.segmentHopFrames, grid.hop);
    EXPECT_EQ (a.segmentCount, a.segmentCapacity);
    // Only whole windows count: frames left over that do not fill another hop give no segment.
    EXPECT_EQ (a.segmentCount, (a.onsetFrames - grid.window) / grid.hop + 1);
    // A segment is dated at the middle of its window, rounded to 0.1 s.
    EXPECT_EQ (a.segments[0].time, std::floor ((grid.window * 0.5 / a.frameRate) * 10.0 + 0.5) / 10.0);

    const ObservationArray* curve = nullptr;
    for (std::uint64_t i = 0; i < o.store->arrayCount; ++i)
        if (o.store->arrays[i].name == "curve")
            curve = &o.store->arrays[i];
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->columns, 6u);
    EXPECT_EQ (curve->rows, static_cast<std::uint64_t> (a.segmentCount));
    // The axis is in source samples, 512 to an onset frame: the first row sits half a window in,
    // at 256 × window, and rows are 512 × hop apart.
    EXPECT_EQ (curve->axis[0], 256u * static_cast<std::uint64_t> (grid.window));
    EXPECT_EQ (curve->axis[1], 512u * static_cast<std::uint64_t> (grid.hop));
    EXPECT_EQ (curve->axis[2], 48000u * 30u);
    EXPECT_EQ (curve->axis[3], 48000u);

    double row[6];
    tempoCurveRow (a, 0, row);
    EXPECT_EQ (row[0], a.smoothedSegments[0].time);
    EXPECT_EQ (row[4], a.segments[0].bpm);
    // A row past the last segment gives NaN, while a candidate past the end, as below, gives 0.
    tempoCurveRow (a, static_cast<std::uint64_t> (a.segmentCount), row);
    EXPECT_TRUE (std::isnan (row[1]));
    double candidate[2];
    tempoCandidateRow (a, 0, candidate);
    EXPECT_EQ (candidate[0], std::floor (a.wholeCandidates[0].bpm * 10.0 + 0.5) / 10.0);
    tempoCandidateRow (a, 5, candidate);
    EXPECT_EQ (candidate[0], 0.0);
}

TEST (TempoAnalyzer, FinishingGoesInBoundedSteps)
{
    // 60 s at 48 kHz: 5624 onset frames, lags 31..94, so the autocorrelation alone is about
    // 64 × 5600 products, more than 80 calls of 4096.
    const Outcome o = analyse (48000.0, clickTrack (48000.0, 60.0, 120.0, 120.0));
    EXPECT_EQ (o.analyser->onsetFrames, 5624);
    // Each segment has to add at least about one call of its own to the 80 of the autocorrelation.
    EXPECT_GT (o.finishCalls, 80 + o.analyser->segmentCount);
    // Calling again after the end is allowed and keeps reporting completion.
    EXPECT_TRUE (o.analyser->finishStep());
    EXPECT_EQ (o.analyser->step, TempoFinishStep::finished);
}

TEST (TempoAnalyzer, RefusesFeedsItCannotTake)
{
    TempoAnalyzer a;
    const std::vector<float> left (4096, 0.1f), right (4096, -0.1f);
    const float* both[] = { left.data(), right.data() };
    const float* missing[] = { left.data(), nullptr };
    EXPECT_FALSE (a.feed (both, 2, 16)) << "not prepared";
    ASSERT_TRUE (a.prepare (48000.0, 2, 3000));
    EXPECT_FALSE (a.feed (both, 1, 16));
    EXPECT_FALSE (a.feed (missing, 2, 16));
    EXPECT_FALSE (a.feed (nullptr, 2, 16));
    EXPECT_FALSE (a.feed (both, 2, -1));
    EXPECT_FALSE (a.feed (both, 2, 3001));
    EXPECT_TRUE (a.feed (both, 2, 0));
    EXPECT_TRUE (a.feed (both, 2, 2048));
    EXPECT_EQ (a.pushed, 2048u);
    // 2048 samples hold three windows of 1024, starting at 0, 512 and 1024.
    EXPECT_EQ (a.onsetFrames, 3);
    EXPECT_EQ (a.ring[0], 0.0f) << "the mix of 0.1 and -0.1";
    // 2048 + 1000 passes the 3000 frames announced to prepare.
    EXPECT_FALSE (a.feed (both, 2, 1000));
    // The first step closes the input although work remains; the 16 frames refused next would
    // still have fitted.
    EXPECT_FALSE (a.finishStep());
    EXPECT_FALSE (a.feed (both, 2, 16)) << "finishing has begun";
}
