#include "PartialsSong.h"
#include "ReadBack.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using testsignals::namesIn;

namespace
{
// The master command as a user runs it: the built program in a process of its own, whose peak
// memory, files and signals the test watches from outside.

std::string contents (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** A stereo song at 44.1 kHz: a few partials under a slow swell, at about -24 LUFS. */
std::string writeSong (const testsignals::TempFolder& folder, double seconds)
{
    juce::WavAudioFormat wav;
    const std::string path = folder.file ("song.wav");
    EXPECT_TRUE (testsignals::writeWithJuce (wav, path, 44100.0, clitests::partialsSong (44100.0, seconds), 24));
    return path;
}

/** The program started with `words`, its output into files of the folder, its home there too;
    its input is empty, or the read end of a pipe the test keeps open (`input`). */
struct Program
{
    pid_t pid = -1;
    std::string out;
    std::string err;

    Program (const testsignals::TempFolder& folder, const std::string& name, const std::vector<std::string>& words,
             int input = -1)
        : out (folder.file (name + ".stdout")), err (folder.file (name + ".stderr"))
    {
        std::vector<std::string> arguments { BRIMVALE_CLI_PROGRAM };
        arguments.insert (arguments.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        std::vector<std::string> variables;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string v = *e;
            if (! v.starts_with ("HOME=") && ! v.starts_with ("XDG_"))
                variables.push_back (v);
        }
        for (const char* key : { "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=" })
            variables.push_back (key + folder.path.string());
        std::vector<char*> envp;
        for (auto& v : variables)
            envp.push_back (v.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        if (input >= 0)
            posix_spawn_file_actions_adddup2 (&files, input, 0);
        else
            posix_spawn_file_actions_addopen (&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Whatever the test was started with, the program gets the signals' plain actions, as
        // from a terminal.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t plain, none;
        sigemptyset (&plain);
        sigaddset (&plain, SIGINT);
        sigaddset (&plain, SIGTERM);
        sigaddset (&plain, SIGHUP);
        sigemptyset (&none);
        posix_spawnattr_setsigdefault (&attributes, &plain);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn (&pid, argv[0], &files, &attributes, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&files);
        posix_spawnattr_destroy (&attributes);
    }

    /** Its end: the wait status and its peak resident memory in KiB. */
    struct Ended
    {
        int status = -1;
        long peakKb = 0;
    };

    /** Waits for the program's end, calling `meanwhile` every 20 ms while it runs. */
    template <typename Meanwhile>
    Ended waitForEnd (Meanwhile meanwhile)
    {
        Ended ended;
        rusage usage {};
        while (pid > 0)
        {
            const pid_t got = ::wait4 (pid, &ended.status, WNOHANG, &usage);
            if (got == pid || got < 0)
                break;
            meanwhile();
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        ended.peakKb = usage.ru_maxrss;
        return ended;
    }

    Ended waitForEnd()
    {
        return waitForEnd ([] {});
    }
};

std::size_t countOf (const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find (part); at != std::string::npos; at = text.find (part, at + part.size()))
        ++count;
    return count;
}

/** Twelve targets that each master with a Damage-stop search and a damage grade. */
constexpr const char* twelveTargets = "ebu,atsc,arib,op59,td1008,apple-music,spotify,amazon,tidal,deezer,soundcloud,all-streaming";

/** Whether a master file reads whole as the song's length of 24-bit stereo. */
bool readsWhole (const std::string& path, double seconds)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (juce::File (path)), true));
    if (reader == nullptr || reader->numChannels != 2 || reader->bitsPerSample != 24)
        return false;
    juce::AudioBuffer<float> samples (2, static_cast<int> (reader->lengthInSamples));
    return std::abs (static_cast<double> (reader->lengthInSamples) - seconds * 44100.0) < 0.01 * seconds * 44100.0
        && reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
}
} // namespace

