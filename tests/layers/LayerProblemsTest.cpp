#include "LayerProblems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brimvale::layers::layerProblems;
using brimvale::layers::listedFolders;

namespace
{
std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

using Files = std::map<std::string, std::string>;

const std::string cleanLinks = "core/low:\n"
                               "tools/gen: core/low\n"
                               "core/high: core/low\n"
                               "core/high/detail: core/high core/low\n"
                               "app: core/high/detail tools/gen\n";

// A small tree that keeps its order. It also holds what the checker must let pass: a tool listed
// below part of the core, a sub-folder listed after its parent that includes the parent, a
// spaced include, a header the folder's own build writes, a table included by another name,
// system includes, and odd includes where the checker does not look (the build, another build
// tree, tests, packages).
const Files cleanTree {
    { "cmake/layers.txt", "# bottom first\n"
                          "core/low\n"
                          "tools/gen          # a build-time tool, below the core's upper folders\n"
                          "\n"
                          "core/high\n"
                          "core/high/detail   # listed after its parent\n"
                          "app\n" },
    { "build/layer-links.txt", cleanLinks },
    { "core/low/Low.h", "#pragma once\n\n#include <vector>\n" },
    { "core/low/Low.cpp", "#include \"core/low/Low.h\"\n" },
    { "core/low/Tables.inc", "#include \"core/low/Low.h\"\n" },
    { "tools/gen/Gen.h", "#pragma once\n#include \"core/low/Low.h\"\n" },
    { "core/high/High.h", "#pragma once\n#include \"core/low/Low.h\"\n#include \"generated/Tables.h\"\n" },
    { "core/high/High.cpp", "#include \"core/high/High.h\"\n" },
    { "core/high/detail/Detail.h", "#pragma once\n  #  include \"core/high/High.h\"\n" },
    { "app/App.h", "#pragma once\n" },
    { "app/App.cpp", "#include \"app/App.h\"\n#include \"core/high/detail/Detail.h\"\n#include \"tools/gen/Gen.h\"\n" },
    { "build/core/high/generated/Tables.h", "#include \"Tables.inc\"\n" },
    { "tests/app/AppTest.cpp", "#include \"App.h\"\n" },
    { "node_modules/addon/binding.h", "#include \"../src/binding.h\"\n" },
    { "out-asan/CMakeCache.txt", "" },
    { "out-asan/generated/Odd.cpp", "#include \"Odd.h\"\n" },
};

class ScratchTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        root = fs::temp_directory_path() / ("brimvale-layers-" + std::to_string (random()) + "-" + std::to_string (random()));
        ASSERT_TRUE (fs::create_directory (root));
    }

    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all (root, ec);
    }

    void write (const Files& files) const
    {
        for (const auto& [path, text] : files)
        {
            fs::create_directories ((root / path).parent_path());
            std::ofstream (root / path) << text;
        }
    }

    std::vector<std::string> problems() const { return layerProblems (root, root / "build/layer-links.txt"); }

    fs::path root;
};

TEST_F (ScratchTree, CleanTreeHasNoProblems)
{
    write (cleanTree);
    EXPECT_EQ (problems(), std::vector<std::string> {}) << joined (problems());
}

struct Fault
{
    const char* name;
    Files changes; // written over the clean tree
    std::vector<std::string> problems;
};

