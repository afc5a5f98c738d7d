/*
 * Runs the master command through the app with the words of a command line, on a pool whose jobs
 * are played by a script instead of being mastered. MasterTool sets up the sources, the app and a
 * separate stream for progress; a script then reports each job's events through its observer, and
 * the command turns them into result blocks and files. The tests read the exit code, both outputs,
 * the orders the pool received and the files on disk. The code is 0 on success, 1 when a job, the
 * reference or the output folder fails, and 2 when the words are wrong.
 */
#include "cli/App.h"
#include "cli/MasterCommand.h"

#include "MadeMasters.h"
#include "RunResult.h"
#include "ScriptedPool.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tamblet;
using clitests::ScriptedJob;
using clitests::ScriptedPool;
using clitests::ScriptLog;
using testsignals::TempFolder;

namespace
{
/** The tool with a master command on a scripted pool, its progress lines kept. */
struct MasterTool
{
    // Comes first because the two paths below are made from it, and so it is destroyed after the
    // other members.
    TempFolder folder;
    std::string song = folder.file ("song.wav");
    std::string mix = folder.file ("mix.wav");
    // Stands before the app, whose command's pool maker is given it, so it is destroyed later. It
    // gathers the jobs of every run on this tool, so a second run adds to the first.
    ScriptLog log;
    // Data and size precede the stream, which is opened with their addresses and fills them in at
    // a flush or a close.
    char* progressData = nullptr;
    std::size_t progressSize = 0;
    std::FILE* progress = open_memstream (&progressData, &progressSize);
    cli::App app { "brimvale-cli", "1.0.0" };

    // The sources are real WAV files of half a second, so reading them is part of the test. The
    // first script plays the mastering; the second answers a request for a fit and is empty unless
    // a test gives one.
    explicit MasterTool (ScriptedPool::Script onMaster = clitests::masterAsThePoolWould, ScriptedPool::Script onFit = {})
    {
        testsignals::writePcmWav (song, 48000, testsignals::sine (48000.0, 2, 0.5, 440.0, -12.0));
        testsignals::writePcmWav (mix, 48000, testsignals::sine (48000.0, 2, 0.5, 220.0, -12.0));
        // Progress goes to its own stream, so a test can compare the command's output and errors
        // without time stamps in them.
        app.add (std::make_unique<cli::master::MasterCommand> (ScriptedPool::maker (log, std::move (onMaster), std::move (onFit)),
                                                               progress));
    }

    ~MasterTool()
    {
        // The close may still write to the buffer, so the buffer is freed after it.
        std::fclose (progress);
        std::free (progressData);
    }

    clitests::RunResult run (std::vector<std::string> words)
    {
        // The words came in by value, so the caller's list stays as it was and can be used again.
        words.insert (words.begin(), "master");
        return clitests::runApp (app, words);
    }

    std::string progressLines()
    {
        // The buffer and its size are up to date just after a flush.
        std::fflush (progress);
        return std::string (progressData, progressSize);
    }

    // The keys stand in the order in which the pool received the jobs, which lets a test check
    // order and duplicates together.
    std::vector<std::string> keys() const
    {
        std::vector<std::string> keys;
        for (const auto& job : log.jobs)
            keys.push_back (job.order.targetKey);
        return keys;
    }
};

/** Runs in a folder and goes back to the one before. */
struct InFolder
{
    // Initialised before the constructor's body changes the folder, so it holds the one to go back
    // to.
    std::filesystem::path before = std::filesystem::current_path();
    explicit InFolder (const std::filesystem::path& folder) { std::filesystem::current_path (folder); }
    ~InFolder() { std::filesystem::current_path (before); }
};

std::string firstLine (const std::string& text)
{
    // Without a newline, find gives npos and substr returns the whole text.
    return text.substr (0, text.find ('\n'));
}
} // namespace

