#pragma once

#include "core/tuning/Binder.h"
#include "core/tuning/ConfigProblem.h"
#include "core/tuning/sections/TuningBinder.h"
#include "core/tuning/TomlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Helpers of the tuning section tests: a tuning text of the sections that have binders, at their
// built-in values, edited key by key, bound, and its problems written as short texts.
namespace vantrel::session::config::tuningtest
{
/** One table of a small TOML text: its header (empty for the root) and its lines in order. */
struct TomlTable
{
    std::string header;
    std::vector<std::pair<std::string, std::string>> lines;
};

/** One change to a text: a key's value set (added when absent), or the key removed; an empty key
    without a value removes the whole table. */
struct Edit
{
    std::string table;
    std::string key;
    std::optional<std::string> value;
};

/** The root and the bound sections, every value as the built-in tuning holds it. */
inline std::vector<TomlTable> builtinSections()
{
    const std::pair<std::string, std::string> knob[] {
        { "band", "" }, { "domain", "[-6, 6]" }, { "normal", "[-1.5, 1.5]" }, { "hard", "[-3, 3]" }, { "step", "0" },
    };
    auto knobTable = [&knob] (std::string header, int band) {
        TomlTable t { std::move (header), { std::begin (knob), std::end (knob) } };
        t.lines[0].second = std::to_string (band);
        return t;
    };
    TomlTable mud = knobTable ("bands.mud", 4);
    mud.lines[1].second = "[-6, 0]";
    mud.lines[2].second = "[-1.5, 0.0]";
    mud.lines[3].second = "[-3, 0]";
    return {
        { "", { { "defaults", "\"2026-10\"" } } },
        { "hpf",
          { { "frequencyDomain", "\"sourceNyquist\"" }, { "slopeDomain", "[6, 96]" }, { "slopeMultiple", "6" }, { "hzStep", "0" },
            { "band", "0" }, { "hzMin", "15" }, { "hzMax", "80" }, { "machineTopHz", "50" }, { "slopes", "[12, 24, 48]" },
            { "slopesNormal", "[12, 24]" }, { "slopeDefault", "24" }, { "note", "{ soundingAtLeastS = 3 }" },
            { "comfort", "{ lowHz = 30, highHz = 42, warningLowHz = 26, warningHighHz = 50 }" }, { "curveTopDb", "0" },
            { "curveBottomDb", "-36" }, { "curveStepDb", "6" }, { "curveHeadroomDb", "3" },
            { "marks", "[{ key = \"kick\", hz = 50 }, { key = \"bass4\", hz = 41.2 }, { key = \"bass5\", hz = 30.87 }, "
                       "{ key = \"piano\", hz = 27.5 }, { key = \"guitar\", hz = 82.41 }, { key = \"speech\", hz = 70 }]" } } },
        { "monoBass",
          { { "frequencyDomain", "[60, 300]" }, { "lowWidthDomain", "[0, 1]" }, { "lowWidth", "0" }, { "lowWidthRange", "[0, 1]" },
            { "lowWidthStep", "0.05" }, { "frequencyRange", "[60, 300]" }, { "frequencyStep", "0" },
            { "comfort", "{ lowHz = 100, highHz = 180, warningLowHz = 75, warningHighHz = 250 }" },
            { "loss", "{ warnFromDb = 1, offAboveDb = 3, soundingWithinDb = 20, soundingAtLeastS = 3 }" } } },
        { "monoBass.zones", { { "club", "{ fromHz = 80, toHz = 120 }" }, { "vinyl", "{ fromHz = 120, toHz = 200 }" } } },
        { "saturation",
          { { "driveDomain", "[0, 12]" }, { "mixDomain", "[0, 1]" }, { "shape", "\"tape\"" }, { "driveDb", "0" }, { "whenTicked", "6" },
            { "steerDriveMaxDb", "12" }, { "driveRange", "[0, 12]" }, { "driveStep", "0" },
            { "driveComfort", "{ low = 0, high = 1.5, warningLow = 0, warningHigh = 8 }" }, { "bias", "0.2" }, { "mix", "1" },
            { "mixRange", "[0, 1]" }, { "mixStep", "0.05" }, { "autoComp", "0" }, { "dcBlockHz", "10" }, { "cut", "{ loudShare = 0.05 }" } } },
        knobTable ("tilt", 1),
        knobTable ("low", 2),
        knobTable ("bands.body", 3),
        mud,
        knobTable ("bands.forward", 5),
        knobTable ("bands.brightness", 6),
        knobTable ("bands.air", 7),
        { "eq", { { "curve", "{ warnDb = 2, scaleDb = 3, fieldDb = 4 }" } } },
        { "chain", { { "internalBlock", "256" }, { "oversampleFactor", "4" }, { "tapsPerPhase", "64" } } },
        { "stages",
          { { "eq", "true" }, { "monoBass", "false" }, { "compressor", "true" }, { "clipper", "false" }, { "limiter", "true" }, { "dither", "true" } } },
        { "dither",
          { { "onUpToBits", "16" }, { "shaping", "\"weighted\"" }, { "shapingUpToBits", "16" }, { "seed", "\"853c49e6748fea9b\"" },
            { "autoBlank", "true" }, { "autoBlankSamples", "4096" } } },
        { "masteredDelivery", { { "loudAboveLufs", "-14" }, { "loudCeilingDbTp", "-2" }, { "regularCeilingDbTp", "-1" } } },
        { "deEsser",
          { { "offered", "false" }, { "automatic", "false" }, { "manualDepthDb", "-6" }, { "band", "8" }, { "q", "1.5" }, { "atk", "0.5" },
            { "rel", "0.5" }, { "offsetDb", "6" }, { "ratioSlope", "0.75" }, { "minDepthDb", "2" }, { "maxDepthDb", "6" },
            { "confidenceAbove", "0.5" }, { "minDeltaLufs", "-0.25" }, { "maxDeltaLufs", "0" }, { "centreStepHz", "100" },
            { "widthStepOct", "0.1" }, { "depthStepDb", "0.5" }, { "centreHz", "[3000, 12000]" }, { "widthOct", "[0.5, 2.0]" },
            { "depthDb", "[-10, 0]" }, { "witnessQuantiles", "[0.5, 0.9]" } } },
    };
}

/** The text of tables with the edits made; a table that is not there is added at the end. */
inline std::string textOf (std::vector<TomlTable> tables, const std::vector<Edit>& edits = {})
{
    for (const Edit& edit : edits)
    {
        auto table = std::find_if (tables.begin(), tables.end(), [&edit] (const TomlTable& t) { return t.header == edit.table; });
        if (edit.key.empty() && ! edit.value)
        {
            if (table != tables.end())
                tables.erase (table);
            continue;
        }
        if (table == tables.end())
            table = tables.insert (tables.end(), TomlTable { edit.table, {} });
        auto line = std::find_if (table->lines.begin(), table->lines.end(), [&edit] (const auto& l) { return l.first == edit.key; });
        if (! edit.value)
        {
            if (line != table->lines.end())
                table->lines.erase (line);
        }
        else if (line != table->lines.end())
            line->second = *edit.value;
        else
            table->lines.emplace_back (edit.key, *edit.value);
    }
    std::string text;
    for (const TomlTable& table : tables)
    {
        if (! table.header.empty())
            text += "[" + table.header + "]\n";
        for (const auto& [key, value] : table.lines)
            text += key + " = " + value + "\n";
    }
    return text;
}

/** The built-in sections' text with the edits made. */
inline std::string builtinText (const std::vector<Edit>& edits = {})
{
    return textOf (builtinSections(), edits);
}

/** A tuning text bound as the loader binds it: bindTuning over the root, then the root finished. */
struct Bound
{
    bool read = false;
    TuningSections tuning;
    std::vector<BinderProblem> problems;
};

inline Bound bindText (std::string_view text)
{
    Bound bound;
    auto result = TomlReader::readDocument (text, 2);
    if (! result.ok())
    {
        ADD_FAILURE() << "TOML error " << result.error.code << " at " << result.error.line << ":" << result.error.column << " in\n" << text;
        return bound;
    }
    bound.read = true;
    Binder root (*result.tree, bound.problems, "");
    bindTuning (bound.problems, root, bound.tuning, nullptr);
    root.finish();
    // The text holds only the sections of these tests; that the others are absent is not what
    // they check.
    std::vector<std::string> own;
    for (const TomlTable& table : builtinSections())
        own.push_back (table.header.empty() ? std::string ("defaults") : table.header.substr (0, table.header.find ('.')));
    std::erase_if (bound.problems, [&own] (const BinderProblem& p) {
        return p.kind == BinderProblemKind::Missing && p.path.find ('.') == std::string::npos
            && std::find (own.begin(), own.end(), p.path) == own.end();
    });
    return bound;
}

/** A problem as the case tables write it: its public name, a space, its path. */
inline std::string describe (const BinderProblem& problem)
{
    return std::string (problemName (publicKindOf (problem.kind), static_cast<RefusalReason> (problem.reason))) + " " + problem.path;
}

inline std::vector<std::string> describe (const std::vector<BinderProblem>& problems)
{
    std::vector<std::string> texts;
    for (const BinderProblem& p : problems)
        texts.push_back (describe (p));
    return texts;
}

/** One case of a table: edits to the built-in sections and the problems they must give, in order. */
struct Case
{
    const char* name;
    std::vector<Edit> edits;
    std::vector<std::string> expected;
};

/** Binds every case and checks its problems. */
inline void expectCases (const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        const Bound bound = bindText (builtinText (c.edits));
        EXPECT_EQ (describe (bound.problems), c.expected) << c.name;
    }
}

/** Line and column of the first occurrence of needle in an ASCII text; 0 and 0 when absent. */
inline Position positionOf (std::string_view text, std::string_view needle, std::int32_t document = 2)
{
    const std::size_t at = text.find (needle);
    if (at == std::string_view::npos)
        return { 0, 0, document };
    const std::size_t lineStart = text.rfind ('\n', at);
    const auto line = static_cast<std::int32_t> (std::count (text.begin(), text.begin() + static_cast<std::ptrdiff_t> (at), '\n')) + 1;
    const auto column = static_cast<std::int32_t> (lineStart == std::string_view::npos ? at + 1 : at - lineStart);
    return { line, column, document };
}
} // namespace vantrel::session::config::tuningtest
