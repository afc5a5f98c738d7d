/*
 * Decides for each stage whether it takes part in the chain, whether hand or machine chose that,
 * and which analyses it needs. decideStages goes through the stages and writes into out, while
 * rules with needs also OR them into the shared DecisionContext; it does not clear that mask
 * first, so a reused context keeps its earlier bits. No rule reads another stage's decision.
 * pendingAnalyses narrows a needs mask to the items that are still awaited.
 */
#include "core/chain/StageDecisions.h"

#include "core/analysis/AnalysisSettings.h"
#include "core/chain/GlueParams.h"
#include "core/chain/GlueStage.h"
#include "core/chain/LimiterNeeds.h"
#include "core/chain/TargetParams.h"
#include "core/tuning/TuningTrap.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
// The kind must stay below 32 to fit the mask. With lowEnd120 as item 3 the bit is 8, with
// lowEnd150 as item 13 it is 8192.
constexpr std::uint32_t bitOf (AnalysisKind kind) noexcept
{
    return 1u << static_cast<unsigned> (kind);
}

bool offered (const DecisionContext& c, StageKind kind) noexcept
{
    return c.tuning.offers (static_cast<std::uint8_t> (kind));
}

bool applies (const DecisionContext& c, StageKind kind) noexcept
{
    return stageApplies (c.tuning.engine, c.tuning.targetIndex, static_cast<std::int32_t> (c.tuning.channels), kind);
}

// The switch of a stage with an "on" knob as the decision sees it, and who set it.
template <typename Layers>
bool switchOf (const Layers& stage, const DecisionContext& c) noexcept
{
    // Without useHand the machine's switch alone counts, whatever the hand layer holds.
    return c.useHand ? effectiveOn (stage) : stage.machine.on != 0;
}

template <typename Layers>
std::uint8_t provenanceOf (const Layers& stage, const DecisionContext& c) noexcept
{
    if (! c.useHand)
        return 0;
    // The hand switch is tested before the other knobs, so a stage with both set reports 1, not 2.
    // Presence is what counts: a hand switch equal to the machine's still reports 1.
    if (stage.hand.on.present)
        return 1;
    return anyHandValue (stage.hand) ? 2 : 0;
}

// The rules that only switch: saturation, tilt and low.
template <typename Layers>
void decideSwitchedStage (StageKind kind, const Layers& stage, StageDecision& out, DecisionContext& c) noexcept
{
    out.needs = 0;
    out.provenance = provenanceOf (stage, c);
    out.enabled = switchOf (stage, c) && offered (c, kind) && applies (c, kind) ? 1 : 0;
}

double tuningNumber (const SessionTuning& t, std::string_view section, std::string_view key) noexcept
{
    return t.engine.tuning.child (section).child (key).number();
}
} // namespace

bool stageApplies (const EngineTuning& tuning, TargetRowIndex row, std::int32_t channels, StageKind kind) noexcept
{
    // There is no default case; a number outside the enumerators falls out of the switch and
    // reaches the trap, which has to end the program because no value is returned after it.
    switch (kind)
    {
        case StageKind::monoBass:
            return channels != 1;
        case StageKind::dither:
            // The limit itself is included: with a limit of 16, a 16-bit target suits dither and a
            // 24-bit one does not.
            return readTargetParams (tuning, row).bitDepth <= tuning.ditherOnUpToBits;
        case StageKind::hpf:
        case StageKind::glue:
        case StageKind::saturation:
        case StageKind::tilt:
        case StageKind::limiter:
        case StageKind::low:
        case StageKind::bands:
            return true;
    }
    tuningTrap();
}

bool isQuietInput (const SessionTuning& t) noexcept
{
    const AnalysisItem* loudness = t.item (AnalysisKind::loudness);
    // A missing threshold would compare every source with 0 LUFS and call it quiet: stop as for
    // any other missing key.
    const double quietBelow = t.engine.tuning.child ("input").child ("quiet").child ("gainOnlyLufs").number();
    // Until loudness is done the source counts as not quiet. The threshold is read before this
    // return, so a missing key shows up even while nothing is measured.
    if (loudness == nullptr || loudness->state != ItemState::done)
        return false;
    const Observation* lufs = findFiniteReading (loudness->readings, loudness->readingCount, "integratedLufs");
    // The comparison is strict: a source exactly at the threshold is not quiet, nor is one without
    // a finite reading.
    return lufs != nullptr && lufs->value < quietBelow;
}

bool isShortInput (const SessionTuning& t) noexcept
{
    // Multiplies by the rate instead of dividing by it, so a rate of 0 needs no special case and
    // gives "not short". With 30 s at 48000 Hz the limit is 1440000 frames: 1439999 is short,
    // 1440000 is not.
    return static_cast<double> (t.sampleRate) * tuningNumber (t, "input", "shortSeconds") > static_cast<double> (t.frames);
}

