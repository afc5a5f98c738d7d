/*
 * Tests the loudness curve from the command line down to the written text. Parsing turns the step
 * into whole tenths of a second, buildCurve picks one point at the end of each step from series of
 * 100 ms blocks, and a writer prints the points as CSV or JSON. The parts are first tested alone
 * with made-up series and curves; the last tests then run the whole command on generated WAV
 * files. A value whose window is not yet full, or that is silent, stays empty through all stages:
 * no value in the point, an empty CSV field, null in JSON.
 */
#include "cli/App.h"
#include "cli/CurveCommand.h"
#include "cli/CurveWriter.h"
#include "cli/LoudnessCurve.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/messages/NumberFormat.h"
#include "RunResult.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

using namespace tamblet;
using namespace tamblet::cli;
using namespace clitests;

namespace
{
/** The tool with the real curve command over the real factory and services. */
struct CurveTool
{
    // The command is built from factory and services, so both are declared before app: members are
    // destroyed in reverse order, and app with its command goes before they do.
    JuceSourceFactory factory;
    std::vector<StreamingService> services = streamingServices();
    App app { "brimvale-cli", "1.0.0" };
    testsignals::TempFolder folder;

    CurveTool() { app.add (std::make_unique<CurveCommand> (factory, services)); }

    // The arguments are taken by value, so putting the command name in front does not change the
    // caller's list.
    RunResult run (std::vector<std::string> arguments)
    {
        arguments.insert (arguments.begin(), "curve");
        return runApp (app, arguments);
    }

    /** A 48 kHz stereo WAV file of the given channels. */
    std::string wav (const std::string& name, const testsignals::Channels& channels)
    {
        juce::WavAudioFormat format;
        const auto path = folder.file (name);
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE (testsignals::writeWithJuce (format, path, 48000.0, channels, 24));
        return path;
    }
};

/** A measured file whose series are given directly: block i ends at (i + 1) x 100 ms. */
Measured seriesOf (std::vector<float> shortTerm, std::vector<float> momentary)
{
    Measured measured;
    measured.path = "series.wav";
    measured.report.shortTerm = std::move (shortTerm);
    measured.report.momentary = std::move (momentary);
    return measured;
}

// Values climb by 0.01 per block from -30, so each block has its own value and a point read from
// the wrong block shows up. 100 blocks end at -29.01, far above the silence limit.
std::vector<float> ramp (std::size_t blocks)
{
    std::vector<float> values (blocks);
    for (std::size_t i = 0; i < blocks; ++i)
        values[i] = -30.0f + 0.01f * static_cast<float> (i);
    return values;
}

// The line break that ends the text adds no empty last line, so "a\nb\n" counts as two lines.
std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

/** The items of a JSON object's array member, as written. */
std::vector<std::string> jsonList (const std::string& json, const std::string& key)
{
    // A missing key gives an empty list, which the callers' size checks then report.
    const auto start = json.find ("\"" + key + "\":[");
    if (start == std::string::npos)
        return {};
    // The 4 covers the two quotes, the colon and the bracket around the key. Items are split at
    // plain commas, which is enough for numbers and null but would break on strings that contain a
    // comma or a closing bracket.
    const auto first = start + key.size() + 4;
    const auto end = json.find (']', first);
    std::vector<std::string> items;
    std::istringstream in (json.substr (first, end - first));
    for (std::string item; std::getline (in, item, ',');)
        items.push_back (item);
    return items;
}

std::string written (const CurveWriter& writer, const LoudnessCurve& curve)
{
    std::ostringstream out;
    writer.write (out, curve);
    return out.str();
}

// Wrong arguments print this after their message, and the test compares the whole error output, so
// any change to the usage text must be made here too.
const char* const curveUsage = "usage: brimvale-cli curve [--format csv|json] [--step SECONDS] <file>\n"
                               "brimvale-cli curve --help for details\n";
} // namespace

