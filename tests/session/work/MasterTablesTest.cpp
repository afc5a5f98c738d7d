/*
 * Checks the tables that sourceAnalysisTables builds from finished masters, and the report a
 * session hands out, against values read from the session's records, from the delivered output or
 * from records filled by hand. Rendering is slow, so one pair of masters sits in a function-local
 * static that several tests borrow; a borrower must leave that session as it found it, and the
 * test that destroys its session takes the pair out of the static first. The remaining tests build
 * their own session, two of them with a hand-placed record whose expected rows can be worked out
 * on paper. Requests come from one helper that fills in the session's source key, after which a
 * test alters single fields.
 */
#include "WorkSources.h"

#include "core/session/AnalysisTables.h"
#include "core/session/EngineHolder.h"
#include "core/session/SessionReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace vantrel::session;
using namespace worksources;

namespace
{
/** Runs the session until master `id` has finished; false when it did not. */
bool finishMaster (Session& s, std::uint32_t id)
{
    // The bound on calls turns a session that keeps reporting work without finishing this master
    // into a false return instead of a test that hangs.
    for (int call = 0; call < 200000; ++call)
    {
        s.run (16);
        for (const SessionEvent& e : eventsOf (s))
            if (e.kind == EventKind::masterFinished && e.masterId == id)
                return true;
        // Asked only after the events of this run were searched: a master that finishes in the
        // very run that uses up the last work still counts as finished.
        if (! s.hasWork())
            return false;
    }
    return false;
}

/** A session that made two masters of 4 s of music: the first with the glue and the saturation
    working and a tilt, the second with the saturation off and no tilt. The first master's
    delivered output is kept for the checks; the second's is taken so nothing waits. */
struct TwoMasters
{
    // Held by pointer so that a test can destroy the session alone, while the pair around it and
    // the values saved from it live on.
    std::unique_ptr<Session> session = std::make_unique<Session>();
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    // One channel after the other, not interleaved: channel c starts at c * firstFrames. Stays
    // empty when no output was waiting.
    std::vector<float> firstPcm;
    std::int64_t firstFrames = 0;
    std::uint32_t firstChannels = 0;

    // GoogleTest's fatal assertions cannot be used in a constructor, so a failure here is recorded
    // and the construction goes on. A test that depends on the pair being complete has to assert
    // that itself, as the ones below do with masterCount or runFrames.
    TwoMasters()
    {
        Session& s = *session;
        Source source = musicLike (4.0);
        EXPECT_EQ (s.apply (loadRequest (source)).code, notRejected);
        runToEnd (s);
        EXPECT_EQ (s.state, SessionState::analysed);

        // The stage settings are written straight into the session, so they have to be in place
        // before the master is requested.
        s.settings.stages.glue.hand.on = { 1, true };
        s.settings.stages.saturation.hand.on = { 1, true };
        s.settings.stages.tilt.hand.on = { 1, true };
        s.settings.stages.tilt.hand.db = { 2.0, true };
        first = s.apply (masterRequest (1)).id;
        EXPECT_TRUE (finishMaster (s, first));
        // Read while the first master's output is the delivered one; the second master further
        // down makes an output of its own.
        firstFrames = s.deliveredFrames;
        firstChannels = s.deliveredChannels;
        if (std::unique_ptr<float[]> pcm = s.takeDeliveredPcm())
            firstPcm.assign (pcm.get(), pcm.get() + firstFrames * firstChannels);

        // Only the saturation and the tilt change between the two masters. The glue's setting is
        // not touched again, so it stays as it was set for the first.
        s.settings.stages.saturation.hand.on = { 0, true };
        s.settings.stages.tilt.hand = TiltHand {};
        second = s.apply (masterRequest (2)).id;
        EXPECT_TRUE (finishMaster (s, second));
        // The returned buffer is dropped on the spot, which frees it.
        s.takeDeliveredPcm();
    }
};

/** One pair of masters for the tests here: making them is the slow part. */
std::unique_ptr<TwoMasters>& madeMasters()
{
    // Null until the first call and again after takeMasters has moved the pair out; in both cases
    // the next call builds a fresh pair. That check is why no test depends on running before or
    // after another, and why takeMasters never hands back null.
    static std::unique_ptr<TwoMasters> made;
    if (made == nullptr)
        made = std::make_unique<TwoMasters>();
    return made;
}

// The reference is good only while the pair lives, so it must not be kept beyond a takeMasters
// call whose caller then lets the pair go.
TwoMasters& masters()
{
    return *madeMasters();
}

/** The pair for a test that destroys its session; the next test that asks makes a new pair. */
std::unique_ptr<TwoMasters> takeMasters()
{
    // Moving from the static's own pointer leaves it null, which is what makes madeMasters build
    // again. A copy of the raw pointer would leave later tests with a destroyed session.
    std::unique_ptr<TwoMasters> taken = std::move (madeMasters());
    return taken;
}

// `end` counts the rendered run's frames for the trace kinds and the source's frames for the two
// loudness kinds, so the caller has to pass the length that fits the kind. `start` is not set here
// and keeps its default; a test whose span begins elsewhere sets it on the result.
AnalysisTableRequest masterTable (const Session& s, AnalysisTableKind kind, std::uint32_t id, std::uint64_t end, std::uint32_t points = 100)
{
    AnalysisTableRequest r;
    r.kind = kind;
    r.key = s.sourceKey;
    r.master = static_cast<std::int32_t> (id);
    r.end = end;
    r.points = points;
    return r;
}

// Needs a session with at least one master, because an unknown id records a failure and then still
// returns the first record. The reference points into the session's own array, so it must not be
// used after that master is dropped or the session is gone.
const MasterRecord& recordOf (const Session& s, std::uint32_t id)
{
    for (std::uint64_t i = 0; i < s.masterCount; ++i)
        if (s.masters[i].id == id)
            return s.masters[i];
    ADD_FAILURE() << id;
    return s.masters[0];
}

/** The one master record of `s`, placed by hand with an empty run record: master `id` of the
    session's source. */
MasterRecord& handMadeMaster (Session& s, std::uint32_t id)
{
    // The key must not be 0, which table requests refuse as a bad request, and the record's
    // request repeats it because masterTable copies the session's key into each request.
    s.sourceKey = 0x5EED;
    s.masters.reset (new MasterRecord[1]);
    // Runs and masters are parallel arrays: runs[0] belongs to masters[0], so both get one element
    // to match the count. The tests point the traces in them at local vectors, which the session
    // does not own.
    s.runs.reset (new MasterRun[1]);
    s.masterCount = s.masterCapacity = 1;
    MasterRecord& record = s.masters[0];
    record.id = id;
    record.request.sourceKey = s.sourceKey;
    return record;
}
} // namespace

