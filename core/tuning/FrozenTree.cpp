/*
 * Copies a frozen document into a config::Tree that no longer refers to the constant tables for
 * its keys. Two functions recurse into each other: fromFrozen makes an entry of each child, and
 * valueOf converts the child by kind, going back to fromFrozen for tables. The document number is
 * only passed along to be stamped into positions.
 */
#include "core/tuning/ConfigTree.h"
#include "core/tuning/FrozenDoc.h"

namespace vantrel::session::config
{
namespace
{
Position valuePosition (const FrozenNode& n, std::int32_t document)
{
    return { static_cast<std::int32_t> (n.valueLine), static_cast<std::int32_t> (n.valueColumn), document };
}

Value valueOf (const NodeRef& ref, std::int32_t document, int depth)
{
    const auto& n = ref.node();
    const Position at = valuePosition (n, document);
    // There is no default case: a kind outside the enumeration falls out of the switch and becomes
    // an empty string at the node's position.
    switch (static_cast<ValueKind> (n.kind))
    {
        case ValueKind::String: return Value::ofString (std::string (ref.text()), at);
        case ValueKind::Integer: return Value::ofInteger (n.value, at);
        case ValueKind::Decimal: return Value::ofDecimal (ref.decimal(), at);
        case ValueKind::Boolean: return Value::ofBoolean (n.value != 0, at);
        case ValueKind::Table: return Value::ofTable (Tree::fromFrozen (ref, document, depth));
        case ValueKind::Array:
        {
            std::vector<Value> values;
            for (std::uint32_t i = 0; i < ref.childCount(); ++i)
            {
                const auto element = ref.element (i);
                // Stopping here shortens the array, and keeps node() from being called on an
                // invalid reference.
                if (! element.valid)
                    break;
                // A nested table or array still takes up a slot, so later elements keep their
                // index. An empty array of tables passes the test and becomes a value with no
                // tables.
                const auto kind = static_cast<ValueKind> (element.node().kind);
                // Arrays of the built-in documents hold scalars only; anything else reads empty.
                if (kind == ValueKind::Table || kind == ValueKind::Array || (kind == ValueKind::TableArray && element.childCount() > 0))
                    values.push_back (Value::ofString ({}, valuePosition (element.node(), document)));
                else
                    values.push_back (valueOf (element, document, depth));
            }
            return Value::ofArray (std::move (values), at);
        }
        case ValueKind::TableArray:
        {
            // No validity test is needed in this loop, as fromFrozen returns an empty tree for an
            // invalid reference. Depth is passed on unchanged because the entry holding this array
            // has already added one.
            std::vector<Tree> tables;
            for (std::uint32_t i = 0; i < ref.childCount(); ++i)
                tables.push_back (Tree::fromFrozen (ref.element (i), document, depth));
            return Value::ofTables (std::move (tables), at);
        }
    }
    return Value::ofString ({}, at);
}
} // namespace

Tree Tree::fromFrozen (const NodeRef& node, std::int32_t documentId, int depth)
{
    Tree tree;
    if (! node.valid)
        return tree;
    const auto& n = node.node();
    tree.inlineTable = n.inlineTable != 0;
    tree.position = valuePosition (n, documentId);
    // Position and inline flag are set before this test, so a refused node still reports where it
    // stood. Starting from depth 0, tables at depths 0 to 15 are filled and one at 16 stays empty,
    // which bounds the recursion.
    if (depth >= 16 || n.kind != static_cast<std::uint8_t> (ValueKind::Table))
        return tree;
    for (std::uint32_t i = 0; i < node.childCount(); ++i)
    {
        const auto child = node.element (i);
        if (! child.valid)
            break;
        Entry e;
        e.key = std::string (child.key());
        e.keyPosition = { static_cast<std::int32_t> (child.node().keyLine), static_cast<std::int32_t> (child.node().keyColumn), documentId };
        e.value = valueOf (child, documentId, depth + 1);
        tree.insert (std::move (e));
    }
    return tree;
}
} // namespace vantrel::session::config