// Case, spaces, hyphens and underscores do not count in a name, so four spellings lead to
// spotifyLoud. Names add up over commas and repeated options, and a key is ordered once:
// "dense,by-ear" gives three keys with curve4Dense first.
TEST (MasterCommand, TargetNamesResolveToKeys)
{
    const struct
    {
        std::vector<std::string> words;
        std::vector<std::string> keys;
    } cases[] = {
        { { "--target", "spotifyLoud" }, { "spotifyLoud" } },
        { { "--target", "spotify-loud" }, { "spotifyLoud" } },
        { { "--target", "Spotify Loud" }, { "spotifyLoud" } },
        { { "--target", "SPOTIFY_LOUD" }, { "spotifyLoud" } },
        { { "--target", "clean4" }, { "curve4Clean" } },
        { { "--target", "dense,by-ear" }, { "curve4Dense", "curve4Clean", "curve4Extreme" } },
        { { "--target", "dense", "--targets", "cd" }, { "curve4Dense", "cd" } },
        { { "--target=own", "--lufs", "-13.5", "--tp", "-1" }, { "own" } },
    };
    for (const auto& c : cases)
    {
        // A new tool for each case keeps the log to that case's jobs.
        MasterTool tool;
        std::vector<std::string> words = c.words;
        words.push_back (tool.song);
        const auto result = tool.run (words);
        EXPECT_EQ (result.code, 0) << c.words[1] << result.err;
        EXPECT_EQ (tool.keys(), c.keys) << c.words[1];
    }
}

// Wrong words end the run before any job is made, with nothing on the output. The row with FLAC
// and 32 bits names no file either, which shows that the format is judged first. In "--bits 7
// --list" the bad value is met before the list, so it wins.
TEST (MasterCommand, WrongWordsSayWhatIsWrongAndMasterNothing)
{
    const struct
    {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        { { "--target", "spotfy", "song.wav" }, "no mastering target is named \"spotfy\"; near: spotify" },
        { { "--target", "own", "--lufs", "-13.3", "song.wav" }, "--lufs -13.3: Own's loudness is -20 to -6 LUFS in steps of 0.5" },
        { { "--target", "dense", "--lufs", "-10", "song.wav" },
          "--lufs goes with --target own only: Dense has its own loudness and ceiling" },
        { { "--format", "flac", "--bits", "32" }, "32-bit is float, WAV only" },
        { { "--target", "dense" }, "no file named" },
        { { "--reference", "ref.wav" }, "no file named" },
        { { "--reference", "ref.wav", "--tp", "-1", "song.wav" },
          "--reference takes its loudness and ceiling from the reference: no --target, --lufs or --tp beside it" },
        { { "--lufs", "-10", "song.wav" }, "name a target: --lufs and --tp go with --target own" },
        { { "song.wav" }, "name a target: --target dense, --target spotify,cd or --target by-ear (--list lists them)" },
        { { "--lufs", "loud", "song.wav" }, "--lufs needs a number, e.g. -7" },
        { { "--tp", "inf", "song.wav" }, "--tp needs a number, e.g. -0.5" },
        { { "--saturation", "hot", "song.wav" }, "--saturation is neutral or warm" },
        { { "--format", "WAV", "song.wav" }, "--format is wav, aiff or flac" },
        { { "--bits", "20", "song.wav" }, "--bits is 16, 24 or 32" },
        { { "--bits", "7", "--list" }, "--bits is 16, 24 or 32" },
        { { "--workers", "0", "song.wav" }, "--workers is a count from 1 to 64" },
        { { "--workers", "65", "song.wav" }, "--workers is a count from 1 to 64" },
        { { "--workers", "2.5", "song.wav" }, "--workers is a count from 1 to 64" },
        { { "--target", "dense", "--loud", "song.wav" }, "unknown option --loud" },
    };
    for (const auto& c : cases)
    {
        MasterTool tool;
        const auto result = tool.run (c.words);
        EXPECT_EQ (result.code, 2) << c.error;
        // The first line alone is compared, so text after it does not matter here.
        EXPECT_EQ (firstLine (result.err), std::string ("brimvale-cli master: ") + c.error);
        EXPECT_TRUE (result.out.empty()) << c.error;
        EXPECT_TRUE (tool.log.jobs.empty()) << c.error;
    }
}

