/*
 * Checks how an ended gain search is turned into a report. beginLandingReport takes the outcome
 * and puts the probe rows into the run's pass records; stepLandingReport is then called repeatedly
 * and copies the traces a limited number of rows at a time until it returns true. The caller keeps
 * the row counter between steps. The run owns the lists and the report only points into them, so
 * the run has to outlive the report.
 */
#include "core/session/LandingReport.h"

#include "core/engine/GainSearch.h"
#include "core/session/MasterRun.h"
#include "tests/support/EndedSearch.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantrel::session;

namespace
{
/** A search that ended with `status` after `rows` probes, its landed figures finite. */
std::unique_ptr<GainSearch> endedSearch (std::int32_t status, std::int32_t rows = 3)
{
    auto s = endedsearch::endedSearch (status, rows);
    // Gains of 1, 2, 3 and so on let a copied probe row be recognised by its value.
    for (std::int32_t i = 0; i < rows; ++i)
        s->last.probeRows[static_cast<std::size_t> (i)].gainDb = 1.0 + i;
    return s;
}

/** Gives trace `t` of the search `points` points over 48000 frames, point i's minimum -i. */
void fillTrace (GainSearch& s, std::size_t t, std::size_t points)
{
    SearchTrace& trace = s.reductionTraces[t];
    trace.points.assign (points, {});
    for (std::size_t i = 0; i < points; ++i)
    {
        trace.points[i].minimum = -static_cast<double> (i);
        // With means set, the copied row's mean is this 2.0 as it stands; it is not divided by the
        // endCount of 4.
        trace.points[i].sum = 2.0;
        trace.points[i].endCount = 4;
    }
    trace.frameCount = 48000;
    trace.means = 1;
    trace.kind = static_cast<std::uint8_t> (t);
}

/** A run whose lists hold `buckets` rows per trace, without the saturation trace. */
std::unique_ptr<MasterRun> runFor (std::uint64_t buckets)
{
    auto run = std::make_unique<MasterRun>();
    // Without this store beginLandingReport refuses the run.
    run->buffers.passRecords.assign (passRecordCapacity, PassRecord {});
    // Two traces share this list one after the other, hence twice the rows; the glue trace has a
    // list to itself.
    run->buffers.gainReduction.assign (2 * buckets, CopiedTracePoint {});
    run->buffers.glueTrace.assign (buckets, CopiedTracePoint {});
    run->identity.runRate = 48000;
    return run;
}
} // namespace

TEST (LandingReport, ANewReportHasKindFourAndNothingElse)
{
    const LandingReport report;
    // This is also the kind a report goes back to when beginLandingReport refuses.
    EXPECT_EQ (report.kind, LandingOutcome::Kind::otherEnd);
    EXPECT_EQ (report.deliverPcm, 0);
    EXPECT_EQ (report.wall, 0);
    EXPECT_EQ (report.readingPasses, 0u);
    EXPECT_EQ (report.outcome.passRecords, nullptr);
}

TEST (LandingReport, BeginTakesTheOutcomeAndAsksForTheOutputUnlessTheSearchFailedOrWasCancelled)
{
    struct Case
    {
        std::int32_t status;
        LandingOutcome::Kind kind;
        std::uint8_t deliver;
    };
    using K = LandingOutcome::Kind;
    // Statuses 0, 1, 4 and 5 still ask for the output, even though only the first is solved. 9 is
    // cancelled, 8 and 6 are failed, and these three ask for none.
    const Case cases[] = { { 0, K::solved, 1 },    { 1, K::unreachable, 1 }, { 4, K::passLimit, 1 }, { 5, K::otherEnd, 1 },
                           { 9, K::cancelled, 0 }, { 8, K::failed, 0 },      { 6, K::failed, 0 } };
    for (const Case& c : cases)
    {
        auto search = endedSearch (c.status);
        // The stop flag comes back as wall, the slope as wallSlope and the best statistic as
        // wallP95.
        search->last.efficiencyStop = 1;
        search->last.efficiencySlope = 0.25;
        search->last.bestStatistic = 1.5;
        auto run = runFor (4);
        LandingReport report;
        ASSERT_TRUE (beginLandingReport (*search, 2, 10, *run, report)) << c.status;
        EXPECT_EQ (report.kind, c.kind) << c.status;
        EXPECT_EQ (report.outcome.kind, c.kind) << c.status;
        EXPECT_EQ (report.deliverPcm, c.deliver) << c.status;
        EXPECT_EQ (report.wall, 1);
        EXPECT_TRUE (report.wallSlope.present);
        EXPECT_EQ (report.wallSlope.value, 0.25);
        EXPECT_EQ (report.wallP95.value, 1.5);
        EXPECT_EQ (report.readingPasses, 5u); // 2 before it, 3 of its own
        // The probe rows go into the run's own store, after the records already there.
        EXPECT_EQ (report.outcome.passRecords, run->buffers.passRecords.data());
        EXPECT_EQ (report.outcome.passRecordCount, 5u);
        // Two records came before, so the three probes land at indices 2 to 4 with gains 1.0 to
        // 3.0.
        EXPECT_EQ (run->buffers.passRecords[2].gainDb, 1.0);
        EXPECT_EQ (run->buffers.passRecords[4].gainDb, 3.0);
    }
}

