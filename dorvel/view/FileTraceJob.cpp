/*
 * Reads a stereo source from start to end and condenses it into four series of trace points, which
 * a reader may use while they are still growing. Starting a job stops the previous run, sizes the
 * series in advance and launches the worker, or does the work on the calling thread if the source
 * has no shared owner. The worker fills a point in each series and then raises an atomic count,
 * and readers look no further than that count.
 */
#include "dorvel/view/FileTraceJob.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace tamblet::dorvel
{
namespace
{
constexpr std::int64_t minRate = 8000;
constexpr std::int64_t maxRate = 768000;
constexpr std::int64_t blockFrames = 4096;

TracePoint pointFrom (const SignalStats& stats) noexcept
{
    if (stats.count == 0)
        return {};
    const auto n = static_cast<double> (stats.count);
    TracePoint p;
    // The peak is the larger magnitude of the two extremes, while rms and the band energies are
    // means: squares summing to 4 over 16 samples give an rms of 0.5.
    p.peak = static_cast<float> (std::max (std::fabs (stats.min), std::fabs (stats.max)));
    p.envelope = static_cast<float> (stats.envelope);
    p.rms = static_cast<float> (std::sqrt (stats.sumSquares / n));
    p.low = static_cast<float> (stats.lowEnergy / n);
    p.mid = static_cast<float> (stats.midEnergy / n);
    p.high = static_cast<float> (stats.highEnergy / n);
    return p;
}

// Rounds a non-negative quantity to a whole number that fits the target type; a NaN gives 0.
template <typename Int>
Int roundedWithin (double x) noexcept
{
    if (! (x > 0.0))
        return 0;
    const double r = std::round (x);
    // The limit of a 64-bit type rounds up to 2^63 as a double, so equality must saturate as well
    // or the cast would overflow.
    return r >= static_cast<double> (std::numeric_limits<Int>::max()) ? std::numeric_limits<Int>::max()
                                                                        : static_cast<Int> (r);
}
} // namespace

std::unique_ptr<FileTraceJob> FileTraceJob::create()
{
    return std::unique_ptr<FileTraceJob> (new FileTraceJob());
}

void FileTraceJob::stop (std::unique_ptr<FileTraceJob>& job)
{
    if (job == nullptr)
        return;
    job->halt();
    job.reset();
}

FileTraceJob::~FileTraceJob()
{
    // The worker uses this object's members, so it must be joined before they go.
    halt();
}

std::error_code FileTraceJob::start (SampleSource& source, double secondsPerPoint)
{
    const double sampleRate = source.sampleRate();
    // At least one frame, since this divides the length below; 48000 Hz at 0.01 s gives 480.
    const std::int32_t frames = std::max<std::int32_t> (1, roundedWithin<std::int32_t> (sampleRate * secondsPerPoint));
    const std::int64_t sourceLength = source.length();
    std::shared_ptr<SampleSource> live = source.weak_from_this().lock();

    if (sourceAddress == &source && length == sourceLength && pointFrames == frames)
    {
        // A new source can occupy the address of a destroyed one, so a shared source must also be
        // the same live object.
        const bool sameObject = ! hadSharedRef || (live != nullptr && sourceRef.lock() == live);
        if (sameObject)
            return {};
    }

    // Comes before the fields change, because a running worker reads the length and point size and
    // writes the points.
    halt();
    sourceAddress = nullptr;
    isValid = false;
    written.store (0, std::memory_order_release);
    done.store (false, std::memory_order_release);
    sourceAddress = &source;
    sourceRef = live;
    hadSharedRef = live != nullptr;
    length = sourceLength;
    pointFrames = frames;
    const std::int64_t rate = roundedWithin<std::int64_t> (sampleRate);

    // An unsupported source is not reported as an error: the job stays invalid and channel returns
    // an empty result.
    if (source.channels() != 2 || ! (secondsPerPoint > 0.0) || length < 1 || rate < minRate || rate > maxRate)
        return {};

    // Rounds up: 1000 frames at 480 per point give 3 points, the last covering 40 frames.
    const std::int64_t count = (length - 1) / pointFrames + 1;
    try
    {
        // Sized once here and not resized by the worker, so pointers from channel hold until the
        // next start.
        for (auto& channelPoints : points)
            channelPoints.assign (static_cast<std::size_t> (count), TracePoint {});
    }
    catch (const std::bad_alloc&)
    {
        // A length too large to hold its trace leaves the job invalid rather than failing the owner.
        for (auto& channelPoints : points)
            channelPoints = {};
        return std::make_error_code (std::errc::not_enough_memory);
    }
    isValid = true;

    if (live == nullptr)
    {
        run (source, rate);
        return {};
    }
    try
    {
        // The captured shared pointer keeps the source alive for as long as the worker needs it.
        thread = std::thread ([this, live, rate] { run (*live, rate); });
    }
    catch (const std::system_error& e)
    {
        isValid = false;
        return e.code();
    }
    return {};
}

FileTraceJob::Channel FileTraceJob::channel (int index) const noexcept
{
    if (! isValid || index < 0 || index > 3)
        return {};
    // The acquire pairs with the release in emitPoint, so the points counted here are completely
    // written.
    return { points[index].data(), written.load (std::memory_order_acquire) };
}

void FileTraceJob::halt()
{
    stopRequested.store (true, std::memory_order_release);
    if (thread.joinable())
    {
        // A join from the trace thread itself could never end; leave the stop request standing
        // so that the thread finishes on its own.
        if (thread.get_id() == std::this_thread::get_id())
            return;
        thread.join();
        thread = std::thread();
    }
    // Cleared after the join; left set, it would stop the next run at its first block.
    stopRequested.store (false, std::memory_order_release);
}

void FileTraceJob::run (SampleSource& source, std::int64_t rate)
{
    if (rate < minRate || rate > maxRate)
    {
        done.store (true, std::memory_order_release);
        return;
    }
    TraceAccumulator accumulator;
    accumulator.setRate (2, static_cast<double> (rate));
    const int groupLength = TraceAccumulator::groupLength (rate);
    std::vector<float> left (blockFrames, 0.0f), right (blockFrames, 0.0f);
    TraceState state;

    std::int64_t consumed = 0;
    std::int32_t sincePoint = 0;
    // Counts down to the end of an averaging window, whose phase runs from the file's start.
    std::int32_t untilGroupEnd = groupLength;
    bool stopped = false;
    while (consumed < length)
    {
        if (stopRequested.load (std::memory_order_acquire))
        {
            stopped = true;
            break;
        }
        const std::int64_t asked = std::min (blockFrames, length - consumed);
        // The clamp keeps a negative or oversized return value from indexing outside the buffers.
        const std::int64_t n = std::clamp<std::int64_t> (source.read (consumed, asked, left.data(), right.data()), 0, asked);
        for (std::int64_t k = 0; k < n; ++k)
        {
            const auto j = static_cast<std::size_t> (k);
            accumulator.add (left[j], right[j], state, true);
            ++consumed;
            // Runs independently of the point counter, so a window may span two points.
            if (--untilGroupEnd == 0)
            {
                untilGroupEnd = groupLength;
                TraceAccumulator::flushPeak (state);
            }
            if (++sincePoint == pointFrames)
            {
                emitPoint (state);
                sincePoint = 0;
            }
        }
        // A short read ends the trace early but still counts as finished, unlike a stop, which
        // leaves done unset.
        if (n < asked)
            break;
    }
    if (stopped)
        return;
    // Leftover frames form a final, shorter point.
    if (sincePoint > 0)
        emitPoint (state);
    done.store (true, std::memory_order_release);
}

void FileTraceJob::emitPoint (TraceState& state)
{
    // Flushed before the copy so that a peak still being gathered counts towards this point.
    TraceAccumulator::flushPeak (state);
    const SignalStats taken[4] = { state.stats[0], state.stats[1], state.stats[2], state.stats[3] };
    for (auto& stats : state.stats)
        stats = SignalStats {};

    // Relaxed is enough, as the running worker is the one thread changing the count.
    const std::int64_t index = written.load (std::memory_order_relaxed);
    if (index >= static_cast<std::int64_t> (points[0].size()))
        return;
    const auto at = static_cast<std::size_t> (index);
    points[1][at] = pointFrom (taken[TraceState::left]);
    points[2][at] = pointFrom (taken[TraceState::right]);
    points[0][at] = pointFrom (taken[TraceState::mid]);
    points[3][at] = pointFrom (taken[TraceState::side]);
    // Raised after the four points are stored; the other order would expose unwritten points to
    // readers.
    written.store (index + 1, std::memory_order_release);
}
} // namespace tamblet::dorvel
