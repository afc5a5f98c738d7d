#include "core/jobs/BuildInfo.h"

#include "core/analysis/AnalysisSettings.h"
#include "generated/BuildStamp.h"

#include <array>

namespace vantrel::session
{
namespace
{
// The mastering core's version is the one its analysis keys carry.
static_assert (coreVersion.major == 0 && coreVersion.minor == 25 && coreVersion.patch == 0,
               "the mastering core's version below follows coreVersion");

// The three layers of the program's own sources are built from one repository, so they carry
// its commit.
constexpr std::string_view ownCommit = buildStamp::componentCommit;

constexpr std::array<BuildComponent, 5> components { {
    { "vantrel-mastering-core", "v0.25.0", ownCommit, "pin" },
    { "vantrel-core", "v0.72.0", ownCommit, "pin" },
    { "vantrel-appkit", "v0.36.0", ownCommit, "pin" },
    // Debian's JUCE package, which this build links, carries no commit of its sources.
    { "JUCE", buildStamp::juceVersion, "", "pin" },
    { "SQLite", buildStamp::sqliteVersion, "", "pin" },
} };

constexpr BuildInfo info {
    buildStamp::taggedVersion, buildStamp::commit, buildStamp::dirty, buildStamp::builtAt, "release", components,
};
} // namespace

const BuildComponent* BuildInfo::component (std::string_view name) const noexcept
{
    for (const BuildComponent& c : components)
        if (c.name == name)
            return &c;
    return nullptr;
}

const BuildInfo& buildInfo() noexcept
{
    return info;
}

std::string_view programVersion() noexcept
{
    return buildStamp::programVersion;
}
} // namespace vantrel::session
