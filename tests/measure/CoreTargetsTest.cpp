/*
 * Loads the built-in TOML documents as text, alters them, and checks the lookup and service list
 * that the code under test builds from them. Text passes from documentText through edited to
 * loadedFrom, which parses each document with treeOf and binds the three into one shared Loaded;
 * coreTargetsOver makes a lookup of that, and bindStreamingServices makes the list. Failures are
 * compared as message strings through thrownBy. The edits match literal pieces of the documents,
 * so the spacing and line ends of those files matter to the tests.
 */
#include "core/measure/CoreTargets.h"

#include "core/tuning/ConfigTree.h"
#include "core/tuning/FrozenDoc.h"
#include "core/tuning/TomlReader.h"
#include "core/tuning/sections/LoadedDocuments.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace tamblet;
namespace config = vantrel::session::config;

namespace
{
// The text of a built-in document as the source tree holds it.
std::string documentText (std::string_view name)
{
    // The macro must expand to a string literal, since it is joined with "/" at compile time.
    // Binary mode keeps line ends as stored, which the edits containing "\n" depend on.
    std::ifstream file (std::string (BRIMVALE_BUILTIN_DOCUMENTS "/") + std::string (name) + ".toml", std::ios::binary);
    // A gtest ASSERT cannot be used in a function that returns a value, so a missing file is
    // recorded as a failure and the function goes on to return empty text.
    EXPECT_TRUE (file.good()) << "no " << name << ".toml";
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// text with its first occurrence of from replaced by to.
std::string edited (std::string text, std::string_view from, std::string_view to)
{
    const auto at = text.find (from);
    // Without this check a reworded document would pass through unchanged, and the caller would be
    // testing the intact text.
    EXPECT_NE (at, std::string::npos) << "no \"" << from << "\" to edit";
    if (at != std::string::npos)
        text.replace (at, from.size(), to);
    return text;
}

config::Tree treeOf (std::string_view text, std::int32_t documentId)
{
    // A text that does not parse fails the test here and yields an empty tree, so the faults
    // planted by the tests have to be valid TOML that is refused later, on binding.
    auto result = config::TomlReader::readDocument (text, documentId);
    EXPECT_TRUE (result.ok()) << "error " << result.error.code << " at " << result.error.line << ":" << result.error.column;
    return result.ok() ? std::move (*result.tree) : config::Tree {};
}

// The three documents bound as loading binds them, each from its source text as edited by the test.
std::shared_ptr<const config::Loaded> loadedFrom (const std::string& targets, const std::string& tuning, const std::string& bands)
{
    const config::Tree targetsTree = treeOf (targets, config::targetsDocumentId);
    const config::Tree tuningTree = treeOf (tuning, config::tuningDocumentId);
    const config::Tree bandsTree = treeOf (bands, config::bandsDocumentId);
    return std::make_shared<const config::Loaded> (config::bind (&targetsTree, &tuningTree, &bandsTree));
}

// The message of what call throws as std::runtime_error; empty when it throws nothing.
template <typename Call>
std::string thrownBy (Call&& call)
{
    // Another exception type is not caught and reaches gtest, which reports it as a failure of the
    // test.
    try
    {
        call();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return {};
}

struct Row
{
    const char* key;
    const char* name;
    double lufs;
    double tp;
};

// The order counts: the rows are compared with the service list index by index.
constexpr Row builtinRows[] {
    { "spotify", "Spotify", -14, -1 },        { "spotifyLoud", "Spotify Loud", -11, -2 }, { "youtube", "YouTube", -14, -1 },
    { "youtubeMusic", "YouTube Music", -7, -1 }, { "appleMusic", "Apple Music", -16, -1 },  { "tidal", "Tidal", -14, -1 },
    { "amazon", "Amazon", -14, -1 },          { "deezer", "Deezer", -15, -1 },            { "soundcloud", "SoundCloud", -14, -1 },
};
} // namespace

TEST (CoreTargets, BuiltinDocumentsGiveTheNineServicesInOrder)
{
    const auto services = streamingServices();
    // This has to stop the test on a mismatch, because the loop indexes builtinRows by the size of
    // the other list.
    ASSERT_EQ (services.size(), std::size (builtinRows));
    for (std::size_t i = 0; i < services.size(); ++i)
    {
        EXPECT_EQ (services[i].key, builtinRows[i].key);
        EXPECT_EQ (services[i].name, builtinRows[i].name);
        EXPECT_EQ (services[i].row.lufs, builtinRows[i].lufs) << builtinRows[i].key;
        EXPECT_EQ (services[i].row.tp, builtinRows[i].tp) << builtinRows[i].key;
        EXPECT_NE (services[i].policy, nullptr);
    }
}

TEST (CoreTargets, EveryCallBuildsANewListWithEqualRows)
{
    const auto first = streamingServices();
    const auto second = streamingServices();
    ASSERT_EQ (first.size(), second.size());
    // Both lists are alive at this point, so different addresses mean separate storage.
    EXPECT_NE (first.data(), second.data());
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ (first[i].key, second[i].key);
        EXPECT_EQ (first[i].row.lufs, second[i].row.lufs);
        EXPECT_EQ (first[i].row.tp, second[i].row.tp);
    }
}

TEST (CoreTargets, LookupFindsRowsByTheirExactKey)
{
    const auto lookup = detail::coreTargets();
    const auto row = lookup ("spotifyLoud");
    ASSERT_TRUE (row.has_value());
    EXPECT_EQ (row->lufs, -11.0);
    EXPECT_EQ (row->tp, -2.0);
    // Targets that are no service are rows too; a key must match in every byte and its length.
    EXPECT_TRUE (lookup ("cdDynamic").has_value());
    EXPECT_FALSE (lookup ("SpotifyLoud").has_value());
    EXPECT_FALSE (lookup ("spotifyLoud ").has_value());
    // The view holds "spotifyLou", but the next byte in memory is the missing "d". A lookup that
    // ignored the length and read up to the terminator would find the row.
    EXPECT_FALSE (lookup (std::string_view ("spotifyLoud", 10)).has_value());
    EXPECT_FALSE (lookup ("").has_value());
}

TEST (CoreTargets, BrokenDocumentsEndTheServiceList)
{
    const std::string targets = documentText ("targets");
    const std::string tuning = documentText ("tuning");
    const std::string bands = documentText ("bands");
    const std::string didNotBind = "vantrel-mastering-core's targets.toml did not bind";
    // Returns a callable instead of a result, so that the lookup and the list are built inside
    // thrownBy's try block. The documents are parsed and bound before that, while the argument is
    // evaluated.
    auto servicesOver = [] (std::shared_ptr<const config::Loaded> loaded) {
        return [loaded] { return bindStreamingServices (detail::coreTargetsOver (loaded)); };
    };

    // The unedited texts are the built-in ones, so they serve the nine rows.
    ASSERT_EQ (bindStreamingServices (detail::coreTargetsOver (loadedFrom (targets, tuning, bands))).size(), 9u);

    // A fault in any of the three documents gives the same text.
    const std::string spotify = "spotify = { group = \"streaming\", class = \"streaming\", lufs = -14,";
    EXPECT_EQ (thrownBy (servicesOver (loadedFrom (edited (targets, spotify, "spotify = { group = \"streaming\", class = \"streaming\", lufs = \"-14\","),
                                                   tuning, bands))),
               didNotBind);
    EXPECT_EQ (thrownBy (servicesOver (loadedFrom (targets, edited (tuning, "blockHops = 4\n", "blockHops = 65\n"), bands))), didNotBind);
    // The leading line break puts the extra key on a line of its own, whatever the document ends
    // with.
    EXPECT_EQ (thrownBy (servicesOver (loadedFrom (targets, tuning, bands + "\nextra = 1\n"))), didNotBind);
    EXPECT_EQ (thrownBy ([] { detail::coreTargetsOver (nullptr); }), didNotBind);

    // Documents that bind but lack a service's row.
    EXPECT_EQ (thrownBy (servicesOver (loadedFrom (edited (targets, "\ntidal = {", "\ntidalHifi = {"), tuning, bands))),
               "the targets table has no row 'tidal'");
}

TEST (CoreTargets, LookupKeepsTheDocumentsItWasGiven)
{
    auto loaded = std::make_shared<const config::Loaded> (config::load());
    // Observes the documents without owning them. After the move below, the lookup is what keeps
    // them alive, so expiry shows when it lets go.
    const std::weak_ptr<const config::Loaded> watch = loaded;
    auto lookup = detail::coreTargetsOver (std::move (loaded));
    EXPECT_FALSE (watch.expired());
    EXPECT_TRUE (lookup ("deezer").has_value());
    lookup = nullptr;
    EXPECT_TRUE (watch.expired());
}
