#include "core/chain/ProgressReporter.h"
#include "core/engine/GainSearch.h"
#include "core/engine/LandingOutcome.h"
#include "core/engine/TraceHeader.h"
#include "core/measure/LoudnessGating.h"
#include "core/numeric/PortableMath.h"

#include "tests/engine/support/SearchFixtures.h"

#include "core/numeric/WorkerTeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace vantrel::session;
using searchfixtures::SearchFixture;

namespace
{
constexpr double unset = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

/** A search bound to `channels` planar channels of `frames` frames at 48 kHz, in its scan. */
std::unique_ptr<GainSearch> scanningSearch (const float* const* inputs, std::int32_t channels, std::int64_t frames)
{
    auto s = std::make_unique<GainSearch>();
    s->inputs = inputs;
    s->channels = channels;
    s->frames = frames;
    s->sourceRate = 48000.0;
    const double omegas[] { 628.3185307179587, 12566.370614359172, 50265.48245743669 };
    for (int i = 0; i < 3; ++i)
        s->scanCoefficients[static_cast<std::size_t> (i)] = omegas[i] / 48000.0 / (omegas[i] / 48000.0 + 1.0);
    s->state = GainSearchState::sourceScan;
    return s;
}

/** A callback that stops the run at its `n`th call (the user value counts down). */
bool stopAtCall (std::uint64_t user, const ProgressPhase&, std::uint32_t, std::uint32_t)
{
    auto* left = reinterpret_cast<std::int64_t*> (user);
    return --*left > 0;
}

double powerOf (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); }
} // namespace

TEST (GainSearchPhases, StatesWithoutWorkAnswerAtOnce)
{
    const struct
    {
        GainSearchState state;
        std::int64_t budget;
        std::int32_t answer;
    } cases[] = {
        { GainSearchState::notStarted, 100, 2 },
        { GainSearchState::ended, 100, 2 },
        { GainSearchState::landed, 100, 1 },
        { GainSearchState::sourceScan, -1, 2 }, // a negative budget
        { GainSearchState::sourceScan, 0, 0 },  // no budget: nothing done, go on
    };
    std::vector<float> source (64, 0.5f);
    const float* inputs[] { source.data() };
    for (const auto& c : cases)
    {
        auto s = scanningSearch (inputs, 1, 64);
        s->state = c.state;
        ProgressReporter reporter;
        EXPECT_EQ (s->step (c.budget, reporter), c.answer) << int (c.state) << " " << c.budget;
        EXPECT_EQ (s->state, c.state);
        EXPECT_EQ (s->scanPosition, 0);
        EXPECT_EQ (s->stepsRun, 0u);
    }
}