TEST (MasterTables, EveryMasterKindOfAFinishedMasterReturnsRows)
{
    TwoMasters& m = masters();
    const Session& s = *m.session;
    ASSERT_EQ (s.masterCount, 2u);
    const MasterTraces& traces = recordOf (s, m.first).traces;
    ASSERT_GT (traces.runFrames, 0u);
    const std::uint64_t run = traces.runFrames;
    const std::uint64_t source = s.frames;

    // Each request asks for 100 points. The level kinds multiply that, 100 x 2 channels = 200 rows
    // and 100 x 4 signals = 400, while the 4 s source has only 40 blocks of 100 ms, so the
    // loudness kinds stop at 40. The record kind answers with no rows at all, as its content
    // travels in the report beside them.
    const struct { AnalysisTableKind kind; std::uint64_t end; std::uint32_t columns; std::uint64_t rows; } cases[] {
        { AnalysisTableKind::limiter, run, 7, 100 },
        { AnalysisTableKind::cutPeaks, run, 7, 100 },
        { AnalysisTableKind::glue, run, 7, 100 },
        { AnalysisTableKind::saturation, run, 7, 100 },
        { AnalysisTableKind::masterLevelRows, run, 7, 200 },   // a row per channel and point
        { AnalysisTableKind::masterLevels, run, 13, 400 },     // four signals per point
        { AnalysisTableKind::momentaryLoudness, source, 3, 40 },   // a value per 100 ms
        { AnalysisTableKind::shortTermLoudness, source, 3, 40 },
        { AnalysisTableKind::masterRecord, run, 0, 0 },
    };
    for (const auto& c : cases)
    {
        AnalysisTable t = sourceAnalysisTables (*m.session, masterTable (s, c.kind, m.first, c.end));
        const int kind = static_cast<int> (c.kind);
        ASSERT_EQ (t.status, tableStatus::ready) << kind << " reason " << int (t.reason);
        EXPECT_EQ (t.reason, MeasureReason::none) << kind;
        EXPECT_EQ (t.id, m.first) << kind;
        EXPECT_EQ (t.columns, c.columns) << kind;
        EXPECT_EQ (t.rows, c.rows) << kind;
        EXPECT_EQ (t.values.size(), c.rows * c.columns) << kind;
        EXPECT_EQ (t.cached, 0) << kind;
        // Only positive infinity is ruled out. NaN and negative infinity are legitimate values:
        // loudness rows use NaN for a block whose window is not yet full and negative infinity for
        // one without signal.
        for (double v : t.values)
            EXPECT_FALSE (std::isinf (v) && v > 0.0) << kind;
    }
}

