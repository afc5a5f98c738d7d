/*
 * Runs MasterBatch against a scripted pool, so no real mastering happens, while the sources and
 * the master files written are real files in a temporary folder. A script plays each job by
 * calling the job's observer with what a pool would report, then marks the job ended; a script
 * that leaves out the end stands for a job still running. ScriptLog keeps the orders, cancels and
 * pool count, and must outlive the run because the tests read it afterwards. The checks then
 * compare the batch's results, the log and the names in the folder.
 */
#include "cli/MasterBatch.h"
#include "cli/MasterFileNames.h"

#include "MadeMasters.h"
#include "ScriptedPool.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>
#include <utility>

using namespace tamblet;
using clitests::ScriptedJob;
using clitests::ScriptedPool;
using clitests::ScriptLog;
using testsignals::TempFolder;
using testsignals::namesIn;

namespace
{
/** A folder with a short stereo song and mix in it. */
struct Sources
{
    // Must stay the first member: the two paths below are initialised from it, in order of
    // declaration.
    TempFolder folder;
    std::string song = folder.file ("song.wav");
    std::string mix = folder.file ("mix.wav");
    Sources()
    {
        testsignals::writePcmWav (song, 48000, testsignals::sine (48000.0, 2, 0.5, 440.0, -12.0));
        testsignals::writePcmWav (mix, 48000, testsignals::sine (48000.0, 2, 0.5, 220.0, -12.0));
    }
};

cli::MasterOptions optionsFor (std::vector<std::string> files, std::vector<std::string> targets)
{
    cli::MasterOptions options;
    options.files = std::move (files);
    options.targets = std::move (targets);
    return options;
}

std::string contentsOf (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Runs a whole batch to its end or its stop. The options come by value, so a test can change its
// own copy and run again. onMaster plays the first-round jobs and onFit those of the precise
// round; without a stop callback nothing interrupts the run.
std::vector<cli::BatchResult> runBatch (cli::MasterOptions options, ScriptLog& log, ScriptedPool::Script onMaster,
                                        ScriptedPool::Script onFit = {}, const cli::MasterBatch::StopCallback& stop = {})
{
    cli::MasterBatch batch (std::move (options), ScriptedPool::maker (log, std::move (onMaster), std::move (onFit)));
    return batch.run (nullptr, stop);
}

std::string fileName (const std::string& path)
{
    return std::filesystem::path (path).filename().string();
}

/** How many master files (not the sources, nothing hidden) the folder holds. */
int mastersIn (const std::filesystem::path& folder)
{
    int count = 0;
    // The two source names are left out by exact match, so a source added under another name would
    // count as a master.
    for (const auto& name : namesIn (folder))
        count += name != "song.wav" && name != "mix.wav" && ! name.starts_with (".") ? 1 : 0;
    return count;
}
} // namespace

TEST (MasterBatch, JobsGoFileByFileAndAreLabelledByTargetOrByFileAndTarget)
{
    // Labels and jobs are settled in the constructor, so the files need not exist and the pool
    // maker can be empty. A target key without a display name is its own label.
    const cli::MasterBatch one (optionsFor ({ "song.wav" }, { "curve4Dense", "cd", "unlisted" }), {});
    EXPECT_EQ (one.labels(), (std::vector<std::string> { "Dense", "CD", "unlisted" }));

    const cli::MasterBatch two (optionsFor ({ "a/song.wav", "mix.wav" }, { "curve4Dense", "cd" }), {});
    EXPECT_EQ (two.labels(), (std::vector<std::string> { "song.wav Dense", "song.wav CD", "mix.wav Dense", "mix.wav CD" }));
    ASSERT_EQ (two.jobs().size(), 4u);
    // With two files and two targets the order is file first: jobs 0 and 1 are the song's, 2 and 3
    // the mix's. So job 2 has file index 1, and job 3 is that file's second target.
    EXPECT_EQ (two.jobs()[2].file, 1u);
    EXPECT_EQ (two.jobs()[3].target, "cd");
}

TEST (MasterBatch, WritesEachMasterBesideItsSourceUnderAFreeName)
{
    Sources sources;
    ScriptLog log;
    const auto results = runBatch (optionsFor ({ sources.song }, { "curve4Dense", "cd" }), log, clitests::masterAsThePoolWould);
    ASSERT_EQ (results.size(), 2u);
    EXPECT_EQ (fileName (results[0].file), "song (Dense).wav");
    EXPECT_EQ (fileName (results[1].file), "song (CD).wav");
    EXPECT_EQ (results[0].source, sources.song);
    EXPECT_EQ (results[0].name, "Dense");
    EXPECT_EQ (results[0].format, "WAV 24-bit, 48000 Hz");
    EXPECT_EQ (results[1].format, "WAV 16-bit, 48000 Hz");
    // The master's samples are gone once written; its readings stay, the dither the write added among them.
    EXPECT_TRUE (results[0].master->channels.empty());
    EXPECT_EQ (results[0].master->readings[2].value, "3/3");
    EXPECT_EQ (results[0].master->readings[2].detail, "Glue: 2 dB\nLimiter: -1.0 dBTP\nDither: 24-bit TPDF, as the file is written");
    // Both jobs went through the same pool.
    EXPECT_EQ (log.poolsMade, 1);
    EXPECT_EQ (log.workers, 0);

    // Nothing but the two masters beside the sources: no file they were written under is left.
    EXPECT_EQ (namesIn (sources.folder.path),
               (std::vector<std::string> { "mix.wav", "song (CD).wav", "song (Dense).wav", "song.wav" }));

    // Keeps the bytes of the first master, to show at the end that two more runs for the same
    // target left it alone. Each run takes the next free number, 2 and then 3, instead of
    // replacing a file.
    const std::string first = contentsOf (results[0].file);
    const auto again = runBatch (optionsFor ({ sources.song }, { "curve4Dense" }), log, clitests::masterAsThePoolWould);
    const auto third = runBatch (optionsFor ({ sources.song }, { "curve4Dense" }), log, clitests::masterAsThePoolWould);
    EXPECT_EQ (fileName (again[0].file), "song (Dense) 2.wav");
    EXPECT_EQ (fileName (third[0].file), "song (Dense) 3.wav");
    EXPECT_EQ (contentsOf (results[0].file), first);
}

TEST (MasterBatch, AFileNameStemNamesTheTargetWithoutSlashes)
{
    // Only the folder and the last extension are dropped, so "mix.final.flac" keeps "mix.final".
    // The slash in a target name becomes a hyphen, since in a file name it would be read as a
    // folder separator. The last argument adds the precise mark, which keeps the two masters of
    // one target apart.
    EXPECT_EQ (cli::masterFileStem ("/music/song.wav", "Club / DJ", false), "song (Club - DJ)");
    EXPECT_EQ (cli::masterFileStem ("mix.final.flac", "Dense", true), "mix.final (Dense, precise)");
}

TEST (MasterBatch, TheChosenFolderIsMadeOrEveryJobSaysWhyNot)
{
    Sources sources;
    ScriptLog log;
    cli::MasterOptions options = optionsFor ({ sources.song }, { "curve4Dense" });
    // Neither "masters" nor "new" exists yet, so both levels have to be made.
    options.out = sources.folder.file ("masters/new");
    options.format = 2;
    const auto made = runBatch (options, log, clitests::masterAsThePoolWould);
    EXPECT_EQ (made[0].file, sources.folder.file ("masters/new/song (Dense).flac"));
    EXPECT_EQ (made[0].format, "FLAC 24-bit, 48000 Hz");

    // A regular file stands where a parent folder is needed, so making the folder below it fails
    // for every user, root included.
    std::ofstream (sources.folder.file ("blocked")) << "a file where the folder would go";
    options.out = sources.folder.file ("blocked/masters");
    options.targets = { "curve4Dense", "cd" };
    const std::size_t jobsBefore = log.jobs.size();
    const int poolsBefore = log.poolsMade;
    // Two targets give two results, and each must carry the reason itself. Only the start of the
    // message is compared, because the system's own words follow the colon.
    for (const auto& result : runBatch (options, log, clitests::masterAsThePoolWould))
    {
        EXPECT_TRUE (result.file.empty());
        EXPECT_TRUE (result.failure.starts_with ("cannot make the folder " + sources.folder.file ("blocked/masters") + ": "))
            << result.failure;
    }
    // Said before any work: no pool, no job.
    EXPECT_EQ (log.jobs.size(), jobsBefore);
    EXPECT_EQ (log.poolsMade, poolsBefore);
}

TEST (MasterBatch, APoolGetsOneJobPerWorkerAndEachMasterIsWrittenAsItsJobEnds)
{
    const struct
    {
        const char* name;
        int runsAtOnce;
        // How many masters were in the folder as each of the six jobs began. With two workers the
        // fourth job finds one file: the second and third have ended but are not written yet. With
        // one worker the third job already finds one. When the pool gives no number, all jobs are
        // handed over before any file is written.
        std::vector<int> mastersWhenQueued;
    } cases[] = {
        // One job per worker: the third starts when the first has ended, before its file is
        // written; from then on each job finds the files of all but the last two written.
        { "a pool of two workers", 2, { 0, 0, 0, 1, 2, 3 } },
        { "a pool of one worker", 1, { 0, 0, 1, 2, 3, 4 } },
        { "a pool that does not say", 0, { 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        // A fresh folder for each case; masters left from the case before would raise the counts
        // and push the new ones to numbered names.
        Sources sources;
        ScriptLog log;
        log.runsAtOnce = c.runsAtOnce;
        std::vector<int> mastersWhenQueued;
        const auto counted = [&] (ScriptedJob& job)
        {
            // Counted before the job is played, so its own master can never be in the number.
            mastersWhenQueued.push_back (mastersIn (sources.folder.path));
            clitests::masterAsThePoolWould (job);
        };
        const auto results =
            runBatch (optionsFor ({ sources.song }, { "curve4Clean", "curve4Dense", "curve4Extreme", "cd", "lp", "spotify" }), log,
                      counted);
        // The pace of writing differs between the cases, but the outcome does not: all six files
        // exist and no result still holds samples.
        EXPECT_EQ (mastersWhenQueued, c.mastersWhenQueued) << c.name;
        EXPECT_EQ (mastersIn (sources.folder.path), 6) << c.name;
        for (const auto& result : results)
        {
            EXPECT_TRUE (std::filesystem::exists (result.file)) << c.name << " " << result.name;
            EXPECT_TRUE (result.master->channels.empty()) << c.name << " " << result.name;
        }
    }
}

TEST (MasterBatch, AStopKeepsTheMastersWrittenAndBeginsNoOther)
{
    Sources sources;
    ScriptLog log;
    log.runsAtOnce = 1;
    // The first job ends; the second is made and graded but its Damage-stop search goes on, so
    // the stop finds it running; the third is never begun.
    const auto firstEnds = [] (ScriptedJob& job)
    {
        if (job.id == 1)
        {
            clitests::masterAsThePoolWould (job);
            return;
        }
        // With the damage option on, these three reports do not finish a job; it is over only
        // after stopped, which is left out here.
        job.observer->mastered (clitests::madeMaster (job));
        job.observer->settled (clitests::settledAsMade (job));
        job.observer->damaged (clitests::gradedDamage (-0.5));
    };
    cli::MasterOptions options = optionsFor ({ sources.song }, { "spotify", "curve4Dense", "cd" });
    options.damage = true;
    // The callback asks for a stop the first time it is called. By then the first job has ended
    // and the second is running, so the first master is still written although the run is being
    // broken off.
    const auto results = runBatch (options, log, firstEnds, {}, [] (const cli::MasterBoard&) { return true; });
    ASSERT_EQ (results.size(), 3u);
    EXPECT_EQ (fileName (results[0].file), "song (Spotify).wav");
    EXPECT_EQ (results[0].failure, "");
    for (std::size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ (results[i].failure, "cancelled") << i;
        EXPECT_TRUE (results[i].file.empty()) << i;
    }
    // Two jobs reached the pool, yet there are three results: a job that never began also gets
    // one, marked as cancelled. The cancel goes to both jobs handed over, even the one that had
    // ended, and does not cost that one its file.
    EXPECT_EQ (log.jobs.size(), 2u);
    EXPECT_EQ (log.cancelled, (std::vector<std::int64_t> { 1, 2 }));
    EXPECT_EQ (namesIn (sources.folder.path), (std::vector<std::string> { "mix.wav", "song (Spotify).wav", "song.wav" }));
}

TEST (MasterBatch, AWriteThatFailsLeavesNoFile)
{
    Sources sources;
    ScriptLog log;
    const auto noSamples = [] (ScriptedJob& job)
    {
        brimvale::MasterResult master = clitests::madeMaster (job);
        // The job itself succeeds in full; only the samples are missing, so the failure arises in
        // the write and not in the pool.
        master.channels.clear();
        job.observer->mastered (master);
        job.observer->settled (clitests::settledAsMade (job));
        job.observer->stopped ({});
        job.ended = true;
    };
    const auto results = runBatch (optionsFor ({ sources.song }, { "cd" }), log, noSamples);
    EXPECT_EQ (results[0].failure, "no samples");
    EXPECT_TRUE (results[0].file.empty());
    // The whole folder is compared, so a partly written file under any name would show up here.
    EXPECT_EQ (namesIn (sources.folder.path), (std::vector<std::string> { "mix.wav", "song.wav" }));
}

TEST (MasterBatch, TheMastersFolderIsCheckedByMakingItAndAFileInIt)
{
    TempFolder folder;
    std::ofstream (folder.file ("blocked")) << "a file where the folder would go";
    // An empty path means no folder was chosen, and that is no problem.
    EXPECT_EQ (cli::masterFolderProblem (""), "");
    EXPECT_EQ (cli::masterFolderProblem (folder.file ("new/masters")), "");
    EXPECT_TRUE (std::filesystem::is_directory (folder.file ("new/masters")));
    // The folder that was made stays, but the file made to try it is gone again.
    EXPECT_TRUE (std::filesystem::is_empty (folder.file ("new/masters")));
    EXPECT_TRUE (cli::masterFolderProblem (folder.file ("blocked/masters"))
                     .starts_with ("cannot make the folder " + folder.file ("blocked/masters") + ": "));
    // Root may write whatever the permission bits say, so this part could not fail as expected
    // under that user.
    if (::geteuid() != 0)
    {
        std::filesystem::create_directory (folder.file ("read-only"));
        // Read and execute without write: the folder can be listed and entered, but no file can be
        // made in it. That gives the second message, for a folder that exists.
        std::filesystem::permissions (folder.file ("read-only"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ (cli::masterFolderProblem (folder.file ("read-only")),
                   "cannot write in the folder " + folder.file ("read-only") + ": Permission denied");
        // Puts the write bit back, without which nothing inside the folder could be deleted. The
        // check above is an EXPECT, so this line is reached even when it fails.
        std::filesystem::permissions (folder.file ("read-only"), std::filesystem::perms::owner_all);
    }
}

TEST (MasterBatch, OrdersCarryOnlyTheOptionsTheirTargetsTakeAndSayTheRest)
{
    const struct
    {
        // Each row sets what the user asks for (lufs, warm, precise), then what must reach the
        // order (orderLufs, orderWarm, grades), then the note for what was dropped. A mode takes
        // warmth but no loudness; "own" takes loudness but no warmth, so the same pair of requests
        // drops a different half in each.
        const char* name;
        std::string key;
        bool lufs, warm, precise;
        bool orderLufs, orderWarm, grades;
        std::string note;
    } cases[] = {
        { "a mode asked for a loudness", "curve4Dense", true, false, false, false, false, false,
          "loudness auto, the LUFS asked is not applied: a mode is as loud as its rule allows; for a number pick a target "
          "(own, club, cd, spotify, ...)" },
        { "a mode asked for warmth", "curve4Dense", false, true, false, false, true, false, "" },
        { "a target asked for warmth", "cd", false, true, false, false, false, false,
          "saturation neutral, warm is not applied: only the modes (clean, dense, extreme) take it; a target is mastered "
          "neutral" },
        { "own asked for both", "own", true, true, false, true, false, false,
          "saturation neutral, warm is not applied: only the modes (clean, dense, extreme) take it; a target is mastered "
          "neutral" },
        { "a mode asked for both", "curve4Clean", true, true, false, false, true, false,
          "loudness auto, the LUFS asked is not applied: a mode is as loud as its rule allows; for a number pick a target "
          "(own, club, cd, spotify, ...)" },
        { "precise grades without --damage", "cd", false, false, true, false, false, true, "" },
    };
    for (const auto& c : cases)
    {
        Sources sources;
        ScriptLog log;
        cli::MasterOptions options = optionsFor ({ sources.song }, { c.key });
        if (c.lufs)
            options.lufs = -10.0;
        // Peak level and consent are set in every row and expected in every order, so neither
        // depends on the kind of target and neither is noted.
        options.tp = -2.0;
        options.warm = c.warm;
        options.precise = c.precise;
        options.force = true;
        const auto results = runBatch (options, log, clitests::masterAsThePoolWould);
        // An ASSERT, because the next line takes the first job and would read past the end of an
        // empty list.
        ASSERT_FALSE (log.jobs.empty()) << c.name;
        const brimvale::MasterOrder& order = log.jobs[0].order;
        EXPECT_EQ (order.targetKey, c.key) << c.name;
        EXPECT_EQ (order.ownLufs.has_value(), c.orderLufs) << c.name;
        EXPECT_EQ (order.ownDbtp, -2.0) << c.name;
        EXPECT_EQ (order.warm, c.orderWarm) << c.name;
        EXPECT_EQ (order.gradeDamage, c.grades) << c.name;
        EXPECT_TRUE (order.clippedConsent) << c.name;
        // Nothing here asks for these three, so the order must leave them unset and not fill in a
        // default.
        EXPECT_FALSE (order.damageLimit.has_value() || order.driveDb.has_value() || order.ceilingLufs.has_value()) << c.name;
        EXPECT_EQ (results[0].note, c.note) << c.name;
    }
}

TEST (MasterBatch, FailuresStayWithTheirJobs)
{
    Sources sources;
    std::ofstream (sources.folder.file ("notes.txt")) << "not audio";
    // One script, three endings: a refusal because of clipping, a failure without a text, and a
    // master.
    const auto clipRefused = [] (ScriptedJob& job)
    {
        if (job.order.targetKey == "cd")
            job.observer->failed ("refused", brimvale::FailReason::clippedRefused);
        else if (job.order.targetKey == "lp")
            job.observer->failed ("", brimvale::FailReason::other);
        else
            clitests::masterAsThePoolWould (job);
        // Outside the branches because a failed job has to be marked as ended as well.
        job.ended = true;
    };
    ScriptLog log;
    const auto results = runBatch (optionsFor ({ sources.folder.file ("notes.txt"), sources.song }, { "curve4Dense", "cd", "lp" }),
                                   log, clipRefused);
    ASSERT_EQ (results.size(), 6u);
    // The unreadable file comes first, so its three targets are results 0 to 2 and the song's are
    // 3 to 5. None of the three reached the pool, which therefore saw 3 jobs and not 6.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ (results[i].failure, "cannot read " + sources.folder.file ("notes.txt"));
    EXPECT_EQ (log.jobs.size(), 3u);
    EXPECT_EQ (fileName (results[3].file), "song (Dense).wav");
    // For a clipping refusal the batch goes by the reason code: it sets the flag and uses its own
    // sentence, not the pool's "refused". An empty text from the pool is replaced too, so a failed
    // job never shows a blank reason.
    EXPECT_TRUE (results[4].clipRefused);
    EXPECT_EQ (results[4].failure, "the source clips; louder would make its clipped peaks louder");
    EXPECT_EQ (results[5].failure, "no master was made");
    EXPECT_FALSE (results[3].clipRefused || results[5].clipRefused);
    EXPECT_FALSE (std::filesystem::exists (sources.folder.file ("song (CD).wav")));
}

TEST (MasterBatch, AStopCancelsEveryJobAndWritesNoFile)
{
    Sources sources;
    ScriptLog log;
    // Made and graded, but a Damage-stop search is still looking: the job is not done.
    const auto madeNotStopped = [] (ScriptedJob& job)
    {
        job.observer->mastered (clitests::madeMaster (job));
        job.observer->settled (clitests::settledAsMade (job));
        job.observer->damaged (clitests::gradedDamage (-0.5));
    };
    int asked = 0;
    cli::MasterOptions options = optionsFor ({ sources.song }, { "curve4Dense", "spotify" });
    options.damage = true;
    const auto results = runBatch (options, log, madeNotStopped, {},
                                   [&asked] (const cli::MasterBoard& board)
                                   {
                                       ++asked;
                                       // Stops only if the board is not complete. Were a master
                                       // made and graded already counted as done, progress would
                                       // be 1.0 and the run would not be stopped from here.
                                       return board.progress() < 1.0;
                                   });
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (log.cancelled, (std::vector<std::int64_t> { 1, 2 }));
    for (const auto& result : results)
    {
        EXPECT_EQ (result.failure, "cancelled");
        EXPECT_TRUE (result.file.empty());
        // The result keeps the master that was made, although the job was cancelled and no file
        // was written.
        EXPECT_TRUE (result.master.has_value());
    }
    // Counts every entry, hidden ones too: just the two sources may be left.
    EXPECT_EQ (std::distance (std::filesystem::directory_iterator (sources.folder.path), std::filesystem::directory_iterator()), 2);
}

TEST (MasterBatch, TheKeptTryOfADamageStopIsTheMasterWritten)
{
    Sources sources;
    ScriptLog log;
    const auto laterTryKept = [] (ScriptedJob& job)
    {
        job.observer->mastered (clitests::madeMaster (job));
        job.observer->settled (clitests::settledAsMade (job));
        job.observer->damaged (clitests::gradedDamage (-3.0));
        // The search ends on a later try, with its own master and grade. Both must replace what
        // was reported before: the grade goes from -3.0 to -0.4, and the loudness of -15.5 marks
        // the kept master.
        brimvale::StopResult stop;
        stop.choice = 2;
        stop.master = clitests::madeMaster (job);
        stop.master->integratedLufs = -15.5;
        stop.damage = clitests::gradedDamage (-0.4);
        job.observer->stopped (stop);
        job.ended = true;
    };
    cli::MasterOptions options = optionsFor ({ sources.song }, { "spotify" });
    options.damage = true;
    const auto results = runBatch (options, log, laterTryKept);
    EXPECT_EQ (fileName (results[0].file), "song (Spotify).wav");
    EXPECT_EQ (results[0].master->integratedLufs, -15.5);
    EXPECT_EQ (results[0].damage->score->odg, -0.4);
}

TEST (MasterBatch, APreciseRoundWritesTheCarefulMasterItSteppedBackTo)
{
    // Plays a fit that settles on a quieter master. Its master and grade arrive first and the fit
    // report last; the chosen index 0 points at the entry with -16.0, the same loudness as the
    // master handed over.
    const auto steppedBack = [] (ScriptedJob& job)
    {
        brimvale::MasterResult careful = clitests::madeMaster (job);
        careful.integratedLufs = -16.0;
        job.observer->mastered (careful);
        job.observer->damaged (clitests::gradedDamage (-0.2));
        brimvale::FitResult fit;
        fit.outcome = brimvale::FitResult::steppedBack;
        fit.points = { { 2.0, -16.0, 0.2, 0.1, 0.3, true, 1 }, { 4.0, -14.0, 0.5, {}, {}, true, 0 } };
        fit.chosen = 0;
        job.observer->fitted (fit);
        job.ended = true;
    };
    // A fit can end without a master: the report is empty and nothing was mastered before it, so
    // the batch has no second file to write.
    const auto foundNothing = [] (ScriptedJob& job)
    {
        job.observer->fitted ({});
        job.ended = true;
    };
    const struct
    {
        const char* name;
        std::string key;
        ScriptedPool::Script onFit;
        std::vector<std::string> files;
        // The number of fit jobs expected after the one first-round job. The target that is never
        // fitted still gets a precise result, with the same outcome, 2, as a fit that found
        // nothing.
        std::size_t fits;
        std::uint8_t outcome;
    } cases[] = {
        { "a mode that steps back", "curve4Dense", steppedBack, { "song (Dense).wav", "song (Dense, precise).wav" }, 1, 0 },
        { "a mode whose fit finds nothing", "curve4Dense", foundNothing, { "song (Dense).wav" }, 1, 2 },
        { "a target without a rule-4 master is never fitted", "cd", steppedBack, { "song (CD).wav" }, 0, 2 },
    };
    for (const auto& c : cases)
    {
        Sources sources;
        ScriptLog log;
        cli::MasterOptions options = optionsFor ({ sources.song }, { c.key });
        options.precise = true;
        const auto results = runBatch (options, log, clitests::masterAsThePoolWould, c.onFit);
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator (sources.folder.path))
            if (entry.path().filename() != "song.wav" && entry.path().filename() != "mix.wav")
                written.push_back (entry.path().filename().string());
        // A directory is listed in no fixed order. Sorted, "song (Dense).wav" comes before "song
        // (Dense, precise).wav", since ')' is lower than ','.
        std::sort (written.begin(), written.end());
        EXPECT_EQ (written, c.files) << c.name;
        EXPECT_EQ (log.jobs.size(), 1 + c.fits) << c.name;
        ASSERT_TRUE (results[0].precise.has_value()) << c.name;
        const cli::PreciseResult& precise = *results[0].precise;
        EXPECT_EQ (precise.outcome, c.outcome) << c.name;
        if (c.fits == 1)
        {
            // Job 0 is the first round, so the fit is job 1. Its starting values have to be those
            // of the first master, such as the -14.0 LUFS it reached, because the fit searches
            // from there.
            const brimvale::FitOrder& fit = *log.jobs[1].fit;
            EXPECT_EQ (fit.targetKey, c.key) << c.name;
            EXPECT_EQ (fit.fromDriveDb, 4.0) << c.name;
            EXPECT_EQ (fit.fromStartLufs, -12.0) << c.name;
            EXPECT_EQ (fit.fromIntegratedLufs, -14.0) << c.name;
            EXPECT_EQ (fit.fromOdg, -0.5) << c.name;
        }
        if (c.outcome == 0)
        {
            EXPECT_EQ (fileName (precise.file), "song (Dense, precise).wav") << c.name;
            EXPECT_EQ (precise.master->integratedLufs, -16.0) << c.name;
            // The second master gives up its samples after the write, just as the first does.
            EXPECT_TRUE (precise.master->channels.empty()) << c.name;
            EXPECT_EQ (precise.steps.size(), 2u) << c.name;
            EXPECT_EQ (precise.chosen, 0) << c.name;
        }
    }
}

TEST (MasterBatch, APreciseRunKeepsEachSourceOnlyWhileARoundStillNeedsIt)
{
    // Three files, one target, one job at a time: the song's master fails, so no fit of it is
    // left to run; the mix and the take are fitted. Each job notes which sources are still held
    // when it runs, and lets go of its own as it ends, as a pool does.
    Sources sources;
    const std::string take = sources.folder.file ("take.wav");
    testsignals::writePcmWav (take, 48000, testsignals::sine (48000.0, 2, 0.5, 330.0, -12.0));
    // Weak pointers, so that noting a source does not keep it alive. Each name is stored once, at
    // its first job; if a source were read anew for its fit, the old pointer would have expired
    // and the name would be missing from the list.
    std::vector<std::pair<std::string, std::weak_ptr<const brimvale::SourceAudio>>> seen;
    std::vector<std::vector<std::string>> heldWhenRun;
    const auto noteHeld = [&] (ScriptedJob& job)
    {
        if (std::none_of (seen.begin(), seen.end(), [&] (const auto& s) { return s.first == job.source->name; }))
            seen.emplace_back (job.source->name, job.source);
        std::vector<std::string> held;
        for (const auto& [name, source] : seen)
            if (! source.expired())
                held.push_back (name);
        heldWhenRun.push_back (held);
    };
    const auto onMaster = [&] (ScriptedJob& job)
    {
        noteHeld (job);
        if (job.source->name == "song.wav")
            job.observer->failed ("no master was made", brimvale::FailReason::other);
        else
            clitests::masterAsThePoolWould (job);
        job.ended = true;
        // Without this the job in the log would keep its share of the audio, and the lists would
        // show the log's hold and not the batch's.
        job.source.reset();
    };
    const auto onFit = [&] (ScriptedJob& job)
    {
        noteHeld (job);
        job.observer->fitted ({});
        job.ended = true;
        job.source.reset();
    };
    ScriptLog log;
    log.runsAtOnce = 1;
    cli::MasterOptions options = optionsFor ({ sources.song, sources.mix, take }, { "curve4Dense" });
    options.precise = true;
    const auto results = runBatch (options, log, onMaster, onFit);
    ASSERT_EQ (results.size(), 3u);
    EXPECT_EQ (results[0].failure, "no master was made");
    // Three masters and two fits; the song, having no master, gets no fit.
    EXPECT_EQ (log.jobs.size(), 5u);
    // The next job is handed out before a finished one is looked at, so the song is still held
    // when the mix's master runs, and gone by the take's.
    EXPECT_EQ (heldWhenRun, (std::vector<std::vector<std::string>> {
                                { "song.wav" },
                                { "song.wav", "mix.wav" },
                                { "mix.wav", "take.wav" },
                                { "mix.wav", "take.wav" },
                                { "take.wav" },
                            }));
    // The log and its jobs are still alive here, so a share left in any of them would show.
    for (const auto& [name, source] : seen)
        EXPECT_TRUE (source.expired()) << name;
}

TEST (MasterBatch, ProgressGivesTheFirstRoundAQuarterWithPrecise)
{
    // The progress is worked out from the board alone, so a board of two jobs can serve batches
    // that have one job each.
    cli::MasterBoard board (2, true, nullptr);
    // A failed job counts as finished, which makes the first round half done: 1 of 2.
    board.observer (0, false, false)->failed ("x", brimvale::FailReason::other);
    const cli::MasterBatch plain (optionsFor ({ "song.wav" }, { "cd" }), {});
    cli::MasterOptions options = optionsFor ({ "song.wav" }, { "cd" });
    options.precise = true;
    const cli::MasterBatch precise (options, {});
    EXPECT_DOUBLE_EQ (plain.progress (board), 0.5);
    // A quarter of the half already done: 0.5 * 0.25 = 0.125. The rest of the range is kept for
    // the fits.
    EXPECT_DOUBLE_EQ (precise.progress (board), 0.125);
    // Damage was not asked for; the batch turns it on with precise, as the fit starts from the
    // first master's grade.
    EXPECT_TRUE (precise.options().damage);
}