// The scan's sums do not depend on how the budget cuts the source, and samples that are not
// numbers count as silence while huge ones are held at 1e6.
TEST (GainSearchPhases, SourceScanSumsTheSameInAnyBudget)
{
    constexpr std::int64_t frames = 4800;
    std::vector<float> source (2 * frames);
    for (std::int64_t i = 0; i < frames; ++i)
    {
        source[static_cast<std::size_t> (i)] = static_cast<float> (0.5 * std::sin (0.05 * static_cast<double> (i)));
        source[static_cast<std::size_t> (frames + i)] = static_cast<float> (0.25 * std::sin (1.3 * static_cast<double> (i)));
    }
    source[100] = std::numeric_limits<float>::quiet_NaN();
    source[200] = std::numeric_limits<float>::infinity();
    source[static_cast<std::size_t> (frames + 300)] = -2.0e6f;
    const float* inputs[] { source.data(), source.data() + frames };

    // The sums as the scan is meant to build them, channel by channel.
    double total = 0.0, low = 0.0, band = 0.0, peak = 0.0;
    auto reference = scanningSearch (inputs, 2, frames);
    for (int c = 0; c < 2; ++c)
    {
        double y100 = 0.0, y2000 = 0.0, y8000 = 0.0;
        for (std::int64_t i = 0; i < frames; ++i)
        {
            double x = source[static_cast<std::size_t> (c * frames + i)];
            x = std::isfinite (x) ? std::fmax (-1.0e6, std::fmin (1.0e6, x)) : 0.0;
            peak = std::fmax (peak, std::fabs (x));
            y100 += (x - y100) * reference->scanCoefficients[0];
            y2000 += (x - y2000) * reference->scanCoefficients[1];
            y8000 += (x - y8000) * reference->scanCoefficients[2];
            total += x * x;
            low += y100 * y100;
            band += (y8000 - y2000) * (y8000 - y2000);
        }
    }
    EXPECT_EQ (peak, 1.0e6);

    for (const std::int64_t budget : { std::int64_t { 1 }, std::int64_t { 7 }, std::int64_t { 4800 }, std::int64_t { 1 } << 40 })
    {
        auto s = scanningSearch (inputs, 2, frames);
        ProgressReporter reporter;
        std::int64_t calls = 0;
        while (s->state == GainSearchState::sourceScan && calls < 2 * frames)
        {
            ASSERT_EQ (s->step (budget, reporter), 0);
            ++calls;
        }
        EXPECT_EQ (calls, (frames + budget - 1) / budget) << budget;
        EXPECT_EQ (s->state, GainSearchState::startProbe) << "no source gate is wanted";
        EXPECT_EQ (s->scanPeak, peak);
        // Summed per call, the totals may round differently; each stays within a few ulps.
        EXPECT_NEAR (s->scanSums[0], total, total * 1e-12) << budget;
        EXPECT_NEAR (s->scanSums[1], low, low * 1e-12) << budget;
        EXPECT_NEAR (s->scanSums[2], band, band * 1e-12) << budget;
        EXPECT_EQ (s->stepsRun, static_cast<std::uint64_t> (frames));
    }
}

// The source's gate over its momentary values: the first three count as absent, values that are
// not numbers and blocks at or under -70 LUFS are left out, and the relative gate is a tenth of
// the mean power of the rest.
TEST (GainSearchPhases, SourceGate)
{
    const struct
    {
        const char* name;
        std::vector<double> values;
        std::int64_t count;
        double sum;
    } cases[] = {
        { "loud blocks", { -10.0, -10.0, -10.0, -20.0, -30.0, -80.0, unset, -infinite, -70.0 }, 2, powerOf (-20.0) + powerOf (-30.0) },
        { "three values", { -10.0, -10.0, -10.0 }, 0, 0.0 },
        { "silence", { -120.0, -120.0, -120.0, -120.0, -120.0 }, 0, 0.0 },
        { "just over the gate", { unset, unset, unset, -69.999 }, 1, powerOf (-69.999) },
    };
    for (const auto& c : cases)
    {
        for (const std::int64_t budget : { std::int64_t { 1 }, std::int64_t { 100 } })
        {
            std::vector<float> source (16, 0.0f);
            const float* inputs[] { source.data() };
            auto s = scanningSearch (inputs, 1, 16);
            s->settings.momentaryValues = c.values.data();
            s->settings.momentaryCount = c.values.size();
            s->gateUsable = 1;
            ProgressReporter reporter;
            ASSERT_EQ (s->step (100, reporter), 0);
            ASSERT_EQ (s->state, GainSearchState::sourceGate) << c.name;
            for (int i = 0; i < 20 && s->state == GainSearchState::sourceGate; ++i)
                ASSERT_EQ (s->step (budget, reporter), 0);
            EXPECT_EQ (s->state, GainSearchState::startProbe) << c.name;
            EXPECT_EQ (s->gateCount, c.count) << c.name;
            EXPECT_NEAR (s->gateSum, c.sum, c.sum * 1e-12) << c.name;
            EXPECT_EQ (s->gateUsable, c.count > 0 ? 1 : 0) << c.name;
            EXPECT_NEAR (s->relativeGatePower, c.count > 0 ? 0.1 * c.sum / static_cast<double> (c.count) : 0.0, c.sum * 1e-12) << c.name;
        }
    }
}