TEST (MasterProgram, ABatchHoldsWhatItsWorkersMakeAndWritesEachMasterAsItsJobEnds)
{
    // A master of this 40 s song holds about 14 MB of samples; twelve of them held to the end
    // took more than twice the memory of two.
    testsignals::TempFolder folder;
    const double seconds = 40.0;
    const std::string song = writeSong (folder, seconds);

    Program two (folder, "two", { "master", "--target", "ebu,atsc", "--workers", "2", "--out", folder.file ("two"), song });
    const Program::Ended twoEnded = two.waitForEnd();
    ASSERT_TRUE (WIFEXITED (twoEnded.status) && WEXITSTATUS (twoEnded.status) == 0) << contents (two.err);

    Program twelve (folder, "twelve", { "master", "--target", twelveTargets, "--workers", "2", "--out", folder.file ("twelve"), song });
    // When the first master file is there, how many jobs had ended (each ends with its Damage stop).
    std::optional<std::size_t> endedAtFirstFile;
    const Program::Ended twelveEnded = twelve.waitForEnd (
        [&]
        {
            if (endedAtFirstFile.has_value())
                return;
            for (const auto& name : namesIn (folder.file ("twelve")))
                if (name.ends_with (".wav") && ! name.starts_with ("."))
                    endedAtFirstFile = countOf (contents (twelve.err), "damage stop:");
        });
    ASSERT_TRUE (WIFEXITED (twelveEnded.status) && WEXITSTATUS (twelveEnded.status) == 0) << contents (twelve.err);

    const std::vector<std::string> masters = namesIn (folder.file ("twelve"));
    EXPECT_EQ (masters.size(), 12u);
    for (const auto& name : masters)
    {
        EXPECT_FALSE (name.starts_with (".")) << name;
        EXPECT_TRUE (readsWhole (folder.file ("twelve/" + name), seconds)) << name;
    }
    EXPECT_EQ (countOf (contents (twelve.out), "\n  File        "), 12u);
    ASSERT_TRUE (endedAtFirstFile.has_value()) << "no master was seen before the program ended";
    EXPECT_LE (*endedAtFirstFile, 6u) << "the first master file came when that many of the twelve jobs had ended";
    EXPECT_LE (static_cast<double> (twelveEnded.peakKb), 1.5 * static_cast<double> (twoEnded.peakKb))
        << "peak of two masters " << twoEnded.peakKb << " KiB, of twelve " << twelveEnded.peakKb << " KiB";
}

TEST (MasterProgram, AnInterruptedBatchKeepsTheMastersWrittenAndLeavesNoPartialFile)
{
    testsignals::TempFolder folder;
    const double seconds = 20.0;
    const std::string song = writeSong (folder, seconds);
    const std::string out = folder.file ("masters");

    for (const int number : { SIGINT, SIGTERM, SIGHUP })
    {
        std::filesystem::remove_all (out);
        Program run (folder, "run", { "master", "--target", "ebu,atsc,arib,op59,td1008,spotify", "--workers", "1", "--out", out, song });
        bool signalled = false;
        const Program::Ended ended = run.waitForEnd (
            [&]
            {
                if (signalled)
                    return;
                for (const auto& name : namesIn (out))
                    if (name.ends_with (".wav") && ! name.starts_with ("."))
                        signalled = ::kill (run.pid, number) == 0;
            });
        ASSERT_TRUE (signalled) << "the program ended before its first master was written\n" << contents (run.err);
        EXPECT_TRUE (WIFSIGNALED (ended.status) && WTERMSIG (ended.status) == number) << ended.status << "\n" << contents (run.err);

        // The first master stays whole, with any other that was written before the run stopped;
        // nothing half written is left, under a master's name or under one of its own.
        const std::vector<std::string> names = namesIn (out);
        ASSERT_FALSE (names.empty());
        EXPECT_LT (names.size(), 6u);
        const std::string report = contents (run.out);
        for (const auto& name : names)
        {
            EXPECT_FALSE (name.starts_with (".")) << name;
            EXPECT_TRUE (readsWhole (out + "/" + name, seconds)) << name;
            EXPECT_NE (report.find ("\n  File        " + out + "/" + name + "\n"), std::string::npos) << report;
        }
        EXPECT_EQ (countOf (report, "\n  Failed      cancelled\n"), 6 - names.size()) << report;
        EXPECT_TRUE (std::filesystem::exists (out + "/song (EBU R128).wav"));
        if (readback::ffmpegInstalled())
        {
            const auto outside = readback::outsideLoudness (out + "/song (EBU R128).wav");
            ASSERT_TRUE (outside.read);
            EXPECT_NEAR (outside.integrated, -23.0, 0.2);
        }
    }
}

