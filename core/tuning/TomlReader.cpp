/*
 * Turns TOML text into a tree of positioned values, or into one reported fault. The lexer base
 * owns the cursor and the faults; the code here gives it callbacks that build the tree. A header
 * moves `current` to the table it opens, and the key/value lines after it insert there. Faults are
 * not thrown: a step records one and returns an empty result, so callers test `failed()` before
 * using what they got. A table's `definitionState` tells how it came to be and decides what may
 * still extend it.
 */
#include "core/tuning/TomlReader.h"

#include <utility>

namespace vantrel::session::config
{
namespace
{
// Counted over the whole document: every key stored, tables made along a path included, and every
// table in an array. Plain array elements are left out; the lexer caps those per array.
constexpr std::size_t maxEntries = 65536;

// A header may pass through a table of tables (its last element) unless those are inline tables.
Tree* lastHeaderElement (Value& v) noexcept
{
    if (v.kind != ValueKind::TableArray || v.tables.empty() || v.tables.back().definitionState == TableDefinition::inlineTable)
        return nullptr;
    return &v.tables.back();
}

// A value that only a header or a dotted path may reach: giving it a plain value conflicts.
bool isOpenTable (Value& v) noexcept
{
    if (v.kind == ValueKind::Table)
        return v.table->definitionState != TableDefinition::inlineTable;
    return lastHeaderElement (v) != nullptr;
}
} // namespace

bool isUtf8Within (std::string_view text, std::size_t limit) noexcept
{
    if (text.size() > limit)
        return false;
    for (std::size_t i = 0; i < text.size();)
    {
        const int n = utf8SequenceLength (text, i);
        if (n == 0)
            return false;
        i += static_cast<std::size_t> (n);
    }
    return true;
}

TomlResult TomlReader::readDocument (std::string_view text, std::int32_t documentId)
{
    TomlReader reader (text, documentId);
    TomlResult result;
    if (text.size() > maxTextBytes)
    {
        // Refused before anything else is looked at; the position counts the first 1 MiB only.
        result.error = reader.errorOf ({ textTooLong, maxTextBytes, true });
        return result;
    }
    // Has to run first: it pulls `end` back to the first bad byte, and statements are read only up
    // to there. A grammar fault at offset 10 is thus still found, and outranks a bad byte at
    // offset 40.
    reader.checkEncoding();
    reader.lexStatements ([&reader] { reader.readHeader(); }, [&reader] { reader.readKeyValue(); });
    if (const Fault* fault = reader.reportedFault())
        result.error = reader.errorOf (*fault);
    else
        result.tree = std::move (reader.root);
    return result;
}

TomlReader::TomlReader (std::string_view t, std::int32_t id)
    : TomlLexer (t), documentId (id)
{
    root.position = { 1, 1, documentId };
    root.definitionState = TableDefinition::implicit;
    current = &root;
}

Position TomlReader::positionAt (std::size_t offset) noexcept
{
    if (offset < cachedPlace.offset)
        cachedPlace = {};
    cachedPlace.advance (text, offset);
    return { cachedPlace.line, cachedPlace.column, documentId };
}

TomlError TomlReader::errorOf (const Fault& fault) noexcept
{
    const Position p = positionAt (fault.offset);
    return { fault.code, p.line, p.column };
}

void TomlReader::readHeader()
{
    const std::size_t headerOffset = pos;
    const Position headerPosition = positionAt (pos);
    const bool arrayOfTables = openHeader();
    const auto path = readKeyPath (0, false);
    if (failed())
        return;
    closeHeader (arrayOfTables);
    if (failed())
        return;
    openTable (path, arrayOfTables, headerOffset, headerPosition);
}

// Walks every part but the last from the root, making missing tables as implicit. After `[a.b]`,
// table `a` is implicit and `b` is a header table; a later `[a]` may then claim `a`, but a second
// `[a]` is refused as defined twice.
void TomlReader::openTable (const std::vector<KeyPart>& path, bool arrayOfTables, std::size_t headerOffset,
                            Position headerPosition)
{
    Tree* table = &root;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const KeyPart& part = path[i];
        Entry* e = table->entry (part.text);
        if (e == nullptr)
        {
            Tree made;
            made.position = part.position;
            made.definitionState = TableDefinition::implicit;
            if (! insertEntry (*table, part, Value::ofTable (std::move (made))))
                return;
            e = table->entry (part.text);
        }
        Value& v = e->value;
        // Tables made by dotted keys may be passed through here, though not reopened as the last
        // part: after `b.c = 1` at the root, `[b.d]` is accepted and `[b]` is not.
        if (v.kind == ValueKind::Table && v.table->definitionState != TableDefinition::inlineTable)
            table = v.table.get();
        else if (Tree* element = lastHeaderElement (v))
            table = element;
        else
            return fail (kindConflict, part.offset);
    }

