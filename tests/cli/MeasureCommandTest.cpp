/*
 * Runs the measure command inside an App and checks its exit code, output and error text on WAV
 * files synthesised into a temporary folder. Where the readings themselves are not the point, the
 * expected report comes from measuring the same file again without the command and printing it
 * through the same writer. That leaves what the command adds to be tested: the order of files, the
 * blank line between them, error lines, escaped names and exit codes. Option parsing is tested on
 * its own, and the help page and the report for silence are compared as literal text.
 */
#include "cli/App.h"
#include "cli/MeasureCommand.h"
#include "cli/ReportWriter.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/measure/Measurer.h"
#include "RunResult.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::cli;
using clitests::runApp;

namespace
{
/** The tool as its entry builds it, with the measure command only. */
struct Tool
{
    // Members are destroyed in reverse order, so the app and the command it holds go first, before
    // the factory and the services the command was built with. Keep app last.
    JuceSourceFactory factory;
    std::vector<StreamingService> services = streamingServices();
    App app { "brimvale-cli", "1.0.0" };

    Tool() { app.add (std::make_unique<MeasureCommand> (factory, services)); }

    /** What a writer prints for a file, measured apart from the command. */
    std::string report (const std::string& path, const ReportWriter& writer)
    {
        Measurer measurer (factory, services);
        const MeasureOutcome outcome = measurer.measure (path, nullptr);
        // This expectation does not leave the function, so the check further down is what keeps an
        // empty optional from being dereferenced. A failed measurement then gives an empty string
        // as well as a failed test.
        EXPECT_TRUE (outcome.measured.has_value()) << path;
        std::ostringstream out;
        if (outcome.measured)
            writer.write (out, *outcome.measured);
        return out.str();
    }
};

/** Writes planar float channels as a 24-bit WAV file. */
std::string wav (const testsignals::TempFolder& folder, const std::string& name, double rate,
                 const testsignals::Channels& channels)
{
    juce::WavAudioFormat format;
    const std::string path = folder.file (name);
    EXPECT_TRUE (testsignals::writeWithJuce (format, path, rate, channels, 24)) << path;
    return path;
}

// Each line is split at its first equals sign, so a value may contain one itself: a=b=c gives the
// key a and the value b=c. A line without one becomes a key with an empty value, and a blank line
// becomes an empty pair, so stray lines show up when keys or counts are compared.
std::vector<std::pair<std::string, std::string>> keyValues (const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> result;
    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
    {
        const auto equals = line.find ('=');
        result.emplace_back (line.substr (0, equals), equals == std::string::npos ? "" : line.substr (equals + 1));
    }
    return result;
}

double number (const std::string& text)
{
    double value = 0.0;
    // from_chars does not depend on the locale, and it stops quietly at the first character it
    // cannot use. Comparing the end pointer with the end of the text refuses such a remainder:
    // "-23.0 LUFS" fails here instead of passing as -23.0.
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    EXPECT_TRUE (error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}
} // namespace

TEST (MeasureOptions, ReadsFormatAndFilesAndRefusesTheRest)
{
    struct Case
    {
        std::vector<std::string> words;
        bool good;
        std::string format, error;
        std::vector<std::string> files;
    };
    // A refused command line still returns what was read from it. The format is stored before it
    // is judged, so KV stays in the options, and the file after it is still collected. When the
    // value is missing, the default table remains. Format names are case-sensitive, and a lone
    // dash is a file while -x is an unknown option.
    const Case cases[] = {
        { { "a.wav" }, true, "table", "", { "a.wav" } },
        { { "--format", "kv", "a.wav", "-", "b.flac" }, true, "kv", "", { "a.wav", "-", "b.flac" } },
        { { "a.wav", "--format=table" }, true, "table", "", { "a.wav" } },
        { {}, false, "table", "no file to measure\n", {} },
        { { "--format" }, false, "table", "--format needs a value: table or kv\n", {} },
        { { "--format", "KV", "a.wav" }, false, "KV", "unknown format 'KV': table or kv\n", { "a.wav" } },
        { { "--format", "x" }, false, "x", "unknown format 'x': table or kv\n", {} },
        { { "--format=", "a.wav" }, false, "", "unknown format '': table or kv\n", { "a.wav" } },
        { { "a.wav", "-x" }, false, "table", "unknown option -x\n", { "a.wav" } },
    };
    for (const Case& c : cases)
    {
        std::ostringstream err;
        const MeasureOptions options = parseMeasureOptions (c.words, err);
        EXPECT_EQ (options.good, c.good) << c.error;
        EXPECT_EQ (options.format, c.format) << c.error;
        EXPECT_EQ (err.str(), c.error);
        EXPECT_EQ (options.files, c.files) << c.error;
    }
}

TEST (MeasureCommand, WrongCommandLinesMeasureNothing)
{
    Tool tool;
    const std::string usage = "usage: brimvale-cli measure [--format table|kv] <file>...\n"
                              "brimvale-cli measure --help for details\n";
    // The second case names a file that the test does not create, yet the error speaks of the
    // format alone: a wrong command line is refused as a whole, with exit code 2, before files are
    // reported on.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        { { "measure" }, "brimvale-cli measure: no file to measure\n" },
        { { "measure", "--format", "KV", "gone.wav" }, "brimvale-cli measure: unknown format 'KV': table or kv\n" },
        { { "measure", "--format", "x" }, "brimvale-cli measure: unknown format 'x': table or kv\n" },
        { { "measure", "--format" }, "brimvale-cli measure: --format needs a value: table|kv\n" },
    };
    for (const auto& [words, error] : cases)
    {
        const auto result = runApp (tool.app, words);
        EXPECT_EQ (result.code, 2) << error;
        EXPECT_EQ (result.out, "");
        EXPECT_EQ (result.err, error + usage);
    }
}

