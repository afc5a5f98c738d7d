/*
 * Compares whole text and TOML reports with their expected bytes, for one judged mix and one
 * silent file. Both fixtures are built by hand, so no audio is read and no loudness is measured
 * here. Smaller tests change one value of a fixture and look at the line it affects. The last test
 * writes TOML into a temporary folder, lets Python parse it and compares the JSON that comes back;
 * it is skipped where Python or its module is not there.
 */
#include "core/messages/reports/MeasurementReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vantrel::session;

namespace
{
tamblet::Verdict verdict (const char* key, const char* name, double target, double delta, double gain, double played,
                          tamblet::Upward upward)
{
    return { key, name, target, delta, gain, played, upward };
}

// A quiet stereo mix of 3 min 25.4 s at 44.1 kHz that two services judge.
tamblet::Measured quietMix()
{
    // The figures fit together, so a change to one needs the others to follow: PLR is -0.96 -
    // (-17.46) = 16.5, and each delta is -17.46 - (-14.0) = -3.46. The first service raises the
    // mix by 3.46 to its target; the second never raises, so its played level stays at -17.46.
    tamblet::Measured m;
    m.path = "song.wav";
    m.report.sampleRate = 44100.0;
    m.report.channels = 2;
    m.report.seconds = 205.4;
    m.report.integratedLufs = -17.46;
    m.report.truePeakDbtp = -0.96;
    m.report.lraLu = 6.34;
    m.report.shortTermMaxLufs = -12.06;
    m.report.momentaryMaxLufs = -10.24;
    m.report.plrDb = 16.5;
    m.verdicts = { verdict ("spotify", "Spotify", -14.0, -3.46, 3.46, -14.0, tamblet::Upward::full),
                   verdict ("youtube", "YouTube", -14.0, -3.46, 0.0, -17.46, tamblet::Upward::never) };
    return m;
}

// A silent mono file of five seconds: no loudness, no verdicts.
tamblet::Measured silence()
{
    // The loudness fields stay unset, which the text report shows as n/a and the TOML report shows
    // by leaving their keys out.
    tamblet::Measured m;
    m.path = "quiet.wav";
    m.report.sampleRate = 48000.0;
    m.report.channels = 1;
    m.report.seconds = 5.0;
    return m;
}

// A fixed time, so that whole documents can be compared as text.
const ReportStamp stamp { "Brimvale 1.0.0", "2024-05-01T12:34:56.789+02:00" };

std::vector<std::string> lines (const std::string& text)
{
    // The line breaks are dropped, and a break at the very end adds no empty entry, so the size is
    // the number of written lines and index 2 is the line after the two header lines.
    std::vector<std::string> result;
    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
        result.push_back (line);
    return result;
}

std::string readFile (const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string, the same result as a refused document.
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Python's tomllib is a strict TOML 1.0 reader written apart from this code: a document it
// accepts is TOML, and its JSON dump shows what a reader sees in it.
class TomllibReader
{
public:
    TomllibReader()
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string of its
        // own. The folder name is taken over only on success; otherwise it stays empty and the
        // destructor has nothing to remove.
        std::string pattern = (std::filesystem::temp_directory_path() / "brimvale-toml-XXXXXX").string();
        if (mkdtemp (pattern.data()) != nullptr)
            folder = pattern;
    }
    ~TomllibReader()
    {
        if (! folder.empty())
            std::filesystem::remove_all (folder);
    }

    // Runs the import in a real interpreter, as an installed python3 may still lack the module.
    // Output is discarded and only the exit status counts.
    static bool available() { return std::system ("python3 -c 'import tomllib' >/dev/null 2>&1") == 0; }

    /** The document as tomllib reads it, dumped as JSON (dates as text); empty when it refused it. */
    std::string parse (const std::string& toml) const
    {
        const auto in = folder / "report.toml", out = folder / "report.json";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before Python opens it.
        std::ofstream (in, std::ios::binary) << toml;
        // The reader is used for several documents in the same folder. Without this, the output of
        // an earlier parse could be taken for the result of a later one.
        std::filesystem::remove (out);
        // The two paths are passed as arguments and not pasted into the Python code. tomllib wants
        // its file opened in binary mode, and default=str turns the date-time into text, which
        // JSON has no type for.
        const std::string command = "python3 -c 'import tomllib,sys,json; d=tomllib.load(open(sys.argv[1],\"rb\")); "
                                    "open(sys.argv[2],\"w\").write(json.dumps(d,default=str))' '"
                                    + in.string() + "' '" + out.string() + "'";
        if (std::system (command.c_str()) != 0)
            return {};
        return readFile (out);
    }

private:
    std::filesystem::path folder;
};
} // namespace

