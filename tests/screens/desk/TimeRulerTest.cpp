#include "brimvale/screens/desk/TimeRuler.h"

#include "DrawerTestSupport.h"
#include "Gallery.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tamblet;
using namespace tamblet::brimvale;
using drawertest::mouseAt;
using drawertest::snapshot;

namespace
{
/** A measurement of `seconds` at the rate and channels, of the file at `path`. */
Measured reportOf (const juce::File& file, double seconds, double rate = 48000.0, int channels = 2)
{
    Measured measured;
    measured.path = file.getFullPathName().toStdString();
    measured.report.seconds = seconds;
    measured.report.sampleRate = rate;
    measured.report.channels = channels;
    return measured;
}

/** A ruler whose axis is 1000 px wide: the blocks are 127 + 1000 + 2 px. */
struct Rig
{
    Rig()
    {
        drawertest::loadDeskWords();
        ruler.setSize (1129, 40);
        ruler.contentWidth = [] { return 1129; };
        ruler.onSeek = [this] (double seconds) { seeks.push_back (seconds); };
    }

    Desk desk { Edition::zero };
    std::vector<StreamingService> services = streamingServices();
    dorvel::TrackModel track { services };
    TimeRuler ruler { desk, track };
    std::vector<double> seeks;
};

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

bool isCueColour (juce::Colour c) { return c.getRed() > 150 && c.getBlue() < 100 && c.getAlpha() > 100; }
} // namespace

// A whole 3-minute track over 1000 px ticks every 15 s (10 s would be 55.6 px apart); 2 s of it
// every 0.2 s, labelled with one decimal.
TEST (TimeRuler, TicksStepByTheRoomTheyHave)
{
    Rig rig;
    rig.track.setReport (reportOf (juce::File ("/nowhere/song.wav"), 180.0));
    EXPECT_EQ (rig.ruler.tickStep(), 15.0);
    const auto labels = rig.ruler.tickLabels();
    ASSERT_EQ (labels.size(), 13u);
    EXPECT_EQ (labels[0], juce::String ("0:00"));
    EXPECT_EQ (labels[1], juce::String ("0:15"));
    EXPECT_EQ (labels[12], juce::String ("3:00"));

    rig.desk.setView (0.0, 2.0 / 180.0);
    EXPECT_DOUBLE_EQ (rig.ruler.tickStep(), 0.2);
    const auto fine = rig.ruler.tickLabels();
    ASSERT_GE (fine.size(), 11u);
    EXPECT_EQ (fine[0], juce::String ("0:00.0"));
    EXPECT_EQ (fine[6], juce::String ("0:01.2"));

    // The narrowest view of a 10 s track is 0.02 s; 0.05 s of it tick every 5 ms.
    rig.track.setReport (reportOf (juce::File ("/nowhere/short.wav"), 10.0));
    rig.desk.setView (0.0, 0.05 / 10.0);
    EXPECT_DOUBLE_EQ (rig.ruler.tickStep(), 0.005);
    EXPECT_EQ (rig.ruler.tickLabels()[3], juce::String ("0:00.015"));
}

// The readout is whole seconds while the whole track shows, tenths when zoomed to 5..60 s.
TEST (TimeRuler, TheReadoutShowsMoreDecimalsWhenZoomedIn)
{
    Rig rig;
    rig.track.setReport (reportOf (juce::File ("/nowhere/song.wav"), 179.6));
    rig.track.setPosition (65.3);
    EXPECT_EQ (rig.ruler.readoutText(), juce::String ("1:05 / 3:00"));
    rig.desk.setView (5.0 / 179.6, 60.0 / 179.6);
    EXPECT_EQ (rig.ruler.readoutText(), juce::String ("1:05.3 / 3:00"));
    rig.desk.setView (64.0 / 179.6, 67.0 / 179.6);
    EXPECT_EQ (rig.ruler.readoutText(), juce::String ("1:05.30 / 3:00"));
    rig.desk.setView (0.0, 100.0 / 179.6);
    EXPECT_EQ (rig.ruler.readoutText(), juce::String ("1:05 / 3:00"));
}

