/*
 * Calls the loudness picture tool on small WAV files and checks the PNG it returns, the structured
 * summary and the text beside it. The PNG is decoded again so that its real size is compared with
 * the size asked for. Refusals must carry an exact text and neither image nor structured data, and
 * one test lowers the process's memory limit around a call to make the drawing fail.
 */
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "mcp/LoudnessPictureTool.h"
#include "RecordingContext.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <fstream>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

using namespace tamblet;
using namespace tamblet::mcp;

namespace
{
const std::string pathMessage = "path: give the absolute path of one audio file, e.g. "
                                "{\"path\": \"/Users/me/Music/track.wav\", \"target\": \"spotify\"}";
// Target names are matched with their case: "Spotify" is refused below although "spotify" is
// listed.
const std::string targetMessage
    = "target: none, spotify, spotifyLoud, youtube, youtubeMusic, appleMusic, tidal, amazon, deezer, soundcloud";
const std::string sizeMessage = "width and height: whole points, 640 to 2000 wide and 300 to 1000 high";

// Factory and services come before the tool because its initialiser uses them.
struct LoudnessPictureCall : ::testing::Test
{
    JuceSourceFactory factory;
    std::vector<StreamingService> services = streamingServices();
    LoudnessPictureTool tool { factory, services };
    test::RecordingContext context;
    testsignals::TempFolder folder;

    /** A 5 s stereo sine at -20 dBFS. */
    std::string sineFile()
    {
        juce::WavAudioFormat format;
        const auto path = folder.file ("sine.wav");
        EXPECT_TRUE (testsignals::writeWithJuce (format, path, 48000.0, testsignals::sine (48000.0, 2, 5.0, 1000.0, -20.0), 16));
        return path;
    }

    ToolResult callWith (JsonMembers members) { return tool.call (jsonObject (std::move (members)), context); }
};

// Data that is no readable picture gives an invalid Image and throws nothing, so callers assert
// isValid before trusting the size.
juce::Image decoded (const ToolImage& image)
{
    return juce::ImageFileFormat::loadFrom (image.data.data(), image.data.size());
}
} // namespace

TEST_F (LoudnessPictureCall, ReturnsAPngOfTheAskedSizeAndASummary)
{
    const std::string path = sineFile();
    // The height differs from the default 480, so the sizes checked below show that the argument
    // was used. The target is left out and must come back as spotify.
    const ToolResult result = callWith ({ { "path", path }, { "width", 700 }, { "height", 320 } });
    ASSERT_FALSE (result.isError) << result.text;

    ASSERT_EQ (result.images.size(), 1u);
    EXPECT_EQ (result.images[0].mimeType, "image/png");
    const juce::Image image = decoded (result.images[0]);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 700);
    EXPECT_EQ (image.getHeight(), 320);

    const Json& s = result.structured;
    EXPECT_EQ (s["file"].asString(), path);
    EXPECT_EQ (s["target"].asString(), "spotify");
    EXPECT_EQ (s["width"].asInteger(), 700);
    EXPECT_EQ (s["height"].asInteger(), 320);

    // The measured numbers are not fixed here; only the words around them are, along with the full
    // stop that ends the service's verdict.
    const std::string head = path + "\nIntegrated ";
    EXPECT_EQ (result.text.substr (0, head.size()), head);
    EXPECT_NE (result.text.find (" LUFS, true peak "), std::string::npos);
    EXPECT_NE (result.text.find (" dBTP. Spotify: "), std::string::npos) << result.text;
    EXPECT_EQ (result.text.back(), '.');
}

TEST_F (LoudnessPictureCall, NoneDrawsNoServiceAndHeightDefaultsTo480)
{
    // 1200.0 is a floating value but a whole number, so it is accepted. With the target none the
    // text stops after the true peak.
    const ToolResult result = callWith ({ { "path", sineFile() }, { "target", "none" }, { "width", 1200.0 } });
    ASSERT_FALSE (result.isError) << result.text;
    EXPECT_EQ (result.text.substr (result.text.size() - 5), "dBTP.");
    EXPECT_EQ (result.structured["target"].asString(), "none");
    EXPECT_EQ (result.structured["height"].asInteger(), 480);
    const juce::Image image = decoded (result.images.at (0));
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 480);
}

TEST_F (LoudnessPictureCall, SilenceReadsNotAvailableWithoutAVerdict)
{
    const auto path = folder.file ("silence.wav");
    // Four seconds of silence have no measurable loudness or peak. The default target still
    // applies, yet no verdict follows the n/a values, and a picture is drawn all the same.
    testsignals::writeRawWav (path, 8000, 1, 8000u * 4u);
    const ToolResult result = callWith ({ { "path", path }, { "width", 640 }, { "height", 300 } });
    ASSERT_FALSE (result.isError) << result.text;
    EXPECT_EQ (result.text.substr (path.size()), "\nIntegrated n/a LUFS, true peak n/a dBTP.");
    EXPECT_EQ (result.images.size(), 1u);
}

