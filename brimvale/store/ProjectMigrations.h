#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tamblet::brimvale
{
/** The schema version of project.db this program writes and reads up to. */
inline constexpr int projectSchemaVersion = 16;

/** What project.db says it is in its header's application id ("PRAGMA application_id"): the
    ASCII of "Brmv". A file that names another id is another program's; files written before the
    id was (0, with this program's tables) take it on their next write. */
inline constexpr std::int32_t projectApplicationId = 0x42726D76;

/** The sixteen steps of project.db's schema: script i takes a file from version i to i + 1. A new
    file runs them all, so old and new files end with the same tables. */
using MigrationScripts = std::array<std::string_view, projectSchemaVersion>;

/** The project database's migration steps. */
extern const MigrationScripts projectMigrations;
} // namespace tamblet::brimvale
