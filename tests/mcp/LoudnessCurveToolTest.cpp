/*
 * Runs the loudness curve tool on WAV files written to a temporary folder and checks its
 * structured arrays, its CSV text and its refusals. The measurer yields one reading per 100 ms,
 * and the tool thins these by a whole number of readings per point, so most expected counts follow
 * from dividing readings by that number. Error cases compare the full text wherever the tool words
 * it itself.
 */
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "mcp/JsonLine.h"
#include "mcp/LoudnessCurveTool.h"
#include "RecordingContext.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamblet;
using namespace tamblet::mcp;

namespace
{
// The tool is built from factory and services, so both are declared before it: members are
// constructed in declaration order and destroyed in reverse.
struct LoudnessCurveCall : ::testing::Test
{
    JuceSourceFactory factory;
    std::vector<StreamingService> services = streamingServices();
    LoudnessCurveTool tool { factory, services };
    test::RecordingContext context;
    testsignals::TempFolder folder;

    /** A 10 s stereo sine: 100 readings. */
    std::string tenSeconds()
    {
        juce::WavAudioFormat format;
        const auto path = folder.file ("ten.wav");
        EXPECT_TRUE (testsignals::writeWithJuce (format, path, 48000.0, testsignals::sine (48000.0, 2, 10.0, 1000.0, -20.0), 16));
        return path;
    }

    /** Digital silence at 8 kHz mono, `readings` times 100 ms long. */
    std::string silence (const std::string& name, std::uint32_t readings)
    {
        // At 8000 Hz one reading of 100 ms takes 800 samples, so 3000 readings make 2,400,000
        // samples, or five minutes.
        const auto path = folder.file (name);
        testsignals::writeRawWav (path, 8000, 1, readings * 800u);
        return path;
    }

    // A void step leaves the key out altogether, while Json (nullptr) sends an explicit null; the
    // tests use both.
    ToolResult callWith (const std::string& path, Json step = Json())
    {
        JsonMembers members { { "path", path } };
        if (! step.isVoid())
            members.emplace_back ("step_seconds", step);
        return tool.call (jsonObject (std::move (members)), context);
    }
};
} // namespace

TEST_F (LoudnessCurveCall, GivesEveryReadingByDefault)
{
    const std::string path = tenSeconds();
    const ToolResult result = callWith (path);
    ASSERT_FALSE (result.isError) << result.text;

    const Json& s = result.structured;
    EXPECT_EQ (s["file"].asString(), path);
    const Json& times = s["time_s"];
    ASSERT_EQ (times.size(), 100u);
    // A reading is stamped with the end of its 100 ms, so the first is at 0.1 and the hundredth at
    // 10.0.
    EXPECT_EQ (times[std::size_t { 0 }].asDouble(), 0.1);
    EXPECT_EQ (times[std::size_t { 99 }].asDouble(), 10.0);
    // A value is null until its window is full: short-term loudness needs 3 s, first reached at
    // index 29, and momentary loudness needs 400 ms, first reached at index 3.
    for (std::size_t i = 0; i < 100; ++i)
    {
        EXPECT_EQ (s["short_term_lufs"][i].isNull(), i < 29) << i;
        EXPECT_EQ (s["momentary_lufs"][i].isNull(), i < 3) << i;
    }
    EXPECT_EQ (result.text.substr (0, path.size() + 1), path + "\n");
    // The header is 37 characters long and directly follows the path's line.
    EXPECT_EQ (result.text.substr (path.size() + 1, 37), "time_s,short_term_lufs,momentary_lufs");
    EXPECT_EQ (result.text.back() != '\n', true);
}

TEST_F (LoudnessCurveCall, ThinsToTheGivenStep)
{
    const std::string path = tenSeconds();
    struct Case { Json step; std::size_t points; double first; };
    // The step is rounded to whole readings: 0.25 becomes 3 readings, so 100 / 3 gives 33 points
    // starting at 0.3, and 0.14 becomes 1. An explicit null counts as no step given.
    for (const Case& c : { Case { 1, 10, 1.0 }, Case { 0.25, 33, 0.3 }, Case { 0.14, 100, 0.1 }, Case { nullptr, 100, 0.1 } })
    {
        const ToolResult result = callWith (path, c.step);
        ASSERT_FALSE (result.isError) << result.text;
        EXPECT_EQ (result.structured["time_s"].size(), c.points) << jsonLine (c.step);
        EXPECT_EQ (result.structured["time_s"][std::size_t { 0 }].asDouble(), c.first) << jsonLine (c.step);
        EXPECT_NEAR (result.structured["step_seconds"].asDouble(), c.first, 1e-9);
    }
}

