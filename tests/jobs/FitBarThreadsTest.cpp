/*
 * Drives one FitBar from four threads at once and checks that the observer sees a single fraction
 * that never falls. Each thread reports its own take up to full rendering and then marks it done,
 * while the observer appends to a shared vector that is read after the threads have joined.
 */
#include "core/jobs/FitBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
// The bar holds its mutex while it reports, so this observer needs no lock of its own.
struct Fractions : MasterObserver
{
    std::vector<double> seen;

    void progress (const MasterProgress& p) override { seen.push_back (p.fraction); }
    void mastered (MasterResult) override {}
    void settled (SettledResult) override {}
    void damaged (DamageResult) override {}
    void stopped (StopResult) override {}
    void fitted (FitResult) override {}
    void failed (std::string, FailReason) override {}
};
} // namespace

TEST (FitBarThreads, TakesOnFourWorkersGiveOneRisingFraction)
{
    constexpr int reportsPerTake = 500;
    auto fractions = std::make_shared<Fractions>();
    FitBar bar (fractions);
    std::vector<std::thread> workers;
    // The take index is captured by value because the loop variable changes while the threads run.
    for (std::size_t take = 0; take < 4; ++take)
        workers.emplace_back ([&bar, take]
        {
            for (int i = 1; i <= reportsPerTake; ++i)
            {
                MasterProgress p;
                p.stage = MasterStage::rendering;
                p.fraction = double (i) / reportsPerTake;
                bar.progress (take, p);
            }
            bar.done (take);
        });
    for (auto& worker : workers)
        worker.join();

    ASSERT_EQ (fractions->seen.size(), 4u * reportsPerTake);
    for (std::size_t i = 1; i < fractions->seen.size(); ++i)
        ASSERT_LE (fractions->seen[i - 1], fractions->seen[i]) << i;
    // Whichever thread reports last, all four takes are then fully rendered and ungraded, so the
    // mean is 0.5. Marking a take done must neither add to its share nor remove it.
    EXPECT_DOUBLE_EQ (fractions->seen.back(), 0.5);
}
