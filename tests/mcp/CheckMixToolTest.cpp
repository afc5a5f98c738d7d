/*
 * Exercises the check_mix tool from the arguments of a call to the text and JSON it answers. The
 * first group puts a fake checker behind the tool; it returns a made mix and records the path and
 * stop flag it was handed, so a test can hold what went in against what came out. The second group
 * builds the tool with its default checker and gives it audio files written to a temporary folder.
 * Much of the structured data is compared as one JSON line or as a list of keys, so key order
 * counts there too.
 */
#include "cli/CheckReport.h"
#include "mcp/CheckMixTool.h"
#include "mcp/JsonLine.h"
#include "RecordingContext.h"
#include "TestSignals.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

using namespace tamblet;
using namespace tamblet::mcp;
using cli::check::CheckedFinding;
using cli::check::CheckedMix;
using vantrel::session::FindingState;

namespace
{
// Builds a finding that was detected. Name and words derive from the kind, so "clipping" gives
// "the clipping" and "clipping was found."; confidence and handler are the same for all of these.
// Places left out stay empty, which the tool writes as [] instead of dropping the key.
CheckedFinding found (const char* kind, const char* style, double severity, std::vector<cli::check::FindingNumber> numbers = {},
                      std::vector<double> places = {})
{
    CheckedFinding f;
    f.kind = kind;
    f.name = std::string ("the ") + kind;
    f.state = FindingState::found;
    f.style = style;
    f.words = std::string (kind) + " was found.";
    f.severity = severity;
    f.confidence = 0.75;
    f.handledBy = "person";
    f.numbers = std::move (numbers);
    f.places = std::move (places);
    return f;
}

// Builds a finding that was looked for without being detected. Only notGraded gets a reason and
// words, as the answer's not_measured entries carry both; an absent one is answered by kind and
// name alone.
CheckedFinding notThere (const char* kind, FindingState state)
{
    CheckedFinding f;
    f.kind = kind;
    f.name = std::string ("the ") + kind;
    f.state = state;
    f.style = "note";
    if (state == FindingState::notGraded)
    {
        f.reason = "too short";
        f.words = std::string (kind) + ": not measured.";
    }
    return f;
}

/** A mix with findings of every style out of report order, as the engine gives them. */
CheckedMix checkedMix (const std::string& path)
{
    CheckedMix mix;
    mix.file = path;
    // The numbers agree with one another: PLR is true peak less integrated loudness, -1.0 -
    // (-20.0) = 19.0 dB. LRA is left unset, which gives the tests a reading that prints as a dash
    // and becomes null.
    LoudnessReport loudness;
    loudness.integratedLufs = -20.0;
    loudness.truePeakDbtp = -1.0;
    loudness.plrDb = 19.0;
    mix.loudness = loudness;
    // Style decides the report order before severity does: bitsUnused (error, 0.8) and dcOffset
    // (error, 0.6) lead, then sibilance (warning, 0.9) and clipping (warning, 0.4), then the note,
    // and the reading last although its severity is 0.9. A changed style or severity here can
    // change the order the tests expect.
    mix.findings = {
        found ("clipping", "warning", 0.4, { { "clipped runs", "", 3.0 } }, { 75.4, 0.4 }),
        notThere ("dualMono", FindingState::absent),
        found ("tooQuiet", "note", 0.5),
        found ("dcOffset", "error", 0.6, { { "largest offset", "of full scale", 0.15 }, { "left", "of full scale", 0.02 }, { "right", "of full scale", -0.15 } }),
        notThere ("hum", FindingState::notGraded),
        found ("loudestLowNote", "reading", 0.9),
        found ("sibilance", "warning", 0.9),
        found ("bitsUnused", "error", 0.8),
        notThere ("polarity", FindingState::absent),
    };
    return mix;
}

/** A checker that answers a made mix and drives the progress as it is told, keeping what it saw. */
struct FakeChecker
{
    CheckedMix answer;
    std::vector<double> fractions { 0.25, 0.5, 0.75 };
    std::function<void (int)> beforeReport;   // called with the report's index
    // Stays empty until the checker runs, which lets a test prove that a refused call never
    // reached it.
    std::string path;
    std::vector<bool> stopAfterReport;

