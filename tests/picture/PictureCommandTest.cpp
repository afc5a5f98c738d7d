/*
 * Runs the picture command in process, from its arguments to the file on disk, and checks exit
 * code, both output streams and the folder's contents. Code 2 means wrong arguments, 1 a file that
 * could not be measured or written, 0 success. Most tests go through runPicture with a fresh
 * temporary folder and a generated tone. A replaceable sink opener lets a test stand in for a
 * failing disk, which shows that a new picture is first built in a part file beside the old one.
 */
#include "cli/PictureCommand.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tamblet;

namespace
{
// What one run left behind. The code starts at -1, a value no test expects, so a run that never
// set it cannot pass for a real result.
struct Run
{
    int code = -1;
    std::string out;
    std::string err;
};

// Builds a new command for each run, so no run depends on an earlier one. The opener defaults to
// the real file sink; only the failed-write test passes its own.
Run runPicture (const std::vector<std::string>& arguments, cli::FileSinkOpener open = cli::openFileSink)
{
    // The factory and services are declared before the command, so they outlive it in whichever
    // way it holds them.
    JuceSourceFactory factory;
    const auto services = streamingServices();
    cli::PictureCommand command (factory, services, std::move (open));
    std::ostringstream out, err;
    Run run;
    run.code = command.run (arguments, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

/** A sink into the real file that takes `room` bytes and then refuses, as a full disk does; the
    bytes it took are on the disk. With `flushFails` it takes every byte and fails at the end. */
struct FullDisk final : cli::FileSink
{
    // The parameters have the members' names: inside openFileSink (file) it is the parameter that
    // is meant, while outside the parentheses it is the member.
    FullDisk (const juce::File& file, std::size_t room, bool flushFails)
        : file (cli::openFileSink (file)), room (room), flushFails (flushFails) {}

    bool write (const void* data, size_t size) override
    {
        // written never exceeds room, so the subtraction cannot wrap. With room 100 and two writes
        // of 60 bytes, the first is taken whole, the second gives 40 and is refused.
        const auto taken = std::min (size, room - written);
        file->write (data, taken);
        written += taken;
        // Once set, it stays set: after the first short write every later one returns false, even
        // an empty one.
        refused = refused || taken < size;
        return ! refused;
    }
    void flush() override { file->flush(); }
    // Seeking is refused, so bytes are only ever added at the end and written can serve as the
    // position.
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return static_cast<juce::int64> (written); }

    std::optional<std::string> finish() override
    {
        // The real file is finished first, so the bytes it took are truly there when the failure
        // is reported. The made-up reason wins over the file's own.
        const auto problem = file->finish();
        return refused || flushFails ? std::string ("No space left on device") : problem;
    }

    std::unique_ptr<cli::FileSink> file;
    std::size_t room;
    bool flushFails;
    std::size_t written = 0;
    bool refused = false;
};

std::vector<std::string> namesIn (const testsignals::TempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder.path))
        names.push_back (entry.path().filename().string());
    // A directory iterator gives names in no set order, and the tests compare whole lists.
    std::sort (names.begin(), names.end());
    return names;
}

std::string writeTone (const testsignals::TempFolder& folder)
{
    const auto path = folder.file ("tone.wav");
    juce::WavAudioFormat wav;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE (testsignals::writeWithJuce (wav, path, 48000.0, testsignals::sine (48000.0, 2, 6.0, 1000.0, -3.0), 24));
    return path;
}
} // namespace

TEST (PictureCommand, RefusesWrongArgumentsWithTheirLines)
{
    const std::string sizeTail = ": give WIDTHxHEIGHT in points, from 640x300 to 8000x8000\n";
    // The keys in the order the command lists them. A service added, removed or moved in
    // streamingServices changes this message.
    const std::string keys = "spotify, spotifyLoud, youtube, youtubeMusic, appleMusic, tidal, amazon, deezer, soundcloud";
    // Sizes and scales sit just outside the limits, such as 639 and 8001, or carry extra text,
    // such as 2x. Both spellings of an option, with a space and with =, give the same message. In
    // the last two rows the audio file is missing as well, but the picture's name is what gets
    // reported, so it is checked before any audio is opened.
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
    // Expected values show the defaults too: 1600 x 640 points, scale 1 and spotify. An option
    // given twice takes its last value, so scale 3 and then 1 gives 1. The size takes a capital X,
    // a lone - is accepted in the place of the audio file, and none is kept as the target's name.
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
        // Exact comparison is fine here, as 1, 1.5 and 4 have exact float values.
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
    // After the path and ": " there must be more than a line end, so a reason is given; its
    // wording is left open.
    EXPECT_GT (run.err.size(), missing.size() + 3);
    EXPECT_FALSE (juce::File (folder.file ("out.png")).exists());
}

