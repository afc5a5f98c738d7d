#include "core/analysis/steps/AnalysisPass.h"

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
using Phase = AnalysisPassState::Phase;
using EarlyFeed = AnalysisPassState::EarlyFeed;

constexpr std::uint64_t blockFrames = 1024;
constexpr std::uint64_t blocksPerTeamCall = 32;
constexpr std::uint32_t tempoPosition = 8;
// Each prepared kind books its store and value pool, and a fixed share for its scratch records.
constexpr std::uint64_t bookingBytes = 8192;
constexpr std::uint64_t storeBytes = sizeof (ObservationStore);

constexpr std::uint8_t lowEnd = static_cast<std::uint8_t> (AnalysisKind::lowEnd120);
constexpr std::uint8_t lowEnd150 = static_cast<std::uint8_t> (AnalysisKind::lowEnd150);
constexpr std::uint8_t infraLow = static_cast<std::uint8_t> (AnalysisKind::lowEnd120Second);
constexpr std::uint8_t stereo = static_cast<std::uint8_t> (AnalysisKind::stereo);
constexpr std::uint8_t crest = static_cast<std::uint8_t> (AnalysisKind::crest);
constexpr std::uint8_t hum = static_cast<std::uint8_t> (AnalysisKind::hum);
constexpr std::uint8_t tempo = static_cast<std::uint8_t> (AnalysisKind::tempo);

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

bool isLowEnd (std::uint8_t kind) noexcept
{
    return kind == lowEnd || kind == lowEnd150 || kind == infraLow;
}

double tuningNumber (std::string_view table, std::string_view key) noexcept
{
    return engineTuning()->tuning.child (table).child (key).number();
}

double tuningNumber (std::string_view table, std::string_view inner, std::string_view key) noexcept
{
    return engineTuning()->tuning.child (table).child (inner).child (key).number();
}

AnalysisFormat formatOf (const Session& s) noexcept
{
    return { s.channels, s.frames, static_cast<std::uint32_t> (s.sampleRate) };
}

std::uint32_t capped (std::uint64_t v) noexcept
{
    return static_cast<std::uint32_t> (std::min<std::uint64_t> (v, 0xFFFFFFFFu));
}

std::uint64_t saturatingAdd (std::uint64_t a, std::uint64_t b) noexcept
{
    return a > ~std::uint64_t { 0 } - b ? ~std::uint64_t { 0 } : a + b;
}

std::uint64_t saturatingMul (std::uint64_t a, std::uint64_t b) noexcept
{
    return b != 0 && a > ~std::uint64_t { 0 } / b ? ~std::uint64_t { 0 } : a * b;
}

void postNote (Session& s, const EngineMessage& message) noexcept
{
    SessionEvent e;
    e.kind = EventKind::note;
    e.itemId = s.analysisId;
    SessionEvent::setMessage (e.note, message);
    s.postEvent (e);
}

void postProgress (Session& s) noexcept
{
    SessionEvent e;
    e.kind = EventKind::progress;
    e.itemId = s.analysisId;
    e.status = s.analysisStatus;
    s.postEvent (e);
}

void queueNote (AnalysisPassState& pass, const EngineMessage& message) noexcept
{
    if (pass.notesQueued < std::size (pass.notes))
        pass.notes[pass.notesQueued++] = message;
}

// The quiet-source and DC-offset notes, from the measurement's loudness and clip-run items.
void queueSourceNotes (Session& s, AnalysisPassState& pass) noexcept
{
    const AnalysisItem& loudness = s.item (AnalysisKind::loudness);
    for (std::uint64_t i = 0; loudness.readings != nullptr && i < loudness.readingCount; ++i)
    {
        const Observation& o = loudness.readings[i];
        if (o.name != "integratedLufs" || o.valid == 0)
            continue;
        const std::uint16_t id = quietMessageId (o.value);
        if (id != 1)
            queueNote (pass, makeMessage1 (id, numberArg (o.value, MessageUnit::lufs, 1)));
    }

    const AnalysisItem& clips = s.item (AnalysisKind::clipRuns);
    double largest = 0.0;
    bool any = false;
    for (std::uint64_t i = 0; clips.readings != nullptr && i < clips.readingCount; ++i)
    {
        const Observation& o = clips.readings[i];
        if (o.valid == 0 || o.name.size() < 9 || ! o.name.starts_with ("dcOffset[") || std::isnan (o.value))
            continue;
        largest = any ? std::max (largest, std::fabs (o.value)) : std::fabs (o.value);
        any = true;
    }
    if (any && largest >= tuningNumber ("observations", "dcOffset", "from"))
        queueNote (pass, makeMessage1 (messageId::sourceDc, numberArg (largest, MessageUnit::none, 4)));
}

