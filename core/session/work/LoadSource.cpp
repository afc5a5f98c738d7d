/*
 * Reads a source's samples into a refusal code or a key, then makes that source the session's
 * current one. `scanSource` runs first and touches no session; `loadSource` relies on its checks
 * and takes its key. The load works out the analysis key, allocates what it needs, and only then
 * ends the old deliveries and masters and writes the new state. When the analysis key equals the
 * session's own, the items and pass stay and the remembered state is put back; otherwise
 * everything tied to the analysis is replaced, and an attached analysis may fill it at once.
 */
#include "core/session/work/LoadSource.h"

#include "core/analysis/AnalysisSettings.h"
#include "core/analysis/ForensicReadings.h"
#include "core/analysis/ObservationStore.h"
#include "core/analysis/plan/AnalysisPassState.h"
#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/chain/session/ChainResolver.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/measure/MeasureSignal.h"
#include "core/measure/WaveTraceMeter.h"
#include "core/measure/steps/ExcursionSteps.h"
#include "core/numeric/Fnv1a.h"
#include "core/session/BuildIdentity.h"
#include "core/session/Session.h"
#include "core/session/work/SessionWork.h"
#include "core/session/work/SourceAnalysis.h"

#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace vantrel::session
{
namespace
{
// Samples a session copies at most: the largest count the memory sums can still hold.
constexpr std::uint64_t largestSampleCount = 0x7FFFFFFFFFFFFull;

constexpr ItemState pendingState = ItemState::pending;
constexpr ItemState stoppedState = ItemState::stopped;
constexpr std::size_t forensicsIndex = static_cast<std::size_t> (AnalysisKind::forensics);
constexpr std::size_t excursionIndex = static_cast<std::size_t> (AnalysisKind::excursions);

// Fresh item headers for a new source and plan: every item pending under the analysis key (the
// forensics item under the key and the declared depth, its readings depend on it), an item the
// plan cannot run settled as not run.
void resetItems (Session& s, const AnalysisPlan& plan, std::uint64_t key, std::uint8_t bitDepth) noexcept
{
    for (std::size_t k = 0; k < analysisKindCount; ++k)
    {
        AnalysisItem item;
        item.kind = static_cast<AnalysisKind> (k);
        item.state = pendingState;
        item.reason = MeasureReason::pending;
        // The declared depth is mixed into this one key alone, so a change of depth on the same
        // source touches the forensics item and leaves the others valid.
        item.key = k == forensicsIndex ? itemFingerprint (key, bitDepth) : key;
        if (plan.entries[k].canRun == 0)
        {
            item.state = ItemState::notRun;
            // Excursions are worked out apart from the plan, by `excursionsFor`, so being absent
            // from it leaves their reason pending, not unsupported.
            item.reason = k == excursionIndex ? MeasureReason::pending : MeasureReason::unsupported;
        }
        s.items[k] = item;
    }
}

// Puts stopped items back in line when the same source is loaded again. Finished items keep their
// readings, and the excursions item is left out because `loadSource` has cleared it and asks for
// it separately.
void resumeStoppedItems (Session& s) noexcept
{
    for (std::size_t k = 0; k < analysisKindCount; ++k)
        if (k != excursionIndex && s.items[k].state == stoppedState)
        {
            s.items[k].state = pendingState;
            s.items[k].reason = MeasureReason::pending;
        }
}

WorkStatus freshAnalysisStatus() noexcept
{
    WorkStatus status;
    status.stamp = coreBuildIdentity().first;
    status.unitsTotal = 10;
    return status;
}
} // namespace

SourceScan scanSource (const LoadSourcePayload& p) noexcept
{
    // The counts decide how much is read, so they are judged before any sample is touched.
    if (p.channels < 1 || p.channels > 2)
        return { rejectedBadChannels, 0 };
    if (p.frames == 0)
        return { rejectedNoAudio, 0 };
    // Dividing the limit, where multiplying the frames could wrap, keeps the test itself exact. A
    // stereo source may have half the frames of a mono one.
    if (p.frames > largestSampleCount / p.channels)
        return { rejectedTooLong, 0 };
    if (p.name == nullptr && p.nameLength != 0)
        return { rejectedInvalidUtf8, 0 };
    if (p.channelData == nullptr)
        return { rejectedNoAudio, 0 };

    // The format goes in ahead of the samples, so equal sample bits in another layout give other
    // input to the hash: 200 mono frames and two channels of 100 frames differ already in their
    // header bytes.
    Fnv1a key;
    key.bytes (p.sampleRate, 4);
    key.bytes (p.channels, 4);
    key.bytes (p.frames, 8);
    for (std::uint32_t c = 0; c < p.channels; ++c)
    {
        const float* channel = p.channelData[c];
        if (channel == nullptr)
            return { rejectedNoAudio, 0 };
        for (std::uint64_t i = 0; i < p.frames; ++i)
        {
            const auto bits = std::bit_cast<std::uint32_t> (channel[i]);
            // An exponent of all ones means infinity or NaN. 1.0f has the bits 0x3F800000 and
            // passes; a NaN of 0x7FC00000 masks to 0x7F800000 and is refused. Testing the bits
            // keeps the answer independent of floating-point modes.
            if ((bits & 0x7F800000u) == 0x7F800000u)
                return { rejectedNotFinite, 0 };
            key.bytes (bits, 4);
        }
    }
    return { notRejected, key.h };
}

RefusalCode loadSource (Session& s, const LoadSourcePayload& p, std::uint64_t sourceKey, std::uint32_t& id,
                         double& bytesNeeded) noexcept
{
    const AnalysisFormat format { p.channels, p.frames, p.sampleRate };
    const AnalysisSettings settings = analysisSettings (format);
    const AnalysisPlan plan = analysisPlan (format, settings);
    const std::uint64_t key = fingerprintAnalysis (sourceKey, settings, coreBuildIdentity().first, keyVersion, coreVersion);

    // The channel count guards a session that has no source yet, whose key means nothing. The
    // declared bit depth is not part of this comparison and is dealt with near the end.
    const bool same = s.channels != 0 && key == s.analysisKey;
    const SourceAnalysis* attached = s.attachedAnalysis;
    const bool adopt = ! same && attached != nullptr;
    // An attached analysis is judged only when it would be used; loading the same source again
    // ignores it.
    if (adopt && (attached->analysisKey != key || attached->bitDepth() != p.bitDepth))
        return rejectedContract;

    // Everything the load allocates is had before anything changes, so that a load that cannot
    // be held leaves the session as it was.
    std::vector<std::uint8_t> name;
    std::vector<float> copy;
    // A lent source is held where the caller keeps it; only a source of our own is copied.
    const bool lent = s.lendingSource != nullptr && p.channels <= s.lentChannels.size();
    std::unique_ptr<AnalyzerSet> analyzers;
    std::unique_ptr<AnalysisPassState> pass;
    std::unique_ptr<MeasureState> measurement;
    std::unique_ptr<EnvelopeIndex> trace;
    const std::uint64_t samples = static_cast<std::uint64_t> (p.channels) * p.frames;
    try
    {
        if (p.nameLength != 0)
            name.assign (p.name, p.name + p.nameLength);
        if (! same && ! lent)
            copy.resize (samples);
        if (! same)
        {
            analyzers = std::make_unique<AnalyzerSet>();
            pass = std::make_unique<AnalysisPassState>();
            measurement = std::make_unique<MeasureState>();
            trace = std::make_unique<EnvelopeIndex>();
        }
    }
    catch (const std::bad_alloc&)
    {
        // Counts what the session holds already plus the name and, where a copy was wanted, the
        // samples: 48000 stereo frames add 96000 * 4 = 384000 bytes.
        bytesNeeded = s.memoryInUse() + static_cast<double> (p.nameLength)
                      + (same || lent ? 0.0 : static_cast<double> (samples) * sizeof (float));
        return rejectedMemory;
    }

    // The code below writes these fields as for a new source, so the values the same source needs
    // back are taken before anything is cleared.
    const SessionState rememberedState = s.state;
    const std::uint8_t rememberedReady = s.chainReady;
    const std::uint32_t rememberedPasses = s.measurementPasses;
    const std::uint8_t rememberedBits = s.bitDepth;
    const WorkStatus rememberedStatus = s.analysisStatus;

    // The deliveries end first, while their masters still exist to take the outcome.
    s.dropDeliveries();
    clearMasters (s);
    clearExcursions (s);
    s.storedVerdict = RequestVerdict {};

    if (! same)
    {
        s.adoptedAnalysis = nullptr;
        s.adoptedLevelTrace = nullptr;
        s.adoptedBytes = 0;
        WaveTraceMeter::clearState (*trace);
        s.envelope = std::move (trace);
        // The pass's stores hold the old items' readings: the new items are set up below. The
        // pass works on the team the session holds as its analysis begins.
        pass->team = s.team;
        s.analysisPass = std::move (pass);
        s.analyzers = std::move (analyzers);
        s.measurement = std::move (measurement);
        s.sourceAnalysisDone = false;
        s.sourceAnalysisReason = MeasureReason::pending;
        s.stagesPlaced = false;
        s.eqCurvesReady = false;
        // Must follow the replacement of the pass: until here the items still describe readings
        // from the stores just released, so nothing may read an item in between.
        resetItems (s, plan, key, p.bitDepth);
    }

    s.analysisKey = key;
    s.analysisBaseHash = key;
    s.settingsDocumentLoaded = 0;
    s.documentRowCount = 0;
    s.settings.sessionFlag = 0;
    s.chainReady = same && rememberedReady != 0 ? 1 : 0;
    clearStageSettings (s.settings.stages);

    if (lent)
    {
        // The same samples, lent now, replace a copy of them as well.
        std::vector<float>().swap (s.samples);
        // Emptied first, so that a mono source lent after a stereo one leaves no pointer to the
        // old second channel.
        s.lentChannels = {};
        for (std::uint32_t c = 0; c < p.channels; ++c)
            s.lentChannels[c] = p.channelData[c];
        s.sourceKeeper = s.lendingSource;
    }
    else if (! same)
    {
        // Channels lie one after the other, not interleaved: with 100 frames the second channel
        // starts at sample 100.
        for (std::uint32_t c = 0; c < p.channels; ++c)
            std::memcpy (copy.data() + static_cast<std::uint64_t> (c) * p.frames, p.channelData[c], p.frames * sizeof (float));
        s.samples = std::move (copy);
        s.lentChannels = {};
        s.sourceKeeper.reset();
    }
    s.sourceName = std::move (name);

    s.channels = p.channels;
    s.sampleRate = p.sampleRate;
    s.frames = p.frames;
    s.sourceKey = sourceKey;
    s.bitDepth = p.bitDepth;
    s.analysisId = ++s.idCounter;
    s.sourceId = s.analysisId;
    s.state = SessionState::measuring;
    s.measurementPasses = 0;
    s.engineStepCount = 0;
    s.analysisStatus = freshAnalysisStatus();
    s.masterStatus = WorkStatus {};

    if (same)
    {
        // Loading the same source again also undoes a stop: the session returns to the state it
        // had before, and the stopped items are resumed below.
        s.state = rememberedState == SessionState::analysisStopped ? s.stateBeforeStop : rememberedState;
        s.measurementPasses = rememberedPasses;
        s.analysisStatus = rememberedStatus;
        // Nothing is left to analyse, so the caller gets id 0, while `sourceId` keeps the new
        // number.
        if (s.state == SessionState::analysed || s.sourceAnalysisDone)
            s.analysisId = 0;
        resumeStoppedItems (s);
        if (s.chainReady != 0)
            resolveChainStages (s, s.settings);
        if (rememberedBits != p.bitDepth)
        {
            AnalysisItem& forensics = s.item (AnalysisKind::forensics);
            forensics.key = itemFingerprint (key, p.bitDepth);
            ObservationStore* store = s.analysisPass != nullptr ? s.analysisPass->stores[forensicsIndex].get() : nullptr;
            // The readings are redone only where they exist already, adopted or finished. An item
            // still to be measured just gets its new key.
            if (store != nullptr && (s.adoptedAnalysis != nullptr || forensics.state == ItemState::done))
                minExactPcmBits (*store, p.bitDepth);
            s.postEvent (s.publishResult (s.analysisId, forensics));
        }
    }

    if (adopt)
        adoptSourceAnalysis (s);

    id = s.analysisId;
    // The excursions were cleared above for every load. A new source can have them now only if its
    // loudness readings are there, as after an adoption.
    if (same || s.hasLoudnessReadings())
        excursionsFor (s);
    return notRejected;
}
} // namespace vantrel::session
