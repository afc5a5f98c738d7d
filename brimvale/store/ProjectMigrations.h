#pragma once

#include <array>
#include <string_view>

namespace tamblet::brimvale
{
/** The schema version of project.db this program writes and reads up to. */
inline constexpr int projectSchemaVersion = 16;

/** The sixteen steps of project.db's schema: script i takes a file from version i to i + 1. A new
    file runs them all, so old and new files end with the same tables. */
using MigrationScripts = std::array<std::string_view, projectSchemaVersion>;

/** The project database's migration steps. */
extern const MigrationScripts projectMigrations;
} // namespace tamblet::brimvale
