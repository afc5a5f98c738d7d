/*
 * Starts from sessions whose masters are finished but whose delivered crest still waits for its
 * report rows, and drives refreshReportRows by hand, one call at a time. requestReportRows raises
 * reportRowsPending; each call then works on the master under reportRowCursor, first copying rows
 * in batches, then running the quantile passes. The outcome lands in the master's crest, quantile
 * blocks and impact costs and is told through notes. The fixture writes matching identities into
 * session, record and run, so a test can break one match and look at the reason given.
 */
#include "core/engine/DeliveryStats.h"
#include "core/messages/MessageIds.h"
#include "core/session/MasterRun.h"
#include "core/session/work/DeliveryCrest.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace worksources;

namespace
{
constexpr std::uint64_t sourceKeyOf = 0x5151;
constexpr std::uint64_t analysisKeyOf = 0x7373;
constexpr std::uint32_t rate = 48000;

/** A session holding `masters` finished masters whose delivered crest waits for its report rows,
    and a crest item of `rows` rows made with the built-in crest settings. The master i has a
    crest that lost (i + 1) dB less than its source at every fifth block: the numbers differ per
    master and per column only so that the quantiles have something to find. */
struct ReportFixture
{
    // Writes the end state of a master run straight into the session, so no audio is loaded or
    // rendered. The vectors get their final size before their data pointers are handed out, as a
    // later resize could move the storage under those pointers.
    explicit ReportFixture (std::uint64_t rows, std::uint64_t masters = 1)
    {
        // A block spans blockHops hops of a tenth of a second, so 40 rows with 4 hops need 43
        // sections, and 43 * 48000 / 10 = 206400 frames.
        const std::uint64_t sections = rows + static_cast<std::uint64_t> (crest.blockHops) - 1;
        frames = sections * rate / 10;
        s.sourceKey = sourceKeyOf;
        s.analysisKey = analysisKeyOf;

        // Ten values a row: five columns, each a peak followed by a mean square. The activity
        // array has one value for each column.
        source.assign (10 * rows, 0.0);
        active.assign (5 * rows, 1.0);
        for (std::uint64_t r = 0; r < rows; ++r)
            for (std::uint64_t k = 0; k < 5; ++k)
            {
                source[10 * r + 2 * k] = 0.5;       // peak
                source[10 * r + 2 * k + 1] = 0.01;  // mean square
            }
        // These readings describe the settings the source rows were made with. They have to agree
        // with the default CrestSettings, or settingsMatch turns false.
        readings = {
            reading ("sampleRate", rate),       reading ("droppedHops", 0),        reading ("nonFiniteSamples", 0),
            reading ("invalidReason", 0),       reading ("bandEdgeHz[0]", 120.0),  reading ("bandEdgeHz[1]", 2000.0),
            reading ("bandEdgeHz[2]", 6000.0),  reading ("configuredHopMs", 100.0), reading ("blockHops", 4),
            reading ("configuredProgrammeFloorDb", -70.0), reading ("bandShareFloorDb", -40.0),
        };
        arrays[0].name = "blocks";
        arrays[0].columns = 10;
        arrays[0].values = source.data();
        arrays[0].count = source.size();
        arrays[1].name = "active";
        arrays[1].columns = 5;
        arrays[1].values = active.data();
        arrays[1].count = active.size();
        AnalysisItem& item = s.item (AnalysisKind::crest);
        item.kind = AnalysisKind::crest;
        item.state = ItemState::done;
        item.reason = MeasureReason::none;
        item.key = analysisKeyOf;
        item.frames = frames;
        item.readings = readings.data();
        item.readingCount = readings.size();
        item.arrays = arrays.data();
        item.arrayCount = arrays.size();

        s.masters.reset (new MasterRecord[masters]);
        s.spareMasters.reset (new MasterRecord[masters]);
        s.runs.reset (new MasterRun[masters]);
        s.masterCount = masters;
        s.masterCapacity = masters;
        for (std::uint64_t m = 0; m < masters; ++m)
        {
            MasterRecord& record = s.masters[m];
            record.id = static_cast<std::uint32_t> (100 + m);
            record.hasResult = 1;
            record.request.sourceKey = sourceKeyOf;
            record.request.planFingerprint = 0xF00D + m;
            record.request.buildWord = 7;
            record.request.runRate = rate;
            record.request.runFrames = static_cast<std::int32_t> (frames);
            record.quantiles.present = 1;
            // The engine leaves its impact readings pending on the delivery statistics to come.
            record.result.costsPresent = 1;
            for (const CostSlot slot : { impactLossLow, impactLossLowMid, impactLossHighMid, impactLossHigh, impactLossWhole })
                record.result.costs[slot] = Reading::missing (readingPending);

            MasterRun& run = s.runs[m];
            // The run repeats what the record and the session say of the master. A disagreement in
            // master id, analysis key or plan fingerprint makes the rows unsupported.
            run.identity.masterId = record.id;
            run.identity.sourceKey = sourceKeyOf;
            run.identity.analysisKey = analysisKeyOf;
            run.identity.planFingerprint = record.request.planFingerprint;
            run.identity.buildWord = 7;
            run.identity.runRate = rate;
            run.identity.runFrames = record.request.runFrames;
            run.identity.crest = crest;
            // Two halves of 5 * rows doubles, of which the report's rows take the second, so 40
            // rows need 400.
            run.buffers.bandEnergy.assign (2 * 5 * rows, 0.0);
            run.buffers.blockValues.assign (rows + 8, 0.0);
            run.buffers.deliveredRows.assign (10 * rows, 0.0);
            for (std::uint64_t r = 0; r < rows; ++r)
                for (std::uint64_t k = 0; k < 5; ++k)
                {
                    // A master whose peaks came down by (m + 1) dB at every fifth block.
                    const double down = r % 5 == 0 ? std::pow (10.0, -static_cast<double> (m + 1) / 20.0) : 1.0;
                    // The mean square stays as it was, so the peak change is the whole crest
                    // change. For master 0 the peak goes from 0.5 to about 0.4456, and the crest
                    // from 20 * log10 (0.5 / 0.1) = 13.98 dB to 12.98 dB.
                    run.buffers.deliveredRows[10 * r + 2 * k] = 0.5 * down;
                    run.buffers.deliveredRows[10 * r + 2 * k + 1] = 0.01;
                }

            MasterCrestResult& c = record.crest;
            c.state = CrestState::pending;
            c.rowCount = rows;
            c.rate = rate;
            c.delivered.status = DeliveryStatus::notMade;
            c.delivered.reason = DeliveryReason::noFloorKnown;
            c.delivered.sourceRate = rate;
            c.delivered.sectionCount = static_cast<std::uint32_t> (sections);
            c.delivered.setup = deliverySetupOf (crest);
            c.delivered.sourceFrames = static_cast<std::int64_t> (frames);
            c.delivered.noFrameLeftOut = 1;
            c.delivered.statisticsRows = run.buffers.deliveredRows.data();
            c.delivered.statisticsDoubles = 10 * rows;
        }
    }

