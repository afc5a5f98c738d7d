#include "TuningBinder.h"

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

void bindTuning (std::vector<BinderProblem>& problems, Binder& root, TuningSections& tuning, [[maybe_unused]] const std::vector<std::string>* targetKeys)
{
    // Every equaliser knob claims one of the chain's 24 bands; claims are made in reading order,
    // so a clash is always reported at the later knob.
    std::vector<std::int32_t> usedBands;

    root.readString ("defaults", tuning.defaults);

    // input joins here when its binder exists.
    // landing joins here when its binder exists.
    // limiter joins here when its binder exists.
    // lowEnd joins here when its binder exists.
    // observations joins here when its binder exists.
    bindSection (problems, root, "hpf", [&] (Binder& section) { bindHpf (section, tuning.hpf, usedBands); });
    bindSection (problems, root, "monoBass", [&] (Binder& section) { bindMonoBass (section, tuning.monoBass); });
    // compressor joins here when its binder exists.
    // glue joins here when its binder exists; it is given targetKeys.
    bindSection (problems, root, "saturation", [&] (Binder& section) { bindSaturation (section, tuning.saturation); });

    bindTilt (root, tuning.tilt, usedBands);
    bindLow (root, tuning.low, usedBands);
    bindSection (problems, root, "bands", [&] (Binder& section) { bindEqBands (section, tuning.bands, usedBands); });
    bindEq (root, tuning.eq);

    // The chain must plan at every supported rate with the compressor's and limiter's bound
    // look-aheads and key high-pass; those stand at 0 until their sections bind.
    if (bindChain (root, tuning.chain) && ! chainPlanFits (tuning.chain, 0.0, 0.0, 0.0))
        root.refuse ("chain", RefusalReason::AnalyzerRefuses);

    bindStages (root, tuning.stages);

    bindSection (problems, root, "dither", [&] (Binder& section) { bindDither (section, tuning.dither); });
    bindSection (problems, root, "masteredDelivery", [&] (Binder& section) { bindMasteredDelivery (section, tuning.masteredDelivery); });
    bindSection (problems, root, "deEsser", [&] (Binder& section) { bindDeEsser (section, tuning.deEsser, usedBands); });

    // stereoBursts joins here when its binder exists; when bindStereoBursts reports all seven
    // keys bound, the stereo-burst feasibility check follows it here.
    // crest joins here when its binder exists; when bindCrest reports its planned keys bound,
    // the crest feasibility check follows it here.
    // cost joins here when its binder exists.
    // progress joins here when its binder exists.
    // blindTest joins here when its binder exists; it is given targetKeys.
}
} // namespace vantrel::session::config
