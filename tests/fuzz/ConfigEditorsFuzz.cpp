#include "mcpclients/JsonServers.h"
#include "mcpclients/TomlServers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tamblet::mcpclients;

namespace
{
// Any broken promise of the editors stops the run, so libFuzzer keeps the input that broke it.
void require (bool promise)
{
    if (! promise)
        __builtin_trap();
}

const std::array<std::string, 3> commands = {
    "C:\\Users\\me\\brimvale-cli.exe",
    "/a \"b\"\r\t\x7F/\xC3\xA9\xF0\x9F\x8E\xB5",
    "",
};

// A text find reads: with names the command and settles after writing it twice; without leaves a
// text that still reads. A text find refuses comes back from both unchanged.
void editBothWays (const ConfigFormat& format, std::string_view text, const std::string& command, bool removesAll)
{
    const auto lookup = format.find (text);
    const auto edited = format.with (text, command);
    const auto removed = format.without (text);
    if (! lookup.problem.empty())
    {
        require (! lookup.found && lookup.command.empty());
        require (edited == text && removed == text);
        return;
    }
    const auto after = format.find (edited);
    require (after.problem.empty() && after.found && after.command == command);
    // A member added after one that does not start its line is written in the document's indented
    // form, and an entry found there is rewritten on one line: a second with may change the
    // layout once, never the entry, and a third changes nothing.
    const auto again = format.with (edited, command);
    const auto second = format.find (again);
    require (second.problem.empty() && second.found && second.command == command);
    require (format.with (again, command) == again);
    const auto cleared = format.find (format.without (edited));
    require (cleared.problem.empty());
    if (! lookup.found)
        require (removed == text);
    else
    {
        const auto gone = format.find (removed);
        require (gone.problem.empty() && (! removesAll || ! gone.found));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto json = makeJsonServers ("mcpServers");
    static const auto toml = makeTomlServers ("mcp_servers");
    const std::string_view text (reinterpret_cast<const char*> (data), size);
    const auto& command = commands[size % commands.size()];
    editBothWays (*json, text, command, false); // a duplicate server member may remain
    editBothWays (*toml, text, command, true);
    return 0;
}
