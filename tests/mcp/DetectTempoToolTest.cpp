/*
 * Runs the detect_tempo tool on recordings written to a temporary folder and holds its text
 * against what the tempo command prints for the same file, both reading through one source
 * factory. The structured answer is checked for its keys, its values and the nulls that go with an
 * undetermined tempo. Refused paths and unreadable files must come back as errors with no
 * structured part, and cancelling is tried both through the context and through the tool itself.
 * Two helper classes let a test cancel from inside a call and change the format notes under a
 * living tool.
 */
#include "cli/TempoCommand.h"
#include "core/measure/JuceSourceFactory.h"
#include "mcp/DetectTempoTool.h"
#include "mcp/JsonLine.h"
#include "RecordingContext.h"
#include "TestSignals.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace tamblet;
using namespace tamblet::mcp;

namespace
{
/** A context whose first question about cancelling hands the tool a cancel, as the reading thread
    does while the call runs; it never says cancelled itself. */
class CancelsTool final : public CallContext
{
public:
    // Keeps a reference, so the tool must outlive this context.
    explicit CancelsTool (Tool& t) : tool (t) {}
    void progress (int, int, const std::string& message) override { messages.push_back (message); }
    // Saying no while cancelling the tool leaves the tool's own flag as the one way this context
    // can stop a call. The member sent lets the cancel through once, and is mutable because this
    // method is const.
    bool cancelled() const override
    {
        if (! sent)
            tool.cancel();
        sent = true;
        return false;
    }

    std::vector<std::string> messages;

private:
    Tool& tool;
    mutable bool sent = false;
};

/** A factory that opens nothing and whose format notes can be changed. */
class NotesFactory final : public SourceFactory
{
public:
    // An empty source is enough, as the test using this factory asks for the description and makes
    // no call.
    OpenedSource open (const std::string&) override { return {}; }
    std::string readableFormats() override { return "WAV"; }
    std::string formatNotes() override { return notes; }

    std::string notes = "WAV";
};

struct DetectTempoCall : ::testing::Test
{
    // Stands before tool, which is built from it, and serves commandText too, so tool and command
    // read files the same way.
    JuceSourceFactory factory;
    DetectTempoTool tool { factory };
    test::RecordingContext context;
    testsignals::TempFolder folder;

    std::string write (const std::string& name, const testsignals::Channels& channels, double rate = 44100.0)
    {
        juce::WavAudioFormat format;
        const auto path = folder.file (name);
        // An EXPECT, since GoogleTest's ASSERT macros need a function that returns void; after a
        // failed write the test goes on with a path that may hold no usable file.
        EXPECT_TRUE (testsignals::writeWithJuce (format, path, rate, channels, 16));
        return path;
    }

    ToolResult callWith (const std::string& path) { return tool.call (jsonObject ({ { "path", path } }), context); }

