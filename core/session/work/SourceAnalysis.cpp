/*
 * Hands one session's finished analysis to other sessions of the same source, which then need not
 * repeat it. takeSourceAnalysis packs the items and a deep copy of the level trace into a package,
 * applyWithSharedAnalysis attaches that package while one load request runs, and
 * adoptSourceAnalysis installs it in the loading session. The adopting session keeps pointers into
 * the package, so the package must outlive it.
 */
#include "core/session/work/SourceAnalysis.h"

#include "core/analysis/ObservationStore.h"
#include "core/analysis/plan/AnalysisPassState.h"
#include "core/chain/session/ChainResolver.h"
#include "core/measure/MeasureSignal.h"
#include "core/measure/WaveTraceMeter.h"
#include "core/session/Session.h"
#include "core/session/work/SessionWork.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr std::size_t forensicsIndex = static_cast<std::size_t> (AnalysisKind::forensics);
constexpr std::size_t excursionIndex = static_cast<std::size_t> (AnalysisKind::excursions);

// The largest single buffer a copy of the trace takes at once: its nodes or its leaf starts.
std::uint64_t traceLargestBuffer (const EnvelopeIndex& t) noexcept
{
    return std::max ({ sizeof (EnvelopeNode) * t.nodeCount, sizeof (EnvelopeLeafStart) * t.leafCount,
                       static_cast<std::uint64_t> (sizeof (EnvelopeIndex)) });
}

// A copy of a complete index that owns buffers of its own; null when they cannot be had.
std::unique_ptr<EnvelopeIndex> copyTrace (const EnvelopeIndex& from) noexcept
{
    // On a failed allocation the function returns null, and the owning pointer frees whatever was
    // already allocated.
    std::unique_ptr<EnvelopeIndex> to (new (std::nothrow) EnvelopeIndex());
    if (to == nullptr)
        return nullptr;
    WaveTraceMeter::clearState (*to);
    to->nodes.reset (new (std::nothrow) EnvelopeNode[from.nodeCount]);
    to->leafStarts.reset (new (std::nothrow) EnvelopeLeafStart[from.leafCount]);
    if (to->nodes == nullptr || to->leafStarts == nullptr)
        return nullptr;
    std::copy (from.nodes.get(), from.nodes.get() + from.nodeCount, to->nodes.get());
    std::copy (from.leafStarts.get(), from.leafStarts.get() + from.leafCount, to->leafStarts.get());
    to->leafCount = from.leafCount;
    to->nodeCount = from.nodeCount;
    to->levels = from.levels;
    to->boxFrames = from.boxFrames;
    to->leafFrames = from.leafFrames;
    to->totalFrames = from.totalFrames;
    to->framesDone = from.framesDone;
    to->leavesWritten = from.leavesWritten;
    std::copy (std::begin (from.levelOffset), std::end (from.levelOffset), std::begin (to->levelOffset));
    std::copy (std::begin (from.levelSize), std::end (from.levelSize), std::begin (to->levelSize));
    to->channels = from.channels;
    to->accumulator = from.accumulator;
    to->running = from.running;
    std::copy (std::begin (from.observations), std::end (from.observations), std::begin (to->observations));
    // The charge is carried over because footprint() reads it from the copy.
    to->memoryCharged = from.memoryCharged;
    to->started = from.started;
    to->done = from.done;
    return to;
}

// The session's own level trace, when it holds one: a builder without storage has none.
const EnvelopeIndex* ownTrace (const Session& s) noexcept
{
    return s.envelope != nullptr && s.envelope->nodes != nullptr ? s.envelope.get() : nullptr;
}
} // namespace

// Adds up the same parts that takeSourceAnalysis asks the budget for; adoptSourceAnalysis keeps
// the sum in adoptedBytes.
std::uint64_t SourceAnalysis::footprint() const noexcept
{
    const std::span<const AnalysisItem> packed = items.items();
    std::uint64_t bytes = sizeof (SourceAnalysis) + AnalysisItems::packedSize (packed.data(), packed.size());
    if (levelTrace != nullptr)
        bytes += sizeof (EnvelopeIndex) + levelTrace->memoryCharged;
    return bytes;
}

std::unique_ptr<SourceAnalysis> takeSourceAnalysis (const Session& s) noexcept
{
    const EnvelopeIndex* trace = ownTrace (s);
    // One failed test is enough for null. A session that adopted its analysis is turned away, and
    // so is one whose trace is still being built, while having no trace at all is accepted.
    if (s.adoptedAnalysis != nullptr || s.channels == 0 || ! s.holdsSourceSamples() || ! s.holdsWholeSource()
        || s.analysisId != 0 || s.state != SessionState::analysed || ! s.sourceAnalysisDone || s.analysisPass == nullptr
        || s.analysisPass->finished == 0 || (trace != nullptr && ! trace->complete()))
        return nullptr;
    // A complete index has written every leaf; one that says otherwise is not copied.
    if (trace != nullptr && (trace->leafStarts == nullptr || trace->leavesWritten != trace->leafCount))
        return nullptr;

    RequestVerdict ask;
    ask.extraMemory = sizeof (SourceAnalysis) + AnalysisItems::packedSize (s.items, analysisKindCount);
    // extraMemory sums everything the package will hold, while work is the largest single buffer,
    // so the trace raises it by max and not by addition.
    ask.work = std::max<std::uint64_t> (sizeof (SourceAnalysis), AnalysisItems::largestBuffer (s.items, analysisKindCount));
    if (trace != nullptr)
    {
        ask.extraMemory += sizeof (EnvelopeIndex) + trace->memoryCharged;
        ask.work = std::max (ask.work, traceLargestBuffer (*trace));
    }
    if (s.checkMemoryBudget (ask).status != requestAccepted)
        return nullptr;

    std::unique_ptr<SourceAnalysis> package (new (std::nothrow) SourceAnalysis());
    if (package == nullptr)
        return nullptr;
    if (trace != nullptr)
    {
        package->levelTrace = copyTrace (*trace);
        // A failed copy fails the whole package, since a package with a null trace would look like
        // one from a session that had none.
        if (package->levelTrace == nullptr)
            return nullptr;
    }
    package->analysisKey = s.analysisKey;
    package->declaredBits = s.bitDepth;
    if (! package->items.pack (s.items, analysisKindCount))
        return nullptr;
    package->status = s.analysisStatus;
    package->measurePasses = s.measurementPasses;
    return package;
}

