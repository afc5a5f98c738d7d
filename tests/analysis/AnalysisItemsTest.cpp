// Also built with the sanitizers (tests/fuzz/targets): a packed copy that still pointed into the
// storage it was made from, or a buffer left behind by a move, is reported there.
#include "core/analysis/AnalysisItems.h"
#include "core/analysis/ObservationStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr std::uint64_t analysisKey = 0xabc;

struct ReadingCase
{
    AnalysisKind kind;
    std::string_view name;
    int index;              // -1: no suffix
    double value;
    MeasureReason reason;
    std::int32_t detail;
};

// The readings of a measured stereo second, as the measuring steps record them.
const ReadingCase readingCases[] = {
    { AnalysisKind::loudness, "integratedLufs", -1, -23.0, MeasureReason::none, 0 },
    { AnalysisKind::loudness, "truePeakDb", -1, -22.96, MeasureReason::none, 0 },
    { AnalysisKind::loudness, "loudnessRangeLu", -1, 0.0, MeasureReason::tooShort, 2 },   // too short for a range
    { AnalysisKind::loudness, "tailFrames", -1, 0.0, MeasureReason::none, 0 },
    { AnalysisKind::loudness, "momentaryWindowFrames", -1, 19200.0, MeasureReason::none, 0 },
    { AnalysisKind::clipRuns, "samplePeak", -1, 1.0, MeasureReason::none, 0 },
    { AnalysisKind::clipRuns, "runCount", -1, 3.0, MeasureReason::none, 0 },
    { AnalysisKind::clipRuns, "dcOffset", 0, 0.001, MeasureReason::none, 0 },
    { AnalysisKind::clipRuns, "dcOffset", 1, -0.002, MeasureReason::none, 0 },
    { AnalysisKind::traces, "sampleRate", -1, 48000.0, MeasureReason::none, 0 },
    { AnalysisKind::waveform, "leafFrames", -1, 256.0, MeasureReason::none, 0 },
    { AnalysisKind::waveform, "rightPresent", -1, 1.0, MeasureReason::none, 0 },
    { AnalysisKind::excursions, "thresholdDbTp", -1, -8.0, MeasureReason::none, 0 },
    { AnalysisKind::excursions, "runCount", -1, 20.0, MeasureReason::none, 0 },
    { AnalysisKind::excursions, "p90Ms", -1, 0.5, MeasureReason::none, 0 },
};

struct ArrayCase
{
    AnalysisKind kind;
    std::string_view name;
    std::uint32_t columns;
    std::uint64_t total;
    std::uint64_t rows;
    std::uint8_t complete;
    std::uint64_t axis[4];
    double first;           // the numbers are first, first + 1, ...
};

// The measurement's four series and its clip list (two of three runs kept), and three of the
// excursion report's arrays, each complete although the excursion item itself is not.
const ArrayCase arrayCases[] = {
    { AnalysisKind::loudness, "momentary", 1, 10, 10, 1, { 4800, 48000, 48000, 0 }, -30.0 },
    { AnalysisKind::loudness, "shortTerm", 1, 10, 10, 1, { 4800, 48000, 48000, 0 }, -40.0 },
    { AnalysisKind::loudness, "momentaryReasons", 1, 10, 10, 1, { 4800, 48000, 48000, 0 }, 0.0 },
    { AnalysisKind::loudness, "shortTermReasons", 1, 10, 10, 1, { 4800, 48000, 48000, 0 }, 4.0 },
    { AnalysisKind::clipRuns, "clips", 6, 3, 2, 0, { 0, 48000, 48000, 0 }, 100.0 },
    { AnalysisKind::excursions, "duration", 1, 8, 8, 1, { 48000, 48000, 0, 0 }, 0.0 },
    { AnalysisKind::excursions, "crest", 3, 2, 2, 1, { 48000, 48000, 0, 0 }, 20.0 },
    { AnalysisKind::excursions, "above", 1, 0, 0, 1, { 48000, 48000, 0, 0 }, 0.0 },
};

