#include "cli/PictureCommand.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <sstream>

using namespace tamblet;

namespace
{
struct Run
{
    int code = -1;
    std::string out;
    std::string err;
};

Run runPicture (const std::vector<std::string>& arguments)
{
    JuceSourceFactory factory;
    const auto services = streamingServices();
    cli::PictureCommand command (factory, services);
    std::ostringstream out, err;
    Run run;
    run.code = command.run (arguments, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::string writeTone (const testsignals::TempFolder& folder)
{
    const auto path = folder.file ("tone.wav");
    juce::WavAudioFormat wav;
    EXPECT_TRUE (testsignals::writeWithJuce (wav, path, 48000.0, testsignals::sine (48000.0, 2, 6.0, 1000.0, -3.0), 24));
    return path;
}
} // namespace

TEST (PictureCommand, RefusesWrongArgumentsWithTheirLines)
{
    const std::string sizeTail = ": give WIDTHxHEIGHT in points, from 640x300 to 8000x8000\n";
    const std::string keys = "spotify, spotifyLoud, youtube, youtubeMusic, appleMusic, tidal, amazon, deezer, soundcloud";
    const struct { std::vector<std::string> arguments; std::string line; } cases[] = {
        { { "--size", "639x300", "a.wav", "a.png" }, "--size 639x300" + sizeTail },
        { { "--size", "640x", "a.wav", "a.png" }, "--size 640x" + sizeTail },
        { { "--size=640*300", "a.wav", "a.png" }, "--size 640*300" + sizeTail },
        { { "--size", "640x300px", "a.wav", "a.png" }, "--size 640x300px" + sizeTail },
        { { "--size", "8001x300", "a.wav", "a.png" }, "--size 8001x300" + sizeTail },
        { { "--scale", "4.01", "a.wav", "a.png" }, "--scale 4.01: pixels a point, from 1 to 4\n" },
        { { "--scale", "0.5", "a.wav", "a.png" }, "--scale 0.5: pixels a point, from 1 to 4\n" },
        { { "--scale", "2x", "a.wav", "a.png" }, "--scale 2x: pixels a point, from 1 to 4\n" },
        { { "--target", "Spotify", "a.wav", "a.png" }, "--target Spotify: none or one of " + keys + "\n" },
        { { "a.wav", "a.png", "--scale" }, "--scale needs a value\n" },
        { { "--wide", "a.wav", "a.png" }, "unknown option --wide\n" },
        { { "a.wav" }, "give the audio file and the picture to write\n" },
        { { "a.wav", "b.png", "c.png" }, "give the audio file and the picture to write\n" },
        { { "missing.wav", "song.jpg" }, "song.jpg: a picture is .png or .svg\n" },
        { { "missing.wav", "png" }, "png: a picture is .png or .svg\n" },
    };
    for (const auto& c : cases)
    {
        const auto run = runPicture (c.arguments);
        EXPECT_EQ (run.code, 2) << c.line;
        EXPECT_EQ (run.err, c.line);
        EXPECT_TRUE (run.out.empty());
    }
}

TEST (PictureCommand, AcceptsTheLimitsOfSizeAndScale)
{
    JuceSourceFactory factory;
    const auto services = streamingServices();
    const cli::PictureCommand command (factory, services);
    const struct { std::vector<std::string> arguments; int width, height; float scale; std::string target; } cases[] = {
        { { "a.wav", "a.png" }, 1600, 640, 1.0f, "spotify" },
        { { "--size", "640x300", "a.wav", "a.png" }, 640, 300, 1.0f, "spotify" },
        { { "--size=8000X8000", "--scale=4", "a.wav", "a.PNG" }, 8000, 8000, 4.0f, "spotify" },
        { { "--scale", "1.5", "--target", "none", "-", "a.png" }, 1600, 640, 1.5f, "none" },
        { { "--scale", "3", "--scale", "1", "--target", "appleMusic", "a.wav", "a.png" }, 1600, 640, 1.0f, "appleMusic" },
    };
    for (const auto& c : cases)
    {
        std::ostringstream err;
        const auto options = command.parseOptions (c.arguments, err);
        EXPECT_TRUE (options.ok) << err.str();
        EXPECT_EQ (options.width, c.width);
        EXPECT_EQ (options.height, c.height);
        EXPECT_EQ (options.scale, c.scale);
        EXPECT_EQ (options.target, c.target);
    }
}

TEST (PictureCommand, AFileThatCannotBeMeasuredGivesOne)
{
    testsignals::TempFolder folder;
    const auto missing = folder.file ("missing.wav");
    const auto run = runPicture ({ missing, folder.file ("out.png") });
    EXPECT_EQ (run.code, 1);
    EXPECT_TRUE (run.err.starts_with (missing + ": ")) << run.err;
    EXPECT_GT (run.err.size(), missing.size() + 3);
    EXPECT_FALSE (juce::File (folder.file ("out.png")).exists());
}

TEST (PictureCommand, WritesAPngOfTheAskedSizeAndPrintsItsPath)
{
    testsignals::TempFolder folder;
    const auto tone = writeTone (folder);
    const juce::File outFile (folder.file ("out.png"));
    ASSERT_TRUE (outFile.replaceWithText ("an older file"));

    // A relative out name lands in the working directory and is printed as an absolute path.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (juce::File (folder.path.string()).setAsCurrentWorkingDirectory());
    const auto run = runPicture ({ "--scale", "2", tone, "out.png" });
    previous.setAsCurrentWorkingDirectory();

    ASSERT_EQ (run.code, 0) << run.err;
    EXPECT_EQ (run.out, outFile.getFullPathName().toStdString() + "\n");
    EXPECT_TRUE (run.err.empty());

    const auto image = juce::ImageFileFormat::loadFrom (outFile);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 3200);
    EXPECT_EQ (image.getHeight(), 1280);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int transparent = 0;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            transparent += pixels.getPixelColour (x, y).getAlpha() != 255 ? 1 : 0;
    EXPECT_EQ (transparent, 0);
    // The margin of 20 points around the summary and plot holds the background only.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 3199, 0 }, { 0, 1279 }, { 3199, 1279 }, { 20, 640 }, { 1600, 20 } })
        EXPECT_EQ (pixels.getPixelColour (x, y).getARGB(), 0xff090613u) << x << "," << y;
}

TEST (PictureCommand, VerdictLineTakesTheToneColourOnlyWithAService)
{
    // A sine at -3 dBFS peak is far above every target: Spotify turns it down by more than 1 dB.
    testsignals::TempFolder folder;
    const auto tone = writeTone (folder);
    const auto amberPixels = [&] (const std::string& target)
    {
        const auto out = folder.file (target + ".png");
        EXPECT_EQ (runPicture ({ "--target", target, tone, out }).code, 0);
        const auto image = juce::ImageFileFormat::loadFrom (juce::File (out));
        int count = 0;
        // The readings row: below the 28-point title row, 24 points high, right half.
        for (int y = 48; y < 72; ++y)
            for (int x = 800; x < 1580; ++x)
                count += image.getPixelAt (x, y).getARGB() == 0xfff5c57au ? 1 : 0;
        return count;
    };
    EXPECT_GT (amberPixels ("spotify"), 0);
    EXPECT_EQ (amberPixels ("none"), 0);
}

TEST (PictureCommand, WritesAnSvgOfThePointSizeWhateverTheScale)
{
    testsignals::TempFolder folder;
    const auto tone = writeTone (folder);
    const auto out = folder.file ("out.Svg");
    const auto run = runPicture ({ "--size", "700x320", "--scale", "3", tone, out });
    ASSERT_EQ (run.code, 0) << run.err;
    const auto svg = juce::XmlDocument::parse (juce::File (out));
    ASSERT_NE (svg, nullptr);
    EXPECT_TRUE (svg->hasTagName ("svg"));
    EXPECT_EQ (svg->getStringAttribute ("width"), "700");
    EXPECT_EQ (svg->getStringAttribute ("height"), "320");
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 700 320");
}