TEST (MasterTables, TheWholeMastersLevelRowsAreTheDeliveredOutputsLevels)
{
    TwoMasters& m = masters();
    const Session& s = *m.session;
    const MasterTraces& traces = recordOf (s, m.first).traces;
    ASSERT_EQ (static_cast<std::uint64_t> (m.firstFrames), traces.runFrames);
    ASSERT_EQ (m.firstChannels, 2u);

    // One point over the whole run merges all steps into a single row per channel, which can be
    // held against a plain scan of the delivered samples.
    const AnalysisTable rows = sourceAnalysisTables (*m.session, masterTable (s, AnalysisTableKind::masterLevelRows, m.first, traces.runFrames, 1));
    ASSERT_EQ (rows.status, tableStatus::ready);
    ASSERT_EQ (rows.rows, 2u);
    // One point gives four rows, one per signal. The first two are the left and right channels, so
    // only those are compared with the delivered output.
    const AnalysisTable stats = sourceAnalysisTables (*m.session, masterTable (s, AnalysisTableKind::masterLevels, m.first, traces.runFrames, 1));
    ASSERT_EQ (stats.status, tableStatus::ready);
    ASSERT_EQ (stats.rows, 4u);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        const float* x = m.firstPcm.data() + c * m.firstFrames;
        double lowest = x[0], highest = x[0], energy = 0.0;
        for (std::int64_t i = 0; i < m.firstFrames; ++i)
        {
            lowest = std::min<double> (lowest, x[i]);
            highest = std::max<double> (highest, x[i]);
            energy += static_cast<double> (x[i]) * x[i];
        }
        const double rms = std::sqrt (energy / static_cast<double> (m.firstFrames));
        const double* row = rows.values.data() + 7 * c;
        EXPECT_EQ (row[0], 0.0);
        EXPECT_EQ (row[1], static_cast<double> (m.firstFrames));
        EXPECT_EQ (row[2], c);
        EXPECT_EQ (row[3], lowest);
        EXPECT_EQ (row[4], highest);
        // The lowest and highest sample must match exactly, since picking an extreme involves no
        // rounding. The RMS comes from a long sum whose rounding depends on how it was grouped, so
        // it gets a relative tolerance.
        EXPECT_NEAR (row[5], rms, 1e-9 * rms);
        EXPECT_EQ (row[6], static_cast<double> (m.firstFrames));
        // The statistics of the same span agree with the rows: minimum, maximum and count.
        const double* span = stats.values.data() + 13 * c;
        EXPECT_EQ (span[2], c);
        EXPECT_EQ (span[3], lowest);
        EXPECT_EQ (span[4], highest);
        EXPECT_EQ (span[11], static_cast<double> (m.firstFrames));
    }
}

TEST (MasterTables, TheLoudnessRowsWaitForTheirWindowAndTheTracesCoverTheSpan)
{
    TwoMasters& m = masters();
    const Session& s = *m.session;
    const MasterTraces& traces = recordOf (s, m.first).traces;
    // 2048 is the largest number of points a request may ask for and far more than the 40 blocks
    // here, so nothing is thinned out and the table calls itself complete.
    const AnalysisTable momentary = sourceAnalysisTables (*m.session, masterTable (s, AnalysisTableKind::momentaryLoudness, m.first, s.frames, 2048));
    ASSERT_EQ (momentary.status, tableStatus::ready);
    ASSERT_GE (momentary.rows, 4u);
    EXPECT_EQ (momentary.complete, 1);
    for (std::uint64_t r = 0; r < momentary.rows; ++r)
    {
        const double* row = momentary.values.data() + 3 * r;
        // A row is stamped with the end of its block: row 0 at frame 4800, row 3 at 19200. The
        // momentary window is 400 ms, four blocks, so rows 0 to 2 have no value and carry status
        // 4, and row 3 is the first with a loudness.
        EXPECT_EQ (row[0], std::round (static_cast<double> (r + 1) * 4800.0)) << r;
        if (r < 3)
        {
            EXPECT_TRUE (std::isnan (row[1])) << r;
            EXPECT_EQ (row[2], 4.0) << r;
        }
        else
        {
            EXPECT_EQ (row[2], 0.0) << r;
            // A loose range on purpose: it tells a real loudness from a placeholder without fixing
            // the level of the test music.
            EXPECT_GT (row[1], -30.0) << r;
            EXPECT_LT (row[1], 0.0) << r;
        }
    }

    // The limiter's columns tile the span they were asked for.
    const AnalysisTable limiter = sourceAnalysisTables (*m.session, masterTable (s, AnalysisTableKind::limiter, m.first, traces.runFrames, 10));
    ASSERT_EQ (limiter.status, tableStatus::ready);
    ASSERT_EQ (limiter.rows, 10u);
    // Ten points are fewer than the steps the limiter trace holds, so steps were merged and the
    // table does not count as complete.
    EXPECT_EQ (limiter.complete, 0);
    EXPECT_EQ (limiter.values[0], 0.0);
    EXPECT_EQ (limiter.values[7 * 9 + 1], static_cast<double> (traces.runFrames));
    // Column 0 is a row's start and column 1 its end. Each start has to equal the end before it,
    // so no frame is left out or counted twice between the first row's 0 and the last row's
    // runFrames.
    for (std::uint64_t r = 1; r < 10; ++r)
        EXPECT_EQ (limiter.values[7 * r], limiter.values[7 * (r - 1) + 1]) << r;
}

