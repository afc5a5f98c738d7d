#include "core/session/MasterRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace vantrel::session;

namespace
{
// Every list of a run, so that each one is filled and checked alike.
constexpr GrowBuffer<double> MasterRunBuffers::* lists[] = {
    &MasterRunBuffers::sections, &MasterRunBuffers::gainReduction, &MasterRunBuffers::glueTrace,
    &MasterRunBuffers::saturationTrace, &MasterRunBuffers::bandEnergy, &MasterRunBuffers::blockValues,
    &MasterRunBuffers::blockValuesSecond, &MasterRunBuffers::blockRows, &MasterRunBuffers::statistics,
    &MasterRunBuffers::traceSamples, &MasterRunBuffers::traceFrames,
};

void fill (MasterRun& run, double base)
{
    std::uint64_t n = 3;
    for (auto list : lists)
    {
        (run.buffers.*list).assign (n, base + (double) n);
        ++n;
    }
    run.identity.masterId = 7;
    run.chain.stages.glue.ratio = 4.0;
    run.progress.quantilesDone = 3;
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
    for (auto list : lists)
    {
        EXPECT_EQ ((run->buffers.*list).data(), nullptr);
        EXPECT_EQ ((run->buffers.*list).length(), 0u);
    }
}

TEST (MasterRun, SelfMoveKeepsEveryBuffer)
{
    auto run = std::make_unique<MasterRun>();
    fill (*run, 10.0);
    const double* before[std::size (lists)];
    for (size_t i = 0; i < std::size (lists); ++i)
        before[i] = (run->buffers.*lists[i]).data();

    MasterRun::moveFrom (*run, *run);

    std::uint64_t n = 3;
    for (size_t i = 0; i < std::size (lists); ++i, ++n)
    {
        const auto& list = run->buffers.*lists[i];
        EXPECT_EQ (list.data(), before[i]);
        ASSERT_EQ (list.length(), n);
        EXPECT_EQ (list[n - 1], 10.0 + (double) n);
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
    const double* before[std::size (lists)];
    for (size_t i = 0; i < std::size (lists); ++i)
        before[i] = (source->buffers.*lists[i]).data();
    source->identity.masterId = 9;
    source->progress.nextReportRow = 12;

    MasterRun::moveFrom (*destination, *source);

    std::uint64_t n = 3;
    for (size_t i = 0; i < std::size (lists); ++i, ++n)
    {
        const auto& to = destination->buffers.*lists[i];
        const auto& from = source->buffers.*lists[i];
        EXPECT_EQ (to.data(), before[i]);
        ASSERT_EQ (to.length(), n);
        EXPECT_EQ (to[0], 10.0 + (double) n);
        EXPECT_EQ (from.data(), nullptr);
        EXPECT_EQ (from.length(), 0u);
    }
    EXPECT_EQ (destination->identity.masterId, 9u);
    EXPECT_EQ (destination->progress.nextReportRow, 12u);
    EXPECT_EQ (destination->progress.quantilesDone, 3);
}
