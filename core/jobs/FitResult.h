#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace tamblet::brimvale
{
/** One point of a Knee fit: a take's drive, loudness and damage and how steeply damage rises to
    the next point. */
struct FitPoint
{
    /** Curve-4 drive, dB. */
    double driveDb = 0.0;
    /** The take's integrated loudness, LUFS. */
    double lufs = 0.0;
    /** The take's damage, 0..4. */
    double damage = 0.0;
    /** Damage rise per LU to the next point in drive order; NaN for the top point. */
    double stepUp = std::numeric_limits<double>::quiet_NaN();
    /** The largest acceptable `stepUp` here; NaN for the top point. */
    double threshold = std::numeric_limits<double>::quiet_NaN();
    /** `stepUp` within `threshold`; true for the top point. */
    bool passed = true;
    /** 0 the starting master, k the k-th take of the fit. */
    int take = 0;
};

/** The end of a Knee fit. */
struct FitResult
{
    /** 0 stepped back to a gentler take (already reported), 1 kept the starting master, 2 any other end. */
    static constexpr std::uint8_t steppedBack = 0;
    static constexpr std::uint8_t keptStart = 1;
    static constexpr std::uint8_t otherEnd = 2;

    /** `steppedBack`, `keptStart` or `otherEnd`. */
    std::uint8_t outcome = otherEnd;
    /** The fit's points in drive order. */
    std::vector<FitPoint> points;
    /** Index of the knee point in `points`, -1 when there is no point. */
    int chosen = -1;
};

/** The end of a Knee fit in one sentence, as the command line's report and the MCP server's
    master object both say it: stepped back, kept the starting master, or (any other end) none
    more careful found. */
const char* fitOutcomeSentence (std::uint8_t outcome) noexcept;
} // namespace tamblet::brimvale
