/*
 * Checks that the memory a picture needs is worked out exactly, compared with what can be had, and
 * turned into a refusal before output starts. pictureBytesNeeded gives the need, the meminfo and
 * cgroup readers turn text into the amount left, and PngWriter weighs a need against its
 * memoryLimit and returns an outcome that describe puts into words. The readers are fed literal
 * text, so those results do not depend on the machine, while memoryAvailable is asked about the
 * real one.
 */
#include "dorvel/picture/LoudnessPicture.h"
#include "dorvel/picture/PictureMemory.h"
#include "dorvel/picture/PngWriter.h"

#include <gtest/gtest.h>

using namespace tamblet;
using namespace tamblet::dorvel;

namespace
{
constexpr std::uint64_t mebibyte = 1u << 20;

/** A stream that counts what it was given. */
struct CountingStream final : juce::OutputStream
{
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return static_cast<juce::int64> (bytes); }
    bool write (const void*, size_t size) override
    {
        // Counts before answering, so bytes shows what was offered even when accept is false. A
        // count of zero therefore means no data was offered, not merely that the stream refused
        // it.
        bytes += size;
        return accept;
    }

    bool accept = true;
    std::size_t bytes = 0;
};
} // namespace

TEST (PictureMemory, TheLargestPictureNeedsItsPixelsAndThePaintingsAllowance)
{
    // The need is four bytes a pixel, a fixed 64 MiB and 1024 bytes a row. For 640x300 that is
    // 768,000 + 67,108,864 + 307,200 = 68,184,064. The largest case comes to 4,195,876,864, which
    // does not fit a signed 32-bit integer, and an empty picture still costs the fixed part.
    const struct { std::int64_t wide, high; std::uint64_t bytes; } cases[] = {
        { 32000, 32000, 4'096'000'000u + 64 * mebibyte + 32000u * 1024u },
        { 640, 300, 640u * 300u * 4u + 64 * mebibyte + 300u * 1024u },
        { 0, 0, 64 * mebibyte },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pictureBytesNeeded (c.wide, c.high), c.bytes) << c.wide << "x" << c.high;
}

TEST (PictureMemory, ReadsWhatTheSystemSaysCanBeHad)
{
    const std::string meminfo = "MemTotal:       24678064 kB\nMemFree:        20000000 kB\n"
                                "MemAvailable:   19153096 kB\nSwapTotal: 1024 kB\nSwapFree:     1000 kB\n";
    // Free swap counts as memory that can be had; MemFree and SwapTotal do not. Missing swap lines
    // add nothing, but without MemAvailable there is no answer at all, rather than zero.
    EXPECT_EQ (meminfoAvailable (meminfo), (std::uint64_t { 19153096 } + 1000) * 1024);
    EXPECT_EQ (meminfoAvailable ("MemAvailable: 10 kB\n"), 10240u);
    EXPECT_EQ (meminfoAvailable ("MemTotal: 10 kB\n"), std::nullopt);
    EXPECT_EQ (meminfoAvailable (""), std::nullopt);

    // What is left is the limit less the usage that is not inactive file cache: 2147483648 -
    // (1073741824 - 536870912) = 1610612736. Both subtractions stop at zero: 1500 - 100 against a
    // limit of 1000 leaves 0, and 900 inactive out of 400 used leaves the whole 1000. A limit of
    // "max" or an empty usage gives no value, which is not the same as 0 left.
    const struct { std::string limit, usage, stat, key; std::optional<std::uint64_t> left; } groups[] = {
        { "2147483648\n", "1073741824\n", "anon 1\ninactive_file 536870912\nactive_file 9\n", "inactive_file", 1610612736u },
        { "1000\n", "400\n", "", "inactive_file", 600u },
        { "1000\n", "1500\n", "total_inactive_file 100\n", "total_inactive_file", 0u },
        { "1000\n", "400\n", "total_inactive_file 900\n", "total_inactive_file", 1000u },
        // The stat's key must be the whole key, not the tail of a longer one.
        { "1000\n", "400\n", "total_inactive_file 300\n", "inactive_file", 600u },
        { "max\n", "400\n", "", "inactive_file", std::nullopt },
        { "1000\n", "", "", "inactive_file", std::nullopt },
    };
    for (const auto& g : groups)
        EXPECT_EQ (cgroupAvailable (g.limit, g.usage, g.stat, g.key), g.left) << g.limit << " " << g.usage;

    // Whatever this computer is, it can say something, and it is more than nothing.
    const auto here = memoryAvailable();
    ASSERT_TRUE (here.has_value());
    EXPECT_GT (*here, 0u);
}

TEST (PngWriter, APictureTooLargeForTheMemoryIsRefusedBeforeAByteIsWritten)
{
    Measured measured;
    measured.path = "/music/silence.wav";
    const LoudnessPicture picture (measured, nullptr, "Pellory Brimvale");
    const std::uint64_t small = pictureBytesNeeded (1280, 600);

    // The limit is inclusive. At scale 2 the need is 70,795,264 bytes: exactly that much passes
    // and one byte less is refused, although both figures then round to 71 MB. A limit of 0 means
    // no memory, not that there is no limit.
    const struct { float scale; std::uint64_t limit; PictureFailure failure; std::string text; } cases[] = {
        { 2.0f, small, PictureFailure::none, "" },
        { 2.0f, small - 1, PictureFailure::tooLarge,
          "the picture is too large for the memory this computer has: drawing its 1280x600 pixels needs 71 MB, "
          "and 71 MB can be had now" },
        { 4.0f, small, PictureFailure::tooLarge,
          "the picture is too large for the memory this computer has: drawing its 2560x1200 pixels needs 81 MB, "
          "and 71 MB can be had now" },
        { 1.0f, 0, PictureFailure::tooLarge,
          "the picture is too large for the memory this computer has: drawing its 640x300 pixels needs 68 MB, "
          "and 0 MB can be had now" },
    };
    for (const auto& c : cases)
    {
        PngWriter writer (c.scale);
        writer.memoryLimit = c.limit;
        CountingStream out;
        const auto outcome = writer.write (picture, 640, 300, out);
        EXPECT_EQ (outcome.failure, c.failure) << c.text;
        EXPECT_EQ (describe (outcome), c.text);
        if (c.failure == PictureFailure::none)
            EXPECT_GT (out.bytes, 0u);
        else
            EXPECT_EQ (out.bytes, 0u) << c.text;
    }

    // renderPicture asks the computer and gets an ordinary picture.
    EXPECT_EQ (renderPicture (picture, 640, 300, 1.0f).getWidth(), 640);
}

TEST (PngWriter, AStreamThatRefusesIsNotWritten)
{
    Measured measured;
    const LoudnessPicture picture (measured, nullptr, "Pellory Brimvale");
    CountingStream refusing;
    refusing.accept = false;
    const auto outcome = PngWriter (1.0f).write (picture, 640, 300, refusing);
    EXPECT_EQ (outcome.failure, PictureFailure::notWritten);
    EXPECT_EQ (describe (outcome), "the picture could not be drawn");
}

TEST (PictureOutcome, WordsForPeople)
{
    auto large = PictureOutcome::failed (PictureFailure::tooLarge);
    large.pixelsWide = 32000;
    large.pixelsHigh = 32000;
    large.bytesNeeded = pictureBytesNeeded (32000, 32000);
    EXPECT_EQ (describe (large), "the picture is too large for the memory this computer has: drawing its 32000x32000 "
                                 "pixels needs 4.2 GB");
    // Sizes are worded in decimal units, and this is one byte short of rounding up to 2.1 GB.
    // Until bytesAvailable is set, the sentence ends after the need.
    large.bytesAvailable = 2'049'999'999u;
    EXPECT_EQ (describe (large), "the picture is too large for the memory this computer has: drawing its 32000x32000 "
                                 "pixels needs 4.2 GB, and 2.0 GB can be had now");
    EXPECT_EQ (describe (PictureOutcome()), "");
    EXPECT_TRUE (static_cast<bool> (PictureOutcome()));
    EXPECT_FALSE (static_cast<bool> (large));
}
