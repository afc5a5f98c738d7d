/*
 * Calls the loudness tool directly, without a server, and checks both forms of its result: the
 * text for a reader and the structured JSON. A recording context takes the server's place; it
 * collects the progress reports and can pose as cancelled, at once or from a chosen question on.
 * Audio files are written to a temporary folder by the tests themselves, so the expected loudness
 * is known. Bad argument lists must fail as a whole, while a bad file only fails its own entry.
 */
#include "cli/ReportWriter.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "mcp/JsonLine.h"
#include "mcp/MeasureLoudnessTool.h"
#include "mcp/ToolPaths.h"
#include "mcp/ToolSchemas.h"
#include "RecordingContext.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace tamblet;
using namespace tamblet::mcp;

namespace
{
// The part that follows the path and a colon in the text, and the whole of "problem" in the JSON.
const std::string notAbsolute = "not an absolute path (this program cannot know which folder you mean)";

// The order of the members matters: factory and services are used to construct the tool, so they
// must stand before it.
struct MeasureLoudnessCall : ::testing::Test
{
    JuceSourceFactory factory;
    std::vector<StreamingService> services = streamingServices();
    MeasureLoudnessTool tool { factory, services };
    test::RecordingContext context;
    testsignals::TempFolder folder;

    /** A stereo 1 kHz sine of -23 dBFS peak on both channels: -23 LUFS integrated. */
    std::string minus23Wav()
    {
        // A sine's mean square lies 3 dB below its peak, and adding up two equal channels gives
        // those 3 dB back, so a peak of -23 dBFS measures -23 LUFS. The same tone on one channel
        // would measure about -26.
        juce::WavAudioFormat format;
        const auto path = folder.file ("minus23.wav");
        // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
        // functions.
        EXPECT_TRUE (testsignals::writeWithJuce (format, path, 48000.0, testsignals::sine (48000.0, 2, 5.0, 1000.0, -23.0), 24));
        return path;
    }

    // Accepts any JSON values, not only strings, and wraps them as {"paths": [...]}.
    ToolResult callWith (std::vector<Json> paths)
    {
        return tool.call (jsonObject ({ { "paths", Json::array (std::move (paths)) } }), context);
    }
};
} // namespace

TEST_F (MeasureLoudnessCall, RefusesBadPathLists)
{
    const std::string good = minus23Wav();
    // No arguments, no paths, an empty list, a bare string, an empty path and a number. The last
    // two also hold a valid file, to show that one bad item refuses the whole list instead of
    // becoming a failed entry.
    const Json cases[] = {
        Json(),
        jsonObject ({}),
        jsonObject ({ { "paths", Json::array() } }),
        jsonObject ({ { "paths", good } }),
        jsonObject ({ { "paths", Json::array ({ good, "" }) } }),
        jsonObject ({ { "paths", Json::array ({ good, 1 }) } }),
    };
    for (const Json& arguments : cases)
    {
        const ToolResult result = tool.call (arguments, context);
        EXPECT_TRUE (result.isError) << jsonLine (arguments);
        EXPECT_EQ (result.text, "paths: give one or more absolute paths of audio files, e.g. "
                                "{\"paths\": [\"/Users/me/Music/track.wav\"]}");
    }
    // Not even the first progress report was sent, so the lists were refused before work on a file
    // began.
    EXPECT_TRUE (context.reports.empty());
}

TEST_F (MeasureLoudnessCall, RefusesMoreThanAThousandFiles)
{
    // One above the limit of 1000. The file does not exist, but the count is checked first: the
    // answer is the limit message and not 1001 failures.
    const ToolResult result = callWith (std::vector<Json> (1001, Json ("/no/such.wav")));
    EXPECT_TRUE (result.isError);
    EXPECT_EQ (result.text, "at most 1000 files a call: split them over several calls");
    EXPECT_TRUE (context.reports.empty());
}

TEST_F (MeasureLoudnessCall, RelativePathIsAFailedEntry)
{
    const ToolResult result = callWith ({ "a.wav" });
    // An error because no file at all was measured, even though the argument list itself was
    // accepted.
    EXPECT_TRUE (result.isError);
    EXPECT_EQ (result.text, "a.wav: " + notAbsolute);
    EXPECT_EQ (jsonLine (result.structured), R"({"tracks":[],"failed":[{"file":"a.wav","problem":")" + notAbsolute + "\"}]}");
}

TEST_F (MeasureLoudnessCall, MeasuresGoodFilesAndListsTheOthers)
{
    const std::string good = minus23Wav();
    const std::string missing = folder.file ("missing.wav");
    const ToolResult result = callWith ({ good, missing });

    // One measured file is enough for the call to succeed; the missing one shows up only under
    // "failed" and in the text.
    EXPECT_FALSE (result.isError);
    const Json& tracks = result.structured["tracks"];
    ASSERT_EQ (tracks.size(), 1u);
    EXPECT_EQ (tracks[std::size_t { 0 }]["file"].asString(), good);
    EXPECT_NEAR (tracks[std::size_t { 0 }]["integrated_lufs"].asDouble(), -23.0, 0.1);
    // One entry for each service that the tool was given.
    EXPECT_EQ (tracks[std::size_t { 0 }]["services"].size(), services.size());

    const Json& failed = result.structured["failed"];
    ASSERT_EQ (failed.size(), 1u);
    EXPECT_EQ (failed[std::size_t { 0 }]["file"].asString(), missing);
    const std::string problem = failed[std::size_t { 0 }]["problem"].asString();
    EXPECT_FALSE (problem.empty());

    // The text is the measure command's table of the good file, then the line of the missing one.
    const auto report = Measurer (factory, services).measure (good, nullptr);
    // Stops here if nothing was measured, since the value is dereferenced below.
    ASSERT_TRUE (report.measured.has_value());
    std::ostringstream table;
    cli::TableWriter().write (table, *report.measured);
    EXPECT_EQ (result.text, table.str() + "\n" + missing + ": " + problem);

    // A report goes out before each file and names the file about to be read, so `done` counts the
    // files finished: 0, then 1 of 2. There is none at the end with 2 of 2.
    ASSERT_EQ (context.reports.size(), 2u);
    EXPECT_EQ (context.reports[0].done, 0);
    EXPECT_EQ (context.reports[1].done, 1);
    EXPECT_EQ (context.reports[1].total, 2);
    EXPECT_EQ (context.reports[1].message, missing);
}