TEST (TextReport, WholeReportOfAJudgedFile)
{
    // Levels are rounded to one decimal and the length is cut to whole seconds: -17.46 becomes
    // -17.5, and 205.4 s becomes 3:25. The hint line appears because the mix counts as quiet.
    EXPECT_EQ (textReport (quietMix(), stamp, {}),
               "song.wav · 3:25 · 44.1 kHz · stereo\n"
               "Integrated -17.5 LUFS · True peak -1.0 dBTP · LRA 6.3 LU · Short-term max -12.1 LUFS · "
               "Momentary max -10.2 LUFS · PLR 16.5 dB\n"
               "Spotify (-14 LUFS): -3.5 LU, turns it up 3.5 dB\n"
               "YouTube (-14 LUFS): -3.5 LU, never turns it up: plays 3.5 dB quieter\n"
               "Looks like an unmastered mix: it is at -17.5 LUFS. Pellory Brimvale finishes it: "
               "https://pellory.com/audio-tools/brimvale\n"
               "Brimvale 1.0.0\n");
}

TEST (TextReport, SilentFileHasNothingToJudge)
{
    EXPECT_EQ (textReport (silence(), stamp, {}),
               "quiet.wav · 0:05 · 48 kHz · mono\n"
               "Integrated n/a LUFS · True peak n/a dBTP · LRA n/a LU · Short-term max n/a LUFS · "
               "Momentary max n/a LUFS · PLR n/a dB\n"
               "Nothing to judge: the file is silent or quieter than -70 LUFS.\n"
               "Brimvale 1.0.0\n");

    tamblet::Measured tooShort = silence();
    // Just under the 0.4 s limit, so the reason changes from silence to length although the
    // loudness is unset in both cases.
    tooShort.report.seconds = 0.3;
    EXPECT_EQ (lines (textReport (tooShort, stamp, {}))[2], "Nothing to judge: the file is shorter than 0.4 s.");
}

TEST (TextReport, ServiceLineSignsTheDeltaUnlessItRoundsToZero)
{
    // The sign follows the rounded value: -0.02 prints as a plain 0.0, without a minus, while 0.06
    // rounds to 0.1 and gets its plus. Gain is zero throughout, so the words after the comma stay
    // the same.
    const std::pair<double, std::string> cases[] = {
        { -0.02, "Spotify (-14 LUFS): 0.0 LU, plays it as it is" },
        { 0.06, "Spotify (-14 LUFS): +0.1 LU, plays it as it is" },
        { -3.46, "Spotify (-14 LUFS): -3.5 LU, plays it as it is" },
    };
    for (const auto& [delta, line] : cases)
    {
        tamblet::Measured m = quietMix();
        m.verdicts = { verdict ("spotify", "Spotify", -14.0, delta, 0.0, -14.0, tamblet::Upward::notNeeded) };
        EXPECT_EQ (lines (textReport (m, stamp, {}))[2], line);
    }
}