TEST_F (LoudnessCurveCall, RefusesBadArguments)
{
    const std::string stepText = "step_seconds: a number of seconds, at least 0.1";
    const std::string pathText = "path: give the absolute path of one audio file, e.g. "
                                 "{\"path\": \"/Users/me/Music/track.wav\", \"step_seconds\": 1}";
    struct Case { Json arguments; std::string text; };
    // The rows also fix the order of the checks: a relative path beside a step of 0.05 gets the
    // step's text, so the step is judged before the path's form. Void arguments are answered like
    // an empty path.
    const Case cases[] = {
        { Json(), pathText },
        { jsonObject ({ { "path", "" } }), pathText },
        { jsonObject ({ { "path", 3 } }), pathText },
        { jsonObject ({ { "path", "/a.wav" }, { "step_seconds", 0.05 } }), stepText },
        { jsonObject ({ { "path", "/a.wav" }, { "step_seconds", "1" } }), stepText },
        { jsonObject ({ { "path", "/a.wav" }, { "step_seconds", true } }), stepText },
        { jsonObject ({ { "path", "/a.wav" }, { "step_seconds", std::numeric_limits<double>::infinity() } }), stepText },
        { jsonObject ({ { "path", "song.wav" }, { "step_seconds", 0.05 } }), stepText },
        { jsonObject ({ { "path", "song.wav" } }),
          "song.wav: not an absolute path (this program cannot know which folder you mean)" },
    };
    for (const Case& c : cases)
    {
        const ToolResult result = tool.call (c.arguments, context);
        EXPECT_TRUE (result.isError) << jsonLine (c.arguments);
        EXPECT_EQ (result.text, c.text) << jsonLine (c.arguments);
    }
}

TEST_F (LoudnessCurveCall, MissingFileGivesTheMeasurementsText)
{
    const std::string path = folder.file ("missing.wav");
    const ToolResult result = callWith (path);
    EXPECT_TRUE (result.isError);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ (result.text.rfind (path + ": ", 0), 0u);
    EXPECT_GT (result.text.size(), path.size() + 2);
}

TEST_F (LoudnessCurveCall, HugeStepGivesNoPointsInsteadOfOverflowing)
{
    // So many readings per point would not fit an integer if converted directly. No reading falls
    // on such a step, so the arrays are empty and the call still succeeds.
    const ToolResult result = callWith (tenSeconds(), 1.0e300);
    EXPECT_FALSE (result.isError);
    EXPECT_EQ (result.structured["time_s"].size(), 0u);
}

TEST_F (LoudnessCurveCall, LongTracksKeepWithinThreeThousandPoints)
{
    const std::string exact = silence ("exact.wav", 3000);
    const std::string over = silence ("over.wav", 3001);
    const std::string long20 = silence ("long.wav", 12000);

    // Without a step the least one that stays within 3000 points is chosen: 3001 readings need 2
    // per point, giving 1500 points, and 12000 need 4, giving 3000. A given 0.5 is kept, since
    // 12000 / 5 is 2400.
    struct Case { const std::string* path; Json step; std::size_t points; double stepSeconds; };
    for (const Case& c : { Case { &exact, Json(), 3000, 0.1 }, Case { &over, Json(), 1500, 0.2 },
                           Case { &long20, Json(), 3000, 0.4 }, Case { &long20, 0.5, 2400, 0.5 } })
    {
        const ToolResult result = callWith (*c.path, c.step);
        ASSERT_FALSE (result.isError) << result.text;
        EXPECT_EQ (result.structured["time_s"].size(), c.points);
        EXPECT_NEAR (result.structured["step_seconds"].asDouble(), c.stepSeconds, 1e-9);
    }

    // A step the caller gave is refused, not widened: 0.1 would make 12000 points, and the text
    // names 0.4 as the least that fits.
    const ToolResult refused = callWith (long20, 0.1);
    EXPECT_TRUE (refused.isError);
    EXPECT_EQ (refused.text, "that is more than 3000 points: give step_seconds 0.4 or more");
}

TEST_F (LoudnessCurveCall, PublishesItsSchemasAndHints)
{
    EXPECT_EQ (tool.name(), "loudness_curve");
    // The schema is compared as one line, so a changed word, default or key order fails here.
    EXPECT_EQ (jsonLine (tool.inputSchema()),
               R"({"type":"object","properties":{"path":{"type":"string","description":"the audio file's absolute path; ~ is the home folder"},)"
               R"("step_seconds":{"type":"number","minimum":0.1,"default":0.1,"description":"seconds between points, a multiple of 0.1; )"
               R"(0.1 (every reading, as the CLI's curve) unless given, or for a track over 5 minutes the least step within 3000 points"}},)"
               R"("required":["path"],"additionalProperties":false})");
    EXPECT_EQ (jsonLine (tool.outputSchema()["required"]), R"(["file","step_seconds","time_s","short_term_lufs","momentary_lufs"])");
    EXPECT_EQ (jsonLine (tool.annotations()["title"]), R"("Loudness curve")");
}
