/*
 * Builds a snapshot of a session, or of a single master record, that owns its lists. sessionReport
 * copies the settings and lays the run's machine values over that copy, then adds the masters,
 * queue, deliveries and packed analysis items. Master records hold raw pointers to their rows, so
 * copyMasterLists counts the rows, reserves room, copies the records and then redirects their
 * views into the report's vectors. masterListCounts feeds both that reservation and the byte
 * sizes, so it has to agree with what copyRecordLists appends.
 */
#include "core/session/SessionReport.h"

#include "core/analysis/FindingContext.h"
#include "core/analysis/ObservationStore.h"
#include "core/chain/GlueStage.h"
#include "core/chain/TargetParams.h"
#include "core/messages/MessageIds.h"
#include "core/session/Session.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindText = 0;

// Decides both samplesReleased and heldSourceBytes, so the two cannot disagree on whether the
// samples are there.
bool heldSamples (const Session& s) noexcept
{
    return s.channels != 0 && s.holdsSourceSamples() && s.holdsWholeSource();
}

template <typename... Hand>
std::uint32_t presentCount (const Hand&... hand) noexcept
{
    // A hand value counts by its present flag, whatever its value, so a hand "off" counts too. The
    // leading 0u gives an empty list a result of 0.
    return (0u + ... + (hand.present ? 1u : 0u));
}

/** A machine value as the report shows it: a NaN or a zero is 0. */
double shownValue (double x) noexcept
{
    // Negative zero also compares equal to 0.0, so it comes out as plain 0. Infinities pass
    // through unchanged.
    return std::isnan (x) || x == 0.0 ? 0.0 : x;
}

// An absent run value leaves the machine value already in the copy; a present NaN overwrites it
// with 0.
void takeRunValue (double& to, const OptionalNumber& from) noexcept
{
    if (from.present)
        to = shownValue (from.value);
}

/** Lays the glue and saturation values the run will use over the machine values of a copy of the
    settings: the stage defaults hold the unsure tempo's release and no ticked depth, which are
    not what a master of the analysed source gets. */
void refreshMachineValues (const Session& s, const EngineTuning& tuning, SessionSettings& settings) noexcept
{
    if (! s.sourceAnalysisDone)
        return;
    // This reference reaches into the caller's copy of the settings, so the writes below change
    // the report and not the session.
    GlueValues& glue = settings.stages.glue.machine;
    const GlueParams& run = s.machineGlue;
    takeRunValue (glue.thresholdDb, run.thresholdDb);
    takeRunValue (glue.ratio, run.ratio);
    takeRunValue (glue.kneeDb, run.kneeDb);
    takeRunValue (glue.attackMs, run.attackMs);
    // The release within the compressor's limits is the one the run sets.
    takeRunValue (glue.releaseMs, run.releaseUsedMs.present ? run.releaseUsedMs : run.releaseMs);
    if (glueTickedWithoutDepth (settings.stages.glue))
        glue.upToDb = shownValue (glueDepth (tuning, settings.stages.glue));
    if (saturationTickedWithoutDrive (settings.stages.saturation))
        settings.stages.saturation.machine.drive = shownValue (saturationDrive (tuning, settings.stages.saturation));
}

/** The rows a master record's views show, counted per list of a report. */
struct MasterListCounts
{
    std::uint64_t segments = 0;
    std::uint64_t levelRows = 0;
    std::uint64_t curves = 0;
    std::uint64_t passRecords = 0;
    std::uint64_t crestValues = 0;
};

std::uint64_t headerRows (const TraceHeader& h) noexcept
{
    // A null pointer counts as no rows even if rowsCopied is set. appendRows makes the same test,
    // which keeps the reserved size equal to what is appended.
    return h.rows != nullptr ? h.rowsCopied : 0;
}

MasterListCounts masterListCounts (const MasterRecord& record) noexcept
{
    const MasterTraces& t = record.traces;
    const LandingOutcome& o = record.landing.outcome;
    const MasterCrestResult& c = record.crest;
    MasterListCounts n;
    n.segments = headerRows (t.limiter) + headerRows (t.peakCut);
    n.levelRows = t.levelRows != nullptr ? t.levelRowCount : 0;
    // The two curves lie one after the other in a single block, so 100 points mean 200 entries.
    // The count is widened to 64 bits before it is doubled.
    n.curves = t.eqCurves != nullptr ? 2 * std::uint64_t { t.eqPointCount } : 0;
    n.passRecords = o.passRecords != nullptr ? o.passRecordCount : 0;
    n.crestValues = (c.rows != nullptr ? c.rowValues : 0)
                  + (c.delivered.statisticsRows != nullptr ? c.delivered.statisticsDoubles : 0);
    return n;
}