TEST (LandingReport, BeginRefusesWithoutAPassRecordStoreOrForAnOutcomeThatCannotBeTaken)
{
    auto search = endedSearch (0);
    // A default run has an empty pass record list.
    MasterRun bare;
    LandingReport report;
    // Set to another kind first, so that the refusal is seen to reset the report rather than leave
    // it alone.
    report.kind = LandingOutcome::Kind::solved;
    EXPECT_FALSE (beginLandingReport (*search, 0, 0, bare, report));
    EXPECT_EQ (report.kind, LandingOutcome::Kind::otherEnd);

    auto run = runFor (4);
    // The store has room this time; a gain that is not a number is what makes the outcome
    // unusable.
    search->last.gainDb = std::nan ("");
    EXPECT_FALSE (beginLandingReport (*search, 0, 0, *run, report));
    EXPECT_EQ (report.kind, LandingOutcome::Kind::otherEnd);
}

TEST (LandingReport, StepsCopyTheTracesAtMostABudgetAPass)
{
    auto search = endedSearch (0);
    for (std::size_t t = 0; t < 4; ++t)
        fillTrace (*search, t, 2500);
    auto run = runFor (2500);
    LandingReport report;
    ASSERT_TRUE (beginLandingReport (*search, 0, 0, *run, report));
    std::uint64_t counter = 0;
    EXPECT_FALSE (stepLandingReport (*search, *run, report, counter, landingReportStepItems));
    // The counter is a row position common to the traces, not a total over them: it ends at 2500
    // although three traces are copied. The steps take 1024, 1024 and the remaining 452 rows.
    EXPECT_EQ (counter, 1024u);
    EXPECT_FALSE (stepLandingReport (*search, *run, report, counter, landingReportStepItems));
    EXPECT_EQ (counter, 2048u);
    EXPECT_TRUE (stepLandingReport (*search, *run, report, counter, landingReportStepItems));
    EXPECT_EQ (counter, 2500u);
    // A further step after the end returns true again and moves nothing, so calling once too often
    // does no harm.
    EXPECT_TRUE (stepLandingReport (*search, *run, report, counter, landingReportStepItems));
    EXPECT_EQ (counter, 2500u);

    // The limiter's and the peak cut's side by side in the gain-reduction list, the glue's in its
    // own; the saturation's has no room in this run and is left out.
    const CopiedTracePoint* rows = run->buffers.gainReduction.data();
    ASSERT_TRUE (report.outcome.summaries[0].present);
    EXPECT_EQ (report.outcome.summaries[0].rows, rows);
    // The second trace starts where the 2500 rows of the first end, so its row 7 is rows[2507]
    // below, while rows[2499] is the last row of the first.
    EXPECT_EQ (report.outcome.summaries[1].rows, rows + 2500);
    EXPECT_EQ (report.outcome.summaries[1].rowCount, 2500u);
    EXPECT_EQ (report.outcome.summaries[1].rate, 48000u);
    ASSERT_TRUE (run->traces.glue.present);
    EXPECT_EQ (run->traces.glue.rows, run->buffers.glueTrace.data());
    EXPECT_EQ (run->traces.glue.kind, 0);
    EXPECT_FALSE (run->traces.saturation.present);
    EXPECT_EQ (rows[2499].minimum, -2499.0);
    EXPECT_EQ (rows[2500 + 7].mean, 2.0);
    EXPECT_EQ (run->buffers.glueTrace[1999].minimum, -1999.0);
}

TEST (LandingReport, ASearchWithoutTracesIsCompleteAtOnceAndTracesWithoutRoomDoNotMove)
{
    // This search gets no traces, so there are no rows to copy and the first step already returns
    // true.
    auto search = endedSearch (8);
    auto run = runFor (10);
    LandingReport report;
    ASSERT_TRUE (beginLandingReport (*search, 0, 0, *run, report));
    std::uint64_t counter = 0;
    EXPECT_TRUE (stepLandingReport (*search, *run, report, counter, landingReportStepItems));
    EXPECT_EQ (counter, 0u);
    EXPECT_FALSE (report.outcome.summaries[0].present);

    // 11 rows per trace do not fit lists made for 10. The step then returns false and leaves the
    // counter at 0, without counting the ten rows that would fit.
    for (std::size_t t = 0; t < 4; ++t)
        fillTrace (*search, t, 11);
    LandingReport tight;
    ASSERT_TRUE (beginLandingReport (*search, 0, 0, *run, tight));
    EXPECT_FALSE (stepLandingReport (*search, *run, tight, counter, landingReportStepItems));
    EXPECT_EQ (counter, 0u);
}
