/*
 * Tests the calls that map an audio file to its project folder under one root, copy the file into
 * it, name and list the masters there, and clear away part files. The Folders fixture empties the
 * root and an outside folder before a test, so the tests can compare whole directory listings and
 * notice a stray file. Pure mappings such as projectFolderForSource are checked apart from calls
 * that write, such as projectFolderFor and copyIntoProject. Expected hash digits are written out
 * as literals, so a change to the hash or the naming rule shows up as folders that would no longer
 * be found.
 */
#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/IoJobs.h"

#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace tamblet::brimvale;
namespace fs = std::filesystem;
using namespace storetest;

namespace
{
// Reads in binary mode through stream buffer iterators, so blanks and line ends come back
// unchanged. A file that cannot be opened gives an empty string rather than an error.
std::string read (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// The listing is sorted because a directory iterator promises no order. The sort is by byte, so
// capitals come before small letters: "Song.wav" stands before "project.db" in the lists the tests
// expect.
std::vector<std::string> namesIn (const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

/** A fresh, empty projects root and an empty folder outside it. */
struct Folders : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so this runs before every TEST_F. Both trees
    // are removed first because they have fixed paths and may still hold what an earlier test or
    // run left there.
    Folders()
    {
        fs::remove_all (rootPath());
        fs::remove_all (outside);
        fs::create_directories (rootPath());
        fs::create_directories (outside);
    }

    /** A project folder in the root: a folder holding a file named project.db. */
    fs::path project (const std::string& name)
    {
        // The folder is not created here, so this leans on write making missing parents. A name
        // with a slash, such as "group/Deep 000000", gives a project two levels below the root.
        const fs::path folder = rootPath() / name;
        write (folder / "project.db", "");
        return folder;
    }

    // A default member initialiser runs before the constructor's body, so the path is set by the
    // time the body removes and recreates the folder, although it is declared further down.
    const fs::path outside = tempuser::userFolder() / "mixes";
};
} // namespace

TEST (ProjectFolders, RootIsPelloryBrimvaleInTheMusicFolder)
{
    EXPECT_EQ (projectsRoot().getFullPathName().toStdString(), rootPath().string());
    // Equal addresses show that both calls hand out a reference to one object and not a new value.
    EXPECT_EQ (&projectsRoot(), &projectsRoot());
}

TEST (ProjectFolders, HashDigitsAreTheTopOfThePathsHashPaddedToSixteen)
{
    // Worked out independently: h = h * 101 + code point, modulo 2^64, over the path's text.
    struct Case
    {
        const char* path;
        const char* digits;
    };
    // The digits are the first six of the hash written as sixteen hex digits. For "/ab": 47 * 101
    // + 97 = 4844, then 4844 * 101 + 98 = 489342, which is 7777e in hex. Padded to sixteen that
    // begins with eleven zeros, so the result is "000000". The path with accented letters goes
    // through fromUTF8, so its code points are hashed and not its bytes.
    for (const Case& c : { Case { "D:\\Mixes\\Song.wav", "23d576" },
                           Case { "/music/a/Song.wav", "01f9f1" },
                           Case { "/music/b/Song.wav", "11277e" },
                           Case { "/tmp/\xc3\x9cn\xc3\xaf Song.wav", "7342a4" },
                           Case { "/ab", "000000" },
                           Case { "", "000000" } })
        EXPECT_EQ (pathHashDigits (juce::String::fromUTF8 (c.path)).toStdString(), c.digits) << c.path;
}

TEST (ProjectFolders, FolderNameIsTheLegalStemABlankAndTheDigits)
{
    struct Case
    {
        std::string fileName;
        const char* path;
        std::string name;
    };
    // Just the last extension goes ("a.b.flac" keeps "a.b"), and a name that is nothing but an
    // extension is kept whole. Characters a file name may not hold are removed, not replaced. The
    // stem is cut to 128 characters before the blank and the six digits are added, so the
    // 200-letter name ends up 135 long with its digits intact.
    for (const Case& c : { Case { "Song.wav", "D:\\Mixes\\Song.wav", "Song 23d576" },
                           Case { "a.b.flac", "/ab", "a.b 000000" },
                           Case { "noext", "/ab", "noext 000000" },
                           Case { ".wav", "/ab", ".wav 000000" },
                           Case { "My \"best\": mix?.wav", "/ab", "My best mix 000000" },
                           // Every character removed: the name begins with the blank.
                           Case { "#@,;:<>*^|?.wav", "/ab", " 000000" },
                           Case { std::string (200, 'x') + ".wav", "/ab", std::string (128, 'x') + " 000000" } })
        EXPECT_EQ (projectFolderName (juce::String::fromUTF8 (c.fileName.c_str()), c.path).toStdString(), c.name) << c.fileName;
}

TEST_F (Folders, TheSameNameInTwoFoldersMapsToTwoProjects)
{
    // Neither source exists on disk. The mapping works from the path's text, and the digits keep
    // two files of the same name apart.
    const juce::File a ("/music/a/Song.wav");
    const juce::File b ("/music/b/Song.wav");
    EXPECT_EQ (projectFolderForSource (a), fileAt (rootPath() / "Song 01f9f1"));
    EXPECT_EQ (projectFolderForSource (b), fileAt (rootPath() / "Song 11277e"));
    // A File built anew from the same path must map to the same folder, otherwise a project could
    // not be found again later.
    EXPECT_EQ (projectFolderForSource (a), projectFolderForSource (juce::File ("/music/a/Song.wav")));
    // Asking for the folder must not create it, so a caller can ask without leaving empty folders
    // behind.
    EXPECT_TRUE (namesIn (rootPath()).empty());
}

TEST_F (Folders, ProjectFolderForMakesTheFolderWithItsParents)
{
    // The root lies below this folder, so removing it leaves projectFolderFor with every missing
    // parent to create.
    fs::remove_all (tempuser::userFolder() / "Music");
    const juce::File source ("/music/a/Song.wav");
    const juce::File folder = projectFolderForSource (source);
    // The mapping alone has run so far and must have left the disk untouched. The creation happens
    // in the next call.
    EXPECT_FALSE (fs::exists (tempuser::userFolder() / "Music"));
    EXPECT_EQ (projectFolderFor (source), folder);
    EXPECT_TRUE (fs::is_directory (rootPath() / "Song 01f9f1"));
    // A second call finds the folder already there, which counts as success and gives the same
    // answer without a second folder.
    EXPECT_EQ (projectFolderFor (source), folder);
    EXPECT_EQ (namesIn (rootPath()), (std::vector<std::string> { "Song 01f9f1" }));
}

TEST_F (Folders, ASourceInAProjectFolderHasThatFolder)
{
    // The file placed here is called Take.wav while the folder is named for Song, so the expected
    // answer cannot come from the name mapping. It has to come from noticing that the file already
    // lies in a project folder.
    const fs::path folder = project ("Song 01f9f1");
    write (folder / "Take.wav", "take");
    const juce::File source = fileAt (folder / "Take.wav");
    EXPECT_EQ (projectFolderForSource (source), fileAt (folder));
    EXPECT_EQ (projectFolderFor (source), fileAt (folder));
    // The listing proves that no "Take" project was made beside the one that holds the file.
    EXPECT_EQ (namesIn (rootPath()), (std::vector<std::string> { "Song 01f9f1" }));

    // A folder in the root without a project.db is no project: its file gets a project of its own.
    write (rootPath() / "loose" / "Take.wav", "take");
    const juce::File loose = fileAt (rootPath() / "loose" / "Take.wav");
    EXPECT_EQ (projectFolderForSource (loose).getParentDirectory(), projectsRoot());
    // Just the stem and the blank are checked, because the digits depend on the full path of the
    // test's root.
    EXPECT_TRUE (projectFolderForSource (loose).getFileName().startsWith ("Take "));
}

TEST_F (Folders, AProjectFolderLiesInsideTheRootAndHoldsAProjectDbFile)
{
    // Puts a project.db in the root itself and in a folder outside it, so that the two refusals
    // below rest on where the folder lies and not on a missing file.
    write (rootPath() / "project.db", "");
    write (outside / "project.db", "");
    project ("Song 01f9f1");
    project ("group/Deep 000000");
    // Here project.db is a directory. Mere existence of the name is not enough for a project, it
    // has to be a file.
    fs::create_directories (rootPath() / "Dir 000000" / "project.db");
    fs::create_directories (rootPath() / "Empty 000000");

    struct Case
    {
        fs::path folder;
        bool project;
    };
    // A project may lie deeper than one level below the root, as "group/Deep 000000" does, but the
    // root is not a project even with a project.db in it. A folder that does not exist answers
    // false.
    for (const Case& c : { Case { rootPath(), false },
                           Case { outside, false },
                           Case { rootPath() / "Song 01f9f1", true },
                           Case { rootPath() / "group" / "Deep 000000", true },
                           Case { rootPath() / "Dir 000000", false },
                           Case { rootPath() / "Empty 000000", false },
                           Case { rootPath() / "Missing 000000", false } })
        EXPECT_EQ (isProjectFolder (fileAt (c.folder)), c.project) << c.folder;
}

TEST_F (Folders, CopyIntoProjectCopiesAMissingOrOtherSizedCopy)
{
    const fs::path folder = project ("Song 01f9f1");
    write (outside / "Song.wav", "the mix");
    const juce::File source = fileAt (outside / "Song.wav");

    EXPECT_TRUE (copyIntoProject (fileAt (folder), source));
    EXPECT_EQ (read (folder / "Song.wav"), "the mix");

    // The text grows from 7 to 14 bytes, so the size alone is enough to make the old copy out of
    // date.
    write (outside / "Song.wav", "the longer mix");
    EXPECT_TRUE (copyIntoProject (fileAt (folder), source));
    EXPECT_EQ (read (folder / "Song.wav"), "the longer mix");
    // The copy takes over the source's write time. Later calls rely on that: size and time
    // together decide whether the copy is current.
    EXPECT_EQ (fs::last_write_time (folder / "Song.wav"), fs::last_write_time (outside / "Song.wav"));
    // An exact listing also shows that no part file stays behind after a successful copy.
    EXPECT_EQ (namesIn (folder), (std::vector<std::string> { "Song.wav", "project.db" }));
}

TEST_F (Folders, ACopyOfTheSameSizeAndTimeIsTakenAsCurrent)
{
    const fs::path folder = project ("Song 01f9f1");
    write (outside / "Song.wav", "abc");
    write (folder / "Song.wav", "xyz");
    // Both files hold three bytes, and giving them one write time makes them look alike to the
    // check although the contents differ.
    fs::last_write_time (folder / "Song.wav", fs::last_write_time (outside / "Song.wav"));

    // The contents are not compared: a copy that looks current is kept.
    EXPECT_TRUE (copyIntoProject (fileAt (folder), fileAt (outside / "Song.wav")));
    EXPECT_EQ (read (folder / "Song.wav"), "xyz");
}

TEST_F (Folders, ASameSizedSourceWithAnotherTimeIsCopiedAgain)
{
    using namespace std::chrono_literals;
    // A re-exported mix keeps its size; only its time tells. Less than a second counts too.
    for (const auto shift : { 3ms, -3ms, 2000ms })
    {
        const fs::path folder = project ("Song 01f9f1");
        write (outside / "Song.wav", "new mix");
        write (folder / "Song.wav", "old mix");
        // Read before the copy is made, so the later comparison also shows that the source's own
        // time was not moved.
        const auto sourceTime = fs::last_write_time (outside / "Song.wav");
        fs::last_write_time (folder / "Song.wav", sourceTime - shift);

        EXPECT_TRUE (copyIntoProject (fileAt (folder), fileAt (outside / "Song.wav")));
        EXPECT_EQ (read (folder / "Song.wav"), "new mix") << shift.count();
        EXPECT_EQ (fs::last_write_time (folder / "Song.wav"), sourceTime);
        EXPECT_EQ (namesIn (folder), (std::vector<std::string> { "Song.wav", "project.db" }));

        // The copy now carries the source's time, so the next call leaves it in place.
        struct stat before {};
        struct stat after {};
        ::stat ((folder / "Song.wav").c_str(), &before);
        EXPECT_TRUE (copyIntoProject (fileAt (folder), fileAt (outside / "Song.wav")));
        ::stat ((folder / "Song.wav").c_str(), &after);
        // The same inode means the file was not exchanged for a new one. A copy written beside it
        // and renamed over it would carry another inode even with equal bytes and time.
        EXPECT_EQ (before.st_ino, after.st_ino);
        // The next round starts with no copy and no database, so a shift cannot pass on what the
        // round before it left.
        fs::remove_all (folder);
    }
}

TEST_F (Folders, CopyIntoProjectOfTheCopyItselfDoesNothing)
{
    const fs::path folder = project ("Song 01f9f1");
    write (folder / "Song.wav", "mix");
    // Source and destination are one file here. It must be recognised as such, since opening it
    // for writing as the destination could empty it before it was read.
    EXPECT_TRUE (copyIntoProject (fileAt (folder), fileAt (folder / "Song.wav")));
    EXPECT_EQ (read (folder / "Song.wav"), "mix");
    EXPECT_EQ (namesIn (folder), (std::vector<std::string> { "Song.wav", "project.db" }));
}

TEST_F (Folders, AFailedCopyAnswersFalseAndLeavesNoPartFile)
{
    const fs::path folder = project ("Song 01f9f1");
    // The source does not exist. The project must be left with nothing but its database, neither
    // an empty copy nor a part file.
    EXPECT_FALSE (copyIntoProject (fileAt (folder), fileAt (outside / "Gone.wav")));
    EXPECT_EQ (namesIn (folder), (std::vector<std::string> { "project.db" }));

    // A folder in the copy's place cannot be replaced by the copy.
    write (outside / "Song.wav", "mix");
    // Makes Song.wav a directory that is not empty, which a rename of a file onto it cannot
    // replace. The failure therefore comes at the copy's destination and not while reading the
    // source.
    write (folder / "Song.wav" / "inside", "x");
    EXPECT_FALSE (copyIntoProject (fileAt (folder), fileAt (outside / "Song.wav")));
    EXPECT_EQ (namesIn (folder), (std::vector<std::string> { "Song.wav", "project.db" }));
    EXPECT_TRUE (fs::is_directory (folder / "Song.wav"));
}

TEST (ProjectFolders, MasterFileNameIsHashNumberBlankLegalNameWav)
{
    const juce::File folder ("/music/project");
    struct Case
    {
        std::int32_t number;
        const char* name;
        const char* file;
    };
    // The name passes through the same removal of illegal characters as folder names do, so
    // "a/b:c?" becomes "abc". The number is written as given, even a negative one, although
    // listMasterFiles takes no number below 1.
    for (const Case& c : { Case { 3, "Song (Dense)", "#3 Song (Dense).wav" },
                           Case { 12, "a/b:c?", "#12 abc.wav" },
                           Case { -2, "x", "#-2 x.wav" },
                           Case { 1, "../up", "#1 ..up.wav" } })
    {
        const juce::File file = masterFileName (folder, c.number, c.name);
        EXPECT_EQ (file.getFileName().toStdString(), c.file);
        // For "../up" the slash is removed and "..up" is left as a plain name, so a master's name
        // cannot lead the file out of its folder.
        EXPECT_EQ (file.getParentDirectory(), folder);
    }
}

TEST_F (Folders, ListMasterFilesReadsNumberAndNameAndSortsByNumber)
{
    const fs::path folder = project ("Song 01f9f1");
    // Accepted is "#", a number from 1 that fits, a blank, a name and ".wav" in small letters.
    // 4294967299 is 2^32 + 3 and would turn into 3 if cut to 32 bits, giving a second entry beside
    // "#3 a b.wav".
    for (const char* name : { "#0 a.wav", "#x a.wav", "#-1 a.wav", "#3 a b.wav", "#12 b.wav", "#2 two.wav",
                              // Too large for a master's number: not read as 3 after wrapping round.
                              "#4294967299 c.wav", "#99999999999999999999 d.wav", "#5nospace.wav", "#6 upper.WAV",
                              "#7 x.wav.bak", "Song.wav", "4 four.wav" })
        write (folder / name, "w");
    // A directory with a fitting name is no master, while a symbolic link to a file is listed.
    fs::create_directories (folder / "#8 dir.wav");
    write (outside / "#9 linked.wav", "w");
    fs::create_symlink (outside / "#9 linked.wav", folder / "#9 linked.wav");

    std::vector<std::pair<int, std::string>> found;
    for (const MasterFileEntry& entry : listMasterFiles (fileAt (folder)))
    {
        found.emplace_back (entry.number, entry.name.toStdString());
        // The linked entry keeps the path in this folder. Following the link would give a file in
        // the outside folder instead.
        EXPECT_EQ (entry.file.getParentDirectory(), fileAt (folder));
        EXPECT_TRUE (entry.file.getFileName().startsWith ("#" + juce::String (entry.number) + " "));
    }
    // The order is by number and not by text, where "#12" would come before "#2".
    EXPECT_EQ (found, (std::vector<std::pair<int, std::string>> { { 2, "two" }, { 3, "a b" }, { 9, "linked" }, { 12, "b" } }));
    EXPECT_TRUE (listMasterFiles (fileAt (folder / "missing")).empty());
}

TEST_F (Folders, BelongsToProjectWhenDeletingTheFolderLeavesTheUsersFile)
{
    const fs::path folder = project ("Song 01f9f1");
    // This project's stem ends in a digit after a blank, so the hash digits have to be split off
    // at the last blank: "Song 2 000000" belongs to "Song 2.wav".
    const fs::path spaced = project ("Song 2 000000");
    // "AB" is what is left of "A:B" once the colon is removed, so the file's stem must be made
    // legal before it is compared with the folder's name.
    const fs::path legal = project ("AB 000000");
    fs::create_directories (outside / "Song 01f9f1");
    write (outside / "Song 01f9f1" / "project.db", "");

    struct Case
    {
        fs::path folder;
        fs::path file;
        bool belongs;
    };
    // No audio file is written for this table, so the answers come from the paths. Inside the
    // folder the stem has to match exactly, case included, with the extension free to differ, and
    // the file has to lie directly in the folder.
    for (const Case& c : { Case { folder, "/media/other/Song.wav", true },
                           Case { folder, rootPath() / "Other 000000" / "Song.wav", true },
                           // The project's own copy of the original.
                           Case { folder, folder / "Song.wav", true },
                           Case { folder, folder / "Song.flac", true },
                           Case { spaced, spaced / "Song 2.wav", true },
                           Case { legal, legal / "A:B.wav", true },
                           // Deleting the folder would take the file with it.
                           Case { folder, folder / "song.wav", false },
                           Case { folder, folder / "Other.wav", false },
                           Case { folder, folder / "sub" / "Song.wav", false },
                           Case { folder, folder, false },
                           Case { outside / "Song 01f9f1", "/media/other/Song.wav", false },
                           Case { rootPath() / "Missing 000000", "/media/other/Song.wav", false } })
        EXPECT_EQ (belongsToProject (fileAt (c.folder), fileAt (c.file)), c.belongs) << c.folder << " " << c.file;
    // An empty File as the folder must answer false like any other folder that is no project.
    EXPECT_FALSE (belongsToProject (juce::File(), juce::File ("/media/other/Song.wav")));
}

// A master's part file that a cut-off write left goes, one a running job claims stays, and no
// other file is touched: the masters, the copy's own part file and the user's files.
TEST_F (Folders, LeftoverMasterPartFilesGoUnlessAJobClaimsThem)
{
    const fs::path folder = project ("Song 01f9f1");
    // These look close to a master's part file but are not one: 0 and x are not master numbers,
    // and the other part files have no "#" and number in front. The copy's own part file begins
    // with a dot.
    const std::vector<std::string> kept { "#0 Zero.wav.part", "#2 Loud.wav", "#x Loud.wav.part", ".Song.wav.part",
                                          "notes.wav.part", "project.db" };
    for (const std::string& name : kept)
        write (folder / name, "kept");
    write (folder / "#1 Spotify.wav.part", std::string (4096, 'p'));
    write (folder / "#12 Club (2).wav.part", "p");
    write (folder / "#2 Loud.wav.part", "p");

    // The part file is the master's full name with ".part" added, in the same folder. The claim
    // and the clean-up have to agree on this path.
    const juce::File claimedPart = masterPartFile (fileAt (folder / "#2 Loud.wav"));
    EXPECT_EQ (claimedPart, fileAt (folder / "#2 Loud.wav.part"));
    {
        const PartFileClaim claim (claimedPart);
        // Three master part files exist and one is claimed, so two go. The claim holds for as long
        // as the PartFileClaim object lives.
        EXPECT_EQ (removeLeftoverParts (fileAt (folder)), 2);
        std::vector<std::string> left = kept;
        left.push_back ("#2 Loud.wav.part");
        std::sort (left.begin(), left.end());
        EXPECT_EQ (namesIn (folder), left);
    }
    // The claim ended with the block above, so the file it protected is now a leftover like the
    // others.
    EXPECT_EQ (removeLeftoverParts (fileAt (folder)), 1);
    std::vector<std::string> left = kept;
    std::sort (left.begin(), left.end());
    EXPECT_EQ (namesIn (folder), left);
}
