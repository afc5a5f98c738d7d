#include "core/session/MasterRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>

using namespace vantrel::session;

namespace
{
// Each list of a run seen alike, whatever its element: its array, its length and the value its
// first and last elements were filled with.
struct ListView
{
    const void* data = nullptr;
    std::uint64_t length = 0;
    double first = 0.0;
    double last = 0.0;
};

double valueOf (double x) { return x; }
double valueOf (const CopiedTracePoint& p) { return p.mean; }
double valueOf (const PassRecord& p) { return p.gainDb; }

template <typename T>
T elementOf (double v)
{
    if constexpr (std::is_same_v<T, double>)
        return v;
    else if constexpr (std::is_same_v<T, CopiedTracePoint>)
        return CopiedTracePoint { 0.0, 0.0, v, 0, 0 };
    else
    {
        PassRecord r;
        r.gainDb = v;
        return r;
    }
}

template <auto member>
ListView viewOf (const MasterRun& run)
{
    const auto& list = run.buffers.*member;
    const std::uint64_t n = list.length();
    return { list.data(), n, n != 0 ? valueOf (list[0]) : 0.0, n != 0 ? valueOf (list[n - 1]) : 0.0 };
}

template <auto member>
void fillOf (MasterRun& run, std::uint64_t n, double v)
{
    auto& list = run.buffers.*member;
    using Element = std::remove_cvref_t<decltype (list[0])>;
    list.assign (n, elementOf<Element> (v));
}

struct List
{
    ListView (*view) (const MasterRun&);
    void (*fill) (MasterRun&, std::uint64_t, double);
};

template <auto member>
constexpr List listOf() { return { &viewOf<member>, &fillOf<member> }; }

// Every list of a run, so that each one is filled and checked alike.
constexpr List lists[] = {
    listOf<&MasterRunBuffers::sections>(), listOf<&MasterRunBuffers::gainReduction>(), listOf<&MasterRunBuffers::glueTrace>(),
    listOf<&MasterRunBuffers::saturationTrace>(), listOf<&MasterRunBuffers::passRecords>(), listOf<&MasterRunBuffers::bandEnergy>(),
    listOf<&MasterRunBuffers::blockValues>(), listOf<&MasterRunBuffers::blockValuesSecond>(), listOf<&MasterRunBuffers::blockRows>(),
    listOf<&MasterRunBuffers::statistics>(), listOf<&MasterRunBuffers::traceSamples>(), listOf<&MasterRunBuffers::traceFrames>(),
};

void fill (MasterRun& run, double base)
{
    std::uint64_t n = 3;
    for (const List& list : lists)
    {
        list.fill (run, n, base + (double) n);
        ++n;
    }
    run.identity.masterId = 7;
    run.chain.stages.glue.ratio = 4.0;
    run.progress.quantilesDone = 3;
    run.traces[1].rowCount = 5;
}
} // namespace

TEST (MasterRun, Defaults)
{
    auto run = std::make_unique<MasterRun>();
    EXPECT_EQ (run->identity.crest.bandEdgesHz[0], 120.0);
    EXPECT_EQ (run->identity.crest.bandEdgesHz[1], 2000.0);
    EXPECT_EQ (run->identity.crest.bandEdgesHz[2], 6000.0);
    EXPECT_EQ (run->identity.crest.hopMs, 100.0);
    EXPECT_EQ (run->identity.crest.blockHops, 4);
    EXPECT_EQ (run->identity.crest.floorDb, -70.0);
    EXPECT_EQ (run->identity.crest.bandShareFloorDb, -40.0);
    EXPECT_TRUE (std::isnan (run->chain.stages.peakClipper.cutDb));
    EXPECT_TRUE (std::isnan (run->grading.referenceStages.peakClipper.expectedInputTruePeakDbTp));
    EXPECT_EQ (run->grading.present, 0);
    for (const List& list : lists)
    {
        EXPECT_EQ (list.view (*run).data, nullptr);
        EXPECT_EQ (list.view (*run).length, 0u);
    }
    EXPECT_EQ (run->traces[0].present, 0);
}

TEST (MasterRun, SelfMoveKeepsEveryBuffer)
{
    auto run = std::make_unique<MasterRun>();
    fill (*run, 10.0);
    const void* before[std::size (lists)];
    for (size_t i = 0; i < std::size (lists); ++i)
        before[i] = lists[i].view (*run).data;

    MasterRun::moveFrom (*run, *run);

    std::uint64_t n = 3;
    for (size_t i = 0; i < std::size (lists); ++i, ++n)
    {
        const ListView list = lists[i].view (*run);
        EXPECT_EQ (list.data, before[i]);
        ASSERT_EQ (list.length, n);
        EXPECT_EQ (list.last, 10.0 + (double) n);
    }
    EXPECT_EQ (run->identity.masterId, 7u);
    EXPECT_EQ (run->chain.stages.glue.ratio, 4.0);
}

TEST (MasterRun, MoveHandsTheListsOverAndEmptiesTheSource)
{
    auto source = std::make_unique<MasterRun>();
    auto destination = std::make_unique<MasterRun>();
    fill (*source, 10.0);
    fill (*destination, 50.0); // its own lists are released by the move: the leak check sees them
    const void* before[std::size (lists)];
    for (size_t i = 0; i < std::size (lists); ++i)
        before[i] = lists[i].view (*source).data;
    source->identity.masterId = 9;
    source->progress.nextReportRow = 12;

    MasterRun::moveFrom (*destination, *source);

    std::uint64_t n = 3;
    for (size_t i = 0; i < std::size (lists); ++i, ++n)
    {
        const ListView to = lists[i].view (*destination);
        const ListView from = lists[i].view (*source);
        EXPECT_EQ (to.data, before[i]);
        ASSERT_EQ (to.length, n);
        EXPECT_EQ (to.first, 10.0 + (double) n);
        EXPECT_EQ (from.data, nullptr);
        EXPECT_EQ (from.length, 0u);
    }
    EXPECT_EQ (destination->identity.masterId, 9u);
    EXPECT_EQ (destination->progress.nextReportRow, 12u);
    EXPECT_EQ (destination->progress.quantilesDone, 3);
    EXPECT_EQ (destination->traces[1].rowCount, 5u);
}
