#include "core/tuning/ExactNumberText.h"
#include "core/tuning/SettingsCost.h"
#include "core/tuning/SettingsTree.h"
#include "core/tuning/TomlScanner.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace vantrel::session;
using namespace vantrel::session::config;

namespace
{
constexpr std::int32_t documentId = 3;

// Any broken promise stops the run, so libFuzzer keeps the input that broke it.
void require (bool promise)
{
    if (! promise)
        __builtin_trap();
}

// The decimal exponent a valid number is written with, the fraction digits included; clamped
// far outside the window the conversion accepts.
std::int64_t writtenExponent (std::string_view number)
{
    std::int64_t exponent = 0;
    std::size_t i = 0;
    bool fraction = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i)
    {
        if (number[i] == '.')
            fraction = true;
        else if (fraction && number[i] != '-')
            --exponent;
    }
    if (i == number.size())
        return exponent;
    ++i;
    const bool negative = number[i] == '-';
    if (number[i] == '+' || number[i] == '-')
        ++i;
    std::int64_t v = 0;
    for (; i < number.size(); ++i)
        v = std::min<std::int64_t> (v * 10 + (number[i] - '0'), 1000000);
    return exponent + (negative ? -v : v);
}

// The conversion against glibc's strtod, which rounds correctly: the same bits, or a refusal
// where strtod leaves the finite non-zero doubles or the written exponent leaves the window.
void checkNumber (std::string_view text)
{
    const NumberTextScan scan = scanNumberText (text);
    require (scan.end <= text.size() && scan.number.size() <= scan.end);
    require (scan.number.data() + scan.number.size() == text.data() + scan.end);
    const std::optional<double> whole = numberOfText (text);
    if (! scan.valid)
    {
        require (! whole.has_value() && ! numberTextToDouble (scan.number).has_value());
        return;
    }
    require (scan.number.size() <= 1100);
    const std::optional<double> ours = numberTextToDouble (scan.number);
    const std::string copy (scan.number);
    const double theirs = std::strtod (copy.c_str(), nullptr);
    if (ours.has_value())
    {
        require (std::bit_cast<std::uint64_t> (*ours) == std::bit_cast<std::uint64_t> (theirs));
    }
    else
    {
        const std::int64_t e = writtenExponent (scan.number);
        require (std::isinf (theirs) || theirs == 0.0 || e < -1200 || e > 400);
    }
    if (whole.has_value())
        require (scan.end == text.size() && ours.has_value() && std::bit_cast<std::uint64_t> (*whole) == std::bit_cast<std::uint64_t> (*ours));
    else
        require (scan.end != text.size() || ! ours.has_value());
}

// Every string of an accepted settings tree is a candidate number text, as the settings reader
// reads knobs written as strings.
void checkStrings (const Tree& tree);

void checkStringsOf (const Value& v)
{
    if (v.kind == ValueKind::String)
        checkNumber (v.text);
    for (const Value& element : v.array)
        checkStringsOf (element);
    if (v.kind == ValueKind::Table && v.table != nullptr)
        checkStrings (*v.table);
    for (const Tree& t : v.tables)
        checkStrings (t);
}

void checkStrings (const Tree& tree)
{
    for (const Entry& e : tree.entries)
        checkStringsOf (e.value);
}

bool isTreeFault (std::int32_t code)
{
    return code == 23 || (code >= 26 && code <= 29);
}

bool before (const TomlError& a, const TomlError& b)
{
    return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

void checkSettingsTree (std::string_view text, const TomlResult& read)
{
    const TomlResult settings = parseSettingsTree (text, documentId);
    if (! read.ok())
    {
        require (! settings.ok() && settings.error == read.error);
        return;
    }
    if (settings.ok())
    {
        TomlMeasure again;
        measureTable (again, *settings.tree, 0, 0);
        require (! again.failed && again.length <= 1048576 && again.count <= 65536);
        checkStrings (*settings.tree);
        return;
    }
    // Refused by the size check alone: just past the last byte, columns counting characters.
    std::int32_t line = 1;
    std::int32_t column = 1;
    for (const char c : text)
    {
        if (c == '\n')
        {
            ++line;
            column = 1;
        }
        else if ((static_cast<unsigned char> (c) & 0xC0) != 0x80)
        {
            ++column;
        }
    }
    require (settings.error == (TomlError { 1, line, column }));
}

// A fault about an array element as a whole (its kind against the others', or one table too
// many) is found once the element has been read but placed at its start, so a tree fault inside
// that element is found first though it stands later in the text.
bool placedAtItsElement (std::int32_t code)
{
    return code == 22 || code == 29;
}

// The scan walks the reader's grammar: it meets the reader's own faults in the same places and
// misses only those that need a tree, which the reader then finds no later.
void checkScanner (std::string_view text, const TomlResult& read)
{
    const TomlScanCounts scan = TomlScanner::scan (text);
    if (read.ok())
        require (! scan.fault.has_value());
    else if (! scan.fault.has_value())
        require (isTreeFault (read.error.code));
    else
        require (*scan.fault == read.error
                 || (isTreeFault (read.error.code) && (before (read.error, *scan.fault) || placedAtItsElement (scan.fault->code))));

    static constexpr std::array<std::string_view, 4> listedKeys { "defaults", "manual", "target", "target.name" };
    const SettingsCostEstimate estimate = TomlScanner::estimateOf (scan, listedKeys);
    const RequestVerdict verdict = estimateSettingsCost (text);
    require (verdict.status == requestAccepted && verdict.extraMemory == verdict.work);
    require (verdict.extraMemory == estimate.first + estimate.second && estimate.second >= 960);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);
    checkNumber (text);
    const TomlResult read = TomlReader::readDocument (text, documentId);
    checkSettingsTree (text, read);
    checkScanner (text, read);
    return 0;
}