std::string fullName (const ReadingCase& c)
{
    return std::string (c.name) + (c.index >= 0 ? "[" + std::to_string (c.index) + "]" : "");
}

// Everything a measured session's items borrow, on the heap, so that a copy still pointing into
// any of it reads freed memory once it is gone.
struct MeasuredSession
{
    AnalysisItem items[analysisKindCount] {};
    std::unique_ptr<ObservationStore> stores[analysisKindCount];
    std::vector<std::unique_ptr<double[]>> blocks;      // the series, the clips, the report's pool
    std::vector<std::unique_ptr<char[]>> arrayNames;     // the writers' texts the arrays are named by
    std::unique_ptr<ObservationArray[]> views;           // the measurement's views of its blocks
    std::vector<std::uint64_t> blockSizes;

    // Writes over every byte the items borrow, as reuse of the memory would.
    void overwrite()
    {
        for (auto& store : stores)
            if (store != nullptr)
                std::memset (static_cast<void*> (store.get()), 0x5a, sizeof (ObservationStore));
        for (std::size_t b = 0; b < blocks.size(); ++b)
            std::fill (blocks[b].get(), blocks[b].get() + blockSizes[b], -1.0);
        for (auto& name : arrayNames)
            name[0] = '#';
    }
};

std::string_view ownName (MeasuredSession& s, std::string_view name)
{
    auto& bytes = s.arrayNames.emplace_back (std::make_unique<char[]> (name.size()));
    std::memcpy (bytes.get(), name.data(), name.size());
    return { bytes.get(), name.size() };
}

double* ownBlock (MeasuredSession& s, std::uint64_t numbers)
{
    s.blockSizes.push_back (numbers);
    return s.blocks.emplace_back (std::make_unique<double[]> (numbers)).get();
}

// The fourteen items as the session holds them once the source is measured: kind k at index k,
// keyed; items 0 to 2 done by the measurement, with readings in its lists and the series and
// clips in its own blocks; the waveform index and the excursions done; the analysis pass's
// items not run. The excursion item counts its runs in rowsFound, keeps none and is not
// complete, whatever its report's arrays say.
std::unique_ptr<MeasuredSession> measuredSession()
{
    auto s = std::make_unique<MeasuredSession>();
    for (std::size_t k = 0; k < analysisKindCount; ++k)
    {
        AnalysisItem& item = s->items[k];
        item.kind = static_cast<AnalysisKind> (k);
        item.key = k == 5 ? analysisKey ^ 24 : analysisKey;
        item.state = ItemState::notRun;
        item.reason = k == 5 ? MeasureReason::unsupported : MeasureReason::notImplemented;
    }
    for (AnalysisKind done : { AnalysisKind::loudness, AnalysisKind::clipRuns, AnalysisKind::traces,
                               AnalysisKind::waveform, AnalysisKind::excursions })
    {
        AnalysisItem& item = s->items[static_cast<std::size_t> (done)];
        item.state = ItemState::done;
        item.reason = MeasureReason::none;
        item.frames = 48000;
        item.complete = 1;
    }
    AnalysisItem& loudness = s->items[0];
    loudness.rowsFound = 10;
    loudness.rowsKept = 10;
    AnalysisItem& clips = s->items[1];
    clips.rowsFound = 3;
    clips.rowsKept = 2;
    clips.complete = 0;
    AnalysisItem& excursions = s->items[static_cast<std::size_t> (AnalysisKind::excursions)];
    excursions.key = analysisKey ^ 0x77;
    excursions.rowsFound = 20;
    excursions.rowsKept = 0;
    excursions.complete = 0;

    for (const ReadingCase& c : readingCases)
    {
        auto& store = s->stores[static_cast<std::size_t> (c.kind)];
        if (store == nullptr)
            store = std::make_unique<ObservationStore>();
        recordObservation (*store, c.name, c.value, c.index, c.reason, c.detail);
    }

    // The measurement's series share one block of four columns of 11 values, as its state keeps
    // them; the clip list has room for two runs. Their views live in the measurement too.
    double* series = ownBlock (*s, 4 * 11);
    double* clipBlock = ownBlock (*s, 6 * 2);
    s->views = std::make_unique<ObservationArray[]> (5);
    auto& report = s->stores[static_cast<std::size_t> (AnalysisKind::excursions)];
    report->pool = ownBlock (*s, 16);
    report->poolCapacity = 16;

    int view = 0;
    for (const ArrayCase& c : arrayCases)
    {
        double* values = nullptr;
        if (c.kind == AnalysisKind::excursions)
            values = recordArray (*report, ownName (*s, c.name), c.columns, c.total, c.rows, c.complete, c.axis);
        else
        {
            ObservationArray& a = s->views[view];
            a.name = ownName (*s, c.name);
            std::copy (std::begin (c.axis), std::end (c.axis), a.axis);
            a.columns = c.columns;
            a.total = c.total;
            a.rows = c.rows;
            a.complete = c.complete;
            a.count = c.rows * c.columns;
            values = c.kind == AnalysisKind::clipRuns ? clipBlock : series + 11 * view;
            a.values = values;
            ++view;
        }
        for (std::uint64_t i = 0; i < c.rows * c.columns; ++i)
            values[i] = c.first + static_cast<double> (i);
    }
    loudness.arrays = s->views.get();
    loudness.arrayCount = 4;
    clips.arrays = s->views.get() + 4;
    clips.arrayCount = 1;

    for (std::size_t k = 0; k < analysisKindCount; ++k)
        if (const ObservationStore* store = s->stores[k].get())
        {
            s->items[k].readings = store->readings;
            s->items[k].readingCount = store->count;
            if (store->arrayCount != 0)
            {
                s->items[k].arrays = store->arrays;
                s->items[k].arrayCount = store->arrayCount;
            }
        }
    return s;
}

