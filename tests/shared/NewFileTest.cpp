// A new master file appears whole under its name or not at all: written under a hidden name of
// its own, then given the first free name in one step that replaces nothing and follows no link.
#include "brimvale/shared/MasterFiles.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace tamblet::brimvale;
using testsignals::Channels;
using testsignals::TempFolder;
using testsignals::namesIn;

namespace
{
std::string contentsOf (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

const Channels& tone()
{
    static const Channels channels = testsignals::sine (44100.0, 2, 0.2, 440.0, -6.0);
    return channels;
}

const files::Delivery wav24 { files::wav, 24 };
} // namespace

TEST (NewMasterFile, TakesTheFirstFreeNameAndReplacesNone)
{
    TempFolder folder;
    std::ofstream (folder.file ("song (Dense).wav")) << "an older master";
    std::ofstream (folder.file ("song (Dense) 3.wav")) << "another";
    const juce::File here (juce::String (folder.path.string()));
    std::vector<std::string> written;
    for (int i = 0; i < 2; ++i)
    {
        juce::File file;
        juce::File seen;
        ASSERT_EQ (files::writeNew (here, "song (Dense)", tone(), 44100.0, wav24, file, [&seen] (const juce::File& part) { seen = part; }), "");
        EXPECT_TRUE (seen.getFileName().startsWith (".song (Dense).wav.")) << seen.getFileName();
        EXPECT_TRUE (seen.getFileName().endsWith (".part")) << seen.getFileName();
        EXPECT_FALSE (seen.exists()) << "the hidden file took its name";
        written.push_back (file.getFileName().toStdString());
        EXPECT_EQ (files::read (file).channels.size(), 2u);
    }
    EXPECT_EQ (written, (std::vector<std::string> { "song (Dense) 2.wav", "song (Dense) 4.wav" }));
    EXPECT_EQ (contentsOf (folder.file ("song (Dense).wav")), "an older master");
    EXPECT_EQ (contentsOf (folder.file ("song (Dense) 3.wav")), "another");
    EXPECT_EQ (namesIn (folder.path).size(), 4u);
}

// A link planted at the chosen name while the master is written, or at the path a file is
// written to, is never followed: the file it points at stays as it was.
TEST (NewMasterFile, ALinkPlantedAtTheNameIsNeverFollowed)
{
    TempFolder folder;
    const std::string victim = folder.file ("victim.txt");
    std::ofstream (victim) << "not a master";
    const juce::File here (juce::String (folder.path.string()));
    juce::File file;
    const auto plant = [&] (const juce::File&) { std::filesystem::create_symlink (victim, folder.file ("song (Dense).wav")); };
    ASSERT_EQ (files::writeNew (here, "song (Dense)", tone(), 44100.0, wav24, file, plant), "");
    EXPECT_EQ (file.getFileName(), "song (Dense) 2.wav");
    EXPECT_EQ (contentsOf (victim), "not a master");
    EXPECT_TRUE (std::filesystem::is_symlink (folder.file ("song (Dense).wav")));

    // A write to a path holding a link replaces the link, not what it points at.
    ASSERT_EQ (files::write (juce::File (folder.file ("song (Dense).wav")), tone(), 44100.0, wav24), "");
    EXPECT_EQ (contentsOf (victim), "not a master");
    EXPECT_FALSE (std::filesystem::is_symlink (folder.file ("song (Dense).wav")));
    EXPECT_EQ (files::read (juce::File (folder.file ("song (Dense).wav"))).channels.size(), 2u);
}

// Runs racing for one name all keep their masters, each whole under a name of its own.
TEST (NewMasterFile, RunsRacingForOneNameKeepEveryMaster)
{
    TempFolder folder;
    const juce::File here (juce::String (folder.path.string()));
    constexpr int runs = 8;
    std::vector<std::string> errors (runs);
    std::vector<juce::File> files (runs);
    std::vector<std::thread> threads;
    for (int i = 0; i < runs; ++i)
        threads.emplace_back ([&, i] {
            errors[(size_t) i] = files::writeNew (here, "song (Dense)", tone(), 44100.0, { files::wav, 32 }, files[(size_t) i]);
        });
    for (std::thread& t : threads)
        t.join();
    std::vector<std::string> names;
    for (int i = 0; i < runs; ++i)
    {
        EXPECT_EQ (errors[(size_t) i], "");
        names.push_back (files[(size_t) i].getFileName().toStdString());
        EXPECT_TRUE (files::read (files[(size_t) i]).channels == tone()) << names.back();
    }
    std::sort (names.begin(), names.end());
    EXPECT_EQ (std::unique (names.begin(), names.end()), names.end()) << "two runs took one name";
    EXPECT_EQ (namesIn (folder.path).size(), (size_t) runs);
}

// A write killed midway leaves no file under the master's name, only its hidden file, which the
// next write passes over.
TEST (NewMasterFile, AWriteKilledMidwayLeavesNoFileUnderTheMastersName)
{
    TempFolder folder;
    const juce::File here (juce::String (folder.path.string()));
    // Long enough as FLAC that the parent sees the hidden file grow before the child is done.
    const Channels long_ = testsignals::sine (44100.0, 2, 120.0, 440.0, -6.0);
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        juce::File file;
        files::writeNew (here, "song (Dense)", long_, 44100.0, { files::flac, 24 }, file);
        ::_exit (0);
    }
    bool killed = false;
    for (int i = 0; i < 20000 && ! killed; ++i)
    {
        for (const std::string& name : namesIn (folder.path))
            if (name.ends_with (".part") && std::filesystem::file_size (folder.path / name) > 100000)
            {
                ::kill (child, SIGKILL);
                killed = true;
            }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    ASSERT_TRUE (killed && WIFSIGNALED (status)) << "the write ended before it could be killed";
    const std::vector<std::string> left = namesIn (folder.path);
    ASSERT_EQ (left.size(), 1u);
    EXPECT_TRUE (left[0].starts_with (".song (Dense).flac.") && left[0].ends_with (".part")) << left[0];

    juce::File file;
    ASSERT_EQ (files::writeNew (here, "song (Dense)", tone(), 44100.0, { files::flac, 24 }, file), "");
    EXPECT_EQ (file.getFileName(), "song (Dense).flac");
}

// A failure says which file it was meant to be and why, and leaves nothing.
TEST (NewMasterFile, AFailureNamesTheMeantFileAndItsReasonAndLeavesNothing)
{
    TempFolder folder;
    const juce::File missing (juce::String (folder.file ("missing")));
    juce::File file;
    EXPECT_EQ (files::writeNew (missing, "song (Dense)", tone(), 44100.0, wav24, file),
               "cannot write " + folder.file ("missing/song (Dense).wav") + ": No such file or directory");
    EXPECT_EQ (file, juce::File());
    const juce::File here (juce::String (folder.path.string()));
    EXPECT_EQ (files::writeNew (here, "song (Dense)", tone(), 44100.0, { files::flac, 0 }, file),
               "cannot write " + folder.file ("song (Dense).flac"));
    EXPECT_EQ (files::writeNew (here, "song (Dense)", {}, 44100.0, wav24, file), "no samples");
    EXPECT_TRUE (namesIn (folder.path).empty());
    EXPECT_EQ (files::folderRefusal (missing), "No such file or directory");
    EXPECT_EQ (files::folderRefusal (here), "");
    EXPECT_TRUE (namesIn (folder.path).empty());
}

// A master's name that the folder takes is written though its hidden name would be too long
// (the hidden name is cut, at a whole character); one the folder does not take is refused by name.
TEST (NewMasterFile, ALongNameIsWrittenAndATooLongOneRefusedBeforeAnything)
{
    TempFolder folder;
    const juce::File here (juce::String (folder.path.string()));
    // 120 two-byte characters and " (Dense)": 248 bytes, with ".wav" 252, which the folder takes.
    std::string stem;
    for (int i = 0; i < 120; ++i)
        stem += "\u00e9";
    stem += " (Dense)";
    juce::File file;
    ASSERT_EQ (files::writeNew (here, stem, tone(), 44100.0, wav24, file), "");
    EXPECT_EQ (file.getFileName().toStdString(), stem + ".wav");
    EXPECT_EQ (files::nameRefusal (here, stem + ".wav"), "");
    EXPECT_EQ (files::nameRefusal (here, "a longer " + stem + ".wav"), "File name too long");
    EXPECT_EQ (namesIn (folder.path).size(), 1u);
}
