/*
 * Judges whether a source's peaks call for the peak clipper, and merges the needles knob's hand
 * and machine values. The verdict first collects the loudness and clip readings, then passes
 * through an ordered row of early exits that each record a reason, and only a source that clears
 * them all gets a cut. The knob is merged separately and knows nothing of the verdict, so callers
 * have to combine the two.
 */
#include "core/chain/LimiterNeeds.h"

#include "core/analysis/FindingGrading.h"
#include "core/chain/ItemReadings.h"
#include "core/chain/StageDecisions.h"
#include "core/chain/StageKind.h"
#include "core/chain/TargetParams.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
double clipperNumber (const EngineTuning& t, std::string_view key) noexcept
{
    return t.tuning.child ("limiter").child ("peakClipper").child (key).number();
}
} // namespace

OptionalNumber excursionThresholdDelta (const EngineTuning& tuning, TargetRowIndex row, const OptionalNumber& lufsOverride,
                                        const OptionalNumber& tpOverride, const AnalysisItem* loudness) noexcept
{
    if (! itemDone (loudness))
        return {};
    const OptionalNumber integrated = finiteReading (loudness, "integratedLufs");
    const OptionalNumber peak = finiteReading (loudness, "truePeakDb");
    if (! integrated.present || ! peak.present)
        return {};
    const TargetParams target = readTargetParams (tuning, row);
    const double level = lufsOverride.present ? lufsOverride.value : target.lufs.toDouble();
    const double ceiling = tpOverride.present ? tpOverride.value : target.tp.toDouble();
    // Bringing the source to the wanted level moves its peak by level - integrated, so this is how
    // far that peak would then stand above the ceiling. Peak -0.5, integrated -12.5, ceiling -1
    // and level -9 give 12 - 8 = 4; a negative result means the peak stays below the ceiling.
    return { (peak.value - integrated.value) - (ceiling - level), true };
}