const Observation* findEntry (const AnalysisItem& item, std::string_view name)
{
    for (std::uint64_t i = 0; i < item.readingCount; ++i)
        if (item.readings[i].name == name)
            return item.readings + i;
    return nullptr;
}

// Checks a packed copy against the cases alone, never against the storage it was made from.
void expectMeasuredItems (const AnalysisItems& packed)
{
    const std::span<const AnalysisItem> items = packed.items();
    ASSERT_EQ (items.size(), analysisKindCount);
    for (std::size_t k = 0; k < analysisKindCount; ++k)
    {
        EXPECT_EQ (items[k].kind, static_cast<AnalysisKind> (k));
        EXPECT_EQ (items[k].key, k == 5 ? analysisKey ^ 24 : k == 12 ? analysisKey ^ 0x77 : analysisKey) << k;
    }
    EXPECT_EQ (items[5].state, ItemState::notRun);
    EXPECT_EQ (items[5].reason, MeasureReason::unsupported);
    EXPECT_EQ (items[9].reason, MeasureReason::notImplemented);
    EXPECT_EQ (items[9].readings, nullptr) << "an item without readings gets no list";
    EXPECT_EQ (items[9].arrays, nullptr);
    EXPECT_EQ (items[2].arrays, nullptr);
    EXPECT_EQ (items[2].arrayCount, 0u);

    for (const ReadingCase& c : readingCases)
    {
        const AnalysisItem& item = items[static_cast<std::size_t> (c.kind)];
        const std::string name = fullName (c);
        const Observation* o = findEntry (item, name);
        ASSERT_NE (o, nullptr) << name;
        EXPECT_EQ (o->reason, c.reason) << name;
        EXPECT_EQ (o->detail, c.detail) << name;
        EXPECT_EQ (o->valid, c.reason == MeasureReason::none ? 1 : 0) << name;
        double value = 0.0;
        EXPECT_EQ (findReading (&item, name, value), c.reason == MeasureReason::none) << name;
        EXPECT_EQ (value, c.reason == MeasureReason::none ? c.value : 0.0) << name;
    }
    EXPECT_EQ (items[0].readingCount, 5u);
    EXPECT_EQ (items[12].readingCount, 3u);

    for (const ArrayCase& c : arrayCases)
    {
        const ObservationArray* a = findArray (items[static_cast<std::size_t> (c.kind)], c.name);
        ASSERT_NE (a, nullptr) << c.name;
        EXPECT_EQ (a->columns, c.columns) << c.name;
        EXPECT_EQ (a->total, c.total) << c.name;
        EXPECT_EQ (a->rows, c.rows) << c.name;
        EXPECT_EQ (a->complete, c.complete) << c.name;
        EXPECT_EQ (a->count, c.rows * c.columns) << c.name;
        EXPECT_TRUE (std::equal (std::begin (c.axis), std::end (c.axis), a->axis)) << c.name;
        EXPECT_EQ (a->values == nullptr, c.rows == 0) << c.name;
        for (std::uint64_t i = 0; i < a->count; ++i)
            EXPECT_EQ (a->values[i], c.first + static_cast<double> (i)) << c.name << " " << i;
    }

    // Item fields are copied as stored, not derived from the arrays.
    const AnalysisItem& excursions = items[12];
    EXPECT_EQ (excursions.rowsFound, 20u);
    EXPECT_EQ (excursions.rowsKept, 0u);
    EXPECT_EQ (excursions.complete, 0);
    EXPECT_EQ (excursions.frames, 48000u);
    EXPECT_EQ (items[1].rowsFound, 3u);
    EXPECT_EQ (items[1].rowsKept, 2u);
    EXPECT_EQ (items[1].complete, 0);
    EXPECT_EQ (items[0].complete, 1);
}
} // namespace