TEST (MeasureCommand, Tech3341CaseOneAsKeyValues)
{
    // EBU Tech 3341 case 1: a 1 kHz stereo sine at -23 dBFS for 20 s reads -23.0 LUFS +-0.1.
    const testsignals::TempFolder folder;
    const std::string path = wav (folder, "case1.wav", 48000.0, testsignals::sine (48000.0, 2, 20.0, 1000.0, -23.0));
    Tool tool;
    const auto result = runApp (tool.app, { "measure", "--format", "kv", path });
    ASSERT_EQ (result.code, 0) << result.err;
    EXPECT_EQ (result.err, "");

    // The keys are compared in order, because the checks below pick values by index: 4 is
    // integrated_lufs, 10 is damaged and 14 is no_verdict_because, the last key before the
    // services.
    std::vector<std::string> expectedKeys = { "file", "seconds", "sample_rate", "channels", "integrated_lufs",
                                              "true_peak_dbtp", "lra_lu", "short_term_max_lufs", "momentary_max_lufs",
                                              "plr_db", "damaged", "clip_runs", "unmastered", "unmastered_hint",
                                              "no_verdict_because" };
    // Six keys follow for each service, in the order of the services list. Building them from that
    // list means that a service added there needs no change here.
    for (const StreamingService& service : tool.services)
        for (const char* key : { "target_lufs", "delta_db", "gain_db", "played_lufs", "upward", "what_it_does" })
            expectedKeys.push_back ("service." + service.key + "." + key);

    const auto lines = keyValues (result.out);
    std::vector<std::string> keys;
    for (const auto& [key, value] : lines)
        keys.push_back (key);
    EXPECT_EQ (keys, expectedKeys);
    // The comparison of the keys lets the test run on after a mismatch, so this assert is what
    // stops it before lines[14] could be read past the end.
    ASSERT_GE (lines.size(), 15u);
    EXPECT_EQ (lines[0].second, path);
    EXPECT_EQ (lines[1].second, "20.00");
    EXPECT_EQ (lines[2].second, "48000");
    EXPECT_EQ (lines[3].second, "2");
    EXPECT_NEAR (number (lines[4].second), -23.0, 0.10);
    EXPECT_EQ (lines[10].second, "0");
    // The key is written even when it has no value, so the set of lines stays the same from file
    // to file.
    EXPECT_EQ (lines[14].second, "");
}

TEST (MeasureCommand, MissingFileBetweenTwoIsReportedAndTheOthersMeasured)
{
    const testsignals::TempFolder folder;
    // The two files differ in rate, channels, length and level, so a report printed for the wrong
    // one, or in the wrong order, would not match.
    const std::string a = wav (folder, "a.wav", 48000.0, testsignals::sine (48000.0, 2, 4.0, 1000.0, -20.0));
    const std::string b = wav (folder, "b.wav", 44100.0, testsignals::sine (44100.0, 1, 2.0, 440.0, -30.0));
    const std::string gone = folder.file ("gone.wav");
    Tool tool;

    const auto result = runApp (tool.app, { "measure", a, gone, b });
    EXPECT_EQ (result.code, 1);
    EXPECT_EQ (result.err, "brimvale-cli measure: " + gone + ": no such file\n");
    const TableWriter table;
    // The single line break is the blank line between two reports. The missing file lies between
    // them and must add neither a report nor a second blank line.
    EXPECT_EQ (result.out, tool.report (a, table) + "\n" + tool.report (b, table));
    EXPECT_FALSE (result.out.starts_with ("\n"));
    EXPECT_FALSE (result.out.ends_with ("\n\n"));

    // Through the default command too, and with the failures first and last.
    const auto keyValues = runApp (tool.app, { "--format", "kv", gone, a, gone, b, gone });
    // From here on the local result hides the helper function of the same name.
    EXPECT_EQ (keyValues.code, 1);
    const KeyValueWriter kv;
    // The blank line belongs between reports that were really printed, not between names on the
    // command line: the failures at the start and the end leave no empty line at either edge.
    EXPECT_EQ (keyValues.out, tool.report (a, kv) + "\n" + tool.report (b, kv));
    // The missing file is given three times and reported three times, as repeated names are not
    // merged.
    EXPECT_EQ (keyValues.err, "brimvale-cli measure: " + gone + ": no such file\nbrimvale-cli measure: " + gone
                                  + ": no such file\nbrimvale-cli measure: " + gone + ": no such file\n");
}

