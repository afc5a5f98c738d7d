/*
 * Checks the text that the table writer and the key=value writer produce, down to the exact
 * spacing, line order and line ends. Two fixtures feed the tests: a stereo file with two verdicts,
 * and a damaged mono file without readings. A test changes a few fields of a fixture, renders it
 * to a string and compares the whole text or the part that matters. The later tests run both
 * writers on the same data, to pin where they must differ, as in rounding, and where they must
 * agree, as in escaping and in ignoring the stream's locale.
 */
#include "cli/ReportWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <locale>
#include <sstream>
#include <string>

using namespace tamblet;
using namespace tamblet::cli;

namespace
{
// The order of the arguments is the order of Verdict's fields, because the braces fill them by
// position. Four of them are plain doubles, so a swapped pair still compiles and shows up as wrong
// expected text.
Verdict verdict (const char* key, const char* name, double target, double delta, double gain, double played, Upward upward)
{
    return { key, name, target, delta, gain, played, upward };
}

// A three-minute 44.1 kHz stereo file that two services judge.
Measured judged()
{
    // The readings fit together: the PLR of 13.2 is the true peak minus the integrated loudness,
    // -1.0 - (-14.2).
    Measured m;
    m.path = "song.wav";
    m.report.sampleRate = 44100.0;
    m.report.channels = 2;
    m.report.seconds = 180.0;
    m.report.integratedLufs = -14.2;
    m.report.truePeakDbtp = -1.0;
    m.report.lraLu = 6.3;
    m.report.shortTermMaxLufs = -10.1;
    m.report.momentaryMaxLufs = -8.2;
    m.report.plrDb = 13.2;
    // Delta is the track's loudness minus the target: -14.2 - (-16.0) = +1.8 for the second
    // service. The gain is its opposite, -1.8, and the played level is -14.2 - 1.8 = -16.0. One
    // verdict is turned up and the other down, so both wordings get printed.
    m.verdicts = { verdict ("spotify", "Spotify", -14.0, -0.2, 0.2, -14.0, Upward::full),
                   verdict ("apple", "Apple Music", -16.0, 1.8, -1.8, -16.0, Upward::notNeeded) };
    return m;
}

// A damaged mono file of five seconds with nothing measurable in it.
Measured silentDamaged()
{
    // The loudness, peak and range fields stay at their defaults, which the writers must print as
    // n/a, and the list of verdicts stays empty.
    Measured m;
    m.path = "quiet.wav";
    m.report.sampleRate = 48000.0;
    m.report.channels = 1;
    m.report.seconds = 5.0;
    m.report.damaged = true;
    m.report.nonFinite = true;
    return m;
}

// The stream is new for each call and has the global locale, so its text can serve as the
// reference for a stream with another locale.
std::string written (const ReportWriter& writer, const Measured& measured)
{
    std::ostringstream out;
    writer.write (out, measured);
    return out.str();
}

// A locale that groups digits and writes a decimal comma, as many users' locales do.
struct CommaDecimals final : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3 means groups of three digits, counted from the right: 12345 would
    // print as 12.345.
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST (TableWriter, JudgedFile)
{
    // The length prints as minutes and seconds, 180 s as 3:00, and the rate in kHz without
    // needless decimals. A delta above zero gets a plus sign here, which the key=value form leaves
    // out.
    EXPECT_EQ (written (TableWriter(), judged()),
               "song.wav  (3:00, 44.1 kHz, stereo)\n"
               "  Integrated       -14.2 LUFS\n"
               "  True peak         -1.0 dBTP\n"
               "  LRA                6.3 LU\n"
               "  Short-term max   -10.1 LUFS\n"
               "  Momentary max     -8.2 LUFS\n"
               "  PLR               13.2 dB\n"
               "\n"
               "  Service         Target   Track   What the service does\n"
               "  Spotify          -14.0    -0.2   turns it up 0.2 dB\n"
               "  Apple Music      -16.0    +1.8   turns it down 1.8 dB\n");
}

TEST (TableWriter, UnmasteredMixEndsWithTheProductLine)
{
    Measured m = judged();
    // The value rounds to the -17.5 in the expected closing lines. The verdicts are left as they
    // were, and the last row still reads +1.8: the writer prints the verdicts it is given and
    // doesn't work them out again from the loudness.
    m.report.integratedLufs = -17.46;
    const std::string table = written (TableWriter(), m);
    EXPECT_TRUE (table.ends_with ("  Apple Music      -16.0    +1.8   turns it down 1.8 dB\n"
                                  "\n"
                                  "  Looks like an unmastered mix: it is at -17.5 LUFS.\n"
                                  "  Pellory Brimvale finishes it: https://pellory.com/audio-tools/brimvale\n"))
        << table;
}

TEST (TableWriter, AbsentReadingsAndNothingToJudge)
{
    // Both damage flags are set, yet the table has a single warning, about non-finite samples. The
    // reason at the end takes the place of the service table.
    EXPECT_EQ (written (TableWriter(), silentDamaged()),
               "quiet.wav  (0:05, 48 kHz, mono)\n"
               "  Integrated         n/a\n"
               "  True peak          n/a\n"
               "  LRA                n/a\n"
               "  Short-term max     n/a\n"
               "  Momentary max      n/a\n"
               "  PLR                n/a\n"
               "  Warning: non-finite samples were read as silence.\n"
               "\n"
               "  Nothing to judge: the file is silent or quieter than -70 LUFS.\n");

    // The readings are just as absent as before, so the length alone changes the reason: 0.25 s is
    // under the 0.4 s limit, while 5 s was not.
    Measured tooShort = silentDamaged();
    tooShort.report.seconds = 0.25;
    EXPECT_TRUE (written (TableWriter(), tooShort).ends_with ("\n  Nothing to judge: the file is shorter than 0.4 s.\n"));
}

TEST (TableWriter, HeadNamesTheChannels)
{
    // One and two channels have words of their own; six stands for the counts that print as a
    // number.
    const std::pair<int, std::string> cases[] = {
        { 1, "song.wav  (3:00, 44.1 kHz, mono)\n" },
        { 2, "song.wav  (3:00, 44.1 kHz, stereo)\n" },
        { 6, "song.wav  (3:00, 44.1 kHz, 6 channels)\n" },
    };
    for (const auto& [channels, head] : cases)
    {
        Measured m = judged();
        m.report.channels = channels;
        EXPECT_TRUE (written (TableWriter(), m).starts_with (head)) << channels;
    }
}

// A field's width is a minimum. The loudness takes nine characters where the column has room for
// six, so its unit moves three places to the right. The twenty-letter name pushes its target on
// and still keeps two spaces before it. Nothing is cut off.
TEST (TableWriter, LongValuesAndNamesWidenTheirFields)
{
    Measured m = judged();
    m.report.integratedLufs = -123456.0;
    m.verdicts = { verdict ("x", "A Service Named Long", -14.0, 0.0, 0.0, -14.0, Upward::notNeeded) };
    const std::string table = written (TableWriter(), m);
    EXPECT_NE (table.find ("\n  Integrated      -123456.0 LUFS\n"), std::string::npos) << table;
    EXPECT_NE (table.find ("\n  A Service Named Long  -14.0     0.0   plays it as it is\n"), std::string::npos) << table;
}

TEST (KeyValueWriter, JudgedFile)
{
    // Readings have two decimals here, the rate and the counts none. Keys without a value still
    // print, with nothing after the equals sign, so a script finds them in the same place. The
    // service lines come last, in the order of the verdicts, and carry the service's key rather
    // than its display name.
    EXPECT_EQ (written (KeyValueWriter(), judged()),
               "file=song.wav\n"
               "seconds=180.00\n"
               "sample_rate=44100\n"
               "channels=2\n"
               "integrated_lufs=-14.20\n"
               "true_peak_dbtp=-1.00\n"
               "lra_lu=6.30\n"
               "short_term_max_lufs=-10.10\n"
               "momentary_max_lufs=-8.20\n"
               "plr_db=13.20\n"
               "damaged=0\n"
               "clip_runs=0\n"
               "unmastered=none\n"
               "unmastered_hint=\n"
               "no_verdict_because=\n"
               "service.spotify.target_lufs=-14.00\n"
               "service.spotify.delta_db=-0.20\n"
               "service.spotify.gain_db=0.20\n"
               "service.spotify.played_lufs=-14.00\n"
               "service.spotify.upward=full\n"
               "service.spotify.what_it_does=turns it up 0.2 dB\n"
               "service.apple.target_lufs=-16.00\n"
               "service.apple.delta_db=1.80\n"
               "service.apple.gain_db=-1.80\n"
               "service.apple.played_lufs=-16.00\n"
               "service.apple.upward=not_needed\n"
               "service.apple.what_it_does=turns it down 1.8 dB\n");
}

TEST (KeyValueWriter, AbsentReadingsAndNoServices)
{
    // The clip count needs no loudness, so it prints as a number beside the absent readings. With
    // no verdicts, the output ends at the reason and has no service lines.
    Measured m = silentDamaged();
    m.report.clipRuns = 3;
    EXPECT_EQ (written (KeyValueWriter(), m),
               "file=quiet.wav\n"
               "seconds=5.00\n"
               "sample_rate=48000\n"
               "channels=1\n"
               "integrated_lufs=n/a\n"
               "true_peak_dbtp=n/a\n"
               "lra_lu=n/a\n"
               "short_term_max_lufs=n/a\n"
               "momentary_max_lufs=n/a\n"
               "plr_db=n/a\n"
               "damaged=1\n"
               "clip_runs=3\n"
               "unmastered=none\n"
               "unmastered_hint=\n"
               "no_verdict_because=the file is silent or quieter than -70 LUFS\n");
}

// The table rounds to one decimal and the key=value form to two. A small negative delta that
// rounds to zero must lose its minus sign: -0.04 is 0.0 in the table but stays -0.04 for scripts,
// and -0.004 is 0.00 there. The wording follows the gain, so a delta of 2.26 with a gain of 0
// still reads as played as it is.
TEST (ReportWriters, DeltaIsRoundedForPeopleAndKeptForScripts)
{
    struct Case
    {
        double delta;
        std::string tableRow, kvLine;
    };
    const Case cases[] = {
        { -0.04, "  Spotify          -14.0     0.0   plays it as it is\n", "service.spotify.delta_db=-0.04\n" },
        { 2.26, "  Spotify          -14.0    +2.3   plays it as it is\n", "service.spotify.delta_db=2.26\n" },
        { -0.004, "  Spotify          -14.0     0.0   plays it as it is\n", "service.spotify.delta_db=0.00\n" },
    };
    for (const Case& c : cases)
    {
        Measured m = judged();
        m.verdicts = { verdict ("spotify", "Spotify", -14.0, c.delta, 0.0, -14.0, Upward::notNeeded) };
        EXPECT_NE (written (TableWriter(), m).find (c.tableRow), std::string::npos) << c.delta;
        EXPECT_NE (written (KeyValueWriter(), m).find (c.kvLine), std::string::npos) << c.delta;
    }
}

// The rate, the length and the clip count have four digits or more, so digit grouping would show
// in them, and the decimals would show a comma.
TEST (ReportWriters, NumbersIgnoreTheStreamsLocale)
{
    Measured m = judged();
    m.report.sampleRate = 192000.0;
    m.report.seconds = 4000.5;
    m.report.clipRuns = 12345;
    const TableWriter table;
    const KeyValueWriter keyValues;
    // The casts give both pointers one type, without which the braced list has no type to deduce.
    for (const ReportWriter* writer : { static_cast<const ReportWriter*> (&table), static_cast<const ReportWriter*> (&keyValues) })
    {
        std::ostringstream localised;
        // The locale takes ownership of the facet and deletes it with the last locale that uses
        // it.
        localised.imbue (std::locale (std::locale::classic(), new CommaDecimals()));
        writer->write (localised, m);
        EXPECT_EQ (localised.str(), written (*writer, m));
    }
    // Comparing the two outputs would miss grouping that happened in both, so the plain digits are
    // checked as well.
    EXPECT_NE (written (KeyValueWriter(), m).find ("\nclip_runs=12345\nunmastered"), std::string::npos);
}

// A raw line break in a file name would start a new line, and the rest of the name would read as a
// key of its own. Backslashes are doubled, so a name that holds a backslash and an n differs from
// one that holds a line break. Other control characters become a four-digit code, as the bell
// does, and an equals sign stays as it is.
TEST (ReportWriters, ANameCannotBreakItsLineOrAddKeys)
{
    const struct { std::string path, escaped; } cases[] = {
        { "two\nintegrated_lufs=0.00.wav", "two\\nintegrated_lufs=0.00.wav" },
        { "back\\slash\r\n.wav", "back\\\\slash\\r\\n.wav" },
        { "bell\a=.wav", "bell\\u0007=.wav" },
    };
    const std::string plainKv = written (KeyValueWriter(), judged());
    const std::string plainTable = written (TableWriter(), judged());
    for (const auto& c : cases)
    {
        Measured m = judged();
        m.path = c.path;
        const std::string kv = written (KeyValueWriter(), m);
        EXPECT_TRUE (kv.starts_with ("file=" + c.escaped + "\nseconds=180.00\n")) << kv;
        // From the second key on, the output must match that of the plain name, so the name
        // changes nothing beyond its own line.
        EXPECT_EQ (kv.substr (kv.find ("\nseconds=")), plainKv.substr (plainKv.find ("\nseconds="))) << c.escaped;
        EXPECT_EQ (std::count (kv.begin(), kv.end(), '\n'), std::count (plainKv.begin(), plainKv.end(), '\n'));

        const std::string table = written (TableWriter(), m);
        EXPECT_EQ (table, c.escaped + plainTable.substr (plainTable.find ("  (3:00"))) << table;
    }
}

// The words match by exact case and length, with no trimming and no default: a trailing space or
// an empty word gives null, which the caller has to check for.
TEST (ReportWriters, FormatWordsAreExact)
{
    EXPECT_NE (dynamic_cast<TableWriter*> (makeReportWriter ("table").get()), nullptr);
    EXPECT_NE (dynamic_cast<KeyValueWriter*> (makeReportWriter ("kv").get()), nullptr);
    for (const char* word : { "KV", "Table", "", "json", "kv " })
        EXPECT_EQ (makeReportWriter (word), nullptr) << word;
}
