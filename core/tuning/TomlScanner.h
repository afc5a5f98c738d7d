#pragma once

#include "core/tuning/TomlKeyLength.h"
#include "core/tuning/TomlReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vantrel::session::config
{
/** What one scan of a TOML text counted of the allocations that reading and binding it would
    make. Every counter saturates at 2^64 - 1. */
struct TomlScanCounts
{
    std::uint64_t bytes = 0;           ///< the main byte estimate
    std::uint64_t stringBytes = 0;     ///< heap bytes of string values, and 32 per array value
    std::uint64_t keyParts = 0;        ///< key parts read
    std::uint64_t pathBytes = 0;       ///< heap bytes of the dotted path texts that binding builds
    std::uint64_t arrayValues = 0;     ///< scalar elements of arrays
    std::uint64_t tableElements = 0;   ///< [[ ]] elements and inline tables in arrays
    std::uint64_t pathLength = 0;      ///< length of the dotted path being read when the scan ended
    std::uint64_t tablesInArrays = 0;  ///< inline tables in arrays
    bool tableArraysSeen = false;      ///< a [[ ]] header or an inline table in an array was met

    /** The first fault the scan met, placed as the reader places its errors. Faults that need a
        tree (duplicate keys, redefinitions, conflicts, the entry and [[ ]] element limits) are
        never found; a text the reader refuses for another reason gives the same fault here. */
    std::optional<TomlError> fault;
};

/** The two partial sums of a settings document's memory estimate. */
struct SettingsCostEstimate
{
    std::uint64_t first = 0;   ///< the tree: keys, values and their pool blocks
    std::uint64_t second = 0;  ///< binding: path texts, string values and the listed keys

    bool operator== (const SettingsCostEstimate&) const = default;
};

/** Heap bytes of a text of n bytes: 0 up to 15 (held in place); beyond that twice the bytes with
    their terminator, a quarter more, and 39 for each growth step of 2048, 3072, 4608, ... that
    n reaches. Saturates at 2^64 - 1. */
std::uint64_t stringHeap (std::uint64_t n) noexcept;

/** Whole pool blocks that n objects of `size` bytes fill, a block holding the smallest power of
    two of them that reaches 4096 bytes. */
std::uint64_t poolBlocks (std::uint64_t n, std::uint64_t size) noexcept;

/** A second pass over the grammar of `TomlReader` that builds no tree: it walks a text with the
    reader's own lexing steps and limits, stops where the reader would stop, and only counts what
    the reader and the settings binder would allocate. It allocates nothing itself. */
class TomlScanner : private detail::TomlLexer
{
public:
    /** Scans a whole text. A text over 1,048,576 bytes is not scanned: all counters stay 0. */
    static TomlScanCounts scan (std::string_view text) noexcept;

    /** The two partial sums of the estimate for a text; the listed keys are the keys that the
        settings reader looks up whether or not the text holds them. */
    static SettingsCostEstimate estimate (std::string_view text, std::span<const std::string_view> listedKeys) noexcept;

    /** The partial sums for counts already made. */
    static SettingsCostEstimate estimateOf (const TomlScanCounts& counts, std::span<const std::string_view> listedKeys) noexcept;

private:
    // A scalar's kind as far as arrays care: a value of another kind than the first is refused.
    enum class ScalarKind : std::uint8_t { String, Integer, Decimal, Boolean };

    explicit TomlScanner (std::string_view text) noexcept;

    void scanHeader() noexcept;
    void scanKeyValue() noexcept;
    std::size_t scanKeyPath (std::size_t depth, bool insideInlineTable, bool header) noexcept;
    void countKeyPart (const TomlKeyLength& part, std::size_t index, std::size_t depth, bool pathTerm) noexcept;
    void scanValue (std::size_t depth) noexcept;
    void scanInlineTable (std::size_t depth) noexcept;
    void scanArray (std::size_t depth) noexcept;
    ScalarKind scanScalar() noexcept;

    TomlError errorOf (const Fault& fault) const noexcept;
    TomlScanCounts finish() const noexcept;

    void add (std::uint64_t& counter, std::uint64_t amount) noexcept;

    std::size_t currentDepth = 0;
    TomlScanCounts counts;
};
} // namespace vantrel::session::config