// The accepted spellings: 24.0 counts as the whole number 24, "aif" means AIFF and is written with
// the extension .aiff, and a relative output folder is made where the tool runs.
TEST (MasterCommand, ValuesThatAreReadAsTheirOptionsSay)
{
    MasterTool tool;
    // Declared after the tool, so the working folder is set back before the temporary one is
    // destroyed.
    const InFolder in (tool.folder.path);
    const auto result = tool.run ({ "--target", "dense", "--bits", "24.0", "--workers", "3", "--format", "aif", "--saturation",
                                    "warm", "--out", "masters", "song.wav" });
    EXPECT_EQ (result.code, 0) << result.err;
    EXPECT_EQ (tool.log.workers, 3);
    ASSERT_EQ (tool.log.jobs.size(), 1u);
    EXPECT_TRUE (tool.log.jobs[0].order.warm);
    EXPECT_NE (result.out.find ("  Format      AIFF 24-bit, 48000 Hz\n"), std::string::npos) << result.out;
    EXPECT_TRUE (std::filesystem::exists (tool.folder.file ("masters/song (Dense).aiff")));
}

// Options are read from left to right and --list ends the reading, so a wrong value or an unknown
// target behind it is never noticed.
TEST (MasterCommand, TheListComesBeforeAnyLaterMistake)
{
    MasterTool tool;
    const auto listed = tool.run ({ "--list" });
    EXPECT_EQ (listed.code, 0);
    EXPECT_EQ (firstLine (listed.out), "KEY           NAME                      LUFS     TP    RATE    BITS");
    // The newline in front ties the match to the start of a row.
    EXPECT_NE (listed.out.find ("\ndense         Dense               up to -9.0   -1.0  source      24\n"), std::string::npos);
    const std::size_t blank = listed.out.find ("\n\n");
    ASSERT_NE (blank, std::string::npos);
    // The count stops before the blank line's two newlines, so 21 newlines mean 22 lines: the
    // heading and 21 rows.
    EXPECT_EQ (std::count (listed.out.begin(), listed.out.begin() + static_cast<long> (blank), '\n'), 21);
    EXPECT_TRUE (listed.out.ends_with ("a target is always neutral).\n"));

    const auto later = tool.run ({ "--list", "--bits", "7", "--target", "nothing" });
    EXPECT_EQ (later.code, 0);
    EXPECT_EQ (later.out, listed.out);
    EXPECT_TRUE (tool.log.jobs.empty());
}

// Four jobs come from two files and two targets, and one of them fails. The other masters are
// still written, while the exit code becomes 1.
TEST (MasterCommand, OneBlockPerJobAndProgressOnTheSide)
{
    const auto cdFails = [] (ScriptedJob& job)
    {
        if (job.order.targetKey == "cd" && job.source->name == "mix.wav")
        {
            // A script that reports a failure itself also has to mark the job ended; the other
            // branch leaves both to the shared script.
            job.observer->failed ("the session failed", brimvale::FailReason::other);
            job.ended = true;
        }
        else
            clitests::masterAsThePoolWould (job);
    };
    MasterTool tool (cdFails);
    const auto result = tool.run ({ "--target", "dense,cd", tool.song, tool.mix });
    EXPECT_EQ (result.code, 1);
    // This failure is told in the job's block and on the progress stream, not among the errors.
    EXPECT_EQ (result.err, "");
    const std::string blocks[] = { tool.song + " -> Dense\n", "\n" + tool.song + " -> CD\n", "\n" + tool.mix + " -> Dense\n",
                                   "\n" + tool.mix + " -> CD\n  Failed      the session failed\n" };
    std::size_t at = 0;
    for (const std::string& block : blocks)
    {
        // Each search starts where the last block was found, so the blocks must come in this
        // order: all targets of the first file, then those of the second.
        at = result.out.find (block, at);
        ASSERT_NE (at, std::string::npos) << block << result.out;
    }
    EXPECT_TRUE (result.out.ends_with (blocks[3]));
    EXPECT_NE (tool.progressLines().find ("] song.wav Dense mastered\n"), std::string::npos) << tool.progressLines();
    EXPECT_NE (tool.progressLines().find ("] mix.wav CD failed: the session failed\n"), std::string::npos);
    EXPECT_TRUE (std::filesystem::exists (tool.folder.file ("mix (Dense).wav")));
    EXPECT_FALSE (std::filesystem::exists (tool.folder.file ("mix (CD).wav")));
}