bool monoLossMeasurable (const SessionTuning& t) noexcept
{
    const double soundingS = t.engine.tuning.child ("monoBass").child ("loss").child ("soundingAtLeastS").number();
    // The limit itself counts as long enough: 10 s at 48000 Hz needs 480000 frames. A rate of 0
    // makes the left side 0, so without a source this is true.
    return static_cast<double> (t.sampleRate) * soundingS <= static_cast<double> (t.frames);
}

std::optional<AnalysisKind> lowEndItemFor (const SessionTuning& t, double crossoverHz) noexcept
{
    const AnalysisSettings settings = analysisSettings ({ t.channels, t.frames, t.sampleRate });
    // The comparison has no tolerance: 120.5 against 120 finds no item. This entry is tested
    // first, so lowEnd120 wins if both entries hold the same crossover.
    if (crossoverHz == settings.lowEnd[0].crossoverHz)
        return AnalysisKind::lowEnd120;
    if (crossoverHz == settings.lowEnd[2].crossoverHz)
        return AnalysisKind::lowEnd150;
    return std::nullopt;
}

bool decideMonoBassStage (StageKind kind, const MonoBassLayers& stage, StageDecision& out, DecisionContext& c) noexcept
{
    const bool isOffered = offered (c, kind) && applies (c, kind);
    out.needs = 0;
    // The switch is not part of this test: the low-end analysis is needed even while the stage is
    // off, unlike in the hpf and glue rules.
    if (isOffered && ! isQuietInput (c.tuning) && monoLossMeasurable (c.tuning))
    {
        // The crossover comes from the target, not from the stage's own values, so a frequency set
        // by hand does not change which analysis is needed. When no item matches it, needs stays
        // 0.
        const double crossover = readTargetParams (c.tuning.engine, c.tuning.targetIndex).monoBass.toDouble();
        if (const auto item = lowEndItemFor (c.tuning, crossover))
            out.needs = bitOf (*item);
    }
    out.provenance = provenanceOf (stage, c);
    out.enabled = switchOf (stage, c) && isOffered ? 1 : 0;
    c.needs |= out.needs;
    return isOffered;
}

bool decideGlueStage (StageKind kind, const GlueLayers& stage, StageDecision& out, DecisionContext& c) noexcept
{
    const bool on = switchOf (stage, c);
    const double depth = c.useHand ? glueDepth (c.tuning.engine, stage) : stage.machine.upToDb;
    const InputLevels levels = inputLevels (c.tuning.engine, c.tuning.analysisItems());
    // Tempo is needed only by a stage that is on with a depth above 0 and has a short-term level
    // to work with; a depth of 0 waits for nothing.
    out.needs = on && depth > 0.0 && levels.shortTermP95Db.present ? bitOf (AnalysisKind::tempo) : 0;
    out.provenance = provenanceOf (stage, c);
    const bool isOffered = offered (c, kind) && applies (c, kind);
    out.enabled = on && isOffered ? 1 : 0;
    c.needs |= out.needs;
    return isOffered;
}

bool decideBandsStage (StageKind kind, const BandsLayers& stage, StageDecision& out, DecisionContext& c) noexcept
{
    const auto gain = [&c] (const OptionalNumber& hand, double machine) { return c.useHand ? effective (hand, machine) : machine; };
    const double gains[] = { gain (stage.hand.body, stage.machine.body), gain (stage.hand.mud, stage.machine.mud),
                             gain (stage.hand.forward, stage.machine.forward),
                             gain (stage.hand.brightness, stage.machine.brightness), gain (stage.hand.air, stage.machine.air) };
    bool anyGain = false;
    // Written as two comparisons instead of "not equal to 0", so that a NaN gain counts as no
    // gain.
    for (const double g : gains)
        anyGain = anyGain || g < 0.0 || g > 0.0;
    const bool isOffered = offered (c, kind) && applies (c, kind);
    out.needs = 0;
    out.provenance = provenanceOf (stage, c);
    // With all gains at 0 the stage stays out of the chain even when switched on. The return value
    // ignores the gains, so a caller can tell "nothing to do" from "not offered".
    out.enabled = switchOf (stage, c) && isOffered && anyGain ? 1 : 0;
    return isOffered;
}