    // The returned function keeps a pointer to this object, so the fake must stay in place for as
    // long as a tool may call it. What a test sets later in answer or beforeReport is seen by the
    // next call.
    CheckMixTool::Checker checker()
    {
        return [this] (const std::string& p, const std::atomic<bool>& stop, const std::function<void (double)>& progress)
        {
            path = p;
            for (std::size_t i = 0; i < fractions.size(); ++i)
            {
                if (beforeReport)
                    beforeReport (static_cast<int> (i));
                // Progress comes before the flag is read: a cancel that the tool notices while
                // handling this report then stops the run at the same report, not one later.
                progress (fractions[i]);
                stopAfterReport.push_back (stop.load());
                if (stop.load())
                {
                    CheckedMix stopped;
                    stopped.file = p;
                    stopped.failure = "cancelled";
                    return stopped;
                }
            }
            return answer;
        };
    }
};

struct CheckMixCall : ::testing::Test
{
    FakeChecker fake;
    // Members are built in order of declaration, so fake has to stand above tool; it is also
    // destroyed after it.
    CheckMixTool tool { fake.checker() };
    test::RecordingContext context;

    ToolResult callWith (const std::string& path) { return tool.call (jsonObject ({ { "path", path } }), context); }
};
} // namespace

TEST_F (CheckMixCall, DescribesItself)
{
    EXPECT_EQ (tool.name(), "check_mix");
    EXPECT_EQ (tool.title(), "Check a mix");
    EXPECT_EQ (jsonLine (tool.inputSchema()),
               R"({"type":"object","properties":{"path":{"type":"string","description":"absolute path of the audio file; ~ is the home folder"}},)"
               R"("required":["path"],"additionalProperties":false})");
    EXPECT_EQ (jsonLine (tool.annotations()),
               R"({"title":"Check a mix","readOnlyHint":true,"destructiveHint":false,"idempotentHint":true,"openWorldHint":false})");
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves the rest of the description free.
    EXPECT_EQ (tool.description().rfind ("Checks an audio file on this computer for what is wrong with the mix before mastering", 0), 0u);

    const Json schema = tool.outputSchema();
    EXPECT_EQ (jsonLine (schema["required"]), R"(["file","found","not_measured","not_found"])");
    std::string keys;
    for (const auto& [key, value] : schema["properties"].members())
        keys += key + " ";
    // The schema lists loudness before found, while an answer puts it after not_found, so the two
    // orders are checked separately. The made mix gives no source_damaged.
    EXPECT_EQ (keys, "file loudness readings unmastered unmastered_hint source_damaged found not_measured not_found ");
    EXPECT_EQ (jsonLine (schema["properties"]["readings"]),
               R"({"type":"object","properties":{"integrated_lufs":{"type":["number","null"]},"true_peak_dbtp":{"type":["number","null"]},)"
               R"("lra_lu":{"type":["number","null"]},"plr_db":{"type":["number","null"]}},"required":["integrated_lufs","true_peak_dbtp"]})");
    EXPECT_EQ (jsonLine (schema["properties"]["not_found"]),
               R"({"type":"array","items":{"type":"object","properties":{"kind":{"type":"string"},"name":{"type":"string"}},"required":["kind","name"]}})");
    const Json& finding = schema["properties"]["found"]["items"];
    EXPECT_EQ (jsonLine (finding["required"]), R"(["kind","name","words","style","severity","confidence","numbers","places"])");
    EXPECT_EQ (jsonLine (finding["properties"]["numbers"]),
               R"({"type":"array","items":{"type":"object","properties":{"name":{"type":"string"},"value":{"type":"number"},)"
               R"("unit":{"type":"string"}},"required":["name","value","unit"]}})");
    EXPECT_EQ (jsonLine (finding["properties"]["severity"]),
               R"({"type":"number","description":"0..1, how much it matters for the master"})");
}