bool settled (const AnalysisItem& item) noexcept
{
    return item.state == ItemState::done || item.state == ItemState::notRun;
}

// The weighted share of the pass that is done, and the blocks done of the whole, as the
// session's analysis status.
void updateProgress (Session& s, const AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    const std::uint64_t blocksPerKind = (s.frames + blockFrames - 1) / blockFrames + 4;
    double total = 0.0;
    double done = 0.0;
    for (const std::uint8_t k : analysisOrder)
    {
        const double w = analysisWeight (k);
        total += w;
        if (settled (s.items[k]) || (pass.lowEndTogether != 0 && isLowEnd (k)))
            done += w;
    }
    const bool together = pass.lowEndTogether != 0 && isLowEnd (kind);
    if (s.frames != 0 && s.items[kind].state == ItemState::pending && ! together)
    {
        const double w = kind == lowEnd ? analysisWeight (lowEnd150) + analysisWeight (lowEnd) + analysisWeight (infraLow)
                                        : analysisWeight (kind);
        done += w * static_cast<double> (pass.framesDone) / static_cast<double> (s.frames);
    }

    WorkStatus status;
    status.phase = WorkPhase::analysing;
    status.fraction = total > 0.0 ? done / total : 0.0;
    status.stamp = coreBuildIdentity().first;
    status.unitsDone = capped (saturatingAdd (saturatingMul (pass.orderIndex, blocksPerKind), pass.framesDone / blockFrames));
    status.unitsTotal = capped (saturatingMul (9, blocksPerKind));

    const double own = together ? 1.0 : s.frames != 0 ? static_cast<double> (pass.framesDone) / static_cast<double> (s.frames) : 0.0;
    const auto entry = [&status, own] (std::uint8_t k) { status.items[status.itemCount++] = { static_cast<AnalysisKind> (k), own, 1 }; };
    entry (kind);
    if (kind == lowEnd && pass.lowEndTogether == 0)
    {
        entry (lowEnd150);
        entry (infraLow);
    }
    s.analysisStatus = status;
}

void settleItem (Session& s, std::uint8_t kind, MeasureReason reason) noexcept
{
    AnalysisItem& item = s.items[kind];
    item.state = reason == MeasureReason::none ? ItemState::done : ItemState::notRun;
    item.reason = reason;
}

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
    return item.state == ItemState::done && item.complete == 0 ? capacityTerm : readyTerm;
}

// Settles the current kind's summary, reports it and moves on to the next kind.
void finishAnalysisItem (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    AnalysisItem& item = s.items[kind];
    if (const ObservationStore* store = pass.stores[kind].get())
    {
        item.readings = store->readings;
        item.readingCount = store->count;
        item.arrays = store->arrays;
        item.arrayCount = store->arrayCount;
        item.frames = isLowEnd (kind) && pass.lowEndTogether != 0 ? s.frames : pass.framesDone;
        item.rowsFound = 0;
        item.rowsKept = 0;
        item.complete = 1;
        for (std::uint64_t a = 0; a < store->arrayCount; ++a)
        {
            item.rowsFound += store->arrays[a].total;
            item.rowsKept += store->arrays[a].rows;
            if (store->arrays[a].complete == 0)
                item.complete = 0;
        }
    }

    ++s.generation;
    SessionEvent result = s.publishResult (s.analysisId, item);
    result.itemGeneration = s.generation;
    s.appendEvent (result, s.analysisStatus);
    postNote (s, makeMessage2 (messageId::analyzerStatus, termArg (analyzerTerms[pass.orderIndex]), termArg (statusTerm (item))));

    s.analyzers->drop (kind);
    pass.early[kind] = EarlyFeed::notAhead;
    if (kind == crest)
    {
        pass.crestWork.reset();
        pass.crestPending = 0;
    }
    ++pass.orderIndex;
    pass.phase = Phase::prepare;
    pass.rowState.rowCursor = 0;
    pass.framesDone = 0;
    pass.framesFed = 0;

    s.analysisSettled (static_cast<AnalysisKind> (kind));
    if (kind == tempo && pass.resumeIndex < analysisOrderEnd)
    {
        pass.orderIndex = pass.resumeIndex;
        pass.resumeIndex = analysisOrderEnd;
        pass.tempoEarly = 1;
    }
}