TEST (MeasureCommand, ALineBreakInANameAddsNoLine)
{
    const testsignals::TempFolder folder;
    // Printed as it is, this name would put a second file= line into the output, which a script
    // would read as another entry. The break has to appear as a backslash and an n.
    const std::string path = wav (folder, "two\nfile=forged.wav", 48000.0, testsignals::sine (48000.0, 2, 2.0, 1000.0, -20.0));
    const std::string escaped = folder.file ("two\\nfile=forged.wav");
    // This name does the same to the error output, where its second half would look like a message
    // of its own.
    const std::string gone = folder.file ("gone\nbrimvale-cli measure: forged.wav");
    Tool tool;

    const auto result = runApp (tool.app, { "measure", "--format", "kv", path, gone });
    EXPECT_EQ (result.code, 1);
    const auto lines = keyValues (result.out);
    // A direct report gives the number of lines to expect, so a line added by the name would show
    // here. The assert also guards the access to lines[0].
    ASSERT_EQ (lines.size(), keyValues (tool.report (path, KeyValueWriter())).size());
    EXPECT_EQ (lines[0], std::make_pair (std::string ("file"), escaped));
    EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [] (const auto& kv) { return kv.first == "file"; }), 1);
    EXPECT_EQ (result.err, "brimvale-cli measure: " + folder.file ("gone\\nbrimvale-cli measure: forged.wav")
                               + ": no such file\n");

    // The table has the name in its heading, so the escaped name and the bracketed facts must
    // share one line: 2.0 s at 48000 Hz prints as 0:02 and 48 kHz.
    const auto table = runApp (tool.app, { "measure", path });
    EXPECT_TRUE (table.out.starts_with (escaped + "  (0:02, 48 kHz, stereo)\n  Integrated  ")) << table.out;
}

TEST (MeasureCommand, SilentFileTableShowsNotAvailable)
{
    const testsignals::TempFolder folder;
    // Two channels of 240000 samples, five seconds at 48 kHz. The vector sets its floats to zero,
    // which makes this exact digital silence.
    const std::string path = wav (folder, "silent.wav", 48000.0, testsignals::Channels (2, std::vector<float> (48000 * 5)));
    Tool tool;
    const auto result = runApp (tool.app, { path });
    // Silence counts as measured, not as a failure, hence exit code 0. Readings that do not exist
    // show n/a, and one sentence takes the place of the services. The path was given without the
    // word measure, so this also runs the default command.
    EXPECT_EQ (result.code, 0) << result.err;
    EXPECT_EQ (result.out, path + "  (0:05, 48 kHz, stereo)\n"
                                  "  Integrated         n/a\n"
                                  "  True peak          n/a\n"
                                  "  LRA                n/a\n"
                                  "  Short-term max     n/a\n"
                                  "  Momentary max      n/a\n"
                                  "  PLR                n/a\n"
                                  "\n"
                                  "  Nothing to judge: the file is silent or quieter than -70 LUFS.\n");
}

TEST (MeasureCommand, HelpPage)
{
    Tool tool;
    // The test creates no a.wav. The help request wins over the file named before it, so the exit
    // code is 0 and no missing file is reported.
    const auto result = runApp (tool.app, { "measure", "a.wav", "--help" });
    EXPECT_EQ (result.code, 0);
    // The page is compared with its wrapping, so a reworded option or a changed line width has to
    // be followed here. The name and version in the first line are those Tool gives its App.
    EXPECT_EQ (result.out,
               "brimvale-cli 1.0.0, measure: Show how loud each file is and what each streaming service does with\n"
               "  it.\n"
               "\n"
               "Usage:\n"
               "  brimvale-cli measure [--format table|kv] <file>...\n"
               "\n"
               "Options:\n"
               "  --format table|kv       table: a table for people. kv: one key=value line a reading, for scripts.\n"
               "                          Default: table.\n"
               "  --                      Ends the options: every word after it is a file, even one whose name\n"
               "                          begins with -.\n"
               "\n"
               "For each file: its integrated loudness (LUFS), true peak (dBTP), loudness range (LRA, LU),\n"
               "short-term and momentary maximum (LUFS) and PLR (dB). Then each streaming service's target, and what\n"
               "the service does with the file: turns it down, turns it up, or plays it quieter.\n"
               "\n"
               "Reads WAV, AIFF, FLAC, MP3, Ogg Vorbis and Opus (.opus) on every system; M4A (AAC, ALAC), CAF and\n"
               "Opus in .ogg on macOS only; WMA on Windows only.\n"
               "\n"
               "Examples:\n"
               "  brimvale-cli measure song.wav\n"
               "  brimvale-cli measure --format kv song.wav mix.flac\n"
               "  brimvale-cli song.wav  (the same as measure song.wav)\n"
               "\n"
               "Output:\n"
               "  The readings go to stdout, a blank line between files. Errors go to stderr.\n"
               "\n"
               "Exit codes:\n"
               "  0  done\n"
               "  1  a file could not be read or measured; the other files were measured\n"
               "  2  the command line is wrong; nothing was done\n");
}
