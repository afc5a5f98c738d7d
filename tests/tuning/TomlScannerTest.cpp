/*
 * Checks a scanner that goes through TOML text without building a tree, counts what it meets and
 * turns the counts into a cost estimate of two numbers. TomlScanner::scan gives the counts and, if
 * it had to stop, the fault; estimateOf prices such counts, and estimate does both from the text.
 * The main rule is agreement with TomlReader: for a fault that can be seen without a tree, both
 * must report the same code and place. Faults that need the tree are left to the reader, and the
 * tests keep the two groups in separate lists.
 */
#include "core/tuning/TomlScanner.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace vantrel::session::config;

namespace
{
// Every estimate below is made with this list, so the expected costs hold for these paths.
constexpr std::array<std::string_view, 4> listedKeys { "defaults", "manual", "target", "target.name" };

std::string repeated (std::string_view piece, std::size_t times)
{
    std::string s;
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Texts that the reader refuses for a fault that needs no tree: the scan must stop at the same
// fault, in the same place.
std::vector<std::string> syntaxFaults()
{
    // Size faults are built one step past their bound: a key of 257 bytes, a path of 17 parts, a
    // string of 65537 bytes, an array of 65537 elements.
    return {
        "\xEF\xBB\xBF" "a = @",
        "a = \"\xFF\"",
        "a = 1\x01",
        "a = 1\r",
        "= 1",
        std::string (257, 'k') + " = 1",
        std::string ("\"").append (257, 'k').append ("\" = 1"),
        repeated ("k.", 16) + "k = 1",
        std::string ("[").append (repeated ("k.", 15)).append ("k]\nx = 1"),
        "a 1",
        "a =",
        "a = 'x'",
        "a = [[1]]",
        "a = \"x",
        "a = \"\"\"x\n",
        std::string ("a = \"").append (65537, 'x').append ("\""),
        "a = \"\\q\"",
        "a = \"\"\"x\\  y\"\"\"",
        "a = \"\\u12\"",
        "\"\\uD800\" = 1",
        "a = 1.5e3",
        "a = 01",
        "a = 1__0",
        "a = 9223372036854775808",
        "a = 1.1234567890",
        "a = 900719925474099.3",
        "a = [1 2]",
        "a = [1,",
        "a = [1, 2.5]",
        "a = [1, {y = 1}]",
        "a = [{y = 1}, 2]",
        std::string ("a = [").append (repeated ("1,", 65536)).append ("1]"),
        "[a",
        "[[a]",
        "[a] x",
        "a = 1 2",
        "a = {b = 1",
        "a = {b = 1, }",
        "a = {b = 1 c}",
        "a = {b\n= 1}",
        // Encoding faults against syntax faults: the earlier one wins, the encoding fault at a tie.
        "a = \"abc\x01\"",
        "a = 1\nb = @\n\x01",
        "x = 12\x01",
        "\x01" "a = @",
    };
}

// Texts that only the reader's tree refuses: duplicates, redefinitions and conflicts.
constexpr std::string_view treeFaults[] = {
    "a = 1\na = 2",
    "a.b = 1\n[a]",
    "[a]\n[a]",
    "a = 1\na.b = 2",
    "a = {}\n[a]",
    "a = [{x = 1}]\n[[a]]",
    "x = { a = 1, a.b = 2 }",
};
} // namespace

TEST (TomlScanner, StringHeapFollowsTheGrowthSteps)
{
    // Up to 15 bytes nothing is counted. From 16 to 2047 the figures fit 2n + n/4 + 3 in whole
    // numbers: 20 gives 40 + 5 + 3 = 48. At 2048 another 39 is added, and 39 more at 3072. The
    // largest possible length must come back as itself and not wrap round to a small cost.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        { 0, 0 }, { 15, 0 }, { 16, 39 }, { 20, 48 }, { 100, 228 },
        { 2047, 4096 + 512 }, { 2048, 4650 }, { 3071, 6144 + 768 + 39 }, { 3072, 6146 + 769 + 78 },
        { std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max() },
    };
    for (const auto& [n, bytes] : cases)
        EXPECT_EQ (stringHeap (n), bytes) << n;
}