    static Observation reading (std::string_view name, double v)
    {
        Observation o;
        o.name = name;
        o.value = v;
        o.valid = 1;
        o.reason = MeasureReason::none;
        return o;
    }

    Session s;
    CrestSettings crest;
    std::uint64_t frames = 0;
    std::vector<double> source;
    std::vector<double> active;
    std::vector<Observation> readings;
    std::array<ObservationArray, 2> arrays {};
};

std::vector<std::uint16_t> notesFor (const Session& s, std::uint32_t id)
{
    std::vector<std::uint16_t> ids;
    for (const SessionEvent& e : eventsOf (s))
        if (e.kind == EventKind::note && e.itemId == id)
            ids.push_back (e.note.message.id);
    return ids;
}
} // namespace

// A call copies at most 16 rows, so 40 rows take three. The third copies the remaining 8 and in
// the same call marks the crest known and begins the quantiles. The cursor stays at 0, since the
// master still has its quantile passes to run.
TEST (ReportRows, FortyRowsCopyAsSixteenSixteenAndEightWithTheQuantilesBegunInTheThirdStep)
{
    ReportFixture f (40);
    Session& s = f.s;
    s.requestReportRows (MeasureReason::none);
    ASSERT_EQ (s.reportRowsPending, 1);
    const MasterRun& run = s.runs[0];
    const std::uint64_t expected[] = { 16, 32, 40 };
    for (int step = 0; step < 3; ++step)
    {
        SCOPED_TRACE (step);
        s.refreshReportRows();
        EXPECT_EQ (run.progress.nextReportRow, expected[step]);
        EXPECT_EQ (run.progress.begun, step == 2 ? 1 : 0);
        EXPECT_EQ (s.masters[0].crest.state, step == 2 ? CrestState::known : CrestState::pending);
        EXPECT_EQ (s.reportRowCursor, 0u);
    }
    // The copied rows are the report's floor rows, in the second half of the band-energy buffer.
    const MasterCrestResult& crest = s.masters[0].crest;
    ASSERT_NE (crest.rows, nullptr);
    EXPECT_EQ (crest.rowValues, 200u);
    // The offset is 5 columns * 40 rows = 200. crest.rows points into the run's buffer and is no
    // copy, so it depends on that buffer staying in place.
    EXPECT_EQ (crest.rows, run.buffers.bandEnergy.data() + 200);
    for (std::uint64_t i = 0; i < 200; ++i)
        ASSERT_EQ (crest.rows[i], f.active[i]) << i;

    // The five quantile passes then run to the end, and the crest is told with its costs.
    s.clearEvents();
    // The bound turns a pass that never ends into a failed expectation below instead of a hang.
    for (int step = 0; step < 100000 && s.reportRowsPending != 0; ++step)
        s.refreshReportRows();
    EXPECT_EQ (s.reportRowsPending, 0);
    EXPECT_EQ (run.progress.quantilesDone, 5);
    // Every fifth block was lowered, 8 of the 40, so the worst 5% lies well inside the lowered
    // ones and the quantile comes out as the full 1 dB.
    for (const TraceQuantileBlock& b : s.masters[0].quantiles.blocks)
    {
        EXPECT_EQ (b.state, MeasureReason::none);
        EXPECT_EQ (b.valid, 1);
        // The worst 5% of the windows lost the 1 dB the master took off them.
        EXPECT_NEAR (b.value, 1.0, 1e-6);
    }
    // The master's impact readings, of the four bands and of the whole signal, are the blocks'.
    for (std::size_t k = 0; k < 5; ++k)
    {
        // The cast relies on the five impact slots being numbered 0 to 4 in the order of the
        // quantile blocks.
        const Reading& impact = s.masters[0].result.costs[static_cast<CostSlot> (k)];
        EXPECT_EQ (impact.status, readingValid) << k;
        EXPECT_TRUE (impact.present()) << k;
        EXPECT_NEAR (impact.value, 1.0, 1e-6) << k;
        EXPECT_EQ (impact.extra, s.masters[0].quantiles.blocks[k].count) << k;
    }
    const std::vector<std::uint16_t> notes = notesFor (s, 100);
    ASSERT_GE (notes.size(), 2u);
    EXPECT_EQ (notes[0], messageId::masterCrestDelivered);
    EXPECT_EQ (notes[1], messageId::masterCostCrest);
    if (notes.size() > 2)
        EXPECT_EQ (notes[2], messageId::masterCostBands);
}

