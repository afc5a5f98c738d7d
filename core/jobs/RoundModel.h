#pragma once

#include "core/jobs/FitResult.h"

#include <array>
#include <cstdint>
#include <span>

namespace tamblet::brimvale
{
/** The largest damage rise per LU acceptable at a point of `lufs` and `damage`: twice the damage
    already paid per LU above the curve's start loudness `refLufs`, never less than 0.12. A master
    already damaged for little loudness so tolerates a steeper step than a clean one. 0.12 when
    the damage or the loudness above the reference is not finite, or the loudness is not above it. */
double kneeThreshold (double lufs, double damage, double refLufs) noexcept;

/** A two-segment least-squares line through some points, broken at one of them. */
struct HingeFit
{
    /** Slope below the break. */
    double below = 0.0;
    /** Slope above the break. */
    double above = 0.0;
    /** Residual sum of squares. */
    double residual = 0.0;
    /** Both slopes and the residual are finite and the equations were well posed. */
    bool valid = false;
};

/** The Knee fit's numbers: the takes of a fit as points (drive, loudness, damage) in drive order,
    the drive to try next, and the knee, the loudest point before the damage starts to rise
    steeply per LU gained. The owner feeds it one result per asked drive and reads its next drive
    and its status; it renders nothing and allocates nothing. */
class RoundModel
{
public:
    /** At most five points, the source master included. */
    static constexpr int maxPoints = 5;
    /** At most three drives planned before any result is known. */
    static constexpr int maxPlan = 3;

    /** Where the fit stands. */
    enum class Status : std::uint8_t
    {
        empty = 0,       ///< no source master: no point and no plan
        probing = 1,     ///< a drive is asked in `result`
        kept = 2,        ///< the knee is the top point: nothing to step back to
        steppedBack = 3, ///< the knee lies below the top point
        ungraded = 4     ///< a result came without loudness or damage
    };
    using enum Status;

    RoundModel() noexcept { reset(); }

    /** Forgets every point and the plan; the status becomes `empty`. */
    void reset() noexcept;

    /** Starts from the source master at `driveDb` with its loudness and damage, `refLufs` being
        its curve's start loudness; plans up to three gentler drives 0.5 dB apart, none below 0.
        A NaN drive, loudness or damage leaves the model empty. */
    void start (double driveDb, double refLufs, double lufs, double damage) noexcept;

    /** The result of the drive asked in `result`; ignored unless a drive is asked and fewer than
        five points are held. A result without loudness or damage ends the fit (`ungraded`). */
    void addPoint (double lufs, double damage) noexcept;

    /** Recomputes the steps, thresholds, knee and status from the points and asks for one more
        drive when the fit wants one. */
    void fit() noexcept;

    /** The drive asked for next, NaN when none. */
    double result() const noexcept { return next; }
    /** `empty`, `probing`, `kept`, `steppedBack` or `ungraded`. */
    Status status() const noexcept { return state; }
    /** The point at `index` clamped to the points held (a reset point when none is held). */
    const FitPoint& clampedRound (int index) const noexcept;
    /** The index of the knee point. */
    int kneeIndex() const noexcept { return knee; }

    /** The knee of `n` points of loudness `x` and damage `y` in drive order: the first point
        whose step up to the next point, written to `steps`, exceeds its threshold; the top point
        when none does. The steps come from hinge fits, refitted on the lower part while the lower
        slope is the steeper, or from the segments' secants when no fit is valid. */
    static int findKnee (std::span<const double> x, std::span<const double> y, int n, double refLufs,
                         std::span<double> steps) noexcept;

    /** The least-squares hinge through points `first` .. `last`, broken at point `k`. */
    static HingeFit fitHinge (std::span<const double> x, std::span<const double> y, int first, int last, int k) noexcept;

    friend std::int32_t curveFitRank (const RoundModel& fit) noexcept;

private:
    std::array<FitPoint, maxPoints> points;
    int held = 0;
    std::array<double, maxPlan> plan {};
    int planCount = 0;
    int planIndex = 0;
    int knee = 0;
    bool steppedDown = false;
    double refLufs = 0.0;
    double next = 0.0;
    Status state = empty;
};

/** The points `fit` holds, the source master's included: 0..`RoundModel::maxPoints`. Once it
    holds its most, the fit asks for no further drive. */
std::int32_t curveFitRank (const RoundModel& fit) noexcept;
} // namespace tamblet::brimvale