TEST (MasterTables, RefusedRequestsSayWhy)
{
    TwoMasters& m = masters();
    const Session& s = *m.session;
    const std::uint64_t run = recordOf (s, m.first).traces.runFrames;
    const AnalysisTableKind kinds[] { AnalysisTableKind::momentaryLoudness, AnalysisTableKind::shortTermLoudness,
                                      AnalysisTableKind::limiter,           AnalysisTableKind::cutPeaks,
                                      AnalysisTableKind::masterLevelRows,   AnalysisTableKind::masterLevels,
                                      AnalysisTableKind::masterRecord,      AnalysisTableKind::glue,
                                      AnalysisTableKind::saturation };
    struct Case
    {
        const char* what;
        void (*change) (AnalysisTableRequest&);
        std::uint8_t status;
    };
    // Each change spoils one field of a request that is otherwise well formed, so the status can
    // be put down to that field. Flipping the lowest bit gives a key that differs from the
    // session's whatever its value is.
    const Case cases[] {
        { "wrong key", [] (AnalysisTableRequest& r) { r.key ^= 1; }, tableStatus::keyMismatch },
        { "no such master", [] (AnalysisTableRequest& r) { r.master = 999; }, tableStatus::notAvailable },
        { "no key", [] (AnalysisTableRequest& r) { r.key = 0; }, tableStatus::badRequest },
        { "crossover 100", [] (AnalysisTableRequest& r) { r.crossover = 100.0; }, tableStatus::badRequest },
    };
    for (const Case& c : cases)
        for (AnalysisTableKind kind : kinds)
        {
            AnalysisTableRequest r = masterTable (s, kind, m.first, run);
            c.change (r);
            const AnalysisTable t = sourceAnalysisTables (*m.session, r);
            EXPECT_EQ (t.status, c.status) << c.what << " " << int (kind);
            EXPECT_EQ (t.reason, MeasureReason::unsupported) << c.what << " " << int (kind);
            EXPECT_TRUE (t.values.empty()) << c.what << " " << int (kind);
            EXPECT_EQ (t.hasMaster, 0) << c.what << " " << int (kind);
        }

    // The span and the points of a trace.
    const struct { std::uint64_t start, end; std::uint32_t points; std::uint8_t status; } spans[] {
        { 0, run + 1, 100, tableStatus::outOfBounds },
        { 10, 5, 100, tableStatus::outOfBounds },
        { 10, 10, 100, tableStatus::emptySpan },
        { 0, run, 0, tableStatus::badPoints },
        { 0, run, 2049, tableStatus::badPoints },
        { 0, run, 2048, tableStatus::ready },
    };
    for (const auto& c : spans)
    {
        AnalysisTableRequest r = masterTable (s, AnalysisTableKind::limiter, m.first, c.end, c.points);
        r.start = c.start;
        EXPECT_EQ (sourceAnalysisTables (*m.session, r).status, c.status) << c.start << " " << c.end << " " << c.points;
    }

    // The second master did not trace its saturation: absent, and said so.
    const AnalysisTable saturation = sourceAnalysisTables (*m.session, masterTable (s, AnalysisTableKind::saturation, m.second, run));
    EXPECT_EQ (saturation.status, tableStatus::notAvailable);
    // The reason sets a stage that did not work in this master apart from a request that cannot be
    // met: an unknown master gives the same status, but with the reason unsupported.
    EXPECT_EQ (saturation.reason, MeasureReason::noSignal);

    // Over the memory limit.
    Session& session = *m.session;
    const std::uint64_t limit = session.limits.memoryLimitBytes;
    // With the limit set to exactly what is already in use, there is no room for even the smallest
    // table.
    session.limits.memoryLimitBytes = session.memoryInUse();
    const AnalysisTable over = sourceAnalysisTables (session, masterTable (s, AnalysisTableKind::limiter, m.first, run));
    // Put back straight after the call, because the session is shared and every later table
    // request in other tests would be refused as well.
    session.limits.memoryLimitBytes = limit;
    EXPECT_EQ (over.status, tableStatus::overBudget);
    EXPECT_EQ (over.reason, MeasureReason::memory);
}

TEST (MasterTables, TheRecordTableCarriesAOneMasterReportThatCopiesWithIt)
{
    TwoMasters& m = masters();
    const Session& s = *m.session;
    const MasterRecord& record = recordOf (s, m.first);
    // The record kind ignores the span: an end of 0, and further down 0 points, are accepted here,
    // where a trace kind answers emptySpan or badPoints.
    const TablePlan plan = planAnalysisTable (s, masterTable (s, AnalysisTableKind::masterRecord, m.first, 0));
    EXPECT_EQ (plan.status, tableStatus::ready);
    // The plan is meant to be exact, not an estimate: it equals the size of a one-master report
    // here and the finished table's own bytes() further down.
    EXPECT_EQ (plan.peakBytes, masterReportBytes (record));
    // Two EQ curves of 128 points each, 256 points in all.
    EXPECT_EQ (plan.valueBytes, 2 * 128 * sizeof (CurvePoint));

    auto t = std::make_unique<AnalysisTable> (sourceAnalysisTables (*m.session, masterTable (s, AnalysisTableKind::masterRecord, m.first, 0, 0)));
    ASSERT_EQ (t->status, tableStatus::ready);
    ASSERT_EQ (t->hasMaster, 1);
    ASSERT_NE (t->report, nullptr);
    ASSERT_EQ (t->report->masters.size(), 1u);
    EXPECT_EQ (t->masterRecord.id, m.first);
    // The table's record and its report look at the same rows, and those are not the session's.
    // Both checks are needed: the first alone would also pass if both still pointed into the
    // session.
    EXPECT_EQ (t->masterRecord.traces.limiter.rows, t->report->masters[0].traces.limiter.rows);
    EXPECT_NE (t->masterRecord.traces.limiter.rows, record.traces.limiter.rows);
    EXPECT_EQ (t->bytes(), plan.peakBytes);

    // The original is destroyed before the copy is read. If the copy's record still pointed at
    // rows that went with the original, the loops below would read freed memory.
    const AnalysisTable copy = *t;
    t.reset();
    ASSERT_EQ (copy.hasMaster, 1);
    const MasterTraces& kept = copy.masterRecord.traces;
    ASSERT_EQ (kept.levelRowCount, record.traces.levelRowCount);
    ASSERT_EQ (kept.limiter.rowsCopied, record.traces.limiter.rowsCopied);
    for (std::uint64_t i = 0; i < kept.levelRowCount; ++i)
        ASSERT_EQ (kept.levelRows[i].maximum, record.traces.levelRows[i].maximum) << i;
    for (std::uint64_t i = 0; i < kept.limiter.rowsCopied; ++i)
        ASSERT_EQ (kept.limiter.rows[i].mean, record.traces.limiter.rows[i].mean) << i;
}

