#pragma once

#include "brimvale/desk/DeskWords.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/shared/MasterFiles.h"
#include "brimvale/store/IoJobs.h"
#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/ProjectStore.h"
#include "dorvel/i18n/Phrasebook.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempUser.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace projectsetup
{
using tamblet::brimvale::Desk;
using tamblet::brimvale::MasterRunner;
using tamblet::brimvale::MasterState;
using tamblet::brimvale::ProjectStore;

/** The message thread and the desk's words, once per test program. */
inline void prepareOnce()
{
    juce::MessageManager::getInstance();
    static const bool loaded = [] {
        tamblet::i18n::Phrasebook::instance().load (tamblet::brimvale::deskWords, tamblet::brimvale::deskWordsSize);
        return true;
    }();
    juce::ignoreUnused (loaded);
}

/** A folder of its own for one test's sources, under the temporary user folder; so every source
    has a project of its own. */
inline juce::File sourcesFolder()
{
    static int made = 0;
    const juce::File folder (juce::String ((tempuser::userFolder() / "sources").string()) + "/" + juce::String (++made));
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

/** Writes `frames` frames of a quiet stereo sine as a 24-bit WAV; the file. */
inline juce::File writeWave (const juce::File& file, int frames)
{
    std::vector<float> samples (static_cast<std::size_t> (frames));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.25f * static_cast<float> (std::sin (0.05 * static_cast<double> (i)));
    const std::string error = tamblet::brimvale::files::write (file, { samples, samples }, 48000.0, { 0, 24 });
    EXPECT_TRUE (error.empty()) << error;
    return file;
}

/** A new source of the name in a folder of its own. */
inline juce::File newSource (const juce::String& name, int frames = 4800)
{
    return writeWave (sourcesFolder().getChildFile (name), frames);
}

/** A stored master of the key with its file written in the folder: with `complete` its result is
    in, it settled and it was graded. */
inline Desk::Master storedMaster (const juce::File& folder, std::int32_t number, const std::string& key,
                                  const std::string& name, bool complete)
{
    Desk::Master master;
    master.number = number;
    master.targetKey = key;
    master.targetName = name;
    master.file = writeWave (tamblet::brimvale::masterFileName (folder, number, juce::String (name)), 2400);
    if (complete)
    {
        tamblet::brimvale::MasterResult result;
        result.targetKey = key;
        result.targetName = name;
        result.sampleRate = 48000.0;
        result.bitDepth = 32;
        result.integratedLufs = -9.0;
        result.truePeakDbtp = -1.0;
        master.result = result;
        master.settled = true;
        master.damageGrade = 4;
        master.damage = tamblet::brimvale::DamageScore { -0.5, 0.01 };
    }
    return master;
}

/** Stores a measurement of the master's file (number 0: the source) as it is now. */
inline void storeMeasured (ProjectStore& store, std::int32_t number, const juce::File& file)
{
    tamblet::Measured measured;
    measured.path = file.getFullPathName().toStdString();
    measured.report.sampleRate = 48000.0;
    measured.report.channels = 2;
    measured.report.seconds = 0.05;
    store.putMeasured (number, measured, tamblet::brimvale::fileStamp (file));
}

/** The source's project store, opened as the program would before the runner opens it. */
inline std::unique_ptr<ProjectStore> storeOf (const juce::File& source)
{
    juce::String error;
    auto store = ProjectStore::open (tamblet::brimvale::projectFolderFor (source), source, error);
    EXPECT_NE (store, nullptr) << error;
    return store;
}

/** Delivers messages until the condition holds; false when it never does within a generous
    bound (minutes: the bound only keeps a broken road from hanging the run). */
template <typename Condition>
bool until (Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (5);
    while (std::chrono::steady_clock::now() < end)
    {
        messagepump::runPendingMessages();
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return false;
}

/** What a program prints for the arguments, trimmed; empty when it did not start. */
inline juce::String outputOf (const juce::StringArray& arguments)
{
    juce::ChildProcess program;
    if (! program.start (arguments))
        return {};
    const juce::String out = program.readAllProcessOutput();
    program.waitForProcessToFinish (60000);
    return out.trim();
}

/** The WAV file's format tag (1 integer, 3 float), channels, rate and bits, as python3's own
    reading of its chunks gives them ("3 2 44100 32"); an extensible file gives its sub-format. */
inline std::string wavChunkFormat (const juce::File& file)
{
    const char* script = "import struct, sys\n"
                         "d = open(sys.argv[1], 'rb').read()\n"
                         "assert d[:4] == b'RIFF' and d[8:12] == b'WAVE'\n"
                         "i = 12\n"
                         "while i + 8 <= len(d):\n"
                         "    cid, n = d[i:i+4], struct.unpack('<I', d[i+4:i+8])[0]\n"
                         "    if cid == b'fmt ':\n"
                         "        tag, ch, rate = struct.unpack('<HHI', d[i+8:i+16])\n"
                         "        bits = struct.unpack('<H', d[i+22:i+24])[0]\n"
                         "        if tag == 0xFFFE:\n"
                         "            tag = struct.unpack('<H', d[i+32:i+34])[0]\n"
                         "        print(tag, ch, rate, bits)\n"
                         "    i += 8 + n + (n & 1)\n";
    return outputOf ({ "python3", "-c", script, file.getFullPathName() }).toStdString();
}

/** The WAV file's sample format, rate and channels as ffprobe names them ("pcm_f32le 48000 2")
    where it is installed, else `wavChunkFormat` in the same words ("pcm_f32le" for 32-bit floats,
    "other" for anything else). */
inline std::string formatOf (const juce::File& file)
{
    const juce::String probed = outputOf ({ "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                            "stream=codec_name,sample_rate,channels", "-of", "csv=p=0",
                                            file.getFullPathName() });
    if (probed.isNotEmpty())
        return probed.replace (",", " ").toStdString();
    const auto fields = juce::StringArray::fromTokens (juce::String (wavChunkFormat (file)), false);
    if (fields.size() != 4)
        return {};
    const bool floats = fields[0] == "3" && fields[3] == "32";
    return (floats ? "pcm_f32le " : "other ") + fields[2].toStdString() + " " + fields[1].toStdString();
}

/** What the sqlite3 program prints for the statements on the project's database, trimmed. */
inline std::string askSqlite (const juce::File& source, const juce::String& statements)
{
    const juce::File db = tamblet::brimvale::projectFolderForSource (source).getChildFile ("project.db");
    juce::ChildProcess program;
    if (! program.start (juce::StringArray { "sqlite3", db.getFullPathName(), statements }))
        return "sqlite3 did not start";
    const juce::String out = program.readAllProcessOutput();
    program.waitForProcessToFinish (60000);
    return out.trim().toStdString();
}

/** Logs every write of the values the desk saves into a table "written", one row per write,
    naming what was written; writes of the same values count. */
inline void watchWrites (const juce::File& source)
{
    const std::string out = askSqlite (source, "CREATE TABLE written (what TEXT);"
        "CREATE TRIGGER w_place AFTER UPDATE OF active_master, cue_seconds, view_from, view_to ON project "
        "BEGIN INSERT INTO written VALUES ('place'); END;"
        "CREATE TRIGGER w_view AFTER UPDATE OF original_hidden, original_wave, match_loudness, gr_place, delta_place, "
        "lanes_on_original, chosen_master, gr_scale_db, least_height, fixed_height, drawer_open, on_switch, "
        "pre_roll_seconds ON project BEGIN INSERT INTO written VALUES ('view'); END;"
        "CREATE TRIGGER w_traces AFTER DELETE ON hidden_traces BEGIN INSERT INTO written VALUES ('view'); END;"
        "CREATE TRIGGER w_warm AFTER UPDATE OF warm ON project BEGIN INSERT INTO written VALUES ('warm'); END;"
        "CREATE TRIGGER w_own AFTER UPDATE OF own_lufs, own_dbtp ON project BEGIN INSERT INTO written VALUES ('own'); END;"
        "CREATE TRIGGER w_kept AFTER UPDATE OF wishes_kept ON project BEGIN INSERT INTO written VALUES ('wishes'); END;"
        "CREATE TRIGGER w_wishes AFTER DELETE ON wishes BEGIN INSERT INTO written VALUES ('wishes'); END;"
        "CREATE TRIGGER w_wished AFTER INSERT ON wishes BEGIN INSERT INTO written VALUES ('wishes'); END;"
        "CREATE TRIGGER w_look AFTER UPDATE OF hidden, wave ON masters BEGIN INSERT INTO written VALUES ('look'); END;"
        "CREATE TRIGGER w_put AFTER INSERT ON masters BEGIN INSERT INTO written VALUES ('put'); END;");
    EXPECT_EQ (out, "");
}

/** What was written since the log was last emptied, each kind once, in name order, blank
    separated. */
inline std::string writtenSince (const juce::File& source)
{
    return juce::StringArray::fromLines (juce::String (askSqlite (source, "SELECT DISTINCT what FROM written ORDER BY what;")))
        .joinIntoString (" ")
        .toStdString();
}

inline void forgetWrites (const juce::File& source)
{
    askSqlite (source, "DELETE FROM written;");
}

/** Waits until every file job posted so far has ended, then delivers the messages they posted and
    the ones those post, for a few rounds. Two jobs that wait for each other hold both file
    threads, so no earlier job can still be running once both run. */
inline void settle (MasterRunner& runner)
{
    for (int round = 0; round < 3; ++round)
    {
        struct Gate
        {
            std::mutex mutex;
            std::condition_variable changed;
            int arrived = 0;
        };
        auto gate = std::make_shared<Gate>();
        const auto both = [gate] { return gate->arrived >= 2; };
        const auto marker = [gate, both] {
            std::unique_lock<std::mutex> lock (gate->mutex);
            ++gate->arrived;
            gate->changed.notify_all();
            gate->changed.wait_for (lock, std::chrono::seconds (60), both);
        };
        runner.io().post (marker);
        runner.io().post (marker);
        {
            std::unique_lock<std::mutex> lock (gate->mutex);
            gate->changed.wait_for (lock, std::chrono::seconds (60), both);
        }
        messagepump::runPendingMessages();
    }
}

/** Opens the source's project and delivers messages until its samples are read (the runner
    has the original's samples) and every file job of the opening has ended; false when the read
    never arrives within a generous bound. */
inline bool openAndRead (MasterRunner& runner, const juce::File& source)
{
    runner.open (source);
    for (int i = 0; i < 60000 && runner.sourceSamples() == nullptr; ++i)
    {
        messagepump::runPendingMessages();
        if (runner.sourceSamples() == nullptr)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    settle (runner);
    return runner.sourceSamples() != nullptr;
}

/** The numbers of the desk's masters, in order. */
inline std::vector<std::int32_t> numbersOn (const Desk& desk)
{
    std::vector<std::int32_t> numbers;
    for (const Desk::Master& m : desk.masters())
        numbers.push_back (m.number);
    return numbers;
}
} // namespace projectsetup
