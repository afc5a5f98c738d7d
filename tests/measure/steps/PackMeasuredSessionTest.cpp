// Packing a measured session's items allocates what the session books for it beforehand. This
// binary replaces the global operator new to see every allocation the packing makes.
#include "core/analysis/AnalysisItems.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/measure/steps/ExcursionSteps.h"
#include "core/measure/steps/MeasureSteps.h"
#include "core/session/Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

using namespace vantrel::session;

namespace
{
std::atomic<bool> recording { false };
std::atomic<int> allocationCount { 0 };
// A fixed array, because a growing container would allocate while recording and so call operator
// new from within itself. Sizes past the 64th are dropped, though the count goes on.
std::size_t allocationSizes[64] {};

// Records for the lifetime of the object, so leaving the scope ends the recording by any path. The
// counter and sizes are shared globals, so only one may be active at a time.
struct RecordAllocations
{
    // The count is reset before the flag goes up, so the first recorded allocation lands in slot
    // 0.
    RecordAllocations() { allocationCount = 0; recording = true; }
    ~RecordAllocations() { recording = false; }
};

// The sizes of the allocations of the last recording, in order.
std::vector<std::size_t> recordedSizes()
{
    // The returned vector allocates too, so call this only after the recording has ended. The
    // count is clamped because it can exceed the slots.
    return { allocationSizes, allocationSizes + std::min (allocationCount.load(), 64) };
}

// A quiet stereo tone with three full-scale stretches: clip runs for item 1, and a peak far
// enough above the loudness that the excursions of item 12 are measured.
std::vector<float> source (std::uint32_t rate, std::uint64_t frames)
{
    // Planar layout: the left channel fills the first half and the right channel, inverted, the
    // second.
    std::vector<float> planar (2 * frames);
    for (std::uint64_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const float v = static_cast<float> (0.03 * std::sin (2.0 * 3.141592653589793 * 440.0 * t));
        planar[i] = v;
        planar[frames + i] = -v;
    }
    // Each stretch puts 40 samples of 1.0 in both channels, about 30 dB above the 0.03 tone. The
    // last one ends at frame 70039, so the source must be longer than that.
    for (std::uint64_t start : { 12000u, 40000u, 70000u })
        for (std::uint64_t i = start; i < start + 40; ++i)
            planar[i] = planar[frames + i] = 1.0f;
    return planar;
}

// A session that has loaded the source and measured it: the whole-signal measurement (items 0
// to 2), the waveform index (item 7) and the excursions (item 12), each stepped to its end.
std::unique_ptr<Session> measuredSession()
{
    constexpr std::uint32_t rate = 48000;
    constexpr std::uint64_t frames = 96000;
    auto s = std::make_unique<Session>();
    s->sampleRate = rate;
    s->channels = 2;
    s->frames = frames;
    s->samples = source (rate, frames);
    s->sourceKey = 0x5eed;
    s->analysisBaseHash = 0xcbf29ce484222325ull;
    s->analysisId = 7;
    for (auto& item : s->items)
        item.key = 0xabc;
    s->analyzers = std::make_unique<AnalyzerSet>();
    s->measurement = std::make_unique<MeasureState>();

    // Runs until a pass is counted. If the cap ends the loop first, the state checks at the start
    // of the test report it.
    for (int steps = 0; s->measurementPasses == 0 && steps < 100000; ++steps)
    {
        s->clearEvents();
        measureSignal (*s);
    }
    for (int steps = 0; (s->envelope == nullptr || s->envelope->done == 0) && steps < 100000; ++steps)
    {
        s->clearEvents();
        buildEnvelopeIndex (*s);
    }
    // Set by hand once both loops are over and before the excursions are requested.
    s->sourceAnalysisDone = true;
    excursionsFor (*s);
    // A nonzero id means excursions are under way. If the request started none, the loop is
    // skipped and the test's check on the item's state fails.
    for (int steps = 0; s->excursionId != 0 && steps < 100000; ++steps)
    {
        s->clearEvents();
        runExcursions (*s);
    }
    return s;
}

// A failed ASSERT in here leaves only this helper; the calling test goes on to the next item.
void expectSameItem (const AnalysisItem& copy, const AnalysisItem& item)
{
    EXPECT_EQ (copy.kind, item.kind);
    EXPECT_EQ (copy.state, item.state);
    EXPECT_EQ (copy.reason, item.reason);
    EXPECT_EQ (copy.key, item.key);
    EXPECT_EQ (copy.frames, item.frames);
    EXPECT_EQ (copy.rowsFound, item.rowsFound);
    EXPECT_EQ (copy.rowsKept, item.rowsKept);
    EXPECT_EQ (copy.complete, item.complete);
    // An item may carry a count without storage behind it; its copy must then report zero.
    ASSERT_EQ (copy.readingCount, item.readings != nullptr ? item.readingCount : 0);
    ASSERT_EQ (copy.arrayCount, item.arrays != nullptr ? item.arrayCount : 0);
    for (std::uint64_t r = 0; r < copy.readingCount; ++r)
    {
        const Observation& a = copy.readings[r];
        const Observation& b = item.readings[r];
        EXPECT_EQ (a.name, b.name);
        // Equal text at a different address shows that the name was copied into the pack and does
        // not point back into the session.
        EXPECT_NE (a.name.data(), b.name.data());
        EXPECT_EQ (a.valid, b.valid) << b.name;
        EXPECT_EQ (a.reason, b.reason) << b.name;
        EXPECT_EQ (a.detail, b.detail) << b.name;
        // The value is compared only for a valid reading, and bit by bit, so that even the sign of
        // a zero must survive.
        if (b.valid != 0)
        {
            EXPECT_EQ (std::memcmp (&a.value, &b.value, sizeof (double)), 0) << b.name;
        }
    }
    for (std::uint64_t k = 0; k < copy.arrayCount; ++k)
    {
        const ObservationArray& a = copy.arrays[k];
        const ObservationArray& b = item.arrays[k];
        EXPECT_EQ (a.name, b.name);
        EXPECT_TRUE (std::equal (std::begin (a.axis), std::end (a.axis), b.axis)) << b.name;
        EXPECT_EQ (a.columns, b.columns) << b.name;
        EXPECT_EQ (a.total, b.total) << b.name;
        EXPECT_EQ (a.rows, b.rows) << b.name;
        EXPECT_EQ (a.complete, b.complete) << b.name;
        EXPECT_EQ (a.count, b.count) << b.name;
        // The copy has a null pointer exactly when there are no numbers, which also protects the
        // comparison below.
        ASSERT_EQ (a.values == nullptr, b.count == 0) << b.name;
        if (b.count != 0)
        {
            // Comparing bytes lets NaN entries match, which an ordinary equality check would
            // reject.
            EXPECT_EQ (std::memcmp (a.values, b.values, b.count * sizeof (double)), 0) << b.name;
        }
    }
}
} // namespace

