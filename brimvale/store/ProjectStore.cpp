#include "brimvale/store/ProjectStore.h"

#include "brimvale/store/Sqlite.h"

#include <sqlite3.h>

#include <string>

namespace tamblet::brimvale
{
namespace
{
std::int64_t schemaVersion (sqlite3* connection)
{
    const auto statement = sqlite::prepareStatement (connection, "PRAGMA user_version");
    return sqlite::stepRow (*statement) ? sqlite::columnInteger (*statement, 0) : 0;
}
} // namespace

void ProjectStore::migrate (sqlite3* connection, std::int64_t folderCreatedMs)
{
    migrate (connection, folderCreatedMs, projectMigrations);
}

void ProjectStore::migrate (sqlite3* connection, std::int64_t folderCreatedMs, const MigrationScripts& scripts)
{
    const std::int64_t version = schemaVersion (connection);
    // A negative version was never written by any Brimvale: it is read as a file this one does
    // not know, never as an index into the steps.
    if (version > projectSchemaVersion || version < 0)
        throw sqlite::StoreError ("the project was saved by a newer Brimvale (schema " + std::to_string (version)
                                  + ", this one reads up to " + std::to_string (projectSchemaVersion) + ")");
    if (version == projectSchemaVersion)
        return;

    sqlite::Transaction transaction (connection);
    sqlite::execScript (connection, "BEGIN IMMEDIATE");
    for (std::int64_t step = version; step < projectSchemaVersion; ++step)
        sqlite::execScript (connection, scripts[static_cast<std::size_t> (step)]);
    if (version < 4)
    {
        const auto stamp = sqlite::prepareStatement (connection, "UPDATE project SET created_ms = ?1, opened_ms = ?1 WHERE id = 1");
        sqlite::bindInteger (*stamp, 1, folderCreatedMs);
        sqlite::stepDone (*stamp);
    }
    sqlite::execScript (connection, "PRAGMA user_version = " + std::to_string (projectSchemaVersion));
    sqlite::execScript (connection, "COMMIT");
    transaction.committed();
}
} // namespace tamblet::brimvale
