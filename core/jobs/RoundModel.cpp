/*
 * Chooses the drives to try from the loudness and damage of the takes so far, and finds the point
 * beyond which damage rises too steeply. start() lays out the planned drives, addPoint() files the
 * result of the drive held in next, and once the plan is used up each further result runs fit(),
 * which may ask for one more drive. The points stay sorted by drive, because the fit reads
 * neighbours as steps. A finite next goes with the state probing, and the other states end the
 * asking.
 */
#include "core/jobs/RoundModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamblet::brimvale
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Drives and their differences come from sums of 0.5 dB steps: these margins keep a rounding
// error from deciding whether a drive is new, below zero or worth halving an interval for.
constexpr double sameDrive = 1e-9;
constexpr double widestUnhalved = 0.250000001;

// A pivot no larger than this counts as zero: dividing by it would blow rounding error up into
// slopes.
constexpr double smallestPivot = 1e-12;

// Without a gain in loudness there is no slope to divide out: more damage for nothing counts as
// infinitely steep, equal or less damage as flat.
double secant (double x0, double y0, double x1, double y1) noexcept
{
    if (x1 - x0 > 0.0)
        return (y1 - y0) / (x1 - x0);
    return y1 - y0 > 0.0 ? infinity : 0.0;
}

FitPoint resetPoint() noexcept
{
    FitPoint point;
    point.driveDb = nan;
    point.lufs = nan;
    point.damage = nan;
    point.stepUp = nan;
    point.threshold = nan;
    point.passed = true;
    point.take = -1;
    return point;
}
} // namespace

std::int32_t curveFitRank (const RoundModel& fit) noexcept
{
    return fit.held;
}

// Damage 1.2 at 4 LU above the reference allows 2 * 1.2 / 4 = 0.6 per LU; damage 0.1 there would
// allow 0.05 and is raised to 0.12.
double kneeThreshold (double lufs, double damage, double refLufs) noexcept
{
    constexpr double least = 0.12;
    const double above = lufs - refLufs;

    if (! std::isfinite (damage) || ! std::isfinite (above) || ! (above > 0.0))
        return least;
    return std::max (least, 2.0 * damage / above);
}

void RoundModel::reset() noexcept
{
    points.fill (resetPoint());
    held = 0;
    plan.fill (nan);
    planCount = 0;
    planIndex = 0;
    knee = 0;
    steppedDown = false;
    refLufs = nan;
    next = nan;
    state = empty;
}

void RoundModel::start (double driveDb, double startLufs, double lufs, double damage) noexcept
{
    reset();

    if (std::isnan (driveDb) || std::isnan (lufs) || std::isnan (damage))
        return;

    // The reference is not checked for NaN: every threshold is then 0.12 and the fit still works.
    refLufs = startLufs;
    points[0] = { driveDb, lufs, damage, nan, nan, true, 0 };
    held = 1;

    // From 1.2 dB the plan is 0.7 and 0.2, as -0.3 is dropped. From 1.5 dB it is 1.0, 0.5 and 0.0,
    // where a tiny negative rounding error is lifted to 0.
    for (int i = 1; i <= maxPlan; ++i)
    {
        const double drive = driveDb - 0.5 * i;

        if (drive < -sameDrive)
            break;
        plan[static_cast<std::size_t> (planCount++)] = std::max (drive, 0.0);
    }

    if (planCount > 0)
    {
        next = plan[0];
        state = probing;
    }
    else
    {
        state = kept;
    }
}

void RoundModel::addPoint (double lufs, double damage) noexcept
{
    // The limit on held also keeps the insertion below inside the array.
    if (state != probing || ! std::isfinite (next) || held > maxPoints - 1)
        return;

    if (std::isnan (lufs) || std::isnan (damage))
    {
        // The fit needs both figures for each point, so it ends here with the top point as the
        // knee, and the planned drives left are not asked for.
        state = ungraded;
        next = nan;
        knee = held - 1;
        return;
    }

    // A new point goes after the points of equal drive, so the earlier take stays first.
    int at = held;
    while (at > 0 && points[static_cast<std::size_t> (at - 1)].driveDb > next)
        --at;
    for (int i = held; i > at; --i)
        points[static_cast<std::size_t> (i)] = points[static_cast<std::size_t> (i - 1)];
    // The take number is the order of arrival, not the place: the source master is 0 and the first
    // result 1, wherever sorting puts them.
    points[static_cast<std::size_t> (at)] = { next, lufs, damage, nan, nan, true, held };
    ++held;

    // Drives asked for by fit() push this past planCount, so each of their results leads straight
    // to a new fit.
    ++planIndex;
    if (planIndex < planCount)
    {
        next = plan[static_cast<std::size_t> (planIndex)];
        return;
    }
    fit();
}