TEST (AnalysisItems, AnEmptyRecordAndAPackOfNothingHoldNoBuffers)
{
    AnalysisItems packed;
    EXPECT_EQ (packed.items().data(), nullptr);
    EXPECT_EQ (packed.items().size(), 0u);
    EXPECT_TRUE (packed.pack (nullptr, 0));
    EXPECT_EQ (packed.items().data(), nullptr);
    EXPECT_EQ (AnalysisItems::packedSize (nullptr, 0), 0u);
    EXPECT_EQ (AnalysisItems::largestBuffer (nullptr, 0), 0u);

    AnalysisItem bare;
    bare.kind = AnalysisKind::crest;
    bare.state = ItemState::notRun;
    bare.reason = MeasureReason::notImplemented;
    bare.readingCount = 3;   // no list behind the counts: nothing to copy
    bare.arrayCount = 1;
    EXPECT_EQ (AnalysisItems::packedSize (&bare, 1), sizeof (AnalysisItem));
    EXPECT_EQ (AnalysisItems::largestBuffer (&bare, 1), sizeof (AnalysisItem));
    ASSERT_TRUE (packed.pack (&bare, 1));
    ASSERT_EQ (packed.items().size(), 1u);
    const AnalysisItem& copy = packed.items()[0];
    EXPECT_EQ (copy.kind, AnalysisKind::crest);
    EXPECT_EQ (copy.reason, MeasureReason::notImplemented);
    EXPECT_EQ (copy.readings, nullptr);
    EXPECT_EQ (copy.readingCount, 0u);
    EXPECT_EQ (copy.arrays, nullptr);
    EXPECT_EQ (copy.arrayCount, 0u);

    EXPECT_TRUE (packed.pack (nullptr, 0));
    EXPECT_EQ (packed.items().size(), 0u);
}

TEST (AnalysisItems, APackedCopyOutlivesTheStoresItWasMadeFrom)
{
    auto session = measuredSession();
    AnalysisItems packed;
    ASSERT_TRUE (packed.pack (session->items, analysisKindCount));
    session->overwrite();
    session.reset();
    expectMeasuredItems (packed);
}