TEST (TomlScanner, PoolBlocksHoldAPowerOfTwoObjects)
{
    struct Case
    {
        std::uint64_t n, size, blocks;
    };
    // Only full blocks count. Objects of 64 bytes go 64 to a block, so 63 of them give 0 and 64
    // give 1; objects of 160 bytes go 32 to a block, so 64 give 2. In these cases a block's
    // objects take at least 4096 and less than 8192 bytes together.
    const Case cases[] = {
        { 15, 304, 0 }, { 16, 304, 1 }, { 127, 48, 0 }, { 128, 48, 1 }, { 32, 208, 1 }, { 64, 160, 2 },
        { 64, 112, 1 }, { 63, 64, 0 }, { 64, 64, 1 }, { 511, 16, 1 }, { 512, 16, 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (poolBlocks (c.n, c.size), c.blocks) << c.n << " of " << c.size;
}

TEST (TomlScanner, EstimatesByTheCountingRules)
{
    struct Case
    {
        std::string text;
        std::uint64_t first, second;
    };
    // Text read before a fault is paid for, because the reader would have stored it by then. The
    // cut number costs 816 + 2 * stringHeap (17) = 816 + 82 = 898, and the overlong key costs 2 *
    // stringHeap (256) = 2 * 579 = 1158. In x = 1 followed by y = @, the key y is charged in full
    // although its value is bad.
    const Case cases[] = {
        { "", 0, 960 },
        { "x = 1", 816, 1200 },
        { "abcdefghijklmnopqrst = 1", 816 + 2 * 96, 1200 + 2 * 48 },              // a 20-byte key
        { "\"0123456789 123456789\" = 1", 1008, 1304 },                           // quoted: written in 22
        { "abcdefghijklmnop.qrstuvwxyz = 1", 1900, 1808 },                        // a dotted key
        { "[abcdefghijklmnop]", 972, 1442 },                                      // a header's path
        { "k = [1, 2, 3]", 2064, 1392 },
        { "[[t]]\nx = \"0123456789abcdef\"", 2030, 1600 },                        // room for indices
        { "a = [{b = 1}, {c = \"xxxxxxxxxxxxxxxxxxxx\"}]", 3184, 1940 },
        // Faults end the counting; what was read before them stays counted.
        { "= 1", 0, 960 },
        { "x = 1\ny = @", 1632, 1440 },
        { "s = \"0123456789abcdefghij", 912, 1296 },                              // a cut string
        { std::string (300, 'k'), 1158, 960 },                                    // a key cut at 256 bytes
        { "n = 1234567890123456.5", 898, 1200 },                                  // 17 digits read
    };
    for (const Case& c : cases)
        EXPECT_EQ (TomlScanner::estimate (c.text, listedKeys), (SettingsCostEstimate { c.first, c.second })) << c.text;
}

TEST (TomlScanner, CountsNothingOverOneMebibyte)
{
    const TomlScanCounts counts = TomlScanner::scan (std::string (1048577, ' '));
    // The counts are unsigned, so one comparison of their sum with 0 covers them all.
    EXPECT_EQ (counts.bytes + counts.keyParts + counts.pathBytes + counts.stringBytes, 0u);
    ASSERT_TRUE (counts.fault.has_value());
    EXPECT_EQ (counts.fault->code, 0);
    // A text that is too large costs the same as an empty one, since none of it is read.
    EXPECT_EQ (TomlScanner::estimateOf (counts, listedKeys), (SettingsCostEstimate { 0, 960 }));

    // Five bytes and the padding make exactly 1048576, the largest size still scanned. The blanks
    // add nothing: the result is that of x = 1 alone.
    const std::string fits = std::string ("x = 1").append (1048576 - 5, ' ');
    EXPECT_FALSE (TomlScanner::scan (fits).fault.has_value());
    EXPECT_EQ (TomlScanner::estimate (fits, listedKeys), (SettingsCostEstimate { 816, 1200 }));
}

TEST (TomlScanner, StopsAtTheReadersOwnFaults)
{
    for (const std::string& text : syntaxFaults())
    {
        const TomlResult read = TomlReader::readDocument (text, 0);
        const TomlScanCounts scan = TomlScanner::scan (text);
        ASSERT_FALSE (read.ok()) << text.substr (0, 60);
        ASSERT_TRUE (scan.fault.has_value()) << text.substr (0, 60);
        // The error holds no document number, so the 0 passed to the reader plays no part in the
        // comparison.
        EXPECT_EQ (*scan.fault, read.error) << text.substr (0, 60);
    }
}

TEST (TomlScanner, LeavesTheTreeChecksToTheReader)
{
    for (const std::string_view text : treeFaults)
    {
        EXPECT_FALSE (TomlReader::readDocument (text, 0).ok()) << text;
        EXPECT_FALSE (TomlScanner::scan (text).fault.has_value()) << text;
    }
    // Mixes headers, dotted keys, inline tables and a multi-line string, so that a scanner that
    // refuses valid syntax fails here as well.
    const std::string_view valid = "title = \"x\"\n[a.b]\nc = [1, 2]\nd = { e = true, f.g = -0.5 }\n[[t]]\nu = \"\"\"\nz\"\"\"\n";
    ASSERT_TRUE (TomlReader::readDocument (valid, 0).ok());
    EXPECT_FALSE (TomlScanner::scan (valid).fault.has_value());
}

TEST (TomlScanner, CountsOnlyInlineTablesInArraysTowardsTheEntryLimit)
{
    // The reader counts the entries too, and so refuses the key a once its tables are read.
    const std::string text = std::string ("a = [").append (repeated ("{},", 65536)).append ("]\nb = [{}]");
    const TomlScanCounts scan = TomlScanner::scan (text);
    ASSERT_TRUE (scan.fault.has_value());
    EXPECT_EQ (*scan.fault, (TomlError { 29, 2, 6 }));
    EXPECT_EQ (scan.tablesInArrays, 65536u);
    EXPECT_EQ (TomlReader::readDocument (text, 0).error.code, 29);
    EXPECT_EQ (TomlReader::readDocument (text, 0).error.line, 1);
}