// The short format comes from probing the source file; a file that cannot be probed falls back
// on the report's rate and channels and names no depth.
TEST (TimeRuler, ShortFormatsAndTheirTooltip)
{
    struct Case
    {
        double rate;
        int channels;
        int bits;
        const char* expected;
    };
    for (const auto& c : { Case { 44100.0, 2, 24, "44.1/24 2ch" }, Case { 48000.0, 2, 32, "48/32f 2ch" },
                           Case { 96000.0, 1, 16, "96/16 1ch" } })
    {
        Rig rig;
        const auto file = drawertest::writeTone (0.1, -6.0, c.rate, c.channels, c.bits);
        rig.track.setReport (reportOf (file, 144.0, c.rate, c.channels));
        EXPECT_EQ (rig.ruler.sourceFormatShort(), juce::String (c.expected));
    }

    Rig probed;
    probed.track.setReport (reportOf (drawertest::writeTone (0.1, -6.0, 48000.0, 2, 24), 144.0));
    const auto tip = utf8 ("48 kHz \xC2\xB7 24-bit \xC2\xB7 stereo \xC2\xB7 length 2:24");
    EXPECT_EQ (probed.ruler.tooltipAt ({ 12.0f, 7.0f }), tip);
    EXPECT_EQ (probed.ruler.tooltipAt ({ 14.0f, 32.0f }), tip);
    EXPECT_EQ (probed.ruler.tooltipAt ({ 600.0f, 7.0f }), juce::String());

    // A ruler made over a report already held reads its format at once.
    Rig later;
    later.track.setReport (reportOf (drawertest::writeTone (0.1, -6.0, 44100.0, 2, 24), 144.0, 44100.0));
    TimeRuler made (later.desk, later.track);
    EXPECT_EQ (made.sourceFormatShort(), juce::String ("44.1/24 2ch"));

    Rig unprobed;
    unprobed.track.setReport (reportOf (juce::File ("/nowhere/song.wav"), 5.0, 96000.0, 1));
    EXPECT_EQ (unprobed.ruler.sourceFormatShort(), juce::String ("96 1ch"));
    EXPECT_EQ (unprobed.ruler.tooltipAt ({ 12.0f, 7.0f }), utf8 ("96 kHz \xC2\xB7 mono \xC2\xB7 length 0:05"));
}

// With the axis 78 px in, the format is wider than its room: not shown, no tooltip over its
// place; the shorter length still is.
TEST (TimeRuler, AFormatWiderThanItsRoomIsNotShown)
{
    Rig rig;
    rig.ruler.contentWidth = [] { return 80; };
    rig.track.setReport (reportOf (drawertest::writeTone (0.1, -6.0, 44100.0, 2, 24), 180.0, 44100.0));
    EXPECT_EQ (rig.ruler.sourceFormatShort(), juce::String ("44.1/24 2ch"));
    EXPECT_EQ (rig.ruler.tooltipAt ({ 12.0f, 7.0f }), juce::String());
    EXPECT_TRUE (rig.ruler.tooltipAt ({ 12.0f, 30.0f }).endsWith ("length 3:00"));
}

// Without a report the ruler draws nothing, takes no click and has no tooltip.
TEST (TimeRuler, WithoutAReportItIsEmptyAndDeaf)
{
    Rig rig;
    rig.desk.setOnSwitch (OnSwitch::cue);
    const auto image = snapshot (rig.ruler);
    EXPECT_EQ (drawertest::strongestInk (image, image.getBounds()), 0);
    rig.ruler.mouseDown (mouseAt (rig.ruler, { 127.0f, 20.0f }));
    rig.ruler.mouseDrag (mouseAt (rig.ruler, { 400.0f, 20.0f }, true));
    rig.ruler.mouseUp (mouseAt (rig.ruler, { 400.0f, 20.0f }, true));
    EXPECT_TRUE (rig.seeks.empty());
    EXPECT_FALSE (rig.desk.cueDragging());
    EXPECT_EQ (rig.ruler.tooltipAt ({ 12.0f, 7.0f }), juce::String());
}