TEST_F (CheckMixCall, AnswersTheReportAndEveryFinding)
{
    fake.answer = checkedMix ("/music/mix.wav");
    const ToolResult result = callWith ("/music/mix.wav");
    ASSERT_FALSE (result.isError) << result.text;
    EXPECT_EQ (fake.path, "/music/mix.wav");

    // The expected text is what the check command's printer writes for the same mix, less its last
    // line break, so tool and command cannot drift apart in wording.
    std::ostringstream report;
    cli::check::printCheckedMix (report, fake.answer);
    std::string expected = report.str();
    ASSERT_EQ (expected.back(), '\n');
    expected.pop_back();
    EXPECT_EQ (result.text, expected);

    const Json& s = result.structured;
    std::string keys;
    for (const auto& [key, value] : s.members())
        keys += key + " ";
    EXPECT_EQ (keys, "file found not_measured not_found loudness readings unmastered unmastered_hint ");
    EXPECT_EQ (s["file"].asString(), "/music/mix.wav");

    std::string order;
    for (const Json& f : s["found"].items())
        order += f["kind"].asString() + " ";
    EXPECT_EQ (order, "bitsUnused dcOffset sibilance clipping tooQuiet loudestLowNote ");
    EXPECT_EQ (jsonLine (s["found"][std::size_t { 1 }]),
               R"({"kind":"dcOffset","name":"the dcOffset","words":"dcOffset was found.","style":"error","severity":0.6,)"
               R"("confidence":0.75,"handled_by":"person","handled":false,"numbers":[{"name":"largest offset","value":0.15,)"
               R"("unit":"of full scale"},{"name":"left","value":0.02,"unit":"of full scale"},{"name":"right","value":-0.15,)"
               R"("unit":"of full scale"}],"places":[],"places_seconds":[]})");
    // Both lists keep the order given, later time first. 75.4 s is 1 min 15.4 s and shows as 1:15,
    // 0.4 s as 0:00; places_seconds keeps the tenths.
    const Json& clipping = s["found"][std::size_t { 3 }];
    EXPECT_EQ (jsonLine (clipping["places"]), R"(["1:15","0:00"])");
    EXPECT_EQ (jsonLine (clipping["places_seconds"]), "[75.4,0.4]");

    EXPECT_EQ (jsonLine (s["not_measured"]), R"([{"kind":"hum","name":"the hum","reason":"too short","words":"hum: not measured."}])");
    EXPECT_EQ (jsonLine (s["not_found"]), R"([{"kind":"dualMono","name":"the dualMono"},{"kind":"polarity","name":"the polarity"}])");

    // The escaped bytes are the UTF-8 form of an em dash, which stands for the unset LRA in the
    // text; the same value is null in readings.
    EXPECT_EQ (s["loudness"].asString(), "-20.0 LUFS, true peak -1.0 dBTP, LRA \xe2\x80\x94, PLR 19.0 dB");
    EXPECT_NE (result.text.find (s["loudness"].asString()), std::string::npos);
    EXPECT_EQ (jsonLine (s["readings"]), R"({"integrated_lufs":-20.0,"true_peak_dbtp":-1.0,"lra_lu":null,"plr_db":19.0})");
    EXPECT_EQ (s["unmastered"].asString(), "quiet");
    EXPECT_EQ (s["unmastered_hint"].asString().rfind ("Looks like an unmastered mix", 0), 0u) << s["unmastered_hint"].asString();
}

TEST_F (CheckMixCall, LeavesTheLoudnessOutWhenItWasNotMeasured)
{
    fake.answer = checkedMix ("/music/mix.wav");
    // The findings stay, tooQuiet among them, yet unmastered and its hint go along with loudness
    // and readings: those two need the measured loudness, whatever the findings say.
    fake.answer.loudness.reset();
    const ToolResult result = callWith ("/music/mix.wav");
    ASSERT_FALSE (result.isError);
    std::string keys;
    for (const auto& [key, value] : result.structured.members())
        keys += key + " ";
    EXPECT_EQ (keys, "file found not_measured not_found ");
}

TEST_F (CheckMixCall, RefusesWhatIsNoPathOfAnAudioFile)
{
    const std::string givePath = R"(give path, an absolute path of an audio file, e.g. {"path": "/Users/me/Music/mix.wav"})";
    // Void arguments, an object without path, an empty path and a number share one answer; a
    // relative path is told apart with a text of its own.
    struct Case { Json arguments; std::string text; };
    const Case cases[] = {
        { Json(), givePath },
        { jsonObject ({}), givePath },
        { jsonObject ({ { "path", "" } }), givePath },
        { jsonObject ({ { "path", 3 } }), givePath },
        { jsonObject ({ { "path", "mix.wav" } }), "path: not an absolute path (this program cannot know which folder you mean)" },
    };
    for (const Case& c : cases)
    {
        const ToolResult result = tool.call (c.arguments, context);
        EXPECT_TRUE (result.isError) << jsonLine (c.arguments);
        EXPECT_EQ (result.text, c.text);
        EXPECT_TRUE (result.structured.isVoid());
    }
    // An empty path and no reports show that the arguments are refused before the checker starts
    // and before any progress is sent. This has to come before the call below, which reaches the
    // checker.
    EXPECT_TRUE (fake.path.empty());
    EXPECT_TRUE (context.reports.empty());

    const std::string home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();
    fake.answer = checkedMix (home + "/mix.wav");
    EXPECT_FALSE (callWith ("~/mix.wav").isError);
    EXPECT_EQ (fake.path, home + "/mix.wav");
}

