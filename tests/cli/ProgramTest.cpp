#include "PartialsSong.h"
#include "FinePeak.h"
#include "ReadBack.h"
#include "cli/LineEscape.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <sys/wait.h>

namespace
{
struct ProgramRun
{
    int code = -1;
    std::string out;
    std::string err;
};

std::string contents (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/** Runs the built program with shell-quoted words (none may hold a single quote), under a
    German locale where the system has one, to show that numbers do not follow it; stdout goes
    to `stdoutTo` when one is named, and `shellFirst` is shell text run before it. */
ProgramRun runProgram (const testsignals::TempFolder& folder, const std::vector<std::string>& words,
                       const std::string& stdoutTo = {}, const std::string& shellFirst = {})
{
    std::string command = shellFirst + "LC_ALL=de_DE.UTF-8 '" BRIMVALE_CLI_PROGRAM "'";
    for (const auto& word : words)
        command += " '" + word + "'";
    const auto out = stdoutTo.empty() ? folder.file ("stdout.txt") : stdoutTo;
    const auto err = folder.file ("stderr.txt");
    command += " >'" + out + "' 2>'" + err + "'";
    const int status = std::system (command.c_str());
    ProgramRun run;
    run.code = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.out = stdoutTo.empty() ? contents (out) : std::string();
    run.err = contents (err);
    return run;
}
/** A value of `measure --format kv`'s report of the file; NaN when the key is missing. */
double measuredValue (const testsignals::TempFolder& folder, const std::string& file, const std::string& key)
{
    const auto run = runProgram (folder, { "measure", "--format", "kv", file });
    const auto at = run.out.find ("\n" + key + "=");
    return at == std::string::npos ? std::nan ("") : std::atof (run.out.c_str() + at + key.size() + 2);
}

/** A 30 s stereo song at 48 kHz: a few partials under a slow swell, at about -24 LUFS, so a
    first master is gentle enough for its damage limit. */
std::string writeSong (const testsignals::TempFolder& folder, const std::string& name, juce::AudioFormat* format = nullptr)
{
    juce::WavAudioFormat wav;
    const std::string path = folder.file (name);
    EXPECT_TRUE (testsignals::writeWithJuce (format != nullptr ? *format : wav, path, 48000.0, clitests::partialsSong (48000.0, 30.0), 24));
    return path;
}
} // namespace

TEST (Program, RunsFromTheCommandLine)
{
    testsignals::TempFolder folder;
    const auto version = runProgram (folder, { "--version" });
    EXPECT_EQ (version.code, 0);
    EXPECT_EQ (version.out, "brimvale-cli 1.0.0\n");

    const auto unknown = runProgram (folder, { "mesure" });
    EXPECT_EQ (unknown.code, 2);
    EXPECT_EQ (unknown.out, "");
    EXPECT_EQ (unknown.err, "brimvale-cli: unknown command mesure. Did you mean measure?\n"
                            "brimvale-cli --help lists the commands\n");

    const auto usage = runProgram (folder, {});
    EXPECT_EQ (usage.code, 2);
    EXPECT_EQ (usage.err.rfind ("brimvale-cli 1.0.0: measure, check and master audio files on this computer.\n", 0), 0u);

    juce::WavAudioFormat wav;
    const auto path = folder.file ("tone.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (wav, path, 44100.0, testsignals::sine (44100.0, 2, 4.0, 1000.0, -20.0), 16));
    const auto curve = runProgram (folder, { "curve", "--format=json", "--step", "2", path });
    EXPECT_EQ (curve.code, 0) << curve.err;
    EXPECT_EQ (curve.out.rfind ("{\"file\":\"" + path + "\",\"step_seconds\":2.0,\"time_s\":[2.0,4.0],\"short_term_lufs\":[null,-", 0), 0u)
        << curve.out;

    const auto targets = runProgram (folder, { "targets", "spotify" });
    EXPECT_EQ (targets.code, 2);
    EXPECT_EQ (targets.err, "brimvale-cli targets: it takes no arguments\n"
                            "usage: brimvale-cli targets\n"
                            "brimvale-cli targets --help for details\n");
}

TEST (Program, AFullStdoutExitsOneWithTheReason)
{
    // /dev/full takes no byte: every write to it fails with ENOSPC.
    testsignals::TempFolder folder;
    juce::WavAudioFormat wav;
    const auto path = folder.file ("tone.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (wav, path, 48000.0, testsignals::sine (48000.0, 2, 2.0, 1000.0, -20.0), 16));
    const struct { std::vector<std::string> words; std::string command; } cases[] = {
        { { "measure", path }, "measure" },
        { { "measure", "--format", "kv", path }, "measure" },
        { { path }, "measure" },
        { { "curve", path }, "curve" },
        { { "curve", "--format", "json", path }, "curve" },
        { { "targets" }, "targets" },
        { { "check", path }, "check" },
        { { "tempo", path }, "tempo" },
        { { "picture", path, folder.file ("tone.png") }, "picture" },
        { { "--version" }, "" },
    };
    for (const auto& c : cases)
    {
        const auto run = runProgram (folder, c.words, "/dev/full");
        const std::string name = c.command.empty() ? "brimvale-cli" : "brimvale-cli " + c.command;
        EXPECT_EQ (run.code, 1) << name;
        EXPECT_EQ (run.err, name + ": cannot write the output: No space left on device\n");
    }
}

TEST (Program, APictureTooLargeForTheMemoryIsAnErrorNotACrash)
{
    // 1 GB of address space: enough for the program and an ordinary picture, not for the 4 GB of
    // pixels of the largest one, whose allocation is then refused as on a computer short of memory.
    testsignals::TempFolder folder;
    juce::WavAudioFormat wav;
    const auto path = folder.file ("tone.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (wav, path, 48000.0, testsignals::sine (48000.0, 2, 2.0, 1000.0, -20.0), 16));
    const auto picture = folder.file ("tone.png");
    ASSERT_TRUE (juce::File (picture).replaceWithText ("the old picture"));

    const auto run = runProgram (folder, { "picture", "--size", "8000x8000", "--scale", "4", path, picture }, {},
                                 "ulimit -v 1000000; ");
    EXPECT_EQ (run.code, 1);
    EXPECT_EQ (run.out, "");
    EXPECT_TRUE (run.err.starts_with ("brimvale-cli picture: " + picture + ": the picture is too large for the memory "
                                      "this computer has: drawing its 32000x32000 pixels needs 4.2 GB"))
        << run.err;
    EXPECT_EQ (contents (picture), "the old picture");

    const auto ordinary = runProgram (folder, { "picture", path, picture }, {}, "ulimit -v 1000000; ");
    EXPECT_EQ (ordinary.code, 0) << ordinary.err;
    EXPECT_TRUE (contents (picture).starts_with ("\x89PNG"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder.path))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    EXPECT_EQ (names, (std::vector<std::string> { "stderr.txt", "stdout.txt", "tone.png", "tone.wav" }));
}

TEST (Program, TempoOfAClickTrackAndOfSilence)
{
    testsignals::TempFolder folder;
    juce::WavAudioFormat wav;
    // A 5 ms click every half second for a minute: 120 BPM.
    const double rate = 44100.0;
    std::vector<float> one (static_cast<std::size_t> (60.0 * rate), 0.0f);
    for (std::size_t beat = 0; beat < one.size(); beat += static_cast<std::size_t> (rate / 2.0))
        for (std::size_t i = 0; i < 220 && beat + i < one.size(); ++i)
            one[beat + i] = static_cast<float> (0.8 * std::exp (-static_cast<double> (i) / 44.1)
                                                * std::sin (2.0 * testsignals::pi * 2000.0 * static_cast<double> (i) / rate));
    const auto clicks = folder.file ("clicks.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (wav, clicks, rate, { one, one }, 16));
    const auto silence = folder.file ("silence.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (wav, silence, rate, { std::vector<float> (441000, 0.0f) }, 16));

    const auto run = runProgram (folder, { "tempo", clicks });
    EXPECT_EQ (run.code, 0) << run.err;
    ASSERT_TRUE (run.out.starts_with (clicks + "\n  Tempo       ")) << run.out;
    EXPECT_NEAR (std::stod (run.out.substr (clicks.size() + 15)), 120.0, 0.5) << run.out;
    EXPECT_NE (run.out.find (" BPM, confidence "), std::string::npos);
    EXPECT_NE (run.out.find ("\n  Or          60 BPM (half or double time)\n  Beat        every 0.500 s, "), std::string::npos)
        << run.out;

    const auto quiet = runProgram (folder, { "tempo", silence });
    EXPECT_EQ (quiet.code, 0) << quiet.err;
    EXPECT_EQ (quiet.out, silence + "\n  Tempo       no steady beat found, confidence 0.00 (undetermined)\n");

    const auto gone = runProgram (folder, { "tempo", folder.file ("gone.wav") });
    EXPECT_EQ (gone.code, 1);
    EXPECT_EQ (gone.out, folder.file ("gone.wav") + "\n  Failed      no such file\n");
    EXPECT_EQ (gone.err, "brimvale-cli tempo: " + folder.file ("gone.wav") + ": no such file\n");

    const auto usage = runProgram (folder, { "--help" });
    EXPECT_NE (usage.out.find ("  targets         List each streaming service's loudness target.\n"), std::string::npos)
        << usage.out;
    EXPECT_NE (usage.out.find ("  tempo           Detect each file's tempo.\n"
                               "  mcp             Let an AI assistant use these tools through MCP.\n"),
               std::string::npos)
        << usage.out;
}

namespace
{
/** A 1 kHz tone at -6 dBFS for 50 ms every 2 s and at -26 dBFS between, so that its PLR is far
    from a limited mix's; `offsets` are added to its channels. */
testsignals::Channels burstTone (double seconds, std::vector<float> offsets)
{
    const double rate = 48000.0;
    std::vector<float> one (static_cast<std::size_t> (seconds * rate));
    for (std::size_t i = 0; i < one.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        one[i] = static_cast<float> ((std::fmod (t, 2.0) < 0.05 ? 0.5 : 0.05) * std::sin (2.0 * testsignals::pi * 1000.0 * t));
    }
    testsignals::Channels channels;
    for (const float offset : offsets)
    {
        channels.push_back (one);
        for (auto& x : channels.back())
            x += offset;
    }
    return channels;
}

/** The value after a label in the measure command's table. */
std::string tableValue (const std::string& table, const std::string& label)
{
    const auto at = table.find ("  " + label + " ");
    if (at == std::string::npos)
        return "?";
    std::istringstream rest (table.substr (at + 2 + label.size()));
    std::string number, unit;
    rest >> number >> unit;
    return number + " " + unit;
}
} // namespace

TEST (Program, ChecksMixesAsANewUserWould)
{
    testsignals::TempFolder folder;
    juce::WavAudioFormat wav;
    const std::string inFolder = "cd '" + folder.path.string() + "' && ";
    ASSERT_TRUE (testsignals::writeWithJuce (wav, folder.file ("a.wav"), 48000.0, burstTone (20.0, { 0.0f }), 24));
    ASSERT_TRUE (testsignals::writeWithJuce (wav, folder.file ("dc.wav"), 48000.0, burstTone (20.0, { 0.02f, -0.15f }), 24));
    auto clipped = burstTone (80.0, { 0.0f });
    const auto clipAt = static_cast<std::size_t> (75.4 * 48000.0);
    std::fill_n (clipped[0].begin() + static_cast<std::ptrdiff_t> (clipAt), 10, 1.0f);
    ASSERT_TRUE (testsignals::writeWithJuce (wav, folder.file ("b.wav"), 48000.0, clipped, 24));

    const auto clean = runProgram (folder, { "check", "a.wav" }, {}, inFolder);
    EXPECT_EQ (clean.code, 0) << clean.err;
    EXPECT_EQ (clean.err, "");
    const auto table = runProgram (folder, { "measure", "a.wav" }, {}, inFolder).out;
    const std::string loudness = tableValue (table, "Integrated") + ", true peak " + tableValue (table, "True peak") + ", LRA "
                                 + tableValue (table, "LRA") + ", PLR " + tableValue (table, "PLR");
    ASSERT_TRUE (clean.out.starts_with ("a.wav\n  Loudness        " + loudness + "\n")) << clean.out << table;
    // Nothing is wrong with it: its only found lines are the low end's readings, which are facts
    // of every signal with energy in the bass band; every other kind was checked and not found.
    for (const char* word : { "  Error ", "  Warning ", "  Note ", "  Not measured ", "  Failed " })
        EXPECT_EQ (clean.out.find (word), std::string::npos) << word << "\n" << clean.out;
    EXPECT_NE (clean.out.find ("\n  Not found       Clipping, DC offset, Unused bits, Dual mono, Silence at the edges, "
                               "Too quiet, Too short, Already limited, Spectral cutoff, Infra-low, Wide bass, Polarity, "
                               "Sibilance, Hum, Wandering hum\n"),
               std::string::npos)
        << clean.out;
    EXPECT_TRUE (clean.out.ends_with ("Wandering hum\n"));

    const auto dc = runProgram (folder, { "check", "dc.wav" }, {}, inFolder);
    EXPECT_EQ (dc.code, 0) << dc.err;
    std::vector<std::string> lines;
    std::istringstream dcLines (dc.out);
    for (std::string line; std::getline (dcLines, line);)
        if (! line.starts_with ("  Loudness ") && ! line.starts_with ("  Hint "))
            lines.push_back (line);
    ASSERT_GE (lines.size(), 3u) << dc.out;
    EXPECT_EQ (lines[0], "dc.wav");
    EXPECT_TRUE (lines[1].starts_with ("  Error           ")) << dc.out;
    EXPECT_TRUE (lines[2].starts_with ("                  largest offset 0.1500 of full scale, left 0.0200 of full scale, "
                                       "right -0.1500 of full scale; severity 1.00, confidence "))
        << dc.out;

    // Three files, the second missing: three reports one empty line apart, one line on stderr.
    const auto three = runProgram (folder, { "check", "a.wav", "gone.wav", "b.wav" }, {}, inFolder);
    EXPECT_EQ (three.code, 1);
    EXPECT_EQ (three.err, "brimvale-cli check: gone.wav: cannot read gone.wav\n");
    EXPECT_NE (three.out.find ("\n\ngone.wav\n  Failed          cannot read gone.wav\n\nb.wav\n  Loudness        "),
               std::string::npos)
        << three.out;
    EXPECT_TRUE (three.out.starts_with (clean.out)) << three.out;
    const auto clipping = three.out.find ("\n  ", three.out.find ("b.wav\n  Loudness"));
    EXPECT_NE (three.out.find ("  Error           Clips in the source", clipping), std::string::npos) << three.out;
    EXPECT_NE (three.out.find ("; at 1:15; severity ", clipping), std::string::npos) << three.out;

    const struct { std::vector<std::string> words; std::string err; } wrong[] = {
        { { "check" }, "brimvale-cli check: no file named\n" },
        { { "check", "a.wav", "-" }, "brimvale-cli check: unknown option -\n" },
    };
    for (const auto& w : wrong)
    {
        const auto refused = runProgram (folder, w.words, {}, inFolder);
        EXPECT_EQ (refused.code, 2);
        EXPECT_EQ (refused.out, "");
        EXPECT_EQ (refused.err, w.err + "usage: brimvale-cli check <file>...\nbrimvale-cli check --help for details\n");
    }

    const auto help = runProgram (folder, { "check", "--help" });
    EXPECT_EQ (help.code, 0);
    EXPECT_TRUE (help.out.starts_with ("brimvale-cli 1.0.0, check: Check mixes for clipping, DC offset, hum and other problems.\n"
                                       "\nUsage:\n  brimvale-cli check <file>...\n\nOptions:\n"
                                       "  --                      Ends the options: every word after it is a file, even one whose name\n"
                                       "                          begins with -.\n\nFor each file: what the mastering engine"))
        << help.out;
    EXPECT_NE (help.out.find ("Examples:\n  brimvale-cli check mix.wav\n  brimvale-cli check *.wav\n"), std::string::npos);
    EXPECT_NE (help.out.find ("  1  a file could not be read; the other files were checked\n"), std::string::npos);
    const auto usage = runProgram (folder, { "--help" });
    EXPECT_NE (usage.out.find ("  targets         List each streaming service's loudness target.\n"
                               "  master          Master files for loudness targets, or as loud as a reference track.\n"
                               "  check           Check mixes for clipping, DC offset, hum and other problems.\n"
                               "  tempo           Detect each file's tempo.\n"),
               std::string::npos)
        << usage.out;
}

TEST (Program, MastersASongForAServiceAsANewUserWould)
{
    testsignals::TempFolder folder;
    const std::string song = writeSong (folder, "song.wav");
    const auto run = runProgram (folder, { "master", "--target", "spotify", song });
    EXPECT_EQ (run.code, 0) << run.err;
    const std::string master = folder.file ("song (Spotify).wav");
    ASSERT_TRUE (std::filesystem::exists (master)) << run.out;
    EXPECT_NE (run.err.find ("] Spotify    damage stop: the first kept\n"), std::string::npos) << run.err;
    EXPECT_NEAR (measuredValue (folder, master, "integrated_lufs"), -14.0, 0.1);
    EXPECT_LE (measuredValue (folder, master, "true_peak_dbtp"), -1.0);
    if (! readback::ffmpegInstalled())
        GTEST_SKIP() << readback::noFfmpeg;
    const auto outside = readback::outsideLoudness (master);
    ASSERT_TRUE (outside.read);
    EXPECT_NEAR (outside.integrated, -14.0, 0.2);
    EXPECT_LE (outside.truePeak, -0.9);
}

TEST (Program, MastersASongInTheDenseModeIntoANewFileEachTime)
{
    testsignals::TempFolder folder;
    const std::string song = writeSong (folder, "song.wav");
    const auto dense = runProgram (folder, { "master", "--target", "dense", song });
    EXPECT_EQ (dense.code, 0) << dense.err;
    const std::string master = folder.file ("song (Dense).wav");
    EXPECT_TRUE (dense.out.starts_with (song + " -> Dense\n  File        " + master + "\n  Format      WAV 24-bit, 48000 Hz\n"))
        << dense.out;
    EXPECT_EQ (std::count (dense.out.begin(), dense.out.end(), '>'), 1) << dense.out;
    // The engine delivers the mode's master at its own 24 bits, so the file is written as it is.
    EXPECT_NE (dense.out.find ("\n  Devices     "), std::string::npos) << dense.out;
    EXPECT_NE (dense.err.find ("] Dense      bar "), std::string::npos) << dense.err;
    EXPECT_NE (dense.err.find ("] Dense      mastered\n"), std::string::npos) << dense.err;
    // The listing's "up to" of the mode, and the mode's ceiling.
    const auto list = runProgram (folder, { "master", "--list" });
    const auto row = list.out.find ("\ndense ");
    ASSERT_NE (row, std::string::npos);
    const double upTo = std::atof (list.out.c_str() + list.out.find ("up to ", row) + 6);
    EXPECT_LE (measuredValue (folder, master, "integrated_lufs"), upTo + 0.1);
    EXPECT_LE (measuredValue (folder, master, "true_peak_dbtp"), -1.0);

    const std::string first = contents (master);
    const auto again = runProgram (folder, { "master", "--target", "dense", song });
    EXPECT_EQ (again.code, 0);
    EXPECT_TRUE (std::filesystem::exists (folder.file ("song (Dense) 2.wav")));
    EXPECT_EQ (contents (master), first);

}

TEST (Program, MastersASongForItsOwnLoudnessAndAsADitheredFlac)
{
    testsignals::TempFolder folder;
    const std::string song = writeSong (folder, "song.wav");
    const auto own = runProgram (folder, { "master", "--target", "own", "--lufs", "-16", "--tp", "-1", song });
    EXPECT_EQ (own.code, 0) << own.err;
    const std::string ownMaster = folder.file ("song (Own).wav");
    ASSERT_TRUE (std::filesystem::exists (ownMaster)) << own.out;
    EXPECT_NEAR (measuredValue (folder, ownMaster, "integrated_lufs"), -16.0, 0.1);

    // Fewer bits than the master has: the write dithers, and the devices say so.
    const auto flac = runProgram (folder, { "master", "--target", "dense", "--format", "flac", "--bits", "16", song });
    EXPECT_EQ (flac.code, 0) << flac.err;
    const std::string flacMaster = folder.file ("song (Dense).flac");
    ASSERT_TRUE (std::filesystem::exists (flacMaster)) << flac.out;
    EXPECT_NE (flac.out.find ("  Format      FLAC 16-bit, 48000 Hz\n"), std::string::npos) << flac.out;
    EXPECT_NE (flac.out.find ("; Dither: 16-bit TPDF, as the file is written\n"), std::string::npos) << flac.out;
    if (! readback::ffmpegInstalled())
        GTEST_SKIP() << readback::noFfmpeg;
    EXPECT_NEAR (readback::outsideLoudness (ownMaster).integrated, -16.0, 0.2);
    const auto facts = readback::probe (flacMaster);
    EXPECT_EQ (facts.at ("codec_name"), "flac");
    EXPECT_EQ (facts.at ("bits_per_raw_sample"), "16");
}

TEST (Program, MastersAsLoudAsAReference)
{
    testsignals::TempFolder folder;
    const std::string song = writeSong (folder, "song.wav");
    // A 1 kHz tone at -16 dBFS on both channels, about -16 LUFS, with one short burst at +0.4 dBFS.
    auto channels = testsignals::sine (48000.0, 2, 10.0, 1000.0, -16.0);
    const auto burst = testsignals::sine (48000.0, 2, 0.01, 1000.0, 0.4);
    for (std::size_t c = 0; c < 2; ++c)
        std::copy (burst[c].begin(), burst[c].end(), channels[c].begin() + 240000);
    juce::WavAudioFormat wav;
    const std::string reference = folder.file ("reference.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (wav, reference, 48000.0, channels, 32));

    const auto run = runProgram (folder, { "master", "--reference", reference, song });
    EXPECT_EQ (run.code, 0) << run.err;
    EXPECT_NE (run.out.find ("\n  Ceiling     0.0 dBTP: the reference peaks at +0.4 dBTP, over 0.0\n"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("\n  Difference  "), std::string::npos) << run.out;
    const std::string master = folder.file ("song (Own).wav");
    ASSERT_TRUE (std::filesystem::exists (master)) << run.out;
    EXPECT_NEAR (measuredValue (folder, master, "integrated_lufs"), measuredValue (folder, reference, "integrated_lufs"), 0.1);

    const std::string silent = folder.file ("silent.wav");
    testsignals::writePcmWav (silent, 48000, testsignals::Channels (2, std::vector<float> (48000, 0.0f)));
    const auto refused = runProgram (folder, { "master", "--reference", silent, song });
    EXPECT_EQ (refused.code, 1);
    EXPECT_EQ (refused.err, "brimvale-cli master: the reference " + silent + " has no loudness to match (silent, or shorter than 0.4 s)\n");
    EXPECT_FALSE (std::filesystem::exists (folder.file ("song (Own) 2.wav")));
}

TEST (Program, ListsTheMasteringTargets)
{
    testsignals::TempFolder folder;
    const auto list = runProgram (folder, { "master", "--list" });
    EXPECT_EQ (list.code, 0);
    EXPECT_TRUE (list.out.starts_with ("KEY           NAME                      LUFS     TP    RATE    BITS\n")) << list.out;
    EXPECT_NE (list.out.find ("\ndense         Dense               up to -9.0   -1.0  source      24\n"), std::string::npos);
    EXPECT_EQ (std::count (list.out.begin(), list.out.begin() + static_cast<long> (list.out.find ("\n\n")), '\n'), 21);
    EXPECT_EQ (runProgram (folder, { "master", "--list", "--bits", "7" }).code, 0);
    const auto wrong = runProgram (folder, { "master", "--bits", "7", "--list" });
    EXPECT_EQ (wrong.code, 2);
    EXPECT_TRUE (wrong.err.starts_with ("brimvale-cli master: --bits is 16, 24 or 32\n")) << wrong.err;
}

namespace
{
/** The root mean square of a file's first channel over its last `frames` frames, or over the
    `frames` frames that end `before` frames before its end; read by JUCE's own readers. */
double tailRms (const std::string& path, int frames, int before = 0)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
    if (reader == nullptr || reader->lengthInSamples < frames + before)
        return std::nan ("");
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), frames);
    reader->read (&buffer, 0, frames, reader->lengthInSamples - frames - before, true, true);
    double sum = 0.0;
    for (int i = 0; i < frames; ++i)
        sum += static_cast<double> (buffer.getSample (0, i)) * buffer.getSample (0, i);
    return std::sqrt (sum / frames);
}
} // namespace

// A limited master keeps the source's end: a steady sine mastered by the limiter reads over its
// last 20 ms what the source reads there with the master's gain (the limiter holds a steady sine
// at one gain), where its last few milliseconds used to fall away into silence.
TEST (Program, ALimitedMasterKeepsTheLastFramesOfItsSource)
{
    testsignals::TempFolder folder;
    constexpr double rate = 44100.0;
    const auto channels = testsignals::sine (rate, 2, 12.0, 440.0, 20.0 * std::log10 (0.3));
    juce::WavAudioFormat wav;
    const std::string sine = folder.file ("sine.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (wav, sine, rate, channels, 24));
    const auto run = runProgram (folder, { "master", "--target", "dense,club", sine });
    ASSERT_EQ (run.code, 0) << run.err;
    const int lastMs20 = static_cast<int> (rate * 0.02);
    const double source = tailRms (sine, lastMs20);
    for (const char* name : { "sine (Dense).wav", "sine (Club - DJ).wav" })
    {
        const std::string master = folder.file (name);
        // The master's steady level a second before its end stands for the gained source.
        const double steady = tailRms (master, lastMs20, static_cast<int> (rate));
        const double end = tailRms (master, lastMs20);
        ASSERT_TRUE (std::isfinite (end) && steady > source) << name;
        EXPECT_NEAR (20.0 * std::log10 (end / steady), 0.0, 1.0) << name;
    }
}

namespace
{
/** 20 s of a pink-noise mix over a 110 Hz bass, swelling twice a second, at 44.1 kHz and about
    -31 LUFS (as two equal channels, or one): dense enough that the club level's ceiling holds it
    short. */
std::string writeNoiseSong (const testsignals::TempFolder& folder, const std::string& name, std::size_t channelCount = 2)
{
    constexpr double rate = 44100.0, twoPi = 6.283185307179586;
    testsignals::Channels channels (channelCount, std::vector<float> (static_cast<std::size_t> (20 * rate)));
    std::uint32_t seed = 7;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double white = static_cast<double> (seed >> 8) / 8388608.0 - 1.0;
        // Three one-pole sections approximate a -3 dB per octave slope over the audio band.
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        const double pink = (b0 + b1 + b2 + white * 0.1848) * 0.05;
        const double t = static_cast<double> (i) / rate;
        const double swell = 0.6 + 0.4 * std::sin (twoPi * 0.5 * t);
        const auto v = static_cast<float> (swell * (0.5 * pink + 0.03 * std::sin (twoPi * 110.0 * t)));
        for (auto& channel : channels)
            channel[i] = v;
    }
    juce::WavAudioFormat wav;
    const std::string path = folder.file (name);
    EXPECT_TRUE (testsignals::writeWithJuce (wav, path, rate, channels, 24));
    return path;
}

/** The number after `label` in `text`; NaN when the label is missing. */
double numberAfter (const std::string& text, const std::string& label)
{
    const auto at = text.find (label);
    if (at == std::string::npos)
        return std::nan ("");
    // The report writes a true minus sign, three bytes in UTF-8.
    const std::size_t from = at + label.size();
    const bool negative = text.compare (from, 3, "\u2212") == 0;
    const double value = std::atof (text.c_str() + from + (negative ? 3 : 0));
    return negative ? -value : value;
}
} // namespace

// A master that lands short of its level says why and by how much, in figures an outside meter
// reads in the file.
TEST (Program, AClubMasterThatLandsShortSaysWhyInFiguresTheFileMeasures)
{
    testsignals::TempFolder folder;
    const std::string song = writeNoiseSong (folder, "song.wav");
    const auto run = runProgram (folder, { "master", "--target", "club", song });
    ASSERT_EQ (run.code, 0) << run.err;
    const std::string master = folder.file ("song (Club - DJ).wav");
    ASSERT_TRUE (std::filesystem::exists (master)) << run.out;
    const double lufs = measuredValue (folder, master, "integrated_lufs");
    ASSERT_LT (lufs, -8.15) << "the master lands within the tolerance: the fixture no longer shows a shortfall\n" << run.out;
    EXPECT_NE (run.out.find ("  Said        The master runs into the true-peak ceiling: it cannot come within \u00b10.1\u00a0LU of the target.\n"),
               std::string::npos)
        << run.out;
    const double reached = numberAfter (run.out, "  Said        The master reached ");
    const double shortfall = numberAfter (run.out, "against a target of \u22128.0\u00a0LUFS; the shortfall is ");
    EXPECT_NEAR (reached, lufs, 0.1) << run.out;
    EXPECT_NEAR (shortfall, -8.0 - lufs, 0.1) << run.out;
    if (! readback::ffmpegInstalled())
        GTEST_SKIP() << readback::noFfmpeg;
    const auto outside = readback::outsideLoudness (master);
    ASSERT_TRUE (outside.read);
    EXPECT_NEAR (reached, outside.integrated, 0.1);
    EXPECT_NEAR (shortfall, -8.0 - outside.integrated, 0.1);
}

// A gain-only master of full-band material is graded: its reference reaches the top band in
// every frame, which once left the grading without its bandwidths and the master ungraded.
TEST (Program, AFullBandNoiseMasterForAStandardIsGraded)
{
    testsignals::TempFolder folder;
    const std::string song = writeNoiseSong (folder, "noise.wav");
    const auto run = runProgram (folder, { "master", "--target", "ebu", "--damage", song });
    ASSERT_EQ (run.code, 0) << run.err;
    const auto row = run.out.find ("\n  Damage      ");
    ASSERT_NE (row, std::string::npos) << run.out;
    EXPECT_NE (run.out.compare (row + 15, 3, "\u2014"), 0) << run.out;
    EXPECT_NE (run.out.find ("imperceptible", row), std::string::npos) << run.out;
}

namespace
{
/** Three seconds of a 440 Hz sine at -12 dBFS, stereo at 48 kHz, scaled by `gain`, with one
    sample of each channel replaced by `odd` when it is given. */
testsignals::Channels hostileSine (double gain = 1.0, std::optional<float> odd = std::nullopt)
{
    testsignals::Channels channels = testsignals::sine (48000.0, 2, 3.0, 440.0, -12.0);
    for (auto& channel : channels)
    {
        for (float& sample : channel)
            sample = static_cast<float> (sample * gain);
        if (odd)
            channel[1000] = *odd;
    }
    return channels;
}
} // namespace

// What check says of a file the mastering session refuses, or one too short to be measured: the
// session's own reason, as master gives it, or the findings it could grade.
TEST (Program, CheckSaysWhyTheSessionRefusesAFileAndFindsAShortOne)
{
    testsignals::TempFolder folder;
    testsignals::writeFloatWav (folder.file ("nan.wav"), 48000, hostileSine (1.0, std::nanf ("")));
    testsignals::writeFloatWav (folder.file ("inf.wav"), 48000, hostileSine (1.0, std::numeric_limits<float>::infinity()));
    testsignals::writeRawWav (folder.file ("many.wav"), 48000, 255, 4800);
    testsignals::writePcmWav (folder.file ("tenth.wav"), 48000, testsignals::sine (48000.0, 2, 0.1, 440.0, -12.0));
    testsignals::writePcmWav (folder.file ("one.wav"), 48000, testsignals::Channels (2, std::vector<float> (1, 0.25f)));
    testsignals::writePcmWav (folder.file ("silent.wav"), 48000, testsignals::Channels (2, std::vector<float> (3 * 48000, 0.0f)));
    const std::string badName = folder.file ("bad\xff\xfe.wav");
    testsignals::writePcmWav (badName, 48000, hostileSine());

    const std::string notANumber = "Audio: not a number — only a finite value is taken.";
    const struct
    {
        std::string file;
        int code;
        std::string said;   ///< the "Failed" reason, or a line of the report when the check finished (a number and its unit are held together by a no-break space)
    } cases[] = {
        { folder.file ("nan.wav"), 1, notANumber },
        { folder.file ("inf.wav"), 1, notANumber },
        { folder.file ("many.wav"), 1, "The engine takes audio in one or two channels; this file has another number of them." },
        { badName, 1, "The file name contains invalid UTF-8 — check its encoding." },
        { folder.file ("tenth.wav"), 0, "The recording is short (0.1\u00a0s): under 10\u00a0s the lowest note is not sought.\n" },
        { folder.file ("one.wav"), 0, "The recording is short (0.0\u00a0s): under 10\u00a0s the lowest note is not sought.\n" },
        { folder.file ("silent.wav"), 1, "the file is silent: there is nothing to check" },
    };
    for (const auto& c : cases)
    {
        const auto run = runProgram (folder, { "check", c.file });
        EXPECT_EQ (run.code, c.code) << c.file << "\n" << run.out << run.err;
        EXPECT_EQ (run.out.find ("the mastering session refused the file"), std::string::npos) << run.out;
        EXPECT_EQ (run.out.find ("the measurement stopped before its end"), std::string::npos) << run.out;
        if (c.code == 1)
        {
            EXPECT_NE (run.out.find ("  Failed          " + c.said + "\n"), std::string::npos) << run.out;
            EXPECT_EQ (run.err, "brimvale-cli check: " + tamblet::cli::escapeForLine (c.file) + ": " + c.said + "\n");
        }
        else
        {
            EXPECT_NE (run.out.find (c.said), std::string::npos) << run.out;
            EXPECT_EQ (run.out.find ("  Failed"), std::string::npos) << run.out;
            EXPECT_EQ (run.err, "");
        }
    }
}

// The smaller slips of the command line: "--" ends the options, an empty --out is refused, and a
// reference the engine cannot match is refused up front with why.
TEST (Program, EndOfOptionsEmptyOutAndReferencesOutOfReach)
{
    testsignals::TempFolder folder;
    testsignals::writePcmWav (folder.file ("-mix.wav"), 48000, hostileSine());
    testsignals::writeFloatWav (folder.file ("nan.wav"), 48000, hostileSine (1.0, std::nanf ("")));
    testsignals::writeFloatWav (folder.file ("hot.wav"), 48000, hostileSine (1e29));
    testsignals::writeFloatWav (folder.file ("loud.wav"), 48000, hostileSine (8.0));
    testsignals::writeFloatWav (folder.file ("faint.wav"), 48000, hostileSine (0.03));
    const std::string inFolder = "cd '" + folder.path.string() + "' && ";
    const std::string reach = ", and a master is made from -40 to 0 LUFS with a true-peak ceiling from -20 to 0 dBTP\n";
    const std::string notANumber = "Audio: not a number — only a finite value is taken.";

    const struct
    {
        std::vector<std::string> words;
        int code;
        std::string outStart;
        std::string err;   ///< the whole error stream, or its start when it ends in "..."
    } cases[] = {
        { { "check", "--", "-mix.wav" }, 0, "-mix.wav\n  Loudness", "" },
        { { "measure", "--", "-mix.wav" }, 0, "-mix.wav  (0:03, 48 kHz, stereo)\n", "" },
        { { "tempo", "--", "-mix.wav" }, 0, "-mix.wav\n  Tempo", "" },
        { { "check", "-mix.wav" }, 2, "", "brimvale-cli check: unknown option -mix.wav\n..." },
        { { "master", "--target", "cd", "--out", "", "--", "-mix.wav" }, 2, "",
          "brimvale-cli master: --out needs a folder, e.g. masters\n..." },
        { { "master", "--reference", "nan.wav", "--out", "masters", "--", "-mix.wav" }, 1, "",
          "brimvale-cli master: the reference nan.wav: " + notANumber + "\n" },
        { { "master", "--reference", "hot.wav", "--out", "masters", "--", "-mix.wav" }, 1, "",
          "brimvale-cli master: the reference hot.wav cannot be matched: it measures +567.3 LUFS, true peak +568.0 dBTP" + reach },
        { { "master", "--reference", "loud.wav", "--out", "masters", "--", "-mix.wav" }, 1, "",
          "brimvale-cli master: the reference loud.wav cannot be matched: it measures +5.4 LUFS, true peak +6.1 dBTP" + reach },
        { { "master", "--reference", "faint.wav", "--out", "masters", "--", "-mix.wav" }, 1, "",
          "brimvale-cli master: the reference faint.wav cannot be matched: it measures -43.1 LUFS, true peak -42.5 dBTP" + reach },
    };
    for (const auto& c : cases)
    {
        const auto run = runProgram (folder, c.words, {}, inFolder);
        EXPECT_EQ (run.code, c.code) << c.words[0] << " " << c.words[1] << "\n" << run.out << run.err;
        EXPECT_EQ (run.out.rfind (c.outStart, 0), 0u) << run.out;
        if (c.err.ends_with ("..."))
            EXPECT_EQ (run.err.rfind (c.err.substr (0, c.err.size() - 3), 0), 0u) << run.err;
        else
            EXPECT_EQ (run.err, c.err);
    }
    // Nothing was mastered: not beside the source for the empty --out, and no folder was made
    // for the masters of a refused reference.
    EXPECT_FALSE (std::filesystem::exists (folder.file ("masters")));
    for (const auto& entry : std::filesystem::directory_iterator (folder.path))
        EXPECT_EQ (entry.path().filename().string().find ("(CD)"), std::string::npos) << entry.path();
}

// tempo warns of samples that are not numbers as measure does, in the same words.
TEST (Program, TempoWarnsOfNonFiniteSamplesAsMeasureDoes)
{
    testsignals::TempFolder folder;
    const std::string path = folder.file ("nan.wav");
    testsignals::writeFloatWav (path, 48000, hostileSine (1.0, std::nanf ("")));
    const std::string warning = "  Warning: non-finite samples were read as silence.\n";
    for (const char* command : { "measure", "tempo" })
    {
        const auto run = runProgram (folder, { command, path });
        EXPECT_EQ (run.code, 0) << run.err;
        EXPECT_NE (run.out.find (warning), std::string::npos) << command << "\n" << run.out;
    }
    testsignals::writePcmWav (folder.file ("whole.wav"), 48000, hostileSine());
    EXPECT_EQ (runProgram (folder, { "tempo", folder.file ("whole.wav") }).out.find ("Warning"), std::string::npos);
}

// measure and tempo say which damage they met: samples that were not numbers, or a stream that
// breaks off (a FLAC or a WAV cut in half); the key=value report's damaged key stays 1 for both.
TEST (Program, MeasureAndTempoSayWhetherSamplesWereNotNumbersOrTheStreamBroke)
{
    testsignals::TempFolder folder;
    juce::FlacAudioFormat flac;
    juce::WavAudioFormat wav;
    const auto tone = testsignals::sine (48000.0, 2, 4.0, 1000.0, -20.0);
    testsignals::writeFloatWav (folder.file ("nan.wav"), 48000, hostileSine (1.0, std::nanf ("")));
    for (const char* name : { "whole.flac", "cut.flac" })
        ASSERT_TRUE (testsignals::writeWithJuce (flac, folder.file (name), 48000.0, tone, 16));
    ASSERT_TRUE (testsignals::writeWithJuce (wav, folder.file ("cut.wav"), 48000.0, tone, 16));
    for (const char* name : { "cut.flac", "cut.wav" })
        std::filesystem::resize_file (folder.file (name), std::filesystem::file_size (folder.file (name)) / 2);

    const std::string nonFinite = "  Warning: non-finite samples were read as silence.\n";
    const std::string broken = "  Warning: the stream is broken; only the audio before the break was measured.\n";
    struct Case
    {
        const char* name;
        bool nonFinite;
        bool broken;
    };
    const Case cases[] = {
        { "nan.wav", true, false },
        { "cut.flac", false, true },
        { "cut.wav", false, true },
        { "whole.flac", false, false },
    };
    for (const auto& c : cases)
    {
        const std::string path = folder.file (c.name);
        const auto table = runProgram (folder, { "measure", path });
        EXPECT_EQ (table.code, 0) << c.name << "\n" << table.err;
        EXPECT_EQ (table.out.find (nonFinite) != std::string::npos, c.nonFinite) << c.name << "\n" << table.out;
        EXPECT_EQ (table.out.find (broken) != std::string::npos, c.broken) << c.name << "\n" << table.out;
        EXPECT_EQ (measuredValue (folder, path, "damaged"), c.nonFinite || c.broken ? 1.0 : 0.0) << c.name;
        const auto tempo = runProgram (folder, { "tempo", path });
        EXPECT_EQ (tempo.code, 0) << c.name << "\n" << tempo.err;
        EXPECT_EQ (tempo.out.find (nonFinite) != std::string::npos, c.nonFinite) << c.name << "\n" << tempo.out;
        EXPECT_EQ (tempo.out.find (broken) != std::string::npos, c.broken) << c.name << "\n" << tempo.out;
    }
    // What was read of the cut files is about the first half of their 4 s.
    for (const char* name : { "cut.flac", "cut.wav" })
    {
        EXPECT_GT (measuredValue (folder, folder.file (name), "seconds"), 1.5) << name;
        EXPECT_LT (measuredValue (folder, folder.file (name), "seconds"), 2.5) << name;
    }
}

// Opus mapping family 255 names no speaker for its channels, and libopusfile opens only the
// families that do (0 and 1): six discrete channels are refused, saying so, never weighed as 5.1. The same channels in family 1 are 5.1 in the
// Vorbis order, where channel 5 (Rs) is a surround: -20 dBFS at 1 kHz reads -23.01 + 1.49 LUFS.
TEST (Program, RefusesOpusOfSixDiscreteChannelsRatherThanWeighingThemAs5point1)
{
    if (! testsignals::programInstalled ("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    testsignals::TempFolder folder;
    const std::string wav = folder.file ("six.wav");
    testsignals::writePcmWav (wav, 48000, testsignals::sineIn (48000.0, 6, { 5 }, 10.0, 1000.0, -20.0));
    for (const char* family : { "1", "255" })
    {
        const std::string encode = "ffmpeg -nostdin -loglevel error -y -i '" + wav + "' -c:a libopus -mapping_family " + family
                                   + " -b:a 384k '" + folder.file (std::string ("family") + family + ".opus") + "'";
        ASSERT_EQ (std::system (encode.c_str()), 0) << encode;
    }
    EXPECT_NEAR (measuredValue (folder, folder.file ("family1.opus"), "integrated_lufs"), -21.52, 0.2);

    // The refusal says what is not read: this channel mapping, not Opus.
    const std::string discrete = folder.file ("family255.opus");
    const auto run = runProgram (folder, { "measure", discrete });
    EXPECT_EQ (run.code, 1);
    EXPECT_EQ (run.out, "");
    EXPECT_EQ (run.err, "brimvale-cli measure: " + discrete + ": an Opus file of channel mapping family 255, which this build does not read\n");
}

#if BRIMVALE_HAVE_EBUR128
#include <ebur128.h>

namespace
{
/** A file's samples read by JUCE, one vector per channel; none when it could not be read. */
testsignals::Channels readChannels (const std::string& path, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    const auto frames = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), frames);
    reader->read (&buffer, 0, frames, 0, true, true);
    testsignals::Channels channels;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + frames);
    return channels;
}

/** libebur128's true peak of the channels, in dBTP. */
double ebur128TruePeak (const testsignals::Channels& channels, double rate)
{
    const auto count = static_cast<unsigned> (channels.size());
    ebur128_state* state = ebur128_init (count, static_cast<unsigned long> (rate), EBUR128_MODE_TRUE_PEAK);
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    std::vector<float> interleaved (frames * count);
    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < count; ++c)
            interleaved[i * count + c] = channels[c][i];
    ebur128_add_frames_float (state, interleaved.data(), frames);
    double peak = 0.0;
    for (unsigned c = 0; c < count; ++c)
    {
        double p = 0.0;
        ebur128_true_peak (state, c, &p);
        peak = std::max (peak, p);
    }
    ebur128_destroy (&state);
    return 20.0 * std::log10 (peak);
}

/** libebur128's true peak of a file read by JUCE, in dBTP; NaN when it could not be read. */
double ebur128TruePeak (const std::string& path)
{
    double rate = 0.0;
    const auto channels = readChannels (path, rate);
    return channels.empty() ? std::nan ("") : ebur128TruePeak (channels, rate);
}

/** 20 s of mono speech-like sound at 44.1 kHz: voiced syllables of a buzzing pitch with their
    harmonics, shaped and spaced by pauses, at about -25 LUFS. */
std::string writeSpeech (const testsignals::TempFolder& folder, const std::string& name)
{
    constexpr double rate = 44100.0, twoPi = 6.283185307179586;
    testsignals::Channels channels (1, std::vector<float> (static_cast<std::size_t> (20 * rate)));
    std::uint32_t seed = 5;
    const auto uniform = [&seed] (double from, double to) {
        seed = seed * 1664525u + 1013904223u;
        return from + (to - from) * static_cast<double> (seed >> 8) / 16777216.0;
    };
    std::vector<float>& out = channels[0];
    for (std::size_t t = 0; t < out.size();)
    {
        const auto length = static_cast<std::size_t> (rate * uniform (0.08, 0.3));
        const double pitch = uniform (90.0, 180.0), level = uniform (0.2, 0.7);
        double phase = 0.0;
        for (std::size_t i = 0; i < length && t + i < out.size(); ++i)
        {
            const double shape = std::pow (std::sin (0.5 * twoPi * static_cast<double> (i) / static_cast<double> (length)), 2.0);
            phase += twoPi * pitch / rate;
            double voice = 0.0;
            for (int k = 1; k < 12; ++k)
                voice += std::sin (k * phase) / k;
            out[t + i] = static_cast<float> (level * shape * (0.3 * voice + 0.05 * uniform (-0.5, 0.5)));
        }
        t += length + static_cast<std::size_t> (rate * uniform (0.02, 0.4));
    }
    juce::WavAudioFormat wav;
    const std::string path = folder.file (name);
    EXPECT_TRUE (testsignals::writeWithJuce (wav, path, rate, channels, 16));
    return path;
}
} // namespace

// The limited masters of speech and of a mono mix hold their ceiling by libebur128's true-peak
// meter and by ffmpeg's, not only by the program's own.
TEST (Program, LimitedMastersHoldTheirCeilingByOutsideMeters)
{
    testsignals::TempFolder folder;
    const std::string speech = writeSpeech (folder, "speech.wav");
    const std::string noise = writeNoiseSong (folder, "mono.wav", 1);
    const auto run = runProgram (folder, { "master", "--target", "club,dense", speech, noise });
    ASSERT_EQ (run.code, 0) << run.err;
    for (const char* name : { "speech (Club - DJ).wav", "speech (Dense).wav", "mono (Club - DJ).wav", "mono (Dense).wav" })
    {
        const std::string master = folder.file (name);
        ASSERT_TRUE (std::filesystem::exists (master)) << name << "\n" << run.out;
        EXPECT_LE (ebur128TruePeak (master), -1.0) << name;
        if (readback::ffmpegInstalled())
        {
            EXPECT_LE (readback::outsideLoudness (master).truePeak, -1.0) << name;
        }
    }
}

namespace
{
enum class LoudKind { saturatedMix, fullBandNoise, clippedBursts };

/** 12 s of stereo material whose peaks stand far over its loudness, so that every loud master
    of it is held by its ceiling, and whose energy reaches up to the Nyquist frequency, where a
    meter that cuts short reads the peaks low: a mix of a kick, bright hats and a tanh-saturated
    bass; white noise in bursts; or sines at 997 Hz, 3 kHz and 7 kHz clipped hard, in bursts over
    a quiet bed of the same. */
testsignals::Channels loudSignal (LoudKind kind, double rate)
{
    constexpr double twoPi = 6.283185307179586;
    testsignals::Channels channels (2, std::vector<float> (static_cast<std::size_t> (12 * rate)));
    std::uint32_t seed = 11;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double> (seed >> 8) / 8388608.0 - 1.0;
    };
    double bassPhase = 0.0, lastNoise = 0.0;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        double left = 0.0, right = 0.0;
        if (kind == LoudKind::saturatedMix)
        {
            const double beat = std::fmod (t, 0.46875), half = std::fmod (t, 0.234375);
            const double kick = std::exp (-beat * 18.0) * std::sin (twoPi * (50.0 + 120.0 * std::exp (-beat * 40.0)) * beat);
            const double white = noise(), hiss = white - lastNoise;
            lastNoise = white;
            const double hats = std::exp (-half * 60.0) * hiss * 0.4;
            bassPhase += twoPi * (std::fmod (t, 3.75) < 1.875 ? 55.0 : 73.4) / rate;
            const double bass = std::tanh (3.0 * std::sin (bassPhase) + std::sin (2.0 * bassPhase)) * 0.4;
            const double mid = std::tanh (1.2 * (0.8 * kick + bass + hats)) * 0.6;
            left = mid + 0.1 * hats;
            right = mid - 0.1 * hats;
        }
        else if (kind == LoudKind::fullBandNoise)
        {
            const double level = std::fmod (t, 0.5) < 0.05 ? 0.9 : 0.15;
            left = level * noise();
            right = level * noise();
        }
        else
        {
            const double frequency = std::array { 997.0, 3000.0, 7000.0 }[static_cast<std::size_t> (t * 2.0) % 3];
            const double loud = std::fmod (t, 0.5) < 0.1;
            const double x = std::sin (twoPi * frequency * t) * (loud ? 2.0 : 0.1);
            left = std::clamp (x, -0.9, 0.9);
            right = 0.8 * left;
        }
        channels[0][i] = static_cast<float> (left);
        channels[1][i] = static_cast<float> (right);
    }
    return channels;
}
} // namespace

// The loud masters of material full to the Nyquist frequency hold their ceiling by libebur128, by
// ffmpeg's meter and by a finer reading at 8x than either, and `measure` reads their true peak
// between libebur128's and the fine one.
TEST (Program, LoudMastersStayUnderTheirCeilingByEveryMeter)
{
    struct Case
    {
        const char* name;
        LoudKind kind;
        double rate;
    };
    const Case cases[] = {
        { "mix", LoudKind::saturatedMix, 44100.0 },
        { "noise", LoudKind::fullBandNoise, 48000.0 },
        { "bursts44", LoudKind::clippedBursts, 44100.0 },
        { "bursts48", LoudKind::clippedBursts, 48000.0 },
    };
    testsignals::TempFolder folder;
    juce::WavAudioFormat wav;
    std::vector<std::string> words { "master", "--target", "extreme,club", "--bits", "32" };
    for (const Case& c : cases)
    {
        words.push_back (folder.file (std::string (c.name) + ".wav"));
        ASSERT_TRUE (testsignals::writeWithJuce (wav, words.back(), c.rate, loudSignal (c.kind, c.rate), 24));
    }
    const auto run = runProgram (folder, words);
    ASSERT_EQ (run.code, 0) << run.err;
    for (const Case& c : cases)
        for (const char* target : { "Extreme", "Club - DJ" })
        {
            const std::string master = folder.file (std::string (c.name) + " (" + target + ").wav");
            SCOPED_TRACE (master);
            double rate = 0.0;
            const auto channels = readChannels (master, rate);
            ASSERT_FALSE (channels.empty()) << run.out;
            const double outside = ebur128TruePeak (channels, rate);
            EXPECT_LE (outside, -1.0);
            const double fine = 20.0 * std::log10 (readback::finePeak (channels));
            EXPECT_LE (fine, -1.0);
            if (readback::ffmpegInstalled())
            {
                EXPECT_LE (readback::outsideLoudness (master).truePeak, -1.0);
            }
            // `measure` reads BS.1770's 4x, a lower bound of the continuous peak: not above the
            // fine reading (bar the few hundredths that white noise's images just over Nyquist
            // add), and never lower than libebur128's, whose interpolation passes little above
            // 17 kHz and reads full-band masters up to 0.4 dB lower than sox does at 8x.
            const double measured = measuredValue (folder, master, "true_peak_dbtp");
            EXPECT_LE (measured, fine + 0.05);
            EXPECT_GE (measured, outside - 0.1);
        }
}

namespace
{
/** libebur128's integrated loudness of the channels, each weighed by the role given, in LUFS. */
double ebur128Integrated (const testsignals::Channels& channels, double rate, const std::vector<int>& roles)
{
    const auto count = static_cast<unsigned> (channels.size());
    ebur128_state* state = ebur128_init (count, static_cast<unsigned long> (rate), EBUR128_MODE_I);
    for (unsigned c = 0; c < count; ++c)
        ebur128_set_channel (state, c, roles[c]);
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    std::vector<float> interleaved (frames * count);
    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < count; ++c)
            interleaved[i * count + c] = channels[c][i];
    ebur128_add_frames_float (state, interleaved.data(), frames);
    double lufs = 0.0;
    ebur128_loudness_global (state, &lufs);
    ebur128_destroy (&state);
    return lufs;
}
} // namespace