TEST_F (MeasureLoudnessCall, ExpandsAHomePath)
{
    const ToolResult result = callWith ({ "~/brimvale-test-no-such-file.wav" });
    // The entry holds the expanded path, while the progress message below keeps the path as the
    // caller wrote it. The file need not exist, since a failed entry names its path as well.
    EXPECT_EQ (result.structured["failed"][std::size_t { 0 }]["file"].asString(), *toolPath ("~/brimvale-test-no-such-file.wav"));
    EXPECT_EQ (context.reports.at (0).message, "~/brimvale-test-no-such-file.wav");
}

TEST_F (MeasureLoudnessCall, CancelledCallMeasuresNothing)
{
    // Set before the call, so even the first question is answered with a cancel. The file is a
    // good one, which leaves the cancel as the only reason for the error.
    context.isCancelled = true;
    const ToolResult result = callWith ({ minus23Wav() });
    EXPECT_TRUE (result.isError);
    EXPECT_EQ (result.structured["tracks"].size(), 0u);
    EXPECT_TRUE (context.reports.empty());
}

TEST_F (MeasureLoudnessCall, ACancelWhileTheFileOpensStopsItsMeasurement)
{
    // The cancel comes once the file is under way; the tool's own cancel came too early to count.
    context.cancelFromQuestion = 2;
    // Made before the call starts, so it must not be what stops the measurement; the context's
    // second answer has to do that.
    tool.cancel();
    const ToolResult result = callWith ({ minus23Wav() });
    EXPECT_TRUE (result.isError);
    EXPECT_EQ (result.structured["tracks"].size(), 0u);
    // Unlike in a call cancelled from the start, a file was under way here, and it is listed as
    // failed with this reason.
    EXPECT_EQ (result.structured["failed"][std::size_t { 0 }]["problem"].asString(), "cancelled");
}

TEST_F (MeasureLoudnessCall, PublishesItsSchemasAndHints)
{
    // The schema and the hints are compared as whole lines, so a change in wording or key order
    // fails here.
    EXPECT_EQ (tool.name(), "measure_loudness");
    EXPECT_EQ (jsonLine (tool.inputSchema()),
               R"({"type":"object","properties":{"paths":{"type":"array","items":{"type":"string"},"minItems":1,)"
               R"("maxItems":1000,"description":"absolute paths of the audio files; ~ is the home folder"}},)"
               R"("required":["paths"],"additionalProperties":false})");
    EXPECT_EQ (jsonLine (tool.annotations()),
               R"({"title":"Measure loudness","readOnlyHint":true,"destructiveHint":false,"idempotentHint":true,)"
               R"("openWorldHint":false})");
    EXPECT_EQ (jsonLine (tool.outputSchema()["required"]), R"(["tracks","failed"])");
    // Ties the published schema to trackSchema(), so the two cannot drift apart.
    EXPECT_EQ (jsonLine (tool.outputSchema()["properties"]["tracks"]["items"]), jsonLine (trackSchema()));
    EXPECT_NE (tool.description().find ("Reads " + factory.formatNotes() + ". The files"), std::string::npos);
}

// A FLAC cut in half is damaged by a broken stream, not by samples that are not numbers: the
// text says so, and the schema's damaged flag names both kinds.
TEST_F (MeasureLoudnessCall, ACutFlacIsDamagedByItsBrokenStream)
{
    juce::FlacAudioFormat flac;
    const auto path = folder.file ("cut.flac");
    ASSERT_TRUE (testsignals::writeWithJuce (flac, path, 48000.0, testsignals::sine (48000.0, 2, 4.0, 1000.0, -20.0), 16));
    // The front of the file survives, so it still opens and decodes up to the cut; the fault only
    // shows in the middle of the audio.
    std::filesystem::resize_file (path, std::filesystem::file_size (path) / 2);

    const ToolResult result = callWith ({ path });
    // Damaged is not failed: the file stays under "tracks", with the values of the part that could
    // be read.
    ASSERT_EQ (result.structured["tracks"].size(), 1u) << result.text;
    EXPECT_TRUE (result.structured["tracks"][std::size_t { 0 }]["damaged"].asBool());
    EXPECT_NE (result.text.find ("\n  Warning: the stream is broken; only the audio before the break was measured.\n"), std::string::npos)
        << result.text;
    // The other cause of damage must not be named, as the samples before the cut are good.
    EXPECT_EQ (result.text.find ("non-finite"), std::string::npos) << result.text;
    EXPECT_EQ (trackSchema()["properties"]["damaged"]["description"].asString(),
               "non-finite samples were found and read as silence, or the stream is broken and only the audio before "
               "the break was measured");
}
