/*
 * Moves real files and folders into a trash below a temporary user folder, then checks the bytes,
 * the chosen names, the info files and the calls to the change hook. Place supplies the files and
 * empties the trash afterwards, which matters because the tests share one trash location and
 * compare complete folder listings. Variable changes the environment for a scope, and Recording
 * collects what the hook is told. The info files are also read by Python, so their format is
 * judged by a parser other than the program's own.
 */
#include "brimvale/shared/ChangeHook.h"
#include "brimvale/shared/Trash.h"

#include "HookRecorder.h"
#include "TestSignals.h"
#include "tests/support/TempUser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace tamblet::brimvale;
namespace fs = std::filesystem;

namespace
{
using hookrecorder::Recorder;
using hookrecorder::Recording;

/** A fresh folder in the temporary user folder, removed with the object, and the trash emptied. */
struct Place
{
    fs::path path;
    Place()
    {
        // Shared by all objects, so each Place in a process gets a folder of its own: place-1,
        // place-2 and so on.
        static int count = 0;
        path = tempuser::userFolder() / ("place-" + std::to_string (++count));
        fs::create_directories (path);
    }
    // The trash goes as well, since a leftover a.wav would make the next test's file come out as
    // "a 2.wav".
    ~Place()
    {
        fs::remove_all (path);
        fs::remove_all (trash());
    }
    // The location without an absolute XDG_DATA_HOME. A test that sends the trash elsewhere has to
    // clear that folder itself.
    static fs::path trash() { return tempuser::userFolder() / ".local/share/Trash"; }

