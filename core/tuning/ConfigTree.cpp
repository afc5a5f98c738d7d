/*
 * Builds the values of a document tree and keeps each table searchable through a height-balanced
 * (AVL) tree. Entries stay in insertion order in one vector, and a parallel vector holds the links
 * and height of each entry. Entry number k sits at position k - 1 in both vectors, and 0 means no
 * entry. Inserting appends to both and then relinks from the root, so existing entry numbers never
 * change.
 */
#include "core/tuning/ConfigTree.h"

#include <algorithm>
#include <cstring>

namespace vantrel::session::config
{
Value Value::ofString (std::string s, Position p)
{
    Value v;
    v.kind = ValueKind::String;
    v.text = std::move (s);
    v.position = p;
    return v;
}

Value Value::ofInteger (std::int64_t i, Position p)
{
    Value v;
    v.kind = ValueKind::Integer;
    v.integer = i;
    v.position = p;
    return v;
}

Value Value::ofDecimal (Decimal d, Position p)
{
    Value v;
    v.kind = ValueKind::Decimal;
    v.decimal = d;
    v.position = p;
    return v;
}

Value Value::ofBoolean (bool b, Position p)
{
    Value v;
    v.kind = ValueKind::Boolean;
    v.boolean = b;
    v.position = p;
    return v;
}

Value Value::ofArray (std::vector<Value> values, Position p)
{
    Value v;
    v.kind = ValueKind::Array;
    v.array = std::move (values);
    v.position = p;
    return v;
}

Value Value::ofTable (Tree tree)
{
    Value v;
    v.kind = ValueKind::Table;
    v.position = tree.position;
    v.table = std::make_unique<Tree> (std::move (tree));
    return v;
}

Value Value::ofTables (std::vector<Tree> trees, Position p)
{
    Value v;
    v.kind = ValueKind::TableArray;
    v.tables = std::move (trees);
    v.position = p;
    return v;
}

int Tree::compareKeys (std::string_view a, std::string_view b) noexcept
{
    const auto n = std::min (a.size(), b.size());
    // An empty view may hold a null pointer, which memcmp must not get even for zero bytes, so an
    // empty prefix counts as equal.
    const int c = n == 0 ? 0 : std::memcmp (a.data(), b.data(), n);
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::size_t Tree::find (std::string_view key) const noexcept
{
    std::uint32_t node = root;
    while (node != 0)
    {
        const int c = compareKeys (key, entries[node - 1].key);
        if (c == 0)
            return node;
        node = c < 0 ? index[node - 1].left : index[node - 1].right;
    }
    return 0;
}

const Entry* Tree::entry (std::string_view key) const noexcept
{
    const auto i = find (key);
    return i == 0 ? nullptr : &entries[i - 1];
}

// The pointer leads into the entries vector, so a later insert may invalidate it. Changing the key
// through it would break the search order.
Entry* Tree::entry (std::string_view key) noexcept
{
    const auto i = find (key);
    return i == 0 ? nullptr : &entries[i - 1];
}

std::int32_t Tree::heightOf (std::uint32_t node) const noexcept
{
    return node == 0 ? 0 : index[node - 1].height;
}

void Tree::update (std::uint32_t node) noexcept
{
    auto& n = index[node - 1];
    n.height = 1 + std::max (heightOf (n.left), heightOf (n.right));
}

std::uint32_t Tree::rotateLeft (std::uint32_t node) noexcept
{
    const std::uint32_t pivot = index[node - 1].right;
    index[node - 1].right = index[pivot - 1].left;
    index[pivot - 1].left = node;
    // The old top is now a child of the pivot, so its height must be refreshed first.
    update (node);
    update (pivot);
    return pivot;
}

std::uint32_t Tree::rotateRight (std::uint32_t node) noexcept
{
    const std::uint32_t pivot = index[node - 1].left;
    index[node - 1].left = index[pivot - 1].right;
    index[pivot - 1].right = node;
    update (node);
    update (pivot);
    return pivot;
}

std::uint32_t Tree::balance (std::uint32_t node) noexcept
{
    update (node);
    auto& n = index[node - 1];
    const int skew = heightOf (n.left) - heightOf (n.right);
    if (skew >= 2)
    {
        // A left child that leans right needs its own rotation first, or turning the node would
        // just move the skew to the other side. Inserting c, a, b gives c over a over b: a turns
        // left under b, then c turns right and b ends on top.
        if (heightOf (index[n.left - 1].left) < heightOf (index[n.left - 1].right))
            n.left = rotateLeft (n.left);
        return rotateRight (node);
    }
    if (skew <= -2)
    {
        if (heightOf (index[n.right - 1].right) < heightOf (index[n.right - 1].left))
            n.right = rotateRight (n.right);
        return rotateLeft (node);
    }
    return node;
}

std::uint32_t Tree::insertAt (std::uint32_t node, std::uint32_t added) noexcept
{
    if (node == 0)
        return added;
    if (compareKeys (entries[added - 1].key, entries[node - 1].key) < 0)
        index[node - 1].left = insertAt (index[node - 1].left, added);
    else
        index[node - 1].right = insertAt (index[node - 1].right, added);
    return balance (node);
}

bool Tree::insert (Entry e)
{
    if (find (e.key) != 0)
        return false;
    entries.push_back (std::move (e));
    index.push_back ({});
    // After the push, the size is the new entry's 1-based number. The index node must exist
    // already, because insertAt reads and updates heights on the way back up.
    root = insertAt (root, static_cast<std::uint32_t> (entries.size()));
    return true;
}
} // namespace vantrel::session::config