// A six-channel file of a layout with no LFE, 6.0 (L R C, back centre, side left and right, mask
// 0x707), is measured by its mask as libebur128 weighs those speakers: the back centre in the
// place of 5.1's LFE counts 1.0 (BS.1770-4 weighs 1.41 only from 60 to 120 degrees off centre)
// and the sides 1.41. No master weighs it: the mastering session takes one or two channels and
// says so, so the mastering core's meter never meets six.
TEST (Program, MeasuresASixChannelFileByItsMaskAndMakesNoMasterOfIt)
{
    testsignals::TempFolder folder;
    const std::string wav = folder.file ("hexagonal.wav");
    const testsignals::Channels channels = testsignals::sineIn (48000.0, 6, { 2, 3, 4 }, 10.0, 1000.0, -20.0);
    testsignals::writePcmWav (wav, 48000, channels, 0x707u);
    const double outside = ebur128Integrated (channels, 48000.0, { EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_CENTER,
                                                                    EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND });
    EXPECT_NEAR (outside, -23.01 + 10.0 * std::log10 (3.41), 0.02);
    EXPECT_NEAR (measuredValue (folder, wav, "integrated_lufs"), outside, 0.05);

    const auto run = runProgram (folder, { "master", "--target", "spotify", wav });
    EXPECT_EQ (run.code, 1) << run.out << run.err;
    EXPECT_NE (run.err.find ("The engine takes audio in one or two channels; this file has another number of them."), std::string::npos)
        << run.err;
    EXPECT_FALSE (std::filesystem::exists (folder.file ("hexagonal (Spotify).wav")));
}
#endif