// Returns where the copied rows begin inside the list, or null when there were none to view. The
// pointer holds only while the list does not reallocate, so room must be reserved beforehand. A
// count of 0 with a non-null source gives a pointer to the end, which must not be read.
template <typename Row>
const Row* appendRows (std::vector<Row>& list, const Row* rows, std::uint64_t count) noexcept
{
    if (rows == nullptr)
        return nullptr;
    const std::size_t at = list.size();
    list.insert (list.end(), rows, rows + count);
    return list.data() + at;
}

/** The landing's summary trace as the report shows it: the same rows as the record's trace of
    that stage when it is one, else without rows (the report carries no other trace rows). */
void repointSummary (TraceHeader& summary, const CopiedTracePoint* kept, const TraceHeader& copied) noexcept
{
    // The test is on the address, not the content: kept is the trace's pointer from before
    // copying, and copied already holds the new one. A summary without rows passes through both
    // branches untouched.
    if (summary.rows != nullptr && summary.rows == kept)
        summary.rows = copied.rows;
    else if (summary.rows != nullptr)
    {
        summary.rows = nullptr;
        summary.rowsCopied = 0;
    }
}

/** Points every view of a copied master record into the report's own lists. The crest's floor
    rows are its report rows; the compared sections and trace rows of the cost readings, and the
    engine's own delivery rows in the result block, stay with the session and are left out. */
void copyRecordLists (SessionReport& r, MasterRecord& m) noexcept
{
    MasterTraces& t = m.traces;
    // The old addresses are saved before the next lines overwrite them. repointSummary needs them
    // to recognise a summary that shares a trace's rows; compared with the new addresses, none
    // would match and the summaries would lose their rows.
    const CopiedTracePoint* limiterRows = t.limiter.rows;
    const CopiedTracePoint* peakCutRows = t.peakCut.rows;
    t.limiter.rows = appendRows (r.masterSegments, t.limiter.rows, t.limiter.rowsCopied);
    t.peakCut.rows = appendRows (r.masterSegments, t.peakCut.rows, t.peakCut.rowsCopied);
    t.levelRows = appendRows (r.masterLevelRows, t.levelRows, t.levelRowCount);
    t.eqCurves = appendRows (r.masterCurves, t.eqCurves, 2 * std::uint64_t { t.eqPointCount });

    LandingOutcome& o = m.landing.outcome;
    o.passRecords = appendRows (r.masterPassRecords, o.passRecords, o.passRecordCount);
    repointSummary (o.summaries[0], limiterRows, t.limiter);
    repointSummary (o.summaries[1], peakCutRows, t.peakCut);

    MasterCrestResult& c = m.crest;
    // Has to be worked out before c.rows is redirected, because afterwards the session's floor
    // pointer no longer equals it.
    const bool floorIsReport = c.delivered.floorRows != nullptr && c.delivered.floorRows == c.rows;
    c.rows = appendRows (r.masterCrestValues, c.rows, c.rowValues);
    c.delivered.statisticsRows = appendRows (r.masterCrestValues, c.delivered.statisticsRows, c.delivered.statisticsDoubles);
    // Shared floor rows are not appended a second time; they point at the report rows just copied
    // and keep their count. Otherwise the pointer and the count are cleared together, so no count
    // is left without rows.
    c.delivered.floorRows = floorIsReport ? c.rows : nullptr;
    if (! floorIsReport)
        c.delivered.floorDoubles = 0;

    dropEngineViews (m.result);
}

/** Copies the records and the lists their views show into the report, and points every view
    of the copies into the report's own lists. */
void copyMasterLists (SessionReport& r, const MasterRecord* records, std::uint64_t count) noexcept
{
    // A first pass sums the rows of every record. With 300 and 200 segment rows, 500 are reserved;
    // without that, appending the second record's rows could move the buffer and leave the first
    // record's views dangling.
    MasterListCounts total;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const MasterListCounts n = masterListCounts (records[i]);
        total.segments += n.segments;
        total.levelRows += n.levelRows;
        total.curves += n.curves;
        total.passRecords += n.passRecords;
        total.crestValues += n.crestValues;
    }
    // This copies the pointers and not the rows: until copyRecordLists has run, the copies still
    // view the source records' memory.
    r.masters.assign (records, records + count);
    // The lists are reserved whole, so the views taken while they fill stay where they point.
    r.masterSegments.reserve (total.segments);
    r.masterLevelRows.reserve (total.levelRows);
    r.masterCurves.reserve (total.curves);
    r.masterPassRecords.reserve (total.passRecords);
    r.masterCrestValues.reserve (total.crestValues);
    for (MasterRecord& m : r.masters)
        copyRecordLists (r, m);
}

