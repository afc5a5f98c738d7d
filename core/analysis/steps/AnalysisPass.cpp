/*
 * Carries a session from its first measurement to its finished analysis, one small piece of work
 * for each call of analysisPass. It first posts notes on the source, starts the excursions and
 * announces the first measurement, then takes the kinds of analysisOrder one after another through
 * the phases prepare, feed, finish, rows, crest activity and complete. All progress lives in
 * AnalysisPassState, so the caller can do other work between two calls. finishAnalysisItem
 * publishes a kind and moves on to the next, and endStep closes the run through finishAnalysisRun.
 * applyTempoShortcut can pull the tempo kind forward between two kinds.
 */
#include "core/analysis/steps/AnalysisPass.h"

#include "core/analysis/steps/AnalysisPassSteps.h"

#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/CrestReadings.h"
#include "core/analysis/HumAnalyzer.h"
#include "core/analysis/HumReadings.h"
#include "core/analysis/LowEndAnalyzer.h"
#include "core/analysis/TempoAnalyzer.h"
#include "core/analysis/plan/AnalysisPassState.h"
#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerFeed.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/chain/session/ChainResolver.h"
#include "core/messages/MeasureReason.h"
#include "core/measure/steps/ExcursionSteps.h"
#include "core/messages/MessageIds.h"
#include "core/numeric/PortableMath.h"
#include "core/numeric/WorkerTeam.h"
#include "core/session/BuildIdentity.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/Session.h"
#include "core/tuning/TuningTrap.h"
#include "core/tuning/sections/EngineTuning.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <type_traits>