    /** What the "tempo" command prints for the file, less its final line break. */
    std::string commandText (const std::string& path)
    {
        // What the command writes to err is collected and dropped, so the comparison covers out
        // alone.
        cli::TempoCommand command (factory);
        std::ostringstream out, err;
        command.run ({ path }, out, err);
        std::string text = out.str();
        // back() needs a character to read, hence the test for an empty text first.
        if (! text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
};
} // namespace

TEST_F (DetectTempoCall, DescribesItself)
{
    EXPECT_EQ (tool.name(), "detect_tempo");
    EXPECT_EQ (tool.title(), "Detect tempo");
    EXPECT_EQ (jsonLine (tool.inputSchema()),
               R"({"type":"object","properties":{"path":{"type":"string","description":"absolute path of the audio file; ~ is the home folder"}},)"
               R"("required":["path"],"additionalProperties":false})");
    EXPECT_EQ (jsonLine (tool.annotations()),
               R"({"title":"Detect tempo","readOnlyHint":true,"destructiveHint":false,"idempotentHint":true,"openWorldHint":false})");
    const std::string description = tool.description();
    EXPECT_NE (description.find ("with Pellory mastering engine's tempo detector"), std::string::npos);
    // The expected formats are asked from the same factory, so the check still holds where other
    // formats can be read.
    EXPECT_NE (description.find ("Reads " + factory.formatNotes() + "; nothing is uploaded."), std::string::npos);

    const Json schema = tool.outputSchema();
    // bpm is required and may be null, so a caller finds the key even when no tempo was
    // determined.
    EXPECT_EQ (jsonLine (schema["required"]), R"(["file","determined","tempo","bpm","confidence","confidence_label","damaged"])");
    std::string keys;
    for (const auto& [key, value] : schema["properties"].members())
        keys += key + " ";
    EXPECT_EQ (keys, "file seconds determined tempo bpm confidence confidence_label alternatives_bpm beat_period_seconds "
                     "first_beat_seconds varies range_low_bpm range_high_bpm whole_track_bpm candidates damaged ");
    EXPECT_EQ (jsonLine (schema["properties"]["bpm"]), R"({"type":["number","null"],"description":"the tempo, 0.1 BPM"})");
    EXPECT_EQ (jsonLine (schema["properties"]["alternatives_bpm"]),
               R"({"type":"array","items":{"type":"number"},"description":"half and double time, within 60..180 BPM"})");
    EXPECT_EQ (jsonLine (schema["properties"]["candidates"]),
               R"({"type":"array","items":{"type":"object","properties":{"bpm":{"type":"number"},"score":{"type":"number"}},)"
               R"("required":["bpm","score"]}})");
    EXPECT_EQ (jsonLine (schema["properties"]["file"]), R"({"type":"string"})");
}

TEST (DetectTempoTool, SaysTheFormatsReadableNow)
{
    NotesFactory notes;
    DetectTempoTool tool (notes);
    EXPECT_NE (tool.description().find ("Reads WAV; nothing is uploaded."), std::string::npos);
    // The same tool is asked again after the change, so a description put together once in the
    // constructor would fail here.
    notes.notes = "WAV, FLAC and MP3 (on Linux)";
    EXPECT_NE (tool.description().find ("Reads WAV, FLAC and MP3 (on Linux); nothing is uploaded."), std::string::npos);
}

TEST_F (DetectTempoCall, FindsTheTempoOfAClickTrack)
{
    // At 120 BPM the beats lie 60 / 120 = 0.5 s apart, the period expected below.
    const std::string path = write ("clicks.wav", testsignals::clicks (44100.0, 2, 60.0, 120.0));
    const ToolResult result = callWith (path);
    ASSERT_FALSE (result.isError) << result.text;
    EXPECT_EQ (result.text, commandText (path));

    const Json& s = result.structured;
    std::string keys;
    for (const auto& [key, value] : s.members())
        keys += key + " ";
    EXPECT_EQ (keys, "file seconds determined tempo bpm confidence confidence_label alternatives_bpm beat_period_seconds "
                     "first_beat_seconds varies range_low_bpm range_high_bpm whole_track_bpm candidates damaged ");
    EXPECT_EQ (s["file"].asString(), path);
    EXPECT_NEAR (s["seconds"].asDouble(), 60.0, 0.01);
    EXPECT_TRUE (s["determined"].asBool());
    EXPECT_NEAR (s["bpm"].asDouble(), 120.0, 0.5);
    // The headline is built from the bpm found, so a reading of 119.9 would have to show as "119.9
    // BPM"; one fixed decimal keeps 120 from printing without its ".0".
    std::ostringstream headline;
    headline.setf (std::ios::fixed);
    headline.precision (1);
    headline << s["bpm"].asDouble() << " BPM";
    EXPECT_EQ (s["tempo"].asString(), headline.str());
    // Half of 120 is 60, which the range of 60..180 includes; double is 240 and falls outside.
    EXPECT_EQ (jsonLine (s["alternatives_bpm"]), "[60.0]");
    EXPECT_NEAR (s["beat_period_seconds"].asDouble(), 0.5, 0.005);
    EXPECT_TRUE (s["confidence"].isNumber());
    EXPECT_FALSE (s["candidates"].items().empty());
    for (const Json& candidate : s["candidates"].items())
        EXPECT_TRUE (candidate["bpm"].isNumber() && candidate["score"].isNumber()) << jsonLine (candidate);

    // The first report is the start; a detection slowed past a second by a loaded machine may add
    // paced reports after it.
    ASSERT_GE (context.reports.size(), 1u);
    EXPECT_EQ (context.reports[0].message, "Detecting the tempo");
    EXPECT_EQ (context.reports[0].done, 0);
    EXPECT_EQ (context.reports[0].total, 1000);
}

// A stream that breaks off is said as the tempo command says it, and the result is marked damaged.
TEST_F (DetectTempoCall, ABrokenStreamIsSaidAndMarkedDamaged)
{
    // Both files start out with the same clicks, so a difference in the answers comes from the cut
    // alone.
    const std::string whole = write ("whole.wav", testsignals::clicks (44100.0, 2, 20.0, 120.0));
    const std::string cut = write ("cut.wav", testsignals::clicks (44100.0, 2, 20.0, 120.0));
    // Halving the file takes samples off the end, while the header still announces 20 s. Some 10 s
    // remain, and the call still succeeds.
    std::filesystem::resize_file (cut, std::filesystem::file_size (cut) / 2);
    for (const auto& [path, broken] : { std::pair { whole, false }, std::pair { cut, true } })
    {
        const ToolResult result = callWith (path);
        ASSERT_FALSE (result.isError) << result.text;
        EXPECT_EQ (result.text, commandText (path));
        EXPECT_EQ (result.text.find ("the stream is broken") != std::string::npos, broken) << result.text;
        EXPECT_EQ (result.structured["damaged"].asBool(), broken) << path;
    }
}

TEST_F (DetectTempoCall, SilenceHasNoTempoAndNoError)
{
    // 441000 samples at 44100 Hz make 10 s in each channel.
    const std::string path = write ("silence.wav", testsignals::Channels (2, std::vector<float> (441000, 0.0f)));
    const ToolResult result = callWith (path);
    ASSERT_FALSE (result.isError) << result.text;
    EXPECT_EQ (result.text, commandText (path));
    const Json& s = result.structured;
    EXPECT_FALSE (s["determined"].asBool());
    EXPECT_EQ (s["tempo"].asString(), "no steady beat found");
    EXPECT_TRUE (s["bpm"].isNull());
    // Checked apart from isNull, since the key has to be present with a null and not be left out.
    EXPECT_TRUE (s.has ("range_low_bpm"));
    EXPECT_TRUE (s["range_low_bpm"].isNull());
    EXPECT_TRUE (s["range_high_bpm"].isNull());
}

TEST_F (DetectTempoCall, RefusesWhatIsNoPathOfAnAudioFile)
{
    const std::string givePath = R"(give path, an absolute path of an audio file, e.g. {"path": "/Users/me/Music/song.wav"})";
    // Only the name is made here and no file is written, so the path passes the argument checks
    // and fails when the file is looked for.
    const std::string missing = folder.file ("missing.wav");
    const std::string text = folder.file ("notes.txt");
    juce::File (text).replaceWithText ("not audio");
    struct Case { Json arguments; std::string text; };
    const Case cases[] = {
        { Json(), givePath },
        { jsonObject ({}), givePath },
        { jsonObject ({ { "path", "" } }), givePath },
        { jsonObject ({ { "path", 3 } }), givePath },
        { jsonObject ({ { "path", "song.wav" } }), "path: not an absolute path (this program cannot know which folder you mean)" },
        { jsonObject ({ { "path", missing } }), missing + "\n  Failed      no such file" },
    };
    for (const Case& c : cases)
    {
        const ToolResult result = tool.call (c.arguments, context);
        EXPECT_TRUE (result.isError) << jsonLine (c.arguments);
        EXPECT_EQ (result.text, c.text);
        EXPECT_TRUE (result.structured.isVoid());
    }

    const ToolResult notAudio = callWith (text);
    EXPECT_TRUE (notAudio.isError);
    // Only the start is compared, which leaves open what the text says inside the bracket.
    EXPECT_EQ (notAudio.text.rfind (text + "\n  Failed      not audio this build can read (", 0), 0u) << notAudio.text;
    EXPECT_TRUE (notAudio.structured.isVoid());
}

TEST_F (DetectTempoCall, ReadsAPathInTheHomeFolder)
{
    const std::string home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();
    // A file that does not exist serves here, because its error text shows the expanded path and
    // nothing has to be written to the home folder.
    const ToolResult result = callWith ("~/brimvale-no-such-song.wav");
    EXPECT_TRUE (result.isError);
    EXPECT_EQ (result.text, home + "/brimvale-no-such-song.wav\n  Failed      no such file");
}

TEST_F (DetectTempoCall, StopsWhenCancelled)
{
    const std::string path = write ("clicks.wav", testsignals::clicks (44100.0, 2, 20.0, 120.0));

    // Cancelled before the detector starts, which clears its flag: the first block's progress
    // sets it again.
    context.isCancelled = true;
    const ToolResult early = callWith (path);
    EXPECT_TRUE (early.isError);
    EXPECT_EQ (early.text, path + "\n  Failed      cancelled");
    EXPECT_TRUE (early.structured.isVoid());
    // The start is reported even for a call that was cancelled beforehand.
    ASSERT_EQ (context.reports.size(), 1u);
    EXPECT_EQ (context.reports[0].message, "Detecting the tempo");

    // A cancel handed to the tool while it runs stops the detector at its next block.
    CancelsTool cancelling (tool);
    const ToolResult stopped = tool.call (jsonObject ({ { "path", path } }), cancelling);
    EXPECT_EQ (stopped.text, path + "\n  Failed      cancelled");
    EXPECT_EQ (cancelling.messages, std::vector<std::string> { "Detecting the tempo" });

    // The flag left set by that cancel does not stop the next call: the detector clears it.
    test::RecordingContext fresh;
    // A new context is needed: the fixture's is still set to cancelled and would stop this call as
    // well.
    const ToolResult again = tool.call (jsonObject ({ { "path", path } }), fresh);
    EXPECT_FALSE (again.isError) << again.text;
}