/** The status slots with each waiting master's place in line. */
void takeQueue (SessionReport& r, const Session& s) noexcept
{
    const std::uint32_t slots = std::min<std::uint32_t> (s.statusSlotCount, reportQueueCapacity);
    // A master being made takes first place in line. With one active, the front of the queue (q =
    // 0) gets position 2; with none, it gets 1.
    const std::int32_t ahead = s.activeMasterId != 0 ? 1 : 0;
    for (std::uint32_t i = 0; i < slots; ++i)
    {
        QueueEntry& e = r.queue[i];
        e.masterId = static_cast<std::int32_t> (s.statusSlots[i].id);
        e.status = s.statusSlots[i].status;
        e.position = 0;
        // A slot whose id is not in the queue keeps position 0, and so does an empty slot with id
        // 0.
        for (std::uint32_t q = 0; q < s.queuedMasterCount && q < masterQueueCapacity; ++q)
            if (s.statusSlots[i].id != 0 && s.queue[q].id == s.statusSlots[i].id)
                e.position = static_cast<std::int32_t> (q) + 1 + ahead;
    }
    r.queueCount = static_cast<std::uint8_t> (slots);
    if (s.queuedMasterCount != 0)
        r.pendingMaster = s.queue[0];
}

// The context borrows the session's items and the tuning for the length of this call. It grades
// against the session's own settings, not the report's copy with the run's machine values laid
// over it.
MasteredVerdict verdictOf (const Session& s) noexcept
{
    FindingContext context;
    context.tuning = engineTuning();
    context.items = s.items;
    context.itemCount = analysisKindCount;
    context.channels = s.channels;
    // Converting a double outside the range of the target type is undefined behaviour, so the rate
    // is checked against 2^32 first. A NaN fails both comparisons and gives 0, and a fraction is
    // cut off: 44100.5 becomes 44100.
    context.sampleRate = s.sampleRate > 0.0 && s.sampleRate < 4294967296.0 ? static_cast<std::uint32_t> (s.sampleRate) : 0;
    context.frames = s.frames;
    context.bitDepth = s.bitDepth;
    return gradeAlreadyMastered (context, &s.settings, s.targetLufs, s.ceilingDbTp);
}
} // namespace

std::uint32_t countHandValues (const StageLayers& st) noexcept
{
    const auto& hpf = st.hpf.hand;
    const auto& mono = st.monoBass.hand;
    const auto& glue = st.glue.hand;
    const auto& sat = st.saturation.hand;
    const auto& lim = st.limiter.hand;
    const auto& bands = st.bands.hand;
    // The groups add up to 3 + 3 + 9 + 5 + 2 + 6 + 1 + 2 + 6 = 37, the upper bound the header
    // documents. A new hand field has to be added here, and that bound raised with it.
    return presentCount (hpf.on, hpf.fq, hpf.slope)
         + presentCount (mono.on, mono.fq, mono.width)
         + presentCount (glue.on, glue.upToDb, glue.mix, glue.thresholdDb, glue.ratio, glue.kneeDb, glue.attackMs,
                         glue.releaseMs, glue.share)
         + presentCount (sat.on, sat.drive, sat.mix, sat.type, sat.share)
         + presentCount (st.tilt.hand.on, st.tilt.hand.db)
         + presentCount (lim.needles, lim.needlesDb, lim.releaseMs, lim.lookaheadMs, lim.oversampling, lim.cutShare)
         + presentCount (st.dither.hand.on)
         + presentCount (st.low.hand.on, st.low.hand.db)
         + presentCount (bands.body, bands.mud, bands.forward, bands.brightness, bands.air, bands.on);
}

MessageSlot targetNoteMessage (const EngineTuning& tuning, std::string_view targetKey) noexcept
{
    MessageSlot slot;
    const auto row = tuning.targetIndexOf (targetKey);
    const NodeRef note = tuning.targets.child ("notes").child (targetKey);
    // Missing rows, missing notes and notes that are not text leave here with the slot unfilled,
    // before the row's loudness or the note's text is read.
    if (! row.has_value() || ! note.valid || note.kind() != kindText)
        return slot;
    const double lufs = readTargetParams (tuning, *row).lufs.toDouble();
    const std::string_view text = note.text();
    if (text == "measured")
        slot.message = makeMessage1 (messageId::targetMeasured, numberArg (lufs, MessageUnit::lufs, 1));
    else if (text == "practice")
        slot.message = makeMessage1 (messageId::targetPractice, numberArg (lufs, MessageUnit::lufs, 1));
    else if (text == "noNormalisation")
        slot.message = makeMessage (messageId::targetNoNormalisation);
    else
        return slot;
    // Set last, so that a path returning early, such as the one for an unknown text, hands back a
    // slot not marked present.
    slot.present = 1;
    return slot;
}

