#include "brimvale/screens/desk/DeltaView.h"
#include "brimvale/screens/desk/GainLane.h"

#include "brimvale/desk/DeskWords.h"
#include "brimvale/desk/runner/FileSamples.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/screens/desk/LaneDrawing.h"
#include "brimvale/shared/MasterFiles.h"
#include "core/measure/CoreTargets.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "BlockFixture.h"
#include "Gallery.h"
#include "MessagePump.h"
#include "TempUser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using vantrel::session::GainTrace;

namespace
{
using blockfixture::IdleJobs;
using blockfixture::services;

constexpr double rate = 8000.0;
// Long enough that a lane's px column over the whole track spans more than two trace points.
constexpr double seconds = 60.0;

/** A measurement of a minute whose wave trace holds a steady peak of 0.5, one point per 10 ms. */
tamblet::Measured steadyTrack()
{
    tamblet::Measured m;
    m.path = "/nowhere/song.wav";
    m.report.sampleRate = rate;
    m.report.channels = 1;
    m.report.seconds = seconds;
    m.report.waveColumnSeconds = 0.01;
    m.report.waveColumns = std::vector<tamblet::dorvel::TracePoint> (6000, { 0.5f, 0.5f, 0.35f, 0.0f, 0.0f, 0.0f });
    return m;
}

/** A pixel test: within 24 of the colour in every channel. */
std::function<bool (juce::Colour)> near (juce::Colour colour)
{
    return [colour] (juce::Colour c) {
        return std::abs (c.getRed() - colour.getRed()) < 24 && std::abs (c.getGreen() - colour.getGreen()) < 24
            && std::abs (c.getBlue() - colour.getBlue()) < 24;
    };
}

int count (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

const auto pink = [] (juce::Colour c) { return c.getRed() > 110 && c.getRed() > c.getGreen() + 40 && c.getBlue() > c.getGreen() + 10; };
const auto red = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 90; };
const auto blue = [] (juce::Colour c) { return c.getBlue() > 150 && c.getBlue() > c.getRed() + 60; };

class LaneFixture
{
public:
    explicit LaneFixture (Edition edition) : desk (edition) { track.setReport (steadyTrack()); }

    /** A made, measured master with a glue trace taking 3 dB throughout and the measurement of
        the steady track; `samples` are its file's. */
    Desk::Master& made (std::shared_ptr<tamblet::dorvel::SampleSource> samples = nullptr)
    {
        Desk::Master m;
        m.number = desk.nextNumber();
        m.targetKey = "spotify";
        m.targetName = "Spotify";
        m.state = MasterState::made;
        m.measured = steadyTrack();
        m.result = MasterResult {};
        m.result->gainTraces = { GainTrace { "glue", 0.1, std::vector<float> (600, -3.0f) } };
        m.result->deviceTakes = { { "glue", 2.37 } };
        m.samples = std::move (samples);
        return desk.adoptMaster (std::move (m));
    }

    static juce::Image snapshot (UnderLane& lane, const std::string& name)
    {
        auto image = lane.createComponentSnapshot (lane.getLocalBounds(), false);
        gallery::keep (image, name);
        return image;
    }

    Desk desk;
    tamblet::dorvel::TrackModel track { services() };
    MasterRunner runner { desk, std::make_unique<IdleJobs>() };
};

class UnderLaneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tamblet::dorvel::loadUiFonts();
        tamblet::i18n::Phrasebook::instance().load (deskWords, deskWordsSize);
    }

    void TearDown() override { messagepump::runPendingMessages(); }

    /** A master file of a minute: 0.5 for its first half, 0.25 (6 dB lower) for its second. */
    static std::shared_ptr<tamblet::dorvel::SampleSource> quieterSecondHalf()
    {
        const auto folder = tempuser::userFolder() / "lanes";
        std::filesystem::create_directories (folder);
        const juce::File file (juce::String ((folder / "#1 Spotify.wav").string()));
        std::vector<std::vector<float>> channels (1, std::vector<float> (static_cast<std::size_t> (rate * seconds), 0.5f));
        std::fill (channels[0].begin() + static_cast<std::ptrdiff_t> (rate * seconds / 2), channels[0].end(), 0.25f);
        EXPECT_EQ (files::write (file, channels, rate, { files::wav, 32 }), "");
        return FileSamples::open (file);
    }
};
} // namespace

// With no master to show, the lane says why: the active master is not made yet, or the original
// plays (and the lanes show nothing while it does).
TEST_F (UnderLaneTest, WithoutAMasterTheLaneSaysWhy)
{
    LaneFixture f (Edition::one);
    f.desk.setPlace (0, LanePlace::lane);
    EXPECT_EQ (laneMessage (f.desk), "The original plays: choose a master to see it here");

    Desk::Master queued;
    queued.number = 3;
    queued.targetKey = "spotify";
    f.desk.adoptMaster (std::move (queued));
    f.desk.setActive (3);
    EXPECT_EQ (laneMessage (f.desk), "#3 is not made yet");

    GainLane lane (f.desk, f.track);
    lane.setSize (900, 120);
    const auto image = LaneFixture::snapshot (lane, "lane-gain-not-made");
    const auto area = lane.traceArea().toNearestInt();
    EXPECT_GT (count (image, area.withSizeKeepingCentre (240, 16), [] (juce::Colour c) { return c.getRed() > 90; }), 30)
        << "the message, centred";
    EXPECT_EQ (count (image, area, pink), 0);
}