// The script refuses any order without consent, and --force is what sets it. The words shown come
// from the failure's reason, not from its text "refused", and this reason also puts a hint among
// the errors.
TEST (MasterCommand, AClippingSourceIsRefusedWithoutForce)
{
    const auto refused = [] (ScriptedJob& job)
    {
        if (job.order.clippedConsent)
            clitests::masterAsThePoolWould (job);
        else
            job.observer->failed ("refused", brimvale::FailReason::clippedRefused);
        job.ended = true;
    };
    MasterTool tool (refused);
    const auto result = tool.run ({ "--target", "dense", tool.song });
    EXPECT_EQ (result.code, 1);
    EXPECT_EQ (result.out, tool.song + " -> Dense\n  Failed      the source clips; louder would make its clipped peaks louder\n");
    EXPECT_EQ (result.err, "brimvale-cli master: Dense: the source clips; louder would make its clipped peaks louder. --force "
                           "masters it anyway\n");
    EXPECT_FALSE (std::filesystem::exists (tool.folder.file ("song (Dense).wav")));

    // The same tool runs again; the check above found no file, so the one found now comes from
    // this run.
    const auto forced = tool.run ({ "--target", "dense", "--force", tool.song });
    EXPECT_EQ (forced.code, 0);
    EXPECT_TRUE (std::filesystem::exists (tool.folder.file ("song (Dense).wav")));
}

// Both flags show the damage grade. With --precise the second script answers with an empty fit, so
// the note that no better master was found must appear for that flag and be absent for --damage.
TEST (MasterCommand, PreciseShowsTheDamageAsDamageDoes)
{
    for (const char* flag : { "--damage", "--precise" })
    {
        MasterTool tool (clitests::masterAsThePoolWould, [] (ScriptedJob& job) { job.observer->fitted ({}); });
        const auto result = tool.run ({ "--target", "dense", flag, tool.song });
        EXPECT_EQ (result.code, 0) << flag;
        EXPECT_NE (result.out.find ("  Damage      0.50 perceptible but not annoying\n"), std::string::npos) << flag << result.out;
        EXPECT_EQ (result.out.find ("No more careful master was found") != std::string::npos, std::string (flag) == "--precise");
    }
}