TEST (GainSearchPhases, ACancelDuringTheSourceGateEndsWithNine)
{
    std::vector<float> source (16, 0.0f);
    const float* inputs[] { source.data() };
    std::vector<double> values (50, -20.0);
    auto s = scanningSearch (inputs, 1, 16);
    s->settings.momentaryValues = values.data();
    s->settings.momentaryCount = values.size();
    s->gateUsable = 1;
    std::int64_t calls = 2;
    ProgressReporter reporter;
    reporter.callback = stopAtCall;
    reporter.user = reinterpret_cast<std::uint64_t> (&calls);
    reporter.total = 1000;
    ASSERT_EQ (s->step (100, reporter), 0);
    EXPECT_EQ (s->step (10, reporter), 0);
    EXPECT_EQ (s->step (10, reporter), 2);
    EXPECT_EQ (s->state, GainSearchState::ended);
    EXPECT_EQ (s->last.status, 9);
}

// A probe's blocks are matched to the source's momentary values at b k / k0 rounded half up,
// past the three absent values and at most the last one; only blocks over loud source blocks
// count for the gated loudness.
TEST (GainSearchPhases, ProbeGatingFollowsTheSourceBlocks)
{
    std::vector<float> source (16, 0.0f);
    const float* inputs[] { source.data() };
    auto s = scanningSearch (inputs, 1, 16);
    // The probe's blocks are 1.5 source steps long: block b lies over source value
    // (3b + 1) / 2 + 3.
    s->momentaryNumerator = 3;
    s->momentaryDenominator = 2;
    std::vector<double> values (12, -80.0);
    values[3] = -20.0;   // block 0
    values[5] = -20.0;   // block 1: (3 + 1) / 2 + 3 = 5
    values[6] = -59.0;   // block 2: (6 + 1) / 2 + 3 = 6, under the relative gate
    values[11] = -20.0;  // blocks 5 and later, clamped to the last value
    s->settings.momentaryValues = values.data();
    s->settings.momentaryCount = values.size();
    s->gateUsable = 1;
    s->relativeGatePower = powerOf (-30.0);

    CoreLoudnessMeter& meter = s->probe.loudnessMeter;
    const std::vector<double> blocks { powerOf (-10.0), powerOf (-12.0), powerOf (-5.0), powerOf (-5.0), powerOf (-5.0),
                                       powerOf (-14.0), unset, powerOf (-16.0) };
    ASSERT_TRUE (reserveDoubles (meter.momentary, blocks.size()));
    std::copy (blocks.begin(), blocks.end(), meter.momentary.data.get());
    meter.momentaryCount = static_cast<std::int32_t> (blocks.size());
    s->state = GainSearchState::probeGating;
    ProgressReporter reporter;
    for (int i = 0; i < 20 && s->state == GainSearchState::probeGating; ++i)
        s->step (3, reporter);
    EXPECT_EQ (s->gateCount, 4);
    const double mean = (blocks[0] + blocks[1] + blocks[5] + blocks[7]) / 4.0;
    EXPECT_NEAR (s->passGatedLoudness, 10.0 * std::log10 (mean) - 0.691, 1e-9);
    // The decision ran on it; with no probe row it can only end.
    EXPECT_EQ (s->state, GainSearchState::ended);
}

namespace
{
/** Eight seconds of stereo pink noise at -30 LUFS, planned for YouTube: -14 LUFS, -1 dBTP; with
    the source's momentary loudness the probes are gated by the source. */
std::unique_ptr<SearchFixture> pinkNoiseSearch (bool gated = false)
{
    return std::make_unique<SearchFixture> (searchfixtures::pinkNoise (8 * 48000, -30.0), -30.0, gated);
}

std::uint64_t bitsOf (double x) { return std::bit_cast<std::uint64_t> (x); }

/** Steps the search until it reaches `state` or answers; its last answer. */
std::int32_t runUntil (SearchFixture& f, GainSearchState state, std::int64_t budget = 48000)
{
    std::int32_t answer = 0;
    for (int i = 0; i < 1000000 && answer == 0 && f.search().state != state; ++i)
        answer = f.search().step (budget, f.reporter);
    return answer;
}
} // namespace