TEST (CurveStep, AcceptsOnlyWholeTenths)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A tiny error is tolerated (0.30000001 is 3 tenths), but half a tenth is not (0.15 would be
    // 1.5). 1e-9 is close to a whole number of tenths, but that number is zero, and the smallest
    // step is 1. The largest is 100000 s, and 1e300, NaN and infinity must be refused rather than
    // forced into an int.
    const std::vector<std::pair<double, std::optional<int>>> cases {
        { 0.1, 1 }, { 0.5, 5 }, { 1.0, 10 }, { 2.5, 25 }, { 3.0, 30 }, { 100000.0, 1'000'000 }, { 0.30000001, 3 },
        { 0.05, std::nullopt }, { 0.15, std::nullopt }, { 0.25, std::nullopt }, { 0.0, std::nullopt },
        { -1.0, std::nullopt }, { 100000.1, std::nullopt }, { 1e300, std::nullopt }, { nan, std::nullopt },
        { inf, std::nullopt }, { 1e-9, std::nullopt },
    };
    for (const auto& [seconds, tenths] : cases)
        EXPECT_EQ (stepTenths (seconds), tenths) << seconds;
}

TEST (CurveStep, ReadsTheStepTextInSeconds)
{
    // The whole text has to be a decimal number: leading blanks and one sign are accepted, while a
    // trailing blank, a decimal comma, hexadecimal or a second sign is not. "1e400" fails because
    // it is too large for a double.
    const std::vector<std::pair<std::string, std::optional<int>>> cases {
        { "1", 10 }, { "0.1", 1 }, { "  2.5", 25 }, { "1e0", 10 }, { "3E-1", 3 }, { "+0.5", 5 }, { ".5", 5 },
        { "", std::nullopt }, { " ", std::nullopt }, { "abc", std::nullopt }, { "1x", std::nullopt },
        { "1 ", std::nullopt }, { "0,5", std::nullopt }, { "+-1", std::nullopt }, { "0x1p0", std::nullopt },
        { "inf", std::nullopt }, { "1e400", std::nullopt },
    };
    for (const auto& [text, tenths] : cases)
    {
        std::ostringstream err;
        const auto options = parseCurveOptions ({ "--step", text, "a.wav" }, err);
        EXPECT_EQ (options.good, tenths.has_value()) << '"' << text << '"';
        if (tenths.has_value())
        {
            EXPECT_EQ (options.stepTenths, *tenths) << text;
        }
        else
        {
            // The message repeats the text as typed, blanks included, so an empty step leaves two
            // spaces in a row after the option name.
            EXPECT_EQ (err.str(), "--step " + text + ": give a multiple of 0.1 seconds\n");
        }
    }
}

TEST (CurveCommand, WrongArgumentsNameTheProblem)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases {
        { {}, "no file" },
        { { "a.wav", "b.wav" }, "one file at a time" },
        { { "--step", "0.25", "a.wav" }, "--step 0.25: give a multiple of 0.1 seconds" },
        { { "--step=0.25", "a.wav" }, "--step 0.25: give a multiple of 0.1 seconds" },
        { { "--step", "0", "a.wav" }, "--step 0: give a multiple of 0.1 seconds" },
        { { "--step", "abc", "a.wav" }, "--step abc: give a multiple of 0.1 seconds" },
        { { "--format", "JSON", "a.wav" }, "unknown format 'JSON': csv or json" },
        // The format is judged before the missing file.
        { { "--format", "x" }, "unknown format 'x': csv or json" },
        { { "--step" }, "--step needs a value: SECONDS" },
    };
    CurveTool tool;
    // Wrong usage exits with 2 and leaves standard output empty, so a caller that redirects the
    // output gets no partial curve. Both spellings, "--step 0.25" and "--step=0.25", must end in
    // the same message.
    for (const auto& [arguments, message] : cases)
    {
        const auto result = tool.run (arguments);
        EXPECT_EQ (result.code, 2) << message;
        EXPECT_EQ (result.out, "");
        EXPECT_EQ (result.err, "brimvale-cli curve: " + message + "\n" + curveUsage);
    }

    // Its own reading of the words answers too when they come straight to it.
    std::ostringstream err;
    EXPECT_FALSE (parseCurveOptions ({ "a.wav", "--format" }, err).good);
    EXPECT_FALSE (parseCurveOptions ({ "-q", "a.wav" }, err).good);
    // Both failed calls wrote to the same stream, a line each. Called directly, the parser says
    // just "needs a value", whereas through the tool the message also names the value, as in
    // "--step needs a value: SECONDS".
    EXPECT_EQ (err.str(), "--format needs a value\nunknown option -q\n");
    const auto options = parseCurveOptions ({ "--format=json", "--step=1", "-" }, err);
    EXPECT_TRUE (options.good);
    EXPECT_EQ (options.format, "json");
    EXPECT_EQ (options.stepTenths, 10);
    EXPECT_EQ (options.file, "-");
}