// A press and a drag seek to the time under the mouse; with the switch following playback the
// cue flag is not drawn and a press at its place seeks too.
TEST (TimeRuler, PressesSeekAndTheCueShowsOnlyWhenSwitchesJumpToIt)
{
    Rig rig;
    rig.track.setReport (reportOf (juce::File ("/nowhere/song.wav"), 180.0));
    rig.desk.setCue (30.0, false);
    const float cueX = 127.0f + 1000.0f * 30.0f / 180.0f;
    EXPECT_FLOAT_EQ (rig.ruler.cueX(), cueX);

    const auto following = snapshot (rig.ruler);
    EXPECT_FALSE (isCueColour (following.getPixelAt (juce::roundToInt (cueX) + 2, 7)));
    rig.ruler.mouseDown (mouseAt (rig.ruler, { cueX, 20.0f }));
    rig.ruler.mouseDrag (mouseAt (rig.ruler, { 127.0f + 250.0f, 20.0f }, true));
    rig.ruler.mouseUp (mouseAt (rig.ruler, { 127.0f + 250.0f, 20.0f }, true));
    ASSERT_EQ (rig.seeks.size(), 2u);
    EXPECT_NEAR (rig.seeks[0], 30.0, 1e-3);
    EXPECT_NEAR (rig.seeks[1], 45.0, 1e-3);

    rig.desk.setOnSwitch (OnSwitch::cue);
    rig.track.setPosition (90.0);
    const auto cueing = snapshot (rig.ruler);
    gallery::keep (cueing, "ruler-cue");
    EXPECT_TRUE (isCueColour (cueing.getPixelAt (juce::roundToInt (cueX) + 2, 7)));
    // The play position's triangle hangs under the base line at 90 s.
    EXPECT_EQ (cueing.getPixelAt (627, 24).getARGB(), 0xff9778ffu);
    rig.ruler.mouseDown (mouseAt (rig.ruler, { cueX + 5.0f, 20.0f }));
    EXPECT_EQ (rig.seeks.size(), 2u);
    rig.ruler.mouseUp (mouseAt (rig.ruler, { cueX + 5.0f, 20.0f }));
}

// The cue's flag covers no time label and its line no readout digit: a label under the flag
// moves beside it, every label stays clear of the others and none is lost.
TEST (TimeRuler, TheCueFlagCoversNoText)
{
    struct Case
    {
        const char* name;
        double trackSeconds, viewTo, cueSeconds;
    };
    const Case cases[] = {
        { "at the start", 180.0, 1.0, 0.0 },
        { "on a tick", 180.0, 1.0, 15.0 },
        { "just before a tick", 180.0, 1.0, 13.5 },
        { "over the readout", 180.0, 1.0, 6.0 },
        { "at the end", 180.0, 1.0, 180.0 },
        { "zoomed in on decimals", 180.0, 2.0 / 180.0, 1.19 },
        { "an hour long", 7200.0, 1.0, 600.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.track.setReport (reportOf (juce::File ("/nowhere/song.wav"), c.trackSeconds));
        rig.desk.setView (0.0, c.viewTo);
        rig.desk.setOnSwitch (OnSwitch::cue);
        rig.desk.setCue (c.cueSeconds, false);

        const auto flag = rig.ruler.cueFlagBox();
        ASSERT_FALSE (flag.isEmpty());
        EXPECT_FALSE (rig.ruler.cueLineBox().intersects (rig.ruler.readoutBox()));
        const auto boxes = rig.ruler.tickLabelBoxes();
        ASSERT_EQ (boxes.size(), rig.ruler.tickLabels().size());
        for (std::size_t i = 0; i < boxes.size(); ++i)
        {
            EXPECT_FALSE (boxes[i].isEmpty()) << i;
            EXPECT_FALSE (boxes[i].intersects (flag)) << i;
            EXPECT_GE (boxes[i].getX(), 0.0f) << i;
            EXPECT_LE (boxes[i].getRight(), static_cast<float> (rig.ruler.getWidth())) << i;
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE (boxes[i].intersects (boxes[j])) << i << " and " << j;
        }
    }
}

// Drawn, "0:00" under a cue at the start shows as much of its ink as without the cue.
TEST (TimeRuler, TheFirstLabelShowsWholeBesideACueAtTheStart)
{
    Rig rig;
    rig.track.setReport (reportOf (juce::File ("/nowhere/song.wav"), 180.0));
    rig.desk.setCue (0.0, false);
    // The label colour, a light violet: blue well above red, which the cue's amber is not.
    const auto labelInk = [] (const juce::Image& image) {
        int count = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 60; x < 170; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 120 && c.getBlue() > 160 && c.getBlue() > c.getRed() + 40)
                    ++count;
        return count;
    };
    const int alone = labelInk (snapshot (rig.ruler));
    rig.desk.setOnSwitch (OnSwitch::cue);
    const auto cueing = snapshot (rig.ruler);
    gallery::keep (cueing, "ruler-cue-at-start");
    ASSERT_GT (alone, 20);
    EXPECT_GE (labelInk (cueing), alone * 9 / 10);
}