TEST (Program, ChecksAndMastersADamagedSourceSayingWhatWasReadOfIt)
{
    // Songs whose headers promise 30 s: the WAV and the AIFF hold the first 15 s (their samples
    // are their last chunk), the FLAC 3 % of its bytes.
    testsignals::TempFolder folder;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const std::string wav = writeSong (folder, "cut.wav");
    const std::string aif = writeSong (folder, "cut.aiff", &aiff);
    const std::string fla = writeSong (folder, "cut.flac", &flac);
    for (const auto& path : { wav, aif })
        std::filesystem::resize_file (path, std::filesystem::file_size (path) - 15 * 48000 * 2 * 3);
    std::filesystem::resize_file (fla, std::filesystem::file_size (fla) * 3 / 100);

    const std::string pcmText = "the source is damaged: 15.0 s read of the 30.0 s its header promises";
    for (const auto& path : { wav, aif, fla })
    {
        const auto measured = runProgram (folder, { "measure", "--format", "kv", path });
        EXPECT_NE (measured.out.find ("\ndamaged=1\n"), std::string::npos) << path << "\n" << measured.out;
    }
    // What was read of the FLAC is where its last whole frame ends.
    const double flacSeconds = measuredValue (folder, fla, "seconds");
    ASSERT_GT (flacSeconds, 0.1);
    ASSERT_LT (flacSeconds, 2.0);

    const std::string inFolder = "cd '" + folder.path.string() + "' && ";
    const auto check = runProgram (folder, { "check", "cut.wav", "cut.aiff", "cut.flac" }, {}, inFolder);
    for (const char* name : { "cut.wav", "cut.aiff", "cut.flac" })
    {
        const auto at = check.out.find (std::string (name) + "\n");
        ASSERT_NE (at, std::string::npos) << check.out;
        const std::string report = check.out.substr (at, check.out.find ("\n\n", at) - at);
        const std::string prefix = "\n  Source          the source is damaged: ";
        const auto line = report.find (prefix);
        ASSERT_NE (line, std::string::npos) << name << "\n" << check.out;
        const std::string text = report.substr (line + 19, report.find ('\n', line + 1) - line - 19);
        if (std::string (name) != "cut.flac")
            EXPECT_EQ (text, pcmText);
        else
            EXPECT_TRUE (text.ends_with (" s read of the 30.0 s its header promises")) << text;
    }

    // The damaged sources are mastered still, from what they hold.
    const auto master = runProgram (folder, { "master", "--target", "spotify", "cut.wav", "cut.aiff" }, {}, inFolder);
    EXPECT_EQ (master.code, 0) << master.err << master.out;
    for (const char* name : { "cut.wav", "cut.aiff" })
    {
        const auto at = master.out.find (folder.file (name) + " -> Spotify\n  Source      " + pcmText + "\n");
        EXPECT_NE (at, std::string::npos) << name << "\n" << master.out;
    }
    const std::string made = folder.file ("cut (Spotify).wav");
    ASSERT_TRUE (std::filesystem::exists (made)) << master.out;
    EXPECT_NEAR (measuredValue (folder, made, "seconds"), 15.0, 0.01);
}