void RoundModel::fit() noexcept
{
    std::array<double, maxPoints> x {};
    std::array<double, maxPoints> y {};
    std::array<double, maxPoints> steps {};

    for (int i = 0; i < held; ++i)
    {
        x[static_cast<std::size_t> (i)] = points[static_cast<std::size_t> (i)].lufs;
        y[static_cast<std::size_t> (i)] = points[static_cast<std::size_t> (i)].damage;
    }

    knee = findKnee (x, y, held, refLufs, steps);

    for (int j = 0; j < held; ++j)
    {
        FitPoint& point = points[static_cast<std::size_t> (j)];

        if (j + 1 < held)
        {
            point.stepUp = steps[static_cast<std::size_t> (j)];
            point.threshold = kneeThreshold (point.lufs, point.damage, refLufs);
            // The same comparison as in findKnee(), so the first point that does not pass is the
            // knee.
            point.passed = ! (point.threshold < point.stepUp);
        }
        else
        {
            point.stepUp = nan;
            point.threshold = nan;
            point.passed = true;
        }
    }

    next = nan;
    state = knee == held - 1 ? kept : steppedBack;

    if (held >= maxPoints)
        return;

    const double lowest = points[0].driveDb;
    const bool small = ! (lowest > sameDrive);
    double below = lowest - 0.5;
    double probe = std::isnan (below) ? 0.0 : std::max (0.0, below);

    // With the knee on top, one drive 0.5 dB below the lowest point is tried, in case the wider
    // curve shows an earlier knee. steppedDown allows this once per start().
    if (knee == held - 1)
    {
        if (steppedDown || small)
            return;
        steppedDown = true;
    }
    else
    {
        const double kneeDrive = points[static_cast<std::size_t> (knee)].driveDb;
        const double aboveDrive = points[static_cast<std::size_t> (knee + 1)].driveDb;
        const bool wide = aboveDrive - kneeDrive > widestUnhalved;
        const double midpoint = kneeDrive + (aboveDrive - kneeDrive) * 0.5;
        const bool rising = held > 2 && steps[1] - steps[0] > sameDrive;

        // A knee at 1.0 dB with the next point at 1.5 asks for 1.25; the gap of 0.25 left after
        // that is not halved again. A knee at the lowest point asks 0.5 dB lower instead, unless
        // the second step is steeper than the first and the gap is wide, which puts the break
        // inside the gap.
        if (knee != 0 || small)
            probe = wide ? midpoint : nan;
        else if (rising && wide)
            probe = midpoint;
    }

    if (std::isnan (probe))
        return;
    // Rendering a drive already held would add nothing, so the state set above stands.
    for (int i = 0; i < held; ++i)
        if (std::abs (points[static_cast<std::size_t> (i)].driveDb - probe) <= sameDrive)
            return;

    next = probe;
    state = probing;
}

// The reference leads into the model's own array: a later addPoint() may move another point into
// that place.
const FitPoint& RoundModel::clampedRound (int index) const noexcept
{
    const int last = std::max (held - 1, 0);
    return points[static_cast<std::size_t> (std::clamp (index, 0, last))];
}