TEST (LoudnessCurve, PointsAtTheEndOfEachStep)
{
    const auto measured = seriesOf (ramp (100), ramp (100));
    // Steps are in blocks of 100 ms and the series has 100 of them. Step 30 gives points after
    // blocks 30, 60 and 90, and the last 10 blocks give none as they fill no step. Step 100 just
    // fits and 101 does not. Zero and negative steps give no points instead of dividing by zero or
    // looping for ever.
    const std::vector<std::pair<int, std::vector<double>>> cases {
        // --step 3: a point at 3, 6 and 9 s of a 10 s file.
        { 30, { 3.0, 6.0, 9.0 } },
        { 10, { 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0 } },
        { 3, {} },
        { 100, { 10.0 } },
        { 101, {} },
        { 0, {} },
        { -5, {} },
    };
    for (const auto& [step, seconds] : cases)
    {
        const auto curve = buildCurve (measured, step);
        EXPECT_EQ (curve.file, "series.wav");
        EXPECT_DOUBLE_EQ (curve.stepSeconds, step * 0.1);
        // The empty list in the table is a placeholder for this case: 100 blocks hold 33 whole
        // steps of 3, and the last ends at block 99, which is 9.9 s.
        if (step == 3)
        {
            EXPECT_EQ (curve.points.size(), 33u);
            EXPECT_DOUBLE_EQ (curve.points.back().seconds, 9.9);
            continue;
        }
        ASSERT_EQ (curve.points.size(), seconds.size()) << step;
        for (std::size_t i = 0; i < seconds.size(); ++i)
            EXPECT_NEAR (curve.points[i].seconds, seconds[i], 1e-9) << step;
    }
}

TEST (LoudnessCurve, ValuesOnlyOnceTheirWindowIsFullAndNotSilent)
{
    // The momentary series is five blocks shorter. The curve still has 40 points, and the last
    // five have no momentary value.
    auto shortTerm = ramp (40);
    auto momentary = ramp (35);
    // -120.0 itself already counts as silent, while -119.99 is still shown. NaN and minus infinity
    // are left out as well.
    shortTerm[32] = -120.0f;
    shortTerm[33] = -119.99f;
    shortTerm[34] = std::numeric_limits<float>::quiet_NaN();
    momentary[5] = -std::numeric_limits<float>::infinity();
    const auto curve = buildCurve (seriesOf (shortTerm, momentary), 1);
    ASSERT_EQ (curve.points.size(), 40u);

    for (std::size_t i = 0; i < 40; ++i)
    {
        const auto& point = curve.points[i];
        EXPECT_NEAR (point.seconds, 0.1 * static_cast<double> (i + 1), 1e-12);
        // Block i ends at (i + 1) x 100 ms, so the 3 s short-term window is first full at i = 29
        // and the 400 ms momentary window at i = 3.
        const bool shortTermShown = i >= 29 && i != 32 && i != 34;
        const bool momentaryShown = i >= 3 && i != 5 && i < 35;
        EXPECT_EQ (point.shortTerm.has_value(), shortTermShown) << i;
        EXPECT_EQ (point.momentary.has_value(), momentaryShown) << i;
        if (shortTermShown)
        {
            // Exact, since a float widens to double without loss.
            EXPECT_DOUBLE_EQ (*point.shortTerm, static_cast<double> (shortTerm[i]));
        }
    }
}

