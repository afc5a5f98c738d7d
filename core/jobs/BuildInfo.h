#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel::session
{
/** One library or part inside the build. */
struct BuildComponent
{
    std::string_view name;
    std::string_view version;
    /** The short commit of its sources ("g" and hexadecimal digits); empty when the build does
        not know one. */
    std::string_view commit;
    std::string_view pinning;
};

/** What was built, for people: the about page shows it and looks components up by name. It is
    not what keys results; that is `coreBuildIdentity`, and neither is made from the other. */
struct BuildInfo
{
    std::string_view version;
    /** The short commit of the program's own sources, 7 hexadecimal digits. */
    std::string_view commit;
    /** The sources had uncommitted changes when the build was configured. */
    bool dirty = false;
    /** When the build was configured, as the decimal number YYYYMMDDhhmmss (UTC). */
    std::uint64_t builtAt = 0;
    std::string_view channel;
    /** The parts inside the build: the three layers of the program's own sources, JUCE and SQLite. */
    std::span<const BuildComponent> components;

    /** The component whose name has exactly these bytes and length, or null. */
    const BuildComponent* component (std::string_view name) const noexcept;
};

/** The constant record of this build. */
const BuildInfo& buildInfo() noexcept;

/** The program's version, "1.0.0" for the project's 1.0.0: what `brimvale-cli --version` prints
    and the MCP server reports (the build record's `version` is the same with a "v" before it). */
std::string_view programVersion() noexcept;
} // namespace vantrel::session