// The reference's readings become the loudness and ceiling of an "own" order. Its peak of +0.4 is
// over the limit, so the ceiling asked for is 0.0; the script lands 0.2 below it, at -0.2, and the
// difference is -0.2 - 0.4 = -0.6 dB.
TEST (MasterCommand, AReferenceSetsTheOwnTargetAndEveryBlockEndsWithTheDifference)
{
    // The master lands where the order asks, as a real one would within its tolerance.
    const auto landsAsAsked = [] (ScriptedJob& job)
    {
        brimvale::MasterResult master = clitests::madeMaster (job);
        master.integratedLufs = job.order.ownLufs.value_or (-14.0);
        master.truePeakDbtp = job.order.ownDbtp.value_or (-1.0) - 0.2;
        // The order has damage grading on, so the script sends all four reports, the stop last.
        job.observer->mastered (master);
        job.observer->settled (clitests::settledAsMade (job));
        job.observer->damaged (clitests::gradedDamage (-0.5));
        job.observer->stopped ({});
        job.ended = true;
    };
    MasterTool tool (landsAsAsked);
    // A 1 kHz tone at -16 dBFS on both channels, about -16 LUFS, with one short burst at +0.4 dBFS.
    auto channels = testsignals::sine (48000.0, 2, 10.0, 1000.0, -16.0);
    // The burst lasts 480 samples and is copied in at sample 240000, 5 s into the 10 s tone.
    const auto burst = testsignals::sine (48000.0, 2, 0.01, 1000.0, 0.4);
    for (std::size_t c = 0; c < 2; ++c)
        std::copy (burst[c].begin(), burst[c].end(), channels[c].begin() + 240000);
    juce::WavAudioFormat wav;
    const std::string loud = tool.folder.file ("loud ref.wav");
    // A peak of +0.4 dBFS is about 1.047, more than integer samples can hold; JUCE writes 32-bit
    // WAV as float, which keeps it.
    ASSERT_TRUE (testsignals::writeWithJuce (wav, loud, 48000.0, channels, 32));

    const auto result = tool.run ({ "--reference", loud, tool.song, tool.mix });
    EXPECT_EQ (result.code, 0) << result.err;
    EXPECT_TRUE (result.out.starts_with ("Reference " + loud + "\n  Readings    -1")) << result.out;
    EXPECT_NE (result.out.find ("\n  Ceiling     0.0 dBTP: the reference peaks at +0.4 dBTP, over 0.0\n\n" + tool.song + " -> "),
               std::string::npos)
        << result.out;
    EXPECT_EQ (tool.keys(), (std::vector<std::string> { "own", "own" }));
    ASSERT_EQ (tool.log.jobs.size(), 2u);
    EXPECT_EQ (tool.log.jobs[0].order.ownDbtp, 0.0);
    // No flag asked for the damage grade: the reference alone turns it on.
    EXPECT_TRUE (tool.log.jobs[0].order.gradeDamage);
    const std::string difference = "  Difference  +0.0 LU, true peak -0.6 dB (the master less the reference)\n";
    EXPECT_NE (result.out.find (difference + "\n" + tool.mix + " -> "), std::string::npos) << result.out;
    EXPECT_TRUE (result.out.ends_with (difference)) << result.out;

    const std::string silent = tool.folder.file ("silent.wav");
    // One second is longer than the 0.4 s named in the message, so silence is the cause here.
    testsignals::writePcmWav (silent, 48000, testsignals::Channels (2, std::vector<float> (48000, 0.0f)));
    const auto refused = tool.run ({ "--reference", silent, tool.song });
    EXPECT_EQ (refused.code, 1);
    EXPECT_EQ (refused.err, "brimvale-cli master: the reference " + silent + " has no loudness to match (silent, or shorter than 0.4 s)\n");
    EXPECT_EQ (refused.out, "");
    // Still the two jobs of the first run, so the refusal came before any order.
    EXPECT_EQ (tool.log.jobs.size(), 2u);
}

TEST (MasterCommand, AFolderTheMastersCannotGoIntoIsSaidBeforeAnyWork)
{
    MasterTool tool;
    // The temporary stream closes at the end of the statement, so the file is in place before the
    // tool runs.
    std::ofstream (tool.folder.file ("blocked")) << "a file where the folder would go";
    const std::string blocked = tool.folder.file ("blocked/masters");
    const auto refused = tool.run ({ "--target", "dense,cd", "--out", blocked, tool.song });
    EXPECT_EQ (refused.code, 1);
    EXPECT_TRUE (refused.out.empty()) << refused.out;
    EXPECT_TRUE (refused.err.starts_with ("brimvale-cli master: cannot make the folder " + blocked + ": ")) << refused.err;
    // Two targets share the folder, yet its error is told once.
    EXPECT_EQ (std::count (refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_EQ (tool.log.poolsMade, 0);
    EXPECT_TRUE (tool.progressLines().empty()) << tool.progressLines();

    // Before the reference is measured, too.
    const auto withReference = tool.run ({ "--reference", tool.folder.file ("gone.wav"), "--out", blocked, tool.song });
    // The reference does not exist either; that the folder is named shows which of the two is
    // checked first.
    EXPECT_EQ (withReference.code, 1);
    EXPECT_TRUE (withReference.err.starts_with ("brimvale-cli master: cannot make the folder ")) << withReference.err;

    // A folder that is made when missing is no problem.
    const auto made = tool.run ({ "--target", "cd", "--out", tool.folder.file ("new/masters"), tool.song });
    EXPECT_EQ (made.code, 0) << made.err;
    // Both missing levels, "new" and "masters", are made.
    EXPECT_TRUE (std::filesystem::exists (tool.folder.file ("new/masters/song (CD).wav")));
}
