#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tamblet::brimvale::sqlite
{
/** Every failure of the project store's SQL: its text names what failed and, where SQLite said
    why, ends with SQLite's own message. It never leaves the project store. */
class StoreError final : public std::runtime_error
{
public:
    explicit StoreError (const std::string& text, int sqliteCode = 0) : std::runtime_error (text), code (sqliteCode) {}

    /** SQLite's extended result code of the failure; 0 where the store itself refused. */
    int code = 0;
};

/** Closes a connection with `sqlite3_close_v2`. */
struct ConnectionCloser
{
    void operator() (sqlite3* connection) const noexcept;
};

/** One open database file, closed when it goes. */
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

/** SQLite's message for the connection's last failure; "out of memory" without a connection. */
std::string sqliteMessage (sqlite3* connection);

/** Opens (creating it empty when missing) the database file at a UTF-8 path, in serialized mode,
    with extended result codes. Throws "cannot open <path>: <SQLite's message>". */
Connection openDatabase (const std::string& path);

/** Opens an existing database file at a UTF-8 path for reading only, in serialized mode, with
    extended result codes: a missing file is not created. Throws as `openDatabase` does. */
Connection openDatabaseForReading (const std::string& path);

/** One prepared statement on a connection it does not own, finalised when it goes, on every path. */
class Statement
{
public:
    Statement (sqlite3* connection, sqlite3_stmt* statement) noexcept : connection (connection), statement (statement) {}
    ~Statement();
    Statement (const Statement&) = delete;
    Statement& operator= (const Statement&) = delete;

    sqlite3* connection = nullptr;
    sqlite3_stmt* statement = nullptr;
};

/** The connection's file could be opened only for reading (its file system or its flags refuse
    writing it). */
bool isReadOnly (sqlite3* connection);

/** Prepares `sql` (its whole length) on the connection. Throws "cannot prepare \"<sql>\": <SQLite's
    message>". */
std::unique_ptr<Statement> prepareStatement (sqlite3* connection, std::string_view sql);

/** Throws "cannot bind parameter <n>: <SQLite's message>" for a result code other than 0. */
void bindFailed (const Statement& statement, int code, int parameter);

/** Binds parameter `parameter` (from 1): an integer, a boolean as 0 or 1, a number, NULL, or a
    UTF-8 text that SQLite copies. Throws as `bindFailed` does. */
void bindInteger (Statement& statement, int parameter, std::int64_t value);
void bindBoolean (Statement& statement, int parameter, bool value);
void bindNumber (Statement& statement, int parameter, double value);
void bindNull (Statement& statement, int parameter);
void bindText (Statement& statement, int parameter, std::string_view text);

/** Steps a statement that must not return rows, then resets it and clears its bindings so it can
    be bound and stepped again. Throws "a statement returned a row where none was expected" for a
    row, "statement failed: <SQLite's message>" for any other failure. */
void stepDone (Statement& statement);

/** Steps a query: true with a row to read, false once it is done. Throws "statement failed:
    <SQLite's message>" for anything else. */
bool stepRow (Statement& statement);

/** Column `column` (from 0) of the current row: absent when NULL; an integer, a number, or the
    text's bytes as UTF-8 (a NULL text reads as the empty text). */
bool columnAbsent (const Statement& statement, int column);
std::int64_t columnInteger (const Statement& statement, int column);
double columnNumber (const Statement& statement, int column);
std::string columnText (const Statement& statement, int column);

/** Runs one or more SQL statements that return nothing. Throws "SQL failed: <SQLite's message>". */
void execScript (sqlite3* connection, std::string_view sql);

/** Rolls back, when it goes uncommitted, the transaction its owner began; a failed rollback is
    ignored. */
class Transaction
{
public:
    explicit Transaction (sqlite3* connection) noexcept : connection (connection) {}
    ~Transaction();
    Transaction (const Transaction&) = delete;
    Transaction& operator= (const Transaction&) = delete;

    /** Marks the transaction committed, once its owner ran "COMMIT". */
    void committed() noexcept { done = true; }

    sqlite3* connection = nullptr;
    bool done = false;
};
} // namespace tamblet::brimvale::sqlite
