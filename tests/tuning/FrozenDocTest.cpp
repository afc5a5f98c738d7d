/*
 * Checks that a document frozen into flat arrays of nodes, sorted indices and text chunks says the
 * same as its TOML text. The round trip reads a file with TomlReader, turns its frozen counterpart
 * into a Tree and compares the two recursively, positions included. Other tests inspect the frozen
 * arrays directly or through NodeRef, some over small arrays built by hand for bad slices, odd
 * numbers and deep nesting. Many expected keys and numbers come from shapes.toml, so that file,
 * its frozen constant and these tests have to change together.
 */
#include "core/tuning/ConfigTree.h"
#include "core/tuning/FrozenDoc.h"
#include "core/tuning/TomlReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

using namespace vantrel::session;
using namespace vantrel::session::config;

namespace vantrel::session::frozen
{
// Constants at namespace scope have internal linkage by default; extern makes these names refer to
// definitions in another translation unit, so names and namespace must match there.
extern const FrozenDoc shapes;
extern const FrozenDoc inline_arrays;
extern const FrozenDoc empty;
} // namespace vantrel::session::frozen

namespace
{
// Binary mode keeps the line endings as stored. A file that cannot be opened gives an empty
// string, which reads as an empty document, so a wrong folder shows up as differing entry counts
// and not as an open error.
std::string readText (const std::string& name)
{
    std::ifstream in (std::string (BRIMVALE_TEST_DOCUMENTS) + "/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Declared ahead because values hold tables and tables hold values, so the two comparisons call
// each other.
void expectSameTree (const Tree& a, const Tree& b, const std::string& path);

void expectSameValue (const Value& a, const Value& b, const std::string& path)
{
    // The kind decides which member is read below, so a mismatch must return before the switch
    // touches a member, such as the table pointer, that b does not hold. The return leaves this
    // call alone; the caller goes on with its next entry.
    ASSERT_EQ (a.kind, b.kind) << path;
    EXPECT_EQ (a.position, b.position) << path;
    switch (a.kind)
    {
        case ValueKind::String: EXPECT_EQ (a.text, b.text) << path; break;
        case ValueKind::Integer: EXPECT_EQ (a.integer, b.integer) << path; break;
        case ValueKind::Decimal:
            // Compared by parts, not as doubles: 1.0 (10 with scale 1) and 1.00 (100 with scale 2)
            // are the same number but must not pass for the same value.
            EXPECT_EQ (a.decimal.mantissa, b.decimal.mantissa) << path;
            EXPECT_EQ (a.decimal.scale, b.decimal.scale) << path;
            EXPECT_EQ (a.decimal.negativeZero, b.decimal.negativeZero) << path;
            break;
        case ValueKind::Boolean: EXPECT_EQ (a.boolean, b.boolean) << path; break;
        case ValueKind::Array:
            // Equal sizes are required before the loop, which indexes b by a's length.
            ASSERT_EQ (a.array.size(), b.array.size()) << path;
            for (size_t i = 0; i < a.array.size(); ++i)
                expectSameValue (a.array[i], b.array[i], path + "[" + std::to_string (i) + "]");
            break;
        case ValueKind::Table: expectSameTree (*a.table, *b.table, path); break;
        case ValueKind::TableArray:
            ASSERT_EQ (a.tables.size(), b.tables.size()) << path;
            for (size_t i = 0; i < a.tables.size(); ++i)
                expectSameTree (a.tables[i], b.tables[i], path + "[" + std::to_string (i) + "]");
            break;
    }
}

void expectSameTree (const Tree& a, const Tree& b, const std::string& path)
{
    EXPECT_EQ (a.inlineTable, b.inlineTable) << path;
    EXPECT_EQ (a.position, b.position) << path;
    ASSERT_EQ (a.entries.size(), b.entries.size()) << path;
    for (size_t i = 0; i < a.entries.size(); ++i)
    {
        const auto& x = a.entries[i];
        const auto& y = b.entries[i];
        EXPECT_EQ (x.key, y.key) << path;
        EXPECT_EQ (x.keyPosition, y.keyPosition) << path << "." << x.key;
        expectSameValue (x.value, y.value, path + "." + x.key);
        // find counts from one, so the entry at index 0 must be found as 1. This also catches a
        // copy whose entries are right but whose lookup index was not built to match them.
        EXPECT_EQ (b.find (x.key), i + 1) << "the copy's index finds " << x.key;
    }
}
} // namespace

TEST (FrozenDoc, RoundTripMatchesTheReader)
{
    const std::pair<const char*, const FrozenDoc*> documents[] = {
        { "shapes.toml", &frozen::shapes },
        { "inline_arrays.toml", &frozen::inline_arrays },
        { "empty.toml", &frozen::empty },
    };
    for (auto [name, doc] : documents)
    {
        // The document id 7 is part of the compared positions, so fromFrozen below has to get the
        // same one.
        const auto read = TomlReader::readDocument (readText (name), 7);
        // Stops before the tree is dereferenced; it ends the whole test, so the documents after a
        // refused one are not compared.
        ASSERT_TRUE (read.tree) << name << ": code " << read.error.code << " at " << read.error.line << ":" << read.error.column;
        const auto copy = Tree::fromFrozen (NodeRef::root (doc), 7, 0);
        expectSameTree (*read.tree, copy, name);
    }
}

// Walks the raw arrays of one frozen document, since code that follows firstChild and childCount
// relies on this order.
TEST (FrozenDoc, LayoutRules)
{
    const FrozenDoc& doc = frozen::shapes;
    const auto& root = doc.nodes[0];
    EXPECT_EQ (root.kind, 5);
    EXPECT_EQ (root.keyLength, 0u);
    EXPECT_EQ (root.valueLine, 1u);
    EXPECT_EQ (root.valueColumn, 1u);
    EXPECT_EQ (root.keyLine, 0u);
    EXPECT_EQ (root.firstChild, 1u);
    EXPECT_EQ (doc.sortedChildren[0], 0u);
    // Breadth-first: the children of each container follow those of the containers before it.
    std::uint32_t expectedFirst = 1 + root.childCount;
    // expectedFirst is the first node not yet claimed by a parent. With three children under the
    // root it starts at 4; if the next container with children has two, they must start at 4 and
    // the one after that at 6. Empty containers are passed over, as they claim no nodes.
    for (std::uint32_t i = 1; i < doc.nodeCount; ++i)
        if (doc.nodes[i].childCount > 0)
        {
            EXPECT_EQ (doc.nodes[i].firstChild, expectedFirst) << i;
            expectedFirst += doc.nodes[i].childCount;
        }
    // Ending exactly at the node count proves that no node is left without a parent and that no
    // child range runs past the array.
    EXPECT_EQ (expectedFirst, doc.nodeCount);
    // Each chunk is zero-terminated and under 60,000 bytes; one string is stored once.
    for (std::uint64_t c = 0; c < doc.chunkCount; ++c)
        EXPECT_LT (std::strlen (doc.chunks[c]), 60000u);
    const auto bands = NodeRef::root (&doc).child ("bands");
    const auto low = bands.child ("low");
    const auto lowEnd = bands.child ("lowEnd").child ("low");
    // Two different tables use the key "low". Equal chunk and offset show that both refer to the
    // same stored bytes, not to two equal copies.
    EXPECT_EQ (low.node().keyChunk, lowEnd.node().keyChunk);
    EXPECT_EQ (low.node().keyOffset, lowEnd.node().keyOffset);
}

TEST (NodeRef, ChildLookups)
{
    const auto root = NodeRef::root (&frozen::shapes);
    const auto bands = root.child ("bands");
    ASSERT_TRUE (bands.valid);
    EXPECT_EQ (bands.child ("air").number(), 7.0) << "stored before airy, found by the index";
    EXPECT_EQ (bands.child ("airy").number(), 8.0);
    // A prefix of a stored key is no match, even though "air" and "airy" both begin with it.
    EXPECT_FALSE (bands.child ("ai").valid);
    EXPECT_EQ (bands.child ("low").number(), 2.0);
    EXPECT_EQ (bands.child ("lowEnd").kind(), 5);
    EXPECT_EQ (bands.child ("lowEnd").child ("low").number(), 1.5);
    EXPECT_FALSE (bands.child ("Air").valid) << "case matters";
    EXPECT_EQ (root.child ("dotted").child ("inner").child ("other").number(), 4.0);
    // An empty name is an ordinary key to look up, not a request for the table itself.
    EXPECT_EQ (root.child ("").text(), "empty key");
    EXPECT_EQ (root.child ("quoted key").text(), "escapes: \t \"q\" \\ \xc3\xa9 \xf0\x9f\x98\x80");

    // Only tables are searched; a child of an invalid reference is invalid.
    EXPECT_FALSE (NodeRef {}.child ("bands").valid);
    EXPECT_FALSE (root.child ("title").child ("x").valid);
    EXPECT_FALSE (root.child ("count").child ("x").valid);
    EXPECT_FALSE (root.child ("list").child ("x").valid);
    // marks is an array whose elements are tables; the search does not step into them, so an
    // element must be chosen first, as the last line of this test does.
    EXPECT_FALSE (root.child ("marks").child ("at").valid);
    EXPECT_FALSE (root.child ("empty").child ("x").valid);
    EXPECT_FALSE (NodeRef::root (&frozen::empty).child ("x").valid) << "empty table";
    // Elements count from zero: the list has three, so 2 is the last valid index and 3 gives an
    // invalid reference instead of a read past the end.
    EXPECT_EQ (root.child ("list").element (2).number(), 3.0);
    EXPECT_FALSE (root.child ("list").element (3).valid);
    EXPECT_EQ (root.child ("marks").element (1).child ("label").text(), "second");
}

// A table with one integer child whose key points at chunk 9 of a document with a single chunk.
// The key must read as empty instead of reaching outside the chunk array.
TEST (NodeRef, OutOfRangeSlicesReadEmpty)
{
    FrozenNode nodes[2] = {};
    nodes[0].kind = 5;
    nodes[0].firstChild = 1;
    nodes[0].childCount = 1;
    nodes[1].kind = 1;
    nodes[1].value = 5;
    nodes[1].keyChunk = 9; // beyond the one chunk
    nodes[1].keyLength = 3;
    const std::uint32_t sorted[2] = { 0, 1 };
    const char* const chunks[1] = { "abc" };
    const FrozenDoc doc { nodes, sorted, 2, chunks, 1 };
    const auto root = NodeRef::root (&doc);
    EXPECT_EQ (root.element (0).key(), "");
    // The lookup sees the same empty key that key() returns, so the child is found under "" and
    // not under "abc", although chunk 0 holds that text.
    EXPECT_EQ (root.child ("").number(), 5.0);
    EXPECT_FALSE (root.child ("abc").valid);
}

TEST (NodeRef, NumberOrNaNNeverStops)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Kind 2 is a decimal, worth value / 10^scale: -3 with scale 1 is -0.3. Scales 0 and 10 give
    // NaN, as does a negative-zero mark on a value other than 0. 9007199254740992 is 2^53, the end
    // of the range in which a double holds every integer exactly; one more gives NaN.
    const struct
    {
        std::uint8_t kind;
        std::int64_t value;
        std::uint8_t scale;
        std::uint8_t negativeZero;
        double expected;
    } cases[] = {
        { 2, -3, 1, 0, -0.3 },
        { 2, 10, 1, 0, 1.0 },
        { 2, 0, 1, 1, -0.0 },
        { 2, 5, 1, 1, nan },
        { 2, 9007199254740993, 1, 0, nan },
        { 2, 9007199254740992, 3, 0, 9007199254740.992 },
        { 2, 5, 0, 0, nan },
        { 2, 5, 10, 0, nan },
        { 1, 12, 0, 0, 12.0 },
        { 1, -7, 0, 0, -7.0 },
        { 0, 1, 0, 0, nan }, // a string
        { 3, 1, 0, 0, nan }, // a boolean
        { 4, 0, 0, 0, nan }, // an array
        { 5, 0, 0, 0, nan }, // a table
    };
    for (const auto& c : cases)
    {
        FrozenNode node {};
        node.kind = c.kind;
        node.value = c.value;
        node.scale = c.scale;
        node.negativeZero = c.negativeZero;
        const std::uint32_t sorted[1] = { 0 };
        // The single node is the whole document and its own root, whatever its kind. It has no key
        // or text to read, so there are no chunks.
        const FrozenDoc doc { &node, sorted, 1, nullptr, 0 };
        const double got = NodeRef::root (&doc).numberOrNaN();
        // NaN is unequal to itself, so EXPECT_EQ could never pass for these rows.
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (got)) << int (c.kind) << " " << c.value << "/" << int (c.scale);
        else
        {
            EXPECT_EQ (got, c.expected) << int (c.kind) << " " << c.value << "/" << int (c.scale);
            // -0.0 and 0.0 compare equal, so the sign bit is the one check that tells them apart.
            EXPECT_EQ (std::signbit (got), std::signbit (c.expected));
        }
    }
    EXPECT_TRUE (std::isnan (NodeRef {}.numberOrNaN()));
    const auto root = NodeRef::root (&frozen::shapes);
    EXPECT_TRUE (std::isnan (root.child ("missing").numberOrNaN()));
    EXPECT_EQ (root.child ("ratio").numberOrNaN(), 0.625);
    EXPECT_EQ (root.child ("count").numberOrNaN(), 42.0);
    EXPECT_TRUE (std::signbit (root.child ("minusZero").numberOrNaN()));
    EXPECT_TRUE (std::isnan (root.child ("title").numberOrNaN()));
}

