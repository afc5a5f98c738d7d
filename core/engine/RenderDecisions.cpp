/*
 * Decides after a render whether a search stops or renders again, picks the best render so far,
 * and holds the level arithmetic these decisions use. A decision function (searchProbes or
 * bracketProbes) reads the rows in render order, the last being the newest, and gives a RenderStep
 * that carries a knob or a wanted drive reading. settleKnob then takes that step, turns a wanted
 * reading into a knob through knobForWanted, and ends the search when the knob would not move. The
 * functions keep no state between calls. Many comparisons are written negated so that a NaN takes
 * the cautious branch.
 */
#include "core/engine/RenderDecisions.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

/** NaN first, then ascending: a strict weak order even over unclean values. */
bool ascending (float a, float b) noexcept
{
    // Two NaNs compare as equal, and a number against a NaN falls to a < b, which is false. Plain
    // < would break the ordering that the sort functions require.
    if (std::isnan (a))
        return ! std::isnan (b);
    return a < b;
}

RenderStep stop (RenderEnd code) noexcept
{
    RenderStep s;
    s.code = code;
    return s;
}

RenderStep again (double knob) noexcept
{
    RenderStep s;
    s.goOn = 1;
    s.knob = knob;
    return s;
}

RenderStep wantReading (double target) noexcept
{
    RenderStep s;
    s.goOn = 1;
    // The negated test also catches a NaN target. The knob is set here, so settleKnob has no
    // bisection to run; for a positive target it stays NaN and is searched for.
    if (! (target > 0.0))
    {
        s.wanted = 0.0;
        s.knob = 0.0;
        return s;
    }
    s.wanted = target;
    return s;
}

bool usedUp (const RenderSearch& search, std::int32_t n) noexcept
{
    // The profile may ask for fewer renders than the fixed ceiling but never gets more.
    return n >= std::min (search.profile.renders, RenderSearch::mostRenders);
}

bool settled (const RenderRow& row) noexcept
{
    return row.withinTolerance != 0 && row.cutWithinTolerance != 0;
}
} // namespace

double kneeRamp (const ModeProfile& p, double drive, double predicted) noexcept
{
    const double d = std::isnan (drive) ? 0.0 : drive;
    if (d < p.saturationSoftDb - p.softToleranceDb)
        return p.limiterBaseDb;
    if (d > p.saturationSoftDb + p.softToleranceDb)
        return (d - p.saturationSoftDb) / p.saturationSlope + p.limiterSoftDb;
    if (std::isnan (predicted))
        return p.limiterBaseDb;
    // The upper bound is raised to at least the base because std::clamp is undefined when its
    // bounds are reversed.
    return std::clamp (predicted, p.limiterBaseDb, std::max (p.limiterBaseDb, p.limiterSoftDb));
}

double percentile99 (float* values, std::uint64_t n) noexcept
{
    if (values == nullptr || n == 0)
        return 0.0;
    // Ranks are floored, without interpolation. For 500 values the last index is 499, giving 494
    // for the 99th and 498 for the 99.9th percentile. Small inputs can put both on one index,
    // which yields 0.
    const auto last = static_cast<double> (n - 1);
    const auto k99 = static_cast<std::uint64_t> (std::floor (0.99 * last));
    const auto k999 = static_cast<std::uint64_t> (std::floor (0.999 * last));
    // Partitioning first means that just the tail from k99 up is sorted, and k999 lies in that
    // tail. NaNs sort to the front, away from the ranks read here.
    std::nth_element (values, values + k99, values + n, ascending);
    std::sort (values + k99, values + n, ascending);
    const double p99 = values[k99];
    const double p999 = values[k999];
    if (! (p99 > 0.0) || ! std::isfinite (p999))
        return 0.0;
    const double r = 20.0 * portableLog10 (p999 / p99);
    return r > 0.0 ? r : 0.0;
}

