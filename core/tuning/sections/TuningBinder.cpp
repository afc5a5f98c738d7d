#include "core/tuning/sections/TuningBinder.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace vantrel::session::config
{
namespace
{
// A required section table of the root, read by body through a binder that reports into problems
// and is finished afterwards. Absent is Missing at the section's key; not a table, WrongType.
void bindSection (std::vector<BinderProblem>& problems, Binder& root, std::string_view key, const std::function<void (Binder&)>& body)
{
    const Value* value = root.take (key, false);
    if (value == nullptr)
        return;
    if (value->kind != ValueKind::Table || value->table == nullptr)
    {
        root.report (BinderProblemKind::WrongType, root.pathOf (key), value->position);
        return;
    }
    Binder section (*value->table, problems, root.pathOf (key));
    body (section);
    section.finish();
}
} // namespace

void bindTuning (std::vector<BinderProblem>& problems, Binder& root, TuningSections& tuning, const std::vector<std::string>* targetKeys)
{
    // Every equaliser knob claims one of the chain's 24 bands; claims are made in reading order,
    // so a clash is always reported at the later knob.
    std::vector<std::int32_t> usedBands;

    root.readString ("defaults", tuning.defaults);

    bindSection (problems, root, "input", [&] (Binder& section) { bindInput (section, tuning.input); });
    bindSection (problems, root, "landing", [&] (Binder& section) { bindLanding (section, tuning.landing); });
    bindSection (problems, root, "limiter", [&] (Binder& section) { bindLimiter (section, tuning.limiter); });
    bindSection (problems, root, "lowEnd", [&] (Binder& section) { bindLowEnd (section, tuning.lowEnd); });
    bindSection (problems, root, "observations", [&] (Binder& section) { bindObservations (section, tuning.observations); });
    bindSection (problems, root, "hpf", [&] (Binder& section) { bindHpf (section, tuning.hpf, usedBands); });
    bindSection (problems, root, "monoBass", [&] (Binder& section) { bindMonoBass (section, tuning.monoBass); });
    bindSection (problems, root, "compressor", [&] (Binder& section) { bindCompressor (section, tuning.compressor); });
    bindSection (problems, root, "glue", [&] (Binder& section) { bindGlue (section, tuning.glue, targetKeys); });
    bindSection (problems, root, "saturation", [&] (Binder& section) { bindSaturation (section, tuning.saturation); });

    bindTilt (root, tuning.tilt, usedBands);
    bindLow (root, tuning.low, usedBands);
    bindSection (problems, root, "bands", [&] (Binder& section) { bindEqBands (section, tuning.bands, usedBands); });
    bindEq (root, tuning.eq);

    // The chain must plan at every supported rate with the compressor's and limiter's bound
    // look-aheads and key high-pass, as those sections bound them (a key that failed keeps 0).
    if (bindChain (root, tuning.chain)
        && ! chainPlanFits (tuning.chain, tuning.compressor.lookaheadMs, tuning.limiter.lookaheadMs, tuning.compressor.sidechainHpfHz))
        root.refuse ("chain", RefusalReason::AnalyzerRefuses);

    bindStages (root, tuning.stages);

    bindSection (problems, root, "dither", [&] (Binder& section) { bindDither (section, tuning.dither); });
    bindSection (problems, root, "masteredDelivery", [&] (Binder& section) { bindMasteredDelivery (section, tuning.masteredDelivery); });
    bindSection (problems, root, "deEsser", [&] (Binder& section) { bindDeEsser (section, tuning.deEsser, usedBands); });

    // Each analyser is planned only with keys that bound, so a key out of its own range is not
    // refused a second time by the planner.
    bool burstsBound = false;
    bindSection (problems, root, "stereoBursts", [&] (Binder& section) { burstsBound = bindStereoBursts (section, tuning.stereoBursts); });
    if (burstsBound && ! stereoBurstsPlanFits (tuning.stereoBursts))
        root.refuse ("stereoBursts", RefusalReason::AnalyzerRefuses);
    bool crestBound = false;
    bindSection (problems, root, "crest", [&] (Binder& section) { crestBound = bindCrest (section, tuning.crest); });
    if (crestBound && ! crestPlanFits (tuning.crest))
        root.refuse ("crest", RefusalReason::AnalyzerRefuses);
    bindSection (problems, root, "cost", [&] (Binder& section) { bindCost (section, tuning.cost); });
    bindSection (problems, root, "progress", [&] (Binder& section) { bindProgress (section, tuning.progress); });
    bindSection (problems, root, "blindTest", [&] (Binder& section) { bindBlindTest (section, tuning.blindTest, targetKeys); });
}
} // namespace vantrel::session::config