/** Whether the process catches the signal now, as its /proc status lists it. */
bool catches (pid_t pid, int number)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.starts_with ("SigCgt:"))
            return (std::stoull (line.substr (7), nullptr, 16) >> (number - 1) & 1u) != 0;
    return false;
}

// The MCP server waits on its client's input: a signal, a closed session's SIGHUP among them,
// ends it at once by that signal, through the handler that removes what a master call was
// writing.
TEST (MasterProgram, TheMcpServerEndsAtOnceOnEverySignalItCatches)
{
    testsignals::TempFolder folder;
    for (const int number : { SIGINT, SIGTERM, SIGHUP })
    {
        int pipeEnds[2];
        ASSERT_EQ (::pipe (pipeEnds), 0);
        Program run (folder, "mcp", { "mcp" }, pipeEnds[0]);
        ::close (pipeEnds[0]);
        ASSERT_GT (run.pid, 0);
        bool caught = false;
        for (int i = 0; i < 500 && ! (caught = catches (run.pid, number)); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        EXPECT_TRUE (caught) << number;
        ::kill (run.pid, number);
        const Program::Ended ended = run.waitForEnd();
        ::close (pipeEnds[1]);
        EXPECT_TRUE (WIFSIGNALED (ended.status) && WTERMSIG (ended.status) == number) << number << ": " << ended.status;
    }
}

TEST (MasterProgram, AnUnwritableOutIsRefusedBeforeAnyWork)
{
    testsignals::TempFolder folder;
    const std::string song = writeSong (folder, 5.0);
    std::ofstream (folder.file ("blocked")) << "a file where the folder would go";
    const std::string blocked = folder.file ("blocked/masters");

    Program run (folder, "run", { "master", "--target", "dense", "--out", blocked, song });
    const Program::Ended ended = run.waitForEnd();
    EXPECT_TRUE (WIFEXITED (ended.status) && WEXITSTATUS (ended.status) == 1) << ended.status;
    EXPECT_EQ (contents (run.out), "");
    // One line on stderr, and no progress: nothing was read or mastered.
    EXPECT_EQ (contents (run.err), "brimvale-cli master: cannot make the folder " + blocked + ": Not a directory\n");
    EXPECT_EQ (namesIn (folder.path.string()),
               (std::vector<std::string> { "blocked", "run.stderr", "run.stdout", "song.wav" }));
}

// A master whose name would be longer than its folder takes is refused with the system's reason
// before its source is read: no progress, nothing written.
TEST (MasterProgram, AMasterNameTooLongIsRefusedBeforeAnyWork)
{
    testsignals::TempFolder folder;
    const std::string song = writeSong (folder, 5.0);
    const std::string longSong = folder.file (std::string (245, 's') + ".wav");
    std::filesystem::rename (song, longSong);

    Program run (folder, "run", { "master", "--target", "dense", longSong });
    const Program::Ended ended = run.waitForEnd();
    EXPECT_TRUE (WIFEXITED (ended.status) && WEXITSTATUS (ended.status) == 1) << ended.status;
    const std::string meant = folder.file (std::string (245, 's') + " (Dense).wav");
    EXPECT_NE (contents (run.out).find ("  Failed      cannot write " + meant + ": File name too long\n"), std::string::npos)
        << contents (run.out);
    EXPECT_EQ (contents (run.err).find ("Measuring"), std::string::npos) << contents (run.err);
    EXPECT_EQ (namesIn (folder.path.string()).size(), 3u); // the song and the run's two outputs
}

namespace
{
/** A 16-bit stereo WAV at 48 kHz of `minutes`, all zeros but its first frame unless `silent`;
    sparse on the disk, so a long one costs no room. */
std::string writeSparseWav (const testsignals::TempFolder& folder, const std::string& name, double minutes, bool silent)
{
    const auto frames = static_cast<std::uint32_t> (minutes * 60.0 * 48000.0);
    const std::uint32_t data = frames * 4u;
    const std::string path = folder.file (name);
    {
        std::ofstream out (path, std::ios::binary);
        testsignals::writeWavHeader (out, 48000, 2, 1, 16, data);
        const std::int16_t first[] = { static_cast<std::int16_t> (silent ? 0 : 1000), static_cast<std::int16_t> (silent ? 0 : 1000) };
        out.write (reinterpret_cast<const char*> (first), sizeof first);
    }
    std::filesystem::resize_file (path, 44 + static_cast<std::uintmax_t> (data));
    return path;
}
} // namespace

// A silent source is said to have nothing to master as soon as it is read, before any analysis.
TEST (MasterProgram, ASilentSourceHasNothingToMasterAndSaysSoAtOnce)
{
    testsignals::TempFolder folder;
    const std::string silent = writeSparseWav (folder, "silent.wav", 0.1, true);
    Program run (folder, "run", { "master", "--target", "spotify,dense", silent });
    const Program::Ended ended = run.waitForEnd();
    EXPECT_TRUE (WIFEXITED (ended.status) && WEXITSTATUS (ended.status) == 1) << ended.status;
    const std::string out = contents (run.out);
    EXPECT_NE (out.find ("  Failed      nothing to master in " + silent + ": it is silent\n"), std::string::npos) << out;
    EXPECT_EQ (contents (run.err).find ("Measuring"), std::string::npos) << contents (run.err);
}

// A source the machine cannot hold the work of is refused before its analysis, with the figures:
// here the process is given 1 GB of address space for a 20-minute file.
TEST (MasterProgram, ASourceTooLargeForTheMemoryIsRefusedWithTheFigures)
{
    testsignals::TempFolder folder;
    const std::string song = writeSparseWav (folder, "long.wav", 20.0, false);
    const std::string out = folder.file ("limited.stdout");
    const std::string command = "ulimit -v 1000000; '" BRIMVALE_CLI_PROGRAM "' master --workers 1 --target spotify '" + song
                                + "' > '" + out + "' 2> '" + folder.file ("limited.stderr") + "'";
    const int status = std::system (command.c_str());
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 1) << status;
    const std::string report = contents (out);
    EXPECT_NE (report.find ("  Failed      The command exceeds the memory ceiling ("), std::string::npos) << report;
    EXPECT_NE (report.find (" GB needed, "), std::string::npos) << report;
    EXPECT_NE (report.find (" GB available).\n"), std::string::npos) << report;
    EXPECT_FALSE (std::filesystem::exists (folder.file ("long (Spotify).wav")));
}