std::uint64_t storeBooking (std::uint64_t numbers) noexcept
{
    return saturatingAdd (saturatingAdd (saturatingMul (numbers, 8), storeBytes), bookingBytes);
}

// Frees the store of `kind` with its value pool and its booking; the item no longer points at it.
void dropStore (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    if (pass.stores[kind] != nullptr)
    {
        pass.bookedBytes -= std::min (pass.bookedBytes, storeBooking (pass.stores[kind]->poolCapacity));
        s.items[kind].readings = nullptr;
        s.items[kind].readingCount = 0;
        s.items[kind].arrays = nullptr;
        s.items[kind].arrayCount = 0;
    }
    pass.finishing.stores[kind] = nullptr;
    pass.stores[kind].reset();
    pass.pools[kind].reset();
}

// A fresh store for `kind` whose value pool holds exactly the plan's numbers; one left from an
// earlier run of the kind is freed first. False when the memory cannot be had.
bool makeStore (Session& s, AnalysisPassState& pass, std::uint8_t kind, std::uint64_t numbers) noexcept
{
    dropStore (s, pass, kind);

    std::unique_ptr<ObservationStore> store (new (std::nothrow) ObservationStore());
    std::unique_ptr<double[]> pool;
    if (numbers != 0)
        pool.reset (new (std::nothrow) double[numbers] {});
    if (store == nullptr || (numbers != 0 && pool == nullptr))
        return false;
    store->pool = pool.get();
    store->poolCapacity = pool != nullptr ? numbers : 0;
    pass.stores[kind] = std::move (store);
    pass.pools[kind] = std::move (pool);
    pass.finishing.stores[kind] = pass.stores[kind].get();
    pass.bookedBytes = saturatingAdd (pass.bookedBytes, storeBooking (numbers));
    return true;
}

// What preparing `kinds` asks of the memory budget: their analysers, stores and value pools to
// keep, each with its share for scratch records, and the larger of the analysers' and the
// stores' memory as the work.
RequestVerdict askFor (const AnalysisPlan& plan, std::span<const std::uint8_t> kinds) noexcept
{
    std::uint64_t kept = 0;
    std::uint64_t memory = 0;
    std::uint64_t values = 0;
    for (const std::uint8_t k : kinds)
    {
        memory = saturatingAdd (memory, plan.entries[k].memoryBytes);
        values = saturatingAdd (values, storeBooking (plan.entries[k].numbers) - bookingBytes);
        kept = saturatingAdd (kept, saturatingAdd (storeBooking (plan.entries[k].numbers), plan.entries[k].memoryBytes + bookingBytes));
    }
    const std::uint64_t share = saturatingMul (bookingBytes, kinds.size());
    RequestVerdict ask;
    ask.extraMemory = kept;
    ask.work = std::max (saturatingAdd (memory, share), saturatingAdd (values, share));
    return ask;
}

bool teamed (const AnalysisPassState& pass) noexcept
{
    return pass.team != nullptr && pass.team->members() > 1;
}

// The budgets of the analysers prepared ahead of their turns: without a team the session would
// not hold them yet, so a kind's own budget check leaves them out and answers as it would there.
std::uint64_t heldAhead (const Session& s, const AnalysisPassState& pass) noexcept
{
    std::uint64_t bytes = 0;
    for (std::size_t k = 0; k < std::size (pass.early); ++k)
        if (pass.early[k] != EarlyFeed::notAhead)
            bytes = saturatingAdd (bytes, s.analyzers->budgets[k]);
    return bytes;
}

// The order positions whose own turns are still to come after the current one: those after
// it, or, while tempo runs ahead, those from where the pass will go back to; tempo's own place
// is skipped once it has run.
std::span<const std::uint8_t> turnsToCome (const AnalysisPassState& pass) noexcept
{
    const std::uint32_t first = pass.resumeIndex < analysisOrderEnd ? pass.resumeIndex : pass.orderIndex + 1;
    const std::uint32_t end = pass.resumeIndex < analysisOrderEnd || pass.tempoEarly != 0 ? tempoPosition : analysisOrderEnd;
    if (first >= end)
        return {};
    return std::span<const std::uint8_t> (analysisOrder + first, end - first);
}