bool decideStages (const StageLayers& stages, StageDecisions& out, DecisionContext& c) noexcept
{
    const SessionTuning& t = c.tuning;

    StageDecision& hpf = out[static_cast<std::size_t> (StageKind::hpf)];
    const bool hpfOn = switchOf (stages.hpf, c);
    const bool hpfOffered = offered (c, StageKind::hpf);
    // The rate is tested on its own because isShortInput reports a source with rate 0 as not
    // short.
    hpf.needs = hpfOn && hpfOffered && t.sampleRate != 0 && ! isQuietInput (t) && ! isShortInput (t) ? bitOf (AnalysisKind::lowEnd120) : 0;
    hpf.provenance = provenanceOf (stages.hpf, c);
    hpf.enabled = hpfOn && hpfOffered && applies (c, StageKind::hpf) ? 1 : 0;
    c.needs |= hpf.needs;

    decideMonoBassStage (StageKind::monoBass, stages.monoBass, out[static_cast<std::size_t> (StageKind::monoBass)], c);
    decideGlueStage (StageKind::glue, stages.glue, out[static_cast<std::size_t> (StageKind::glue)], c);
    decideSwitchedStage (StageKind::saturation, stages.saturation, out[static_cast<std::size_t> (StageKind::saturation)], c);
    decideSwitchedStage (StageKind::tilt, stages.tilt, out[static_cast<std::size_t> (StageKind::tilt)], c);

    // The limiter is in every chain; it waits for the excursions only while the clipper's verdict
    // can still depend on them.
    StageDecision& limiter = out[static_cast<std::size_t> (StageKind::limiter)];
    limiter.needs = 0;
    // Only mode 0 leaves the clipper to the machine's verdict; in the manual and off modes (1 and
    // 2 in StageNotes.cpp) the excursions are not needed.
    if (effectiveNeedles (stages.limiter, c.useHand).mode == 0)
    {
        switch (limiterNeedTuning (t).reason)
        {
            // These reasons settle the verdict without excursions. Other reasons, pending among
            // them, take the default and wait, as would a newly added one until it is listed here.
            case NeedlesWhy::shell:
            case NeedlesWhy::target:
            case NeedlesWhy::quiet:
            case NeedlesWhy::littleNeed:
            case NeedlesWhy::clipped:
                break;
            default:
                limiter.needs = bitOf (AnalysisKind::excursions);
        }
    }
    // Fixed at 0 even when limiter values are set by hand, and enabled does not ask whether the
    // stage is offered.
    limiter.provenance = 0;
    limiter.enabled = 1;
    c.needs |= limiter.needs;

    StageDecision& dither = out[static_cast<std::size_t> (StageKind::dither)];
    // The switch is dither's only knob, so its provenance is 0 or 1 and the value 2 cannot occur.
    const bool handDither = c.useHand && stages.dither.hand.on.present;
    const bool ditherOn = handDither ? stages.dither.hand.on.value != 0 : stages.dither.machine.on != 0;
    dither.needs = 0;
    dither.provenance = handDither ? 1 : 0;
    dither.enabled = ditherOn && offered (c, StageKind::dither) && applies (c, StageKind::dither) ? 1 : 0;

    decideSwitchedStage (StageKind::low, stages.low, out[static_cast<std::size_t> (StageKind::low)], c);
    return decideBandsStage (StageKind::bands, stages.bands, out[static_cast<std::size_t> (StageKind::bands)], c);
}

std::uint32_t pendingAnalyses (const SessionTuning& t, std::uint32_t needs) noexcept
{
    if (t.itemCount == 0)
        return needs;
    std::uint32_t awaited = 0;
    // Item k answers to bit k of needs. The bound of 32 keeps the shifts inside the mask, and bits
    // at or beyond itemCount are dropped from the result.
    for (std::uint32_t k = 0; k < t.itemCount && k < 32; ++k)
    {
        if ((needs >> k & 1u) == 0)
            continue;
        const bool excursions = k == static_cast<std::uint32_t> (AnalysisKind::excursions);
        bool waits = false;
        switch (static_cast<ItemState> (t.items[k].state))
        {
            case ItemState::pending:
                waits = true;
                break;
            case ItemState::done:
            case ItemState::notRun:
                // A finished item is normally not awaited. Excursions depend on a threshold, so a
                // done result with excursionsValid at 0 is awaited again, while a done tempo item
                // is not.
                waits = excursions && t.excursionsValid == 0;
                break;
            case ItemState::stopped:
                // A stopped item has not delivered and stays awaited; only excursions that are
                // still valid are let through.
                waits = ! (excursions && t.excursionsValid != 0);
                break;
            default:
                tuningTrap();
        }
        if (waits)
            awaited |= 1u << k;
    }
    return awaited;
}

bool anyStageWaiting (const StageDecisions& decisions) noexcept
{
    for (const StageDecision& d : decisions)
        if (d.waiting != 0)
            return true;
    return false;
}

const StageDecision& stageDecisionAt (const StageDecisions& decisions, StageKind kind) noexcept
{
    const auto k = static_cast<std::size_t> (kind);
    // Checked here because the array's index operator does no range check of its own.
    if (k >= decisions.size())
        tuningTrap();
    return decisions[k];
}

std::optional<std::uint16_t> analyzerTermOf (AnalysisKind kind) noexcept
{
    // The terms do not follow the order of the kinds, so they are listed one by one. For a kind
    // without a term, finishStageNotes writes no waiting note.
    switch (kind)
    {
        case AnalysisKind::lowEnd120: return 18;
        case AnalysisKind::lowEnd120Second: return 20;
        case AnalysisKind::forensics: return 21;
        case AnalysisKind::stereo: return 22;
        case AnalysisKind::waveform: return 33;
        case AnalysisKind::stereoBursts: return 25;
        case AnalysisKind::crest: return 23;
        case AnalysisKind::hum: return 24;
        case AnalysisKind::tempo: return 34;
        case AnalysisKind::excursions: return 35;
        case AnalysisKind::lowEnd150: return 19;
        default: return std::nullopt;
    }
}
} // namespace vantrel::session
