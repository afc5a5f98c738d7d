#include "tools/freeze/FrozenWriter.h"

#include "core/tuning/FrozenDoc.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

namespace vantrel::freeze
{
using namespace vantrel::session;
using namespace vantrel::session::config;

namespace
{
// A chunk stays under 60,000 bytes and no slice crosses one.
constexpr std::size_t chunkLimit = 60000;

struct Slice
{
    std::uint32_t chunk = 0, offset = 0, length = 0;
};

struct Pool
{
    std::vector<std::string> chunks { std::string() };
    std::map<std::string, Slice, std::less<>> interned;

    bool intern (std::string_view s, Slice& slice)
    {
        if (s.empty())
        {
            slice = {};
            return true;
        }
        if (auto it = interned.find (s); it != interned.end())
        {
            slice = it->second;
            return true;
        }
        if (s.size() >= chunkLimit)
            return false;
        if (chunks.back().size() + s.size() >= chunkLimit)
            chunks.emplace_back();
        slice = { static_cast<std::uint32_t> (chunks.size() - 1), static_cast<std::uint32_t> (chunks.back().size()),
                  static_cast<std::uint32_t> (s.size()) };
        chunks.back() += s;
        interned.emplace (std::string (s), slice);
        return true;
    }
};

/** What a node's children come from: a table's entries, an array's values or a table array. */
struct Pending
{
    std::uint32_t node;
    const Tree* table = nullptr;
    const Value* value = nullptr;
};

FrozenNode blankNode()
{
    FrozenNode n {};
    return n;
}

void emitBytes (std::ostringstream& out, std::string_view bytes)
{
    out << '"';
    int column = 0;
    for (unsigned char c : bytes)
    {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?')
            out << static_cast<char> (c);
        else
        {
            static const char digits[] = "01234567";
            out << '\\' << digits[(c >> 6) & 7] << digits[(c >> 3) & 7] << digits[c & 7];
        }
        if (++column == 120)
        {
            out << "\"\n    \"";
            column = 0;
        }
    }
    out << '"';
}
} // namespace

bool writeFrozenSource (const Tree& root, const std::string& symbol, const std::string& sourceName, std::string& text, std::string& error)
{
    Pool pool;
    std::vector<FrozenNode> nodes;
    std::vector<bool> isTable;

    FrozenNode top = blankNode();
    top.kind = static_cast<std::uint8_t> (ValueKind::Table);
    top.inlineTable = root.inlineTable ? 1 : 0;
    top.valueLine = 1;
    top.valueColumn = 1;
    nodes.push_back (top);
    isTable.push_back (true);

    auto fill = [&] (FrozenNode& n, const Value& v) -> bool {
        n.kind = static_cast<std::uint8_t> (v.kind);
        n.valueLine = static_cast<std::uint32_t> (v.position.line);
        n.valueColumn = static_cast<std::uint32_t> (v.position.column);
        switch (v.kind)
        {
            case ValueKind::String:
            {
                Slice s;
                if (! pool.intern (v.text, s))
                    return false;
                n.stringChunk = s.chunk;
                n.stringOffset = s.offset;
                n.stringLength = s.length;
                break;
            }
            case ValueKind::Integer: n.value = v.integer; break;
            case ValueKind::Decimal:
                n.value = v.decimal.mantissa;
                n.scale = v.decimal.scale;
                n.negativeZero = v.decimal.negativeZero ? 1 : 0;
                break;
            case ValueKind::Boolean: n.value = v.boolean ? 1 : 0; break;
            case ValueKind::Table: n.inlineTable = v.table->inlineTable ? 1 : 0; break;
            default: break;
        }
        return true;
    };

    std::deque<Pending> queue { Pending { 0, &root, nullptr } };
    while (! queue.empty())
    {
        const Pending p = queue.front();
        queue.pop_front();
        const auto first = static_cast<std::uint32_t> (nodes.size());
        std::uint32_t count = 0;

        auto addChild = [&] (const Value& v, std::string_view key, Position keyPosition) -> bool {
            FrozenNode n = blankNode();
            if (! fill (n, v))
                return false;
            Slice k;
            if (! pool.intern (key, k))
                return false;
            n.keyChunk = k.chunk;
            n.keyOffset = k.offset;
            n.keyLength = k.length;
            n.keyLine = static_cast<std::uint32_t> (keyPosition.line);
            n.keyColumn = static_cast<std::uint32_t> (keyPosition.column);
            const auto index = static_cast<std::uint32_t> (nodes.size());
            nodes.push_back (n);
            isTable.push_back (v.kind == ValueKind::Table);
            if (v.kind == ValueKind::Table)
                queue.push_back ({ index, v.table.get(), nullptr });
            else if (v.kind == ValueKind::Array || v.kind == ValueKind::TableArray)
                queue.push_back ({ index, nullptr, &v });
            ++count;
            return true;
        };
        auto addTable = [&] (const Tree& t) {
            FrozenNode n = blankNode();
            n.kind = static_cast<std::uint8_t> (ValueKind::Table);
            n.inlineTable = t.inlineTable ? 1 : 0;
            n.valueLine = static_cast<std::uint32_t> (t.position.line);
            n.valueColumn = static_cast<std::uint32_t> (t.position.column);
            const auto index = static_cast<std::uint32_t> (nodes.size());
            nodes.push_back (n);
            isTable.push_back (true);
            queue.push_back ({ index, &t, nullptr });
            ++count;
        };

        bool ok = true;
        if (p.table != nullptr)
            for (const auto& e : p.table->entries)
                ok = ok && addChild (e.value, e.key, e.keyPosition);
        else if (p.value->kind == ValueKind::Array)
            for (const auto& v : p.value->array)
                ok = ok && addChild (v, {}, {});
        else
            for (const auto& t : p.value->tables)
                addTable (t);
        if (! ok)
        {
            error = "a string of " + sourceName + " is too long for one pool chunk";
            return false;
        }
        nodes[p.node].firstChild = count > 0 ? first : 0;
        nodes[p.node].childCount = count;
    }

    // The sorted-child index: a table's children by key, an array's in element order.
    std::vector<std::uint32_t> sorted (nodes.size(), 0);
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        const auto& n = nodes[i];
        if (n.childCount == 0)
            continue;
        std::vector<std::uint32_t> children (n.childCount);
        for (std::uint32_t c = 0; c < n.childCount; ++c)
            children[c] = n.firstChild + c;
        if (isTable[i])
            std::stable_sort (children.begin(), children.end(), [&] (std::uint32_t a, std::uint32_t b) {
                auto keyOf = [&] (std::uint32_t x) {
                    const auto& k = nodes[x];
                    return std::string_view (pool.chunks[k.keyChunk]).substr (k.keyOffset, k.keyLength);
                };
                return Tree::compareKeys (keyOf (a), keyOf (b)) < 0;
            });
        std::copy (children.begin(), children.end(), sorted.begin() + n.firstChild);
    }

