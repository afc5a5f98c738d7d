#include "core/chain/CompressorChain.h"

#include "core/chain/DitherDecision.h"
#include "core/chain/EqBandList.h"
#include "core/chain/GlueStage.h"
#include "core/chain/LimiterChain.h"
#include "core/chain/LimiterStage.h"
#include "core/chain/StageDecisions.h"
#include "core/chain/StageKind.h"
#include "core/tuning/TuningTrap.h"

#include <limits>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindInteger = 1;

/** A required integer that fits the record's 32-bit field. */
std::int32_t requiredInt (NodeRef node) noexcept
{
    if (node.kind() != kindInteger)
        tuningTrap();
    const std::int64_t v = node.node().value;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        tuningTrap();
    return static_cast<std::int32_t> (v);
}

std::uint8_t flag (bool on) noexcept
{
    return on ? 1 : 0;
}
} // namespace

void readCompressorChain (const SessionTuning& t, const StageLayers& stages, ChainSettings& chain) noexcept
{
    chain = ChainSettings {};
    chain.settingsOrigin = 0;
    const NodeRef tuning = t.engine.tuning;
    const NodeRef compressor = tuning.child ("compressor");
    const LimiterStage limiter = limiterStageTuning (t, stages);

    ChainLayout& layout = chain.layout;
    layout.block = requiredInt (tuning.child ("chain").child ("internalBlock"));
    // The limiter stage's factor: the effective one, never below the oversampler's least of 2.
    layout.oversamplingFactor = limiter.oversampling;
    layout.tapsPerPhase = requiredInt (tuning.child ("chain").child ("tapsPerPhase"));
    layout.glueLookaheadMs = compressor.child ("lookaheadMs").number();
    layout.hpfHz = compressor.child ("sidechainHpfHz").number();
    layout.limiterLookaheadMs = limiter.lookaheadMs;

    StageSettings& out = chain.stages;
    out.inputGainDb = 0.0;
    out.secondGainDb = 0.0;

    initBandStageSettings (out.bands);
    layout.bands = flag (designEqBands (stages, t.engine, out.bands));

    const MonoBassLayers& mono = stages.monoBass;
    const bool monoRuns = effectiveOn (mono) && t.offers (static_cast<std::uint8_t> (StageKind::monoBass))
                          && stageApplies (t.engine, t.targetIndex, static_cast<std::int32_t> (t.channels), StageKind::monoBass);
    layout.monoBassA = flag (monoRuns);
    layout.monoBassB = 0;
    out.monoBass.on = flag (monoRuns);
    out.monoBass.hz = static_cast<float> (effective (mono.hand.fq, mono.machine.fq));
    out.monoBass.width = static_cast<float> (effective (mono.hand.width, mono.machine.width));
    out.monoBass.shelfHz = 6000.0f;

    // Zeroed whole, padding too: the engine compares stage settings byte for byte to decide
    // whether a pass may replay its cached pre-limiter signal, so stray bytes would make the
    // same master render differently from one run to the next.
    GlueSaturationBlocks blocks {};
    fillCompressorBlock (t, stages, blocks);
    out.glue = blocks.compressor;
    out.saturation = blocks.saturation;
    // The routing bypasses an active glue whose release is still unknown (its tempo pending):
    // the stage stays in the chain but passes the signal until it has its settings.
    out.glueRouting = blocks.routing;
    layout.glue = flag (resolveGlueParams (t, stages).status == GlueStatus::active);
    layout.saturation = flag (saturationLift (t, stages).active);

    writeLimiterChain (t, stages, chain);
    layout.limiter = 1;
    layout.dither = flag (decideDither (t, stages).on);
}
} // namespace vantrel::session