namespace
{
/** A 16-bit stereo WAV at 44.1 kHz of `minutes` of noise tilted like music (white noise through
    two one-pole low-passes, the channels apart), at about -20 dBFS RMS, from a fixed seed. */
std::string writeLongNoise (const testsignals::TempFolder& folder, const std::string& name, double minutes)
{
    const auto frames = static_cast<std::uint32_t> (minutes * 60.0 * 44100.0);
    const std::string path = folder.file (name);
    std::ofstream out (path, std::ios::binary);
    testsignals::writeWavHeader (out, 44100, 2, 1, 16, frames * 4u);
    std::uint32_t state = 12345u;
    const auto white = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double> (state >> 8) / 8388608.0 - 1.0;
    };
    double low[2] {}, lower[2] {};
    std::vector<std::int16_t> block;
    block.reserve (2 * 4096);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            const double x = white();
            low[c] += 0.3 * (x - low[c]);
            lower[c] += 0.02 * (x - lower[c]);
            const double y = 0.25 * x + 0.6 * low[c] + 2.0 * lower[c];
            block.push_back (static_cast<std::int16_t> (std::lround (std::clamp (y * 0.12, -1.0, 1.0) * 32767.0)));
        }
        if (block.size() == block.capacity() || i + 1 == frames)
        {
            out.write (reinterpret_cast<const char*> (block.data()), static_cast<std::streamsize> (block.size() * 2));
            block.clear();
        }
    }
    return path;
}
} // namespace

