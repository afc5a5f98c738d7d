#include "core/chain/ProgressReporter.h"
#include "core/engine/GainSearch.h"
#include "core/engine/LandingCauses.h"
#include "core/engine/LoudnessSteps.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/ProbeResult.h"
#include "core/measure/LoudnessGating.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

// The gain search's phase machine: the source scanned and gated once, then probe after probe set
// up, rendered and gated by the source until the decision lands, then the landed output measured
// once more and checked against the chosen probe.
namespace vantrel::session
{
namespace
{
/** The power of a loudness in LUFS, by the core's own power of ten so that every gate is the same
    bits on every machine. */
double powerOf (double lufs) noexcept { return portableExp10 ((lufs + 0.691) / 10.0); }

std::int64_t boundedBy (std::int64_t budget, std::int64_t left) noexcept { return std::max<std::int64_t> (0, std::min (budget, left)); }

bool sameBits (double a, double b) noexcept { return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b); }

/** Ends the search through its engine, which also drops the cache link; without an engine the
    search ends on its own. */
std::int32_t endWith (GainSearch& s, std::int32_t code) noexcept
{
    return s.engine != nullptr ? s.engine->endGainSearch (code) : s.end (code);
}

/** Runs the decision after a probe and drops the cache link when it ended the search. */
std::int32_t decide (GainSearch& s, ProgressReporter& reporter) noexcept
{
    const std::int32_t answer = s.afterPass (reporter);
    if (s.state == GainSearchState::ended && s.engine != nullptr)
        s.engine->dropCacheLink();
    return answer;
}

double chainRateOf (const GainSearch& s) noexcept
{
    return s.engine != nullptr && s.engine->chain.prepared != 0 ? s.engine->chain.sampleRate : s.sourceRate;
}

/** `finalPrepare`: the probe runner's meters made ready for the landed output, as a pass makes them
    ready: reset when they were prepared for the same rate, channels and frames (so that landing
    allocates nothing), else prepared anew. The pass's channel weights apply where set. */
bool prepareFinalMeters (GainSearch& s) noexcept
{
    ProbePass& p = s.probe;
    const double rate = chainRateOf (s);
    if (p.meterRate == rate && p.meterChannels == s.channels && p.meterFrames == s.outFrames && p.loudnessMeter.ready != 0
        && p.truePeakMeter.isPrepared())
    {
        p.loudnessMeter.reset();
        p.truePeakMeter.reset();
    }
    else
    {
        p.meterFrames = -1;
        if (! p.loudnessMeter.prepare (rate, s.channels, std::ceil (rate) + static_cast<double> (s.outFrames))
            || ! p.truePeakMeter.prepare (rate, static_cast<int> (std::clamp<std::int64_t> (s.outFrames, 1, INT32_MAX)), s.channels, ceilingReadings, ceilingGrid))
            return false;
        p.meterRate = rate;
        p.meterChannels = s.channels;
        p.meterFrames = s.outFrames;
    }
    for (std::size_t c = 0; c < p.channelWeights.size(); ++c)
        if (! std::isnan (p.channelWeights[c]))
            p.loudnessMeter.channelWeights[c] = p.channelWeights[c];
    return true;
}

/** The probe's readings as the decision reads them: its loudness, true peak (which also stands
    for its output level), loudness range, peak-to-loudness ratio, the glue's and the limiter's
    reduction summaries, the limiter's largest peak as the cut's reading, and its validity; and
    what the stage-share rebalancing reads of the pass. */
void takeMeasurement (GainSearch& s) noexcept
{
    const ProbeResult& r = s.probeResult;
    RebalanceState& levers = s.rebalance;
    levers.glueWetP95 = r.glue.valid != 0 ? r.glue.p95 : GainSearch::nan;
    levers.limiterTotalP95 = s.running.statisticsPresent != 0 && s.running.limiterSummary.valid != 0 ? s.running.limiterSummary.p95
                                                                                                       : GainSearch::nan;
    levers.limiterOwnP95 = r.limiterReduction95;
    levers.limiterPeakDb = r.limiterPeakDb;
    PassMeasurement& m = s.running.measurement;
    m.cutReadingDb = r.limiterPeakDb;
    m.loudness = r.loudness;
    m.truePeak = r.truePeakDb;
    m.outputLevelDb = r.truePeakDb;
    m.loudnessReading = r.loudnessRange;
    m.fifthReading = r.peakToLoudness;
    m.firstTrace = r.glue;
    m.secondTrace = r.limiterGain;
    m.valid = r.valid;
}

/** `startProbe`: the next probe's keys into the settings, the progress of its pass, its runner and
    its row; on into `probePass` when budget is left. */
std::int32_t startProbe (GainSearch& s, std::int64_t budget, ProgressReporter& reporter) noexcept
{
    const std::int32_t limit = std::min (s.settings.maxPasses, GainSearch::mostRows);
    if (s.engine == nullptr || s.feeder == nullptr || s.rowCount >= limit)
        return endWith (s, s.engine == nullptr || s.feeder == nullptr ? 6 : 10);
    MasterEngine& engine = *s.engine;
    s.stages.secondGainDb = s.gainDb;
    s.stages.limiter.ceilingDb = s.offsetDb;

    // A probe whose settings differ from the recorded pass only after the cache point replays
    // the cached pre-limiter signal; any other records it while the cache is on.
    ProbeCacheLink link;
    const bool replay = s.cacheOn != 0 && s.snapshot.matches (engine, s.stages);
    if (s.cacheOn != 0)
    {
        if (replay)
            link.replay = s.cache.channelPointers.data();
        else
            link.cache = &s.cache;
        link.capacity = static_cast<std::int64_t> (s.cache.frames);
    }
    const std::int64_t total = (replay ? 0 : s.frames) + engine.chain.latency + 2 * s.outFrames + 126;
    if (! reporter.beginPhase (2, static_cast<std::uint32_t> (s.rowCount + 1), static_cast<std::uint32_t> (s.settings.maxPasses),
                               total, s.outFrames))
        return endWith (s, 9);
    engine.chain.targetStages = s.stages;
    engine.chain.settingsApplied = 1;
    s.probeResult = ProbeResult {};
    s.running.measurement = PassMeasurement {};
    s.running.statisticsPresent = 0;
    if (! s.probe.begin (engine, *s.feeder, s.stages, s.inputs, s.outputs, s.channels, s.outFrames, s.settings, s.probeResult,
                         s.running, &reporter, true, link))
        return endWith (s, 6);

    ProbeRow& row = s.rows[static_cast<std::size_t> (s.rowCount)];
    row = ProbeRow {};
    row.gainDb = s.gainDb;
    row.offsetDb = s.offsetDb;
    row.loudness = row.truePeak = GainSearch::nan;
    row.readings[0] = row.readings[1] = row.readings[2] = GainSearch::nan;
    // A probe taken while the settings still ask for the cut's calibration is a calibration pass.
    const PeakClipperBlock& cut = s.stages.peakClipper;
    const bool calibrating = s.calibrationDone == 0 && s.stages.limiter.peakCut && std::isfinite (cut.cutDb) && std::isfinite (cut.referenceDb);
    row.kind = s.rerun != 0 ? ProbeRow::Kind::rerunOfBest : calibrating ? ProbeRow::Kind::cutCalibration : s.nextKind;
    s.excess[static_cast<std::size_t> (s.rowCount)] = GainSearch::nan;
    ++s.rowCount;
    s.passGatedLoudness = GainSearch::nan;
    s.phaseDone = 0;
    s.phaseTotal = total;
    s.probeWork = 0;
    s.state = GainSearchState::probePass;
    return budget > 1 ? s.step (budget - 1, reporter) : 0;
}

/** `probePass`: the probe's pass, then its measurement into the running totals and either the
    gating by the source (`probeGating`) or the decision. */
std::int32_t runProbe (GainSearch& s, std::int64_t budget, ProgressReporter& reporter) noexcept
{
    const std::int32_t answer = s.probe.step (budget);
    const std::int64_t work = s.probe.work;
    s.stepsRun += static_cast<std::uint64_t> (std::max<std::int64_t> (0, work - s.probeWork));
    s.probeWork = work;
    s.phaseDone = work;
    if (answer == 2)
        return endWith (s, reporter.cancelled ? 9 : 6);
    if (answer == 0)
        return 0;

    ++s.passesRun;
    takeMeasurement (s);
    // A replayed pass did not run the stages before the limiter: their statistics come from the
    // pass that recorded the cache.
    if (s.engine != nullptr && s.engine->cacheLink.replay != nullptr)
    {
        s.snapshot.replayInto (s.running.measurement, s.running);
        ++s.replayedPasses;
    }
    else if (s.engine != nullptr && s.engine->cacheLink.cache != nullptr)
    {
        s.snapshot.store (*s.engine, s.stages, s.running.measurement, s.running);
        ++s.recordedPasses;
    }
    // A re-render of the chosen probe is gated too: its row must read as that probe's did, and
    // the decision loudness of a gated probe is the larger of its two loudness values.
    if (s.gateUsable != 0)
    {
        s.gatePosition = 0;
        s.gateSum = 0.0;
        s.gateCount = 0;
        s.state = GainSearchState::probeGating;
        return 0;
    }
    s.passGatedLoudness = GainSearch::nan;
    return decide (s, reporter);
}

/** `sourceScan`: `n` more frames of every source channel into the peak and the three band sums. */
void scanSource (GainSearch& s, std::int64_t n) noexcept
{
    const double c100 = s.scanCoefficients[0];
    const double c2000 = s.scanCoefficients[1];
    const double c8000 = s.scanCoefficients[2];
    const std::int32_t channels = std::clamp (s.channels, 0, 16);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const float* x = s.inputs != nullptr ? s.inputs[c] : nullptr;
        if (x == nullptr)
            continue;
        auto& y = s.scanStates[static_cast<std::size_t> (c)];
        double peak = s.scanPeak;
        double all = 0.0, low = 0.0, band = 0.0;
        for (std::int64_t i = s.scanPosition; i < s.scanPosition + n; ++i)
        {
            double v = x[i];
            v = std::isfinite (v) ? std::clamp (v, -1.0e6, 1.0e6) : 0.0;
            peak = std::max (peak, std::abs (v));
            y[0] += (v - y[0]) * c100;
            y[1] += (v - y[1]) * c2000;
            y[2] += (v - y[2]) * c8000;
            all += v * v;
            low += y[0] * y[0];
            band += (y[2] - y[1]) * (y[2] - y[1]);
        }
        s.scanPeak = peak;
        s.scanSums[0] += all;
        s.scanSums[1] += low;
        s.scanSums[2] += band;
    }
    s.scanPosition += n;
}