TEST (TextReport, EachHookReplacesOnlyItsOwnText)
{
    // Labels not set here must keep their default text, which is why the expected report mixes two
    // languages. The last two hooks cover different files: the hint belongs to the judged mix, the
    // no-verdict words to the silent one.
    ReportWords words;
    words.integratedLabel = "Intégré";
    words.productLine = "Brimvale le termine";
    words.channelsWords = [] (int channels) { return std::to_string (channels) + " canaux"; };
    words.whatItDoesWords = [] (const tamblet::Verdict& v) { return "[" + v.key + "]"; };
    words.unmasteredWords = [] (const tamblet::LoudnessReport&) { return std::string ("Pas masterisé."); };
    words.noVerdictWords = [] (const tamblet::LoudnessReport& r) { return "Rien (" + std::to_string (r.channels) + ")"; };

    EXPECT_EQ (textReport (quietMix(), stamp, words),
               "song.wav · 3:25 · 44.1 kHz · 2 canaux\n"
               "Intégré -17.5 LUFS · True peak -1.0 dBTP · LRA 6.3 LU · Short-term max -12.1 LUFS · "
               "Momentary max -10.2 LUFS · PLR 16.5 dB\n"
               "Spotify (-14 LUFS): -3.5 LU, [spotify]\n"
               "YouTube (-14 LUFS): -3.5 LU, [youtube]\n"
               "Pas masterisé. Brimvale le termine: https://pellory.com/audio-tools/brimvale\n"
               "Brimvale 1.0.0\n");
    EXPECT_EQ (lines (textReport (silence(), stamp, words))[2], "Rien (1)");

    // Five lines remain: the file line, the loudness line, two services and the program line. The
    // product line goes together with the hint.
    words.unmasteredWords = [] (const tamblet::LoudnessReport&) { return std::string(); };
    EXPECT_EQ (lines (textReport (quietMix(), stamp, words)).size(), 5u) << "an empty hint leaves its line out";
}

TEST (TomlReport, WholeDocumentOfAJudgedFile)
{
    // Unlike the text report, the numbers keep two decimals here, while the hint and what_it_does
    // carry the rounded words. Whole levels are written as -14.0, as TOML reads a number without a
    // point as an integer.
    EXPECT_EQ (tomlReport (quietMix(), stamp),
               "# Brimvale 1.0.0\n"
               "file = \"song.wav\"\n"
               "measured = 2024-05-01T12:34:56.789+02:00\n"
               "seconds = 205.4\n"
               "sample_rate = 44100\n"
               "channels = 2\n"
               "integrated_lufs = -17.46\n"
               "true_peak_dbtp = -0.96\n"
               "lra_lu = 6.34\n"
               "short_term_max_lufs = -12.06\n"
               "momentary_max_lufs = -10.24\n"
               "plr_db = 16.5\n"
               "damaged = false\n"
               "clip_runs = 0\n"
               "unmastered = \"quiet\"\n"
               "unmastered_hint = \"Looks like an unmastered mix: it is at -17.5 LUFS.\"\n"
               "\n[[service]]\n"
               "key = \"spotify\"\n"
               "name = \"Spotify\"\n"
               "target_lufs = -14.0\n"
               "delta_db = -3.46\n"
               "gain_db = 3.46\n"
               "played_lufs = -14.0\n"
               "upward = \"full\"\n"
               "what_it_does = \"turns it up 3.5 dB\"\n"
               "\n[[service]]\n"
               "key = \"youtube\"\n"
               "name = \"YouTube\"\n"
               "target_lufs = -14.0\n"
               "delta_db = -3.46\n"
               "gain_db = 0.0\n"
               "played_lufs = -17.46\n"
               "upward = \"never\"\n"
               "what_it_does = \"never turns it up: plays 3.5 dB quieter\"\n");
}

TEST (TomlReport, SilentFileHasNoLoudnessAndNoServices)
{
    // An empty time leaves the measured key out. TOML has no null, so missing loudness is shown by
    // absent keys and the reason stands in no_verdict_because.
    EXPECT_EQ (tomlReport (silence(), { "Brimvale 1.0.0", "" }),
               "# Brimvale 1.0.0\n"
               "file = \"quiet.wav\"\n"
               "seconds = 5.0\n"
               "sample_rate = 48000\n"
               "channels = 1\n"
               "damaged = false\n"
               "clip_runs = 0\n"
               "unmastered = \"none\"\n"
               "no_verdict_because = \"the file is silent or quieter than -70 LUFS\"\n");
}