void sumIntoBuckets (const float* const* channels, std::int32_t channelCount, std::int64_t from, std::int64_t to,
                     std::int64_t bucketFrames, float* buckets, std::uint64_t bucketCount) noexcept
{
    if (channels == nullptr || buckets == nullptr || bucketFrames <= 0 || from < 0)
        return;
    for (std::int64_t f = from; f < to; ++f)
    {
        const auto b = static_cast<std::uint64_t> (f / bucketFrames);
        // Bucket indices never fall as f grows, so the first one out of range ends the work.
        if (b >= bucketCount)
            return;
        // A call that starts inside a bucket keeps raising what an earlier call left there, so
        // calls must follow one another in frame order. With 4 frames per bucket, frames 6 to 9
        // raise bucket 1 twice, then clear and fill bucket 2.
        if (f % bucketFrames == 0)
            buckets[b] = 0.0f;
        for (std::int32_t c = 0; c < channelCount; ++c)
            if (channels[c] != nullptr)
                buckets[b] = std::max (buckets[b], std::abs (channels[c][f]));
    }
}

double minOfThree (const ModeProfile& p, double crest, double budgetDb, double aimDb, double depthDb) noexcept
{
    if (! (crest > 0.0))
        return 0.0;
    double m = crest;
    // A NaN maximum in the profile means that the cut has no such cap.
    if (! std::isnan (p.cutMaxDb))
        m = std::min (m, p.cutMaxDb);
    // With a crest of 6, a maximum of 4, a budget of 10, an aim of 5 and a depth of 2, the room is
    // 3 and so is the cut. A room that is NaN or negative plans no cut.
    double room = budgetDb - aimDb - depthDb;
    if (std::isnan (room))
        room = 0.0;
    m = std::min (m, room);
    return m > 0.0 ? m : 0.0;
}

bool sameCut (const RenderRow& a, const RenderRow& b) noexcept
{
    if (! (a.plannedCut > 0.0) && ! (b.plannedCut > 0.0))
        return true;
    // References of 12 and 11 with planned cuts of 3 and 2 both leave 9, so they count as the same
    // cut. A NaN in either row makes the comparison false.
    return std::abs ((a.cutReference - a.plannedCut) - (b.cutReference - b.plannedCut)) <= 0.01;
}

double excessOverThreshold (const RenderRow& row, double toleranceDb, double knobMax) noexcept
{
    if (std::isnan (row.miss))
        return inf;
    // At the end of the knob's range the remaining miss cannot be mended, so it counts as no
    // excess: a positive miss asks for more knob, a negative one for less.
    if ((row.knob <= 0.0 && row.miss <= toleranceDb) || (row.knob >= knobMax && row.miss > 0.0))
        return 0.0;
    return std::max (0.0, std::abs (row.miss) - toleranceDb);
}

std::int32_t pickProbe (const ModeProfile& p, const RenderRow* rows, std::int32_t n, double knobMax) noexcept
{
    // Rows are ranked by one criterion after another, and a later one is reached just when the
    // earlier ones tie: landed, settled, loudness miss, excess, a miss that is a number, then the
    // smaller miss.
    std::int32_t best = -1;
    for (std::int32_t i = 0; rows != nullptr && i < n; ++i)
    {
        const RenderRow& c = rows[i];
        if (c.landed == 0)
            continue;
        if (best < 0)
        {
            best = i;
            continue;
        }
        const RenderRow& b = rows[best];
        const bool cFirst = settled (c);
        const bool bFirst = settled (b);
        if (cFirst != bFirst)
        {
            if (cFirst)
                best = i;
            continue;
        }
        // Both rows have the same settled state here, so loudness decides between unsettled rows
        // alone; settled ones go straight to the excess.
        if (! cFirst)
        {
            const bool cm = ! std::isnan (c.loudnessMiss);
            const bool bm = ! std::isnan (b.loudnessMiss);
            if (cm != bm)
            {
                if (cm)
                    best = i;
                continue;
            }
            if (cm && std::abs (c.loudnessMiss) != std::abs (b.loudnessMiss))
            {
                if (std::abs (c.loudnessMiss) < std::abs (b.loudnessMiss))
                    best = i;
                continue;
            }
        }
        const double ce = excessOverThreshold (c, p.toleranceDb, knobMax);
        const double be = excessOverThreshold (b, p.toleranceDb, knobMax);
        if (ce != be)
        {
            if (ce < be)
                best = i;
            continue;
        }
        const bool cn = ! std::isnan (c.miss);
        const bool bn = ! std::isnan (b.miss);
        if (cn != bn)
        {
            if (cn)
                best = i;
            continue;
        }
        // Both misses are NaN or both are numbers at this point. A full tie goes to the later
        // render.
        if (! cn || std::abs (c.miss) <= std::abs (b.miss))
            best = i;
    }
    return best;
}