SessionResult applyWithSharedAnalysis (Session& s, std::uint64_t tag, const LoadSourcePayload& load,
                                       const SourceAnalysis* shared) noexcept
{
    // Attached only while apply runs, so that a later load does not pick it up; after an adoption
    // the session holds the package through adoptedAnalysis instead.
    s.attachedAnalysis = shared;
    SessionRequest request;
    request.tag = tag;
    request.load = load;
    request.kind = RequestKind::loadSource;
    const SessionResult result = s.apply (request);
    s.attachedAnalysis = nullptr;
    return result;
}

void adoptSourceAnalysis (Session& s) noexcept
{
    const SourceAnalysis* package = s.attachedAnalysis;
    if (package == nullptr)
        return;
    s.adoptedAnalysis = package;
    s.adoptedLevelTrace = package->levelTrace.get();
    s.adoptedBytes = package->footprint();

    const std::span<const AnalysisItem> items = package->items.items();
    // Only the item headers are copied, and their readings still point into the package. The
    // second bound covers a package with fewer items than there are kinds.
    for (std::size_t k = 0; k < analysisKindCount && k < items.size(); ++k)
        if (k != excursionIndex)
            s.items[k] = items[k];

    // The package's copies serve instead of the session's own measurement and trace.
    s.measurement.reset();
    s.envelope.reset();

    // The forensics readings move into a store of the pass's own, so that a later change of the
    // declared bit depth can rewrite them without touching the shared package.
    AnalysisPassState* pass = s.analysisPass.get();
    // Without a pass, or when the store cannot be allocated, the forensics item goes on using the
    // package's readings and the adoption still completes.
    if (pass != nullptr && items.size() > forensicsIndex)
    {
        const AnalysisItem& forensics = items[forensicsIndex];
        // The store has room for readingCapacity readings, so a larger count is not copied, nor is
        // an empty one.
        if (forensics.readings != nullptr && forensics.readingCount >= 1
            && forensics.readingCount <= ObservationStore::readingCapacity)
        {
            std::unique_ptr<ObservationStore> store (new (std::nothrow) ObservationStore());
            if (store != nullptr)
            {
                for (std::uint64_t i = 0; i < forensics.readingCount; ++i)
                {
                    const Observation& from = forensics.readings[i];
                    char* name = store->names[i];
                    // A longer name is cut to its slot: one of nameSlotBytes + 3 bytes loses its
                    // last 3. No terminator is written, as the view carries the length.
                    const std::size_t length = std::min<std::size_t> (from.name.size(), ObservationStore::nameSlotBytes);
                    std::copy (from.name.begin(), from.name.begin() + static_cast<std::ptrdiff_t> (length), name);
                    store->readings[i] = from;
                    // The assignment above brought along a view of the package's text, so the name
                    // is pointed at the store's own copy after it, not before.
                    store->readings[i].name = std::string_view (name, length);
                }
                store->count = forensics.readingCount;
                // Must come before the move, which leaves store null. The move passes on ownership
                // but not the object itself, so this address stays valid.
                s.item (AnalysisKind::forensics).readings = store->readings;
                pass->stores[forensicsIndex] = std::move (store);
                pass->pools[forensicsIndex].reset();
                // This entry is a plain pointer and has to follow the store that was just put in
                // place.
                pass->finishing.stores[forensicsIndex] = pass->stores[forensicsIndex].get();
                pass->bookedBytes += sizeof (ObservationStore);
            }
        }
    }

    // The pass is through: every kind was settled by the session that made the package.
    if (pass != nullptr)
    {
        pass->orderIndex = analysisOrderEnd;
        pass->started = pass->excursionsStarted = pass->chainResolved = pass->finished = pass->lowEndTogether = 1;
    }

    s.sourceAnalysisDone = true;
    s.state = SessionState::analysed;
    // With the id at 0, hasWork() sees no analysis to run and the work loop does not step the
    // pass.
    s.analysisId = 0;
    s.measurementPasses = package->measurePasses;
    s.analysisStatus = package->status;
    s.chainReady = 1;
    // Asked only after the package's items are installed. The chain is resolved last, once the
    // items, the analysed state and chainReady are all set.
    s.stagesPlaced = s.hasLoudnessReadings();
    resolveChainStages (s, s.settings);
}
} // namespace vantrel::session
