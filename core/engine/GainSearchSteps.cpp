/*
 * Turns a measured probe into the next gain of an iterative search for a loudness aim under a
 * true-peak ceiling and, when capped, under a limit on a limiter statistic. The arithmetic runs on
 * keys, gain minus offset, so probes made at different offsets stay comparable. statisticExcess
 * has to judge the newest row first, because nextGain reads the row's flag and the cap searches
 * read the excess array. nextGain takes a slope-based step toward the aim, and capLimitedGain may
 * lower that step but not raise it. resetSelection sets the excesses to NaN, which hides older
 * rows from the cap searches while keeping them in the table.
 */
#include "core/engine/GainSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// What the gain search decides between two passes: the next probe's gain and offset from the
// newest row, and the limits the statistic cap puts on the key.
namespace vantrel::session
{
namespace
{
/** The least loudness per dB of gain that the next gain takes as a measured slope. */
constexpr double leastSlope = 0.01;

/** The smaller of two values, ignoring a NaN operand. */
double minOf (double a, double b) noexcept
{
    if (std::isnan (a))
        return b;
    if (std::isnan (b))
        return a;
    return std::min (a, b);
}
} // namespace

// NaN stands for a pass without statistics. Comparisons with NaN are false, so such a pass does
// not count as over the cap.
double GainSearch::statistic (const PassTotals& totals) const noexcept
{
    if (totals.statisticsPresent == 0)
        return nan;
    const TraceSummary& s = totals.limiterSummary;
    switch (settings.cappedStatistic)
    {
        case CappedStatistic::mean: return s.mean;
        case CappedStatistic::p95: return s.p95;
        case CappedStatistic::quantileAtLevel: return s.quantileAtLevel;
        default: return s.maximum;
    }
}

double GainSearch::settledStatistic() const noexcept
{
    if (state != GainSearchState::landed || alternateAccepted == 0 || accepted != 0)
        return nan;
    return statistic (last);
}

// Hands back the capped statistic of the last pass as it is, with nothing subtracted, and only
// after landing on cappedBest with accepted empty.
double GainSearch::landingShortfall() const noexcept
{
    if (state != GainSearchState::landed || cappedBest == 0 || accepted != 0)
        return nan;
    return statistic (last);
}

// Moves the offset by the distance between the measured true peak and the ceiling less its margin,
// at most 24 dB at once. A NaN peak leaves the offset where it was.
double GainSearch::nextCeiling (double truePeak) const noexcept
{
    const double ceiling = settings.ceiling;
    const double upper = std::clamp (ceiling, -60.0, 60.0);
    const double headroom = std::clamp (ceiling - settings.peakMargin - truePeak, -24.0, 24.0);
    double r = offsetDb + headroom;
    if (std::isnan (r))
        r = offsetDb;
    r = std::clamp (r, -60.0, upper);
    if (truePeak > ceiling)
    {
        // A peak above the ceiling must lower the offset by the overshoot plus 0.05 dB, even with
        // a zero margin. With ceiling -1, peak -0.5, offset -1 and no margin, headroom gives -1.5
        // and this line gives -1.55, which wins.
        double y = offsetDb - std::clamp (truePeak - ceiling, 0.0, 24.0) - 0.05;
        if (std::isnan (y))
            y = -60.0;
        r = std::min (r, std::max (-60.0, y));
    }
    return r;
}

void GainSearch::nextGain (bool valid) noexcept
{
    const ProbeRow& row = rows[static_cast<std::size_t> (std::max (0, rowCount - 1))];
    if (! valid)
    {
        // An invalid pass only raises the gain, by what the output lacks to -20 dB: an output at
        // -50 dB gives +30 dB. Offset, previous probe and firstStep stay untouched, so the next
        // valid pass still counts as the first step.
        double raise = std::clamp (-20.0 - running.measurement.outputLevelDb, 0.0, 48.0);
        if (std::isnan (raise))
            raise = 0.0;
        gainDb = std::clamp (gainDb + raise, -60.0, 60.0);
        return;
    }

    const double newOffset = nextCeiling (row.truePeak);
    const double key = gainDb - offsetDb;
    const double loudness = row.loudness - offsetDb;

    // The prior slope serves until two probes with distinct keys exist, and again whenever the
    // measured slope is not above 0 or exceeds 1.2, as noise or a falling loudness would make it.
    double slope = settings.priorSlope > 0.0 && settings.priorSlope <= 1.0 ? settings.priorSlope : 1.0;
    if (previousProbe != 0 && std::abs (key - previousKey) > 1e-8)
    {
        const double measured = (loudness - previousLoudness) / (key - previousKey);
        if (measured > 0.0 && measured <= 1.2)
            slope = std::clamp (measured, leastSlope, 1.0);
    }

    // The loudness has the old offset taken out and the aim the new one, so an offset change is
    // made up in the same step. Aim -14, new offset -1 and loudness -17 leave 4 dB missing; slope
    // 0.5 makes that a step of 8 dB.
    const double missing = std::clamp (settings.aim - newOffset - loudness, -24.0, 24.0);
    double step = std::clamp (missing / slope, -24.0, 24.0);
    if (std::isnan (step))
        step = 0.0;

    // The limiter's release: once the gain has dropped by the reduction it was making, the
    // loudness follows the gain one to one, so a drop need not be scaled by the whole slope.
    if (settings.capExtrapolation != 0 && missing < 0.0 && slope < 1.0)
    {
        const double u = row.statistic;
        const double m = std::abs (missing);
        double drop = m / slope;
        if (u > 0.0)
        {
            // Models the slope as rising linearly to 1 while the gain falls by u, a fall that
            // costs v of loudness. A smaller loss solves the quadratic; a larger one continues one
            // to one. With slope 0.5 and u 4, v is 3: losing 3 dB takes a drop of 4, and losing 5
            // takes 6 instead of 10.
            const double v = u * (1.0 + slope) / 2.0;
            const double w = (1.0 - slope) / u;
            drop = m >= v ? m - v + u : (std::sqrt (2.0 * w * m + slope * slope) - slope) / w;
        }
        // Both values are negative, so the maximum keeps the smaller drop.
        if (std::isfinite (drop))
            step = std::max (step, -drop);
    }

    double proposed = key + step;
    if (firstStep != 0 && previousProbe == 0 && step != 0.0)
        proposed += step > 0.0 ? settings.firstStepOvershoot : -settings.firstStepOvershoot;
    firstStep = 0;

    // Keeps the probe 0.001 dB inside the bracket. The width test guarantees std::clamp a lower
    // bound below its upper one, and the offset tests discard brackets measured at another offset.
    const bool bothBrackets = below.present != 0 && above.present != 0;
    if (bothBrackets && above.gainDb - below.gainDb > 0.002 && below.offsetDb == offsetDb
        && above.offsetDb == offsetDb && newOffset == offsetDb)
        proposed = std::clamp (proposed, below.gainDb - offsetDb + 0.001, above.gainDb - offsetDb - 0.001);

    // The cap comes after the bracket so that it has the last word, even where it pulls the key
    // below the bracket.
    if (capped != 0)
        proposed = capLimitedGain (proposed);
    else
        nextKind = bothBrackets ? ProbeRow::Kind::interpolationInBracket : ProbeRow::Kind::ordinaryStep;

    // From here the measured probe is the previous one. These lines use the old offset through key
    // and loudness, so they hold the row's own values and not the proposal's.
    previousKey = key;
    previousLoudness = loudness;
    previousProbe = 1;
    previousPassed = ! (row.truePeak > settings.ceiling) && (row.flags & ProbeRow::overCap) == 0 ? 1 : 0;
    offsetDb = newOffset;
    gainDb = std::clamp (proposed + newOffset, -60.0, 60.0);
}

// Reports a raise that no longer adds loudness: after a passing probe, more than one step of key
// must have brought under 0.01 dB per dB. The previous fields must still describe the older probe,
// so the question belongs before nextGain.
bool GainSearch::gainStalled (double key, double loudness) const noexcept
{
    if (previousProbe == 0 || previousPassed == 0)
        return false;
    const double rise = key - previousKey;
    return rise > settings.step && loudness - previousLoudness < leastSlope * rise;
}

void GainSearch::nextGainAfterRebalance (bool valid, double lastExcess, double gainShiftDb) noexcept
{
    const double oldGain = gainDb;
    const double oldOffset = offsetDb;
    nextGain (valid);
    // Drops the probe nextGain has just stored, so the next slope is not measured across the
    // rebalance.
    previousProbe = 0;
    double key = gainDb - offsetDb;
    // Close to or over the cap, the old key less the excess and half a step is the upper bound:
    // key 10, excess 0.6 and step 0.2 allow 9.3. A NaN excess skips the bound.
    if (capped != 0 && lastExcess > -1.0)
        key = std::min (key, oldGain - oldOffset - lastExcess - settings.step / 2.0);
    gainDb = std::clamp (offsetDb + key - gainShiftDb, -60.0, 60.0);
}

// Bounds the key using the lowest row over the cap and the highest passing row beneath it. Without
// an over-cap row the key passes unchanged.
double GainSearch::plainLimit (double x) noexcept
{
    std::int32_t over = -1;
    for (std::int32_t i = 0; i < rowCount; ++i)
        if (excess[static_cast<std::size_t> (i)] > 0.0
            && (over < 0 || keyOf (rows[static_cast<std::size_t> (i)]) < keyOf (rows[static_cast<std::size_t> (over)])))
            over = i;
    if (over < 0)
        return x;

    const double b = excess[static_cast<std::size_t> (over)];
    double c = keyOf (rows[static_cast<std::size_t> (over)]);
    std::int32_t under = -1;
    for (std::int32_t i = 0; i < rowCount; ++i)
    {
        const double e = excess[static_cast<std::size_t> (i)];
        const double k = keyOf (rows[static_cast<std::size_t> (i)]);
        if (std::isfinite (e) && e <= 0.0 && k < c && (under < 0 || k > keyOf (rows[static_cast<std::size_t> (under)])))
            under = i;
    }
    if (under < 0)
    {
        // With no passing row below, backs off three times the excess but at least 1 dB: an excess
        // of 0.5 lowers the key by 1.5.
        const double three = std::isnan (3.0 * b) ? 1.0 : 3.0 * b;
        c -= std::max (1.0, three);
    }
    else
    {
        const double e = excess[static_cast<std::size_t> (under)];
        const double k = keyOf (rows[static_cast<std::size_t> (under)]);
        // Linear crossing of zero excess, kept off both ends. Excess -1 at key 10 and 3 at key 14
        // give 0.25, hence key 11.
        const double f = std::clamp (-e / (b - e), 0.2, 0.8);
        c = k + (c - k) * f;
    }
    if (std::isnan (c))
        return x;
    if (x > c)
        nextKind = under >= 0 ? ProbeRow::Kind::interpolationInBracket : ProbeRow::Kind::extrapolationToCap;
    return std::min (x, c);
}

double GainSearch::capLimitedGain (double proposedKey) noexcept
{
    if (settings.capExtrapolation == 0)
        return plainLimit (proposedKey);

    std::int32_t over = -1;
    for (std::int32_t i = 0; i < rowCount; ++i)
        if (excess[static_cast<std::size_t> (i)] > 0.0
            && (over < 0 || keyOf (rows[static_cast<std::size_t> (i)]) < keyOf (rows[static_cast<std::size_t> (over)])))
            over = i;
    if (over < 0)
        return minOf (proposedKey, capCeilingKey());

    const double b = excess[static_cast<std::size_t> (over)];
    const double bigK = keyOf (rows[static_cast<std::size_t> (over)]);
    // The halving count belongs to one over-cap row, so a new lowest row starts it afresh.
    // keyMemory is NaN after a reset and therefore differs from any key.
    if (bigK != keyMemory)
    {
        keyMemory = bigK;
        halvingCount = 0;
    }

    std::int32_t under = -1;
    for (std::int32_t i = 0; i < rowCount; ++i)
    {
        const ProbeRow& row = rows[static_cast<std::size_t> (i)];
        const double e = excess[static_cast<std::size_t> (i)];
        if (! std::isnan (e) && e <= 0.0 && ! (row.truePeak > settings.ceiling) && keyOf (row) < bigK
            && (under < 0 || keyOf (row) > keyOf (rows[static_cast<std::size_t> (under)])))
            under = i;
    }

    if (under >= 0)
    {
        const ProbeRow& row = rows[static_cast<std::size_t> (under)];
        const double e = excess[static_cast<std::size_t> (under)];
        const double k = keyOf (row);
        // A regula-falsi step whose over-cap end is halved each time the same row stays lowest,
        // so that a steep excess curve cannot hold the crossing at one end.
        const double halved = b / std::ldexp (1.0, std::min (halvingCount, 8));
        // With excess -1 at key 10 and 3 at key 14, the first crossing is 11; one halving moves it
        // to 11.6 and two to about 12.3.
        double crossing = k - e / (halved - e) * (bigK - k);
        nextKind = ProbeRow::Kind::interpolationInBracket;
        if (crossing <= k + settings.step && row.kind != ProbeRow::Kind::cutCalibration)
        {
            // Probes just under one step above the passing row. Should that probe go over,
            // bestAtCap finds the two within a step of each other and can end the climb.
            crossing = k + settings.step - 0.01;
            nextKind = ProbeRow::Kind::stepPastCap;
        }
        ++halvingCount;
        const double span = bigK - k;
        crossing = std::clamp (crossing, k + 0.05 * span, bigK - 0.05 * span);
        return std::min (crossing, proposedKey);
    }

    nextKind = ProbeRow::Kind::extrapolationToCap;
    double slope = nan;
    for (std::int32_t i = 0; i < rowCount; ++i)
    {
        const double e = excess[static_cast<std::size_t> (i)];
        const double k = keyOf (rows[static_cast<std::size_t> (i)]);
        if (e > 0.0 && k > bigK + 1e-6)
        {
            // The excess slope comes from the first stored row above the lowest over-cap one; 0.75
            // replaces it if there is none.
            slope = std::clamp ((e - b) / (k - bigK), 0.2, 2.0);
            break;
        }
    }
    if (std::isnan (slope))
        slope = 0.75;
    // Goes down at least one full step. Excess 1.5 at key 12 with slope 0.75 and step 0.2 gives
    // 9.9.
    const double extrapolated = std::min (bigK - b / slope - settings.step / 2.0, bigK - settings.step);
    return std::min (extrapolated, proposedKey);
}

// Predicts how far the key may rise before the cap is met, from passing rows alone. Infinity means
// no bound: an unusable cap or no judged row.
double GainSearch::capCeilingKey() const noexcept
{
    const double c = settings.statisticCap;
    if (! (c > 0.0) || ! std::isfinite (c))
        return inf;
    std::int32_t highest = -1;
    std::int32_t second = -1;
    for (std::int32_t i = 0; i < rowCount; ++i)
    {
        const double e = excess[static_cast<std::size_t> (i)];
        if (std::isnan (e) || e > 0.0)
            continue;
        const double k = keyOf (rows[static_cast<std::size_t> (i)]);
        if (highest < 0 || k > keyOf (rows[static_cast<std::size_t> (highest)]))
        {
            second = highest;
            highest = i;
        }
        else if (second < 0 || k > keyOf (rows[static_cast<std::size_t> (second)]))
            second = i;
    }
    if (highest < 0)
        return inf;

    const double eb = excess[static_cast<std::size_t> (highest)];
    const double kb = keyOf (rows[static_cast<std::size_t> (highest)]);
    // Cap plus excess recovers the row's statistic; the floor of 0.01 keeps the logarithm finite.
    double s = std::min (c, c + eb);
    if (std::isnan (s))
        s = 0.01;
    s = std::max (0.01, s);
    // Assumes the statistic s grows by 2s/(2s+1) per dB of key. For cap 2 and statistic 1 the
    // limit is 1 + 0.347 + 0.0625, about 1.41 dB above the row.
    double limit = kb + (c - s) + std::log (c / s) / 2.0 + 0.0625;
    if (second >= 0)
    {
        const double ea = excess[static_cast<std::size_t> (second)];
        const double ka = keyOf (rows[static_cast<std::size_t> (second)]);
        // A rising line through the two highest passing rows may tighten the limit: excess -2 at
        // key 9 and -1 at key 10 give 11.0625.
        if (kb - ka > 1e-6 && eb > ea)
            limit = minOf (limit, kb - eb * (kb - ka) / (eb - ea) + 0.0625);
    }
    return limit;
}

// True when the cap is what keeps the best row too quiet: an over-cap row lies above it by no more
// than one step. With step 0.2 and best key 10, a row at 10.19 qualifies and one at 10.5 does not.
bool GainSearch::bestAtCap() const noexcept
{
    double lowest = nan;
    for (std::int32_t i = 0; i < rowCount; ++i)
    {
        const ProbeRow& row = rows[static_cast<std::size_t> (i)];
        if (excess[static_cast<std::size_t> (i)] > 0.0 && row.kind != ProbeRow::Kind::cutCalibration
            && (std::isnan (lowest) || keyOf (row) < lowest))
            lowest = keyOf (row);
    }
    if (std::isnan (lowest) || accepted == 0 || above.present != 0)
        return false;
    const double key = bestGainDb - bestOffsetDb;
    return bestLoudness < settings.aim - settings.tolerance && lowest - settings.step <= key && key < lowest;
}

// Takes a row number counted from 1 and judges it by the running totals, which must still belong
// to that row. True also covers a missing statistic or a row outside the table.
bool GainSearch::statisticExcess (std::int32_t row) noexcept
{
    if (row < 1 || row > rowCount)
        return true;
    const auto index = static_cast<std::size_t> (row - 1);
    const double e = statistic (running) - settings.statisticCap;
    excess[index] = e;
    if (e > 0.0)
    {
        rows[index].flags |= ProbeRow::overCap;
        return false;
    }
    return true;
}

// Starts a new epoch: brackets, choices and excesses go, while the rows and the previous probe
// remain.
void GainSearch::resetSelection() noexcept
{
    efficiencyStop = 0;
    below = AimBracket {};
    above = AimBracket {};
    accepted = cappedBest = fallbackBest = 0;
    bestDistance = inf;
    bestRow = 0;
    excess.fill (nan);
    keyMemory = nan;
    halvingCount = 0;
    epochStart = rowCount;
}
} // namespace vantrel::session
