/*
 * Configures a planted CMake project in a scratch folder for each row of a table and feeds the
 * link file that this writes to layerProblems. A row adds CMake text to core/high, to app or to
 * both, and gives the exact problems expected back. Nothing is compiled, because the link file is
 * there once configuring succeeds.
 */
#include "LayerProblems.h"
#include "ShellRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The link graph the layer check reads is written by the build's own CMake functions: a small
// project of three folders, configured with them, must show every way one folder can link another
// above it, not only a plain link.
namespace
{
struct PlantedLink
{
    const char* name;
    const char* high; // added to core/high's CMakeLists, below its library
    const char* app;  // added to app's CMakeLists, below its library
    // Compared as a whole and in order, so an extra or repeated message fails the case too.
    std::vector<std::string> problems;
};

void PrintTo (const PlantedLink& planted, std::ostream* out)
{
    *out << planted.name;
}

// Stays above plantedLinks, whose rows copy it while they are initialised, in order of definition.
const std::vector<std::string> upward { "core/high links app, which is not below it" };

// The planted order puts core/low at 0, core/high at 1 and app at 2. A link from core/high to app
// fails since 2 is not less than 1, while its own link to core/low passes. The link option rows
// name app_top's file or archive without linking the target.
const PlantedLink plantedLinks[] {
    { "NoneUpward", "", "", {} },
    { "Plain", "target_link_libraries(core_high PRIVATE app_top)\n", "", upward },
    { "ForItsUsersOnly", "target_link_libraries(core_high INTERFACE app_top)\n", "", upward },
    { "InABuildInterfaceExpression", "target_link_libraries(core_high PUBLIC $<BUILD_INTERFACE:app_top>)\n", "", upward },
    { "AsALinkOption", "target_link_options(core_high INTERFACE $<TARGET_FILE:app_top>)\n", "", upward },
    { "ByItsArchiveInALinkOption", "target_link_options(core_high INTERFACE -Wl,--whole-archive,libapp_top.a,--no-whole-archive)\n", "", upward },
    { "ThroughAnInterfaceLibrary",
      "add_library(high_extras INTERFACE)\ntarget_link_libraries(high_extras INTERFACE app_top)\ntarget_link_libraries(core_high PRIVATE high_extras)\n",
      "", upward },
    { "ThroughAnAlias", "target_link_libraries(core_high PRIVATE app::top)\n", "add_library(app::top ALIAS app_top)\n", upward },
};

brimvale::layers::ShellRun configure (const fs::path& source, const fs::path& build)
{
    return brimvale::layers::runWords ({ BRIMVALE_CMAKE, "-S", source.string(), "-B", build.string(), "-G", BRIMVALE_CMAKE_GENERATOR,
                                         std::string ("-DCMAKE_CXX_COMPILER=") + BRIMVALE_CXX_COMPILER });
}

class LinkGraph : public ::testing::TestWithParam<PlantedLink>
{
protected:
    void SetUp() override
    {
        std::random_device random;
        root = fs::temp_directory_path() / ("brimvale-links-" + std::to_string (random()) + "-" + std::to_string (random()));
        // create_directory returns false for a folder that already exists, so a name clash stops
        // the test instead of mixing two trees.
        ASSERT_TRUE (fs::create_directory (root));
    }

    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all (root, ec);
    }

    void write (const std::string& path, const std::string& text) const
    {
        fs::create_directories ((root / path).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // CMake reads it.
        std::ofstream (root / path) << text;
    }

    fs::path root;
};

TEST_P (LinkGraph, NamesEveryLinkUpward)
{
    const auto& planted = GetParam();
    write ("CMakeLists.txt", std::string ("cmake_minimum_required(VERSION 3.22)\n"
                                          "project(Planted LANGUAGES CXX)\n"
                                          "list(APPEND CMAKE_MODULE_PATH \"")
                                 + BRIMVALE_SOURCE_DIR + "/cmake\")\n"
                                 + "include(CoreFlags)\ninclude(Layers)\nbrimvale_add_layers()\n"
                                   "brimvale_write_layer_links(${PROJECT_BINARY_DIR}/layer-links.txt)\n");
    write ("cmake/layers.txt", "core/low\ncore/high\napp\n");
    write ("core/low/CMakeLists.txt", "brimvale_folder_library(core_low SOURCES Low.cpp)\n");
    write ("core/low/Low.cpp", "int low() { return 1; }\n");
    write ("core/high/CMakeLists.txt", std::string ("brimvale_folder_library(core_high SOURCES High.cpp DEPENDS core_low)\n") + planted.high);
    // The planted sources include nothing and lie in listed folders, so the problems can come only
    // from links.
    write ("core/high/High.cpp", "int high() { return 2; }\n");
    write ("app/CMakeLists.txt", std::string ("brimvale_folder_library(app_top SOURCES App.cpp DEPENDS core_low)\n") + planted.app);
    write ("app/App.cpp", "int app() { return 3; }\n");

    const auto build = root / "build";
    const auto configured = configure (root, build);
    // Without a link file layerProblems would report it as unreadable, hiding CMake's own message.
    ASSERT_EQ (configured.status, 0) << configured.output;

    // Sources that CMake leaves under build are not reported as unlisted, as the check skips a top
    // folder of that name.
    const auto problems = brimvale::layers::layerProblems (root, build / "layer-links.txt");
    EXPECT_EQ (problems, planted.problems) << std::ifstream (build / "layer-links.txt").rdbuf();
}

INSTANTIATE_TEST_SUITE_P (Planted, LinkGraph, ::testing::ValuesIn (plantedLinks),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
