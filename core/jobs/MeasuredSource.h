#pragma once

#include "core/jobs/SourceAudio.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vantrel::session
{
struct SourceAnalysis;
}

namespace tamblet::brimvale
{
/** The measurement and analysis of one source, made once by the master pool and shared by every
    job of that source. It does not keep its source alive. */
class MeasuredSource
{
public:
    /** Receives the fraction of the measurement done, 0..1. */
    using Progress = std::function<void (double)>;

    explicit MeasuredSource (std::weak_ptr<const SourceAudio> source);

    /** Measures and analyses the source in a session of its own, then publishes the analysis
        (none when the measurement failed or `cancel` was set). `progress` (may be empty) hears 0
        at the start, the share done as it grows (never falling) and 1 once the analysis is
        published. The session works on `teamMembers` threads at once, this one included. */
    void measure (const std::atomic<bool>& cancel, const Progress& progress, std::int32_t teamMembers = 1);

    /** Waits for the measurement, passing its progress on every 50 ms and once more at its end
        (also when it had ended before the wait): the shared analysis, or none when it failed or
        `cancel` was set first. */
    std::shared_ptr<const vantrel::session::SourceAnalysis> wait (const std::atomic<bool>& cancel, const Progress& progress);

    /** Stores the analysis (possibly none), marks the measurement done and wakes every waiter. */
    void publish (std::shared_ptr<const vantrel::session::SourceAnalysis> analysis);

    /** The source this measurement belongs to. */
    const std::weak_ptr<const SourceAudio>& sourceAudio() const noexcept { return source; }

private:
    std::weak_ptr<const SourceAudio> source;
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    double progressDone = 0.0;
    std::shared_ptr<const vantrel::session::SourceAnalysis> analysis;
};
} // namespace tamblet::brimvale
