/*
 * Builds the engine's one constant view of the built-in documents. On the first call to
 * engineTuning, makeEngineTuning takes the document roots, finds the default target row and lets
 * bindKnobs copy out the knob domains and single values. Nothing here reports an error: a value
 * that cannot be read becomes 0, false or the first saturation shape, or keeps its default. The
 * node references stay in the struct, and targetIndexOf walks the targets table through them on
 * each call.
 */
#include "core/tuning/sections/EngineTuning.h"

#include "core/tuning/sections/BuiltinDocuments.h"

#include <limits>
#include <string_view>

namespace vantrel::session
{
namespace
{
// These codes are compared with NodeRef::kind() and must match its numbering; decimalOf tests for
// 2, the decimal kind.
constexpr std::uint8_t kindText = 0;
constexpr std::uint8_t kindInteger = 1;
constexpr std::uint8_t kindBool = 3;

/** Where one knob's domain, span and step are written: a section, its domain key, the span as
    one pair key (high empty) or two keys, and the step key. */
struct DomainKeys
{
    NodeRef section;
    std::string_view domain, low, high, step;
};

void readPairInto (NodeRef pair, Decimal& low, Decimal& high) noexcept
{
    // An end that is not a number keeps the value it had, because decimalOf writes only on
    // success.
    decimalOf (pair.element (0), low);
    decimalOf (pair.element (1), high);
}

KnobDomain readDomain (const DomainKeys& k) noexcept
{
    KnobDomain d;
    const NodeRef domain = k.section.child (k.domain);
    // A domain is either a word or a pair of numbers. Any word other than "sourceNyquist" counts
    // as finite and leaves low and high at their defaults.
    if (domain.kind() == kindText)
        d.kind = domain.text() == "sourceNyquist" ? KnobDomainKind::sourceNyquist : KnobDomainKind::finite;
    else
        readPairInto (domain, d.low, d.high);

    // An empty high key means that low names a two-element array, as with "frequencyRange";
    // otherwise the ends are separate keys, as with "hzMin" and "hzMax".
    if (k.high.empty())
        readPairInto (k.section.child (k.low), d.rangeLow, d.rangeHigh);
    else
    {
        decimalOf (k.section.child (k.low), d.rangeLow);
        decimalOf (k.section.child (k.high), d.rangeHigh);
    }
    decimalOf (k.section.child (k.step), d.step);
    return d;
}

// The result does not tell a written 0 from a missing or non-numeric node.
double numberOr0 (NodeRef node) noexcept
{
    Decimal d;
    return decimalOf (node, d) ? d.toDouble() : 0.0;
}

std::int32_t intOr0 (NodeRef node) noexcept
{
    // Only integer nodes count, so a number stored as a decimal gives 0 and is not rounded.
    if (node.kind() != kindInteger)
        return 0;
    const auto v = node.node().value;
    // The range is tested before the narrowing cast. A value outside it becomes 0 and is not
    // clamped to the nearest limit: 3000000000 gives 0.
    return v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t> (v);
}

std::uint8_t flagOr0 (NodeRef node) noexcept
{
    // Requires a boolean node; an integer 1 reads as 0.
    return node.kind() == kindBool && node.node().value != 0 ? 1 : 0;
}

config::SaturationShape shapeOf (std::string_view text) noexcept
{
    static constexpr std::string_view names[] = { "tanh", "atan", "cubic", "asym", "tube", "transistor", "transformer", "tape" };
    // The position in names becomes the enumerator's value, so the list must follow the order of
    // SaturationShape: "cubic" gives 2. The loop limit must change with the list. Unlisted text
    // falls back to tanh.
    for (std::uint8_t i = 0; i < 8; ++i)
        if (names[i] == text)
            return static_cast<config::SaturationShape> (i);
    return config::SaturationShape::tanh;
}

// Needs t.targets and t.tuning to be set already, since every value is looked up through them.
void bindKnobs (EngineTuning& t) noexcept
{
    const NodeRef edit = t.targets.child ("edit");
    const NodeRef hpf = t.tuning.child ("hpf");
    const NodeRef mono = t.tuning.child ("monoBass");
    const NodeRef glue = t.tuning.child ("glue");
    const NodeRef sat = t.tuning.child ("saturation");
    const NodeRef limiter = t.tuning.child ("limiter");
    const NodeRef clipper = limiter.child ("peakClipper");
    const NodeRef bands = t.tuning.child ("bands");

    // The rows must stand in KnobSlot order, because domainOf indexes the result by slot; swapping
    // two rows would give each knob the other's limits without any error. An empty {} in the
    // fourth place selects the pair form of the range.
    const DomainKeys keys[knobSlotCount] = {
        { edit.child ("lufs"), "domain", "from", "to", "step" },
        { edit.child ("tp"), "domain", "from", "to", "step" },
        { hpf, "frequencyDomain", "hzMin", "hzMax", "hzStep" },
        { mono, "frequencyDomain", "frequencyRange", {}, "frequencyStep" },
        { mono, "lowWidthDomain", "lowWidthRange", {}, "lowWidthStep" },
        { glue, "domain", "knobMinDb", "knobMaxDb", "knobStepDb" },
        { glue, "mixDomain", "mixRange", {}, "mixStep" },
        { glue, "thresholdDbDomain", "thresholdDbRange", {}, "thresholdDbStep" },
        { glue, "ratioDomain", "ratioRange", {}, "ratioStep" },
        { glue, "kneeDbDomain", "kneeDbRange", {}, "kneeDbStep" },
        { glue, "attackMsDomain", "attackMsRange", {}, "attackMsStep" },
        { glue, "releaseMsDomain", "releaseMsRange", {}, "releaseMsStep" },
        { sat, "driveDomain", "driveRange", {}, "driveStep" },
        { sat, "mixDomain", "mixRange", {}, "mixStep" },
        { t.tuning.child ("tilt"), "domain", "hard", {}, "step" },
        { t.tuning.child ("low"), "domain", "hard", {}, "step" },
        { bands.child ("body"), "domain", "hard", {}, "step" },
        { bands.child ("mud"), "domain", "hard", {}, "step" },
        { bands.child ("forward"), "domain", "hard", {}, "step" },
        { bands.child ("brightness"), "domain", "hard", {}, "step" },
        { bands.child ("air"), "domain", "hard", {}, "step" },
        { clipper, "manualDomain", "manualMinDb", "manualMaxDb", "manualStepDb" },
        { limiter, "releaseMsDomain", "releaseMsRange", {}, "releaseMsStep" },
        { limiter, "lookaheadMsDomain", "lookaheadMsRange", {}, "lookaheadMsStep" },
    };
    for (int i = 0; i < knobSlotCount; ++i)
        t.knobDomains[static_cast<std::size_t> (i)] = readDomain (keys[i]);

    t.hpfMachineTopHz = numberOr0 (hpf.child ("machineTopHz"));
    t.monoBassLowWidth = numberOr0 (mono.child ("lowWidth"));
    t.glueDefault = numberOr0 (glue.child ("default"));
    t.glueMix = numberOr0 (glue.child ("mix"));
    t.saturationDriveDb = numberOr0 (sat.child ("driveDb"));
    t.saturationMix = numberOr0 (sat.child ("mix"));
    t.saturationShape = shapeOf (sat.child ("shape").text());
    // Taken from the peakClipper table inside limiter, unlike the two limiter values that follow.
    t.limiterNeedlesDb = numberOr0 (clipper.child ("betweenCutDb"));
    t.limiterReleaseMs = numberOr0 (limiter.child ("releaseMs"));
    t.limiterLookaheadMs = numberOr0 (limiter.child ("lookaheadMs"));
    // The factor is written under chain, not under limiter.
    t.limiterOversampling = intOr0 (t.tuning.child ("chain").child ("oversampleFactor"));

    const NodeRef stages = t.tuning.child ("stages");
    t.stageEq = flagOr0 (stages.child ("eq"));
    t.stageMonoBass = flagOr0 (stages.child ("monoBass"));
    t.stageCompressor = flagOr0 (stages.child ("compressor"));
    t.stageClipper = flagOr0 (stages.child ("clipper"));
    t.stageDither = flagOr0 (stages.child ("dither"));
    t.ditherOnUpToBits = intOr0 (t.tuning.child ("dither").child ("onUpToBits"));
}

EngineTuning makeEngineTuning() noexcept
{
    EngineTuning t;
    t.targets = NodeRef::root (builtinDocument (BuiltinDocument::targets));
    t.tuning = NodeRef::root (builtinDocument (BuiltinDocument::tuning));
    // Unlike the other two references, this one points at a table inside its document, not at the
    // root.
    t.bands = NodeRef::root (builtinDocument (BuiltinDocument::bands)).child ("bands");

    const NodeRef rows = t.targets.child ("targets");
    t.targetCount = static_cast<std::uint16_t> (rows.childCount());
    const auto wanted = t.targets.child ("default").text();
    // Rows without keys would match an empty name, so an empty default is not searched for. The
    // first match wins; with no match, defaultRow stays 0, the first row.
    for (std::uint32_t i = 0; i < rows.childCount(); ++i)
        if (! wanted.empty() && rows.element (i).key() == wanted)
        {
            t.defaultRow = static_cast<TargetRowIndex> (i);
            break;
        }
    // Comes after the references are set, as bindKnobs reads through them.
    bindKnobs (t);
    return t;
}
} // namespace

bool decimalOf (NodeRef node, Decimal& out) noexcept
{
    if (node.kind() == 2)
    {
        out = node.decimal();
        return true;
    }
    if (node.kind() != kindInteger)
        return false;
    const auto v = node.node().value;
    // Dividing the limits by 10 tests for overflow before the multiplication happens. The largest
    // integer accepted is 922337203685477580, which still fits once multiplied by 10.
    if (v > std::numeric_limits<std::int64_t>::max() / 10 || v < std::numeric_limits<std::int64_t>::min() / 10)
        return false;
    // The value is multiplied by ten and given one decimal place, so 6 becomes 60 at scale 1,
    // which is still 6.
    out = { v * 10, 1, false };
    return true;
}

std::optional<TargetRowIndex> EngineTuning::targetIndexOf (std::string_view key) const noexcept
{
    // Without this test an empty key would match the first row that has no key.
    if (key.empty())
        return std::nullopt;

    // A missing or short table reads as rows without keys, so the scan itself never stops.
    const NodeRef rows = targets.child ("targets");
    // Bounded by the 16-bit targetCount, so each index fits TargetRowIndex. If a key occurs twice,
    // the first row is returned.
    for (std::uint32_t i = 0; i < targetCount; ++i)
        if (rows.element (i).key() == key)
            return static_cast<TargetRowIndex> (i);
    return std::nullopt;
}

const EngineTuning* engineTuning() noexcept
{
    // A function-local static is initialised once, even when several threads make the first call
    // together. The pointer stays valid until static objects are destroyed at exit, and callers
    // must not delete it.
    static const EngineTuning tuning = makeEngineTuning();
    return &tuning;
}
} // namespace vantrel::session