TEST (CurveWriter, CsvAndJsonOfTheSameCurve)
{
    LoudnessCurve curve;
    curve.file = "mix \"final\"\\1.wav";
    curve.stepSeconds = 0.1;
    // Times are written with one decimal and levels with two: 3.0000000000000004 becomes 3.0,
    // -23.414 becomes -23.41 and -19.875 becomes -19.88. The first point has no short-term value,
    // to show the gap in both formats.
    curve.points = { { 2.9, std::nullopt, -23.414 }, { 3.0000000000000004, -20.07, -19.875 } };

    const auto csv = makeCurveWriter ("csv");
    const auto json = makeCurveWriter ("json");
    ASSERT_NE (csv, nullptr);
    ASSERT_NE (json, nullptr);
    EXPECT_EQ (written (*csv, curve), "time_s,short_term_lufs,momentary_lufs\n2.9,,-23.41\n3.0,-20.07,-19.88\n");
    EXPECT_EQ (written (*json, curve), "{\"file\":\"mix \\\"final\\\"\\\\1.wav\",\"step_seconds\":0.1,\"time_s\":[2.9,3.0],"
                                       "\"short_term_lufs\":[null,-20.07],\"momentary_lufs\":[-23.41,-19.88]}\n");

    // A curve without points is still valid output: CSV keeps its header and JSON its three lists,
    // empty.
    const LoudnessCurve empty { "a.wav", 10.0, {} };
    EXPECT_EQ (written (*csv, empty), "time_s,short_term_lufs,momentary_lufs\n");
    EXPECT_EQ (written (*json, empty), "{\"file\":\"a.wav\",\"step_seconds\":10.0,\"time_s\":[],\"short_term_lufs\":[],\"momentary_lufs\":[]}\n");

    // Format names are matched with their case, and an unknown one gives a null writer rather than
    // a default.
    for (const char* other : { "CSV", "Json", "", "table" })
        EXPECT_EQ (makeCurveWriter (other), nullptr) << other;

    // A stream imbued with a comma-decimal locale changes nothing.
    struct CommaDecimals final : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // Groups of one digit, so a writer that used the stream's locale would turn -23.41 into
        // "-2.3,41" and the comparison below would fail.
        std::string do_grouping() const override { return "\1"; }
    };
    for (const auto* writer : { csv.get(), json.get() })
    {
        std::ostringstream localised;
        // The locale takes ownership of the facet and deletes it, so the bare new needs no
        // matching delete.
        localised.imbue (std::locale (std::locale::classic(), new CommaDecimals()));
        writer->write (localised, curve);
        EXPECT_EQ (localised.str(), written (*writer, curve));
    }
}

TEST (CurveWriter, JsonQuoteEscapesAndKeepsTextValid)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "", "\"\"" },
        { "song.wav", "\"song.wav\"" },
        { "a\"b\\c", "\"a\\\"b\\\\c\"" },
        { "line\nnext\ttab", "\"line\\u000anext\\u0009tab\"" },
        { std::string ("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\"" },
        { std::string ("nul\0!", 5), "\"nul\\u0000!\"" },
        { "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5", "\"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5\"" },
        // Bytes that are no UTF-8 become U+FFFD, one for each byte that starts no sequence.
        { "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\"" },
        { "cut\xC3", "\"cut\xEF\xBF\xBD\"" },
        { "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        { "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        { "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" },
    };
    for (const auto& [text, literal] : cases)
        EXPECT_EQ (jsonQuote (text), literal) << text;
}

TEST (CurveCommand, CsvOfASteadyTone)
{
    CurveTool tool;
    // A 1 kHz sine at -20 dBFS on both channels reads -20 LUFS (BS.1770's 1 kHz calibration).
    const auto path = tool.wav ("tone.wav", testsignals::sine (48000.0, 2, 5.0, 1000.0, -20.0));
    const auto result = tool.run ({ path });
    ASSERT_EQ (result.code, 0) << result.err;
    EXPECT_EQ (result.err, "");

    const auto lines = linesOf (result.out);
    // 5 s at the default step of 0.1 s make 50 rows, plus the header.
    ASSERT_EQ (lines.size(), 51u);
    EXPECT_EQ (lines[0], "time_s,short_term_lufs,momentary_lufs");
    EXPECT_EQ (lines[1], "0.1,,");
    EXPECT_EQ (lines[3], "0.3,,");
    EXPECT_EQ (lines[50].substr (0, 4), "5.0,");
    for (std::size_t n = 1; n < lines.size(); ++n)
    {
        const auto& line = lines[n];
        const auto first = line.find (',');
        const auto second = line.find (',', first + 1);
        // Must stop here if a comma is missing, since the substrings below are cut at both
        // positions.
        ASSERT_NE (second, std::string::npos) << line;
        EXPECT_EQ (line.substr (0, first), vantrel::session::formatFixed (0.1 * static_cast<double> (n), 1));
        const auto shortTerm = line.substr (first + 1, second - first - 1);
        const auto momentary = line.substr (second + 1);
        // Row n ends at n x 0.1 s, so short-term values start in row 30 (3.0 s) and momentary ones
        // in row 4 (0.4 s).
        EXPECT_EQ (shortTerm.empty(), n < 30) << line;
        EXPECT_EQ (momentary.empty(), n < 4) << line;
        // std::stod throws on an empty text, so the gaps have to be skipped.
        if (! shortTerm.empty())
        {
            EXPECT_NEAR (std::stod (shortTerm), -20.0, 0.1) << line;
        }
        if (! momentary.empty())
        {
            EXPECT_NEAR (std::stod (momentary), -20.0, 0.1) << line;
        }
    }
}

