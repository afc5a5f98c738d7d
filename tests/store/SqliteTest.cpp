#include "brimvale/store/Sqlite.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

using namespace tamblet::brimvale::sqlite;

namespace
{
/** The text of the StoreError that `run` throws; empty when it throws none. */
template <typename Run>
std::string errorOf (Run run)
{
    try
    {
        run();
    }
    catch (const StoreError& error)
    {
        return error.what();
    }
    return {};
}

std::int64_t countOf (sqlite3* connection, const std::string& table)
{
    const auto count = prepareStatement (connection, "SELECT count(*) FROM " + table);
    EXPECT_TRUE (stepRow (*count));
    return columnInteger (*count, 0);
}
} // namespace

// A written row comes back as it was bound, a NULL as absent, a text with its exact bytes; one
// statement is bound and stepped again for the next element of a list.
TEST (Sqlite, BoundRowsComeBackAndOneStatementWritesAList)
{
    testsignals::TempFolder folder;
    const Connection db = openDatabase (folder.file ("project.db"));
    execScript (db.get(), "CREATE TABLE t (n INTEGER, x REAL, s TEXT, b INTEGER) STRICT;");
    const auto insert = prepareStatement (db.get(), "INSERT INTO t (n, x, s, b) VALUES (?1, ?2, ?3, ?4)");
    const std::string texts[] = { "Song \xc3\xa9t\xc3\xa9.wav", std::string ("a\0b", 3), "" };
    for (int i = 0; i < 3; ++i)
    {
        bindInteger (*insert, 1, i - 1);
        if (i == 1)
            bindNull (*insert, 2);
        else
            bindNumber (*insert, 2, -14.25 * i);
        bindText (*insert, 3, texts[i]);
        bindBoolean (*insert, 4, i == 2);
        stepDone (*insert);
    }

    const auto rows = prepareStatement (db.get(), "SELECT n, x, s, b FROM t ORDER BY n");
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (stepRow (*rows)) << i;
        EXPECT_EQ (columnInteger (*rows, 0), i - 1);
        EXPECT_EQ (columnAbsent (*rows, 1), i == 1);
        if (i != 1)
        {
            EXPECT_EQ (columnNumber (*rows, 1), -14.25 * i);
        }
        EXPECT_EQ (columnText (*rows, 2), texts[i]);
        EXPECT_EQ (columnInteger (*rows, 3), i == 2 ? 1 : 0);
    }
    EXPECT_FALSE (stepRow (*rows));
    // The bindings were cleared after each step: a step without them writes NULLs.
    stepDone (*insert);
    const auto nulls = prepareStatement (db.get(), "SELECT count(*) FROM t WHERE n IS NULL AND s IS NULL");
    ASSERT_TRUE (stepRow (*nulls));
    EXPECT_EQ (columnInteger (*nulls, 0), 1);
}

// Every failure is one error whose text names what failed and ends with SQLite's own message.
TEST (Sqlite, FailuresSayWhatFailedWithSqlitesMessage)
{
    testsignals::TempFolder folder;
    const Connection db = openDatabase (folder.file ("project.db"));
    execScript (db.get(), "CREATE TABLE t (n INTEGER PRIMARY KEY) STRICT; INSERT INTO t VALUES (1);");

    EXPECT_EQ (errorOf ([&] { prepareStatement (db.get(), "SELEC 1"); }), "cannot prepare \"SELEC 1\": near \"SELEC\": syntax error");
    const auto insert = prepareStatement (db.get(), "INSERT INTO t VALUES (?1)");
    EXPECT_EQ (errorOf ([&] { bindInteger (*insert, 2, 5); }), "cannot bind parameter 2: column index out of range");
    bindInteger (*insert, 1, 1);
    EXPECT_EQ (errorOf ([&] { stepDone (*insert); }), "statement failed: UNIQUE constraint failed: t.n");
    const auto select = prepareStatement (db.get(), "SELECT n FROM t");
    EXPECT_EQ (errorOf ([&] { stepDone (*select); }), "a statement returned a row where none was expected");
    EXPECT_EQ (errorOf ([&] { execScript (db.get(), "INSERT INTO nowhere VALUES (1)"); }), "SQL failed: no such table: nowhere");
    const std::string missing = folder.file ("no/such/folder/project.db");
    EXPECT_EQ (errorOf ([&] { openDatabase (missing); }), "cannot open " + missing + ": unable to open database file");
    EXPECT_EQ (sqliteMessage (nullptr), "out of memory");
}

// A transaction its owner did not commit is rolled back when it goes, on an error's way out too;
// a committed one stays.
TEST (Sqlite, AnUncommittedTransactionRollsBack)
{
    testsignals::TempFolder folder;
    const Connection db = openDatabase (folder.file ("project.db"));
    execScript (db.get(), "CREATE TABLE t (n INTEGER PRIMARY KEY) STRICT;");

    const std::string error = errorOf ([&] {
        Transaction transaction (db.get());
        execScript (db.get(), "BEGIN IMMEDIATE; INSERT INTO t VALUES (1);");
        execScript (db.get(), "INSERT INTO t VALUES (1);");
    });
    EXPECT_EQ (error, "SQL failed: UNIQUE constraint failed: t.n");
    EXPECT_EQ (countOf (db.get(), "t"), 0);

    {
        Transaction transaction (db.get());
        execScript (db.get(), "BEGIN IMMEDIATE; INSERT INTO t VALUES (2);");
        execScript (db.get(), "COMMIT");
        transaction.committed();
    }
    EXPECT_EQ (countOf (db.get(), "t"), 1);
    // A transaction that never began rolls back nothing, and says nothing of it.
    {
        Transaction nothing (db.get());
    }
    EXPECT_EQ (countOf (db.get(), "t"), 1);
}