TEST (PictureCommand, WritesAPngOfTheAskedSizeAndPrintsItsPath)
{
    testsignals::TempFolder folder;
    const auto tone = writeTone (folder);
    const juce::File outFile (folder.file ("out.png"));
    // A file already under the out name shows that a successful run replaces it.
    ASSERT_TRUE (outFile.replaceWithText ("an older file"));

    // A relative out name lands in the working directory and is printed as an absolute path.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The working directory belongs to the whole process. It is put back right after the run,
    // before any ASSERT could leave the test and hand the changed directory to the next one.
    ASSERT_TRUE (juce::File (folder.path.string()).setAsCurrentWorkingDirectory());
    const auto run = runPicture ({ "--scale", "2", tone, "out.png" });
    previous.setAsCurrentWorkingDirectory();

    ASSERT_EQ (run.code, 0) << run.err;
    EXPECT_EQ (run.out, outFile.getFullPathName().toStdString() + "\n");
    EXPECT_TRUE (run.err.empty());

    const auto image = juce::ImageFileFormat::loadFrom (outFile);
    ASSERT_TRUE (image.isValid());
    // The default 1600 x 640 points at scale 2.
    EXPECT_EQ (image.getWidth(), 3200);
    EXPECT_EQ (image.getHeight(), 1280);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int transparent = 0;
    // Samples every seventh pixel in both directions, enough to find a see-through area without
    // reading all four million pixels.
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
    // Counts pixels of exactly the tone colour, so blended edges of letters do not count, only
    // fully covered pixels. Scale stays at 1, which makes points and pixels the same here.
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
    // Scale 3 would give 2100 in a pixel format; an SVG keeps the 700 points.
    EXPECT_EQ (svg->getStringAttribute ("width"), "700");
    EXPECT_EQ (svg->getStringAttribute ("height"), "320");
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 700 320");
}

TEST (PictureCommand, AFailedWriteLeavesTheOldPictureAndNoPartFile)
{
    testsignals::TempFolder folder;
    const auto tone = writeTone (folder);
    // The failures come at different moments: after 100 bytes for each format, at the very first
    // byte, and, with a room that is never used up, only when the file is finished.
    const struct { std::string name; std::size_t room; bool flushFails; } cases[] = {
        { "old.png", 100, false },
        { "old.svg", 100, false },
        { "old.png", 0, false },
        { "old.png", std::size_t (-1), true },
    };
    for (const auto& c : cases)
    {
        const juce::File outFile (folder.file (c.name));
        // The length is given because the text holds a zero byte, where a plain C string would
        // stop: 16 characters, the zero, and 16 more make 33.
        const std::string old ("an older picture\0with a zero byte", 33);
        ASSERT_TRUE (outFile.replaceWithData (old.data(), old.size()));
        const auto run = runPicture ({ tone, outFile.getFullPathName().toStdString() },
                                     [&] (const juce::File& part) -> std::unique_ptr<cli::FileSink>
                                     {
                                         // The command hands its opener the part file, not the out
                                         // file. It must lie in the same folder under a hidden
                                         // name built from the picture's, since a rename replaces
                                         // a file in one step only within one file system.
                                         EXPECT_EQ (part.getParentDirectory(), outFile.getParentDirectory());
                                         EXPECT_TRUE (part.getFileName().startsWith ("." + c.name + "."));
                                         EXPECT_TRUE (part.getFileName().endsWith (".part"));
                                         return std::make_unique<FullDisk> (part, c.room, c.flushFails);
                                     });
        EXPECT_EQ (run.code, 1) << c.name << " " << c.room;
        EXPECT_EQ (run.out, "");
        // The message names the picture that was asked for, not the part file, which is gone by
        // then.
        EXPECT_EQ (run.err, outFile.getFullPathName().toStdString() + ": cannot write it: No space left on device\n");
        juce::MemoryBlock kept;
        ASSERT_TRUE (outFile.loadFileAsData (kept));
        EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), old);
        // The complete listing is compared, so a leftover part file under any name would show.
        EXPECT_EQ (namesIn (folder), (std::vector<std::string> { c.name, "tone.wav" }));
        // Makes room for the next row, whose listing allows only its own picture beside the tone.
        outFile.deleteFile();
    }
}