// A report lists the finished masters with their readings, traces and EQ curves in lists of its
// own: the session it came from may go first.
TEST (MasterTables, AReportOfTwoMastersOutlivesItsSession)
{
    // Taken out of the static rather than borrowed, since this test drops a master and then
    // destroys the session.
    std::unique_ptr<TwoMasters> pair = takeMasters();
    TwoMasters& m = *pair;
    Session& s = *m.session;
    ASSERT_EQ (s.masterCount, 2u);
    // The second master's delivery render and report rows finish its crest; the first's render
    // was stopped when the second began.
    runToEnd (s);
    // Values copied into vectors of their own. A MasterRecord holds its traces as pointers into
    // the session, so keeping the record itself would leave nothing valid to compare with once the
    // session is gone.
    struct Kept
    {
        std::uint32_t id;
        std::uint64_t key;
        std::uint8_t gradingState;
        std::vector<CurvePoint> curves;
        std::vector<TraceRow> levels;
        std::vector<CopiedTracePoint> limiter;
        MasterReadings readings;
        std::vector<PassRecord> passes;
        std::vector<double> crestRows;
        std::vector<double> statistics;
    };
    std::vector<Kept> kept;
    for (std::uint64_t i = 0; i < s.masterCount; ++i)
    {
        const MasterRecord& r = s.masters[i];
        const MasterTraces& t = r.traces;
        const LandingOutcome& o = r.landing.outcome;
        const MasterCrestResult& c = r.crest;
        ASSERT_EQ (t.eqPointCount, 128u);
        ASSERT_GT (t.levelRowCount, 0u);
        ASSERT_GT (t.limiter.rowsCopied, 0u);
        ASSERT_GT (r.result.readings.count, 0u);
        ASSERT_NE (o.passRecords, nullptr);
        ASSERT_GT (o.passRecordCount, 0u);
        // The landing's first summary does not have its own rows but points at the limiter trace.
        // The report has to keep that sharing, which is checked again on its side.
        ASSERT_EQ (o.summaries[0].rows, t.limiter.rows);
        if (i == 1)
        {
            ASSERT_EQ (c.state, CrestState::known);
            ASSERT_NE (c.rows, nullptr);
            ASSERT_GT (c.rowValues, 0u);
            ASSERT_NE (c.delivered.statisticsRows, nullptr);
        }
        // The values follow the order of Kept's fields. The two curves lie back to back, hence 256
        // points for an eqPointCount of 128, and the last two lists start empty because their
        // pointers may be null.
        kept.push_back ({ r.id, r.request.sourceKey, r.result.grading.state,
                          { t.eqCurves, t.eqCurves + 256 }, { t.levelRows, t.levelRows + t.levelRowCount },
                          { t.limiter.rows, t.limiter.rows + t.limiter.rowsCopied }, r.result.readings,
                          { o.passRecords, o.passRecords + o.passRecordCount }, {}, {} });
        if (c.rows != nullptr)
            kept.back().crestRows.assign (c.rows, c.rows + c.rowValues);
        if (c.delivered.statisticsRows != nullptr)
            kept.back().statistics.assign (c.delivered.statisticsRows, c.delivered.statisticsRows + c.delivered.statisticsDoubles);
    }
    // The tilt of the first master shows in its curve and not in the second's.
    EXPECT_NE (kept[0].curves[127].db, kept[1].curves[127].db);

    // A third master runs and a fourth waits behind it.
    const std::uint32_t running = s.apply (masterRequest (3)).id;
    const std::uint32_t waiting = s.apply (masterRequest (4)).id;
    ASSERT_TRUE (s.isQueuedMaster (waiting));

    // Taken with two masters finished, one running and one waiting, and before the drop below, so
    // it must go on showing both finished masters after the session has lost them.
    SessionReport report = s.report();

    // Dropping the first master frees its lists; the second's still read as they were.
    SessionRequest drop;
    drop.kind = RequestKind::dropMaster;
    drop.masterId = kept[0].id;
    ASSERT_EQ (s.apply (drop).code, notRejected);
    // The second master is now the only one left and sits at index 0, which is where the next
    // request reads its length.
    ASSERT_EQ (s.masterCount, 1u);
    // Asks for as many points as the trace has rows, so every point is one step and can be
    // compared without merging.
    const AnalysisTable second = sourceAnalysisTables (s, masterTable (s, AnalysisTableKind::limiter, kept[1].id, s.masters[0].traces.runFrames,
                                                                       static_cast<std::uint32_t> (kept[1].limiter.size())));
    ASSERT_EQ (second.status, tableStatus::ready);
    ASSERT_EQ (second.rows, kept[1].limiter.size());
    // Column 3 is the step's maximum with negative values raised to zero: -0.2 comes out as 0.0,
    // while 1.5 stays 1.5.
    for (std::size_t p = 0; p < kept[1].limiter.size(); ++p)
        ASSERT_EQ (second.values[7 * p + 3], std::max (0.0, kept[1].limiter[p].maximum)) << p;
    // From here on `s` and every pointer into its records are dead; only the report and the kept
    // copies may be read.
    m.session.reset();

    ASSERT_EQ (report.masters.size(), 2u);
    EXPECT_EQ (report.activeMaster, running);
    // The queue lists the finished masters first, then the running one, then the waiting one: 2 +
    // 1 + 1 entries.
    ASSERT_EQ (report.queueCount, 4u);
    EXPECT_EQ (report.queue[2].masterId, static_cast<std::int32_t> (running));
    EXPECT_EQ (report.queue[2].status, MasterSlotStatus::begun);
    EXPECT_EQ (report.queue[2].position, 0);
    EXPECT_EQ (report.queue[3].masterId, static_cast<std::int32_t> (waiting));
    EXPECT_EQ (report.queue[3].status, MasterSlotStatus::queued);
    EXPECT_EQ (report.queue[3].position, 2);   // behind the running master
    EXPECT_EQ (report.pendingMaster.id, waiting);
    EXPECT_EQ (report.pendingMaster.request.tag, 4u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        const MasterRecord& r = report.masters[i];
        const Kept& k = kept[i];
        EXPECT_EQ (r.id, k.id);
        EXPECT_EQ (r.request.sourceKey, k.key);
        EXPECT_EQ (r.result.grading.state, k.gradingState);
        EXPECT_EQ (report.queue[i].masterId, static_cast<std::int32_t> (k.id));
        EXPECT_EQ (report.queue[i].status, MasterSlotStatus::finished);
        EXPECT_EQ (report.queue[i].position, 0);
        const MasterTraces& t = r.traces;
        ASSERT_EQ (t.eqPointCount, 128u);
        for (std::size_t p = 0; p < 256; ++p)
        {
            ASSERT_EQ (t.eqCurves[p].hz, k.curves[p].hz) << i << " " << p;
            ASSERT_EQ (t.eqCurves[p].db, k.curves[p].db) << i << " " << p;
        }
        ASSERT_EQ (t.levelRowCount, k.levels.size());
        for (std::size_t p = 0; p < k.levels.size(); ++p)
        {
            ASSERT_EQ (t.levelRows[p].squares, k.levels[p].squares) << i << " " << p;
            ASSERT_EQ (t.levelRows[p].finiteCount, k.levels[p].finiteCount) << i << " " << p;
        }
        ASSERT_EQ (t.limiter.rowsCopied, k.limiter.size());
        for (std::size_t p = 0; p < k.limiter.size(); ++p)
            ASSERT_EQ (t.limiter.rows[p].maximum, k.limiter[p].maximum) << i << " " << p;
        // The readings, the landing's pass records and summaries and the crest's rows read as
        // they did in the session, which ASan would catch if any still pointed there.
        ASSERT_EQ (r.result.readings.count, k.readings.count);
        for (std::uint8_t p = 0; p < k.readings.count; ++p)
        {
            EXPECT_EQ (r.result.readings.rows[p].code, k.readings.rows[p].code) << i << " " << int (p);
            EXPECT_EQ (r.result.readings.rows[p].message.id, k.readings.rows[p].message.id) << i << " " << int (p);
        }
        const LandingOutcome& o = r.landing.outcome;
        ASSERT_EQ (o.passRecordCount, k.passes.size());
        for (std::size_t p = 0; p < k.passes.size(); ++p)
        {
            ASSERT_EQ (o.passRecords[p].gainDb, k.passes[p].gainDb) << i << " " << p;
            ASSERT_EQ (o.passRecords[p].loudness, k.passes[p].loudness) << i << " " << p;
        }
        EXPECT_EQ (o.summaries[0].rows, t.limiter.rows);
        EXPECT_EQ (o.summaries[1].rows, t.peakCut.rows);
        // A null pointer counts as zero values, the same way an empty list was kept for it, so the
        // first master, whose crest was stopped, passes without a special case.
        ASSERT_EQ (r.crest.rows != nullptr ? r.crest.rowValues : 0u, k.crestRows.size());
        for (std::size_t p = 0; p < k.crestRows.size(); ++p)
            ASSERT_EQ (r.crest.rows[p], k.crestRows[p]) << i << " " << p;
        // Another shared pointer: where the floor rows exist they are the crest's own rows, and
        // the report must not leave them pointing at the session.
        if (r.crest.delivered.floorRows != nullptr)
            EXPECT_EQ (r.crest.delivered.floorRows, r.crest.rows);
        ASSERT_EQ (r.crest.delivered.statisticsRows != nullptr ? r.crest.delivered.statisticsDoubles : 0u, k.statistics.size());
        for (std::size_t p = 0; p < k.statistics.size(); ++p)
            ASSERT_EQ (r.crest.delivered.statisticsRows[p], k.statistics[p]) << i << " " << p;
        // The report has no list for these two, so their pointers have to be null; copied as they
        // were, they would point at memory that went with the session.
        EXPECT_EQ (r.result.costs.run.sections, nullptr);
        EXPECT_EQ (r.result.block.delivery.statisticsRows, nullptr);
        // The report's views point into its own lists.
        EXPECT_GE (o.passRecords, report.masterPassRecords.data());
        // Equality is allowed because this is the end of the view: the last master's records may
        // finish exactly where the list does.
        EXPECT_LE (o.passRecords + o.passRecordCount, report.masterPassRecords.data() + report.masterPassRecords.size());
        if (i == 1)
        {
            EXPECT_GE (r.crest.rows, report.masterCrestValues.data());
            EXPECT_LE (r.crest.rows + r.crest.rowValues, report.masterCrestValues.data() + report.masterCrestValues.size());
        }
        EXPECT_GE (t.levelRows, report.masterLevelRows.data());
        EXPECT_LE (t.levelRows + t.levelRowCount, report.masterLevelRows.data() + report.masterLevelRows.size());
    }
    EXPECT_EQ (reportBytes (report) > 2 * sizeof (MasterRecord), true);
    destroySessionReport (report);
    EXPECT_TRUE (report.masters.empty());
}

