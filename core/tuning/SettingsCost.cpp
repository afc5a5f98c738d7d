#include "core/tuning/SettingsCost.h"

#include <array>
#include <limits>

namespace vantrel::session
{
namespace
{
// The keys that the settings reader looks up in every document, present or not.
constexpr std::array<std::string_view, 4> listedKeys { "defaults", "manual", "target", "target.name" };
} // namespace

RequestVerdict estimateSettingsCost (std::string_view text) noexcept
{
    return settingsCostVerdict (config::TomlScanner::estimate (text, listedKeys));
}

RequestVerdict settingsCostVerdict (const config::SettingsCostEstimate& estimate) noexcept
{
    constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();
    RequestVerdict verdict;
    // A saturated sum stands for any larger value, so it cannot be trusted as a cost.
    if (estimate.first == saturated || estimate.second == saturated || estimate.first > saturated - estimate.second)
    {
        verdict.status = requestProjectTooLarge;
        return verdict;
    }
    verdict.extraMemory = estimate.first + estimate.second;
    verdict.work = verdict.extraMemory;
    return verdict;
}
} // namespace vantrel::session