TEST (PictureCommand, AnOutPathThatCannotBeAFileIsTheSystemsReason)
{
    testsignals::TempFolder folder;
    const auto tone = writeTone (folder);
    ASSERT_TRUE (juce::File (folder.file ("folder.png")).createDirectory());
    // The reasons are the system's own texts for these errors, passed on unchanged.
    const struct { std::string out, reason; } cases[] = {
        { folder.file ("folder.png"), "Is a directory" },
        { folder.file ("missing/out.png"), "No such file or directory" },
    };
    for (const auto& c : cases)
    {
        const auto run = runPicture ({ tone, c.out });
        EXPECT_EQ (run.code, 1);
        EXPECT_EQ (run.err, c.out + ": cannot write it: " + c.reason + "\n");
        // Checked after each row, so neither failure may leave a part file or create the missing
        // folder.
        EXPECT_EQ (namesIn (folder), (std::vector<std::string> { "folder.png", "tone.wav" }));
    }
    EXPECT_TRUE (juce::File (folder.file ("folder.png")).isDirectory());
}

TEST (PictureCommand, ALinkOrAPipeIsWrittenThroughAndStaysWhatItIs)
{
    namespace fs = std::filesystem;
    testsignals::TempFolder folder;
    const auto tone = writeTone (folder);
    const fs::path base = folder.path;

    // A link to a picture: the picture it names is replaced and the link stays a link.
    ASSERT_TRUE (juce::File (folder.file ("old.png")).replaceWithText ("the old picture"));
    // The link's target is relative, so it has to be resolved from the link's own folder, not from
    // the working directory.
    fs::create_symlink ("old.png", base / "link.png");
    auto run = runPicture ({ tone, folder.file ("link.png") });
    EXPECT_EQ (run.code, 0) << run.err;
    EXPECT_TRUE (fs::is_symlink (base / "link.png"));
    // The old text has 15 bytes, so more than 1000 means that a picture took its place.
    EXPECT_GT (fs::file_size (base / "old.png"), 1000u);

    // A pipe (as a device would be) is written into; a rename would leave a plain file there.
    ASSERT_EQ (::mkfifo ((base / "pipe.png").c_str(), 0600), 0);
    // Both ends are opened here before the command runs: held open both ways, the pipe never
    // makes an open wait, and the reader's end of file comes only once this end closes too, so
    // the test cannot hang whatever the command did.
    const int held = ::open ((base / "pipe.png").c_str(), O_RDWR);
    const int readEnd = ::open ((base / "pipe.png").c_str(), O_RDONLY);
    // Both checks stand before the thread starts: an ASSERT returns from the test, and destroying
    // a thread that was not joined ends the whole program.
    ASSERT_GE (held, 0);
    ASSERT_GE (readEnd, 0);
    std::string received;
    std::thread reader ([&] {
        char chunk[4096];
        // Ends at 0, when the last writing end has closed, and also at -1 on an error.
        for (ssize_t got; (got = ::read (readEnd, chunk, sizeof chunk)) > 0;)
            received.append (chunk, static_cast<std::size_t> (got));
        ::close (readEnd);
    });
    // The reader has to run at the same time, because a pipe holds only a limited amount and a
    // larger picture would block the command until someone reads.
    run = runPicture ({ tone, folder.file ("pipe.png") });
    ::close (held);
    // Only after the join may received be read here, as the thread appends to it until then.
    reader.join();
    EXPECT_EQ (run.code, 0) << run.err;
    EXPECT_EQ (fs::status (base / "pipe.png").type(), fs::file_type::fifo);
    // A PNG file starts with the byte 0x89, followed by these three letters.
    EXPECT_EQ (received.substr (1, 3), "PNG");
    EXPECT_EQ (namesIn (folder), (std::vector<std::string> { "link.png", "old.png", "pipe.png", "tone.wav" }));
}
