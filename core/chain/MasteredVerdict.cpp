/*
 * Grades a source from its loudness, clipping and spectral readings, then picks how it is
 * delivered for the chosen target. Grading fills a fresh verdict step by step: the loudness
 * readings come first because the clipping ladder, the mastered test and both delivery paths read
 * them from the verdict. The delivery step then branches on the loudness mode, either to a landing
 * plan or to fixed ceilings for an already mastered source. Each step also appends notes to the
 * same verdict, so the order of the steps is the order of the notes, and it decides which ones are
 * dropped once the lists are full.
 */
#include "core/chain/MasteredVerdict.h"

#include "core/analysis/FindingGrading.h"
#include "core/analysis/FindingMessages.h"
#include "core/analysis/SpectralFindings.h"
#include "core/chain/LandingPlan.h"
#include "core/chain/LandingRules.h"
#include "core/chain/LoudnessModes.h"
#include "core/chain/TargetLevels.h"
#include "core/chain/TargetParams.h"
#include "core/messages/MessageIds.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t broadcastStandardClass = 0; // the class of the broadcast standards' rows

// Drops the reason of a missing reading, which is why the clipping ladder looks up the true peak a
// second time when it has to report one.
OptionalNumber optionalOf (const ReadingLookup& r) noexcept
{
    return r.present ? OptionalNumber { r.value, true } : OptionalNumber {};
}

// Walks from the strongest evidence to the weakest: clipped runs, sample peak, true peak. The
// first missing reading ends the walk and leaves the verdict unchecked, even if a later reading is
// present. Expects a verdict that is still unchecked, with its true peak already filled in, and
// appends exactly one note on every path.
void gradeClipping (MasteredVerdict& v, const FindingContext& context) noexcept
{
    const AnalysisItem* clips = findingItem (context, AnalysisKind::clipRuns);
    const ReadingLookup runs = lookupReading (clips, "runCount");
    const ReadingLookup samplePeak = lookupReading (clips, "samplePeak");
    std::uint8_t missingReason = 0;
    if (! runs.present)
        missingReason = static_cast<std::uint8_t> (runs.reason);
    else if (runs.value > 0.0)
    {
        v.clipping = ClippingVerdict::realClipping;
        appendVerdictNote (v, makeMessage (messageId::sourceRealClipping));
    }
    else if (! samplePeak.present)
        missingReason = static_cast<std::uint8_t> (samplePeak.reason);
    else if (samplePeak.value >= 1.0)
    {
        // The sample peak is compared as a linear value, where 1.0 is full scale, while the true
        // peak further down is in dB and has its limit at 0.
        v.clipping = ClippingVerdict::sampleOvers;
        appendVerdictNote (v, makeMessage (messageId::sourceSampleOvers));
    }
    else if (! v.truePeakDbtp.present)
        missingReason = static_cast<std::uint8_t> (lookupReading (findingItem (context, AnalysisKind::loudness), "truePeakDb").reason);
    else if (v.truePeakDbtp.value > 0.0)
    {
        v.clipping = ClippingVerdict::interSampleOvers;
        appendVerdictNote (v, makeMessage1 (messageId::sourceInterSampleOvers, numberArg (v.truePeakDbtp.value, MessageUnit::dbtp, 1)));
    }
    else
    {
        v.clipping = ClippingVerdict::noClipping;
        appendVerdictNote (v, makeMessage (messageId::sourceNoClipping));
    }

    // Only the branches that found a reading missing leave the verdict unchecked, so missingReason
    // has been set whenever this branch runs.
    if (v.clipping == ClippingVerdict::unchecked)
    {
        v.clippingReason = static_cast<MeasureReason> (missingReason);
        appendVerdictNote (v, makeMessage1 (messageId::sourceClippingUnmeasured, termArg (measurementReasonTerm (missingReason))));
    }
    else
        v.clippingReason = MeasureReason::none;
}