void PrintTo (const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

class ScratchFault : public ScratchTree, public ::testing::WithParamInterface<Fault>
{
};

TEST_P (ScratchFault, IsNamedWithFileAndLine)
{
    write (cleanTree);
    write (GetParam().changes);
    EXPECT_EQ (problems(), GetParam().problems) << joined (problems());
}

const Fault faults[] {
    { "UpwardInclude",
      { { "core/low/Low.cpp", "#include \"core/low/Low.h\"\n#include \"core/high/High.h\"\n" } },
      { "core/low/Low.cpp:2: core/low includes core/high (\"core/high/High.h\"), which is not below it" } },

    { "IncludeNotFromTheRoot",
      { { "core/high/High.cpp", "#include \"High.h\"\n" } },
      { "core/high/High.cpp:1: \"High.h\" is not named from the repository root" } },

    // tools/gen is below core/high in the order, so only the core's own rule stops this.
    { "CoreIncludesATool",
      { { "core/high/High.cpp", "#include \"core/high/High.h\"\n\n#include \"tools/gen/Gen.h\"\n" } },
      { "core/high/High.cpp:3: the core includes tools/gen/Gen.h from outside core/" } },

    { "CoreIncludesTheApp",
      { { "core/low/Low.cpp", "#include \"core/low/Low.h\"\n#  include \"app/App.h\"\n" } },
      { "core/low/Low.cpp:2: core/low includes app (\"app/App.h\"), which is not below it",
        "core/low/Low.cpp:2: the core includes app/App.h from outside core/" } },

    // Angle brackets reach the tree's headers as quotes do; a system header in angle brackets is
    // no one's layer.
    { "UpwardIncludeInAngleBrackets",
      { { "core/low/Low.cpp", "#include \"core/low/Low.h\"\n#include <vector>\n#include<core/high/High.h>\n" } },
      { "core/low/Low.cpp:3: core/low includes core/high (\"core/high/High.h\"), which is not below it" } },

    // A path that climbs or starts at the root reaches any file, past every include path.
    { "IncludeClimbingOutInAngleBrackets",
      { { "core/low/Low.cpp", "#include \"core/low/Low.h\"\n#include <../../../app/App.h>\n" } },
      { "core/low/Low.cpp:2: \"../../../app/App.h\" climbs out of the include path, which cannot be checked" } },

    { "IncludeFromTheFileSystemsRoot",
      { { "core/low/Low.cpp", "#include \"core/low/Low.h\"\n#include </work/tree/app/App.h>\n" } },
      { "core/low/Low.cpp:2: \"/work/tree/app/App.h\" climbs out of the include path, which cannot be checked" } },

    // Pieces included by other names are read as the sources they are part of.
    { "UpwardIncludeInTablesAndBodies",
      { { "core/low/Tables.inc", "#include \"core/high/High.h\"\n" },
        { "core/low/Low.ipp", "#include <app/App.h>\n" } },
      { "core/low/Low.ipp:1: core/low includes app (\"app/App.h\"), which is not below it",
        "core/low/Low.ipp:1: the core includes app/App.h from outside core/",
        "core/low/Tables.inc:1: core/low includes core/high (\"core/high/High.h\"), which is not below it" } },

    // A generated header is the folder's whose build writes it.
    { "GeneratedHeaderOfAFolderAbove",
      { { "core/low/Low.cpp", "#include \"core/low/Low.h\"\n#include \"generated/Tables.h\"\n" } },
      { "core/low/Low.cpp:2: core/low includes core/high (\"generated/Tables.h\"), which is not below it" } },

    { "GeneratedHeaderNoBuildWrites",
      { { "core/high/High.cpp", "#include \"core/high/High.h\"\n#include \"generated/Missing.h\"\n" } },
      { "core/high/High.cpp:2: \"generated/Missing.h\" is written by no listed folder's build" } },

    { "GeneratedPrefixClimbingOut",
      { { "core/low/Low.cpp", "#include \"core/low/Low.h\"\n#include \"generated/../core/high/High.h\"\n" } },
      { "core/low/Low.cpp:2: \"generated/../core/high/High.h\" climbs out of the include path, which cannot be checked" } },

    { "IncludeThroughAMacro",
      { { "core/low/Low.cpp", "#include \"core/low/Low.h\"\n#define HIGH \"core/high/High.h\"\n#include HIGH\n" } },
      { "core/low/Low.cpp:3: includes through a macro (HIGH), which cannot be checked" } },

    // core/high/detail/Detail.h belongs to core/high/detail, listed after core/high, even though
    // it also lies inside core/high.
    { "ParentIncludesItsSubFolder",
      { { "core/high/High.cpp", "#include \"core/high/High.h\"\n#include \"core/high/detail/Detail.h\"\n" } },
      { "core/high/High.cpp:2: core/high includes core/high/detail (\"core/high/detail/Detail.h\"), which is not below it" } },

    { "UnlistedSourceFolder",
      { { "core/high/extra/Extra.cpp", "#include \"core/high/High.h\"\n" } },
      { "core/high/extra: holds sources but is not in cmake/layers.txt" } },

    { "StaleOrder",
      { { "cmake/layers.txt", "core/low\ntools/gen\ncore/high\ncore/high/detail\napp\ncore/gone\ncore/low\n" } },
      { "cmake/layers.txt:6: core/gone does not exist", "cmake/layers.txt:7: core/low is listed twice" } },

    // Upward but no cycle: core/high links only core/low.
    { "UpwardLink",
      { { "build/layer-links.txt", cleanLinks + "tools/gen: core/high\n" } },
      { "tools/gen links core/high, which is not below it" } },

    { "LinkCycle",
      { { "build/layer-links.txt", "core/low: core/high\n" + cleanLinks.substr (cleanLinks.find ('\n') + 1) } },
      { "core/low links core/high, which is not below it",
        "the link graph has a cycle: core/low -> core/high -> core/low" } },

    { "UnlistedLinkFolder",
      { { "build/layer-links.txt", cleanLinks + "plugins: core/low\ncore/high/detail: plugins\n" } },
      { "plugins builds a target but is not in cmake/layers.txt",
        "core/high/detail links plugins, which is not below it" } },
};

INSTANTIATE_TEST_SUITE_P (Layers, ScratchFault, ::testing::ValuesIn (faults),
                          [] (const auto& info) { return std::string (info.param.name); });

// The real order, copied with one real header from its highest folder and a file in its lowest
// folder that includes that header: the checker must name the wrong include. The copy holds little
// else of the tree, so it has other problems too; only this one matters here.
TEST_F (ScratchTree, NamesAWrongIncludeInACopyOfTheRealOrder)
{
    const fs::path real = BRIMVALE_SOURCE_DIR;
    const auto folders = listedFolders (real);
    ASSERT_GE (folders.size(), 2u) << "no order in " << (real / "cmake/layers.txt");

    std::string header;
    for (auto folder = folders.rbegin(); header.empty() && folder != folders.rend() - 1; ++folder)
    {
        std::vector<std::string> headers;
        for (const auto& entry : fs::directory_iterator (real / *folder))
            if (entry.is_regular_file() && entry.path().extension() == ".h")
                headers.push_back (*folder + "/" + entry.path().filename().string());
        if (! headers.empty())
            header = *std::min_element (headers.begin(), headers.end());
    }
    ASSERT_FALSE (header.empty()) << "no listed folder above " << folders.front() << " holds a header";

    const auto& low = folders.front();
    const auto high = fs::path (header).parent_path().generic_string();
    fs::create_directories (root / "cmake");
    fs::copy_file (real / "cmake/layers.txt", root / "cmake/layers.txt");
    fs::create_directories (root / high);
    fs::copy_file (real / header, root / header);
    write ({ { low + "/WrongWay.cpp", "// deliberately upward\n#include \"" + header + "\"\n" },
             { "build/layer-links.txt", "" } });

    const auto found = problems();
    const auto expected = low + "/WrongWay.cpp:2: " + low + " includes " + high + " (\"" + header + "\"), which is not below it";
    EXPECT_NE (std::find (found.begin(), found.end(), expected), found.end()) << expected << "\nnot in:\n" << joined (found);
}
} // namespace

// On failure this lists every file and line that breaks the order, so it can be fixed where it is.
TEST (Layers, TheTreeKeepsItsDeclaredOrder)
{
    const auto problems = layerProblems (BRIMVALE_SOURCE_DIR, BRIMVALE_LAYER_LINKS);
    EXPECT_TRUE (problems.empty()) << problems.size() << " problems:\n" << joined (problems);
}