// A source delivered as it is runs through no chain: its master has a record but no traces.
TEST (MasterTables, AnAsIsMasterHasItsRecordButNoTraces)
{
    Session s;
    Source hot = sine (2, 3.0, 1000.0, -1.2);
    ASSERT_EQ (s.apply (loadRequest (hot)).code, notRejected);
    SessionRequest target;
    target.kind = RequestKind::setTarget;
    target.targetKey = "spotify";
    ASSERT_EQ (s.apply (target).code, notRejected);
    runToEnd (s);
    const std::uint32_t id = s.apply (masterRequest (1)).id;
    ASSERT_NE (s.engineHolder, nullptr);
    // Makes sure the plan really chose as-is delivery. With a normal render the checks for absent
    // traces below would fail for a reason that has nothing to do with the tables.
    ASSERT_NE (s.engineHolder->engine.plan.asIsKind, 0);
    ASSERT_TRUE (finishMaster (s, id));

    const AnalysisTableKind absent[] { AnalysisTableKind::limiter, AnalysisTableKind::cutPeaks, AnalysisTableKind::masterLevelRows,
                                       AnalysisTableKind::masterLevels, AnalysisTableKind::momentaryLoudness };
    for (AnalysisTableKind kind : absent)
    {
        const AnalysisTable t = sourceAnalysisTables (s, masterTable (s, kind, id, s.frames));
        EXPECT_EQ (t.status, tableStatus::notAvailable) << int (kind);
        EXPECT_EQ (t.reason, MeasureReason::unsupported) << int (kind);
    }
    // The glue answers with a different reason from the kinds above, noSignal instead of
    // unsupported, so the two must not be folded into one check.
    EXPECT_EQ (sourceAnalysisTables (s, masterTable (s, AnalysisTableKind::glue, id, s.frames)).reason, MeasureReason::noSignal);
    const AnalysisTable record = sourceAnalysisTables (s, masterTable (s, AnalysisTableKind::masterRecord, id, 0));
    ASSERT_EQ (record.status, tableStatus::ready);
    EXPECT_EQ (record.masterRecord.traces.sourceFrames, s.frames);
    EXPECT_EQ (record.masterRecord.traces.eqCurves, nullptr);
    EXPECT_EQ (record.report->masterCurves.size(), 0u);
}

