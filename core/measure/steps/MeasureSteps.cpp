/*
 * Measures the session's source in small steps driven by a state machine: each call of
 * measureSignal does one piece of work and then posts progress. Three analysers are prepared in
 * turn, fed the same blocks together, drained of their clip runs, and finally published one item
 * at a time. The measurement owns the series, clip list and readings, and the session's items only
 * point into it, so it must outlive their use. An analyser that was refused is simply absent: its
 * item is still published, and the other two go on. Events are collected during a step and sent at
 * its end.
 */
#include "core/measure/steps/MeasureSteps.h"

#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/chain/session/ChainResolver.h"
#include "core/measure/ClipRunAnalyzer.h"
#include "core/measure/LoudnessTraces.h"
#include "core/measure/TracesReadings.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/MeasureReasonMessage.h"
#include "core/messages/MessageIds.h"
#include "core/numeric/PortableMath.h"
#include "core/numeric/WorkerTeam.h"
#include "core/session/BuildIdentity.h"
#include "core/session/Session.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <limits>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr std::string_view seriesNames[4] { "momentary", "shortTerm", "momentaryReasons", "shortTermReasons" };

// The events of one step, posted together at its end so that they all carry the step's progress.
struct StepEvents
{
    SessionEvent events[6];
    std::uint32_t count = 0;

    SessionEvent& add (EventKind kind, std::uint32_t itemId) noexcept
    {
        // Once the six slots are taken, a further event overwrites the last one; the array is not
        // overrun, but the sixth event is lost.
        SessionEvent& e = events[count < 6 ? count++ : 5];
        e = SessionEvent {};
        e.kind = kind;
        e.itemId = itemId;
        return e;
    }
};

std::uint32_t capped (std::uint64_t v) noexcept
{
    return static_cast<std::uint32_t> (std::min<std::uint64_t> (v, 0xFFFFFFFFu));
}