namespace vantrel::session
{
namespace
{
using namespace analysispass;
using Phase = AnalysisPassState::Phase;
using EarlyFeed = AnalysisPassState::EarlyFeed;


constexpr std::uint8_t hum = static_cast<std::uint8_t> (AnalysisKind::hum);

// Terms of the status note: the analyser by order position (group "analyzer") and the status
// (group "measurementStatus").
constexpr std::uint16_t analyzerTerms[9] { 18, 19, 20, 21, 22, 23, 24, 25, 34 };
constexpr std::uint16_t readyTerm = 26;
constexpr std::uint16_t unsupportedTerm = 27;
constexpr std::uint16_t shortTerm = 28;
constexpr std::uint16_t nonFiniteTerm = 29;
constexpr std::uint16_t capacityTerm = 30;
constexpr std::uint16_t noSignalTerm = 31;
constexpr std::uint16_t memoryTerm = 32;

// The kinds an ending analysis run settles, in the order it settles them; the waveform index and
// the excursions are settled by their own steps.
constexpr std::uint8_t settledAtEnd[] { 3, 13, 4, 5, 6, 9, 10, 8, 11, 0, 1, 2 };

double tuningNumber (std::string_view table, std::string_view key) noexcept
{
    return engineTuning()->tuning.child (table).child (key).number();
}

// Reads one level deeper than the form above, as for the quiet limits, which lie in a table within
// the input table.
double tuningNumber (std::string_view table, std::string_view inner, std::string_view key) noexcept
{
    return engineTuning()->tuning.child (table).child (inner).child (key).number();
}

// Saturates instead of wrapping: 4294967296 gives 4294967295, where a plain cast would give 0.
std::uint32_t capped (std::uint64_t v) noexcept
{
    return static_cast<std::uint32_t> (std::min<std::uint64_t> (v, 0xFFFFFFFFu));
}

// The event carries the current analysisId, so this must run before the id is cleared at the end
// of the run.
void postNote (Session& s, const EngineMessage& message) noexcept
{
    SessionEvent e;
    e.kind = EventKind::note;
    e.itemId = s.analysisId;
    SessionEvent::setMessage (e.note, message);
    s.postEvent (e);
}

// Sends the status as it was last stored and computes nothing; updateProgress or endStep has to
// have set it before.
void postProgress (Session& s) noexcept
{
    SessionEvent e;
    e.kind = EventKind::progress;
    e.itemId = s.analysisId;
    e.status = s.analysisStatus;
    s.postEvent (e);
}

// A note that finds the array full is dropped without a sign to the caller. Queued notes go out
// later, one for each call of analysisPass.
void queueNote (AnalysisPassState& pass, const EngineMessage& message) noexcept
{
    if (pass.notesQueued < std::size (pass.notes))
        pass.notes[pass.notesQueued++] = message;
}

// The quiet-source and DC-offset notes, from the measurement's loudness and clip-run items.
void queueSourceNotes (Session& s, AnalysisPassState& pass) noexcept
{
    // An item without readings is passed over by the null test in the loop condition, so a
    // loudness measurement that did not run yields no note.
    const AnalysisItem& loudness = s.item (AnalysisKind::loudness);
    for (std::uint64_t i = 0; loudness.readings != nullptr && i < loudness.readingCount; ++i)
    {
        const Observation& o = loudness.readings[i];
        if (o.name != "integratedLufs" || o.valid == 0)
            continue;
        const std::uint16_t id = quietMessageId (o.value);
        // An id of 1 is quietMessageId's answer for a source that is loud enough, not a message to
        // send.
        if (id != 1)
            queueNote (pass, makeMessage1 (id, numberArg (o.value, MessageUnit::lufs, 1)));
    }

    const AnalysisItem& clips = s.item (AnalysisKind::clipRuns);
    // The flag tells "no valid offset" from "an offset of exactly 0", which the number alone
    // cannot.
    double largest = 0.0;
    bool any = false;
    for (std::uint64_t i = 0; clips.readings != nullptr && i < clips.readingCount; ++i)
    {
        const Observation& o = clips.readings[i];
        // Takes the readings of all channels by their common prefix, such as dcOffset[0] and
        // dcOffset[1]. NaN is skipped so that it cannot settle the comparison below.
        if (o.valid == 0 || o.name.size() < 9 || ! o.name.starts_with ("dcOffset[") || std::isnan (o.value))
            continue;
        // The sign does not count: offsets of 0.01 and -0.02 give 0.02, and one note reports that
        // largest value for the whole source.
        largest = any ? std::max (largest, std::fabs (o.value)) : std::fabs (o.value);
        any = true;
    }
    if (any && largest >= tuningNumber ("observations", "dcOffset", "from"))
        queueNote (pass, makeMessage1 (messageId::sourceDc, numberArg (largest, MessageUnit::none, 4)));
}

// The weighted share of the pass that is done, and the blocks done of the whole, as the
// session's analysis status.
void updateProgress (Session& s, const AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    // Rounds the frames up to whole blocks and adds four units per kind. With blocks of 1024
    // frames, a source of 2500 frames has 3 blocks and so 7 units.
    const std::uint64_t blocksPerKind = (s.frames + blockFrames - 1) / blockFrames + 4;
    double total = 0.0;
    double done = 0.0;
    for (const std::uint8_t k : analysisOrder)
    {
        const double w = analysisWeight (k);
        total += w;
        // Once kind 3 has finished all three low-end kinds, they count in full here, even those
        // whose items are not settled yet.
        if (settled (s.items[k]) || (pass.lowEndTogether != 0 && isLowEnd (k)))
            done += w;
    }
    // The current kind is then already in the sum above, and adding its share of frames would
    // count it twice.
    const bool together = pass.lowEndTogether != 0 && isLowEnd (kind);
    if (s.frames != 0 && s.items[kind].state == ItemState::pending && ! together)
    {
        // Feeding kind 3 feeds 13 and 4 in the same walk over the source, so its fed frames move
        // the weights of all three.
        const double w = kind == lowEnd ? analysisWeight (lowEnd150) + analysisWeight (lowEnd) + analysisWeight (infraLow)
                                        : analysisWeight (kind);
        done += w * static_cast<double> (pass.framesDone) / static_cast<double> (s.frames);
    }

    WorkStatus status;
    status.phase = WorkPhase::analysing;
    // With weights adding up to 10, of which 4 are settled, and a current kind of weight 2 half
    // fed, this is (4 + 1) / 10 = 0.5. It rests on settled items and not on the order, so it also
    // holds when tempo runs early.
    status.fraction = total > 0.0 ? done / total : 0.0;
    status.stamp = coreBuildIdentity().first;
    // Counts by position in the order. For the source of 2500 frames above, the third kind with
    // one block done stands at 2 * 7 + 1 = 15 of 63 units.
    status.unitsDone = capped (saturatingAdd (saturatingMul (pass.orderIndex, blocksPerKind), pass.framesDone / blockFrames));
    status.unitsTotal = capped (saturatingMul (9, blocksPerKind));

    const double own = together ? 1.0 : s.frames != 0 ? static_cast<double> (pass.framesDone) / static_cast<double> (s.frames) : 0.0;
    const auto entry = [&status, own] (std::uint8_t k) { status.items[status.itemCount++] = { static_cast<AnalysisKind> (k), own, 1 }; };
    entry (kind);
    // Until the three are finished as one, kind 3 also reports 13 and 4, at the same share of
    // frames.
    if (kind == lowEnd && pass.lowEndTogether == 0)
    {
        entry (lowEnd150);
        entry (infraLow);
    }
    s.analysisStatus = status;
}

// Reads the item's state, reason and complete flag, so it gives the right term only after the item
// was settled and its arrays were counted.
std::uint16_t statusTerm (const AnalysisItem& item) noexcept
{
    if (item.state == ItemState::notRun)
    {
        switch (item.reason)
        {
            case MeasureReason::memory: return memoryTerm;
            case MeasureReason::tooShort: return shortTerm;
            case MeasureReason::nonFinite: return nonFiniteTerm;
            case MeasureReason::noSignal: return noSignalTerm;
            default: return unsupportedTerm;
        }
    }
    // An item that is done but had to leave rows out reports the capacity term instead of ready.
    return item.state == ItemState::done && item.complete == 0 ? capacityTerm : readyTerm;
}
} // namespace

// Expects an item that is already settled. It attaches the readings, publishes them, frees the
// analyser and resets the per-kind state for the next position in the order.
void analysispass::finishAnalysisItem (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    AnalysisItem& item = s.items[kind];
    // A kind that has no store skips this block, yet is still published and still moves the pass
    // on.
    if (const ObservationStore* store = pass.stores[kind].get())
    {
        // The item takes the store's pointers and not copies, so the store must live as long as
        // the item's readings are in use.
        item.readings = store->readings;
        item.readingCount = store->count;
        item.arrays = store->arrays;
        item.arrayCount = store->arrayCount;
        // Low-end kinds finished together were fed during kind 3's turn. framesDone went back to 0
        // after that turn and would not show their frames.
        item.frames = isLowEnd (kind) && pass.lowEndTogether != 0 ? s.frames : pass.framesDone;
        item.rowsFound = 0;
        item.rowsKept = 0;
        item.complete = 1;
        // Sums over all arrays, and one incomplete array marks the whole item. Arrays with 256 of
        // 300 and 10 of 10 rows give 310 found and 266 kept.
        for (std::uint64_t a = 0; a < store->arrayCount; ++a)
        {
            item.rowsFound += store->arrays[a].total;
            item.rowsKept += store->arrays[a].rows;
            if (store->arrays[a].complete == 0)
                item.complete = 0;
        }
    }

    // Raised before publishing, so that the event carries the generation in which this result
    // first appears.
    ++s.generation;
    SessionEvent result = s.publishResult (s.analysisId, item);
    result.itemGeneration = s.generation;
    s.appendEvent (result, s.analysisStatus);
    // Has to come before orderIndex moves on, because the position selects the analyser's term.
    postNote (s, makeMessage2 (messageId::analyzerStatus, termArg (analyzerTerms[pass.orderIndex]), termArg (statusTerm (item))));

    // completeKind has already taken the verdict from the analyser; after this line it is gone.
    s.analyzers->drop (kind);
    pass.early[kind] = EarlyFeed::notAhead;
    // The oversampling work belongs to the crest kind alone, so its memory goes back with the
    // analyser.
    if (kind == crest)
    {
        pass.crestWork.reset();
        pass.crestPending = 0;
    }
    ++pass.orderIndex;
    pass.phase = Phase::prepare;
    pass.rowState.rowCursor = 0;
    // Both frame counters go back together. feedStep feeds only while framesFed is not ahead of
    // framesDone, so an old framesFed would make the next kind skip its blocks.
    pass.framesDone = 0;
    pass.framesFed = 0;

    s.analysisSettled (static_cast<AnalysisKind> (kind));
    // Tempo ran ahead of its turn: the pass returns to the kind it left, and tempoEarly makes
    // analysisPass skip tempo's own place later. This must follow the increment above, or the kind
    // returned to would be passed over. A resumeIndex of analysisOrderEnd means that no return is
    // due.
    if (kind == tempo && pass.resumeIndex < analysisOrderEnd)
    {
        pass.orderIndex = pass.resumeIndex;
        pass.resumeIndex = analysisOrderEnd;
        pass.tempoEarly = 1;
    }
}

namespace
{
// After the crest rows: the programme's mean square and the floor below which a block is idle.
void recordProgrammeFloor (AnalysisPassState& pass, ObservationStore& store) noexcept
{
    const AnalyzerRowState& rows = pass.rowState;
    // The mean over the blocks counted while the rows were written. A sum of 0.03 over 3 blocks is
    // 0.01, or -20 dB; with no block counted, -200 avoids a division by zero.
    const double meanSquareDb = rows.crestCount != 0
                                    ? 10.0 * portableLog10 (rows.crestSum / static_cast<double> (rows.crestCount))
                                    : -200.0;
    // The floor lies a tuned distance below the mean but never under floorDb. With a mean of -20
    // dB and a distance of 10 it is -30 dB, unless floorDb is higher.
    const double floorDb = std::max (meanSquareDb - tuningNumber ("crest", "belowMeanSquareDb"), tuningNumber ("crest", "floorDb"));
    // Kept as a power, so that crestActivityStep can compare block levels without a logarithm for
    // each; -30 dB becomes 0.001.
    pass.activityFloorPower = portableExp10 (floorDb / 10.0);
    recordObservation (store, "programmeMeanSquareDb", meanSquareDb, -1,
                       rows.crestCount == 0 ? MeasureReason::noSignal : MeasureReason::none, 0);
    recordObservation (store, "activityFloorDb", floorDb, -1, MeasureReason::none, 0);
}

// Phase 4 of the crest kind: marks up to 128 blocks active per band and as a whole. True once
// every block is marked.
bool crestActivityStep (AnalysisPassState& pass, ObservationStore& store) noexcept
{
    // Returning true with nothing marked lets the pass go on; false would bring the same step back
    // without end.
    if (store.arrayCount < 3)
        return true;
    const ObservationArray& blocks = store.arrays[0];
    const ObservationArray& activeArray = store.arrays[1];
    const ObservationArray& totals = store.arrays[2];
    const std::uint64_t rows = blocks.rows;
    // The fixed strides of 10, 5 and 1 used below are valid only for these shapes, and the marks
    // need at least as many rows as there are blocks.
    if (blocks.columns != 10 || activeArray.columns != 5 || totals.columns != 1 || activeArray.rows < rows
        || totals.rows < rows || (rows != 0 && (blocks.values == nullptr || activeArray.values == nullptr || totals.values == nullptr)))
        return true;

    // The marks are written in place: the array's numbers are the pass's own value pool.
    double* active = const_cast<double*> (activeArray.values);
    // Turns the tuned decibels into a ratio of powers: -20 dB becomes 0.01.
    const double shareFloor = portableExp10 (tuningNumber ("crest", "bandShareFloorDb") / 10.0);
    // A reference, so that the position carries over to the next call: 300 blocks take three
    // calls, of 128, 128 and 44.
    std::uint64_t& r = pass.rowState.rowCursor;
    const std::uint64_t end = std::min (rows, r + 128);
    for (; r < end; ++r)
    {
        const double* block = blocks.values + 10 * r;
        const double level = block[9];
        const double total = totals.values[r];
        const bool loud = level >= pass.activityFloorPower;
        // Bands 0 to 3 lie in columns 1, 3, 5 and 7. With a total of 0.02 and a share floor of
        // 0.01, a band needs at least 0.0002. The test for a positive total keeps a silent band
        // from passing as 0 >= 0.
        for (int k = 0; k < 4; ++k)
            active[5 * r + static_cast<std::uint64_t> (k)] = loud && total > 0.0 && block[2 * k + 1] >= total * shareFloor ? 1.0 : 0.0;
        // The fifth mark is for the block as a whole and depends on its level alone.
        active[5 * r + 4] = loud ? 1.0 : 0.0;
    }
    return r >= rows;
}

// Phase 5: the item is done, or not run when its analyser found nothing it can stand by.
MeasureReason completionReason (const Session& s, std::uint8_t kind) noexcept
{
    const AnalyzerSet& set = *s.analyzers;
    if (kind == crest)
    {
        const CrestAnalyzer* a = set.crest();
        const bool prepared = a != nullptr && a->prepared != 0;
        const bool blocks = prepared && crestBlockCount (*a) > 0;
        // Too few samples for a single block outranks non-finite input; with blocks present, a
        // non-finite sample or a failure in the band split rejects the item.
        if (! prepared || ! blocks || a->nonFinite != 0 || a->split.failures != 0)
            return prepared && blocks ? MeasureReason::nonFinite : MeasureReason::tooShort;
    }
    else if (isLowEnd (kind))
    {
        const LowEndAnalyzer* a = set.lowEnd (kind);
        if (a == nullptr)
            return MeasureReason::tooShort;
        if (a->energyStatus != LowEndStatus::ready)
            return a->energyStatus == LowEndStatus::noFiniteSample ? MeasureReason::nonFinite : MeasureReason::noSignal;
    }
    else if (kind == hum)
    {
        const HumAnalyzer* a = set.hum();
        if (a == nullptr)
            return MeasureReason::tooShort;
        // One channel with a valid verdict is enough to keep the item.
        bool valid = false;
        for (std::uint32_t c = 0; c < s.channels && ! valid; ++c)
            valid = humVerdict (*a, static_cast<std::int32_t> (c)).valid != 0;
        // When no channel is valid, the status of channel 0 decides the reason for all of them.
        if (! valid)
            return s.channels != 0 && humVerdict (*a, 0).status == HumStatus::noWindow ? MeasureReason::tooShort : MeasureReason::noSignal;
    }
    else if (kind == tempo)
    {
        const TempoAnalyzer* a = set.tempo();
        if (a == nullptr)
            return MeasureReason::tooShort;
        // Tested before the headline, so a tempo found in spite of non-finite samples is not
        // reported as done.
        if (a->nonFiniteSamples != 0)
            return MeasureReason::nonFinite;
        // Without a known tempo the length decides the reason: at a frameRate of 100, fewer than
        // 150 onset frames count as too short, and more as no signal.
        if (a->headline.known == 0)
            return static_cast<double> (a->onsetFrames) < 1.5 * a->frameRate ? MeasureReason::tooShort : MeasureReason::noSignal;
    }
    // Kinds without a branch above, such as forensics and stereo, get here without a test.
    return MeasureReason::none;
}

// Phase 5 (4 for a kind without crest activity): the item is settled and reported.
void completeKind (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    // Settling comes first: the reason is read from the analyser, which the next call frees, and
    // that call publishes the state set here.
    settleItem (s, kind, completionReason (s, kind));
    finishAnalysisItem (s, pass, kind);
}

// One step of the current kind.
void kindStep (Session& s, AnalysisPassState& pass) noexcept
{
    const std::uint8_t kind = analysisOrder[pass.orderIndex];
    const AnalysisFormat format = formatOf (s);
    const AnalysisSettings settings = analysisSettings (format);
    ++pass.steps;
    // Runs ahead of the step, so the progress posted at the end shows the frames done before it.
    updateProgress (s, pass, kind);

    // Remembered to tell whether the step settled the kind. This also holds for an early tempo,
    // since the position it returns to lies before its own.
    const std::uint32_t position = pass.orderIndex;
    switch (pass.phase)
    {
        case Phase::prepare:
            prepareStep (s, pass, kind, settings);
            break;
        case Phase::feed:
            feedStep (s, pass, kind);
            break;
        case Phase::finish:
            // Serves every kind, not just forensics. While tempo needs more calls it returns
            // false, the phase stays, and the next pass goes on from there.
            if (finishForensics (*s.analyzers, kind, *pass.stores[kind], pass.finishing, format, settings))
            {
                pass.phase = Phase::rows;
                // From here on progress and frame counts treat the three low-end kinds as fed and
                // finished, though each is still published in its own turn.
                if (kind == lowEnd && pass.finishing.lowEndDone != 0)
                    pass.lowEndTogether = 1;
            }
            break;
        case Phase::rows:
            if (analyzerRows (*s.analyzers, kind, *pass.stores[kind], pass.rowState))
            {
                pass.phase = Phase::crestActivity;
                // The crest activity walks its blocks with the same cursor; left at the end of the
                // rows, it would mark nothing.
                pass.rowState.rowCursor = 0;
                // The floor needs the sums of all crest blocks, so it waits for the last row and
                // must be set before the first activity step compares against it.
                if (kind == crest)
                    recordProgrammeFloor (pass, *pass.stores[kind]);
            }
            break;
        case Phase::crestActivity:
            if (kind == crest)
            {
                if (crestActivityStep (pass, *pass.stores[kind]))
                    pass.phase = Phase::complete;
                break;
            }
            completeKind (s, pass, kind);
            break;
        // Reached by the crest kind once its blocks are marked; the other kinds complete from the
        // phase before.
        default:
            completeKind (s, pass, kind);
            break;
    }

    // A step that settled the kind has reported it; any other reports how far the pass is.
    if (pass.orderIndex == position)
        postProgress (s);
}

// Once every kind is through: the second measurement is complete, or the run ends without it.
void endStep (Session& s, AnalysisPassState& pass) noexcept
{
    pass.finished = 1;
    WorkStatus status;
    status.phase = WorkPhase::done;
    status.fraction = 1.0;
    status.stamp = coreBuildIdentity().first;
    status.unitsDone = 1;
    status.unitsTotal = 1;
    s.analysisStatus = status;

    // Copied because finishAnalysisRun clears the session's id, while the last two events still
    // have to carry it. For the same reason they are built here and not through postProgress and
    // postNote.
    const std::uint32_t id = s.analysisId;
    if (s.hasLoudnessReadings() && finishAnalysisRun (s, id, s.sourceKey))
    {
        SessionEvent progress;
        progress.kind = EventKind::progress;
        progress.itemId = id;
        progress.status = status;
        s.postEvent (progress);
        SessionEvent note;
        note.kind = EventKind::note;
        note.itemId = id;
        SessionEvent::setMessage (note.note, makeMessage (messageId::measurement2));
        s.appendEvent (note, status);
        return;
    }
    // Without loudness readings nothing further can be measured: the excursions, which waited
    // for the analysis, take the loudness item's reason instead of staying pending.
    const AnalysisItem& loudness = s.item (AnalysisKind::loudness);
    // The comparison relies on the order of the enumeration: only reasons after pending are handed
    // on, and anything else becomes unsupported.
    const MeasureReason reason = loudness.state == ItemState::notRun && loudness.reason > MeasureReason::pending
                                     ? loudness.reason
                                     : MeasureReason::unsupported;
    s.sourceAnalysisReason = reason;
    AnalysisItem& excursions = s.item (AnalysisKind::excursions);
    // Changes only excursions that are still waiting; a result or a reason they already have is
    // kept.
    if (s.excursionId == 0 && excursions.state == ItemState::notRun && excursions.reason == MeasureReason::pending)
        excursions.reason = reason;
    // Posted before the id is cleared, as the event takes it from the session.
    postProgress (s);
    s.analysisId = 0;
}
} // namespace

// Kinds 3 and 4 share one tuning key. A kind without a key ends in tuningTrap, so each kind added
// to analysisOrder needs a case here.
double analysisWeight (std::uint8_t kind) noexcept
{
    std::string_view name;
    switch (static_cast<AnalysisKind> (kind))
    {
        case AnalysisKind::lowEnd120:
        case AnalysisKind::lowEnd120Second: name = "lowEnd120"; break;
        case AnalysisKind::lowEnd150: name = "lowEnd150"; break;
        case AnalysisKind::forensics: name = "forensics"; break;
        case AnalysisKind::stereo: name = "stereo"; break;
        case AnalysisKind::stereoBursts: name = "stereoBursts"; break;
        case AnalysisKind::crest: name = "crest"; break;
        case AnalysisKind::hum: name = "hum"; break;
        case AnalysisKind::tempo: name = "tempo"; break;
        default: tuningTrap();
    }
    return engineTuning()->tuning.child ("progress").child ("analysis").child ("weights").child (name).number();
}

// The gain-only limit is tested first, so a source below both limits gets that message. NaN fails
// both comparisons and returns 1, meaning no note.
std::uint16_t quietMessageId (double integratedLufs) noexcept
{
    if (integratedLufs < tuningNumber ("input", "quiet", "gainOnlyLufs"))
        return messageId::sourceGainOnly;
    if (integratedLufs < tuningNumber ("input", "quiet", "warningLufs"))
        return messageId::sourceQuiet;
    return 1;
}

// Each call does one thing and returns, so the order of the tests below is the order of the run.
// Nothing happens without a pass state and an analyser set.
void analysisPass (Session& s) noexcept
{
    if (s.analysisPass == nullptr || s.analyzers == nullptr)
        return;
    AnalysisPassState& pass = *s.analysisPass;

    // Waiting notes go first, one for each call, so the notes on the source are out before the
    // excursions start.
    if (pass.notesPosted < pass.notesQueued)
    {
        postNote (s, pass.notes[pass.notesPosted++]);
        return;
    }
    if (pass.started == 0)
    {
        pass.started = 1;
        queueSourceNotes (s, pass);
        return;
    }
    // Runs only at the first position, in two calls: the excursions, then the announcement of the
    // first measurement.
    if (pass.orderIndex == 0 && pass.chainResolved == 0)
    {
        if (pass.excursionsStarted == 0)
        {
            pass.excursionsStarted = 1;
            excursionsFor (s);
            return;
        }
        // Set before the readings are checked. Without loudness readings the announcement is left
        // out, and the next call goes on to the kinds instead of coming back here.
        pass.chainResolved = 1;
        if (! s.hasLoudnessReadings())
            return;
        s.state = SessionState::measured;
        placeStages (s);
        ++s.generation;
        postNote (s, makeMessage (messageId::measurement1));
        return;
    }
    // Tempo was already done ahead of its turn, so arriving at its place ends the order. This
    // relies on tempo being the last entry.
    if (pass.orderIndex == tempoPosition && pass.tempoEarly != 0)
    {
        pass.tempoEarly = 0;
        pass.orderIndex = analysisOrderEnd;
    }
    if (pass.orderIndex >= analysisOrderEnd)
    {
        endStep (s, pass);
        return;
    }
    kindStep (s, pass);
}

// Lets tempo go next when the kind whose turn it is is not among the wanted ones. Each kind has
// the bit of its own number, so kind 6 is tested with 64.
void applyTempoShortcut (Session& s, std::uint32_t wantedBits) noexcept
{
    if (s.analysisPass == nullptr)
        return;
    AnalysisPassState& pass = *s.analysisPass;
    // A switch is allowed only between two kinds, because phase and frame counters describe one
    // kind at a time. It must also wait for chainResolved: analysisPass does its opening steps
    // only at position 0, and a jump away would pass them by. Once tempo is running or settled, a
    // further call has no effect.
    if (pass.chainResolved == 0 || pass.orderIndex >= tempoPosition || pass.phase != Phase::prepare
        || s.item (AnalysisKind::tempo).state != ItemState::pending)
        return;
    const std::uint8_t kind = analysisOrder[pass.orderIndex];
    if ((wantedBits & (std::uint32_t { 1 } << kind)) != 0)
        return;
    // finishAnalysisItem reads this after tempo to find the way back.
    pass.resumeIndex = pass.orderIndex;
    pass.orderIndex = tempoPosition;
}

// Closes the run only for the id and source key that are still current, so a late call for an
// earlier run or another source returns false.
bool finishAnalysisRun (Session& s, std::uint32_t id, std::uint64_t key) noexcept
{
    if (id == 0 || id != s.analysisId || key != s.sourceKey || checkFloatEnvironment())
        return false;
    const std::uint8_t phase = s.phase();
    // The last refusal; up to here the function has assigned nothing in the session.
    if (phase != 2 && phase != 4 && phase != 9 && phase != 11)
        return false;

    s.state = SessionState::analysed;
    s.analysisId = 0;
    // Kinds that already have a result or a reason keep it; only those still pending are settled
    // as notImplemented.
    for (const std::uint8_t kind : settledAtEnd)
        if (s.items[kind].state == ItemState::pending)
            settleItem (s, kind, MeasureReason::notImplemented);
    s.sourceAnalysisDone = true;
    // Follows the settling, so that none of the listed kinds is left open when the chain is
    // resolved. The generation goes up last, once all these changes are in.
    resolveChain (s);
    updateEqCurves (s);
    ++s.generation;
    return true;
}
} // namespace vantrel::session