// With a team, the crest analyser's two runs of oversampled values, for its band split's shares
// to run on other members while it oversamples the next run. Without the memory the crest kind
// is fed whole on one member, to the same bits.
void prepareCrestWork (Session& s, AnalysisPassState& pass) noexcept
{
    if (! teamed (pass) || pass.crestWork != nullptr)
        return;
    const std::uint64_t stride = 4 * blocksPerTeamCall * blockFrames;
    pass.crestWork.reset (new (std::nothrow) float[2 * s.channels * stride]);
    pass.crestStride = pass.crestWork != nullptr ? stride : 0;
    pass.crestPending = 0;
    pass.crestHalf = 0;
}

// With a team, the current kind's prepare step also prepares every kind still to come that its
// own turn would prepare and that the budget holds beside what the session holds and will book:
// the stores of the kinds prepared ahead come with their turns. Nothing is posted or settled
// for them. The low-end kinds are only ever prepared together in their turn, and a kind the
// plan cannot run or the budget refuses is left to its turn.
void prepareAhead (Session& s, AnalysisPassState& pass, std::uint8_t current, const AnalysisPlan& plan,
                   const AnalysisFormat& format) noexcept
{
    if (! teamed (pass))
        return;
    std::uint64_t toBook = 0;
    for (std::size_t k = 0; k < std::size (pass.early); ++k)
        if (pass.early[k] != EarlyFeed::notAhead && k != current)
            toBook = saturatingAdd (toBook, storeBooking (plan.entries[k].numbers));
    for (const std::uint8_t k : turnsToCome (pass))
    {
        if (k == current || isLowEnd (k) || pass.early[k] != EarlyFeed::notAhead || plan.entries[k].canRun == 0)
            continue;
        RequestVerdict ask = askFor (plan, std::span<const std::uint8_t> (&k, 1));
        ask.extraMemory = saturatingAdd (ask.extraMemory, toBook);
        if (s.checkMemoryBudget (ask).status != requestAccepted || ! s.analyzers->prepare (k, format, plan, 1))
            continue;
        pass.early[k] = EarlyFeed::riding;
        toBook = saturatingAdd (toBook, storeBooking (plan.entries[k].numbers));
        if (k == crest)
            prepareCrestWork (s, pass);
    }
}

// Phase 0: the kind's plan, its memory and its analyser.
void prepareStep (Session& s, AnalysisPassState& pass, std::uint8_t kind, const AnalysisSettings& settings) noexcept
{
    const AnalysisFormat format = formatOf (s);
    const AnalysisPlan plan = analysisPlan (format, settings);

    if (isLowEnd (kind) && kind != lowEnd)
    {
        // Kinds 13 and 4 are only ever fed and finished with kind 3.
        if (pass.lowEndTogether != 0 && pass.stores[kind] != nullptr && s.items[kind].state == ItemState::pending)
        {
            pass.phase = Phase::rows;
            return;
        }
        if (pass.lowEndTogether == 0 && s.items[kind].state == ItemState::pending)
            settleItem (s, kind, MeasureReason::unsupported);
        finishAnalysisItem (s, pass, kind);
        return;
    }

    // The three low-end kinds share one feed: unless all three can run, none does.
    const std::uint8_t together[3] { lowEnd, lowEnd150, infraLow };
    const std::span<const std::uint8_t> kinds = kind == lowEnd ? std::span<const std::uint8_t> (together)
                                                               : std::span<const std::uint8_t> (&kind, 1);
    const auto settleAll = [&] (MeasureReason reason)
    {
        for (const std::uint8_t k : kinds)
            if (s.items[k].state == ItemState::pending || k == kind)
                settleItem (s, k, reason);
        pass.lowEndTogether = kind == lowEnd ? 1 : 0;
        finishAnalysisItem (s, pass, kind);
    };

    bool canRun = true;
    for (const std::uint8_t k : kinds)
        canRun = canRun && plan.entries[k].canRun != 0;
    if (! canRun)
    {
        settleAll (MeasureReason::unsupported);
        return;
    }

    RequestVerdict ask = askFor (plan, kinds);
    ask.freedMemory = heldAhead (s, pass);
    bool fits = s.checkMemoryBudget (ask).status == requestAccepted;
    // The stores of 13 and 4 first, then the kind's own.
    for (std::size_t i = 1; fits && i <= kinds.size(); ++i)
    {
        const std::uint8_t k = kinds[i % kinds.size()];
        fits = makeStore (s, pass, k, plan.entries[k].numbers);
    }
    if (! fits)
    {
        // A store made before the refusal would send kind 13 or 4 to the rows of an analyser
        // that never ran.
        for (const std::uint8_t k : kinds)
            dropStore (s, pass, k);
        settleAll (MeasureReason::memory);
        return;
    }

    // The plan accepted these kinds for this source: a refusal now can only be a broken build. A
    // kind prepared ahead is ready already, and is not prepared again.
    for (std::size_t i = 1; i < kinds.size(); ++i)
        if (! s.analyzers->prepare (kinds[i], format, plan, 0))
            tuningTrap();
    if (! s.analyzers->prepare (kind, format, plan, 1))
        tuningTrap();
    if (kind == crest)
        prepareCrestWork (s, pass);
    pass.finishing.declaredBits = s.bitDepth;
    pass.framesDone = 0;
    pass.framesFed = 0;
    pass.phase = Phase::feed;
    prepareAhead (s, pass, kind, plan, format);
}

