/*
 * Checks the state of a new MasterRun and what moveFrom does with its lists, both between two runs
 * and from a run to itself. eachList is the single walk over the lists that the helpers share:
 * fill gives each list its own length and arraysOf notes the addresses. After the move,
 * expectFilled repeats the same count to find every list in its place. Equal addresses prove that
 * the arrays were handed over and not copied.
 */
#include "core/session/MasterRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

using namespace vantrel::session;

namespace
{
// Every list of a run, so that each one is filled and checked alike.
template <typename Buffers, typename Visit>
void eachList (Buffers& b, Visit&& visit)
{
    // fill and expectFilled both count up from 3 along this order, so a list's expected length
    // depends on its position here.
    visit (b.sections);
    visit (b.gainReduction);
    visit (b.glueTrace);
    visit (b.saturationTrace);
    visit (b.passRecords);
    visit (b.bandEnergy);
    visit (b.blockValues);
    visit (b.blockValuesSecond);
    visit (b.blockRows);
    visit (b.statistics);
    visit (b.traceSamples);
    visit (b.traceFrames);
    visit (b.eqCurves);
}

// Must equal the number of visits in eachList; the Defaults test counts them and compares.
constexpr std::size_t listCount = 13;

/** A mark a list's last element can carry: its value for a list of numbers, else its length. */
template <typename T>
T marked (double value)
{
    if constexpr (std::is_same_v<T, double>)
        return value;
    else
        return T {};
}

void fill (MasterRun& run, double base)
{
    // The thirteen lists get lengths 3 to 15, no two alike, so lists swapped by a move would show
    // up by length.
    std::uint64_t n = 3;
    eachList (run.buffers, [&] (auto& list) {
        using T = std::remove_reference_t<decltype (list[0])>;
        list.assign (n, marked<T> (base + (double) n));
        ++n;
    });
    run.identity.masterId = 7;
    run.chain.stages.glue.ratio = 4.0;
    run.progress.quantilesDone = 3;
    run.traces.blockCount = 5;
}

std::vector<const void*> arraysOf (const MasterRun& run)
{
    std::vector<const void*> arrays;
    eachList (run.buffers, [&] (const auto& list) { arrays.push_back (list.data()); });
    return arrays;
}

/** Each list holds n = 3, 4, ... elements, a list of numbers `base + n` in each. */
void expectFilled (const MasterRun& run, double base)
{
    std::uint64_t n = 3;
    eachList (run.buffers, [&] (const auto& list) {
        // A failed ASSERT leaves only this lambda, not the walk. n then stays behind, so the lists
        // that follow can fail as well.
        ASSERT_EQ (list.length(), n);
        // The list is const here, so const has to go along with the reference, or the comparison
        // with double would never hold.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype (list[0])>, double>)
            EXPECT_EQ (list[n - 1], base + (double) n);
        ++n;
    });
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
    // NaN marks a figure not yet known. It is unequal even to itself, so it needs isnan.
    EXPECT_TRUE (std::isnan (run->chain.stages.peakClipper.cutDb));
    EXPECT_TRUE (std::isnan (run->grading.referenceStages.peakClipper.expectedInputTruePeakDbTp));
    EXPECT_EQ (run->grading.present, 0);
    std::size_t lists = 0;
    eachList (run->buffers, [&] (const auto& list) {
        EXPECT_EQ (list.data(), nullptr);
        EXPECT_EQ (list.length(), 0u);
        ++lists;
    });
    EXPECT_EQ (lists, listCount);
    EXPECT_EQ (run->traces.glue.present, 0);
    EXPECT_EQ (run->traces.shortTerm, nullptr);
}

TEST (MasterRun, SelfMoveKeepsEveryBuffer)
{
    auto run = std::make_unique<MasterRun>();
    fill (*run, 10.0);
    const std::vector<const void*> before = arraysOf (*run);

    // A move that released the destination first would destroy its own source here.
    MasterRun::moveFrom (*run, *run);

    EXPECT_EQ (arraysOf (*run), before);
    expectFilled (*run, 10.0);
    EXPECT_EQ (run->traces.blockCount, 5u);
    EXPECT_EQ (run->identity.masterId, 7u);
    EXPECT_EQ (run->chain.stages.glue.ratio, 4.0);
}

TEST (MasterRun, MoveHandsTheListsOverAndEmptiesTheSource)
{
    auto source = std::make_unique<MasterRun>();
    auto destination = std::make_unique<MasterRun>();
    fill (*source, 10.0);
    fill (*destination, 50.0); // its own lists are released by the move: the leak check sees them
    // Taken before the move, because the source gives null addresses afterwards.
    const std::vector<const void*> before = arraysOf (*source);
    // fill sets 7 in both runs, so the 9 found in the destination can only have come from the
    // source.
    source->identity.masterId = 9;
    source->progress.nextReportRow = 12;

    MasterRun::moveFrom (*destination, *source);

    // The views of the traces pass over with the arrays they point into.
    EXPECT_EQ (arraysOf (*destination), before);
    expectFilled (*destination, 10.0);
    EXPECT_EQ (destination->traces.blockCount, 5u);
    EXPECT_EQ (source->traces.blockCount, 0u);
    eachList (source->buffers, [] (const auto& from) {
        EXPECT_EQ (from.data(), nullptr);
        EXPECT_EQ (from.length(), 0u);
    });
    EXPECT_EQ (destination->identity.masterId, 9u);
    EXPECT_EQ (destination->progress.nextReportRow, 12u);
    EXPECT_EQ (destination->progress.quantilesDone, 3);
}