SessionReport sessionReport (const Session& s) noexcept
{
    SessionReport r;
    initMessageSlots (&r.targetNote, 1);
    r.stageBits = s.limits.offeredStages;
    r.state = s.state;
    r.masterBusy = s.masterActive;
    r.generation = s.generation;
    const EngineTuning* tuning = engineTuning();
    r.settings = s.settings;
    // Works on the copy made just above. It writes machine values only, so the hand values counted
    // next from the session's settings are the same in both.
    refreshMachineValues (s, *tuning, r.settings);
    r.handValueCount = countHandValues (s.settings.stages);

    r.loudnessReady = s.hasLoudnessReadings() ? 1 : 0;
    r.resolvedReady = s.reportReady() ? 1 : 0;
    // Without a source this stays 0, so a 1 means that a source is described but its samples are
    // gone, not that nothing was loaded.
    r.samplesReleased = s.channels != 0 && ! heldSamples (s) ? 1 : 0;
    SessionRequest master;
    master.kind = RequestKind::master;
    // Asks the session's own validation with an otherwise default master request. Only the low
    // byte of the status counts here: 0x0100 would still be accepted, 0x0001 would not.
    r.canMaster = (s.validate (master).status & 0xFF) == 0 ? 1 : 0;
    r.analysisStopped = s.state == SessionState::analysisStopped ? 1 : 0;
    // The reason is passed on only in the stopped state, so a reason the session still stores in
    // another state does not show.
    r.stopReason = s.state == SessionState::analysisStopped ? s.sourceAnalysisReason : MeasureReason::none;
    r.tempo = compressorTempo (*tuning, s.item (AnalysisKind::tempo));

    if (s.eqCurvesReady)
    {
        r.eqCurveA.assign (s.eqCurveA.begin(), s.eqCurveA.end());
        r.eqCurveB.assign (s.eqCurveB.begin(), s.eqCurveB.end());
    }
    r.chain = s.chain;
    r.findings = s.findings;

    // Without channels there is no source to grade: the verdict keeps its default, and
    // verdictPresent stays 0 to tell a reader not to use it.
    if (s.channels != 0)
    {
        r.verdict = verdictOf (s);
        r.verdictPresent = 1;
        r.findingMessages = findingMessages (s.findings);
    }

    const TargetParams target = readTargetParams (*tuning, s.settings.targetIndex);
    r.targetKey.assign (target.key.begin(), target.key.end());
    r.targetNote = targetNoteMessage (*tuning, target.key);

    r.channels = s.channels;
    // The same range check as in verdictOf; keep the two in step, or the report could show another
    // rate than the verdict was graded with.
    r.sampleRate = s.sampleRate > 0.0 && s.sampleRate < 4294967296.0 ? static_cast<std::uint32_t> (s.sampleRate) : 0;
    r.frames = s.frames;
    r.sourceKey = s.sourceKey;
    r.bitDepth = s.bitDepth;
    r.sourceName.assign (s.sourceName.begin(), s.sourceName.end());
    r.activeMaster = s.activeMasterId;
    r.sourceId = s.sourceId;
    // The count is limited before it forms the end of the range, so the copy does not run past the
    // row capacity. The deliveries below are treated the same way.
    const std::uint32_t differences = std::min<std::uint32_t> (s.documentRowCount, machineDifferenceCapacity);
    r.machineDifferences.assign (s.documentRows.begin(), s.documentRows.begin() + differences);
    // The smaller of count and capacity bounds the read, so records beyond the allocated array are
    // not touched.
    if (s.masters != nullptr)
        copyMasterLists (r, s.masters.get(), std::min (s.masterCount, s.masterCapacity));
    takeQueue (r, s);
    const std::uint32_t deliveries = std::min<std::uint32_t> (s.deliveryCount, deliveryRowCapacity);
    r.deliveries.assign (s.deliveries.begin(), s.deliveries.begin() + deliveries);

    if (s.channels != 0)
        r.summaryColumns = summaryColumns (s.items, analysisKindCount, s.channels);

    // An override in the settings wins over the mode of the target row.
    r.loudnessMode = s.settings.modeOverride.present ? s.settings.modeOverride.value
                                                     : static_cast<std::uint8_t> (target.loudnessMode);
    const Observation* lufs = findFiniteReading (s.items[0].readings, s.items[0].readingCount, "integratedLufs");
    // A missing reading gives NaN and not 0, because 0 would read as a real loudness.
    r.integratedLufs = lufs != nullptr ? lufs->value : std::numeric_limits<double>::quiet_NaN();
    // The factors become doubles before they are multiplied, so a long source cannot overflow an
    // integer. Two channels of 1000000 frames give 8000000 bytes.
    r.heldSourceBytes = heldSamples (s) ? static_cast<double> (s.channels) * static_cast<double> (s.frames) * 4.0 : 0.0;

    // The packed copy owns every reading and name, so nothing of the report borrows from the
    // session's observation stores. The arrays stay behind: a report is a snapshot of the
    // readings, and the series and rows are shown through the tables.
    AnalysisItem withoutArrays[analysisKindCount];
    for (std::size_t k = 0; k < analysisKindCount; ++k)
    {
        // A shallow copy that still borrows the session's readings; it lives only until pack has
        // made the report's own copy. Pointer and count of the arrays are cleared together, so
        // pack finds none to take.
        withoutArrays[k] = s.items[k];
        withoutArrays[k].arrays = nullptr;
        withoutArrays[k].arrayCount = 0;
    }
    r.items.pack (withoutArrays, analysisKindCount);
    // Moving the report is fine for the record views, since a moved vector keeps its buffer. A
    // member-by-member copy would leave them pointing into the first report's lists.
    return r;
}