// A master's loudness series placed by hand: a 44.1 kHz source rendered at 48 kHz, so block k
// ends at source frame (k + 1) x 4410; the first blocks wait for their window, a NaN is not
// finite and a value at or below -120 LUFS is no signal.
TEST (MasterTables, LoudnessRowsSayWhatEachBlockHolds)
{
    Session s;
    MasterRecord& record = handMadeMaster (s, 41);
    // A block of 4800 run frames lasts 4800 x 44100 / 48000 = 4410 source frames, so the ten
    // blocks below fill the 44100 source frames exactly.
    record.traces.sourceRate = 44100;
    record.traces.runRate = 48000;
    record.traces.sourceFrames = 44100;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> momentary (10, -20.0);
    momentary[4] = nan;
    momentary[5] = -130.0;
    momentary[6] = -120.0;
    std::vector<double> shortTerm (10, -18.0);
    MasterRunTraces& run = s.runs[0].traces;
    run.momentary = momentary.data();
    run.shortTerm = shortTerm.data();
    run.blockCount = 10;
    run.blockFrames = 4800;

    const AnalysisTable t = sourceAnalysisTables (s, masterTable (s, AnalysisTableKind::momentaryLoudness, 41, 44100, 2048));
    ASSERT_EQ (t.status, tableStatus::ready);
    EXPECT_EQ (t.rate, 44100);
    ASSERT_EQ (t.rows, 10u);
    // Blocks 0 to 2 lack a full window (4), block 4 holds the NaN (5), and blocks 5 and 6 are
    // without signal (7), the latter with exactly -120, which shows that the limit itself is
    // included. Only the status tells the NaN of a missing window from that of a bad value.
    const struct { double value; double status; } rows[] {
        { nan, 4 }, { nan, 4 }, { nan, 4 }, { -20.0, 0 }, { nan, 5 },
        { -std::numeric_limits<double>::infinity(), 7 }, { -std::numeric_limits<double>::infinity(), 7 },
        { -20.0, 0 }, { -20.0, 0 }, { -20.0, 0 },
    };
    for (std::size_t k = 0; k < 10; ++k)
    {
        const double* row = t.values.data() + 3 * k;
        EXPECT_EQ (row[0], 4410.0 * static_cast<double> (k + 1)) << k;
        // NaN never compares equal to itself, so two NaNs need the second half of the condition.
        EXPECT_TRUE (row[1] == rows[k].value || (std::isnan (row[1]) && std::isnan (rows[k].value))) << k;
        EXPECT_EQ (row[2], rows[k].status) << k;
    }

    // The short-term window is thirty blocks long: none of these ten has it yet.
    const AnalysisTable shortRows = sourceAnalysisTables (s, masterTable (s, AnalysisTableKind::shortTermLoudness, 41, 44100, 2048));
    ASSERT_EQ (shortRows.rows, 10u);
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_EQ (shortRows.values[3 * k + 2], 4.0) << k;

    // A span picks the blocks that end inside it, three points of them spread from first to last.
    AnalysisTableRequest r = masterTable (s, AnalysisTableKind::momentaryLoudness, 41, 30000, 3);
    // The start falls exactly on the end of block 1, which still counts. Block 6 ends at 30870,
    // past the end of 30000, and is left out.
    r.start = 8820;
    const AnalysisTable span = sourceAnalysisTables (s, r);
    ASSERT_EQ (span.status, tableStatus::ready);
    EXPECT_EQ (span.total, 5u);                      // blocks 1 to 5 end at 8820 .. 26460
    // Three points from blocks 1 to 5 pick blocks 1, 3 and 5; the values are those of the chosen
    // blocks, not averages.
    ASSERT_EQ (span.rows, 3u);
    EXPECT_EQ (span.values[0], 8820.0);
    EXPECT_EQ (span.values[3], 17640.0);
    EXPECT_EQ (span.values[6], 26460.0);
    EXPECT_EQ (span.complete, 0);

    // Beyond the source, and without a series.
    EXPECT_EQ (sourceAnalysisTables (s, masterTable (s, AnalysisTableKind::momentaryLoudness, 41, 44101)).status, tableStatus::outOfBounds);
    // Only the pointer is cleared while blockCount stays 10, so a missing series has to be
    // recognised by the pointer.
    run.momentary = nullptr;
    EXPECT_EQ (sourceAnalysisTables (s, masterTable (s, AnalysisTableKind::momentaryLoudness, 41, 44100)).status, tableStatus::notAvailable);
}