// Peaks above 45 % of the loudest take the cue within 1.5 % of the visible span; of two peaks
// closer than a hundredth of the trace the earlier counts.
TEST (TimeRuler, TheCueSnapsToTheLoudPeaks)
{
    Rig rig;
    auto measured = reportOf (juce::File ("/nowhere/song.wav"), 10.0);
    std::vector<WaveColumn> points (1000);
    for (auto& point : points)
        point.peak = 0.05f;
    points[200].peak = 0.5f;  // 2.00 s, above 45 % of the loudest
    points[300].peak = 0.8f;  // 3.00 s
    points[305].peak = 0.8f;  // 3.05 s: too close to 3.00 s to count
    points[500].peak = 1.0f;  // 5.00 s, the loudest
    points[700].peak = 0.4f;  // 7.00 s, below 45 %
    measured.report.waveColumns = points;
    measured.report.waveColumnSeconds = 0.01;
    rig.track.setReport (measured);

    EXPECT_DOUBLE_EQ (rig.ruler.snapToPeak (5.1), 5.0);
    EXPECT_DOUBLE_EQ (rig.ruler.snapToPeak (3.06), 3.0);
    EXPECT_DOUBLE_EQ (rig.ruler.snapToPeak (1.9), 2.0);
    EXPECT_DOUBLE_EQ (rig.ruler.snapToPeak (7.05), 7.05);
    EXPECT_DOUBLE_EQ (rig.ruler.snapToPeak (2.2), 2.2);

    // Zoomed to the first half, the reach is 0.075 s.
    rig.desk.setView (0.0, 0.5);
    EXPECT_DOUBLE_EQ (rig.ruler.snapToPeak (5.1), 5.1);
    EXPECT_DOUBLE_EQ (rig.ruler.snapToPeak (2.05), 2.0);

    // Dragging the flag: the cue lands on the peak and is kept only on release.
    rig.desk.setView (0.0, 1.0);
    rig.desk.setOnSwitch (OnSwitch::cue);
    rig.desk.setCue (0.5, false);
    rig.ruler.mouseDown (mouseAt (rig.ruler, { 127.0f + 50.0f, 10.0f }));
    rig.ruler.mouseDrag (mouseAt (rig.ruler, { 127.0f + 510.0f, 10.0f }, true));
    EXPECT_DOUBLE_EQ (rig.desk.cueSeconds(), 5.0);
    EXPECT_TRUE (rig.desk.cueDragging());
    rig.ruler.mouseUp (mouseAt (rig.ruler, { 127.0f + 510.0f, 10.0f }, true));
    EXPECT_FALSE (rig.desk.cueDragging());
    EXPECT_DOUBLE_EQ (rig.desk.cueSeconds(), 5.0);
    EXPECT_TRUE (rig.seeks.empty());
}

// The last label, at the ruler's right end, is moved inside rather than cut.
TEST (TimeRuler, ALabelAtTheRightEndStaysInside)
{
    Rig rig;
    rig.track.setReport (reportOf (drawertest::writeTone (0.1, -6.0, 44100.0, 2, 24), 180.0, 44100.0));
    rig.track.setPosition (65.3);
    const auto image = snapshot (rig.ruler);
    gallery::keep (image, "ruler-whole");
    EXPECT_GT (drawertest::strongestInk (image, { 1075, 0, 40, 15 }), 150);
    EXPECT_EQ (drawertest::strongestInk (image, { 1124, 0, 5, 15 }), 0);
    // The base line runs along the axis only.
    EXPECT_GT (image.getPixelAt (600, 22).getAlpha(), 150);
    EXPECT_EQ (image.getPixelAt (120, 22).getAlpha(), 0);
}

TEST (TimeRuler, TheWheelWithCtrlZoomsTheDesk)
{
    Rig rig;
    rig.track.setReport (reportOf (juce::File ("/nowhere/song.wav"), 180.0));
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    rig.ruler.mouseWheelMove (mouseAt (rig.ruler, { 627.0f, 20.0f }, false, juce::ModifierKeys::ctrlModifier), wheel);
    EXPECT_LT (rig.desk.viewTo() - rig.desk.viewFrom(), 0.5);
    EXPECT_GT (rig.desk.viewFrom(), 0.0);
}