    // The name may contain folders, which are made first because a stream does not create them.
    // The temporary stream closes at the end of its statement, so the bytes are written before the
    // path is returned.
    fs::path made (const std::string& name, const std::string& bytes) const
    {
        fs::create_directories ((path / name).parent_path());
        std::ofstream (path / name) << bytes;
        return path / name;
    }
};

// A file that cannot be opened reads as an empty string, so a comparison with expected text fails
// without an exception.
std::string contentOf (const fs::path& file)
{
    std::ifstream in (file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** Python's own reading of an info file: its Path unquoted, then "dated" when DeletionDate is a
    local time within an hour of Python's own clock. */
std::string pythonReading (const fs::path& info)
{
    // std::system hands back just a status, so the script leaves its answer in a file beside the
    // info file.
    const fs::path out = info.string() + ".read";
    // Interpolation is off because configparser would otherwise treat the percent signs of an
    // escaped Path as its own syntax. The hour's tolerance leaves room for a slow run but still
    // exposes a time zone mistake of several hours.
    const std::string script = "import configparser, datetime, sys, urllib.parse\n"
                               "c = configparser.ConfigParser(interpolation=None)\n"
                               "c.read(sys.argv[1], encoding='utf-8')\n"
                               "s = c['Trash Info']\n"
                               "d = datetime.datetime.strptime(s['DeletionDate'], '%Y-%m-%dT%H:%M:%S')\n"
                               "ok = abs((datetime.datetime.now() - d).total_seconds()) < 3600\n"
                               "open(sys.argv[2], 'w', encoding='utf-8').write(urllib.parse.unquote(s['Path']) + ('\\ndated' if ok else '\\nundated'))\n";
    const fs::path program = info.string() + ".py";
    std::ofstream (program) << script;
    // The single quotes carry spaces, # and % through the shell unchanged; a path passed here must
    // not contain an apostrophe.
    if (std::system (("python3 '" + program.string() + "' '" + info.string() + "' '" + out.string() + "'").c_str()) != 0)
        return "python3 failed";
    const std::string reading = contentOf (out);
    // Both helper files lie in the info folder, where they would show up in a later listing.
    fs::remove (out);
    fs::remove (program);
    return reading;
}

/** Sets an environment variable for the object's life. */
struct Variable
{
    std::string name, before;
    // Tells a variable that was unset from one that was set to an empty string, so the destructor
    // can restore either state.
    bool had;
    Variable (const std::string& n, const char* value) : name (n), had (std::getenv (n.c_str()) != nullptr)
    {
        // Copied into a string before the change below, because setenv may invalidate the pointer
        // getenv returned.
        if (had)
            before = std::getenv (n.c_str());
        // Null removes the variable, whereas "" leaves it set but empty.
        if (value != nullptr)
            ::setenv (name.c_str(), value, 1);
        else
            ::unsetenv (name.c_str());
    }
    ~Variable()
    {
        if (had)
            ::setenv (name.c_str(), before.c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }
};
} // namespace

TEST (Trash, AFileAndAFolderLieInTheTrashWithWhereTheyWere)
{
    Place place;
    Recording recording;
    const fs::path song = place.made ("Songs/Süß #1 100%.wav", "sound");
    const fs::path project = place.path / "Song project";
    place.made ("Song project/project.db", "data");
    place.made ("Song project/masters/Song (CD master).wav", "master");

    // Five hours east of Greenwich: the date is the user's local time, not the universal one.
    const Variable zone ("TZ", "XYZ-5");
    // fromUTF8 is needed because juce::String takes a plain char pointer to be ASCII, and this
    // name has letters beyond it.
    EXPECT_TRUE (files::trash (juce::File (juce::String::fromUTF8 (song.c_str()))));
    EXPECT_TRUE (files::trash (juce::File (project.string())));

    EXPECT_FALSE (fs::exists (song));
    EXPECT_FALSE (fs::exists (project));
    const fs::path trash = Place::trash();
    EXPECT_EQ (contentOf (trash / "files" / "Süß #1 100%.wav"), "sound");
    EXPECT_EQ (contentOf (trash / "files/Song project/masters/Song (CD master).wav"), "master");
    EXPECT_EQ (testsignals::namesIn (trash / "info"),
               (std::vector<std::string> { "Song project.trashinfo", "Süß #1 100%.wav.trashinfo" }));
    const std::string info = contentOf (trash / "info" / "Süß #1 100%.wav.trashinfo");
    // rfind with position 0 can match at the very start alone, so this is a prefix test.
    EXPECT_EQ (info.rfind ("[Trash Info]\nPath=/", 0), 0u) << info;
    // The path is escaped byte by byte in UTF-8: ü becomes %C3%BC, ß %C3%9F, the space %20, # %23
    // and % itself %25, while the slashes stay as they are.
    EXPECT_NE (info.find ("/Songs/S%C3%BC%C3%9F%20%231%20100%25.wav\nDeletionDate="), std::string::npos) << info;
    EXPECT_EQ (pythonReading (trash / "info" / "Süß #1 100%.wav.trashinfo"), song.string() + "\ndated");
    EXPECT_EQ (pythonReading (trash / "info" / "Song project.trashinfo"), project.string() + "\ndated");
    // One call for each trashed item: the folder is reported once under its own name, not once for
    // each file in it.
    EXPECT_EQ (recording.recorder.seen, (std::vector<std::string> { "removed Süß #1 100%.wav", "removed Song project" }));
}

TEST (Trash, TwoOfOneNameGetTwoNames)
{
    Place place;
    const fs::path first = place.made ("one/a.wav", "first");
    const fs::path second = place.made ("two/a.wav", "second");
    const fs::path third = place.made ("three/a.wav", "third");
    // A name taken in "files" without its info file is passed over, not replaced.
    fs::create_directories (Place::trash() / "files");
    // Takes the third name in advance: the files become "a.wav", "a 2.wav" and, with "a 3.wav"
    // occupied, "a 4.wav".
    std::ofstream (Place::trash() / "files/a 3.wav") << "orphan";

    for (const fs::path& file : { first, second, third })
        EXPECT_TRUE (files::trash (juce::File (file.string())));
    const fs::path trash = Place::trash();
    // Listed by name, not by time of trashing; a space sorts before a full stop, so "a.wav" comes
    // last.
    EXPECT_EQ (testsignals::namesIn (trash / "files"), (std::vector<std::string> { "a 2.wav", "a 3.wav", "a 4.wav", "a.wav" }));
    // Three info files for four files, as the orphan is given none.
    EXPECT_EQ (testsignals::namesIn (trash / "info"),
               (std::vector<std::string> { "a 2.wav.trashinfo", "a 4.wav.trashinfo", "a.wav.trashinfo" }));
    EXPECT_EQ (contentOf (trash / "files/a.wav"), "first");
    EXPECT_EQ (contentOf (trash / "files/a 2.wav"), "second");
    EXPECT_EQ (contentOf (trash / "files/a 3.wav"), "orphan");
    EXPECT_EQ (contentOf (trash / "files/a 4.wav"), "third");
    // The info file is named after the new name in the trash, but its Path still leads to the
    // original, two/a.wav.
    EXPECT_EQ (pythonReading (trash / "info/a 2.wav.trashinfo"), second.string() + "\ndated");
    EXPECT_EQ (pythonReading (trash / "info/a 4.wav.trashinfo"), third.string() + "\ndated");
}

TEST (Trash, TheTrashFollowsTheDataFolderWhenItIsAbsolute)
{
    const fs::path home = tempuser::userFolder();
    // Kept in a named string because the table below stores a pointer into it.
    const std::string data = (home / "data").string();
    struct Case
    {
        const char* dataHome;  // null: unset
        fs::path trash;
    };
    // An unset, an empty and a relative value all lead to the default folder; the absolute one
    // alone moves the trash.
    const Case cases[] = {
        { nullptr, home / ".local/share/Trash" },
        { "", home / ".local/share/Trash" },
        { "relative/share", home / ".local/share/Trash" },
        { data.c_str(), home / "data/Trash" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.dataHome != nullptr ? c.dataHome : "unset");
        // Undone at the end of each round, so no case sees the value of the one before.
        const Variable dataHome ("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ (files::trashFolder().getFullPathName().toStdString(), c.trash.string());
    }

    // The trash and its two folders are made where they are missing.
    Place place;
    const fs::path file = place.made ("b.wav", "bytes");
    {
        const Variable dataHome ("XDG_DATA_HOME", data.c_str());
        EXPECT_TRUE (files::trash (juce::File (file.string())));
    }
    EXPECT_EQ (contentOf (home / "data/Trash/files/b.wav"), "bytes");
    EXPECT_TRUE (fs::exists (home / "data/Trash/info/b.wav.trashinfo"));
    // Place clears just the default trash, so this one is removed here.
    fs::remove_all (home / "data");
}

TEST (Trash, FailedMovesRemovesAndTrashesTellNoHookAndLeaveNoInfo)
{
    Place place;
    // Listens through all the failing calls below; its list is checked once at the end.
    Recording recording;
    const juce::File missing ((place.path / "missing.wav").string());
    EXPECT_FALSE (files::trash (missing));
    EXPECT_FALSE (files::remove (missing));
    EXPECT_FALSE (files::move (missing, juce::File ((place.path / "moved.wav").string())));
    const fs::path kept = place.made ("kept.wav", "bytes");
    EXPECT_FALSE (files::move (juce::File (kept.string()), juce::File ((place.path / "no/such/folder/kept.wav").string())));
    // The folder still holds kept.wav, so a wrongly successful remove would take that file too.
    EXPECT_FALSE (files::remove (juce::File (place.path.string())));

    // A folder cannot go into the trash that lies inside it.
    const fs::path above = tempuser::userFolder() / ".local";
    fs::create_directories (above / "share");
    EXPECT_FALSE (files::trash (juce::File (above.string())));
    // The failed calls have still made the trash's folders, so the empty listing below speaks of a
    // folder that exists.
    EXPECT_TRUE (fs::is_directory (Place::trash() / "files"));
    EXPECT_TRUE (testsignals::namesIn (Place::trash() / "info").empty());

    // Nor a file of another file system: the trash there is not this one, and the info file goes.
    struct stat shm {}, trash {};
    // Differing device numbers show that the two folders are on separate file systems. The write
    // check comes last, since the test has to create a file there.
    const bool otherFileSystem = ::stat ("/dev/shm", &shm) == 0 && ::stat (tempuser::userFolder().c_str(), &trash) == 0
                              && shm.st_dev != trash.st_dev && ::access ("/dev/shm", W_OK) == 0;
    if (otherFileSystem)
    {
        // The process id keeps simultaneous runs from sharing a file. It lies outside Place, hence
        // the removal at the end of this block.
        const fs::path elsewhere = fs::path ("/dev/shm") / ("brimvale-trash-" + std::to_string (::getpid()) + ".wav");
        std::ofstream (elsewhere) << "bytes";
        EXPECT_FALSE (files::trash (juce::File (elsewhere.string())));
        EXPECT_TRUE (fs::exists (elsewhere));
        EXPECT_TRUE (testsignals::namesIn (Place::trash() / "info").empty());
        EXPECT_TRUE (testsignals::namesIn (Place::trash() / "files").empty());
        fs::remove (elsewhere);
    }
    EXPECT_TRUE (recording.recorder.seen.empty());
    // Skipping leaves the test at once, so it comes after every other check; the results up to
    // here still count.
    if (! otherFileSystem)
        GTEST_SKIP() << "/dev/shm is not another writable file system here: the move across file systems was not tried";
}
