/*
 * Condenses a session and a set of settings into a tuning snapshot and answers questions from it.
 * sessionTuning fills the snapshot; chainPendingAnalyses builds its own and runs the stage
 * decisions over it, while resolutionKey expects one already filled and adds facts read from the
 * session. sessionTuning and excursionDeltaFor both take their delta from excursionThresholdDelta,
 * fed by the loudness item.
 */
#include "core/chain/session/SessionChain.h"

#include "core/analysis/AnalysisSettings.h"
#include "core/chain/ItemReadings.h"
#include "core/chain/LimiterNeeds.h"
#include "core/chain/SettingsFingerprint.h"
#include "core/chain/StageDecisions.h"
#include "core/session/BuildIdentity.h"
#include "core/session/Session.h"

#include <bit>
#include <cmath>

namespace vantrel::session
{
void sessionTuning (const Session& s, const SessionSettings& settings, SessionTuning& out) noexcept
{
    // This replaces the whole snapshot, so the session's own fields have to be written after it.
    out = tuningForSettings (*engineTuning(), settings);
    out.channels = s.channels;
    out.sampleRate = static_cast<std::uint32_t> (s.sampleRate);
    out.frames = s.frames;
    out.bitDepth = s.bitDepth;
    out.stageMask = s.limits.offeredStages;
    // Without channels the item view and the excursion flag stay as tuningForSettings left them.
    if (s.channels == 0)
        return;

    out.items = s.items;
    out.itemCount = static_cast<std::uint32_t> (analysisKindCount);
    const AnalysisItem& loudness = s.item (AnalysisKind::loudness);
    const OptionalNumber delta = excursionThresholdDelta (out.engine, settings.targetIndex, settings.lufsOverride,
                                                          settings.tpOverride, &loudness);
    const OptionalNumber peak = itemDone (&loudness) ? finiteReading (&loudness, "truePeakDb") : OptionalNumber {};
    const bool thresholdPresent = delta.present && peak.present;
    // A true peak of -1 dB and a delta of 4 dB put the threshold at -5 dB. The 0.0 is a filler
    // that the comparison below ignores.
    const double threshold = thresholdPresent ? peak.value - delta.value : 0.0;
    // Both sides must agree on whether a threshold exists and, if so, on its exact bits, so even a
    // tiny shift makes the excursion item outdated.
    const bool sameThreshold = s.excursionThresholdKnown == thresholdPresent
                               && (! thresholdPresent
                                   || std::bit_cast<std::uint64_t> (s.excursionThreshold) == std::bit_cast<std::uint64_t> (threshold));
    out.excursionsValid = s.excursionSourceKey == s.sourceKey && sameThreshold ? 1 : 0;
}

OptionalNumber excursionDeltaFor (const Session& s, const SessionSettings& settings) noexcept
{
    if (s.channels == 0)
        return {};
    return excursionThresholdDelta (*engineTuning(), settings.targetIndex, settings.lufsOverride, settings.tpOverride,
                                    &s.item (AnalysisKind::loudness));
}

std::uint32_t chainPendingAnalyses (const Session& s, const SessionSettings& settings) noexcept
{
    SessionTuning tuning;
    sessionTuning (s, settings, tuning);
    StageDecisions decisions {};
    DecisionContext context { tuning, true, 0 };
    // Only the needs left in the context matter here; the decisions themselves are dropped.
    decideStages (settings.stages, decisions, context);
    return pendingAnalyses (tuning, context.needs);
}

std::uint64_t resolutionKey (const Session& s, const SessionTuning& tuning) noexcept
{
    ResolutionFacts facts;
    facts.sourceKey = s.sourceKey;
    facts.analysisKey = s.analysisKey;
    facts.buildIdentityWord = coreBuildIdentity().first;
    facts.versionMajor = coreVersion.major;
    facts.versionMinor = coreVersion.minor;
    facts.versionPatch = coreVersion.patch;
    facts.stagesPlaced = s.stagesPlaced;
    // Only the step from no passes to some changes this fact; going from one pass to two does not.
    facts.measurementEnded = s.measurementPasses != 0;
    facts.hasLoudnessReadings = s.hasLoudnessReadings();
    // The stages come from the session's own settings, so the key describes one resolution only if
    // the tuning was built from those same settings.
    return resolutionKeyOf (facts, tuning, s.settings.stages);
}
} // namespace vantrel::session