// The frames from `from` to `to` to the analyser of `kind`, in blocks of at most 1024 frames, and
// for the stereo kind to the whole-source stereo sums.
void feedKind (Session& s, AnalysisPassState& pass, std::uint8_t kind, std::uint64_t from, std::uint64_t to) noexcept
{
    for (std::uint64_t first = from; first < to; first += blockFrames)
    {
        const std::uint64_t count = std::min (to - first, blockFrames);
        const float* planes[2] {};
        for (std::uint32_t c = 0; c < s.channels; ++c)
            planes[c] = s.sourceChannel (c) + first;
        feedAnalyzers (*s.analyzers, kind, planes, static_cast<std::int32_t> (s.channels), static_cast<std::int32_t> (count));
        if (kind == stereo)
        {
            const float* right = planes[s.channels > 1 ? 1 : 0];
            for (std::uint64_t i = 0; i < count; ++i)
                pass.finishing.stereo.add (planes[0][i], right[i]);
        }
    }
}

// One piece of a team call: a kind fed over the call's frames, one of kind 3's three analysers,
// or the crest analyser's oversampling (part 0) or one share of its band split (parts 1 to 3).
struct FeedTask
{
    std::uint8_t kind = 0;
    std::uint8_t part = 0;
    double weight = 0.0;
};

// What the crest band split's shares of one call start from and reach.
struct CrestShares
{
    MultibandCounters start;
    MultibandCounters reached[3];
    std::uint64_t failures[3] {};
};

const float* crestHalf (const Session& s, const AnalysisPassState& pass, std::uint8_t half) noexcept
{
    return pass.crestWork.get() + static_cast<std::uint64_t> (half) * s.channels * pass.crestStride;
}

// Share `share` of the crest band split over the pending oversampled frames.
void runCrestShare (Session& s, AnalysisPassState& pass, std::int32_t share, CrestShares& shares) noexcept
{
    CrestAnalyzer& a = *s.analyzers->crest();
    shares.reached[share] = multibandShare (a.split, multibandTeamShares[share], shares.start, crestHalf (s, pass, pass.crestHalf),
                                            static_cast<std::int64_t> (pass.crestStride), static_cast<std::int64_t> (4 * pass.crestPending),
                                            static_cast<std::int32_t> (s.channels), shares.failures[share]);
}

// Once every share ran the pending frames: the split takes what they reached, which is the same
// for all of them, and nothing is pending.
void takeCrestShares (Session& s, AnalysisPassState& pass, const CrestShares& shares) noexcept
{
    if (! sameMultibandCounters (shares.reached[0], shares.reached[1]) || ! sameMultibandCounters (shares.reached[0], shares.reached[2]))
        tuningTrap();
    s.analyzers->crest()->takeShares (shares.reached[0],
                                      saturatingAdd (saturatingAdd (shares.failures[0], shares.failures[1]), shares.failures[2]));
    pass.crestPending = 0;
}

// Runs the band split over the pending crest frames: on the team, or on the caller.
void drainCrest (Session& s, AnalysisPassState& pass) noexcept
{
    if (pass.crestPending == 0)
        return;
    CrestShares shares;
    shares.start = multibandCounters (s.analyzers->crest()->split);
    const auto task = [&] (std::int32_t i) noexcept { runCrestShare (s, pass, i, shares); };
    if (teamed (pass))
        pass.team->run (3, task);
    else
        for (std::int32_t i = 0; i < 3; ++i)
            task (i);
    takeCrestShares (s, pass, shares);
}