std::uint64_t saturatingAdd (std::uint64_t a, std::uint64_t b) noexcept
{
    // Compares against max - b, because a + b itself would already have wrapped.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturatingMul (std::uint64_t a, std::uint64_t b) noexcept
{
    // The zero test comes first to keep the division defined; a product with 0 is then simply 0.
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max() : a * b;
}

AnalysisFormat formatOf (const Session& s) noexcept
{
    return { s.channels, s.frames, static_cast<std::uint32_t> (s.sampleRate) };
}

// Publishes the step's readings to one of the measurement's observation lists.
class ListSink final : public ReadingSink
{
public:
    explicit ListSink (ObservationStore& target) noexcept : list (target) {}

    void addCount (std::string_view name, int index, std::int64_t value) override
    {
        recordCountObservation (list, name, index, value);
    }

    void addOptional (std::string_view name, int index, OptionalReading value) override
    {
        recordOptionalObservation (list, name, index, value);
    }

private:
    ObservationStore& list;
};

void note (StepEvents& out, std::uint32_t itemId, std::uint16_t message) noexcept
{
    SessionEvent& e = out.add (EventKind::note, itemId);
    SessionEvent::setMessage (e.note, makeMessage (message));
}

// The first three steps: one analyser each, of the kinds 0 to 2 in that order, prepared only when
// the plan can run it and the budget takes it.
void prepareKind (Session& s, MeasureState& m, StepEvents& out) noexcept
{
    using Step = MeasureState::Step;
    // The state alone selects the analyser, and the same number indexes the plan entries, the
    // items, the refusal flags and the reading lists.
    const std::uint8_t kind = m.state == Step::prepareLoudness ? 0 : m.state == Step::prepareClipRuns ? 1 : 2;
    const AnalysisFormat format = formatOf (s);
    const AnalysisSettings settings = analysisSettings (format);
    const AnalysisPlan plan = analysisPlan (format, settings);
    const PlanEntry& entry = plan.entries[kind];

    bool prepared = false;
    // Marks the item as refused for memory and reports it, without stopping the measurement. The
    // flag is read again when the items are published.
    const auto refuse = [&] (double bytesNeeded)
    {
        AnalysisItem& item = s.items[kind];
        item.state = ItemState::notRun;
        item.reason = MeasureReason::memory;
        m.memoryRefused[kind] = 1;
        SessionEvent& e = out.add (EventKind::failed, s.analysisId);
        e.failureClass = 3;
        e.failureScope = 2;
        e.bytesNeeded = bytesNeeded;
        SessionEvent::setMessage (e.failure, makeMessage (messageId::sessionMemory));
    };

    std::uint64_t charge = 0;
    // A kind the plan cannot run is passed over silently: no failed event, no refusal flag, and
    // the item keeps the state it had.
    if (entry.canRun != 0)
    {
        const std::uint64_t memoryPart = saturatingAdd (entry.memoryBytes, 8192);
        // Work memory counts eightfold, and its fixed surcharge applies only if there is any. With
        // 100000 memory bytes and 1000 work bytes the charge is 108192 + 16192 = 124384.
        // Saturation turns an absurd size into a huge request instead of a small wrapped one.
        const std::uint64_t workPart = entry.workBytes == 0 ? 0 : saturatingAdd (saturatingMul (entry.workBytes, 8), 8192);
        charge = saturatingAdd (memoryPart, workPart);
        RequestVerdict ask;
        ask.extraMemory = charge;
        const RequestVerdict answer = s.checkMemoryBudget (ask);
        if (answer.status != requestAccepted)
            refuse (answer.memoryNeeded);
        else
        {
            // The budget has already agreed, so a failure here is treated as an internal fault and
            // not as a refusal.
            if (s.analyzers == nullptr || ! s.analyzers->prepare (kind, format, plan, 1))
                tuningTrap();
            prepared = true;
        }
    }

    // The series and the clip list are the item's own storage: without it the analyser is no use.
    const auto allocate = [&] (std::unique_ptr<double[]>& block, std::uint64_t& capacity, std::uint64_t wanted,
                               std::uint64_t perEntry)
    {
        // Capacity is cleared before the block is released and set only after a new one exists, so
        // it never promises entries that are not there.
        capacity = 0;
        block.reset();
        if (! prepared || wanted == 0)
            return;
        // The nothrow form is needed because an exception leaving this noexcept function would end
        // the program. Entries start at zero. On failure the analyser just prepared is dropped
        // again and the item refused: 4 values for each of 100 entries would report 3200 bytes.
        block.reset (new (std::nothrow) double[perEntry * wanted] {});
        if (block == nullptr)
        {
            s.analyzers->drop (kind);
            prepared = false;
            refuse (static_cast<double> (perEntry * wanted * sizeof (double)));
            return;
        }
        capacity = wanted;
    };

    if (kind == 0)
    {
        // Set even when the loudness analyser was refused, because the later steps divide by it
        // whichever analysers exist.
        m.stepFrames = measureStepFrames (format.sampleRate);
        allocate (m.series, m.seriesCapacity, measureSeriesCapacity (s.frames, m.stepFrames), 4);
        for (int v = 0; v < 4; ++v)
        {
            ObservationArray& view = m.views[v];
            view = ObservationArray {};
            view.name = seriesNames[v];
            view.axis[0] = m.stepFrames;
            view.axis[1] = format.sampleRate;
        }
        // The views are attached even without storage; they then stay empty, with a null values
        // pointer.
        AnalysisItem& item = s.item (AnalysisKind::loudness);
        item.arrays = m.views;
        item.arrayCount = 4;
    }
    else if (kind == 1)
    {
        allocate (m.clips, m.clipCapacity, static_cast<std::uint64_t> (std::max (settings.runCapacity, 0)), 6);
        ObservationArray& view = m.views[4];
        view = ObservationArray {};
        view.name = "clips";
        view.columns = 6;
        view.axis[1] = format.sampleRate;
        AnalysisItem& item = s.item (AnalysisKind::clipRuns);
        item.arrays = &m.views[4];
        item.arrayCount = 1;
    }
    // Checked after the allocation, so an analyser that was dropped for want of storage is not
    // charged.
    if (prepared)
        m.memoryCharged = saturatingAdd (m.memoryCharged, charge);
    // The state advances after a refusal as well, otherwise the same kind would be tried again on
    // each call.
    m.state = kind == 0 ? Step::prepareClipRuns : kind == 1 ? Step::prepareTraces : Step::feeding;
}

// Moves at most four stored runs into the event, so a long list is spread over several steps. Ten
// waiting runs leave in groups of 4, 4 and 2. The count of runs handed over is also the index of
// the next one, which keeps the order and sends no run twice.
void handOverClips (MeasureState& m, const ClipRunAnalyzer& clips, SessionEvent& e) noexcept
{
    for (int n = 0; n < 4 && m.clipsHandedOver < clips.storedCount; ++n)
    {
        const StoredClipRun& run = clips.storedRuns()[m.clipsHandedOver];
        const double entry[6] { static_cast<double> (run.start), static_cast<double> (run.length),
                                static_cast<double> (run.channel), static_cast<double> (run.polarity), run.mean,
                                static_cast<double> (run.kind) };
        // Six values per run lie side by side, so run 3 occupies entries 18 to 23. A run beyond
        // the capacity still goes out in the event but is not kept.
        if (m.clipsHandedOver < m.clipCapacity)
            std::copy (entry, entry + 6, m.clips.get() + 6 * m.clipsHandedOver);
        std::copy (entry, entry + 6, e.measured.clips[n]);
        ++e.measured.clipCount;
        ++m.clipsHandedOver;
    }
}

void feedBlock (Session& s, MeasureState& m, SessionEvent& e) noexcept
{
    // The session's copy holds every channel whole; anything shorter is a broken load.
    if (s.channels > 16 || ! s.holdsWholeSource())
        tuningTrap();
    const std::uint64_t n = measureBlockFrames (m.framesFed, s.frames, m.stepFrames);
    const auto channels = static_cast<std::int32_t> (s.channels);
    // The traces take whole channels and the first frame of a slice; the others the block itself.
    const float* wholeChannels[16] {};
    const float* channelData[16] {};
    for (std::int32_t c = 0; c < channels; ++c)
    {
        wholeChannels[c] = s.sourceChannel (static_cast<std::uint32_t> (c));
        channelData[c] = wholeChannels[c] + m.framesFed;
    }

    // The loudness meter, the clip runs and the traces each read the block and nothing of the
    // others': on a lent team each meters it on a member of its own.
    const auto meterBlock = [&s, &m, n, channels, &wholeChannels, &channelData] (std::int32_t meterIndex) noexcept
    {
        // Each branch tolerates a missing analyser but treats one in the wrong state, or one that
        // rejects its block, as an internal fault.
        if (meterIndex == 0)
        {
            if (CoreLoudnessMeter* meter = s.analyzers->loudness())
                if (! meter->process (channelData, channels, static_cast<std::int32_t> (n)))
                    tuningTrap();
        }
        else if (meterIndex == 1)
        {
            if (ClipRunAnalyzer* clips = s.analyzers->clipRuns())
            {
                if (clips->ready == 0 || clips->finished != 0 || clips->channels < channels)
                    tuningTrap();
                for (std::uint64_t i = 0; i < n; ++i)
                {
                    // The loop covers the channels the analyser was prepared for. Those the source
                    // lacks get silence and a false flag, so that every frame is complete before
                    // it is closed.
                    for (std::int32_t k = 0; k < clips->channels; ++k)
                        clips->process (k, k < channels ? channelData[k][i] : 0.0f, k < channels);
                    clips->endFrame();
                }
            }
        }
        else if (LoudnessTraces* traces = s.analyzers->traces())
        {
            if (traces->ready == 0 || traces->finished != 0 || traces->phase != LoudnessTraces::Phase::notBegun || traces->channels < channels)
                tuningTrap();
            // At least one frame per slice, or the loop would never advance. With a block of 1000
            // frames and a slice of 256 the parts are 256, 256, 256 and 232.
            const auto slice = static_cast<std::uint64_t> (std::max (traces->blockLength, 1));
            for (std::uint64_t done = 0; done < n;)
            {
                const std::uint64_t part = std::min (slice, n - done);
                if (! traces->process (wholeChannels, channels, static_cast<std::int64_t> (m.framesFed + done),
                                       static_cast<std::int32_t> (part)))
                    tuningTrap();
                done += part;
            }
        }
    };
    // Without a team the three run one after another. The frame position must not move before all
    // of them are through, as each computes its place in the source from it.
    if (s.team != nullptr)
        s.team->run (3, meterBlock);
    else
        for (std::int32_t meterIndex = 0; meterIndex < 3; ++meterIndex)
            meterBlock (meterIndex);

    m.framesFed += n;
    const CoreLoudnessMeter* meter = s.analyzers->loudness();
    // A mark is taken only when the total lands exactly on a multiple of the step: with a step of
    // 4800 frames, at 9600 but not at 10000. A shorter rest at the end of the source gets no mark
    // and is reported as the tail.
    if (meter == nullptr || m.framesFed % m.stepFrames != 0)
        return;

    const LoudnessMark mark = loudnessMark (*meter, m.framesFed, m.stepFrames);
    const std::uint64_t i = m.valuesWritten;
    // The block holds four columns one after another, each of the full capacity. With a capacity
    // of 100, mark 7 goes to entries 7, 107, 207 and 307.
    if (i < m.seriesCapacity)
    {
        double* series = m.series.get();
        series[i] = mark.momentaryLufs;
        series[m.seriesCapacity + i] = mark.shortTermLufs;
        series[2 * m.seriesCapacity + i] = static_cast<double> (mark.momentaryReason);
        series[3 * m.seriesCapacity + i] = static_cast<double> (mark.shortTermReason);
    }
    e.measured.hasMark = 1;
    e.measured.mark = { i, mark.momentaryLufs, mark.shortTermLufs, mark.momentaryReason, mark.shortTermReason };
    // Counts marks beyond the capacity too; readers of the series must limit it, as refreshViews
    // does.
    ++m.valuesWritten;
}

// Points the five views at what exists now.
void refreshViews (Session& s, MeasureState& m, const ClipRunAnalyzer* clips) noexcept
{
    const std::uint64_t values = std::min (m.valuesWritten, m.seriesCapacity);
    for (int v = 0; v < 4; ++v)
    {
        ObservationArray& view = m.views[v];
        view.total = values;
        view.rows = values;
        view.count = values;
        // Each view starts at its own column. While there is nothing to show the pointer is null,
        // so nobody reads the zeros of unwritten entries.
        view.values = values != 0 ? m.series.get() + static_cast<std::uint64_t> (v) * m.seriesCapacity : nullptr;
        view.axis[2] = m.framesFed;
    }
    ObservationArray& clipView = m.views[4];
    // Total is what was found and rows what was handed over, so the two differ while runs are
    // still waiting. Without an analyser both are the same count.
    clipView.total = clips != nullptr ? clips->runsFound : m.clipsHandedOver;
    clipView.rows = m.clipsHandedOver;
    clipView.count = 6 * m.clipsHandedOver;
    clipView.values = m.clipsHandedOver != 0 ? m.clips.get() : nullptr;
    clipView.axis[2] = m.framesFed;
    for (int k = 0; k < 3; ++k)
        s.items[k].frames = m.framesFed;
}

// Does exactly one thing per call, in this order of preference: hand over waiting clip runs, feed
// a block, close the clip analyser, or leave for the traces. Draining first means that feeding
// resumes only once the stored runs have been sent. One measured event goes out each time,
// carrying clips or a mark but never both.
void feedingStep (Session& s, MeasureState& m, StepEvents& out) noexcept
{
    SessionEvent& e = out.add (EventKind::measured, s.analysisId);
    ClipRunAnalyzer* clips = s.analyzers->clipRuns();

    if (clips != nullptr && m.clipsHandedOver < clips->storedCount)
        handOverClips (m, *clips, e);
    else if (m.state == MeasureState::Step::feeding && m.framesFed < s.frames)
        feedBlock (s, m, e);
    else if (m.state == MeasureState::Step::feeding)
    {
        // Closing may store further runs, which is why a separate state follows: later calls drain
        // them first and move on only when none is left.
        if (clips != nullptr && clips->ready != 0 && clips->finished == 0)
            clips->finish();
        m.state = MeasureState::Step::handingOver;
    }
    else
        m.state = MeasureState::Step::finishingTraces;

    refreshViews (s, m, clips);
    MeasurementBlock& b = e.measured;
    b.framesFed = m.framesFed;
    b.stepFrames = m.stepFrames;
    b.sampleRate = static_cast<std::uint32_t> (s.sampleRate);
    b.clipsHandedOver = m.clipsHandedOver;
    b.runsFound = clips != nullptr ? clips->runsFound : 0;
    b.allRunsStored = clips == nullptr || clips->runsFound <= m.clipCapacity ? 1 : 0;
    b.tailFrames = m.framesFed % m.stepFrames;
    // Set in the single step that leaves this stage, after the last clip runs have gone out.
    b.feedingEnded = m.state == MeasureState::Step::finishingTraces ? 1 : 0;

    // The flag limits the note to one per measurement, however many runs follow.
    if (m.clipNotePosted == 0 && clips != nullptr && clips->runsFound != 0)
    {
        note (out, s.analysisId, messageId::sourceClipping);
        m.clipNotePosted = 1;
    }
}

// Points the item at its reading list and queues the result. The event is built from the item, so
// state, reason and row counts have to be settled before this is called.
void finishItem (Session& s, std::uint32_t index, StepEvents& out) noexcept
{
    MeasureState& m = *s.measurement;
    AnalysisItem& item = s.items[index];
    item.readings = m.lists[index].readings;
    item.readingCount = m.lists[index].count;
    item.frames = m.framesFed;
    out.add (EventKind::analysisFinished, s.analysisId) = s.publishResult (s.analysisId, item);
}

// The readings come from the traces, while the series came from the loudness meter, so either can
// be missing without the other. The facts for the traces item are also recorded here, although
// that item is published two steps later.
void publishLoudness (Session& s, MeasureState& m, StepEvents& out) noexcept
{
    ObservationStore& loudness = m.lists[0];
    if (const LoudnessTraces* traces = s.analyzers->traces())
    {
        ListSink facts (m.lists[2]);
        summaryStatistics (traces->summary, facts);
        silenceAndSampleFacts (traces->summary, facts);
        recordCountObservation (m.lists[2], "sampleRate", -1, static_cast<std::int64_t> (s.sampleRate));

        recordLoudnessObservation (m, "integratedLufs", traces->summary.integratedLufs);
        recordLoudnessObservation (m, "truePeakDb", traces->summary.truePeakDbtp);
        recordCountObservation (loudness, "tailFrames", -1, static_cast<std::int64_t> (m.framesFed % m.stepFrames));
        // The windows span 4 and 30 steps: with a step of 4800 frames, 19200 and 144000 frames.
        recordCountObservation (loudness, "momentaryWindowFrames", -1, static_cast<std::int64_t> (4 * m.stepFrames));
        recordCountObservation (loudness, "shortTermWindowFrames", -1, static_cast<std::int64_t> (30 * m.stepFrames));
    }

    // Without its own meter the item's series were never filled: the readings can still stand.
    const bool usable = m.memoryRefused[0] == 0;
    for (int v = 0; v < 4; ++v)
        m.views[v].complete = usable ? 1 : 0;
    AnalysisItem& item = s.item (AnalysisKind::loudness);
    item.complete = usable ? 1 : 0;
    item.rowsFound = m.valuesWritten;
    item.rowsKept = std::min (m.valuesWritten, m.seriesCapacity);

    // Goes by position in the list, so the integrated loudness and the true peak have to remain
    // the first two readings recorded.
    const bool done = loudness.count >= 2 && loudness.readings[0].valid != 0 && loudness.readings[1].valid != 0;
    if (done)
    {
        item.state = ItemState::done;
        item.reason = MeasureReason::none;
    }
    else
    {
        // The first reading's reason wins, and the second's counts only when the first has none.
        // With no readings at all, the cause is memory if the traces were refused.
        MeasureReason reason = MeasureReason::unsupported;
        if (loudness.count > 0)
        {
            reason = loudness.readings[0].reason;
            if (reason == MeasureReason::none && loudness.count > 1)
                reason = loudness.readings[1].reason;
        }
        else if (m.memoryRefused[2] != 0)
            reason = MeasureReason::memory;
        item.state = ItemState::notRun;
        item.reason = reason;
    }

    finishItem (s, 0, out);
    // Dropped only now, as its figures are no longer needed; the traces stay, since their own step
    // still has to find them.
    s.analyzers->drop (0);
    m.state = MeasureState::Step::publishClipRuns;

    // At most one note is sent: why there is no result, or else that the result stands without its
    // series.
    if (! done)
        note (out, s.analysisId, measureReasonMessageId (static_cast<std::uint8_t> (item.reason)));
    else if (! usable)
        note (out, s.analysisId, messageId::measurementCapacity);
}

// A peak of 1.0 gives 0 and 0.5 about -6.02. The floor fits the curve, because 1e-10 itself
// corresponds to -200. A NaN fails the comparison and also ends at the floor.
double samplePeakDb (double peak) noexcept
{
    return peak > 1e-10 ? 20.0 * portableLog10 (std::max (peak, 1e-12)) : -200.0;
}

// Without the analyser the item keeps the state and reason it already had, and is published with
// an empty list. The step still advances, so a refused analyser cannot hold up the traces.
void publishClipRuns (Session& s, MeasureState& m, StepEvents& out) noexcept
{
    const ClipRunAnalyzer* clips = s.analyzers->clipRuns();
    AnalysisItem& item = s.item (AnalysisKind::clipRuns);
    bool incomplete = false;
    if (clips != nullptr)
    {
        ObservationStore& list = m.lists[1];
        const auto count = [&list] (std::string_view name, int index, double value)
        {
            recordObservation (list, name, value, index, MeasureReason::none, 0);
        };
        const double peak = clips->peak();
        const std::uint64_t found = clips->runsFound;
        // The list is complete if it had room for every run. With room for 1000 and 1200 found,
        // 1000 are reported as stored and the item is marked incomplete.
        const bool complete = clips->storedCapacity >= found;
        count ("samplePeak", -1, peak);
        count ("samplePeakDb", -1, samplePeakDb (peak));
        count ("runCount", -1, static_cast<double> (found));
        count ("storedRunCount", -1, static_cast<double> (std::min (clips->storedCapacity, found)));
        count ("runsComplete", -1, complete ? 1.0 : 0.0);
        count ("runCountLowerBound", -1, static_cast<double> (found));
        // Per-channel readings stop after ten channels, although feeding accepts up to sixteen;
        // the peak and run counts above are not cut this way.
        for (std::uint32_t j = 0; j < s.channels && j < 10; ++j)
        {
            const ClipChannelState* c = clips->channelState (static_cast<std::int32_t> (j));
            const int i = static_cast<int> (j);
            if (c == nullptr)
            {
                // Writes the same names with zeros, so that a channel without state still has the
                // full set of readings.
                for (std::string_view name : { "samplePeak", "dcOffset", "finiteSamples", "nonFiniteSamples", "runCount",
                                               "clippedSamples", "longestRun" })
                    count (name, i, 0.0);
                continue;
            }
            // The mean covers finite samples only. The compensation term returns what rounding
            // lost in the running sum, and a channel with no finite sample gets 0 instead of a
            // division by zero.
            const double dc = c->finiteSamples != 0
                                  ? (c->finiteSum + c->finiteSumCompensation) / static_cast<double> (c->finiteSamples)
                                  : 0.0;
            count ("samplePeak", i, c->samplePeak);
            count ("dcOffset", i, dc);
            count ("finiteSamples", i, static_cast<double> (c->finiteSamples));
            count ("nonFiniteSamples", i, static_cast<double> (c->nonFiniteSamples));
            count ("runCount", i, static_cast<double> (c->countedRuns));
            count ("clippedSamples", i, static_cast<double> (c->clippedSamples));
            count ("longestRun", i, static_cast<double> (c->longestRun));
        }
        item.state = ItemState::done;
        item.reason = MeasureReason::none;
        item.rowsFound = found;
        item.rowsKept = m.clipsHandedOver;
        item.complete = complete ? 1 : 0;
        m.views[4].complete = item.complete;
        incomplete = ! complete;
    }
    finishItem (s, 1, out);
    s.analyzers->drop (1);
    m.state = MeasureState::Step::publishTraces;
    if (incomplete)
        note (out, s.analysisId, messageId::measurementCapacity);
}

// Closes the measurement. If the traces were never prepared, the item goes out with the state it
// had. The stages are placed last, when all three items are published and the state is already
// finished.
void publishTraces (Session& s, MeasureState& m, StepEvents& out) noexcept
{
    if (s.analyzers->traces() != nullptr)
    {
        AnalysisItem& item = s.item (AnalysisKind::traces);
        item.state = ItemState::done;
        item.reason = MeasureReason::none;
        item.complete = 1;
    }
    finishItem (s, 2, out);
    s.analyzers->drop (2);
    m.state = MeasureState::Step::finished;
    s.measurementPasses = 1;
    placeStages (s);
}
} // namespace

