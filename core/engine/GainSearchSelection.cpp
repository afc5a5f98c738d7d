/*
 * Turns each finished pass into either another probe or a result. afterPass fills in the newest
 * row and hands it in turn to the re-run check, the calibration and rebalancing, the hooks and the
 * built-in selection; whichever claims it sets the state and returns. Candidates go through
 * takeBest, which snapshots the running totals into the summary and keeps the render. finish
 * writes the status and makes sure the output buffers hold the best render, by copying it back or
 * by rendering it once more. That second render comes back through afterPass, so finish can run
 * twice in one search.
 */
#include "core/chain/ProgressReporter.h"
#include "core/engine/GainSearch.h"
#include "core/engine/MasterEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// What the gain search does after each pass: the newest probe row completed, the best probe and
// the aim brackets chosen, and the landing summary written when the search finishes or ends.
namespace vantrel::session
{
namespace
{
bool outputHeld (const GainSearch& s) noexcept
{
    // The product is formed in 64 bits so that long renders with many channels cannot overflow it;
    // a negative channel count asks for no room.
    return s.staging != nullptr && s.outputs != nullptr
           && s.stagingCapacity >= static_cast<std::uint64_t> (s.outFrames) * static_cast<std::uint64_t> (std::max (0, s.channels));
}

/** Copies the rendered output into the staging buffer (or back), channel after channel. */
void copyOutput (GainSearch& s, bool intoStaging) noexcept
{
    if (! outputHeld (s))
        return;
    const auto frames = static_cast<std::size_t> (s.outFrames);
    for (std::int32_t c = 0; c < s.channels; ++c)
    {
        // Channels lie one after another in staging, each taking outFrames samples: with 1000
        // frames, channel 2 starts at sample 2000. A null output channel is skipped but keeps its
        // slot.
        float* kept = s.staging.get() + static_cast<std::size_t> (c) * frames;
        float* out = s.outputs[c];
        if (out == nullptr)
            continue;
        if (intoStaging)
            std::memcpy (kept, out, frames * sizeof (float));
        else
            std::memcpy (out, kept, frames * sizeof (float));
    }
}

void copyRows (GainSearch& s) noexcept
{
    // The summary is a copy made when the best row was taken, so its row table is stale by the
    // time the search stops and is written again here.
    s.last.rowCount = s.rowCount;
    s.last.rowCountAgain = s.rowCount;
    s.last.probeRows = s.rows;
    s.last.stepCount = s.stepsRun;
}

enum class BestKind { accepted, capped, fallback };

/** Makes the newest row the best of its kind, with the totals and the output that go with it. */
void takeBest (GainSearch& s, BestKind kind, double distance) noexcept
{
    // The gains must be in the running totals before these are copied into the summary, or the
    // summary would carry another probe's gain.
    s.running.gainDb = s.gainDb;
    s.running.offsetDb = s.offsetDb;
    s.last = s.running;
    s.bestRow = s.rowCount;
    s.bestLoudness = s.usedLoudness;
    s.bestGatedLoudness = s.passGatedLoudness;
    s.bestDistance = distance;
    s.bestGainDb = s.gainDb;
    s.bestOffsetDb = s.offsetDb;
    // The gain without its ceiling offset, which lets probes made under different offsets be
    // compared: gain 4 with offset -1 gives key 5.
    s.bestKey = s.gainDb - s.offsetDb;
    (kind == BestKind::accepted ? s.accepted : kind == BestKind::capped ? s.cappedBest : s.fallbackBest) = 1;
    s.keepRender();
}

/** Sets the next probe to a re-run of the best row. */
void rerunBest (GainSearch& s) noexcept
{
    s.rerun = 1;
    s.nextKind = ProbeRow::Kind::rerunOfBest;
    s.gainDb = s.bestGainDb;
    s.offsetDb = s.bestOffsetDb;
    s.state = GainSearchState::startProbe;
}
} // namespace

void GainSearch::keepRender() noexcept
{
    keptResult = probeResult;
    keptStages = stages;
    const double share = settings.saturationShareHand;
    // The kept reading is meaningful only while this flag is 1; a null engine, an unset share or a
    // failed reading clears it.
    keptSaturationOk = engine != nullptr && std::isfinite (share) && engine->chain.saturationReading (share, keptSaturation) ? 1 : 0;
    copyOutput (*this, true);
}

std::int32_t GainSearch::end (std::int32_t code) noexcept
{
    last.status = code;
    copyRows (*this);
    state = GainSearchState::ended;
    return 2;
}

std::int32_t GainSearch::afterPass (ProgressReporter& reporter) noexcept
{
    if (rowCount < 1 || rowCount > mostRows)
        return end (10);
    ProbeRow& row = rows[static_cast<std::size_t> (rowCount - 1)];
    const PassMeasurement& m = running.measurement;

    usedLoudness = m.loudness;
    // The louder of the two readings counts. If either is NaN, the pass's own loudness stands,
    // even when that is the NaN one.
    if (! std::isnan (m.loudness) && ! std::isnan (passGatedLoudness))
        usedLoudness = std::max (m.loudness, passGatedLoudness);
    row.loudness = usedLoudness;
    row.truePeak = m.truePeak;
    row.readings[0] = m.fifthReading;
    row.readings[1] = m.secondTrace.maximum;
    row.readings[2] = m.loudnessReading;
    row.statistic = running.statisticsPresent != 0 ? running.limiterSummary.p95 : nan;
    if (m.truePeak > settings.ceiling)
        row.flags |= ProbeRow::overCeiling;
    if (! reporter.cancelled)
        reporter.report (1.0, &row);
    // Tested again after the report, so that a cancellation raised in the meantime still ends the
    // search with 9.
    if (reporter.cancelled)
        return end (9);

    if (rerun != 0)
    {
        const ProbeRow& best = rows[static_cast<std::size_t> (std::max (1, bestRow) - 1)];
        // A re-run must give exactly the same loudness and true peak as the best row; any
        // difference ends the search with 10. The ceiling is checked only for an accepted best,
        // because a fallback is over it by definition.
        if (bestRow >= 1 && row.loudness == best.loudness && row.truePeak == best.truePeak
            && (accepted == 0 || ! (row.truePeak > settings.ceiling)))
        {
            // The cap check is not run on a re-run, so its flag and excess are carried over from
            // the best row. Pointing bestRow at the newest row then tells finish that the output
            // buffers already hold the right render.
            row.flags = (row.flags & ~ProbeRow::overCap) | (best.flags & ProbeRow::overCap);
            excess[static_cast<std::size_t> (rowCount - 1)] = excess[static_cast<std::size_t> (bestRow - 1)];
            bestRow = rowCount;
            rerun = 0;
            return finish (reporter);
        }
        return end (10);
    }

    const bool valid = m.valid != 0 && ! std::isnan (usedLoudness);
    // Only an invalid pass with practically silent output ends the search. Other invalid passes go
    // on with an infinite distance and can never become the best.
    if (! valid && m.outputLevelDb <= -180.0)
        return end (10);
    // A negative result means that nothing was claimed and selection goes on; otherwise the next
    // probe is already set up or the search has ended.
    if (const std::int32_t levers = calibrateAndRebalance (valid); levers >= 0)
        return levers;

    const bool passes = valid && ! (m.truePeak > settings.ceiling);

    if (acceptHook != nullptr && valid && acceptHook (acceptUser, stages.inputGainDb))
    {
        if (capped != 0)
            statisticExcess (rowCount);
        resetSelection();
        if (rowCount >= settings.maxPasses)
            return end (10);
        if (steeringHook == nullptr)
        {
            nextGainAfterRebalance (true, excess[static_cast<std::size_t> (rowCount - 1)], 0.0);
            state = GainSearchState::startProbe;
            return 0;
        }
    }

    if (steeringHook != nullptr)
    {
        // The clamp keeps the span given to the hook inside the filled rows; it is empty when the
        // epoch starts after the newest row.
        const std::int32_t first = std::clamp (epochStart, 0, rowCount);
        bool acceptNewest = false;
        double next = nan;
        steeringHook (steeringUser, rows.data() + first, rowCount - first, passes, acceptNewest, next);
        if (passes && acceptNewest)
            takeBest (*this, BestKind::accepted, 0.0);
        // One pass is held back when an accepted render would have to be made again. With 8 passes
        // and no staging the limit is 7, which leaves the eighth for finish to re-run the best.
        const std::int32_t limit = settings.maxPasses - (accepted != 0 && ! outputHeld (*this) ? 1 : 0);
        if (std::isfinite (next) && rowCount < limit)
        {
            if (valid)
                offsetDb = nextCeiling (row.truePeak);
            // The hook answers with a gain that excludes the ceiling offset, so the offset is
            // renewed first and then added: 5 with an offset of -1 renders at 4 dB.
            gainDb = std::clamp (next + offsetDb, -60.0, 60.0);
            nextKind = ProbeRow::Kind::ordinaryStep;
            state = GainSearchState::startProbe;
            return 0;
        }
        return finish (reporter);
    }

    const double aim = settings.aim;
    const double distance = valid ? std::abs (usedLoudness - aim) : inf;
    // statisticExcess returns true for a row that keeps within the cap. An invalid pass also
    // counts as within it, which does no harm because passes already excludes it.
    const bool withinCap = ! (capped != 0 && valid && ! statisticExcess (rowCount));
    const double key = gainDb - offsetDb;

    if (passes && withinCap && usedLoudness < aim - settings.tolerance && settings.efficiencyFloor > 0.0
        && settings.capExtrapolation == 0)
    {
        // The loudness bought per dB of the capped statistic against the closest earlier probe
        // whose statistic differs enough to give a slope.
        double slope = nan;
        double smallest = inf;
        for (std::int32_t i = std::max (0, epochStart); i < rowCount - 1; ++i)
        {
            const ProbeRow& other = rows[static_cast<std::size_t> (i)];
            const double difference = row.statistic - other.statistic;
            const double keyChange = key - keyOf (other);
            // The statistic must have moved the same way as the gain, otherwise the slope would
            // not describe what the gain bought. A NaN statistic fails these comparisons, so such
            // a row is skipped.
            if (std::abs (difference) >= settings.leastStatisticChange && std::abs (difference) < smallest
                && other.kind != ProbeRow::Kind::cutCalibration && ! (other.truePeak > settings.ceiling)
                && ! std::isnan (other.loudness) && (difference > 0.0) == (keyChange > 0.0) && keyChange != 0.0)
            {
                smallest = std::abs (difference);
                slope = (row.loudness - other.loudness) / difference;
            }
        }
        efficiencySlope = slope;
        // If loudness rose 0.2 while the statistic rose 1.0, the slope is 0.2 and a floor of 0.3
        // stops the search. A NaN or negative slope never does.
        efficiencyStop = slope > 0.0 && settings.efficiencyFloor > slope ? 1 : 0;
    }

    // Among probes over the cap the one with the lowest key wins. The first one replaces any
    // fallback, whose key is not compared.
    if (capped != 0 && accepted == 0 && passes && ! withinCap && (cappedBest == 0 || key < bestKey))
        takeBest (*this, BestKind::capped, distance);

    if (accepted == 0 && cappedBest == 0 && valid && ! passes
        && (fallbackBest == 0 || row.truePeak < bestTruePeak()
            || (row.truePeak == bestTruePeak() && distance < bestDistance)))
        takeBest (*this, BestKind::fallback, distance);

    if (passes && withinCap)
    {
        // The first accepted probe replaces a capped or fallback best whatever its distance, and
        // an efficiency stop makes the newest probe the best even if an earlier one was nearer.
        bool better = accepted == 0 || efficiencyStop != 0;
        if (! better)
        {
            // On the same side of the aim the nearer probe wins; across it the distances decide
            // and a tie keeps the earlier one. For an aim of -9, a probe at -8.7 replaces -9.5,
            // but -8.5 does not.
            const double b = bestLoudness;
            const double l = usedLoudness;
            if (l == aim && b == aim)
                better = false;
            else if (l <= aim && b <= aim)
                better = l > b;
            else if (l >= aim && b >= aim)
                better = l < b;
            else
                better = distance < bestDistance;
            // Two probes of the same loudness: the one whose second trace is gentler.
            if (! better && distance == bestDistance && l == b && ! (l == aim)
                && last.measurement.secondTrace.mean > m.secondTrace.mean)
                better = true;
        }
        if (better)
            takeBest (*this, BestKind::accepted, distance);

        // The brackets close in from both sides, and a probe exactly on the aim counts as below.
        if (usedLoudness <= aim)
        {
            if (below.present == 0 || usedLoudness > below.loudness)
                below = AimBracket { usedLoudness, gainDb, offsetDb, 1 };
        }
        else if (above.present == 0 || usedLoudness < above.loudness)
            above = AimBracket { usedLoudness, gainDb, offsetDb, 1 };
    }

    const bool landed = passes && withinCap && distance <= settings.tolerance;
    // A probe whose extra gain bought no loudness bounds the search: the gain's whole range would
    // be spent on renders no louder, so the best render found is delivered.
    const bool stalled = passes && withinCap && usedLoudness < aim - settings.tolerance
                         && gainStalled (key, usedLoudness - offsetDb);
    if (! landed && efficiencyStop == 0 && ! stalled && rowCount < settings.maxPasses && (capped == 0 || ! bestAtCap()))
    {
        const bool anyBest = accepted != 0 || cappedBest != 0 || fallbackBest != 0;
        const std::int32_t left = settings.maxPasses - rowCount;
        // Without any best even the last pass goes to a new gain. Once there is one, the last pass
        // is only spent on re-running it, and only if its render is neither held nor the newest.
        if (! anyBest || left > 1)
        {
            nextGain (valid);
            state = GainSearchState::startProbe;
            return 0;
        }
        if (left == 1 && bestRow != rowCount && ! outputHeld (*this))
        {
            rerunBest (*this);
            return 0;
        }
    }
    return finish (reporter);
}

std::int32_t GainSearch::finish (ProgressReporter& reporter) noexcept
{
    if (accepted == 0 && cappedBest == 0 && fallbackBest == 0)
        return end (10);
    copyRows (*this);

    std::int32_t kind = 0;
    if (accepted != 0)
    {
        kind = bestDistance <= settings.tolerance ? 0 : 4;
        // Two gains at most 0.001 dB apart under one offset land on either side of the aim, so the
        // loudness jumps across it and finer gain steps would hardly help. An example is 4.0000 dB
        // giving -9.6 and 4.0005 dB giving -8.3 for an aim of -9.
        if (kind == 4 && below.present != 0 && above.present != 0 && below.offsetDb == above.offsetDb
            && std::abs (above.gainDb - below.gainDb) <= 0.001)
        {
            kind = 3;
            last.bracketLoudness[0] = below.loudness;
            last.bracketLoudness[1] = above.loudness;
            last.bracketGainDb[0] = below.gainDb;
            last.bracketGainDb[1] = above.gainDb;
        }
    }
    else
    {
        kind = 1;
        const std::int32_t sub = cappedBest != 0 ? 2 : 1;
        last.subCodes[0] = last.subCodes[1] = sub;
        last.fallbackOnly = cappedBest == 0 ? 1 : 0;
    }
    // No probe kept within the cap: the gentlest render over it is what the search settles on.
    alternateAccepted = accepted == 0 && cappedBest != 0 ? 1 : 0;
    if (capped != 0 && accepted != 0 && kind != 0 && bestLoudness < settings.aim && bestAtCap())
    {
        kind = 1;
        last.subCodes[0] = last.subCodes[1] = 2;
    }
    // Comes after the cap's verdict so that it overrides the kind and the first sub-code; the
    // second sub-code keeps what was set before.
    if (efficiencyStop != 0)
    {
        last.efficiencySlope = efficiencySlope;
        kind = 1;
        last.subCodes[0] = 0;
        last.efficiencyStop = 1;
        last.bestStatistic = rows[static_cast<std::size_t> (std::max (1, bestRow) - 1)].statistic;
    }
    last.status = kind;

    // The output buffers hold the newest render, not the best. With neither a held copy nor a pass
    // left the best cannot be delivered, and end replaces the status just written with 10.
    if (bestRow != rowCount)
    {
        if (! outputHeld (*this))
        {
            if (rowCount < settings.maxPasses)
            {
                rerunBest (*this);
                return 0;
            }
            return end (10);
        }
        copyOutput (*this, false);
    }

    state = GainSearchState::finalPrepare;
    // If the reporter refuses the phase, end overrides the state set just above.
    if (! reporter.beginPhase (3, static_cast<std::uint32_t> (rowCount), static_cast<std::uint32_t> (settings.maxPasses),
                               frames + 2, frames))
        return end (9);
    return 0;
}
} // namespace vantrel::session
