/*
 * Turns one row of the targets document into a plain struct. readTargetParams finds the row and
 * the glue table, and readTargetRow fills the struct through small typed readers that stop the
 * program on a bad required node. The key is read first because it also selects the glue entry at
 * the end.
 */
#include "core/chain/TargetParams.h"

#include "core/chain/LoudnessModes.h"
#include "core/tuning/TuningTrap.h"

#include <limits>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindText = 0;
constexpr std::uint8_t kindInteger = 1;
constexpr std::uint8_t kindBool = 3;

std::int32_t requiredInt32 (NodeRef node) noexcept
{
    if (node.kind() != kindInteger)
        tuningTrap();
    // The range is tested before the narrowing cast, so 2147483648 stops the program instead of
    // turning into another number.
    const auto v = node.node().value;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        tuningTrap();
    return static_cast<std::int32_t> (v);
}

// An absent flag reads as false, but a present node of another kind, such as the integer 1, stops
// the program.
bool optionalBool (NodeRef node) noexcept
{
    if (! node.valid)
        return false;
    if (node.kind() != kindBool)
        tuningTrap();
    return node.node().value != 0;
}

// The flag keeps a written 0 distinct from no entry; a present node must still be a number.
OptionalDecimal optionalDecimal (NodeRef node) noexcept
{
    if (! node.valid)
        return {};
    return { decimalOfNode (node), true };
}
} // namespace

config::LoudnessMode loudnessModeOf (std::string_view text) noexcept
{
    return config::loudnessModeNamed (text).value_or (config::LoudnessMode::manual);
}

Decimal decimalOfNode (NodeRef node) noexcept
{
    Decimal d;
    if (! decimalOf (node, d))
        tuningTrap();
    return d;
}

TargetParams readTargetParams (const EngineTuning& tuning, TargetRowIndex row) noexcept
{
    TargetParams out;
    const NodeRef byTarget = tuning.tuning.child ("glue").child ("byTarget");
    const NodeRef rows = tuning.targets.child ("targets");
    // A missing table or a row beyond it leaves the reference invalid, and the reader stops at "class".
    const NodeRef rowRef = row < rows.childCount() ? rows.element (row) : NodeRef {};
    readTargetRow (rowRef, byTarget, out);
    return out;
}

void readTargetRow (NodeRef row, NodeRef byTarget, TargetParams& out) noexcept
{
    out.key = row.key();

    const NodeRef cls = row.child ("class");
    if (cls.kind() != kindText)
        tuningTrap();
    const auto clsText = cls.text();
    // Unlike a missing class, an unrecognised class text is accepted and becomes code 2.
    out.targetClass = config::targetClassCode (clsText).value_or (std::uint8_t { 2 });

    out.lufs = decimalOfNode (row.child ("lufs"));
    out.tp = decimalOfNode (row.child ("tp"));
    out.monoBass = decimalOfNode (row.child ("monoBass"));
    out.hpfFloor = decimalOfNode (row.child ("hpfFloor"));
    out.hpfSlopeDbPerOct = requiredInt32 (row.child ("hpfSlopeDbPerOct"));
    out.noteLossDb = decimalOfNode (row.child ("noteLossDb"));
    out.bitDepth = requiredInt32 (row.child ("bitDepth"));
    out.sampleRate = requiredInt32 (row.child ("sampleRate"));
    out.noClipper = optionalBool (row.child ("noClipper"));
    out.vinyl = optionalBool (row.child ("vinyl"));

    const NodeRef mode = row.child ("loudnessMode");
    // A missing key, a node that is not text and an unknown name all end as manual.
    out.loudnessMode = mode.kind() == kindText ? loudnessModeOf (mode.text()) : config::LoudnessMode::manual;

    out.lowDb = optionalDecimal (row.child ("lowDb"));
    out.glueByTarget = optionalDecimal (byTarget.child (out.key));
}
} // namespace vantrel::session
