#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "mcp/JsonLine.h"
#include "mcp/ToolHelpers.h"
#include "RecordingContext.h"
#include "TestSignals.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace tamblet;
using namespace tamblet::mcp;

TEST (ToolPath, AppliesThePathRule)
{
    struct Case { const char* text; bool windowsForms; std::optional<std::string> expected; };
    const std::string home = "/home/me";
    const Case cases[] = {
        { "~", false, "/home/me" },
        { "~/Music/a.wav", false, "/home/me/Music/a.wav" },
        { "~\\Music\\a.wav", true, "/home/me\\Music\\a.wav" },
        { "/srv/audio/a.wav", false, "/srv/audio/a.wav" },
        { "/srv/../a b.wav", false, "/srv/../a b.wav" },
        { "C:\\Music\\a.wav", true, "C:\\Music\\a.wav" },
        { "C:/Music/a.wav", true, "C:/Music/a.wav" },
        { "\\\\server\\share\\a.wav", true, "\\\\server\\share\\a.wav" },
        { "//server/share/a.wav", true, "//server/share/a.wav" },
        { "a.wav", false, std::nullopt },
        { "./a.wav", false, std::nullopt },
        { "", false, std::nullopt },
        { "~me/a.wav", false, std::nullopt },
        { "~\\a.wav", false, std::nullopt },
        { "/Music/a.wav", true, std::nullopt },
        { "C:a.wav", true, std::nullopt },
        { "C:", true, std::nullopt },
        { "~me\\a.wav", true, std::nullopt },
        { "", true, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ (absolutePath (c.text, home, c.windowsForms), c.expected) << c.text << " windows " << c.windowsForms;
}

TEST (ToolPath, ExpandsTheUsersHomeFolder)
{
    const std::string home =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();
    EXPECT_EQ (toolPath ("~"), home);
    EXPECT_EQ (toolPath ("~/Music/a.wav"), home + "/Music/a.wav");
    EXPECT_EQ (toolPath ("song.wav"), std::nullopt);
}

TEST (ToolSchemas, BuildersWriteTheirKeysInOrder)
{
    EXPECT_EQ (jsonLine (objectSchema ({ { "a", typedSchema ("string", "x") }, { "b", nullableNumberSchema ("y") } })),
               R"({"type":"object","properties":{"a":{"type":"string","description":"x"},)"
               R"("b":{"type":["number","null"],"description":"y"}},"required":["a","b"]})");
    EXPECT_EQ (jsonLine (arraySchema (jsonObject ({ { "type", "number" } }), "z")),
               R"({"type":"array","items":{"type":"number"},"description":"z"})");
    EXPECT_EQ (jsonLine (problemJson ("a.wav", "why")), R"({"file":"a.wav","problem":"why"})");
    EXPECT_EQ (jsonLine (nullableSchema ("integer")), R"({"type":["integer","null"]})");
}

TEST (ToolSchemas, TrackSchemaDescribesEveryReportKey)
{
    const Json schema = trackSchema();
    std::vector<std::string> required;
    for (const Json& name : schema["required"].items())
        required.push_back (name.asString());
    const std::vector<std::string> expected { "file", "seconds", "sample_rate", "channels", "integrated_lufs",
                                              "true_peak_dbtp", "lra_lu", "short_term_max_lufs", "momentary_max_lufs",
                                              "plr_db", "damaged", "clip_runs", "unmastered", "unmastered_hint",
                                              "no_verdict_because", "services" };
    EXPECT_EQ (required, expected);
    EXPECT_EQ (jsonLine (schema["properties"]["unmastered"]["enum"]), R"(["none","quiet","peaks_over","clipped"])");
    EXPECT_EQ (schema["properties"]["services"]["items"]["required"].size(), 8u);
}

TEST (ToolResult, ErrorHasTextAndNothingElse)
{
    const ToolResult result = toolError ("nope");
    EXPECT_EQ (result.text, "nope");
    EXPECT_TRUE (result.isError);
    EXPECT_TRUE (result.structured.isVoid());
    EXPECT_TRUE (result.images.empty());
}

TEST (MeasureForCall, StopsForACancelMadeBeforeOrWhileTheFileOpens)
{
    JuceSourceFactory factory;
    const std::vector<StreamingService> services = streamingServices();
    Measurer measurer (factory, services);
    testsignals::TempFolder folder;
    juce::WavAudioFormat format;
    const auto path = folder.file ("sine.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (format, path, 48000.0, testsignals::sine (48000.0, 2, 5.0, 1000.0, -23.0), 16));

    struct Case
    {
        int cancelFromQuestion;   // 0: never cancelled
        MeasureFailure failure;
    };
    const Case cases[] = {
        { 0, MeasureFailure::none },
        // Cancelled before: the file is not even opened.
        { 1, MeasureFailure::cancelled },
        // Cancelled after the first question, while the file opens: the Measurer's own cancel
        // made then is cleared when its meters start, the context is asked again while measuring.
        { 2, MeasureFailure::cancelled },
    };
    for (const auto& c : cases)
    {
        test::RecordingContext context;
        context.cancelFromQuestion = c.cancelFromQuestion;
        measurer.cancel();
        const MeasureOutcome outcome = measureForCall (measurer, path, context);
        EXPECT_EQ (outcome.failure, c.failure) << c.cancelFromQuestion;
        EXPECT_EQ (outcome.measured.has_value(), c.failure == MeasureFailure::none) << c.cancelFromQuestion;
        EXPECT_EQ (outcome.error, c.failure == MeasureFailure::none ? "" : "cancelled") << c.cancelFromQuestion;
    }
}
