/*
 * Checks how the projects below one root folder are found, ordered and cut, and how the chosen
 * order is stored in the settings. Listing tests build real project folders through
 * ProjectStore::open and then set their rows with sqlite3 directly, so listProjects reads
 * databases the store itself made. They all work in the same folders under tempuser::userFolder(),
 * which the fixture empties before every test. The sorting tests use rows built in memory, and the
 * settings tests need only a PropertiesFile.
 */
#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/ProjectStore.h"
#include "brimvale/store/RecentProjects.h"

#include "tests/support/TempUser.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
namespace fs = std::filesystem;

namespace
{
// listProjects takes no path, so the tests have to put their projects exactly where it looks. With
// another path here the tests that expect rows would fail, while those that expect an empty list
// would still pass and prove nothing.
fs::path rootPath()
{
    return tempuser::userFolder() / "Music" / "Pellory" / "Brimvale";
}

juce::File fileAt (const fs::path& path)
{
    // The path's bytes are read as UTF-8, since a juce::String made from a plain char pointer
    // expects ASCII and a user folder may hold other letters.
    return juce::File (juce::String::fromUTF8 (path.string().c_str()));
}

// Makes the parent folders too, so one call can set up a whole project folder, and replaces what
// an earlier call wrote to the same path.
void write (const fs::path& path, const std::string& bytes)
{
    fs::create_directories (path.parent_path());
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

/** Runs one statement on the file with the sqlite3 library directly, its texts bound in order. */
void runOn (const fs::path& db, const std::string& sql, const std::vector<std::optional<std::string>>& texts)
{
    sqlite3* connection = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so a wrong path fails here instead of leaving a new empty
    // database. A failed ASSERT leaves only this function; the calling test runs on with the
    // failure recorded.
    ASSERT_EQ (sqlite3_open_v2 (db.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // Only the first statement of the text is compiled, so a script of several would stop after
    // one.
    ASSERT_EQ (sqlite3_prepare_v2 (connection, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg (connection);
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        // SQLite counts parameters from 1, so texts[0] is bound to ?1.
        const int at = static_cast<int> (i) + 1;
        // An absent text becomes NULL, while an empty string stays an empty text; the test of the
        // empty source relies on the difference.
        if (texts[i])
            sqlite3_bind_text (statement, at, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null (statement, at);
    }
    // SQLITE_DONE on the first step means the statement must give no rows: an UPDATE or DELETE
    // passes, a SELECT that finds something does not.
    EXPECT_EQ (sqlite3_step (statement), SQLITE_DONE) << sqlite3_errmsg (connection);
    // Finalized before the close, so that the connection really ends here and does not linger for
    // an open statement.
    sqlite3_finalize (statement);
    sqlite3_close_v2 (connection);
}

/** A fresh, empty projects root, and the folder of the originals outside it. */
struct Recent : ::testing::Test
{
    // Clears at the start and not at the end, so whatever an earlier test left cannot be listed in
    // this one. The member mixes already has its value here, because member initializers run
    // before the constructor's body.
    Recent()
    {
        fs::remove_all (rootPath());
        fs::remove_all (mixes);
        fs::create_directories (rootPath());
        fs::create_directories (mixes);
    }

    /** A project in the root, opened for the original of that name in the mixes folder (made
        when `withOriginal`), with its header's times set as given. */
    fs::path project (const std::string& folderName, const std::string& original, std::int64_t created, std::int64_t opened,
                      bool withOriginal = true)
    {
        const fs::path folder = rootPath() / folderName;
        fs::create_directories (folder);
        if (withOriginal)
            write (mixes / original, "mix");
        juce::String error;
        // The returned store is a temporary that is gone at the end of this statement, so the
        // project is closed before its row is changed below.
        EXPECT_NE (ProjectStore::open (fileAt (folder), fileAt (mixes / original), error), nullptr) << error;
        // Opening stamps the row with the current time, so the wanted times can only be set
        // afterwards; opening the project again would move opened_ms on.
        runOn (folder / "project.db", "UPDATE project SET created_ms = ?1, opened_ms = ?2 WHERE id = 1",
               { std::to_string (created), std::to_string (opened) });
        return folder;
    }

    // Keeps the order of the list, so comparing the result checks the order as well as the
    // members.
    static std::vector<std::string> folderNames (const std::vector<RecentProject>& projects)
    {
        std::vector<std::string> names;
        for (const RecentProject& p : projects)
            names.push_back (p.folder.getFileName().toStdString());
        return names;
    }

    const fs::path mixes = tempuser::userFolder() / "mixes";
};

// The file carries the name that is sorted by, the folder a short mark that tells the rows apart
// in the result and settles the last ties. Neither path needs to exist, and the time of creation
// stays at its default, equal in all rows.
RecentProject row (const std::string& name, std::int32_t masters, std::int64_t opened, const std::string& folder)
{
    RecentProject p;
    p.file = juce::File ("/mixes/" + juce::String (name) + ".wav");
    p.folder = juce::File ("/projects/" + juce::String (folder));
    p.masters = masters;
    p.opened = juce::Time (opened);
    return p;
}

// Takes the rows by value because sortRecentProjects reorders them in place; each case thus starts
// from the same input order.
std::vector<std::string> order (std::vector<RecentProject> rows, const RecentSort& sort)
{
    sortRecentProjects (sort, rows);
    std::vector<std::string> folders;
    for (const RecentProject& p : rows)
        folders.push_back (p.folder.getFileName().toStdString());
    return folders;
}

/** A settings file of its own in the temporary user folder, never saved by itself. */
struct Settings
{
    Settings() : file (fileAt (tempuser::userFolder() / "settings.xml"), options()) {}

    static juce::PropertiesFile::Options options()
    {
        juce::PropertiesFile::Options o;
        // A negative delay switches off the timed save that would otherwise follow a change.
        o.millisecondsBeforeSaving = -1;
        return o;
    }

    juce::PropertiesFile file;
};
} // namespace

TEST_F (Recent, NoRootOrAnEmptyRootListsNothing)
{
    EXPECT_TRUE (listProjects (12).empty());
    // Takes the root away together with its parents; the last check then shows that listing does
    // not create them again.
    fs::remove_all (tempuser::userFolder() / "Music");
    EXPECT_TRUE (listProjects (12).empty());
    EXPECT_FALSE (fs::exists (tempuser::userFolder() / "Music"));
}

// Three of the names count as masters: "#1 a.wav", "#2 b.WAV" and "#x.wav". A master is a file
// that starts with # and ends in .wav in either letter case, with no number needed. "a.wav" and
// the copy lack the #, "#3 c.mp3" has the wrong ending, and "#4 d.wav" is a folder.
TEST_F (Recent, AProjectIsListedWithItsFactsAndItsCopyAsTheFileToOpen)
{
    const fs::path folder = project ("Song 01f9f1", "Song.wav", 1000, 5000);
    write (folder / "Song.wav", "copy");
    for (const char* name : { "#1 a.wav", "#2 b.WAV", "#x.wav", "a.wav", "#3 c.mp3" })
        write (folder / name, "w");
    fs::create_directories (folder / "#4 d.wav");

    const auto projects = listProjects (12);
    ASSERT_EQ (projects.size(), 1u);
    EXPECT_EQ (projects[0].folder, fileAt (folder));
    EXPECT_EQ (projects[0].source, fileAt (mixes / "Song.wav"));
    EXPECT_EQ (projects[0].file, fileAt (folder / "Song.wav"));
    EXPECT_EQ (projects[0].masters, 3);
    EXPECT_EQ (projects[0].created.toMilliseconds(), 1000);
    EXPECT_EQ (projects[0].opened.toMilliseconds(), 5000);
}

// Goes through three states of one project whose database stays in place: only the original,
// neither file, only the copy. A project left out for want of a file comes back as soon as one of
// the two exists.
TEST_F (Recent, WithoutItsCopyTheOriginalOpensAndWithoutBothItIsLeftOut)
{
    const fs::path folder = project ("Song 01f9f1", "Song.wav", 1000, 5000);
    write (folder / "Song.wav", "copy");
    fs::remove (folder / "Song.wav");
    auto projects = listProjects (12);
    ASSERT_EQ (projects.size(), 1u);
    EXPECT_EQ (projects[0].file, fileAt (mixes / "Song.wav"));

    fs::remove (mixes / "Song.wav");
    EXPECT_TRUE (listProjects (12).empty());

    write (folder / "Song.wav", "copy");
    projects = listProjects (12);
    ASSERT_EQ (projects.size(), 1u);
    EXPECT_EQ (projects[0].file, fileAt (folder / "Song.wav"));
}

TEST_F (Recent, FoldersThatAreNoReadableProjectAreLeftOut)
{
    // The one sound project shows that the bad folders beside it are skipped one by one and do not
    // end the listing.
    project ("Good 000000", "Good.wav", 1, 2);
    fs::create_directories (rootPath() / "NoDb 000000");
    write (rootPath() / "Garbage 000000" / "project.db", "not a database at all, just text");
    write (rootPath() / "file.wav", "a file, not a folder");
    const fs::path emptySource = project ("Empty 000000", "Empty.wav", 1, 2);
    runOn (emptySource / "project.db", "UPDATE project SET source = ?1", { std::string() });
    const fs::path relative = project ("Relative 000000", "Relative.wav", 1, 2);
    runOn (relative / "project.db", "UPDATE project SET source = ?1", { std::string ("Relative.wav") });
    // With the copy in place there is a file to open, so only the relative source path can be what
    // rules this project out.
    write (relative / "Relative.wav", "copy");
    const fs::path noRow = project ("NoRow 000000", "NoRow.wav", 1, 2);
    runOn (noRow / "project.db", "DELETE FROM project", {});

    EXPECT_EQ (folderNames (listProjects (12)), (std::vector<std::string> { "Good 000000" }));
    // Listing writes nothing: the folder without a database still has none.
    EXPECT_FALSE (fs::exists (rootPath() / "NoDb 000000" / "project.db"));
}

// The projects are opened at 0, 1000 and so on up to 29000, so a limit of 12 keeps P29 down to
// P18. A limit of zero or less gives an empty list, and one above the number of projects gives all
// 30.
TEST_F (Recent, TheListIsCutToTheNewestOpened)
{
    // Names built by appending, which GCC 12 does not misread as an overlapping copy.
    const auto named = [] (int i, const char* tail) { return std::string ("P").append (std::to_string (i)).append (tail); };
    for (int i = 0; i < 30; ++i)
        project (named (i, " 000000"), named (i, ".wav"), 0, 1000 * i);

    std::vector<std::string> newest;
    for (int i = 29; i >= 18; --i)
        newest.push_back (named (i, " 000000"));
    EXPECT_EQ (folderNames (listProjects (12)), newest);
    EXPECT_TRUE (listProjects (0).empty());
    EXPECT_TRUE (listProjects (-1).empty());
    EXPECT_EQ (listProjects (100).size(), 30u);
}

TEST_F (Recent, EqualOpeningsGoToTheLaterCreatedThenTheBytewiseSmallerFolder)
{
    project ("a 000000", "a.wav", 100, 500);
    project ("B 000000", "B.wav", 100, 500);
    project ("c 000000", "c.wav", 200, 500);
    // Created last but opened first, so it shows that the time of creation counts only between
    // equal openings.
    project ("d 000000", "d.wav", 900, 400);
    // Upper-case letters come before lower-case ones byte for byte.
    EXPECT_EQ (folderNames (listProjects (12)), (std::vector<std::string> { "c 000000", "B 000000", "a 000000", "d 000000" }));
}

// Unreversed means A to Z for names but the largest first for masters and openings. Names ignore
// letter case and compare numbers by value: "take 2" comes before "Take 10", where a comparison by
// characters would put "Take 10" first.
TEST (RecentProjects, SortingByEachColumnInBothDirections)
{
    const std::vector<RecentProject> rows { row ("Take 10", 1, 300, "p1"), row ("take 2", 4, 100, "p2"), row ("Alpha", 2, 200, "p3") };
    using C = RecentSort::Column;
    struct Case
    {
        RecentSort sort;
        std::vector<std::string> folders;
    };
    for (const Case& c : { Case { { C::name, false }, { "p3", "p2", "p1" } },
                           Case { { C::name, true }, { "p1", "p2", "p3" } },
                           Case { { C::masters, false }, { "p2", "p3", "p1" } },
                           Case { { C::masters, true }, { "p1", "p3", "p2" } },
                           Case { { C::opened, false }, { "p1", "p3", "p2" } },
                           Case { { C::opened, true }, { "p2", "p3", "p1" } } })
        EXPECT_EQ (order (rows, c.sort), c.folders) << static_cast<int> (c.sort.by) << " " << c.sort.reversed;
}

// Reversing turns only the chosen column, not the rules for ties. By name or masters the row
// opened at 100 is last both ways. The two opened at 300 run p0 before p2 by folder, though the
// input has them the other way round, so keeping the input order would not pass.
TEST (RecentProjects, EqualRowsRunNewestOpenedFirstInBothDirections)
{
    // Equal names (letter case aside) and masters; two also opened at the same moment.
    const std::vector<RecentProject> rows { row ("Song", 2, 100, "p1"), row ("song", 2, 300, "p2"), row ("SONG", 2, 300, "p0") };
    using C = RecentSort::Column;
    for (const RecentSort sort : { RecentSort { C::name, false }, RecentSort { C::name, true }, RecentSort { C::masters, false },
                                   RecentSort { C::masters, true } })
        EXPECT_EQ (order (rows, sort), (std::vector<std::string> { "p0", "p2", "p1" }));
    for (const RecentSort sort : { RecentSort { C::opened, false }, RecentSort { C::opened, true } })
        EXPECT_EQ (order (rows, sort), (sort.reversed ? std::vector<std::string> { "p1", "p0", "p2" } : std::vector<std::string> { "p0", "p2", "p1" }));
}

// The value has to match exactly: a column's word in lower case, then at most one " reversed"
// after a single space. Anything else gives the whole default, so "foo reversed" does not keep its
// direction either.
TEST (RecentProjects, TheSettingsValueGivesTheOrderOrTheDefault)
{
    using C = RecentSort::Column;
    struct Case
    {
        std::optional<std::string> value;
        RecentSort sort;
    };
    for (const Case& c : { Case { "masters reversed", { C::masters, true } },
                           Case { "name", { C::name, false } },
                           Case { "opened reversed", { C::opened, true } },
                           Case { "name reversed", { C::name, true } },
                           Case { "Name", {} },
                           Case { "foo reversed", {} },
                           Case { "masters  reversed", {} },
                           Case { "masters reversed reversed", {} },
                           Case { " reversed", {} },
                           Case { "", {} },
                           Case { std::nullopt, {} } })
    {
        Settings settings;
        if (c.value)
            settings.file.setValue ("recentSort", juce::String (*c.value));
        EXPECT_EQ (recentSort (settings.file), c.sort) << c.value.value_or ("(missing)");
    }
    // Fixes what the empty sorts in the cases above stand for.
    EXPECT_EQ (RecentSort(), (RecentSort { C::opened, false }));
}

// The default order is written out as "opened" too, not left blank. Each text is also read back
// through recentSort, so the writer and the reader must change together or a stored order falls
// back to the default.
TEST (RecentProjects, PutRecentSortWritesTheColumnsWordAndReversed)
{
    using C = RecentSort::Column;
    struct Case
    {
        RecentSort sort;
        const char* text;
    };
    for (const Case& c : { Case { { C::name, false }, "name" },
                           Case { { C::name, true }, "name reversed" },
                           Case { { C::masters, false }, "masters" },
                           Case { { C::masters, true }, "masters reversed" },
                           Case { { C::opened, false }, "opened" },
                           Case { { C::opened, true }, "opened reversed" } })
    {
        Settings settings;
        putRecentSort (c.sort, settings.file);
        EXPECT_EQ (settings.file.getValue ("recentSort").toStdString(), c.text);
        EXPECT_EQ (recentSort (settings.file), c.sort);
    }
}

TEST (RecentProjects, AHeaderClickTurnsTheActiveColumnOrStartsAnotherUnreversed)
{
    using C = RecentSort::Column;
    struct Case
    {
        RecentSort from;
        C column;
        RecentSort to;
    };
    // A new column does not take over the direction of the old one: from masters reversed, a click
    // on name gives name unreversed.
    for (const Case& c : { Case { { C::opened, false }, C::opened, { C::opened, true } },
                           Case { { C::opened, true }, C::opened, { C::opened, false } },
                           Case { { C::opened, false }, C::name, { C::name, false } },
                           Case { { C::masters, true }, C::name, { C::name, false } },
                           Case { { C::name, true }, C::masters, { C::masters, false } } })
        EXPECT_EQ (c.from.headerState (c.column), c.to);

    struct Way
    {
        RecentSort sort;
        bool descending;
    };
    // Descending is not the same as reversed: the two agree for names, but masters and openings
    // run from the largest down when unreversed, so there they are opposites.
    for (const Way& w : { Way { { C::name, false }, false },
                          Way { { C::name, true }, true },
                          Way { { C::masters, false }, true },
                          Way { { C::masters, true }, false },
                          Way { { C::opened, false }, true },
                          Way { { C::opened, true }, false } })
        EXPECT_EQ (w.sort.descending(), w.descending);
}