// The same limits as for frozen nodes, here on Decimal itself, with two more rows at the edges:
// scale 9 is still accepted, and the mantissa limit holds for negative numbers too.
TEST (Decimal, ToDoubleTable)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        std::int64_t mantissa;
        std::uint8_t scale;
        bool negativeZero;
        double expected;
    } cases[] = {
        { 6, 1, false, 0.6 },
        { -250, 1, false, -25.0 },
        { 0, 1, true, -0.0 },
        { 5, 1, true, nan },
        { 5, 0, false, nan },
        { 5, 10, false, nan },
        { 9007199254740992, 3, false, 9007199254740.992 },
        { 9007199254740993, 3, false, nan },
        { -9007199254740992, 9, false, -9007199.254740992 },
    };
    for (const auto& c : cases)
    {
        const Decimal d { c.mantissa, c.scale, c.negativeZero };
        const double got = d.toDouble();
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (got)) << c.mantissa << "/" << int (c.scale);
        else
        {
            EXPECT_EQ (got, c.expected) << c.mantissa << "/" << int (c.scale);
            EXPECT_EQ (std::signbit (got), std::signbit (c.expected));
        }
    }
}

TEST (NodeRef, FrozenTableTooDeepComesOutEmpty)
{
    // Seventeen nested tables, each holding the next under the key "t".
    FrozenNode nodes[18] = {};
    std::uint32_t sorted[18] = {};
    // Node i holds node i + 1 as its one child. The key chunk and offset stay zero, so with length
    // 1 each child's key is the "t" of chunk 0.
    for (std::uint32_t i = 0; i < 17; ++i)
    {
        nodes[i].kind = 5;
        nodes[i].firstChild = i + 1;
        nodes[i].childCount = 1;
        sorted[i + 1] = i + 1;
        nodes[i + 1].keyLength = 1;
    }
    // The seventeenth table is not empty in the frozen form: it holds this integer, which the copy
    // has to drop.
    nodes[17].kind = 1;
    const char* const chunks[1] = { "t" };
    const FrozenDoc doc { nodes, sorted, 18, chunks, 1 };
    const auto tree = Tree::fromFrozen (NodeRef::root (&doc), 1, 0);
    const Tree* t = &tree;
    int levels = 0;
    // The loop stops at an empty table or at an entry that is no table, so the pointer is not
    // followed for other kinds.
    while (! t->entries.empty() && t->entries[0].value.kind == ValueKind::Table)
    {
        t = t->entries[0].value.table.get();
        ++levels;
    }
    // Sixteen steps down from the first table reach the seventeenth, so that one exists in the
    // copy. Had the integer been copied, the count would be 16 as well; the check for no entries
    // is what tells the two outcomes apart.
    EXPECT_EQ (levels, 16);
    EXPECT_TRUE (t->entries.empty());
}

// number() ends the process for the missing key and the text for which numberOrNaN() gives NaN, so
// callers that cannot rule these out need the latter.
TEST (TuningTrapDeathTest, BrokenBuildsStopTheProgram)
{
    // The threadsafe style starts the test program anew for each death check instead of going on
    // in a bare fork, which matters once other threads may be running.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto root = NodeRef::root (&frozen::shapes);
    EXPECT_DEATH ((void) root.child ("missing").number(), "");
    EXPECT_DEATH ((void) root.child ("title").number(), "") << "a text is not a number";
    EXPECT_EQ (root.child ("count").number(), 42.0);
}