std::int32_t pickProbeWithin (const ModeProfile& p, double aimDb, const RenderRow* rows, std::int32_t n) noexcept
{
    const double tol = p.toleranceDb;
    std::int32_t best = -1;
    for (std::int32_t i = 0; rows != nullptr && i < n; ++i)
    {
        const RenderRow& c = rows[i];
        if (c.landed == 0 || c.withinTolerance == 0)
            continue;
        if (best < 0)
        {
            best = i;
            continue;
        }
        const RenderRow& b = rows[best];
        if ((c.cutWithinTolerance != 0) != (b.cutWithinTolerance != 0))
        {
            if (c.cutWithinTolerance != 0)
                best = i;
            continue;
        }
        const double cd = c.limiterReading - aimDb;
        const double bd = b.limiterReading - aimDb;
        if (std::isnan (cd) || std::isnan (bd))
        {
            // The newer row wins unless it alone lacks a reading.
            if (! std::isnan (cd) || std::isnan (bd))
                best = i;
            continue;
        }
        const bool cIn = std::abs (cd) <= tol;
        const bool bIn = std::abs (bd) <= tol;
        if (cIn != bIn)
        {
            if (cIn)
                best = i;
            continue;
        }
        // Two rows inside the tolerance, or two on the same side of the aim, are ranked by
        // distance, with ties going to the later one.
        if (cIn || (cd > 0.0) == (bd > 0.0))
        {
            if (std::abs (cd) <= std::abs (bd))
                best = i;
            continue;
        }
        // On opposite sides the row below the aim wins even when it is farther away. With an aim
        // of 3 and a tolerance of 0.5, a reading of 2 beats one of 3.6.
        if (cd < 0.0)
            best = i;
    }
    return best;
}

double predictAtAim (const ProbeRow* rows, std::int32_t n, double gainDb, double offsetDb, double value, double aim) noexcept
{
    if (std::isnan (value) || rows == nullptr || n <= 0)
        return value;
    std::int32_t anchor = -1;
    // Searching from the end finds the latest matching row. The match is exact, so callers must
    // pass the very gain and offset stored in the row.
    for (std::int32_t i = n - 1; i >= 0 && anchor < 0; --i)
        if (rows[i].gainDb == gainDb && rows[i].offsetDb == offsetDb)
            anchor = i;
    if (anchor < 0)
        return value;
    const ProbeRow& a = rows[anchor];
    double result = value;
    if (! std::isnan (a.loudness) && ! std::isnan (a.statistic))
    {
        std::int32_t partner = -1;
        double closest = inf;
        for (std::int32_t i = 0; i < n; ++i)
        {
            const ProbeRow& r = rows[i];
            // The minimum loudness distance of 0.05 rules out the anchor itself and keeps the
            // slope's divisor away from zero.
            if (r.offsetDb != offsetDb || std::isnan (r.statistic) || std::isnan (r.loudness)
                || ! (std::abs (r.loudness - a.loudness) >= 0.05))
                continue;
            if (std::abs (r.loudness - aim) < closest)
            {
                closest = std::abs (r.loudness - aim);
                partner = i;
            }
        }
        if (partner >= 0)
        {
            const ProbeRow& q = rows[partner];
            const double slope = (q.statistic - a.statistic) / (q.loudness - a.loudness);
            // An anchor at loudness -10 with statistic 2 and a partner at -8 with 3 give a slope
            // of 0.5, so an aim of -9 adds 0.5. A falling or NaN slope adds nothing.
            if (slope >= 0.0)
                result += std::clamp ((aim - a.loudness) * slope, -1.0, 1.0);
        }
    }
    return result > 0.0 ? result : 0.0;
}

