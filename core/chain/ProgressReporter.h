#pragma once

#include <cstdint>

namespace vantrel::session
{
/** What one progress report says: the phase, its pass index and budget, how far it is, and a
    record shown with the report (the probe row just made, say), or null. */
struct ProgressPhase
{
    std::uint32_t phase = 0;
    std::uint32_t index = 0;
    std::uint32_t count = 0;
    double fraction = 0.0;        ///< 0..1
    const void* detail = nullptr;
};

/** The caller's progress function: answers false to stop the run. */
using ProgressCallback = bool (*) (std::uint64_t user, const ProgressPhase& phase, std::uint32_t index, std::uint32_t count);

/** The pass engine's progress and cancel channel, one per engine, used by every phase. The
    callback's answer is the only way to cancel a run, and a cancel is sticky: once the callback
    has answered false, every later call answers false without calling it. Without a callback the
    run is never cancelled. Reports of `advance` are spaced by 1/200 of the phase's frames. */
struct ProgressReporter
{
    ProgressCallback callback = nullptr;
    std::uint64_t user = 0;       ///< handed to the callback unchanged
    ProgressPhase current;
    std::int64_t total = 0;       ///< work units of the phase
    std::int64_t done = 0;
    std::int64_t lastReported = 0;
    std::int64_t interval = 1;    ///< units between two reports of `advance`
    bool cancelled = false;

    /** Starts a phase of `total` units over `frames` frames and reports it at 0. */
    bool beginPhase (std::uint32_t phase, std::uint32_t index, std::uint32_t count, std::int64_t total, std::int64_t frames) noexcept;

    /** Counts one unit and reports the new fraction; once the total is reached, only answers. */
    bool tick() noexcept;

    /** Counts `units` (a negative count counts nothing) and reports when at least the interval
        has passed since the last report and the total is not reached. */
    bool advance (std::int64_t units) noexcept;

    /** Reports a fraction with a detail record. */
    bool report (double fraction, const void* detail) noexcept;

    /** Reports the phase finished, with a detail record. */
    bool reportDone (const void* detail) noexcept;

private:
    bool call() noexcept;
};
} // namespace vantrel::session