// Takes the same path as a session's masters with a count of 1, so the views are redirected by the
// same rules and point into this report.
SessionReport oneMasterReport (const MasterRecord& record) noexcept
{
    SessionReport r;
    initMessageSlots (&r.targetNote, 1);
    copyMasterLists (r, &record, 1);
    return r;
}

// Adds up elements in use, not reserved capacity, and leaves out the SessionReport object itself,
// which masterReportBytes does include.
std::uint64_t reportBytes (const SessionReport& r) noexcept
{
    const std::span<const AnalysisItem> items = r.analysisItems();
    return r.targetKey.size() + r.sourceName.size() + r.machineDifferences.size() * sizeof (MachineDifference)
         + (r.eqCurveA.size() + r.eqCurveB.size()) * sizeof (CurvePoint) + r.masters.size() * sizeof (MasterRecord)
         + r.masterSegments.size() * sizeof (CopiedTracePoint) + r.masterLevelRows.size() * sizeof (TraceRow)
         + r.masterCurves.size() * sizeof (CurvePoint) + r.masterPassRecords.size() * sizeof (PassRecord)
         + r.masterCrestValues.size() * sizeof (double) + r.deliveries.size() * sizeof (DeliveryRow)
         + AnalysisItems::packedSize (items.data(), items.size());
}

// Works from the record's counts without building a report, and a view with a null pointer adds
// nothing.
std::uint64_t masterListBytes (const MasterRecord& record) noexcept
{
    const MasterListCounts n = masterListCounts (record);
    return n.segments * sizeof (CopiedTracePoint) + n.levelRows * sizeof (TraceRow) + n.curves * sizeof (CurvePoint)
         + n.passRecords * sizeof (PassRecord) + n.crestValues * sizeof (double);
}

std::uint64_t masterReportBytes (const MasterRecord& record) noexcept
{
    // A one-master report holds no items, names or other lists: the record and its own lists.
    return sizeof (MasterRecord) + masterListBytes (record) + AnalysisItems::packedSize (nullptr, 0) + sizeof (SessionReport) + 128;
}

// Assigns fresh objects because clear() would keep the capacity allocated. Spans and record views
// taken from the report earlier are invalid afterwards. Scalars such as the state and generation
// keep their last values, and the queue entries are hidden by the zero count, not erased.
void destroySessionReport (SessionReport& report) noexcept
{
    report.targetKey = std::string();
    report.sourceName = std::string();
    report.machineDifferences = std::vector<MachineDifference>();
    report.eqCurveA = std::vector<CurvePoint>();
    report.eqCurveB = std::vector<CurvePoint>();
    report.masters = std::vector<MasterRecord>();
    report.masterSegments = std::vector<CopiedTracePoint>();
    report.masterLevelRows = std::vector<TraceRow>();
    report.masterCurves = std::vector<CurvePoint>();
    report.masterPassRecords = std::vector<PassRecord>();
    report.masterCrestValues = std::vector<double>();
    report.deliveries = std::vector<DeliveryRow>();
    report.queueCount = 0;
    report.items = AnalysisItems();
}

SessionReport Session::report() const noexcept
{
    return sessionReport (*this);
}
} // namespace vantrel::session
