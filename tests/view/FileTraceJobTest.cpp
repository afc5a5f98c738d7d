/*
 * Runs trace jobs over in-memory sources and checks the points they produce, the sources they
 * refuse and when they read again. A source owned by a shared_ptr is traced on a thread, so tests
 * wait for ready() before they look at its points; a plain object is traced inside start() and is
 * ready on return. Jobs come from create() and end with stop(), which also clears the caller's
 * pointer.
 */
#include "dorvel/view/FileTraceJob.h"
#include "MemorySource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace tamblet::dorvel;

namespace
{
// Use this only after a start that was accepted: the loop has no time limit, and a refused job
// keeps ready() false.
void waitUntilReady (const FileTraceJob& job)
{
    while (! job.ready())
        std::this_thread::yield();
}

std::vector<float> wave (std::size_t n, float scale)
{
    std::vector<float> v (n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = scale * float ((i * 7919) % 2001) / 1000.0f - scale;
    return v;
}
} // namespace

TEST (FileTraceJob, StaysInvalidForSourcesItCannotTrace)
{
    // A row breaks one condition and keeps the others valid, so a refusal can be pinned to it. The
    // rate 7999 lies just below the 8000 Hz that later tests trace.
    const struct { double rate; std::size_t frames; int channels; double seconds; } cases[] = {
        { 44100.0, 1000, 1, 0.01 },  // mono
        { 7999.0, 1000, 2, 0.01 },
        { 768001.0, 1000, 2, 0.01 },
        { 44100.0, 0, 2, 0.01 },
        { 44100.0, 1000, 2, 0.0 },
        { 44100.0, 1000, 2, -1.0 },
    };
    for (const auto& c : cases)
    {
        auto shared = std::make_shared<MemorySource> (c.rate, wave (c.frames, 0.5f), wave (c.frames, 0.25f), c.channels);
        MemorySource plain (c.rate, wave (c.frames, 0.5f), wave (c.frames, 0.25f), c.channels);
        // Both kinds of ownership are tried, since they take different paths through start().
        for (SampleSource* source : { static_cast<SampleSource*> (shared.get()), static_cast<SampleSource*> (&plain) })
        {
            auto job = FileTraceJob::create();
            EXPECT_FALSE (job->start (*source, c.seconds));
            EXPECT_FALSE (job->valid()) << c.rate << " " << c.channels;
            EXPECT_FALSE (job->ready());
            EXPECT_EQ (job->channel (0).points, nullptr);
            EXPECT_EQ (job->channel (0).count, 0);
            // Stopping is also allowed for a job that never got a trace.
            FileTraceJob::stop (job);
            EXPECT_EQ (job, nullptr);
        }
        // The refusal has to come before the first read of the source.
        EXPECT_EQ (shared->reads.load(), 0);
    }
}

TEST (FileTraceJob, PointsOf441FramesAndGroupsOf6At44100Hz)
{
    // One full-scale frame at the start of the left channel: its group of 6 frames has the
    // mean 1/6, and the one frame past 44100 makes a partial last point.
    std::vector<float> left (44101, 0.0f), right (44101, 0.0f);
    left[0] = 1.0f;
    MemorySource source (44100.0, left, right);
    auto job = FileTraceJob::create();
    // At 44100 Hz, 0.01 s makes 441 frames per point, and 44101 frames fill 100 points and leave
    // one frame for point 101.
    EXPECT_FALSE (job->start (source, 0.01));
    EXPECT_EQ (job->framesPerPoint(), 441);
    EXPECT_EQ (TraceAccumulator::groupLength (44100), 6);
    ASSERT_TRUE (job->ready());

    const auto leftTrace = job->channel (1);
    ASSERT_EQ (leftTrace.count, 101);
    EXPECT_EQ (leftTrace.points[0].peak, 1.0f);
    EXPECT_FLOAT_EQ (leftTrace.points[0].envelope, 1.0f / 6.0f);
    // One sample of 1 among 441 gives the root of 1/441, which is 1/21. The envelope above uses
    // the group of 6 instead and is therefore larger.
    EXPECT_FLOAT_EQ (leftTrace.points[0].rms, std::sqrt (1.0f / 441.0f));
    EXPECT_EQ (leftTrace.points[1].peak, 0.0f);
    // Channels 0 and 3 see the left sample at half height because the right one is 0, so their
    // group mean is 0.5 / 6 = 1/12.
    EXPECT_FLOAT_EQ (job->channel (0).points[0].envelope, 1.0f / 12.0f);
    EXPECT_FLOAT_EQ (job->channel (3).points[0].envelope, 1.0f / 12.0f);
    EXPECT_EQ (job->channel (0).points[0].peak, 0.5f);
    EXPECT_EQ (job->channel (2).points[0].peak, 0.0f);
    // Indices outside 0 to 3 give an empty trace instead of failing.
    EXPECT_EQ (job->channel (4).points, nullptr);
    EXPECT_EQ (job->channel (-1).count, 0);
    FileTraceJob::stop (job);
}

TEST (FileTraceJob, StartedTwiceWithTheSameSourceDoesNotRestart)
{
    auto shared = std::make_shared<MemorySource> (48000.0, wave (20000, 0.5f), wave (20000, 0.25f));
    auto job = FileTraceJob::create();
    EXPECT_FALSE (job->start (*shared, 0.01));
    EXPECT_TRUE (job->valid());
    waitUntilReady (*job);
    // The read count serves as evidence: a repeated start with equal arguments must leave it
    // unchanged, while a new point length must raise it.
    const int reads = shared->reads.load();
    EXPECT_GT (reads, 0);

    EXPECT_FALSE (job->start (*shared, 0.01));
    EXPECT_TRUE (job->ready());
    waitUntilReady (*job);
    EXPECT_EQ (shared->reads.load(), reads);

    // Another point length is another trace.
    EXPECT_FALSE (job->start (*shared, 0.02));
    waitUntilReady (*job);
    // 20000 frames divided by 960 is 20.8, and the partial point counts, which makes 21.
    EXPECT_EQ (job->channel (0).count, 21);  // 960 frames per point
    EXPECT_GT (shared->reads.load(), reads);
    FileTraceJob::stop (job);

    MemorySource plain (48000.0, wave (20000, 0.5f), wave (20000, 0.25f));
    auto syncJob = FileTraceJob::create();
    syncJob->start (plain, 0.01);
    // Without a thread the trace is already finished here, so the count can be taken without
    // waiting.
    const int plainReads = plain.reads.load();
    syncJob->start (plain, 0.01);
    EXPECT_EQ (plain.reads.load(), plainReads);
    EXPECT_TRUE (syncJob->ready());
    FileTraceJob::stop (syncJob);
}

TEST (FileTraceJob, ThreadedTraceEqualsTheSynchronousOne)
{
    const auto left = wave (100000, 0.9f), right = wave (100000, -0.6f);
    auto shared = std::make_shared<MemorySource> (96000.0, left, right);
    MemorySource plain (96000.0, left, right);
    auto threaded = FileTraceJob::create();
    auto direct = FileTraceJob::create();
    threaded->start (*shared, 0.005);
    direct->start (plain, 0.005);
    ASSERT_TRUE (direct->ready());
    waitUntilReady (*threaded);
    for (int c = 0; c < 4; ++c)
    {
        const auto a = threaded->channel (c), b = direct->channel (c);
        // 96000 Hz times 0.005 s is 480 frames per point, and 100000 / 480 = 208.3 rounds up to
        // 209.
        ASSERT_EQ (a.count, 209);
        ASSERT_EQ (a.count, b.count);
        // Comparing bytes is stricter than comparing floats: even 0.0 and -0.0 would differ.
        EXPECT_EQ (std::memcmp (a.points, b.points, sizeof (TracePoint) * std::size_t (a.count)), 0) << c;
    }
    // The thread's reference kept nothing alive beyond its run.
    FileTraceJob::stop (threaded);
    FileTraceJob::stop (direct);
    // Counted only after stop(), since a running thread may still hold a reference; the 1 left is
    // the local pointer.
    EXPECT_EQ (shared.use_count(), 1);
}

TEST (FileTraceJob, AReadThatEndsEarlyCompletesTheTraceAtWhatWasRead)
{
    MemorySource source (8000.0, wave (10000, 0.5f), wave (10000, 0.5f));
    source.failFrom = 4100;  // the second block of 4096 frames delivers only 4 frames
    auto job = FileTraceJob::create();
    job->start (source, 0.1);
    EXPECT_TRUE (job->ready());
    // The 4100 delivered frames give 5 * 800 = 4000 and a rest of 100. A full read of 10000 frames
    // would have made 13 points.
    EXPECT_EQ (job->channel (1).count, 6);  // five points of 800 frames and one of 100
    EXPECT_GT (job->channel (1).points[5].peak, 0.0f);
    FileTraceJob::stop (job);
}

TEST (FileTraceJob, SkipsNonFiniteSamples)
{
    std::vector<float> left (800, 0.25f), right (800, 0.25f);
    left[10] = std::numeric_limits<float>::quiet_NaN();
    right[20] = std::numeric_limits<float>::infinity();
    MemorySource source (8000.0, left, right);
    auto job = FileTraceJob::create();
    job->start (source, 0.1);
    ASSERT_EQ (job->channel (1).count, 1);
    EXPECT_EQ (job->channel (1).points[0].peak, 0.25f);
    EXPECT_EQ (job->channel (2).points[0].peak, 0.25f);
    // The skipped sample must not count as silence either: 0.25 * sqrt(799 / 800) is about
    // 0.24984, which is outside the tolerance of this check.
    EXPECT_FLOAT_EQ (job->channel (1).points[0].rms, 0.25f);
    FileTraceJob::stop (job);
}