// Replaces the allocator for the whole binary; the default array form of new also ends up here.
// While the flag is down it only allocates.
void* operator new (std::size_t size)
{
    if (recording.load (std::memory_order_relaxed))
    {
        // fetch_add gives each allocation its own slot, even when several threads allocate at
        // once.
        const int n = allocationCount.fetch_add (1, std::memory_order_relaxed);
        if (n < 64)
            allocationSizes[n] = size;
    }
    // malloc may return null for zero bytes, but operator new must return a usable pointer, so an
    // empty request asks for one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Memory now comes from malloc, so both forms of delete must hand it back with free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

TEST (PackMeasuredSession, TheFourteenItemsTakeExactlyTheirPackedSizeInBuffersNoLargerThanTheLargest)
{
    const auto s = measuredSession();
    const AnalysisItem& excursions = s->item (AnalysisKind::excursions);
    ASSERT_EQ (s->item (AnalysisKind::loudness).state, ItemState::done);
    ASSERT_EQ (s->item (AnalysisKind::clipRuns).state, ItemState::done);
    ASSERT_EQ (s->item (AnalysisKind::waveform).state, ItemState::done);
    ASSERT_EQ (excursions.state, ItemState::done);
    ASSERT_GT (excursions.rowsFound, 0u);
    EXPECT_GT (s->item (AnalysisKind::clipRuns).rowsFound, 0u);

    // Both predictions are taken before packing and outside the recording, so they are compared
    // with allocations not yet made.
    const std::uint64_t size = AnalysisItems::packedSize (s->items, analysisKindCount);
    const std::uint64_t largest = AnalysisItems::largestBuffer (s->items, analysisKindCount);
    AnalysisItems packed;
    bool ok = false;
    {
        // The inner scope confines the recording to pack() itself. The vector of sizes and any
        // assertion message allocate after the guard is gone.
        RecordAllocations guard;
        ok = packed.pack (s->items, analysisKindCount);
    }
    ASSERT_TRUE (ok);
    const std::vector<std::size_t> sizes = recordedSizes();

    // Five buffers: the item records, the readings, the arrays, the numbers and the names.
    ASSERT_EQ (sizes.size(), 5u);
    std::uint64_t total = 0;
    for (std::size_t bytes : sizes)
    {
        total += bytes;
        EXPECT_LE (bytes, largest);
    }
    EXPECT_EQ (total, size);
    // The loop above shows that no buffer exceeds the prediction; this shows that one reaches it,
    // so the figure is exact and not merely an upper bound.
    EXPECT_EQ (*std::max_element (sizes.begin(), sizes.end()), largest);
    EXPECT_EQ (sizes[0], analysisKindCount * sizeof (AnalysisItem));

    ASSERT_EQ (packed.items().size(), analysisKindCount);
    for (std::size_t k = 0; k < analysisKindCount; ++k)
    {
        // Adds the item index to any failure reported from inside the helper.
        SCOPED_TRACE (k);
        expectSameItem (packed.items()[k], s->items[k]);
    }
    // The excursion item keeps its own counts: runs found, none kept, not free of runs.
    EXPECT_EQ (packed.items()[12].rowsFound, excursions.rowsFound);
    EXPECT_EQ (packed.items()[12].rowsKept, 0u);
    EXPECT_EQ (packed.items()[12].complete, 0);
}