PeakClipperNeed limiterNeedTuning (const SessionTuning& t) noexcept
{
    PeakClipperNeed need;
    const AnalysisItem* loudness = t.item (AnalysisKind::loudness);
    need.truePeakDelta = excursionThresholdDelta (t.engine, t.targetIndex, t.lufsOverride, t.tpOverride, loudness);
    // The readings are stored before any exit is taken, so a verdict that stops early still
    // carries the PLR and clip rate.
    if (itemDone (loudness))
    {
        const OptionalNumber integrated = finiteReading (loudness, "integratedLufs");
        const OptionalNumber peak = finiteReading (loudness, "truePeakDb");
        if (integrated.present && peak.present)
            need.plrDb = { peak.value - integrated.value, true };
    }
    if (const AnalysisItem* clips = t.item (AnalysisKind::clipRuns); itemDone (clips))
    {
        // A frame count of zero would divide by zero below, so the clip figures are left at their
        // defaults.
        if (const OptionalNumber runs = finiteReading (clips, "runCount"); runs.present && t.sampleRate != 0 && t.frames != 0)
        {
            // 6 runs in 5,760,000 frames at 48,000 Hz, which is two minutes, give 3 a minute.
            need.clipsPerMinute = { runs.value * 60.0 * t.sampleRate / static_cast<double> (t.frames), true };
            // Converting a negative double to an unsigned integer is undefined, hence the test
            // before the cast.
            need.clipRunCount = runs.value > 0.0 ? static_cast<std::uint64_t> (runs.value) : 0;
        }
    }

    // Every exit goes through here with the decision still 0 and no cut set, because both are
    // assigned only after the last rule.
    const auto stop = [&need] (NeedlesWhy why, MeasureReason detail = MeasureReason::none) {
        need.reason = why;
        need.detail = detail;
        return need;
    };
    // The order of the rules decides which reason is reported when several apply: a quiet input
    // with a small delta reports quiet, not littleNeed. Moving a rule changes the reason even
    // where the decision stays the same.
    if (! t.offers (static_cast<std::uint8_t> (StageKind::limiter)))
        return stop (NeedlesWhy::shell);
    if (readTargetParams (t.engine, t.targetIndex).noClipper)
        return stop (NeedlesWhy::target);
    if (isQuietInput (t))
        return stop (NeedlesWhy::quiet);
    // The delta also depends on the target row and the overrides, so it is tested for itself; a
    // NaN would make the comparison in the next rule false and pass as a large need.
    if (! need.truePeakDelta.present || ! need.plrDb.present || ! std::isfinite (need.truePeakDelta.value))
        return stop (NeedlesWhy::noReadings);
    if (need.truePeakDelta.value <= clipperNumber (t.engine, "littleNeedDb"))
        return stop (NeedlesWhy::littleNeed);
    // Without a clip rate this rule is skipped, so a missing clip analysis does not block the cut.
    if (need.clipsPerMinute.present && peakClipperBusy (t.engine.tuning, need.clipsPerMinute.value))
        return stop (NeedlesWhy::clipped);

    const AnalysisItem* excursions = t.item (AnalysisKind::excursions);
    // An item that is done still counts as pending while excursionsValid is 0, which keeps its
    // figures out of the verdict.
    if (excursions == nullptr || t.excursionsValid == 0 || excursions->state == ItemState::pending)
        return stop (NeedlesWhy::pending);
    if (excursions->state != ItemState::done)
        return stop (NeedlesWhy::unmeasured, excursions->reason);
    const OptionalNumber runs = finiteReading (excursions, "runCount");
    const OptionalNumber p90 = finiteReading (excursions, "p90Ms");
    const OptionalNumber bassShare = finiteReading (excursions, "bassDoseShare");
    if (! runs.present || ! p90.present || ! bassShare.present)
        return stop (NeedlesWhy::unmeasured, MeasureReason::unsupported);
    if (runs.value <= 0.0)
        return stop (NeedlesWhy::noExcursions);
    // From here each limit refuses the cut outright. A PLR equal to its limit goes on, whereas a
    // bass share or p90 equal to its limit stops.
    if (need.plrDb.value < clipperNumber (t.engine, "longPlrDb"))
        return stop (NeedlesWhy::lowPlr);
    if (bassShare.value >= clipperNumber (t.engine, "longBassShare"))
        return stop (NeedlesWhy::bass);
    if (p90.value >= clipperNumber (t.engine, "longP90Ms"))
        return stop (NeedlesWhy::longNeedles);

    // All three conditions must hold for the short cut, limits included. If p90 and bass share
    // qualify but the PLR falls short, the decision is 2 and the cut comes from betweenCutDb.
    const bool shortNeedles = p90.value <= clipperNumber (t.engine, "shortP90Ms")
                              && bassShare.value <= clipperNumber (t.engine, "shortBassShare")
                              && need.plrDb.value >= clipperNumber (t.engine, "shortPlrDb");
    need.decision = shortNeedles ? 1 : 2;
    double cut = clipperNumber (t.engine, shortNeedles ? "shortCutDb" : "betweenCutDb");
    // A cut of -0 or NaN would reach the plan's fingerprint as a different value from no cut.
    if (! (cut > 0.0 || cut < 0.0))
        cut = 0.0;
    need.cutDb = { cut, true };
    need.p90Ms = p90;
    need.bassDoseShare = bassShare;
    return need;
}

NeedlesSetting effectiveNeedles (const LimiterLayers& limiter, bool useHand) noexcept
{
    NeedlesSetting s { limiter.machine.needles, limiter.machine.needlesDb, false };
    if (! useHand)
        return s;
    const LimiterHand& hand = limiter.hand;
    if (hand.needlesDb.present)
        s.needlesDb = hand.needlesDb.value;
    // A hand mode wins over the mode implied by a hand cut. A hand cut of 3 alone gives mode 1 at
    // 3 dB; with a hand mode of 0 the mode stays 0 and the 3 is merely carried along.
    if (hand.needles.present)
        s.mode = hand.needles.value;
    else if (hand.needlesDb.present)
        s.mode = 1;
    s.byHand = hand.needles.present || hand.needlesDb.present;
    return s;
}
} // namespace vantrel::session