// An Edition-1 desk with the GR lane placed: the active master's glue trace 3 dB down at an
// automatic scale of 3 dB (the trace at the bottom of the inset area), its takes beside it, the
// play cursor at 15 s of the whole track. The same desk of Edition 0 keeps the place off: the
// lane shows no master.
TEST_F (UnderLaneTest, TheGainLaneShowsTheActiveMastersTracesOnlyInEditionOne)
{
    for (const Edition edition : { Edition::one, Edition::zero })
    {
        SCOPED_TRACE (static_cast<int> (edition));
        LaneFixture f (edition);
        f.desk.setPlace (0, LanePlace::lane);
        const int number = f.made().number;
        f.desk.setActive (number);
        f.track.setPosition (15.0);

        GainLane lane (f.desk, f.track);
        lane.setSize (900, 120);
        const auto image = LaneFixture::snapshot (lane, edition == Edition::one ? "lane-gain-edition-1" : "lane-gain-edition-0");
        const auto area = lane.traceArea();
        EXPECT_EQ (area, juce::Rectangle<float> (127.0f, 0.0f, 771.0f, 114.0f));
        if (edition == Edition::zero)
        {
            EXPECT_EQ (f.desk.laneMaster (0), nullptr);
            EXPECT_EQ (count (image, area.toNearestInt(), pink), 0);
            continue;
        }
        ASSERT_EQ (f.desk.laneMaster (0), f.desk.find (number));
        EXPECT_EQ (autoGrScaleDb (f.desk), 3);
        // The inset area runs from 6 to 108: 3 dB of 3 is its bottom edge.
        EXPECT_GT (count (image, { 140, 106, 700, 3 }, pink), 600);
        EXPECT_GT (count (image, { 140, 20, 700, 80 }, [] (juce::Colour c) { return c.getRed() > c.getGreen() + 10; }), 700 * 80 * 9 / 10)
            << "the fill above the line";
        const int cursor = juce::roundToInt (15.0 / 60.0 * 771.0 + 127.0 - 0.75);
        EXPECT_GT (count (image, { cursor, 10, 1, 90 }, near (juce::Colour (0xff9778ffu))), 80);
        EXPECT_GT (count (image, { 10, 15, 98, 13 }, near (juce::Colour (0xffd656a8u))), 5) << "the glue's take";
    }
}

// The lane lines up with the block stack's content, not its own width, when it is told it.
TEST_F (UnderLaneTest, TheTraceAreaLiesUnderTheBlocksPlots)
{
    LaneFixture f (Edition::one);
    GainLane lane (f.desk, f.track);
    lane.setSize (900, 80);
    lane.contentWidth = [] { return 700; };
    EXPECT_EQ (lane.traceArea(), juce::Rectangle<float> (127.0f, 0.0f, 571.0f, 74.0f));
    EXPECT_EQ (lane.infoArea(), juce::Rectangle<float> (0.0f, 0.0f, 116.0f, 74.0f));
    lane.contentWidth = [] { return 100; };
    EXPECT_EQ (lane.traceArea(), juce::Rectangle<float> (98.0f, 0.0f, 0.0f, 74.0f));
}

// The stored traces of both reports match, but the master's file is 6 dB lower in its second
// half: over the whole track the delta is flat, and zoomed into the second half, closer than two
// trace points a column, it is read from the master's file and shows red bars. Without the
// file's samples the same zoom stays flat.
TEST_F (UnderLaneTest, TheDeltaLaneReadsTheMastersFileWhenZoomedIn)
{
    LaneFixture f (Edition::one);
    f.desk.setPlace (1, LanePlace::lane);
    const auto samples = quieterSecondHalf();
    ASSERT_NE (samples, nullptr);
    auto& master = f.made (samples);
    const int number = master.number;
    f.desk.setActive (number);

    DeltaView lane (f.desk, f.track, f.runner);
    lane.setSize (900, 110);
    const auto area = lane.traceArea().toNearestInt();
    const auto whole = LaneFixture::snapshot (lane, "lane-delta-whole");
    EXPECT_EQ (count (whole, area, red), 0);
    EXPECT_GT (count (whole, area, blue), 600) << "the flat bars";

    f.desk.setView (0.7, 0.702);
    const auto zoomed = LaneFixture::snapshot (lane, "lane-delta-zoomed");
    EXPECT_GT (count (zoomed, area, red), 700 * 20);

    f.desk.find (number)->samples.reset();
    const auto without = LaneFixture::snapshot (lane, "lane-delta-zoomed-without-file");
    EXPECT_EQ (count (without, area, red), 0);
}

// Ctrl and the wheel over the lane zoom the desk's view like the blocks do.
TEST_F (UnderLaneTest, TheWheelZoomsTheView)
{
    LaneFixture f (Edition::one);
    DeltaView lane (f.desk, f.track, f.runner);
    lane.setSize (900, 110);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 500.0f, 50.0f },
                                  juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), juce::MouseInputSource::defaultPressure,
                                  0.0f, 0.0f, 0.0f, 0.0f, &lane, &lane, now, { 500.0f, 50.0f }, now, 1, false);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.3f;
    lane.mouseWheelMove (event, wheel);
    EXPECT_LT (f.desk.viewTo() - f.desk.viewFrom(), 0.5);
}