    const KeyPart& last = path.back();
    Entry* e = table->entry (last.text);
    if (! arrayOfTables)
    {
        if (e == nullptr)
        {
            Tree made;
            made.position = last.position;
            made.definitionState = TableDefinition::implicit;
            if (! insertEntry (*table, last, Value::ofTable (std::move (made))))
                return;
            e = table->entry (last.text);
        }
        Value& v = e->value;
        if (v.kind != ValueKind::Table || v.table->definitionState == TableDefinition::inlineTable)
            return fail (kindConflict, last.offset);
        if (v.table->definitionState != TableDefinition::implicit)
            return fail (tableDefinedTwice, last.offset);
        v.table->definitionState = TableDefinition::header;
        v.table->position = headerPosition;
        v.position = headerPosition;
        current = v.table.get();
    }
    else
    {
        if (e == nullptr)
        {
            // Starts empty and gets its element below, so the first `[[a]]` uses two entries, one
            // for the key and one for the element, and each later one uses one.
            if (! insertEntry (*table, last, Value::ofTables ({}, headerPosition)))
                return;
            e = table->entry (last.text);
        }
        Value& v = e->value;
        if (v.kind != ValueKind::TableArray
            || (! v.tables.empty() && v.tables.back().definitionState == TableDefinition::inlineTable))
            return fail (kindConflict, last.offset);
        if (v.tables.size() >= maxElements)
            return fail (tooManyElements, headerOffset);
        if (entryCount >= maxEntries)
            return fail (tooManyEntries, headerOffset);
        ++entryCount;
        Tree element;
        element.position = headerPosition;
        element.definitionState = TableDefinition::header;
        v.tables.push_back (std::move (element));
        // Growing the vector may move its elements, so `current` must be set after each push_back
        // and not kept from before.
        current = &v.tables.back();
    }
    // Keys below the header count on from here: under `[a.b.c]` a key may have at most 13 parts,
    // 16 in all.
    currentDepth = path.size();
}

void TomlReader::readKeyValue()
{
    const auto path = readKeyPath (currentDepth, false);
    if (failed() || ! lexEquals (false))
        return;
    Value value = readValue (currentDepth + path.size());
    if (failed())
        return;
    finishStatement();
    if (failed())
        return;
    insertPath (*current, path, std::move (value));
}

// Follows a dotted key from `table`, making missing tables on the way, so `b.c = 1` and `b.d = 2`
// end up in one table `b`. Tables on the way that a header opened or that were written inline are
// refused.
void TomlReader::insertPath (Tree& table, const std::vector<KeyPart>& path, Value value)
{
    Tree* into = &table;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const KeyPart& part = path[i];
        Entry* e = into->entry (part.text);
        if (e == nullptr)
        {
            Tree made;
            made.position = part.position;
            made.definitionState = TableDefinition::dottedKey;
            if (! insertEntry (*into, part, Value::ofTable (std::move (made))))
                return;
            e = into->entry (part.text);
        }
        else if (e->value.kind != ValueKind::Table || e->value.table->definitionState == TableDefinition::inlineTable)
        {
            return fail (kindConflict, part.offset);
        }
        else if (e->value.table->definitionState == TableDefinition::header)
        {
            return fail (tableDefinedTwice, part.offset);
        }
        // An implicit table is claimed too: after `[a.b.c]` and then `[a]` with `b.x = 1`, a later
        // `[a.b]` is refused as defined twice.
        e->value.table->definitionState = TableDefinition::dottedKey;
        into = e->value.table.get();
    }

    const KeyPart& last = path.back();
    // An existing value is never overwritten. Only the code differs: a table or array of tables
    // built by headers or dotted keys gives a kind conflict, while a plain value or an inline
    // table gives a duplicate key.
    if (Entry* e = into->entry (last.text))
        return fail (isOpenTable (e->value) ? kindConflict : duplicateKey, last.offset);
    insertEntry (*into, last, std::move (value));
}

bool TomlReader::insertEntry (Tree& table, const KeyPart& part, Value value)
{
    if (entryCount >= maxEntries)
        return fail (tooManyEntries, part.offset), false;
    ++entryCount;
    if (! table.insert ({ part.text, std::move (value), part.position }))
        return fail (duplicateKey, part.offset), false;
    return true;
}