RenderStep searchProbes (const RenderSearch& search, const RenderRow* rows, std::int32_t n, double knobMax) noexcept
{
    const ModeProfile& p = search.profile;
    if (rows == nullptr || n < 1)
        return stop (RenderEnd::notLanded);
    const RenderRow& last = rows[n - 1];
    const double tol = p.toleranceDb;
    if (last.landed == 0 || std::isnan (last.miss))
        return stop (RenderEnd::notLanded);
    const bool spent = usedUp (search, n);
    // A render out of tolerance is repeated at its own knob, unless its miss is above the
    // tolerance: then the search goes on, as more drive is needed either way.
    if (! (last.withinTolerance != 0 || last.miss > tol))
        return spent ? stop (RenderEnd::notLanded) : again (last.knob);

    // The || binds before the ?:, so a settled render or an exhausted count stops, while a render
    // that is not yet settled is repeated at the same knob.
    if (std::abs (last.miss) <= tol)
        return settled (last) || spent ? stop (RenderEnd::aimMet) : again (last.knob);
    if (last.knob <= 0.0 && last.miss < 0.0)
        return settled (last) || spent ? stop (RenderEnd::knobAtZero) : again (last.knob);
    if (last.miss > 0.0 && last.knob >= knobMax)
        return settled (last) || spent ? stop (RenderEnd::knobAtMaximum) : again (last.knob);
    if (spent)
        return stop (RenderEnd::rendersUsedUp);

    // The slope of the predicted limiter over the drive, measured against the latest earlier
    // render that differs enough in drive and nothing else.
    double slope = p.lever;
    for (std::int32_t i = n - 2; i >= 0; --i)
    {
        const RenderRow& r = rows[i];
        // Rows with another cut or share would mix a second influence into the slope, and drives
        // less than 0.05 apart would make the quotient unreliable. Without a match the profile's
        // lever stands.
        if (r.landed != 0 && r.withinTolerance != 0 && sameCut (r, last) && std::abs (r.share - last.share) <= 1e-9
            && ! std::isnan (r.predictedLimiter) && std::abs (last.driveReading - r.driveReading) >= 0.05)
        {
            slope = (last.predictedLimiter - r.predictedLimiter) / (last.driveReading - r.driveReading);
            break;
        }
    }
    // The limiter must fall as drive rises, by at least the minimum lever. A NaN slope also stops
    // here.
    if (! (slope <= -p.minLever))
        return stop (RenderEnd::leverTooWeak);

    const double e = std::isnan (last.driveReading) ? 0.0 : last.driveReading;
    const double f = last.predictedLimiter;
    const double soft = p.saturationSoftDb;
    // Solves the line through the latest render for the base. A drive of 2, a predicted limiter of
    // 5, a base of 3 and a slope of -0.5 give a target of 6.
    double target = e + (p.limiterBaseDb - f) / slope;
    if (target >= soft)
    {
        // Past the knee the allowance rises with drive. Continuing that example with a knee at 5,
        // the line reaches 3.5 there: a soft value of 4 covers it, so the target is 5, while 3.2
        // with a saturation slope of 2 makes the two lines meet at 5.3.
        const double atSoft = (soft - e) * slope + f;
        target = p.limiterSoftDb >= atSoft
                     ? soft
                     : (p.limiterSoftDb - soft / p.saturationSlope - f + slope * e) / (slope - 1.0 / p.saturationSlope);
    }

    // The renders on either side of the allowed limiter bracket the target.
    double pDrive = nan;
    double pMiss = nan;
    double nDrive = nan;
    double nMiss = nan;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const RenderRow& r = rows[i];
        if (r.landed == 0 || ! settled (r) || ! sameCut (r, last) || std::isnan (r.miss) || std::isnan (r.driveReading))
            continue;
        // The negated comparison accepts the first row while pDrive is still NaN. The result is
        // the highest drive still over the allowance, and below it likewise the lowest drive under
        // it.
        if (r.miss > 0.0 && ! (r.driveReading <= pDrive))
        {
            pDrive = r.driveReading;
            pMiss = r.miss;
        }
        if (r.miss < 0.0 && ! (r.driveReading >= nDrive))
        {
            nDrive = r.driveReading;
            nMiss = r.miss;
        }
    }
    const bool hasP = ! std::isnan (pDrive);
    const bool hasN = ! std::isnan (nDrive);
    // Used to move past a bound when no bracket exists: half the distance the slope suggests, but
    // at least 0.25.
    const double step = std::max (0.25, std::abs (last.miss / slope) / 2.0);
    if (hasP && hasN && nDrive > pDrive)
    {
        const double gap = nDrive - pDrive;
        // Keeping a tenth of the gap clear at both ends makes the next render narrow the bracket.
        // Drives of 2 and 6 allow targets from 2.4 to 5.6.
        const double margin = gap / 10.0;
        const bool inside = target > pDrive + margin && target < nDrive - margin;
        // The allowance bends at the knee, so a straight line between renders on either side of it
        // would mislead; the knee itself is tried instead.
        if (pDrive < soft - p.softToleranceDb && nDrive > soft + p.softToleranceDb)
        {
            if (! inside)
                target = soft;
        }
        else if (! inside)
        {
            // Interpolates to a miss of zero: misses of 1 at drive 2 and -3 at drive 6 give 3.
            target = pMiss == nMiss ? pDrive + gap / 2.0 : pDrive + gap * pMiss / (pMiss - nMiss);
        }
        target = std::clamp (target, pDrive + margin, nDrive - margin);
    }
    else
    {
        // The negated tests also replace a NaN target. If the bounds are crossed, the test on
        // nDrive applies.
        if (hasP && ! hasN && ! (target > pDrive))
            target = pDrive + step;
        if (hasN && ! (target < nDrive))
            target = std::max (0.0, nDrive - step);
    }
    return wantReading (target);
}