// The frames from `from` to `to` to one of kind 3's analysers, in blocks of at most 1024 frames.
void feedLowEnd (Session& s, std::int32_t part, std::uint64_t from, std::uint64_t to) noexcept
{
    for (std::uint64_t first = from; first < to; first += blockFrames)
    {
        const std::uint64_t count = std::min (to - first, blockFrames);
        const float* planes[2] {};
        for (std::uint32_t c = 0; c < s.channels; ++c)
            planes[c] = s.sourceChannel (c) + first;
        feedLowEndPart (*s.analyzers, part, planes, static_cast<std::int32_t> (s.channels), static_cast<std::int32_t> (count));
    }
}

// The frames from `from` to `to` oversampled by the crest analyser into the half of its work that
// is not pending, in the chunks its own feed takes them.
void oversampleCrest (Session& s, AnalysisPassState& pass, std::uint64_t from, std::uint64_t to) noexcept
{
    const float* planes[2] {};
    for (std::uint32_t c = 0; c < s.channels; ++c)
        planes[c] = s.sourceChannel (c) + from;
    float* work = pass.crestWork.get() + static_cast<std::uint64_t> (1 - pass.crestHalf) * s.channels * pass.crestStride;
    if (! s.analyzers->crest()->oversampleInto (planes, static_cast<std::int32_t> (s.channels), static_cast<std::int64_t> (to - from),
                                                work, static_cast<std::int64_t> (pass.crestStride)))
        tuningTrap();
}

// Feeds the current kind, unless it was fed ahead, and the kinds riding with it from the first
// frame not yet fed: one block alone, or with a team 32 blocks at once. On the team each member
// takes one piece and walks it over all 32 blocks in their order: a kind, or one of kind 3's
// three analysers, which share nothing. The crest analyser, the heaviest by far, is cut in
// four: one member oversamples these frames while three run the band split's shares over the
// frames it oversampled in the call before, so its band split lags one call behind and catches
// up in the call that feeds the last frames. The heaviest pieces go first, so that a team
// smaller than the pieces starts on the longest.
void feedBlocks (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    std::uint8_t fed[std::extent_v<decltype (AnalysisPassState::early)>] {};
    std::int32_t feeds = 0;
    if (pass.early[kind] != EarlyFeed::fedAhead)
        fed[feeds++] = kind;
    for (std::size_t k = 0; k < std::size (pass.early); ++k)
        if (pass.early[k] == EarlyFeed::riding)
            fed[feeds++] = static_cast<std::uint8_t> (k);

    const std::uint64_t from = pass.framesDone;
    bool crestFed = false;
    for (std::int32_t i = 0; i < feeds; ++i)
        crestFed = crestFed || fed[i] == crest;
    const CrestAnalyzer* crestAnalyzer = s.analyzers->crest();
    const bool crestSplit = crestFed && pass.crestWork != nullptr && crestAnalyzer != nullptr
                            && crestAnalyzer->channels == static_cast<std::int32_t> (s.channels);
    if (teamed (pass) && (feeds > 1 || crestSplit || (feeds == 1 && fed[0] == lowEnd)))
    {
        FeedTask tasks[std::size (fed) + 5];
        std::int32_t count = 0;
        for (std::int32_t i = 0; i < feeds; ++i)
        {
            if (fed[i] == lowEnd)
            {
                tasks[count++] = { lowEnd, 0, 2.0 * analysisWeight (lowEnd) };
                tasks[count++] = { lowEnd, 1, 0.5 * analysisWeight (lowEnd150) };
                tasks[count++] = { lowEnd, 2, 0.5 * analysisWeight (infraLow) };
            }
            else if (fed[i] == crest && crestSplit)
            {
                tasks[count++] = { crest, 0, 0.25 * analysisWeight (crest) };
                for (std::uint8_t share = 1; share <= 3 && pass.crestPending != 0; ++share)
                    tasks[count++] = { crest, share, 0.25 * analysisWeight (crest) };
            }
            else
            {
                tasks[count++] = { fed[i], 0, analysisWeight (fed[i]) };
            }
        }
        for (std::int32_t i = 1; i < count; ++i)
            for (std::int32_t j = i; j > 0 && tasks[j].weight > tasks[j - 1].weight; --j)
                std::swap (tasks[j], tasks[j - 1]);

        const std::uint64_t to = std::min (s.frames, from + blocksPerTeamCall * blockFrames);
        CrestShares shares;
        if (crestSplit && pass.crestPending != 0)
            shares.start = multibandCounters (crestAnalyzer->split);
        pass.team->run (count, [&] (std::int32_t i) noexcept
        {
            const FeedTask& t = tasks[i];
            if (t.kind == lowEnd)
                feedLowEnd (s, t.part, from, to);
            else if (t.kind == crest && crestSplit && t.part == 0)
                oversampleCrest (s, pass, from, to);
            else if (t.kind == crest && crestSplit)
                runCrestShare (s, pass, t.part - 1, shares);
            else
                feedKind (s, pass, t.kind, from, to);
        });
        if (crestSplit)
        {
            if (pass.crestPending != 0)
                takeCrestShares (s, pass, shares);
            pass.crestHalf = static_cast<std::uint8_t> (1 - pass.crestHalf);
            pass.crestPending = to - from;
            if (to >= s.frames)
                drainCrest (s, pass);
        }
        pass.framesFed = to;
        return;
    }
    drainCrest (s, pass);
    const std::uint64_t to = std::min (s.frames, from + blockFrames);
    for (std::int32_t i = 0; i < feeds; ++i)
        feedKind (s, pass, fed[i], from, to);
    pass.framesFed = to;
}