// Level rows of a mono master placed by hand: points merge their steps, the RMS weighted by the
// samples, and a row without samples adds nothing but its frames.
TEST (MasterTables, LevelRowsMergeTheirStepsBySamples)
{
    Session s;
    MasterRecord& record = handMadeMaster (s, 42);
    record.traces.runFrames = 40;
    std::vector<TraceRow> rows (4);
    // Step k covers frames 10k to 10k + 10 on channel 0, with extremes of -0.1(k + 1) and 0.1(k +
    // 1), an RMS of k + 1 and ten samples.
    for (std::int64_t k = 0; k < 4; ++k)
        rows[static_cast<std::size_t> (k)] = { 10 * k, 10 * k + 10, 0, -0.1 * double (k + 1), 0.1 * double (k + 1), double (k + 1), 10 };
    // The last step keeps its extremes of 0.4 and its RMS of 4, so they would show in the second
    // point if a step without samples were merged.
    rows[3].finiteCount = 0;
    record.traces.levelRows = rows.data();
    record.traces.levelRowCount = 4;
    record.traces.levelChannels = 1;

    const AnalysisTable t = sourceAnalysisTables (s, masterTable (s, AnalysisTableKind::masterLevelRows, 42, 40, 2));
    ASSERT_EQ (t.status, tableStatus::ready);
    EXPECT_EQ (t.total, 4u);
    ASSERT_EQ (t.rows, 2u);
    // The first point merges RMS 1 and 2 over ten samples each: sqrt((1 + 4) x 10 / 20), about
    // 1.58. The second takes its levels and its count of 10 from step 2 alone, yet still ends at
    // 40, the end of the empty step.
    const double expected[2][7] {
        { 0, 20, 0, -0.2, 0.2, std::sqrt ((1.0 + 4.0) * 10.0 / 20.0), 20 },
        { 20, 40, 0, -0.3, 0.3, 3.0, 10 },
    };
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t c = 0; c < 7; ++c)
            EXPECT_DOUBLE_EQ (t.values[7 * p + c], expected[p][c]) << p << " " << c;

    // A span that starts inside a step takes that step whole.
    AnalysisTableRequest r = masterTable (s, AnalysisTableKind::masterLevelRows, 42, 25, 10);
    // Frames 15 to 25 touch steps 10 to 20 and 20 to 30, so the rows run from 10 to 30, wider than
    // the request.
    r.start = 15;
    const AnalysisTable inner = sourceAnalysisTables (s, r);
    ASSERT_EQ (inner.rows, 2u);
    EXPECT_EQ (inner.values[0], 10.0);
    EXPECT_EQ (inner.values[8], 30.0);
    // The statistics table needs the run's statistics beside the rows.
    EXPECT_EQ (sourceAnalysisTables (s, masterTable (s, AnalysisTableKind::masterLevels, 42, 40)).status, tableStatus::notAvailable);
}