RenderStep bracketProbes (const RenderSearch& search, double aimDb, double budgetDb, const RenderRow* rows, std::int32_t n,
                          double knobMax) noexcept
{
    const ModeProfile& p = search.profile;
    if (rows == nullptr || n < 1)
        return stop (RenderEnd::notLanded);
    const RenderRow& last = rows[n - 1];
    const double tol = p.toleranceDb;
    const double d = last.limiterReading - aimDb;
    const bool spent = usedUp (search, n);
    if (last.landed == 0 || std::isnan (d))
        return stop (RenderEnd::notLanded);
    if (! (budgetDb > 0.0))
        return settled (last) || spent ? stop (RenderEnd::noLimiterWork) : again (last.knob);
    if (last.withinTolerance == 0)
        return spent ? stop (RenderEnd::notLanded) : again (last.knob);
    if (last.cutWithinTolerance != 0 && std::abs (d) <= tol)
        return stop (RenderEnd::aimMet);
    if (d > 0.0 && last.knob >= knobMax)
        return last.cutWithinTolerance != 0 || spent ? stop (RenderEnd::knobAtMaximum) : again (last.knob);
    if (d < 0.0 && last.knob <= 0.0)
        return last.cutWithinTolerance != 0 || spent ? stop (RenderEnd::knobAtZero) : again (last.knob);
    if (spent)
        return stop (RenderEnd::rendersUsedUp);

    const auto usable = [&] (const RenderRow& r) {
        return r.landed != 0 && r.withinTolerance != 0 && sameCut (r, last) && ! std::isnan (r.limiterReading);
    };
    // First estimate from the profile's lever: a reading 1 above the aim with a lever of -0.5 asks
    // for 2 more drive.
    double target = last.driveReading - d / p.lever;
    if (n >= 2)
    {
        const RenderRow& previous = rows[n - 2];
        if (usable (previous) && std::abs (previous.driveReading - last.driveReading) >= 0.05)
        {
            const double slope = (d - (previous.limiterReading - aimDb)) / (last.driveReading - previous.driveReading);
            // A weak, rising or NaN measured slope ends the search before the bracket below is
            // tried.
            if (! (slope <= -p.minLever))
                return stop (RenderEnd::leverTooWeak);
            target = last.driveReading - d / slope;
        }
        // Regula falsi against the latest render on the other side of the aim, halved (the
        // Illinois step) when the render before this one stayed on its side.
        for (std::int32_t i = n - 2; i >= 0; --i)
        {
            const RenderRow& far = rows[i];
            double farD = far.limiterReading - aimDb;
            if (! usable (far) || ! (farD * d < 0.0))
                continue;
            const double previousD = previous.limiterReading - aimDb;
            if (i != n - 2 && previousD * d > 0.0)
                farD /= 2.0;
            // Replaces the secant target. With d = 1 at drive 4 and farD = -1 at drive 8 the
            // target is 6; halving farD to -0.5 moves it to about 6.67, towards the end that has
            // stayed put.
            if (d != farD)
                target = last.driveReading - (last.driveReading - far.driveReading) * d / (d - farD);
            break;
        }
    }
    RenderStep s;
    s.goOn = 1;
    // The knob stays NaN, so settleKnob must follow to find it. A NaN target becomes 0.
    s.wanted = target > 0.0 ? target : 0.0;
    return s;
}