TEST_F (CheckMixCall, AFailedCheckIsItsReport)
{
    // The fake still makes its three reports and then returns this failure. The tool answers with
    // the file, a line giving the reason, and no structured part.
    fake.answer.file = "/music/notes.txt";
    fake.answer.failure = "cannot read /music/notes.txt";
    const ToolResult result = callWith ("/music/notes.txt");
    EXPECT_TRUE (result.isError);
    EXPECT_EQ (result.text, "/music/notes.txt\n  Failed          cannot read /music/notes.txt");
    EXPECT_TRUE (result.structured.isVoid());
}

TEST_F (CheckMixCall, ACancelReachesTheCheckerAtItsNextReport)
{
    fake.answer = checkedMix ("/music/mix.wav");

    // A cancel handed to the tool before the second report stops the checker there.
    fake.beforeReport = [this] (int index)
    {
        // Index 1 is the second report. The run therefore reads false at 0.25 and true at 0.5, and
        // does not get to 0.75.
        if (index == 1)
            tool.cancel();
    };
    const ToolResult stopped = callWith ("/music/mix.wav");
    EXPECT_TRUE (stopped.isError);
    EXPECT_EQ (stopped.text, "/music/mix.wav\n  Failed          cancelled");
    EXPECT_EQ (fake.stopAfterReport, (std::vector<bool> { false, true }));

    // The next call clears the tool's flag and runs through; its reports come within a second,
    // so only the first is sent.
    fake.beforeReport = nullptr;
    fake.stopAfterReport.clear();
    context.reports.clear();
    EXPECT_FALSE (callWith ("/music/mix.wav").isError);
    EXPECT_EQ (fake.stopAfterReport, (std::vector<bool> { false, false, false }));
    ASSERT_EQ (context.reports.size(), 1u);
    EXPECT_EQ (context.reports[0].message, "Checking the mix");
    // Done is 0 out of 1000, where the checker's first fraction, 0.25, would be 250: the report
    // that got through marks the start of the call.
    EXPECT_EQ (context.reports[0].done, 0);
    EXPECT_EQ (context.reports[0].total, 1000);

    // A call cancelled before the checker's first report stops at that report.
    fake.stopAfterReport.clear();
    // This cancel comes from the context and not from tool.cancel(), so clearing the tool's flag
    // at the start of a call does not lose it.
    context.isCancelled = true;
    EXPECT_TRUE (callWith ("/music/mix.wav").isError);
    EXPECT_EQ (fake.stopAfterReport, std::vector<bool> { true });
}

TEST (CheckMixTool, ChecksAFileAsTheCheckCommandDoes)
{
    testsignals::TempFolder folder;
    const auto path = folder.file ("offset.wav");
    // 5 s of 1000 Hz is 5000 whole cycles, so the sine averages zero and the offsets added below
    // are the whole mean of each channel.
    auto channels = testsignals::sine (48000.0, 2, 5.0, 1000.0, -12.0);
    // The channels get offsets of different size and sign. The finding then has to give left as
    // 0.02, right as -0.15, and the largest by magnitude, 0.15 without the sign.
    for (float& v : channels[0])
        v += 0.02f;
    for (float& v : channels[1])
        v -= 0.15f;
    juce::WavAudioFormat wav;
    ASSERT_TRUE (testsignals::writeWithJuce (wav, path, 48000.0, channels, 24));

    // Built without a checker, the tool uses its own, so the file is really read and measured.
    CheckMixTool tool;
    test::RecordingContext context;
    const ToolResult result = tool.call (jsonObject ({ { "path", path } }), context);
    ASSERT_FALSE (result.isError) << result.text;
    const Json& first = result.structured["found"][std::size_t { 0 }];
    EXPECT_EQ (first["kind"].asString(), "dcOffset");
    EXPECT_EQ (first["style"].asString(), "error");
    const Json& numbers = first["numbers"];
    ASSERT_EQ (numbers.size(), 3u) << jsonLine (first);
    const char* names[] = { "largest offset", "left", "right" };
    const double values[] = { 0.15, 0.02, -0.15 };
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (numbers[i]["name"].asString(), names[i]);
        EXPECT_NEAR (numbers[i]["value"].asDouble(), values[i], 0.0005);
        EXPECT_EQ (numbers[i]["unit"].asString(), "of full scale");
    }
    EXPECT_EQ (result.text.rfind (path + "\n  Loudness        " + result.structured["loudness"].asString() + "\n", 0), 0u) << result.text;
    // A loaded machine may take over a second and add a paced report after the first.
    ASSERT_GE (context.reports.size(), 1u);
    EXPECT_EQ (context.reports[0].message, "Checking the mix");
}