// Returns at least one part unless a fault is set; callers rely on that when they take
// `path.back()`. `depth` is the number of keys already above this path.
std::vector<TomlReader::KeyPart> TomlReader::readKeyPath (std::size_t depth, bool insideInlineTable)
{
    std::vector<KeyPart> parts;
    for (;;)
    {
        if (! startKeyPart (depth + parts.size(), insideInlineTable))
            return {};
        KeyPart part;
        part.offset = pos;
        part.position = positionAt (pos);
        lexKeyPart (part.text);
        if (failed())
            return {};
        parts.push_back (std::move (part));
        if (! lexDot())
            return parts;
    }
}

Value TomlReader::readValue (std::size_t depth)
{
    if (pos < end && text[pos] == '{')
    {
        Tree table = readInlineTable (depth);
        if (failed())
            return {};
        return Value::ofTable (std::move (table));
    }
    if (pos < end && text[pos] == '[')
        return readArray (depth);
    return readScalar();
}

Tree TomlReader::readInlineTable (std::size_t depth)
{
    Tree table;
    table.inlineTable = true;
    // Closes the table for good: after `a = { b = 1 }` at the root, both `a.c = 2` and `[a.c]` are
    // refused with a kind conflict.
    table.definitionState = TableDefinition::inlineTable;
    table.position = positionAt (pos);
    lexInlineTable ([&] {
        const auto path = readKeyPath (depth, true);
        if (failed() || ! lexEquals (true))
            return;
        Value value = readValue (depth + path.size());
        if (! failed())
            insertPath (table, path, std::move (value));
    });
    if (failed())
        return {};
    return table;
}

Value TomlReader::readArray (std::size_t depth)
{
    const Position position = positionAt (pos);
    std::vector<Value> values;
    std::vector<Tree> tables;
    lexArray ([&] (std::size_t element) {
        if (pos < end && text[pos] == '{')
        {
            Tree table = readInlineTable (depth);
            if (failed())
                return;
            if (! values.empty())
                return fail (arrayMixesKinds, element);
            if (entryCount >= maxEntries)
                return fail (tooManyEntries, element);
            ++entryCount;
            tables.push_back (std::move (table));
        }
        else
        {
            // A nested array ends up here too and is refused as an unsupported value, so `[[1]]`
            // as a value is a fault.
            Value value = readScalar();
            if (failed())
                return;
            // Comparing with the first element is enough, as every element before this one already
            // matched it.
            if (! tables.empty() || (! values.empty() && value.kind != values.front().kind))
                return fail (arrayMixesKinds, element);
            values.push_back (std::move (value));
        }
    });
    if (failed())
        return {};
    if (! tables.empty())
        return Value::ofTables (std::move (tables), position);
    return Value::ofArray (std::move (values), position);
}

Value TomlReader::readScalar()
{
    const Scalar scalar = lexScalar();
    if (scalar.kind == Scalar::Kind::Fault)
        return {};
    const Position position = positionAt (scalar.start);
    if (scalar.kind == Scalar::Kind::String)
    {
        std::string s;
        lexString (false, s);
        if (failed())
            return {};
        return Value::ofString (std::move (s), position);
    }
    if (scalar.kind == Scalar::Kind::Boolean)
        return Value::ofBoolean (scalar.token == "true", position);

    const Number number = lexNumber (scalar.token, scalar.start);
    if (! number.valid)
        return {};
    const std::uint64_t magnitude = number.magnitude;
    // Negated while unsigned, where wrapping is defined: -9223372036854775808 has magnitude 2^63,
    // which an int64_t cannot hold before the sign is applied.
    const std::int64_t signedValue = number.negative ? static_cast<std::int64_t> (0 - magnitude) : static_cast<std::int64_t> (magnitude);
    if (! number.isDecimal)
        return Value::ofInteger (signedValue, position);
    Decimal d;
    d.mantissa = signedValue;
    // Digits are kept as written: `-1.50` gives mantissa -150 and scale 2. The lexer's cap of 9
    // fraction digits keeps the scale within a byte.
    d.scale = static_cast<std::uint8_t> (number.fractionDigits);
    // An integer mantissa has no minus zero, so the sign of `-0.0` is kept apart.
    d.negativeZero = number.negative && magnitude == 0;
    return Value::ofDecimal (d, position);
}
} // namespace vantrel::session::config
