/*
 * Checks the parts of the loudness picture without measuring audio: the words and tone of a
 * service's verdict, the file name shown, the writer chosen by extension, and a small picture
 * rendered to pixels.
 */
#include "dorvel/picture/LoudnessPicture.h"
#include "dorvel/picture/PictureWriter.h"
#include "dorvel/picture/PngWriter.h"
#include "dorvel/picture/SvgWriter.h"

#include <gtest/gtest.h>

using namespace tamblet;
using namespace tamblet::dorvel;

namespace
{
// Fills in a verdict by hand, so contradictory or rare combinations of numbers can be tested
// without a signal that produces them.
Verdict verdict (double target, double delta, double gain, double played, Upward upward)
{
    Verdict v;
    v.key = "spotify";
    v.name = "Spotify";
    v.targetLufs = target;
    v.deltaDb = delta;
    v.gainDb = gain;
    v.playedLufs = played;
    v.upward = upward;
    return v;
}
} // namespace

TEST (LoudnessPicture, VerdictWordsAndTones)
{
    // Decibels appear in the words when the gain does not cancel the delta: -4.0 against 4.0 is
    // "turned down", but -3.0 against 4.0 is "turned down 3.0 dB". Small differences keep tone 0,
    // as with 0.5 dB, and 0.04 dB counts as no change at all.
    const struct { Verdict v; std::string words; int tone; } cases[] = {
        { verdict (-14, 4.0, -4.0, -14, Upward::notNeeded), "turned down", 1 },
        { verdict (-14, 0.5, -0.5, -14, Upward::notNeeded), "turned down", 0 },
        { verdict (-14, 4.0, -3.0, -13, Upward::notNeeded), "turned down 3.0 dB", 1 },
        { verdict (-14, 0.04, -0.04, -14.0, Upward::notNeeded), "plays as it is", 0 },
        { verdict (-14, -3.0, 0.0, -17, Upward::never), "plays quieter", 2 },
        { verdict (-14, -0.5, 0.0, -14.5, Upward::never), "plays quieter", 0 },
        { verdict (-14, -3.0, 0.0, -17, Upward::unknown), "may play quieter", 2 },
        { verdict (-14, -3.0, 1.0, -16, Upward::partlyByPeaks), "turned up only 1.0 dB", 2 },
        { verdict (-14, -3.0, 3.0, -14, Upward::full), "turned up", 0 },
        { verdict (-14, -3.0, 2.5, -14, Upward::full), "turned up 2.5 dB", 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (serviceVerdictWords (c.v), c.words);
        EXPECT_EQ (verdictTone (c.v), c.tone) << c.words;
    }
}

TEST (LoudnessPicture, FileNameIsTheLastPathPart)
{
    // Both kinds of slash separate parts on every platform, and a path that ends in one has an
    // empty name.
    const struct { std::string path, name; } cases[] = {
        { "/a/b/song.wav", "song.wav" }, { "C:\\x\\y.flac", "y.flac" }, { "plain.wav", "plain.wav" }, { "/a/b/", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fileNameOf (c.path).toStdString(), c.name);
}

TEST (LoudnessPicture, WriterFollowsTheExtension)
{
    // Case does not matter in the extension, but a dot is needed: a file called just "png" gets no
    // writer.
    EXPECT_NE (dynamic_cast<PngWriter*> (makePictureWriter (juce::File ("/tmp/x.PNG"), 2.0f).get()), nullptr);
    EXPECT_NE (dynamic_cast<SvgWriter*> (makePictureWriter (juce::File ("/tmp/picture.Svg"), 2.0f).get()), nullptr);
    EXPECT_EQ (makePictureWriter (juce::File ("/tmp/picture.jpeg"), 1.0f), nullptr);
    EXPECT_EQ (makePictureWriter (juce::File ("/tmp/png"), 1.0f), nullptr);
}

TEST (LoudnessPicture, RendersTheLayoutWithoutAReport)
{
    // A silent file: no integrated loudness and so no verdicts, readings "n/a".
    Measured measured;
    measured.path = "/music/silence.wav";
    const StreamingService* none = nullptr;
    const LoudnessPicture picture (measured, none, "Pellory Brimvale");
    EXPECT_EQ (picture.verdict, nullptr);

    const auto image = renderPicture (picture, 640, 300, 1.5f);
    // 640 x 300 points at scale 1.5. These are ASSERTs because the pixel reads below rely on the
    // size.
    ASSERT_EQ (image.getWidth(), 960);
    ASSERT_EQ (image.getHeight(), 450);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff090613u);
    EXPECT_EQ (image.getPixelAt (959, 449).getARGB(), 0xff090613u);
    // Text of the title row sits inside the inner box, never in the margin.
    int painted = 0;
    // The 20-point margin is 30 pixels here, and the title row of 28 points ends at (20 + 28) *
    // 1.5 = 72.
    for (int x = 30; x < 930; ++x)
        for (int y = 30; y < 72; ++y)
            painted += image.getPixelAt (x, y).getARGB() != 0xff090613u ? 1 : 0;
    EXPECT_GT (painted, 0);
}