// Publishes one item outside the normal sequence, with whatever its reading list holds, and sends
// the event under the status of the latest step. An index above 2, or no measurement, is ignored.
void finishMeasureItem (Session& s, std::uint32_t index) noexcept
{
    if (s.measurement == nullptr || index > 2)
        return;
    StepEvents out;
    finishItem (s, index, out);
    s.appendEvent (out.events[0], s.analysisStatus);
}

// Does nothing once finished, so surplus calls are harmless. The stages are told apart by
// comparing states, hence the enumerators must stay in the order in which the steps run.
void measureSignal (Session& s) noexcept
{
    using Step = MeasureState::Step;
    if (s.measurement == nullptr || s.analyzers == nullptr || s.measurement->state >= Step::finished)
        return;
    MeasureState& m = *s.measurement;
    StepEvents out;

    if (m.state <= Step::prepareTraces)
        prepareKind (s, m, out);
    else if (m.state <= Step::handingOver)
        feedingStep (s, m, out);
    else if (m.state == Step::finishingTraces)
    {
        LoudnessTraces* traces = s.analyzers->traces();
        // Works in limited portions: the state stays where it is, and this branch is taken again,
        // until the call reports that it is through. Without traces there is nothing to wait for.
        if (traces == nullptr || gatedLoudness (*traces, 1024))
            m.state = Step::publishLoudness;
    }
    else if (m.state == Step::publishLoudness)
        publishLoudness (s, m, out);
    else if (m.state == Step::publishClipRuns)
        publishClipRuns (s, m, out);
    else
        publishTraces (s, m, out);

    ++m.workSteps;
    WorkStatus status;
    status.phase = WorkPhase::measuring;
    status.stamp = coreBuildIdentity().first;
    // Measuring fills only the first fifth of the scale. Feeding rises to 0.1 with the frames, so
    // 44100 of 441000 frames give 0.01; gating and publishing stand at 0.15, and the finished
    // state gives 0.2. An empty source reports 0 here, avoiding a division by zero.
    status.fraction = m.state <= Step::handingOver ? (s.frames != 0 ? 0.1 * static_cast<double> (m.framesFed) / static_cast<double> (s.frames) : 0.0)
                    : m.state <= Step::publishTraces ? 0.15
                                   : 0.2;
    status.unitsDone = capped (m.workSteps);
    status.unitsTotal = capped (saturatingAdd (saturatingAdd (m.clipCapacity, s.frames), 32));
    s.analysisStatus = status;

    // Sent only after the status is computed from the new state, and before the progress event, so
    // a listener sees a step's results first.
    for (std::uint32_t i = 0; i < out.count; ++i)
        s.appendEvent (out.events[i], status);
    SessionEvent progress;
    progress.kind = EventKind::progress;
    progress.itemId = s.analysisId;
    progress.status = status;
    s.postEvent (progress);
}
} // namespace vantrel::session
