#pragma once

#include <cstdint>

namespace tamblet::brimvale
{
/** The bar of a master job's progress: the job's reports come in bursts, stall and jump, and the
    bar drawn from them moves smoothly, never falls, never reaches the end before the job does,
    and then fills within a tenth of a second. Times are in seconds on one clock. */
struct EasedProgress
{
    /** The job the progress belongs to; the caller restarts when its master's job changes. */
    std::int64_t job = 0;
    /** False until the first restart; reports and advances change nothing meanwhile. */
    bool active = false;
    /** The value drawn, 0..1. */
    double shown = 0.0;
    /** The highest fraction reported so far, 0..1. */
    double lastReport = 0.0;
    /** The estimated speed of the job, per second, 0..0.5. */
    double rate = 0.0;
    /** When lastReport rose last. */
    double lastReportTime = 0.0;
    /** When the bar was advanced last. */
    double lastAdvanceTime = 0.0;
    /** The report the rate was last estimated at. */
    double anchorValue = 0.0;
    /** When the rate was last estimated. */
    double anchorTime = 0.0;

    /** Starts over at 0 for a job expected to take `expectedSeconds` (0 or less, or not a number,
        when unknown), the rate then being one stage in 0.0875 s per second of it, at most 0.5 per
        second. */
    void restart (std::int64_t jobId, double expectedSeconds, double now);

    /** Takes a fraction the job reported; one not above the highest so far is ignored, and
        reports closer than 0.1 s to the last estimate move lastReport only. */
    void report (double fraction, double now);

    /** Moves the shown value on to `now`, by at most 0.1 s of progress per call: towards the
        report extrapolated at the rate, never more than 0.02 above the last report nor above
        0.999, or, once `finished`, up to 1 at ten per second. A time before the last advance
        changes nothing. */
    void advance (double now, bool finished);
};
} // namespace tamblet::brimvale
