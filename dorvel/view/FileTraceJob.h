#pragma once

#include "core/numeric/TraceAccumulator.h"
#include "core/numeric/TracePoint.h"
#include "dorvel/view/SampleSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace tamblet::dorvel
{
/** Computes the traces of the four signals (0 mid, 1 left, 2 right, 3 side) of a two-channel
    source on a thread of its own. The owner calls every member from one thread; the trace
    thread only writes points, publishing each with release order after all four are set. */
class FileTraceJob
{
public:
    /** The points of one channel written so far; the caller may read exactly `count` points. */
    struct Channel
    {
        const TracePoint* points = nullptr;
        std::int64_t count = 0;
    };

    /** An empty job: no source, no points, no thread. */
    static std::unique_ptr<FileTraceJob> create();

    /** Halts the job, then frees it; the way an owner releases a job. */
    static void stop (std::unique_ptr<FileTraceJob>& job);

    /** Halts the thread if it still runs. */
    ~FileTraceJob();

    FileTraceJob (const FileTraceJob&) = delete;
    FileTraceJob& operator= (const FileTraceJob&) = delete;

    /** (Re)starts the trace of a source with points `secondsPerPoint` long. Does nothing when
        the job already traces this very source with the same length and point length. A source
        held by a shared pointer is read on a new thread that keeps it alive; any other source is
        read at once on the calling thread. Only a two-channel source of 8000 to 768000 Hz with at
        least one frame and a positive point length makes the job valid. Returns the thread
        library's error when the thread could not be made (the job is then invalid). */
    std::error_code start (SampleSource& source, double secondsPerPoint);

    /** True when a trace is being or was computed for the current source. */
    bool valid() const noexcept { return isValid; }

    /** True when the whole source was traced. */
    bool ready() const noexcept { return isValid && done.load (std::memory_order_acquire); }

    /** The points of channel 0 (mid), 1 (left), 2 (right) or 3 (side) written so far; empty
        when the job is not valid or the index is out of range. */
    Channel channel (int index) const noexcept;

    /** The frames per point of the current trace. */
    std::int32_t framesPerPoint() const noexcept { return pointFrames; }

    /** Asks the thread to stop and waits for it. A halted trace stays valid but never ready. */
    void halt();

private:
    FileTraceJob() = default;

    void run (SampleSource& source, std::int64_t rate);
    void emitPoint (TraceState& state);

    const SampleSource* sourceAddress = nullptr;
    std::weak_ptr<SampleSource> sourceRef;
    bool hadSharedRef = false;
    std::int64_t length = 0;
    std::int32_t pointFrames = 0;
    bool isValid = false;
    std::vector<TracePoint> points[4];
    std::atomic<std::int64_t> written { 0 };
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> done { false };
    std::thread thread;
};
} // namespace tamblet::dorvel