// The landing itself, read back by meters of its own: the application's loudness meter and a
// fresh true-peak meter of the foundation; once as the integrated loudness alone decides, once
// with every probe also gated by the source's loud blocks.
TEST (GainSearchPhases, PinkNoiseLandsOnTheTarget)
{
    for (const bool gated : { false, true })
    {
        auto f = pinkNoiseSearch (gated);
        ASSERT_TRUE (f->ready);
        GainSearch& s = f->search();
        ASSERT_EQ (s.state, GainSearchState::sourceScan);
        ASSERT_EQ (s.settings.aim, -14.0);
        // The search holds its own reading under the ceiling by the meters' spread.
        ASSERT_EQ (s.settings.ceiling, -1.0 - GainSearch::meterSpreadDb);
        ASSERT_EQ (s.gateUsable, gated ? 1 : 0) << "the source gate is wanted with a momentary series";
        ASSERT_EQ (f->run (48000), 1) << "ended with " << s.last.status << " after " << s.rowCount << " probes";
        EXPECT_EQ (s.state, GainSearchState::landed);
        EXPECT_EQ (s.step (48000, f->reporter), 1);
        EXPECT_EQ (s.gateUsable, gated ? 1 : 0);
        EXPECT_EQ (s.relativeGatePower > 0.0, gated);
        EXPECT_EQ (std::isnan (s.passGatedLoudness), ! gated);

        const searchfixtures::Reading landed = searchfixtures::readStereo (s.outputs[0], s.outputs[1], s.outFrames);
        EXPECT_NEAR (landed.lufs, -14.0, 0.1) << gated;
        EXPECT_LE (landed.truePeakDb, -1.0) << gated;

        // The final measurement is the chosen probe's, bit for bit.
        ASSERT_GE (s.bestRow, 1);
        const ProbeRow& best = s.rows[static_cast<std::size_t> (s.bestRow - 1)];
        EXPECT_EQ (bitsOf (s.finalLoudness), bitsOf (s.last.measurement.loudness));
        EXPECT_EQ (bitsOf (s.finalTruePeak), bitsOf (s.last.measurement.truePeak));
        EXPECT_EQ (bitsOf (s.finalTruePeak), bitsOf (best.truePeak));
        EXPECT_EQ (best.loudness, gated ? std::max (s.finalLoudness, s.bestGatedLoudness) : s.finalLoudness);
        EXPECT_NEAR (s.finalLoudness, landed.lufs, 0.02);
        EXPECT_EQ (bitsOf (s.keptResult.loudness), bitsOf (s.finalLoudness)) << "the kept render is the chosen probe's";
        EXPECT_EQ (bitsOf (s.keptResult.truePeakDb), bitsOf (s.finalTruePeak));

        // The landing record.
        EXPECT_EQ (s.last.finished, 1);
        EXPECT_EQ (s.last.status, 0);
        EXPECT_EQ (s.last.rowCount, s.rowCount);
        EXPECT_LE (s.last.finalDistanceAbs, 0.1);
        EXPECT_EQ (s.last.finalDistance, s.finalLoudness + 14.0);
        EXPECT_GT (s.last.bandShares[0], 0.0);
        EXPECT_GT (s.last.bandShares[1], 0.03) << "pink noise is not dull";
        EXPECT_EQ (s.last.stepCount, s.stepsRun);
        EXPECT_GE (s.stepsRun, static_cast<std::uint64_t> (s.frames) * static_cast<std::uint64_t> (s.rowCount));
        EXPECT_FALSE (f->engine->cacheLink.held());

        // The first probe recorded the pre-limiter cache; the later ones changed only the gain
        // and the ceiling after it, and replayed it.
        ASSERT_EQ (s.cacheOn, 1);
        EXPECT_EQ (s.passesRun, static_cast<std::uint64_t> (s.rowCount));
        EXPECT_EQ (s.recordedPasses, 1u) << s.replayedPasses;
        EXPECT_EQ (s.replayedPasses, static_cast<std::uint64_t> (s.rowCount - 1));
    }
}

