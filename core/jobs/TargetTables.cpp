/*
 * Looks keys up in the constant tables through one shared scan; the row pointers it returns refer
 * to static arrays, so they never dangle.
 */
#include "core/jobs/TargetTables.h"

namespace vantrel::session
{
namespace
{
template <typename Row, std::size_t n, typename KeyOf>
const Row* findRow (const std::array<Row, n>& rows, std::string_view key, KeyOf keyOf) noexcept
{
    // The first match wins, so a duplicate key further down a table is never reached.
    for (const Row& row : rows)
        if (keyOf (row) == key)
            return &row;
    return nullptr;
}
} // namespace

const ModeAlias* findModeAlias (std::string_view key) noexcept
{
    return findRow (modeAliases, key, [] (const ModeAlias& r) { return r.alias; });
}

const FixedTarget* findFixedTarget (std::string_view key) noexcept
{
    return findRow (fixedTargets, key, [] (const FixedTarget& r) { return r.key; });
}

const PlanLevelRow* findPlanLevels (std::string_view key) noexcept
{
    return findRow (planLevelTable, key, [] (const PlanLevelRow& r) { return r.key; });
}

std::string_view displayName (std::string_view key) noexcept
{
    const auto* row = findRow (targetDisplayNames, key, [] (const TargetDisplayName& r) { return r.key; });
    // Without a row, the result views the caller's own characters and is valid only as long as
    // they are.
    return row != nullptr ? row->name : key;
}
} // namespace vantrel::session