TEST (AnalysisItems, PackedSizeCountsEveryRecordNumberAndNameByte)
{
    std::uint64_t nameBytes = 0;
    for (const ReadingCase& c : readingCases)
        nameBytes += fullName (c).size();
    std::uint64_t numbers = 0;
    for (const ArrayCase& c : arrayCases)
    {
        nameBytes += c.name.size();
        numbers += c.rows * c.columns;
    }
    const std::uint64_t parts[5] { analysisKindCount * sizeof (AnalysisItem), std::size (readingCases) * sizeof (Observation),
                                   std::size (arrayCases) * sizeof (ObservationArray), numbers * 8, nameBytes };
    EXPECT_EQ (numbers, 40u + 12u + 14u);

    const auto session = measuredSession();
    EXPECT_EQ (AnalysisItems::packedSize (session->items, analysisKindCount),
               parts[0] + parts[1] + parts[2] + parts[3] + parts[4]);
    EXPECT_EQ (AnalysisItems::largestBuffer (session->items, analysisKindCount),
               *std::max_element (std::begin (parts), std::end (parts)));
}

TEST (AnalysisItems, AMoveLeavesTheSourceEmptyAndFreesTheTargetsBuffers)
{
    AnalysisItems source;
    {
        const auto session = measuredSession();
        ASSERT_TRUE (source.pack (session->items, analysisKindCount));
    }
    AnalysisItems target;
    {
        const auto other = measuredSession();
        ASSERT_TRUE (target.pack (other->items, 3));
    }

    // The target's three items and their buffers go; a leak of them fails the sanitized run.
    target = std::move (source);
    EXPECT_EQ (source.items().data(), nullptr);
    EXPECT_EQ (source.items().size(), 0u);
    expectMeasuredItems (target);

    AnalysisItems& alias = target;
    target = std::move (alias);
    expectMeasuredItems (target);

    AnalysisItems constructed (std::move (target));
    EXPECT_EQ (target.items().size(), 0u);
    expectMeasuredItems (constructed);

    // Packing a record's own items replaces them with an equal copy.
    ASSERT_TRUE (constructed.pack (constructed.items().data(), constructed.items().size()));
    expectMeasuredItems (constructed);
}

TEST (ObservationStore, RefusesThe257thReadingAndThe17thArrayWritingNothing)
{
    auto store = std::make_unique<ObservationStore>();
    const std::string longest (ObservationStore::longestName, 'n');
    for (std::uint32_t i = 0; i < ObservationStore::readingCapacity; ++i)
        recordObservation (*store, longest, static_cast<double> (i), 9, MeasureReason::none, 0);
    ASSERT_EQ (store->count, 256u);
    EXPECT_EQ (store->readings[255].name.size(), 63u);

    // Room for sixteen arrays of two rows and one more, so only the array limit refuses it.
    constexpr std::uint64_t poolNumbers = 16 * 2 + 2;
    const auto pool = std::make_unique<double[]> (poolNumbers);
    store->pool = pool.get();
    store->poolCapacity = poolNumbers;
    const std::uint64_t axis[4] { 1, 2, 3, 4 };
    for (int a = 0; a < 16; ++a)
    {
        double* values = recordArray (*store, "series", 1, 2, 2, 1, axis);
        ASSERT_NE (values, nullptr);
        values[0] = values[1] = a;
    }

    std::vector<unsigned char> before (sizeof (ObservationStore));
    std::memcpy (before.data(), static_cast<const void*> (store.get()), before.size());
    recordObservation (*store, longest, 1.0, 9, MeasureReason::none, 0);
    recordObservation (*store, "x", 1.0, -1, MeasureReason::noSignal, 0);
    EXPECT_EQ (recordArray (*store, "more", 1, 2, 2, 1, axis), nullptr);
    EXPECT_EQ (recordArray (*store, "none", 1, 0, 0, 1, axis), nullptr);
    EXPECT_EQ (std::memcmp (before.data(), static_cast<const void*> (store.get()), before.size()), 0);
    EXPECT_EQ (store->count, 256u);
    EXPECT_EQ (store->arrayCount, 16u);
    EXPECT_EQ (store->poolUsed, 32u);
    EXPECT_EQ (pool[32], 0.0);
    EXPECT_EQ (pool[33], 0.0);
}
