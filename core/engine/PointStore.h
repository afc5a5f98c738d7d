#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** One point of a view's reduction trace: the frames it spans, the sum of their reductions
    (turned into their mean when the store is finished) and how many frames it counted and left out. */
struct StoredPoint
{
    std::int64_t firstFrame = 0;
    double value = 0.0;                 ///< the sum of reductions, then their mean
    std::int64_t counted = 0;
    std::int64_t leftOut = 0;
    std::int64_t lastFrame = 0;
};

/** The mean of a point's reductions: their sum over the frames it counted and did not leave out,
    0 when it left out every frame it counted. */
double pointMean (double sum, std::int64_t counted, std::int64_t leftOut) noexcept;

/** A store of trace points with its bounded preparation and finishing jobs, so that growing or
    finishing the store of a long source never stalls one step. */
struct PointStore
{
    /** States of the preparation job. */
    enum JobState : std::uint8_t
    {
        clearing = 0,
        reserving = 1,
        growing = 2,
        ready = 3
    };

    std::int32_t target = 0;            ///< points the store is to hold
    std::uint8_t valid = 0;             ///< every point counted frames and none left any out
    std::uint8_t finished = 0;
    std::int64_t totalCounted = 0;
    std::int64_t totalLeftOut = 0;
    std::vector<StoredPoint> points;
    std::uint8_t job = clearing;
    std::int64_t unitsDone = 0;
    std::int64_t finishPosition = 0;
    std::int64_t runningCounted = 0;
    std::int64_t runningLeftOut = 0;

    /** Starts the jobs for `targetPoints` points (negative counts as 0): clearing first, the
        totals and the finishing position reset. Keeps the points until the job removes them. */
    void begin (std::int32_t targetPoints) noexcept;

    /** Does at most `units` units of preparation: removing one old point or reserving room is
        one unit, appending k cleared points is k units. True once the store holds exactly its
        target count of cleared points; false when room cannot be had (the job stays where it was). */
    bool prepareStep (std::int32_t units) noexcept;

    /** Turns at most `units` points into means (0 for a point whose frames were all left out)
        and adds their counts to the running totals; after the last point the totals are kept,
        the store is valid when it counted frames and left none out, and it is finished. True
        when all points are finished, also when they were before. */
    bool finishStep (std::uint32_t units) noexcept;
};
} // namespace vantrel::session
