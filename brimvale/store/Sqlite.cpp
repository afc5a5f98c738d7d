/*
 * Wraps SQLite's C interface so that handles free themselves and failures arrive as StoreError. A
 * connection is opened first, statements are prepared on it, bound, then stepped with stepDone for
 * changes or stepRow for queries, whose columns are read between steps. Error texts and codes are
 * taken from the connection right after the failing call, before another call on it can replace
 * them.
 */
#include "brimvale/store/Sqlite.h"

#include <sqlite3.h>

namespace tamblet::brimvale::sqlite
{
// The v2 close tolerates statements that are still open: SQLite then frees the connection when the
// last of them is finalised.
void ConnectionCloser::operator() (sqlite3* connection) const noexcept
{
    sqlite3_close_v2 (connection);
}

namespace
{
// SQLite leaves no connection only when it could not allocate one, which is why a null pointer
// counts as out of memory.
int codeOf (sqlite3* connection)
{
    return connection != nullptr ? sqlite3_extended_errcode (connection) : SQLITE_NOMEM;
}
} // namespace

std::string sqliteMessage (sqlite3* connection)
{
    if (connection == nullptr)
        return "out of memory";
    const char* message = sqlite3_errmsg (connection);
    return message != nullptr ? message : "";
}

namespace
{
Connection openWith (const std::string& path, int flags)
{
    sqlite3* opened = nullptr;
    const int code = sqlite3_open_v2 (path.c_str(), &opened, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    // SQLite usually hands back a connection even when opening fails. Taking ownership before the
    // check closes it on the throw, and it is still open while its message is read.
    Connection connection (opened);
    if (code != SQLITE_OK)
        throw StoreError ("cannot open " + path + ": " + sqliteMessage (opened), code);
    sqlite3_extended_result_codes (opened, 1);
    return connection;
}
} // namespace

Connection openDatabase (const std::string& path)
{
    return openWith (path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

Connection openDatabaseForReading (const std::string& path)
{
    return openWith (path, SQLITE_OPEN_READONLY);
}

// SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, so the
// result is compared with 1 and not merely tested.
bool isReadOnly (sqlite3* connection)
{
    return sqlite3_db_readonly (connection, "main") == 1;
}

// Finalising a null statement does nothing, so one whose preparation failed can be destroyed too.
Statement::~Statement()
{
    sqlite3_finalize (statement);
}

std::unique_ptr<Statement> prepareStatement (sqlite3* connection, std::string_view sql)
{
    sqlite3_stmt* prepared = nullptr;
    // The statement owns whatever SQLite gave back, so that a failure finalises it too.
    auto statement = std::make_unique<Statement> (connection, nullptr);
    // The length is passed along, so the view needs no terminator. Only the first statement in the
    // text is compiled; several at once go through execScript.
    const int code = sqlite3_prepare_v2 (connection, sql.data(), static_cast<int> (sql.size()), &prepared, nullptr);
    statement->statement = prepared;
    if (code != SQLITE_OK)
        throw StoreError ("cannot prepare \"" + std::string (sql) + "\": " + sqliteMessage (connection),
                          codeOf (connection));
    return statement;
}

// Takes the result of each bind call and returns quietly when it is SQLITE_OK, so the bind
// functions can wrap their call in it.
void bindFailed (const Statement& statement, int code, int parameter)
{
    if (code != SQLITE_OK)
        throw StoreError ("cannot bind parameter " + std::to_string (parameter) + ": " + sqliteMessage (statement.connection),
                          codeOf (statement.connection));
}

void bindInteger (Statement& statement, int parameter, std::int64_t value)
{
    bindFailed (statement, sqlite3_bind_int64 (statement.statement, parameter, value), parameter);
}

void bindBoolean (Statement& statement, int parameter, bool value)
{
    bindInteger (statement, parameter, value ? 1 : 0);
}

void bindNumber (Statement& statement, int parameter, double value)
{
    bindFailed (statement, sqlite3_bind_double (statement.statement, parameter, value), parameter);
}

void bindNull (Statement& statement, int parameter)
{
    bindFailed (statement, sqlite3_bind_null (statement.statement, parameter), parameter);
}

void bindText (Statement& statement, int parameter, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text may go before the
    // step. An empty std::string binds as empty text, whereas a view with a null pointer would
    // bind NULL.
    bindFailed (statement,
                sqlite3_bind_text64 (statement.statement, parameter, text.data(), static_cast<sqlite3_uint64> (text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8),
                parameter);
}

void stepDone (Statement& statement)
{
    const int code = sqlite3_step (statement.statement);
    if (code == SQLITE_ROW)
        throw StoreError ("a statement returned a row where none was expected");
    if (code != SQLITE_DONE)
        throw StoreError ("statement failed: " + sqliteMessage (statement.connection), codeOf (statement.connection));
    // SQLite refuses new bindings on a statement that has been stepped and not reset. Clearing as
    // well turns a parameter that is not bound next time into NULL instead of leaving its old
    // value.
    sqlite3_reset (statement.statement);
    sqlite3_clear_bindings (statement.statement);
}

// Leaves the statement on its row, so column values must be read before the next step.
bool stepRow (Statement& statement)
{
    const int code = sqlite3_step (statement.statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    throw StoreError ("statement failed: " + sqliteMessage (statement.connection), codeOf (statement.connection));
}

bool columnAbsent (const Statement& statement, int column)
{
    return sqlite3_column_type (statement.statement, column) == SQLITE_NULL;
}

std::int64_t columnInteger (const Statement& statement, int column)
{
    return sqlite3_column_int64 (statement.statement, column);
}

double columnNumber (const Statement& statement, int column)
{
    return sqlite3_column_double (statement.statement, column);
}

std::string columnText (const Statement& statement, int column)
{
    // The text is fetched before its size: the first call may convert the value to UTF-8, and the
    // second then counts the converted bytes. Building from that count keeps zero bytes inside the
    // text.
    const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (statement.statement, column));
    const int bytes = sqlite3_column_bytes (statement.statement, column);
    return text != nullptr && bytes > 0 ? std::string (text, static_cast<std::size_t> (bytes)) : std::string();
}

void execScript (sqlite3* connection, std::string_view sql)
{
    // sqlite3_exec reads a terminated text.
    const std::string script (sql);
    // Statements run in turn and stop at the first failure; the earlier ones stay in effect unless
    // a surrounding transaction is rolled back.
    if (sqlite3_exec (connection, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw StoreError ("SQL failed: " + sqliteMessage (connection), codeOf (connection));
}

Transaction::~Transaction()
{
    // The result is dropped because a destructor must not throw, and SQLite may already have
    // rolled back by itself after some errors.
    if (! done)
        sqlite3_exec (connection, "ROLLBACK", nullptr, nullptr, nullptr);
}
} // namespace tamblet::brimvale::sqlite