/** The momentary value of the source that a probe's block `b` lies over: b k / k0 rounded half
    up, past the three values that count as absent, and at most the last value. */
std::uint64_t sourceIndexOf (const GainSearch& s, std::uint64_t b) noexcept
{
    // In 128 bits: a long probe at a high rate could carry 2 b k past 64.
    const auto k = static_cast<unsigned __int128> (s.momentaryNumerator);
    const auto k0 = static_cast<unsigned __int128> (s.momentaryDenominator);
    const unsigned __int128 index = (2 * static_cast<unsigned __int128> (b) * k + k0) / (2 * k0) + 3;
    const std::uint64_t last = s.settings.momentaryCount - 1;
    return index > last ? last : static_cast<std::uint64_t> (index);
}

/** `verify`'s check and landing record; 1 landed, 2 ended. */
std::int32_t verifyLanding (GainSearch& s, ProgressReporter& reporter) noexcept
{
    const CoreLoudnessMeter& meter = s.probe.loudnessMeter;
    const PassMeasurement& chosen = s.last.measurement;
    const bool reproduced = sameBits (s.finalTruePeak, chosen.truePeak) && sameBits (s.finalLoudness, chosen.loudness);
    const bool underCeiling = ! (s.finalTruePeak > s.settings.ceiling) || s.last.fallbackOnly != 0;
    const bool clean = meter.nonFiniteHops == 0 && meter.momentaryDropped == 0;
    if (! reproduced || ! underCeiling || ! clean)
        return endWith (s, 10);
    if (! reporter.reportDone (nullptr))
        return endWith (s, 9);

    PassTotals& landing = s.last;
    const double total = s.scanSums[0];
    const double lowShare = total > 0.0 ? s.scanSums[1] / total : 0.0;
    const double bandShare = total > 0.0 ? s.scanSums[2] / total : 0.0;
    const double meanReduction = chosen.secondTrace.mean;
    landing.finished = 1;
    landing.stepCount = s.stepsRun;
    landing.finalLoudness = s.finalLoudness;
    landing.finalDistance = s.finalLoudness - s.settings.aim;
    landing.finalDistanceAbs = std::abs (landing.finalDistance);
    landing.bandShares[0] = lowShare;
    landing.bandShares[1] = bandShare;
    landing.measurementReading = meanReduction;
    landing.startGainOffsetDb = s.settings.startGain;
    landing.classification[0] = landing.classification[1] = CauseKind::none;
    const bool plainLanding = landing.status == 0 || (landing.status == 1 && landing.subCodes[0] == 2);
    if (landing.efficiencyStop == 0 && ! plainLanding)
    {
        const LandingCauses causes = landingCauses (lowShare, bandShare, meanReduction, chosen.secondTrace.maximum, total,
                                                    s.scanPeak, s.frames, s.channels);
        landing.classification[0] = causes.cause;
        landing.classification[1] = causes.second;
    }
    // The views show the landed pass: the chosen probe, whose totals the landing summary holds.
    takeSearchTraces (s.reductionTraces, landing, s.outFrames);
    s.state = GainSearchState::landed;
    if (s.engine != nullptr)
        s.engine->dropCacheLink();
    return 1;
}
} // namespace