// An hour-long mix is mastered on an ordinary machine because a master holds its source once,
// its renders in batches and its result without a second copy: here eight minutes are mastered
// with the process's data limited to under four times the source's samples, which the sessions'
// copies of the source would not fit, and the master comes out whole; with too little, the file
// is refused at once.
TEST (MasterProgram, ALongMasterIsMadeUnderADataLimitTheCopiesWouldExceed)
{
    testsignals::TempFolder folder;
    constexpr double minutes = 8.0;
    const std::string noise = writeLongNoise (folder, "long.wav", minutes);
    const double sampleMb = minutes * 60.0 * 44100.0 * 2.0 * 4.0 / 1048576.0;
    // 3.6 times the samples and 64 MiB: a master needs about 3.8 times them here, where a master
    // that copied its source for each session and kept whole renders needed 4.7. Each thread's
    // stack (2 MiB under the shell's limit below) is data too, so the limit grows with the
    // threads a master starts.
    const auto threads = static_cast<double> (std::max (1u, std::thread::hardware_concurrency()));
    const auto limitKb = static_cast<long> ((64.0 + 3.6 * sampleMb + 2.0 * threads) * 1024.0);
    const std::string home = "HOME='" + folder.path.string() + "' XDG_CONFIG_HOME='" + folder.path.string() + "' XDG_DATA_HOME='"
                             + folder.path.string() + "' ";
    const std::string command = "ulimit -s 2048; ulimit -d " + std::to_string (limitKb) + "; " + home + "'" BRIMVALE_CLI_PROGRAM
                                "' master --workers 1 --target spotify --out '" + folder.path.string() + "' '" + noise + "' > '"
                                + folder.file ("long.stdout") + "' 2> '" + folder.file ("long.stderr") + "'";
    const int status = std::system (command.c_str());
    const std::string report = contents (folder.file ("long.stdout"));
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status << "\n" << report << contents (folder.file ("long.stderr"));
    const std::string master = folder.file ("long (Spotify).wav");
    ASSERT_TRUE (std::filesystem::exists (master)) << report;
    // Every frame is there, as 24-bit stereo: the data chunk's size says how many.
    std::string bytes (4096, '\0');
    std::ifstream in (master, std::ios::binary);
    in.read (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    bytes.resize (static_cast<std::size_t> (in.gcount()));
    const std::size_t data = bytes.find ("data", 12);
    ASSERT_NE (data, std::string::npos);
    ASSERT_LE (data + 8, bytes.size());
    std::uint32_t dataBytes = 0;
    for (int k = 3; k >= 0; --k)
        dataBytes = dataBytes << 8 | static_cast<unsigned char> (bytes[data + 4 + static_cast<std::size_t> (k)]);
    EXPECT_EQ (dataBytes / 6, static_cast<std::uint32_t> (minutes * 60.0 * 44100.0)) << report;

    // With room for less than the source, the master and its move into the result, the same file
    // is refused with the figures before it is measured, not after minutes of work.
    std::filesystem::remove (master);
    const auto tightKb = static_cast<long> ((64.0 + 2.6 * sampleMb + 2.0 * threads) * 1024.0);
    std::string tight = command;
    tight.replace (tight.find ("ulimit -d " + std::to_string (limitKb)), 10 + std::to_string (limitKb).size(),
                   "ulimit -d " + std::to_string (tightKb));
    const int refused = std::system (tight.c_str());
    const std::string refusal = contents (folder.file ("long.stdout"));
    EXPECT_TRUE (WIFEXITED (refused) && WEXITSTATUS (refused) == 1) << refused << "\n" << refusal;
    EXPECT_NE (refusal.find ("  Failed      The command exceeds the memory ceiling ("), std::string::npos) << refusal;
    EXPECT_NE (refusal.find (" GB needed, "), std::string::npos) << refusal;
    EXPECT_FALSE (std::filesystem::exists (master));
}