double knobForWanted (double knobMax, double wanted, DriveReading reading, void* context) noexcept
{
    if (! (knobMax > 0.0) || reading == nullptr)
        return nan;
    if (! (wanted > 0.0))
        return 0.0;
    const double top = reading (context, knobMax);
    if (std::isnan (top))
        return nan;
    if (wanted >= top)
        return knobMax;
    double low = 0.0;
    double high = knobMax;
    // Bisection relies on the reading rising with the knob. From a maximum of 12, forty halvings
    // leave an interval of about 1e-11. Any NaN reading abandons the search.
    for (int i = 0; i < 40; ++i)
    {
        const double middle = (low + high) / 2.0;
        const double r = reading (context, middle);
        if (std::isnan (r))
            return nan;
        if (wanted > r)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2.0;
}

RenderStep settleKnob (const RenderStep& step, const RenderRow& latest, double knobMax, DriveReading reading,
                       void* context) noexcept
{
    if (step.goOn == 0)
        return step;
    RenderStep s = step;
    if (std::isnan (s.knob))
        s.knob = knobForWanted (knobMax, s.wanted, reading, context);
    if (std::isnan (s.knob))
        return stop (RenderEnd::leverTooWeak);
    // Repeating a settled render at the same knob would gain nothing. An unsettled one passes,
    // which is what lets the decision functions ask for the same knob again.
    if (std::abs (s.knob - latest.knob) <= 0.001 && latest.landed != 0 && settled (latest))
        return stop (latest.knob >= knobMax ? RenderEnd::knobAtMaximum
                     : latest.knob <= 0.0   ? RenderEnd::knobAtZero
                                            : RenderEnd::leverTooWeak);
    return s;
}
} // namespace vantrel::session