TEST (TomlReport, MeasuredStampOnlyWhenItIsADateTime)
{
    // The third stamp starts with a valid date-time; if only its beginning were checked, the rest
    // would become a key of its own.
    const std::pair<std::string, bool> cases[] = {
        { "2024-05-01T12:34:56.789Z", true },
        { "", false },
        { "2024-05-01T12:34:56Z\nevil = true", false },
        { "yesterday", false },
    };
    for (const auto& [measured, written] : cases)
    {
        const std::string toml = tomlReport (silence(), { "Brimvale 1.0.0", measured });
        EXPECT_EQ (toml.find ("\nmeasured = " + measured + "\n") != std::string::npos, written) << measured;
        // The first check wants the complete line; this one looks for the word anywhere, so a
        // rejected stamp may not leave even part of a line behind.
        EXPECT_EQ (toml.find ("measured") != std::string::npos, written) << measured;
    }
}

TEST (TomlReport, TomllibReadsEveryReport)
{
    if (! TomllibReader::available())
        GTEST_SKIP() << "python3 with tomllib is not installed";
    const TomllibReader reader;

    // Both tomllib and the JSON dump keep the order of the keys, so this comparison covers order
    // as well as values. The date-time comes back in Python's own form, with a space for the T and
    // six decimals.
    EXPECT_EQ (reader.parse (tomlReport (quietMix(), stamp)),
               "{\"file\": \"song.wav\", \"measured\": \"2024-05-01 12:34:56.789000+02:00\", \"seconds\": 205.4, "
               "\"sample_rate\": 44100, \"channels\": 2, \"integrated_lufs\": -17.46, \"true_peak_dbtp\": -0.96, "
               "\"lra_lu\": 6.34, \"short_term_max_lufs\": -12.06, \"momentary_max_lufs\": -10.24, \"plr_db\": 16.5, "
               "\"damaged\": false, \"clip_runs\": 0, \"unmastered\": \"quiet\", "
               "\"unmastered_hint\": \"Looks like an unmastered mix: it is at -17.5 LUFS.\", \"service\": ["
               "{\"key\": \"spotify\", \"name\": \"Spotify\", \"target_lufs\": -14.0, \"delta_db\": -3.46, "
               "\"gain_db\": 3.46, \"played_lufs\": -14.0, \"upward\": \"full\", \"what_it_does\": \"turns it up 3.5 dB\"}, "
               "{\"key\": \"youtube\", \"name\": \"YouTube\", \"target_lufs\": -14.0, \"delta_db\": -3.46, "
               "\"gain_db\": 0.0, \"played_lufs\": -17.46, \"upward\": \"never\", "
               "\"what_it_does\": \"never turns it up: plays 3.5 dB quieter\"}]}");

    EXPECT_EQ (reader.parse (tomlReport (silence(), stamp)),
               "{\"file\": \"quiet.wav\", \"measured\": \"2024-05-01 12:34:56.789000+02:00\", \"seconds\": 5.0, "
               "\"sample_rate\": 48000, \"channels\": 1, \"damaged\": false, \"clip_runs\": 0, \"unmastered\": \"none\", "
               "\"no_verdict_because\": \"the file is silent or quieter than -70 LUFS\"}");

    // A hostile name and stamp: quotes, line breaks, a backslash, control bytes, invalid UTF-8,
    // and texts shaped to add keys of their own.
    tamblet::Measured hostile = silence();
    hostile.path = std::string ("dir\\my \"best\"\nmix = 1\t\x01\x7f caf\xC3\xA9 \xFF\xC3.wav");
    // The line break in the program name must not end the comment line: a second file key would
    // make tomllib refuse the document and parse return an empty text. The time is no plain
    // date-time, so no measured key is expected.
    const ReportStamp hostileStamp { "Brimvale 1.0.0\nfile = \"x\"", "2024-05-01T12:34:56Z\nevil = true" };
    EXPECT_EQ (reader.parse (tomlReport (hostile, hostileStamp)),
               "{\"file\": \"dir\\\\my \\\"best\\\"\\nmix = 1\\t\\u0001\\u007f caf\\u00e9 \\ufffd\\ufffd.wav\", "
               "\"seconds\": 5.0, \"sample_rate\": 48000, \"channels\": 1, \"damaged\": false, \"clip_runs\": 0, "
               "\"unmastered\": \"none\", \"no_verdict_because\": \"the file is silent or quieter than -70 LUFS\"}");
}