TEST (CheckMixTool, SaysThatASourceHoldingLessThanItsHeaderPromisesIsDamaged)
{
    // The header promises 4 s; the file holds 2 s, its samples being its last chunk.
    testsignals::TempFolder folder;
    const auto path = folder.file ("cut.wav");
    testsignals::writePcmWav (path, 48000, testsignals::sine (48000.0, 2, 4.0, 440.0, -18.0));
    // Takes 2 s off the end: 2 * 48000 frames of 4 bytes, a frame being two channels of 16-bit
    // samples, 384000 bytes in all. The header at the front is not rewritten and still gives the
    // full length.
    std::filesystem::resize_file (path, std::filesystem::file_size (path) - 2 * 48000 * 4);

    CheckMixTool tool;
    test::RecordingContext context;
    const ToolResult result = tool.call (jsonObject ({ { "path", path } }), context);
    const std::string text = "the source is damaged: 2.0 s read of the 4.0 s its header promises";
    EXPECT_EQ (result.structured["source_damaged"].asString(), text) << jsonLine (result.structured);
    EXPECT_NE (result.text.find ("\n  Source          " + text + "\n"), std::string::npos) << result.text;
}

// A file the mastering session refuses is an error with the session's reason; one too short to
// be measured is checked, with its findings.
TEST (CheckMixTool, SaysTheRefusalsReasonAndFindsAShortFile)
{
    testsignals::TempFolder folder;
    testsignals::Channels notANumber = testsignals::sine (48000.0, 2, 3.0, 440.0, -12.0);
    notANumber[0][1000] = std::nanf ("");
    testsignals::writeFloatWav (folder.file ("nan.wav"), 48000, notANumber);
    testsignals::writeRawWav (folder.file ("many.wav"), 48000, 255, 4800);
    testsignals::writePcmWav (folder.file ("tenth.wav"), 48000, testsignals::sine (48000.0, 2, 0.1, 440.0, -12.0));
    // A single sample in each of two channels lasts 1/48000 s, which the message shows as 0.0; the
    // file is still checked, not refused.
    testsignals::writePcmWav (folder.file ("one.wav"), 48000, testsignals::Channels (2, std::vector<float> (1, 0.25f)));

    const struct
    {
        std::string file;
        bool isError;
        std::string said;
    } cases[] = {
        { "nan.wav", true, "  Failed          Audio: not a number — only a finite value is taken." },
        { "many.wav", true, "  Failed          The engine takes audio in one or two channels; this file has another number of them." },
        { "tenth.wav", false, "The recording is short (0.1\u00a0s)" },
        { "one.wav", false, "The recording is short (0.0\u00a0s)" },
    };
    for (const auto& c : cases)
    {
        CheckMixTool tool;
        test::RecordingContext context;
        const ToolResult result = tool.call (jsonObject ({ { "path", folder.file (c.file) } }), context);
        EXPECT_EQ (result.isError, c.isError) << result.text;
        EXPECT_NE (result.text.find (c.said), std::string::npos) << result.text;
        // A refused file has no findings to search; the short ones must also hold the tooShort
        // finding itself, not just its wording.
        if (c.isError)
            continue;
        bool tooShort = false;
        for (const Json& finding : result.structured["found"].items())
            tooShort = tooShort || finding["kind"].asString() == "tooShort";
        EXPECT_TRUE (tooShort) << jsonLine (result.structured);
    }
}