/** The delivery of a curve-4 target: the landing plan of its rule. */
void chooseCurve4Landing (MasteredVerdict& v, const EngineTuning& tuning, const SessionSettings& settings,
                          const TargetParams& target, config::LoudnessMode mode, double ownLufs, double ownTp) noexcept
{
    // One own level is enough to switch to the session's own landing, which must then pass the
    // range check. If it fails, the verdict keeps no delivery and gets no note.
    const bool ownLevels = anyLevelSet (ownLufs, ownTp);
    if (ownLevels && ! targetLevelsInRange (ownLufs, ownTp))
        return;
    const LandingRules rules = readLandingRules (tuning.tuning, mode, {}, ownLufs, LandingRules::nan);
    // Unlike the other delivery path, this one does not ask whether the source is already
    // mastered. It needs only readable rules and both loudness readings.
    if (! std::isfinite (rules.lambda) || ! v.integratedLufs.present || ! v.truePeakDbtp.present)
        return;

    // The session's own true peak wins over the settings' override, and the override wins over the
    // target. The plan also gets a second ceiling, lowered by the limiter's margin.
    const double ceiling = ownLevels ? ownTp : settings.tpOverride.present ? settings.tpOverride.value : target.tp.toDouble();
    const double margin = tuning.tuning.child ("limiter").child ("ceilingMarginDb").number();
    const LandingPlan plan = planLanding (rules, v.integratedLufs.value, v.truePeakDbtp.value, ceiling, ceiling - margin);

    // An over-budget plan is noted, and the source is mastered normally.
    const LandingNotes notes = landingPlanNotes (rules, plan);
    if (plan.planned != 0)
    {
        v.deliveryCase = plan.kind;
        v.ceilingDbtp = { ceiling, true };
        v.gainDb = { plan.gainDb, true };
    }
    // The notes are appended whether or not the plan was taken, so a rejected plan still explains
    // itself.
    for (std::uint8_t i = 0; i < notes.count; ++i)
        appendVerdictNote (v, notes.messages[i]);
}

/** The delivery of an already mastered source for a target of any other mode. */
void chooseMasteredDelivery (MasteredVerdict& v, const EngineTuning& tuning, const SessionSettings& settings,
                             const TargetParams& target, config::LoudnessMode mode) noexcept
{
    // A judged verdict has both loudness readings present, so the code below may read their values
    // without checking again.
    if (! v.judged || ! v.alreadyMastered)
        return;
    const NodeRef root = tuning.tuning;
    const double aim = isMaxMode (mode) ? root.child ("landing").child ("max").child ("ceilingLufs").number()
                       : settings.lufsOverride.present ? settings.lufsOverride.value
                                                       : target.lufs.toDouble();
    const double integrated = v.integratedLufs.value;
    // A target louder than the source gets a note but no ceiling or gain. With an aim of -9 LUFS
    // and a source at -10 the function stops here; at an equal loudness it goes on.
    if (aim > integrated)
    {
        appendVerdictNote (v, makeMessage (messageId::sourceMasterLouder));
        return;
    }
    if (target.targetClass == broadcastStandardClass)
        return;

    const NodeRef delivery = root.child ("masteredDelivery");
    // The comparison is strict, so a source exactly at loudAboveLufs gets the regular ceiling.
    const double ceiling = integrated > delivery.child ("loudAboveLufs").number() ? delivery.child ("loudCeilingDbTp").number()
                                                                                 : delivery.child ("regularCeilingDbTp").number();
    // The gain can only turn down. With a ceiling of -1 dBTP, a true peak of 0.5 gives -1.5 dB and
    // a changed delivery, while a true peak of -2 would allow +1 dB, is held at 0 and is delivered
    // as is.
    const double gain = std::min (ceiling - v.truePeakDbtp.value, 0.0);
    v.ceilingDbtp = { ceiling, true };
    v.gainDb = { gain, true };
    if (gain < 0.0)
    {
        v.deliveryCase = DeliveryCase::changed;
        appendVerdictNote (v, makeMessage2 (messageId::sourceDeliveryPeaksOnly, numberArg (gain, MessageUnit::db, 1),
                                            numberArg (ceiling, MessageUnit::dbtp, 1)));
    }
    else
    {
        v.deliveryCase = DeliveryCase::asIs;
        appendVerdictNote (v, makeMessage (messageId::sourceDeliveryAsIs));
    }
}
} // namespace