// With the engine's team lent, every probe's true peak and the final measurement's are measured
// in segments on its members: the landing is the one of a single thread, bit for bit, in every
// probe row, in the final readings, in the steps counted and in the output.
TEST (GainSearchPhases, ATeamMeasuresTheTruePeaksToTheSameLanding)
{
    auto alone = pinkNoiseSearch();
    ASSERT_TRUE (alone->ready);
    ASSERT_EQ (alone->run (48000), 1);
    WorkerTeam team;
    ASSERT_EQ (team.prepare (4), 4);
    SearchFixture split (searchfixtures::pinkNoise (8 * 48000, -30.0), -30.0, false, "youtube", 48000, &team);
    ASSERT_TRUE (split.ready);
    ASSERT_EQ (split.run (48000), 1);
    const GainSearch& a = alone->search();
    const GainSearch& b = split.search();
    EXPECT_EQ (b.probe.peakSegmentCount, 4);
    EXPECT_EQ (b.finalPeakSegments, 4);
    EXPECT_EQ (a.finalPeakSegments, 0);
    ASSERT_EQ (b.state, GainSearchState::landed);
    ASSERT_EQ (b.rowCount, a.rowCount);
    ASSERT_GE (a.rowCount, 2);
    for (std::int32_t i = 0; i < a.rowCount; ++i)
    {
        const ProbeRow& x = a.rows[static_cast<std::size_t> (i)];
        const ProbeRow& y = b.rows[static_cast<std::size_t> (i)];
        EXPECT_EQ (bitsOf (y.truePeak), bitsOf (x.truePeak)) << "row " << i;
        EXPECT_EQ (bitsOf (y.loudness), bitsOf (x.loudness)) << "row " << i;
    }
    EXPECT_EQ (bitsOf (b.finalTruePeak), bitsOf (a.finalTruePeak));
    EXPECT_EQ (bitsOf (b.finalLoudness), bitsOf (a.finalLoudness));
    EXPECT_EQ (b.stepsRun, a.stepsRun);
    EXPECT_EQ (b.bestRow, a.bestRow);
    for (std::int32_t c = 0; c < 2; ++c)
        EXPECT_TRUE (std::equal (b.outputs[c], b.outputs[c] + b.outFrames, a.outputs[c])) << "channel " << c;
}

TEST (GainSearchPhases, AOneBitDifferenceAtTheCheckEndsWithTen)
{
    for (const bool peak : { false, true })
    {
        auto f = pinkNoiseSearch();
        ASSERT_TRUE (f->ready);
        GainSearch& s = f->search();
        ASSERT_EQ (runUntil (*f, GainSearchState::verify), 0);
        ASSERT_EQ (s.state, GainSearchState::verify);
        double& chosen = peak ? s.last.measurement.truePeak : s.last.measurement.loudness;
        ASSERT_EQ (bitsOf (chosen), bitsOf (peak ? s.finalTruePeak : s.finalLoudness));
        chosen = std::nextafter (chosen, 0.0);
        EXPECT_EQ (s.step (48000, f->reporter), 2);
        EXPECT_EQ (s.state, GainSearchState::ended);
        EXPECT_EQ (s.last.status, 10);
        EXPECT_EQ (s.last.rowCount, s.rowCount);
    }
}

namespace
{
/** Stops the run in the middle of the second probe's pass. */
bool stopInTheSecondProbe (std::uint64_t, const ProgressPhase& phase, std::uint32_t, std::uint32_t)
{
    return ! (phase.phase == 2 && phase.index == 2 && phase.fraction > 0.3);
}
} // namespace

TEST (GainSearchPhases, ACancelledReporterEndsWithNineAndKeepsEveryRow)
{
    auto f = pinkNoiseSearch();
    ASSERT_TRUE (f->ready);
    f->reporter.callback = stopInTheSecondProbe;
    GainSearch& s = f->search();
    EXPECT_EQ (f->run (4800), 2);
    EXPECT_EQ (s.state, GainSearchState::ended);
    EXPECT_EQ (s.last.status, 9);
    ASSERT_EQ (s.rowCount, 2);
    ASSERT_EQ (s.last.rowCount, 2);
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (s.last.probeRows[i].gainDb, s.rows[i].gainDb);
        EXPECT_EQ (s.last.probeRows[i].offsetDb, s.rows[i].offsetDb);
        EXPECT_EQ (bitsOf (s.last.probeRows[i].loudness), bitsOf (s.rows[i].loudness));
    }
    EXPECT_TRUE (std::isfinite (s.last.probeRows[0].loudness)) << "the first probe was measured";
    EXPECT_FALSE (f->engine->cacheLink.held());
    for (const SearchTrace& t : s.reductionTraces)
        EXPECT_TRUE (t.points.empty()) << "a search that did not land leaves no traces";
}