TEST (CurveCommand, JsonShowsSilenceAsNull)
{
    CurveTool tool;
    const auto tone = testsignals::sine (48000.0, 2, 3.0, 1000.0, -20.0);
    // 48000 zero samples are one second, which makes the file 4 s long with silence from 3 s on.
    const auto silence = testsignals::Channels (2, std::vector<float> (48000, 0.0f));
    const auto path = tool.wav ("tone then silence.wav", testsignals::join (tone, silence));

    const auto result = tool.run ({ "--format", "json", "--step", "1", path });
    ASSERT_EQ (result.code, 0) << result.err;
    const auto& json = result.out;
    // rfind from position 0 can match only at the start, so this is a prefix test. The path goes
    // through jsonQuote because it may contain backslashes.
    EXPECT_EQ (json.rfind ("{\"file\":" + jsonQuote (path) + ",\"step_seconds\":1.0,\"time_s\":[1.0,2.0,3.0,4.0],", 0), 0u) << json;
    EXPECT_TRUE (json.ends_with ("]}\n")) << json;
    EXPECT_EQ (std::count (json.begin(), json.end(), '\n'), 1);

    const auto shortTerm = jsonList (json, "short_term_lufs");
    const auto momentary = jsonList (json, "momentary_lufs");
    ASSERT_EQ (shortTerm.size(), 4u) << json;
    ASSERT_EQ (momentary.size(), 4u) << json;
    EXPECT_EQ (shortTerm[0], "null");
    EXPECT_EQ (shortTerm[1], "null");
    // The 3 s before 4 s still hold two seconds of tone; the 400 ms before it are silent.
    EXPECT_NEAR (std::stod (shortTerm[2]), -20.0, 0.1);
    // Two of the three seconds carry the tone, so the mean power falls to 2/3: -20 - 1.76 gives
    // about -21.76 LUFS.
    EXPECT_NEAR (std::stod (shortTerm[3]), -20.0 + 10.0 * std::log10 (2.0 / 3.0), 0.1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (std::stod (momentary[static_cast<size_t> (i)]), -20.0, 0.1);
    EXPECT_EQ (momentary[3], "null");
}

TEST (CurveCommand, StepLongerThanTheFileGivesTheHeaderAlone)
{
    CurveTool tool;
    const auto path = tool.wav ("short.wav", testsignals::sine (48000.0, 2, 2.0, 1000.0, -20.0));
    // The file is 20 blocks long and the step 100, so no step is ever completed; that is a success
    // with exit code 0, not an error.
    const auto csv = tool.run ({ "--step", "10", path });
    EXPECT_EQ (csv.code, 0);
    EXPECT_EQ (csv.out, "time_s,short_term_lufs,momentary_lufs\n");

    // Shorter than 3 s: the short-term window is never full.
    const auto lines = linesOf (tool.run ({ path }).out);
    ASSERT_EQ (lines.size(), 21u);
    for (std::size_t n = 1; n < lines.size(); ++n)
        EXPECT_NE (lines[n].find (",,"), std::string::npos) << lines[n];
}

TEST (CurveCommand, MissingFileIsExitOne)
{
    CurveTool tool;
    // The name is only formed and no file is written to it. Unlike wrong arguments, which exit
    // with 2, this exits with 1 and prints no usage text after the message.
    const auto path = tool.folder.file ("gone.wav");
    const auto result = tool.run ({ path });
    EXPECT_EQ (result.code, 1);
    EXPECT_EQ (result.out, "");
    EXPECT_EQ (result.err, "brimvale-cli curve: " + path + ": no such file\n");
}