// A pending crest analysis is no failure: each call steps past one master, leaves its crest
// pending and reports nothing. Three calls take the cursor to 3; the fourth finds no master left,
// lowers reportRowsPending and sets the cursor back to 0.
TEST (ReportRows, WithTheCrestAnalysisPendingTheCursorPassesEveryMasterUnchanged)
{
    ReportFixture f (40, 3);
    Session& s = f.s;
    s.item (AnalysisKind::crest).state = ItemState::pending;
    s.requestReportRows (MeasureReason::none);
    const std::uint64_t generation = s.generation;
    for (std::uint64_t m = 0; m < 3; ++m)
    {
        s.refreshReportRows();
        EXPECT_EQ (s.reportRowCursor, m + 1);
    }
    s.refreshReportRows();
    EXPECT_EQ (s.reportRowsPending, 0);
    EXPECT_EQ (s.reportRowCursor, 0u);
    EXPECT_EQ (s.generation, generation);
    EXPECT_EQ (s.eventCount(), 0u);
    for (std::uint64_t m = 0; m < 3; ++m)
    {
        EXPECT_EQ (s.masters[m].crest.state, CrestState::pending);
        EXPECT_EQ (s.runs[m].progress.nextReportRow, 0u);
        EXPECT_EQ (s.runs[m].progress.quantilesDone, 0);
    }
    // Once the crest analysis is done it asks again, and the rows are copied.
    s.item (AnalysisKind::crest).state = ItemState::done;
    // Publishing the finished item raises reportRowsPending without a new requestReportRows. As
    // the cursor went back to 0, the next call starts with the first master.
    s.postEvent (s.publishResult (1, s.item (AnalysisKind::crest)));
    EXPECT_EQ (s.reportRowsPending, 1);
    s.refreshReportRows();
    EXPECT_EQ (s.runs[0].progress.nextReportRow, 16u);
}