// A probe that replays the pre-limiter cache measures what a full render of the same settings
// measures: the same search with the cache turned off leaves the same rows, bit for bit.
TEST (GainSearchPhases, AReplayedProbeMeasuresAsAFullRender)
{
    auto cached = pinkNoiseSearch();
    auto rendered = pinkNoiseSearch();
    ASSERT_TRUE (cached->ready && rendered->ready);
    rendered->search().cacheOn = 0;
    ASSERT_EQ (cached->run (48000), 1);
    ASSERT_EQ (rendered->run (48000), 1);
    const GainSearch& a = cached->search();
    const GainSearch& b = rendered->search();
    ASSERT_GE (a.replayedPasses, 1u);
    EXPECT_EQ (b.replayedPasses + b.recordedPasses, 0u);
    ASSERT_EQ (a.rowCount, b.rowCount);
    for (std::size_t i = 0; i < static_cast<std::size_t> (a.rowCount); ++i)
    {
        EXPECT_EQ (bitsOf (a.rows[i].gainDb), bitsOf (b.rows[i].gainDb)) << i;
        EXPECT_EQ (bitsOf (a.rows[i].loudness), bitsOf (b.rows[i].loudness)) << i;
        EXPECT_EQ (bitsOf (a.rows[i].truePeak), bitsOf (b.rows[i].truePeak)) << i;
        EXPECT_EQ (bitsOf (a.rows[i].statistic), bitsOf (b.rows[i].statistic)) << i;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ (bitsOf (a.rows[i].readings[r]), bitsOf (b.rows[i].readings[r])) << i << " " << r;
    }
    EXPECT_EQ (bitsOf (a.last.measurement.firstTrace.mean), bitsOf (b.last.measurement.firstTrace.mean));
    EXPECT_EQ (bitsOf (a.finalLoudness), bitsOf (b.finalLoudness));
}

