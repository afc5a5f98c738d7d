#pragma once

#include "brimvale/store/ProjectMigrations.h"

#include <cstdint>

struct sqlite3;

namespace tamblet::brimvale
{
/** One project's database, project.db in its folder. */
class ProjectStore
{
public:
    /** Brings the open file to schema version 16 in one transaction, given the project folder's
        creation time (ms since 1970), which a file older than version 4 takes as its project's
        creation and opening time. A file at 16 is left untouched; one of a later (or negative)
        version is refused with "the project was saved by a newer Brimvale (schema N, this one
        reads up to 16)" and nothing written. Any failure rolls the whole run back: the file keeps
        its version and its tables. Throws `sqlite::StoreError`. */
    static void migrate (sqlite3* connection, std::int64_t folderCreatedMs);

    /** The same with the steps given: how a test makes a step fail part-way. */
    static void migrate (sqlite3* connection, std::int64_t folderCreatedMs, const MigrationScripts& scripts);
};
} // namespace tamblet::brimvale