void appendVerdictNote (MasteredVerdict& verdict, const EngineMessage& message) noexcept
{
    if (verdict.noteCount < verdict.notes.size())
        verdict.notes[verdict.noteCount++] = message;
    else if (verdict.moreNoteCount < verdict.moreNotes.size())
        verdict.moreNotes[verdict.moreNoteCount++] = message;
}

// Builds the verdict in a fixed order. Clipping comes first and always takes the first note,
// followed by the lossy and mastered notes when they apply. That makes at most three, which leaves
// room for at least one delivery note before the lists are full.
MasteredVerdict gradeAlreadyMastered (const FindingContext& context, const SessionSettings* settings, double ownLufs,
                                      double ownTp) noexcept
{
    MasteredVerdict v;
    const NodeRef root = detail::tuningRoot (context);
    const AnalysisItem* loudness = findingItem (context, AnalysisKind::loudness);
    v.integratedLufs = optionalOf (lookupReading (loudness, "integratedLufs"));
    v.truePeakDbtp = optionalOf (lookupReading (loudness, "truePeakDb"));

    if (v.integratedLufs.present && v.truePeakDbtp.present)
    {
        const NodeRef limits = root.child ("observations").child ("alreadyMastered");
        v.judged = true;
        // A true peak of -0.5 dBTP over an integrated loudness of -8 LUFS gives a PLR of 7.5 dB.
        // The source counts as mastered only when it is loud, peaks high and has a low PLR, all
        // three by strict comparison.
        v.plrDb = { v.truePeakDbtp.value - v.integratedLufs.value, true };
        v.alreadyMastered = v.integratedLufs.value > limits.child ("aboveLufs").number()
                            && v.truePeakDbtp.value > limits.child ("peakAboveDbTp").number()
                            && limits.child ("plrBelowDb").number() > v.plrDb.value;
    }

    gradeClipping (v, context);
    if (gradeSpectralWall (context).state == FindingState::found)
        appendVerdictNote (v, makeMessage (messageId::sourceFormerLossy));
    if (v.judged && v.alreadyMastered)
        appendVerdictNote (v, makeMessage2 (messageId::sourceAlreadyMastered, numberArg (v.integratedLufs.value, MessageUnit::lufs, 1),
                                            numberArg (v.truePeakDbtp.value, MessageUnit::dbtp, 1)));

    // Without settings the delivery fields keep their defaults. A context without its own tuning
    // falls back to the engine's.
    if (settings != nullptr)
        chooseLimiterCeiling (v, context.tuning != nullptr ? *context.tuning : *engineTuning(), *settings, ownLufs, ownTp);
    return v;
}

// Adds to the verdict without clearing earlier fields or notes, so it must follow the grading, and
// a second call on the same verdict would append its notes again.
void chooseLimiterCeiling (MasteredVerdict& verdict, const EngineTuning& tuning, const SessionSettings& settings,
                           double ownLufs, double ownTp) noexcept
{
    const TargetParams target = readTargetParams (tuning, settings.targetIndex);
    // The override is cast to a mode as it stands, so the settings must hold a valid mode code.
    const auto mode = settings.modeOverride.present ? static_cast<config::LoudnessMode> (settings.modeOverride.value) : target.loudnessMode;
    if (isCurve4Mode (mode))
        chooseCurve4Landing (verdict, tuning, settings, target, mode, ownLufs, ownTp);
    else
        chooseMasteredDelivery (verdict, tuning, settings, target, mode);
}
} // namespace vantrel::session