// Phase 1: the next block of at most 1024 frames, fed now unless a team fed it with those before.
void feedStep (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    // The session's copy holds every channel whole; anything else is a broken load.
    if (s.channels < 1 || s.channels > 2 || ! s.holdsWholeSource())
        tuningTrap();
    if (pass.framesDone < s.frames)
    {
        if (pass.framesFed <= pass.framesDone)
            feedBlocks (s, pass, kind);
        pass.framesDone += std::min (s.frames - pass.framesDone, blockFrames);
    }
    if (pass.framesDone >= s.frames)
    {
        pass.phase = Phase::finish;
        for (EarlyFeed& e : pass.early)
            if (e == EarlyFeed::riding)
                e = EarlyFeed::fedAhead;
    }
}

// After the crest rows: the programme's mean square and the floor below which a block is idle.
void recordProgrammeFloor (AnalysisPassState& pass, ObservationStore& store) noexcept
{
    const AnalyzerRowState& rows = pass.rowState;
    const double meanSquareDb = rows.crestCount != 0
                                    ? 10.0 * portableLog10 (rows.crestSum / static_cast<double> (rows.crestCount))
                                    : -200.0;
    const double floorDb = std::max (meanSquareDb - tuningNumber ("crest", "belowMeanSquareDb"), tuningNumber ("crest", "floorDb"));
    pass.activityFloorPower = portableExp10 (floorDb / 10.0);
    recordObservation (store, "programmeMeanSquareDb", meanSquareDb, -1,
                       rows.crestCount == 0 ? MeasureReason::noSignal : MeasureReason::none, 0);
    recordObservation (store, "activityFloorDb", floorDb, -1, MeasureReason::none, 0);
}

// Phase 4 of the crest kind: marks up to 128 blocks active per band and as a whole. True once
// every block is marked.
bool crestActivityStep (AnalysisPassState& pass, ObservationStore& store) noexcept
{
    if (store.arrayCount < 3)
        return true;
    const ObservationArray& blocks = store.arrays[0];
    const ObservationArray& activeArray = store.arrays[1];
    const ObservationArray& totals = store.arrays[2];
    const std::uint64_t rows = blocks.rows;
    if (blocks.columns != 10 || activeArray.columns != 5 || totals.columns != 1 || activeArray.rows < rows
        || totals.rows < rows || (rows != 0 && (blocks.values == nullptr || activeArray.values == nullptr || totals.values == nullptr)))
        return true;

    // The marks are written in place: the array's numbers are the pass's own value pool.
    double* active = const_cast<double*> (activeArray.values);
    const double shareFloor = portableExp10 (tuningNumber ("crest", "bandShareFloorDb") / 10.0);
    std::uint64_t& r = pass.rowState.rowCursor;
    const std::uint64_t end = std::min (rows, r + 128);
    for (; r < end; ++r)
    {
        const double* block = blocks.values + 10 * r;
        const double level = block[9];
        const double total = totals.values[r];
        const bool loud = level >= pass.activityFloorPower;
        for (int k = 0; k < 4; ++k)
            active[5 * r + static_cast<std::uint64_t> (k)] = loud && total > 0.0 && block[2 * k + 1] >= total * shareFloor ? 1.0 : 0.0;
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
        bool valid = false;
        for (std::uint32_t c = 0; c < s.channels && ! valid; ++c)
            valid = humVerdict (*a, static_cast<std::int32_t> (c)).valid != 0;
        if (! valid)
            return s.channels != 0 && humVerdict (*a, 0).status == HumStatus::noWindow ? MeasureReason::tooShort : MeasureReason::noSignal;
    }
    else if (kind == tempo)
    {
        const TempoAnalyzer* a = set.tempo();
        if (a == nullptr)
            return MeasureReason::tooShort;
        if (a->nonFiniteSamples != 0)
            return MeasureReason::nonFinite;
        if (a->headline.known == 0)
            return static_cast<double> (a->onsetFrames) < 1.5 * a->frameRate ? MeasureReason::tooShort : MeasureReason::noSignal;
    }
    return MeasureReason::none;
}