    std::ostringstream out;
    out << "// Generated at build time from " << sourceName << "; do not edit.\n"
        << "#include \"core/tuning/FrozenDoc.h\"\n\nnamespace\n{\nusing vantrel::session::FrozenNode;\n\n"
        << "const FrozenNode nodes[" << nodes.size() << "] = {\n";
    // The most negative integer has no literal of its own: it is written as an expression.
    auto literal = [] (std::int64_t v) {
        return v == std::numeric_limits<std::int64_t>::min() ? std::string ("(-9223372036854775807LL - 1)") : std::to_string (v) + "LL";
    };
    for (const auto& n : nodes)
        out << "    { " << int (n.kind) << ", " << int (n.inlineTable) << ", " << int (n.scale) << ", " << int (n.negativeZero)
            << ", 0, " << literal (n.value) << ", " << n.keyChunk << ", " << n.keyOffset << ", " << n.keyLength << ", " << n.stringChunk
            << ", " << n.stringOffset << ", " << n.stringLength << ", " << n.firstChild << ", " << n.childCount << ", "
            << n.valueLine << ", " << n.valueColumn << ", " << n.keyLine << ", " << n.keyColumn << " },\n";
    out << "};\n\nconst std::uint32_t sortedChildren[" << sorted.size() << "] = {";
    for (std::size_t i = 0; i < sorted.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << sorted[i] << ",";
    out << "\n};\n\n";
    for (std::size_t c = 0; c < pool.chunks.size(); ++c)
    {
        out << "const char chunk" << c << "[] =\n    ";
        emitBytes (out, pool.chunks[c]);
        out << ";\n";
    }
    out << "\nconst char* const chunks[" << pool.chunks.size() << "] = {";
    for (std::size_t c = 0; c < pool.chunks.size(); ++c)
        out << " chunk" << c << ",";
    out << " };\n} // namespace\n\nnamespace vantrel::session::frozen\n{\nextern const FrozenDoc " << symbol << ";\n"
        << "const FrozenDoc " << symbol << " = { nodes, sortedChildren, " << nodes.size() << ", chunks, " << pool.chunks.size()
        << " };\n} // namespace vantrel::session::frozen\n";
    text = out.str();
    return true;
}
} // namespace vantrel::freeze