int RoundModel::findKnee (std::span<const double> x, std::span<const double> y, int n, double ref,
                          std::span<double> steps) noexcept
{
    if (n <= 0)
        return 0;

    const auto at = [] (int i) { return static_cast<std::size_t> (i); };

    for (double& step : steps)
        step = nan;

    // A hinge needs a point on each side of its break, so two points have just their secant.
    if (n == 2)
    {
        steps[0] = secant (x[0], y[0], x[1], y[1]);
    }
    else if (n >= 3)
    {
        // m is the top index of the part still to be fitted. With five points it starts at 4 and
        // the break is tried at 1, 2 and 3.
        int m = n - 1;
        bool fitted = false;

        while (m > 1)
        {
            HingeFit best;
            int breakAt = 0;

            for (int k = 1; k <= m - 1; ++k)
            {
                const HingeFit hinge = fitHinge (x, y, 0, m, k);

                // The strict comparison keeps the lowest break when residuals tie.
                if (hinge.valid && (breakAt == 0 || hinge.residual < best.residual))
                {
                    best = hinge;
                    breakAt = k;
                }
            }

            if (breakAt == 0)
                break;

            // Steps from the break up are final. With the break at 3 of points 0 to 4, steps[3] is
            // set here and a refit covers points 0 to 3 only, so m shrinks each time and the loop
            // ends.
            for (int i = breakAt; i <= m - 1; ++i)
                steps[at (i)] = best.above;

            // A lower part steeper than the upper one, or steeper than the source's own
            // threshold, hides an earlier break: fit that part again on its own.
            if ((best.below > best.above || best.below > kneeThreshold (x[0], y[0], ref)) && breakAt > 1)
            {
                m = breakAt;
                continue;
            }

            for (int i = 0; i <= breakAt - 1; ++i)
                steps[at (i)] = best.below;
            fitted = true;
            break;
        }

        // Only the steps below m are filled: those above it keep the slopes of earlier fits.
        if (! fitted)
            for (int i = 0; i <= m - 1; ++i)
                steps[at (i)] = secant (x[at (i)], y[at (i)], x[at (i + 1)], y[at (i + 1)]);
    }

    if (n <= 1)
        return n - 1;

    // The points are sorted by drive, and more drive may come out no louder. A fitted slope would
    // hide that, so such a step is judged by its damage alone.
    for (int i = 0; i + 1 < n; ++i)
        if (! (x[at (i + 1)] > x[at (i)]))
            steps[at (i)] = y[at (i + 1)] > y[at (i)] ? infinity : 0.0;

    for (int j = 0; j + 1 < n; ++j)
        if (kneeThreshold (x[at (j)], y[at (j)], ref) < steps[at (j)])
            return j;
    return n - 1;
}

// Loudness is measured from the break, so the constant is the damage there and the two slopes act
// on opposite sides. Points (0, 0), (1, 0.1) and (2, 0.5) broken at 1 give 0.1 below, 0.4 above
// and residual 0.
HingeFit RoundModel::fitHinge (std::span<const double> x, std::span<const double> y, int first, int last, int k) noexcept
{
    // The normal equations of y = c + s1 * below + s2 * above, one row per unknown.
    double rows[3][4] {};
    const double hinge = x[static_cast<std::size_t> (k)];

    for (int i = first; i <= last; ++i)
    {
        const double e = x[static_cast<std::size_t> (i)] - hinge;
        const double below = std::min (e, 0.0);
        const double above = std::max (e, 0.0);
        const double value = y[static_cast<std::size_t> (i)];
        const double terms[3] = { 1.0, below, above };

        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                rows[r][c] += terms[r] * terms[c];
            rows[r][3] += terms[r] * value;
        }
    }

    for (int column = 0; column < 3; ++column)
    {
        int pivot = column;
        for (int r = column + 1; r < 3; ++r)
            if (std::abs (rows[r][column]) > std::abs (rows[pivot][column]))
                pivot = r;

        // When no point on one side differs in loudness from the break, that side's column is zero
        // and the fit returned is not valid. The negated test also turns a NaN pivot down.
        if (! (std::abs (rows[pivot][column]) > smallestPivot))
            return {};

        if (pivot != column)
            for (int c = 0; c < 4; ++c)
                std::swap (rows[pivot][c], rows[column][c]);

        // Copied first, because the loop overwrites the element it comes from; the same goes for
        // factor below.
        const double scale = rows[column][column];
        for (int c = 0; c < 4; ++c)
            rows[column][c] /= scale;

        // Clearing the column in the rows above as well as below leaves the solution in the fourth
        // column, with no back substitution.
        for (int r = 0; r < 3; ++r)
        {
            if (r == column)
                continue;
            const double factor = rows[r][column];
            for (int c = 0; c < 4; ++c)
                rows[r][c] -= factor * rows[column][c];
        }
    }

    HingeFit fit;
    const double level = rows[0][3];
    fit.below = rows[1][3];
    fit.above = rows[2][3];

    for (int i = first; i <= last; ++i)
    {
        const double e = x[static_cast<std::size_t> (i)] - hinge;
        const double miss = y[static_cast<std::size_t> (i)] - (level + fit.below * std::min (e, 0.0) + fit.above * std::max (e, 0.0));
        fit.residual += miss * miss;
    }

    fit.valid = std::isfinite (fit.below) && std::isfinite (fit.above) && std::isfinite (fit.residual);
    return fit;
}
} // namespace tamblet::brimvale
