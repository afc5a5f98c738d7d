#include "ShellRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The build holds each folder's target to its own headers and those of what it links: sources
// planted beside the tree, compiled with a target's real compiler and include paths (the build
// writes them, one argument a line, into BRIMVALE_INCLUDE_PATHS/<target>.txt), find exactly the
// headers the layers allow.
namespace
{
enum class Form
{
    quoted,
    angled,
    throughMacro,
};

struct PlantedInclude
{
    const char* name;
    const char* target;
    const char* folder; // the first header of this folder, by name, is included
    Form form;
    bool compiles;
};

void PrintTo (const PlantedInclude& planted, std::ostream* out)
{
    *out << planted.name;
}

const PlantedInclude plantedIncludes[] {
    { "OwnHeaderQuoted", "core_measure", "core/measure", Form::quoted, true },
    { "DownwardQuoted", "core_measure", "core/numeric", Form::quoted, true },
    { "DownwardInAngleBrackets", "core_measure", "core/numeric", Form::angled, true },
    { "UpwardInAngleBrackets", "core_measure", "cli", Form::angled, false },
    { "UpwardThroughAMacro", "core_measure", "cli", Form::throughMacro, false },
    { "UpwardQuoted", "core_measure", "core/session", Form::quoted, false },
    // core/measure/steps lies inside core/measure but is a library above it.
    { "IntoItsUpperSubFolder", "core_measure", "core/measure/steps", Form::angled, false },
    // A program reaches its own folder and what it links, privately, no more.
    { "ProgramOwnHeader", "brimvale-freeze", "tools/freeze", Form::quoted, true },
    { "ProgramDownward", "brimvale-freeze", "core/tuning", Form::angled, true },
    { "ProgramPastItsLinks", "brimvale-freeze", "core/measure", Form::angled, false },
};

std::string firstHeader (const std::string& folder)
{
    std::vector<std::string> headers;
    for (const auto& entry : fs::directory_iterator (fs::path (BRIMVALE_SOURCE_DIR) / folder))
        if (entry.is_regular_file() && entry.path().extension() == ".h")
            headers.push_back (folder + "/" + entry.path().filename().string());
    return headers.empty() ? std::string() : *std::min_element (headers.begin(), headers.end());
}

std::string includeLines (const std::string& header, Form form)
{
    switch (form)
    {
        case Form::quoted: return "#include \"" + header + "\"\n";
        case Form::angled: return "#include <" + header + ">\n";
        case Form::throughMacro: return "#define PLANTED_HEADER <" + header + ">\n#include PLANTED_HEADER\n";
    }
    return {};
}

// The compiler and its arguments for the target, as the build wrote them.
std::vector<std::string> compileCommand (const std::string& target)
{
    std::ifstream in (fs::path (BRIMVALE_INCLUDE_PATHS) / (target + ".txt"));
    std::vector<std::string> words;
    for (std::string line; std::getline (in, line);)
        if (! line.empty())
            words.push_back (line);
    return words;
}

brimvale::layers::ShellRun compile (std::vector<std::string> command, const fs::path& source)
{
    command.push_back ("-fsyntax-only");
    command.push_back (source.string());
    return brimvale::layers::runWords (command);
}

class IncludePaths : public ::testing::TestWithParam<PlantedInclude>
{
protected:
    // The planted source lies outside the tree, so that a quoted include finds nothing beside it.
    void SetUp() override
    {
        std::random_device random;
        folder = fs::temp_directory_path() / ("brimvale-includes-" + std::to_string (random()) + "-" + std::to_string (random()));
        ASSERT_TRUE (fs::create_directory (folder));
    }

    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all (folder, ec);
    }

    fs::path folder;
};

TEST_P (IncludePaths, FindOnlyTheHeadersTheLayersAllow)
{
    const auto& planted = GetParam();
    const auto command = compileCommand (planted.target);
    ASSERT_GE (command.size(), 2u) << "no compile command for " << planted.target << " in " << BRIMVALE_INCLUDE_PATHS;
    const auto header = firstHeader (planted.folder);
    ASSERT_FALSE (header.empty()) << planted.folder << " holds no header";

    const auto source = folder / "Planted.cpp";
    std::ofstream (source) << includeLines (header, planted.form);
    const auto compiled = compile (command, source);

    if (planted.compiles)
    {
        EXPECT_EQ (compiled.status, 0) << planted.target << " could not include " << header << ":\n" << compiled.output;
    }
    else
    {
        EXPECT_NE (compiled.status, 0) << planted.target << " could include " << header;
        // GCC and clang word it differently; either way the header must be the reason.
        const auto missing = compiled.output.find ("No such file or directory") != std::string::npos
                             || compiled.output.find ("file not found") != std::string::npos;
        EXPECT_TRUE (missing && compiled.output.find (header) != std::string::npos)
            << planted.target << " failed on something else than " << header << ":\n" << compiled.output;
    }
}

INSTANTIATE_TEST_SUITE_P (Planted, IncludePaths, ::testing::ValuesIn (plantedIncludes),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