std::int32_t GainSearch::step (std::int64_t budget, ProgressReporter& reporter) noexcept
{
    if (budget < 0 || state == GainSearchState::notStarted || state == GainSearchState::ended)
        return 2;
    if (state == GainSearchState::landed)
        return 1;
    if (budget == 0)
        return 0;

    switch (state)
    {
        case GainSearchState::sourceScan:
        {
            const std::int64_t n = boundedBy (budget, frames - scanPosition);
            scanSource (*this, n);
            stepsRun += static_cast<std::uint64_t> (n);
            phaseDone = scanPosition;
            phaseTotal = frames;
            if (scanPosition >= frames)
            {
                gatePosition = 0;
                gateSum = 0.0;
                gateCount = 0;
                state = gateUsable != 0 ? GainSearchState::sourceGate : GainSearchState::startProbe;
            }
            return 0;
        }

        case GainSearchState::sourceGate:
        {
            const std::uint64_t count = settings.momentaryValues != nullptr ? settings.momentaryCount : 0;
            const std::uint64_t end = gatePosition + static_cast<std::uint64_t> (boundedBy (budget, static_cast<std::int64_t> (count - std::min (count, gatePosition))));
            for (std::uint64_t i = gatePosition; i < end; ++i)
            {
                const double lufs = settings.momentaryValues[i];
                if (i < 3 || ! std::isfinite (lufs))
                    continue;
                const double p = powerOf (lufs);
                if (p > absoluteGatePower)
                {
                    gateSum += p;
                    ++gateCount;
                }
            }
            stepsRun += end - gatePosition;
            gatePosition = end;
            if (! reporter.tick())
                return endWith (*this, 9);
            if (gatePosition >= count)
            {
                gateUsable = gateCount > 0 ? 1 : 0;
                relativeGatePower = gateCount > 0 ? 0.1 * gateSum / static_cast<double> (gateCount) : 0.0;
                state = GainSearchState::startProbe;
            }
            return 0;
        }

        case GainSearchState::startProbe:
            return startProbe (*this, budget, reporter);

        case GainSearchState::probePass:
            return runProbe (*this, budget, reporter);

        case GainSearchState::probeGating:
        {
            // Without a source series to match the blocks to, no block counts.
            const CoreLoudnessMeter& meter = probe.loudnessMeter;
            const bool matchable = settings.momentaryValues != nullptr && settings.momentaryCount > 0 && momentaryDenominator > 0
                                   && meter.momentary.data != nullptr;
            const auto blocks = matchable ? static_cast<std::uint64_t> (std::max (0, meter.momentaryCount)) : 0;
            const std::uint64_t end = gatePosition + static_cast<std::uint64_t> (boundedBy (budget, static_cast<std::int64_t> (blocks - std::min (blocks, gatePosition))));
            for (std::uint64_t b = gatePosition; b < end; ++b)
            {
                const double p = meter.momentary.data[b];
                if (! std::isfinite (p))
                    continue;
                const double lufs = settings.momentaryValues[sourceIndexOf (*this, b)];
                if (! std::isfinite (lufs))
                    continue;
                const double source = powerOf (lufs);
                if (source > absoluteGatePower && source > relativeGatePower)
                {
                    gateSum += p;
                    ++gateCount;
                }
            }
            stepsRun += end - gatePosition;
            gatePosition = end;
            if (! reporter.tick())
                return endWith (*this, 9);
            if (gatePosition < blocks)
                return 0;
            passGatedLoudness = gateCount > 0 && gateSum > 0.0 ? gating::lufsOf (gateSum / static_cast<double> (gateCount)) : nan;
            return decide (*this, reporter);
        }

        case GainSearchState::finalPrepare:
        {
            if (! prepareFinalMeters (*this))
                return endWith (*this, 10);
            finalPosition = 0;
            finalPeakSegments = outputs != nullptr ? probe.peakSegmentsFor (outFrames, channels) : 0;
            probe.peakSegmentsRunning = 0;
            phaseDone = 0;
            phaseTotal = outFrames;
            state = GainSearchState::finalMeasure;
            return 0;
        }

        case GainSearchState::finalMeasure:
        {
            CoreLoudnessMeter& meter = probe.loudnessMeter;
            TruePeakMeter& peaks = probe.truePeakMeter;
            const std::int64_t n = std::min<std::int64_t> (boundedBy (budget, outFrames - finalPosition), 1 << 30);
            if (outputs == nullptr || channels < 1 || channels > 16)
                return endWith (*this, 10);
            std::array<const float*, 16> at {};
            for (std::int32_t c = 0; c < channels; ++c)
                at[static_cast<std::size_t> (c)] = outputs[c] != nullptr ? outputs[c] + finalPosition : nullptr;
            const auto count = static_cast<std::int32_t> (n);
            // Split, the true peak is measured over the whole output in the next state.
            if (! meter.process (at.data(), channels, count) || (finalPeakSegments == 0 && ! peaks.process (at.data(), channels, count)))
                return endWith (*this, 10);
            finalPosition += n;
            stepsRun += static_cast<std::uint64_t> (n);
            phaseDone = finalPosition;
            if (! reporter.advance (n))
                return endWith (*this, 9);
            if (finalPosition >= outFrames)
                state = GainSearchState::finalPeak;
            return 0;
        }

        case GainSearchState::finalPeak:
        {
            if (finalPeakSegments > 0)
            {
                std::array<const float*, 16> rows {};
                for (std::int32_t c = 0; c < channels && c < 16; ++c)
                    rows[static_cast<std::size_t> (c)] = outputs[c];
                const std::int32_t r = probe.stepPeakSegments (rows.data(), channels, outFrames, finalPeakSegments);
                if (r == 2)
                    return endWith (*this, 10);
                if (r == 0)
                    return reporter.tick() ? 0 : endWith (*this, 9);
            }
            TruePeakMeter& peaks = probe.truePeakMeter;
            peaks.updateMax();
            finalTruePeak = probePeakDb (std::max (peaks.truePeakMax(), peaks.samplePeakMax()));
            probe.loudnessMeter.resetIntegration();
            stepsRun += 1;
            state = GainSearchState::finalLoudness;
            if (! reporter.tick())
                return endWith (*this, 9);
            return 0;
        }

        case GainSearchState::finalLoudness:
        {
            double loudness = nan;
            std::int32_t done = 0;
            const bool ready = gatedLoudnessStep (probe.loudnessMeter, static_cast<std::int32_t> (std::min<std::int64_t> (budget, 256)), loudness, done);
            stepsRun += static_cast<std::uint64_t> (std::max (0, done));
            if (! reporter.tick())
                return endWith (*this, 9);
            if (ready)
            {
                finalLoudness = loudness;
                state = GainSearchState::verify;
            }
            return 0;
        }

        case GainSearchState::verify:
            return verifyLanding (*this, reporter);

        default:
            return endWith (*this, 10);
    }
}
} // namespace vantrel::session