// Each case breaks one condition of an otherwise complete fixture. A single refresh call settles
// the master: the reason goes to the crest, the quantile blocks and the impact costs, one note is
// posted, and the cursor moves on.
TEST (ReportRows, RowsThatCannotBeBuiltMakeTheCrestUnavailableWithTheReason)
{
    struct Case
    {
        const char* name;
        int how;
        MeasureReason reason;
    };
    const Case cases[] = {
        { "run of another master", 0, MeasureReason::unsupported },
        { "another analysis", 1, MeasureReason::unsupported },
        { "another plan", 2, MeasureReason::unsupported },
        { "settings differ", 3, MeasureReason::unsupported },
        { "no room for the rows", 4, MeasureReason::memory },
        { "crest analysis not run", 5, MeasureReason::tooShort },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReportFixture f (40);
        Session& s = f.s;
        MasterRun& run = s.runs[0];
        // Cases 0 to 3 change one side of a match: the record's id is 100, not 99, and the
        // settings have 4 hops, not 5. Case 4 leaves 390 doubles where 40 rows need 400. Case 5
        // has no analysis result to read.
        switch (c.how)
        {
            case 0: run.identity.masterId = 99; break;
            case 1: s.analysisKey = 1; break;
            case 2: run.identity.planFingerprint = 1; break;
            case 3: run.identity.crest.blockHops = 5; break;
            case 4: run.buffers.bandEnergy.assign (2 * 5 * 39, 0.0); break;
            case 5: s.item (AnalysisKind::crest).state = ItemState::notRun; break;
        }
        // The argument is the reason to give when the crest analysis was not run, so case 5
        // expects it back; the other cases report their own.
        s.requestReportRows (MeasureReason::tooShort);
        s.refreshReportRows();
        const MasterRecord& m = s.masters[0];
        EXPECT_EQ (m.crest.state, CrestState::unavailable);
        EXPECT_EQ (m.crest.reason, c.reason);
        for (const TraceQuantileBlock& b : m.quantiles.blocks)
        {
            EXPECT_EQ (b.state, c.reason);
            EXPECT_EQ (b.valid, 0);
        }
        // The impact readings no longer wait: they hold the reason there is none.
        for (std::size_t k = 0; k < 5; ++k)
        {
            EXPECT_EQ (m.result.costs[static_cast<CostSlot> (k)].status, static_cast<std::uint8_t> (c.reason)) << k;
            EXPECT_FALSE (m.result.costs[static_cast<CostSlot> (k)].present()) << k;
        }
        EXPECT_EQ (notesFor (s, m.id), std::vector<std::uint16_t> { messageId::masterCrestUnavailable });
        EXPECT_EQ (s.reportRowCursor, 1u);
    }
}

// The match needs three things at once: the report's number of rows, the same settings, and a
// delivery that did not fail. The fixture's notMade status is accepted. Each check below changes
// one of the three and leaves the others alone.
TEST (ReportRows, SettingsMatchNeedsTheReportOfTheDeliveredRows)
{
    ReportFixture f (40);
    const ProgrammeFloorReport report = programmeFloorReport (f.s.item (AnalysisKind::crest));
    const MasterCrestResult& crest = f.s.masters[0].crest;
    EXPECT_TRUE (settingsMatch (crest, report, f.crest));
    MasterCrestResult fewer = crest;
    fewer.rowCount = 39;
    EXPECT_FALSE (settingsMatch (fewer, report, f.crest));
    CrestSettings other = f.crest;
    other.floorDb = -60.0;
    EXPECT_FALSE (settingsMatch (crest, report, other));
    MasterCrestResult failed = crest;
    failed.delivered.status = DeliveryStatus::failed;
    EXPECT_FALSE (settingsMatch (failed, report, f.crest));
}