TEST_F (LoudnessPictureCall, RefusesBadArgumentsWithTheirTexts)
{
    // This file is not created, so each expected text also shows that the bad argument is reported
    // ahead of the missing file.
    const std::string wav = folder.file ("absent.wav");
    struct Case { JsonMembers arguments; std::string text; };
    // The size rows lie one point outside each limit: 639 and 2001 wide, 299 and 1001 high. A
    // fraction or a string gets the same text.
    const std::vector<Case> cases {
        { {}, pathMessage },
        { { { "path", 7 } }, pathMessage },
        { { { "path", "" } }, pathMessage },
        { { { "path", wav }, { "target", 3 } }, targetMessage },
        { { { "path", wav }, { "target", "Spotify" } }, targetMessage },
        { { { "path", wav }, { "width", 1200.5 } }, sizeMessage },
        { { { "path", wav }, { "width", "1200" } }, sizeMessage },
        { { { "path", wav }, { "width", 639 } }, sizeMessage },
        { { { "path", wav }, { "width", 2001 } }, sizeMessage },
        { { { "path", wav }, { "height", 299 } }, sizeMessage },
        { { { "path", wav }, { "height", 1001 } }, sizeMessage },
        { { { "path", "Music/a.wav" } },
          "Music/a.wav: not an absolute path (this program cannot know which folder you mean)" },
    };
    for (const Case& c : cases)
    {
        const ToolResult result = callWith (c.arguments);
        EXPECT_TRUE (result.isError) << c.text;
        EXPECT_EQ (result.text, c.text);
        EXPECT_TRUE (result.images.empty());
        EXPECT_TRUE (result.structured.isVoid());
    }
}

TEST_F (LoudnessPictureCall, AMissingFileIsTheMeasurersError)
{
    const std::string wav = folder.file ("absent.wav");
    const ToolResult result = callWith ({ { "path", wav } });
    EXPECT_TRUE (result.isError);
    // Only the path prefix is fixed, since the rest of the wording comes from the measurer.
    EXPECT_EQ (result.text.substr (0, wav.size() + 2), wav + ": ");
    EXPECT_TRUE (result.images.empty());
}

TEST_F (LoudnessPictureCall, APictureTooLargeForTheMemoryIsAToolError)
{
    // The address space held to a little more than is in use now: the file is still measured,
    // but the memory drawing the picture needs is refused, as on a computer short of memory.
    const std::string path = sineFile();
    // The first number in statm is the total size of the process's address space in pages, the
    // quantity that RLIMIT_AS bounds in bytes.
    std::ifstream statm ("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    // Had the read failed, pages would be 0 and the limit would fall far below what the process
    // already uses.
    ASSERT_GT (pages, 0u);
    rlimit before {};
    ASSERT_EQ (::getrlimit (RLIMIT_AS, &before), 0);
    // Copying keeps the hard limit as it was. Only the soft limit is lowered, which lets an
    // ordinary process raise it again afterwards.
    rlimit held = before;
    // The room left is 48 MiB, less than the 68 MB the expected text says the drawing needs.
    held.rlim_cur = static_cast<rlim_t> (pages * static_cast<std::uint64_t> (::sysconf (_SC_PAGESIZE)) + (48u << 20));
    ASSERT_EQ (::setrlimit (RLIMIT_AS, &held), 0);
    const ToolResult result = callWith ({ { "path", path }, { "width", 640 }, { "height", 300 } });
    // The limit is lifted before the result is examined, because it holds for the whole process
    // and the checks and later tests allocate memory too.
    ASSERT_EQ (::setrlimit (RLIMIT_AS, &before), 0);

    EXPECT_TRUE (result.isError);
    EXPECT_TRUE (result.text.starts_with ("the picture is too large for the memory this computer has: drawing its 640x300 "
                                          "pixels needs 68 MB"))
        << result.text;
    EXPECT_TRUE (result.images.empty());
}

TEST (LoudnessPictureTool, ReadsWholeNumbersOnly)
{
    // An absent value takes the fallback 1200, while an explicit null is refused. Both bounds are
    // allowed, and 9000000000 does not fit 32 bits, so it must be refused and not wrapped round.
    struct Case { Json value; bool valid; std::int32_t read; };
    for (const Case& c : { Case { Json(), true, 1200 }, Case { 640, true, 640 }, Case { 2000.0, true, 2000 },
                           Case { 1200.5, false, 0 }, Case { std::numeric_limits<double>::infinity(), false, 0 },
                           Case { nullptr, false, 0 }, Case { true, false, 0 }, Case { 9000000000LL, false, 0 } })
    {
        JsonMembers members;
        if (! c.value.isVoid())
            members.emplace_back ("width", c.value);
        const IntArgument read = readIntArgument (jsonObject (std::move (members)), "width", 640, 2000, 1200);
        EXPECT_EQ (read.valid, c.valid);
        // The zeros in the refused rows are not compared.
        if (c.valid)
        {
            EXPECT_EQ (read.value, c.read);
        }
    }
}