// Phase 5 (4 for a kind without crest activity): the item is settled and reported.
void completeKind (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept
{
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
    updateProgress (s, pass, kind);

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
            if (finishForensics (*s.analyzers, kind, *pass.stores[kind], pass.finishing, format, settings))
            {
                pass.phase = Phase::rows;
                if (kind == lowEnd && pass.finishing.lowEndDone != 0)
                    pass.lowEndTogether = 1;
            }
            break;
        case Phase::rows:
            if (analyzerRows (*s.analyzers, kind, *pass.stores[kind], pass.rowState))
            {
                pass.phase = Phase::crestActivity;
                pass.rowState.rowCursor = 0;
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
    const MeasureReason reason = loudness.state == ItemState::notRun && loudness.reason > MeasureReason::pending
                                     ? loudness.reason
                                     : MeasureReason::unsupported;
    s.sourceAnalysisReason = reason;
    AnalysisItem& excursions = s.item (AnalysisKind::excursions);
    if (s.excursionId == 0 && excursions.state == ItemState::notRun && excursions.reason == MeasureReason::pending)
        excursions.reason = reason;
    postProgress (s);
    s.analysisId = 0;
}
} // namespace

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

std::uint16_t quietMessageId (double integratedLufs) noexcept
{
    if (integratedLufs < tuningNumber ("input", "quiet", "gainOnlyLufs"))
        return messageId::sourceGainOnly;
    if (integratedLufs < tuningNumber ("input", "quiet", "warningLufs"))
        return messageId::sourceQuiet;
    return 1;
}

void analysisPass (Session& s) noexcept
{
    if (s.analysisPass == nullptr || s.analyzers == nullptr)
        return;
    AnalysisPassState& pass = *s.analysisPass;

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
    if (pass.orderIndex == 0 && pass.chainResolved == 0)
    {
        if (pass.excursionsStarted == 0)
        {
            pass.excursionsStarted = 1;
            excursionsFor (s);
            return;
        }
        pass.chainResolved = 1;
        if (! s.hasLoudnessReadings())
            return;
        s.state = SessionState::measured;
        placeStages (s);
        ++s.generation;
        postNote (s, makeMessage (messageId::measurement1));
        return;
    }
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

void applyTempoShortcut (Session& s, std::uint32_t wantedBits) noexcept
{
    if (s.analysisPass == nullptr)
        return;
    AnalysisPassState& pass = *s.analysisPass;
    if (pass.chainResolved == 0 || pass.orderIndex >= tempoPosition || pass.phase != Phase::prepare
        || s.item (AnalysisKind::tempo).state != ItemState::pending)
        return;
    const std::uint8_t kind = analysisOrder[pass.orderIndex];
    if ((wantedBits & (std::uint32_t { 1 } << kind)) != 0)
        return;
    pass.resumeIndex = pass.orderIndex;
    pass.orderIndex = tempoPosition;
}

bool finishAnalysisRun (Session& s, std::uint32_t id, std::uint64_t key) noexcept
{
    if (id == 0 || id != s.analysisId || key != s.sourceKey || checkFloatEnvironment())
        return false;
    const std::uint8_t phase = s.phase();
    if (phase != 2 && phase != 4 && phase != 9 && phase != 11)
        return false;

    s.state = SessionState::analysed;
    s.analysisId = 0;
    for (const std::uint8_t kind : settledAtEnd)
        if (s.items[kind].state == ItemState::pending)
            settleItem (s, kind, MeasureReason::notImplemented);
    s.sourceAnalysisDone = true;
    resolveChain (s);
    updateEqCurves (s);
    ++s.generation;
    return true;
}
} // namespace vantrel::session