namespace
{
/** A pink-noise search for `target` landed twice, with the pre-limiter cache and without, and the
    view traces of both landings checked against each other, the point stores and the export. */
void landedViewTraces (const char* target, bool limiterWorks)
{
    auto cached = std::make_unique<SearchFixture> (searchfixtures::pinkNoise (8 * 48000, -30.0), -30.0, false, target);
    auto rendered = std::make_unique<SearchFixture> (searchfixtures::pinkNoise (8 * 48000, -30.0), -30.0, false, target);
    SCOPED_TRACE (target);
    ASSERT_TRUE (cached->ready && rendered->ready);
    rendered->search().cacheOn = 0;
    for (const SearchTrace& t : cached->search().reductionTraces)
        EXPECT_TRUE (t.points.empty() && t.points.capacity() > 0) << "sized at set-up, empty until a landing";
    ASSERT_EQ (cached->run (48000), 1);
    ASSERT_EQ (rendered->run (48000), 1);
    const GainSearch& a = cached->search();
    const GainSearch& b = rendered->search();
    ASSERT_GE (a.replayedPasses, 1u);
    ASSERT_EQ (b.bestRow, b.rowCount) << "the last probe landed, so its point stores are the landed pass's";

    std::uint64_t counted = 0;
    for (std::size_t v = 0; v < 4; ++v)
    {
        const SearchTrace& x = a.reductionTraces[v];
        const SearchTrace& y = b.reductionTraces[v];
        const PointStore& store = b.probe.views[v];
        ASSERT_EQ (x.points.size(), static_cast<std::size_t> (a.last.sectionLists[v].count)) << v;
        ASSERT_EQ (y.points.size(), store.points.size()) << v;
        ASSERT_EQ (x.points.size(), y.points.size()) << v;
        ASSERT_GT (x.points.size(), 0u) << v;
        EXPECT_EQ (x.frameCount, static_cast<std::uint64_t> (a.outFrames)) << v;
        EXPECT_EQ (x.means, 1) << v;
        EXPECT_EQ (x.kind, v);
        EXPECT_EQ (y.totalEnd, static_cast<std::uint64_t> (store.totalCounted)) << v;
        EXPECT_EQ (y.totalStart, static_cast<std::uint64_t> (store.totalLeftOut)) << v;
        EXPECT_EQ (x.totalEnd, y.totalEnd) << v;
        EXPECT_EQ (x.totalStart, y.totalStart) << v;
        counted += x.totalEnd;
        for (std::size_t i = 0; i < x.points.size(); ++i)
        {
            const SearchTracePoint& p = x.points[i];
            const SearchTracePoint& q = y.points[i];
            const StoredPoint& r = store.points[i];
            ASSERT_EQ (bitsOf (q.sum), bitsOf (r.value)) << v << " " << i;
            ASSERT_EQ (q.endCount, static_cast<std::uint64_t> (r.counted)) << v << " " << i;
            ASSERT_EQ (q.startCount, static_cast<std::uint64_t> (r.leftOut)) << v << " " << i;
            ASSERT_LE (q.minimum, q.sum) << v << " " << i;
            ASSERT_LE (q.sum, q.maximum) << v << " " << i;
            ASSERT_EQ (bitsOf (p.sum), bitsOf (q.sum)) << v << " " << i;
            ASSERT_EQ (bitsOf (p.maximum), bitsOf (q.maximum)) << v << " " << i;
            ASSERT_EQ (bitsOf (p.minimum), bitsOf (q.minimum)) << v << " " << i;
            ASSERT_EQ (p.endCount, q.endCount) << v << " " << i;
            ASSERT_EQ (p.startCount, q.startCount) << v << " " << i;
        }
    }
    EXPECT_GT (counted, 0u);
    double limiterMost = 0.0;
    for (const SearchTracePoint& p : a.reductionTraces[ProbePass::limiterGainView].points)
        limiterMost = std::max (limiterMost, p.maximum);
    EXPECT_EQ (limiterMost > 0.0, limiterWorks);

    // The export of the landed pass: every point copied in budgets of 1024, then read back.
    const std::size_t points = a.reductionTraces[0].points.size();
    std::array<std::vector<CopiedTracePoint>, 4> rows;
    std::array<TraceRows, 4> into;
    for (std::size_t v = 0; v < 4; ++v)
    {
        rows[v].resize (points);
        into[v] = { rows[v].data(), points };
    }
    LandingOutcome outcome;
    TraceHeader third, fourth;
    std::uint64_t progress = 0;
    std::uint64_t answer = 0;
    for (int call = 0; call < 100 && (answer & 0xff) == 0; ++call)
        answer = copySearchTraces (a, into, 48000, outcome, third, fourth, progress, 1024);
    ASSERT_EQ (answer, (points << 8) | 1u);
    const std::array<const TraceHeader*, 4> headers { &outcome.summaries[0], &outcome.summaries[1], &third, &fourth };
    for (std::size_t v = 0; v < 4; ++v)
    {
        const SearchTrace& trace = a.reductionTraces[copiedTraceViews[v]];
        EXPECT_EQ (headers[v]->present, 1);
        EXPECT_EQ (headers[v]->means, 1);
        EXPECT_EQ (headers[v]->kind, copiedTraceViews[v]);
        EXPECT_EQ (headers[v]->frameCount, static_cast<std::uint64_t> (a.outFrames));
        EXPECT_EQ (headers[v]->totalEnd, trace.totalEnd);
        for (std::size_t i = 0; i < points; ++i)
            ASSERT_EQ (bitsOf (rows[v][i].mean), bitsOf (trace.points[i].sum)) << v << " " << i;
        std::vector<double> columns (7 * 10);
        EXPECT_EQ (reductionTraceColumns (*headers[v], 0, headers[v]->frameCount, 10, columns.data(), columns.size()),
                   std::min<std::uint64_t> (10, points)) << v;
    }
}
} // namespace

