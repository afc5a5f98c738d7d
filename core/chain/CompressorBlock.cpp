/*
 * Translates the tuning and the resolved glue and saturation values into the plain blocks that the
 * master plan carries. The compressor writer takes the fixed settings from the tuning and the
 * knob-driven ones from the glue parameters, and records in the routing whether the glue runs. The
 * saturation writer works on its own and reports a missing lift to its caller.
 */
#include "core/chain/CompressorBlock.h"

#include "core/tuning/TuningTrap.h"

namespace vantrel::session
{
namespace
{
std::string_view requiredText (NodeRef node) noexcept
{
    // Kind 0 is text; the check comes first so that a misspelt type stops the program instead of
    // being compared as a name.
    if (node.kind() != 0)
        tuningTrap();
    return node.text();
}
} // namespace

void writeCompressorBlock (const EngineTuning& tuning, const GlueParams& glue, CompressorBlock& block, GlueRouting& routing) noexcept
{
    block = {};
    const NodeRef c = tuning.tuning.child ("compressor");
    block.detectorRms = requiredText (c.child ("detector")) == "rms" ? 1 : 0;
    // Text other than "max" counts as unlinked, and in the same way a mode that matches neither
    // name below becomes downExpand.
    block.unlinked = requiredText (c.child ("link")) == "max" ? 0 : 1;
    const auto mode = requiredText (c.child ("mode"));
    block.mode = static_cast<std::int32_t> (mode == "downCompress" ? config::CompressorMode::downCompress
                                            : mode == "upCompress" ? config::CompressorMode::upCompress
                                                                   : config::CompressorMode::downExpand);
    block.rmsWindowMs = c.child ("rmsWindowMs").number();
    block.rangeDb = c.child ("rangeDb").number();
    block.makeupDb = c.child ("makeupDb").number();
    const NodeRef autoMakeup = c.child ("autoMakeup");
    // Unlike the text keys above, a node of another kind does not stop the program here but reads
    // as off.
    block.autoMakeup = autoMakeup.kind() == 3 && autoMakeup.node().value != 0 ? 1 : 0;

    // An active glue still needs its release. Without one it is bypassed, and the block keeps its
    // defaults for the glue's values, such as ratio 2 and threshold -18 dB.
    if (glue.status == GlueStatus::active && glue.releaseUsedMs.present)
    {
        routing.glueMix = glue.mix;
        block.ratio = glue.ratio.value;
        block.thresholdDb = glue.thresholdDb.value;
        block.kneeDb = glue.kneeDb.value;
        block.attackMs = glue.attackMs.value;
        block.releaseMs = glue.releaseUsedMs.value;
        routing.glueBypassed = 0;
    }
    else
    {
        routing.glueBypassed = 1;
        routing.glueMix = 1.0;
    }
}

// Assigns each field of the block, so the caller need not reset it first. A missing lift is
// written as 0 dB, not the block's default of 3 dB.
bool writeSaturationBlock (const EngineTuning& tuning, config::SaturationShape curve, double mix, OptionalNumber liftDb,
                           SaturationBlock& block) noexcept
{
    const NodeRef s = tuning.tuning.child ("saturation");
    const bool asym = curve == config::SaturationShape::asym;
    block.curve = static_cast<std::int32_t> (curve);
    block.mix = static_cast<float> (mix);
    block.liftDb = static_cast<float> (liftDb.present ? liftDb.value : 0.0);
    block.bias = asym ? static_cast<float> (s.child ("bias").number()) : 0.0f;
    block.dcBlockHz = asym ? static_cast<float> (s.child ("dcBlockHz").number()) : 0.0f;
    block.autoComp = static_cast<float> (s.child ("autoComp").number());
    block.outputGainDb = 0.0f;
    return ! liftDb.present;
}
} // namespace vantrel::session