// The landed pass leaves its four view traces: one point per section of the chosen probe's view
// section lists, holding the point stores' means, the same whether its probe replayed the
// pre-limiter cache (whose stages then ran in the pass that recorded it) or rendered everything.
// The landing export then copies them out and reads them back as columns. Once at -14 LUFS, once
// at -8 LUFS, where the limiter works.
TEST (GainSearchPhases, TheLandedPassLeavesItsViewTraces)
{
    landedViewTraces ("youtube", false);
    landedViewTraces ("club", true);
}

// A probe pass that fails (here: a pre-limiter cache one frame short of the render) ends the
// search with 6 before its first block, keeping the probe's row.
TEST (GainSearchPhases, AFailedProbePassEndsWithSix)
{
    auto f = pinkNoiseSearch();
    ASSERT_TRUE (f->ready);
    GainSearch& s = f->search();
    ASSERT_EQ (s.cacheOn, 1);
    ASSERT_EQ (static_cast<std::int64_t> (s.cache.frames), f->engine->alignedLatency (s.outFrames));
    s.cache.frames -= 1;
    EXPECT_EQ (f->run (48000), 2);
    EXPECT_EQ (s.last.status, 6);
    EXPECT_EQ (s.state, GainSearchState::ended);
    EXPECT_EQ (s.rowCount, 1);
    EXPECT_EQ (s.last.rowCount, 1);
    EXPECT_EQ (s.passesRun, 0u);
    EXPECT_FALSE (f->engine->cacheLink.held());
}

// A search that cannot keep its best output re-renders the chosen probe before landing; the
// re-render is gated by the source as its original was, so that its row reads the same.
TEST (GainSearchPhases, AReRenderOfTheChosenProbeIsGatedAsTheProbeWas)
{
    auto f = pinkNoiseSearch (true);
    ASSERT_TRUE (f->ready);
    GainSearch& s = f->search();
    s.staging.reset();
    s.stagingCapacity = 0;
    s.settings.tolerance = 1e-12; // never within: every pass is spent, then the best is re-rendered
    ASSERT_EQ (f->run (48000), 1) << s.last.status;
    ASSERT_EQ (s.rowCount, s.settings.maxPasses);
    const ProbeRow& rerun = s.rows[static_cast<std::size_t> (s.rowCount - 1)];
    EXPECT_EQ (rerun.kind, ProbeRow::Kind::rerunOfBest);
    EXPECT_EQ (s.bestRow, s.rowCount);
    ASSERT_FALSE (std::isnan (s.passGatedLoudness));
    EXPECT_EQ (bitsOf (s.passGatedLoudness), bitsOf (s.bestGatedLoudness));
    EXPECT_EQ (bitsOf (s.finalLoudness), bitsOf (s.last.measurement.loudness));
}

// A source at another rate than the master's is brought to the master's rate ahead of the chain
// in every probe, and lands as a source at the master's rate does.
TEST (GainSearchPhases, ASourceAtAnotherRateLands)
{
    SearchFixture f (searchfixtures::pinkNoise (6 * 44100, -30.0, 44100.0), -30.0, false, "youtube", 44100);
    ASSERT_TRUE (f.ready);
    GainSearch& s = f.search();
    if (s.converter == nullptr)
        GTEST_SKIP() << "the plan keeps the source's rate";
    ASSERT_NE (s.frames, s.outFrames);
    ASSERT_EQ (f.run (48000), 1) << s.last.status;
    const searchfixtures::Reading landed = searchfixtures::readStereo (s.outputs[0], s.outputs[1], s.outFrames, f.engine->chain.sampleRate);
    EXPECT_NEAR (landed.lufs, -14.0, 0.1);
    EXPECT_LE (landed.truePeakDb, -1.0);
    EXPECT_EQ (bitsOf (s.finalLoudness), bitsOf (s.last.measurement.loudness));
}
