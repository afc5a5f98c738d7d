#include "brimvale/screens/desk/BlockView.h"

#include "brimvale/desk/DeskWords.h"
#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/desk/runner/FileSamples.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/desk/LaneDrawing.h"
#include "brimvale/shared/MasterFiles.h"
#include "core/measure/CoreTargets.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/ConfirmDialog.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "BlockFixture.h"
#include "Gallery.h"
#include "MessagePump.h"
#include "TempUser.h"

#include <gtest/gtest.h>

#include <filesystem>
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
constexpr double seconds = 60.0;

/** A minute whose wave trace holds a steady peak of 0.5, one point per 10 ms. */
tamblet::Measured steadyTrack (double lufs)
{
    tamblet::Measured m;
    m.path = "/nowhere/song.wav";
    m.report.sampleRate = rate;
    m.report.channels = 1;
    m.report.seconds = seconds;
    m.report.integratedLufs = lufs;
    m.report.truePeakDbtp = -1.1;
    m.report.lraLu = 4.0;
    m.report.waveColumnSeconds = 0.01;
    m.report.waveColumns = std::vector<tamblet::dorvel::TracePoint> (6000, { 0.5f, 0.5f, 0.35f, 0.0f, 0.0f, 0.0f });
    return m;
}

/** A master file of a minute: 0.5 for its first half, 0.25 (6 dB lower) for its second, so that
    only the audio, not the stored trace, shows the drop. */
std::shared_ptr<tamblet::dorvel::SampleSource> quieterSecondHalf()
{
    // A folder of its own for every file: a file still mapped by another desk is never rewritten.
    static int made = 0;
    const auto folder = tempuser::userFolder() / "in-block" / std::to_string (++made);
    std::filesystem::create_directories (folder);
    const juce::File file (juce::String ((folder / "#1 Spotify.wav").string()));
    std::vector<std::vector<float>> channels (1, std::vector<float> (static_cast<std::size_t> (rate * seconds), 0.5f));
    std::fill (channels[0].begin() + static_cast<std::ptrdiff_t> (rate * seconds / 2), channels[0].end(), 0.25f);
    EXPECT_EQ (files::write (file, channels, rate, { files::wav, 32 }), "");
    return FileSamples::open (file);
}

using Test = std::function<bool (juce::Colour)>;

int count (const juce::Image& image, juce::Rectangle<int> area, const Test& test)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

/** Within 24 of the colour in every channel. */
Test near (juce::Colour colour)
{
    return [colour] (juce::Colour c) {
        return std::abs (c.getRed() - colour.getRed()) < 24 && std::abs (c.getGreen() - colour.getGreen()) < 24
            && std::abs (c.getBlue() - colour.getBlue()) < 24;
    };
}

const Test pink = [] (juce::Colour c) { return c.getRed() > 110 && c.getRed() > c.getGreen() + 40 && c.getBlue() > c.getGreen() + 10; };
const Test red = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; };
const Test blue = [] (juce::Colour c) { return c.getBlue() > 150 && c.getBlue() > c.getRed() + 60; };

/** A desk of the edition with both lanes placed in the blocks and one made master #1: a glue
    trace 3 dB down throughout, its take, the steady measurement and its file's samples. */
struct InBlockDesk
{
    explicit InBlockDesk (Edition edition) : desk (edition)
    {
        track.setReport (steadyTrack (-16.0));
        desk.setPlace (0, LanePlace::inBlocks);
        desk.setPlace (1, LanePlace::inBlocks);

        Desk::Master m;
        m.number = desk.nextNumber();
        m.targetKey = "spotify";
        m.targetName = "Spotify";
        m.state = MasterState::made;
        m.job = 41;
        m.measured = steadyTrack (-14.0);
        m.result = MasterResult {};
        m.result->targetKey = "spotify";
        m.result->integratedLufs = -14.0;
        m.result->truePeakDbtp = -1.1;
        m.result->lraLu = 4.0;
        m.result->gainTraces = { GainTrace { "glue", 0.1, std::vector<float> (600, -3.0f) } };
        m.result->deviceTakes = { { "glue", 2.37 } };
        // The lanes alone in the plot: no wave under them to mistake for their ink.
        m.wave = false;
        m.samples = quieterSecondHalf();
        number = desk.adoptMaster (std::move (m)).number;
    }

    BlockView& block (int width, int height)
    {
        view = std::make_unique<BlockView> (number, desk, track, runner, downloads, nullptr);
        view->setSize (width, height);
        return *view;
    }

    juce::Image snapshot (const std::string& name)
    {
        auto image = view->createComponentSnapshot (view->getLocalBounds(), false);
        gallery::keep (image, name);
        return image;
    }

    Desk desk;
    tamblet::dorvel::TrackModel track { services() };
    MasterRunner runner { desk, std::make_unique<IdleJobs>() };
    tamblet::dorvel::ConfirmDialog dialog;
    Downloads downloads { desk, &track, &runner, nullptr, dialog, [] { return static_cast<juce::Component*> (nullptr); } };
    std::unique_ptr<BlockView> view;
    int number = 0;
};

class InBlockLanesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tamblet::dorvel::loadUiFonts();
        tamblet::i18n::Phrasebook::instance().load (deskWords, deskWordsSize);
    }

    void TearDown() override { messagepump::runPendingMessages(); }
};

// A 900 x 300 block: its plot (127, 0, 771, 294) is split into the wave (0..147), the GR strip
// (147..220.5) and the delta strip (220.5..286, ending 8 px above the plot's bottom).
constexpr int blockWidth = 900;
constexpr int blockHeight = 300;
// The GR traces' area: 2 px under the strip's rule, 3 px short of its end; 3 dB of a 3 dB scale
// is its bottom edge.
const juce::Rectangle<int> grBottom { 140, 215, 740, 4 };
const juce::Rectangle<int> grFill { 140, 160, 740, 50 };
// The delta's bars: inside the strip's frame, 1 px in on every side.
const juce::Rectangle<int> deltaBars { 128, 224, 769, 58 };
// The column parts: GR's two rows of two devices, then the delta's lift and spread.
const juce::Rectangle<int> grFirstRow { 10, 162, 98, 13 };
const juce::Rectangle<int> liftRow { 10, 236, 98, 13 };
const juce::Rectangle<int> spreadRow { 10, 249, 98, 13 };
} // namespace

// On an Edition-1 desk the master's block draws its glue trace along the bottom of its GR strip
// with the fill above it, the delta's bars (flat over the whole track: the stored traces match),
// and beside them the glue's take with its square and the delta's lift and spread. Zoomed into
// the second half, closer than two trace points a column, the delta reads the master's file,
// which is 6 dB lower there: red bars.
TEST_F (InBlockLanesTest, AnEditionOneBlockDrawsItsLanesInside)
{
    InBlockDesk f (Edition::one);
    ASSERT_EQ (f.desk.lanesInBlock (f.number), (BlockLanes { true, true }));
    auto& view = f.block (blockWidth, blockHeight);
    EXPECT_EQ (view.columnMode(), 0) << "the column keeps its roomiest mode above the lanes";

    const auto image = f.snapshot ("block-in-block-lanes");
    EXPECT_EQ (autoGrScaleDb (f.desk), 3);
    EXPECT_GT (count (image, grBottom, pink), 600) << "the glue's line at the strip's bottom";
    EXPECT_GT (count (image, grFill, [] (juce::Colour c) { return c.getRed() > c.getGreen() + 10; }), 740 * 50 * 9 / 10)
        << "the fill above the line";
    EXPECT_GT (count (image, deltaBars, blue), 600) << "the flat bars";
    EXPECT_EQ (count (image, deltaBars, red), 0);
    EXPECT_GT (count (image, grFirstRow, near (juce::Colour (0xffd656a8u))), 20) << "the glue's square and take";
    EXPECT_GT (count (image, liftRow, near (juce::Colour (0xff8fc3f9u))), 10) << "the lift";
    EXPECT_GT (count (image, spreadRow, near (juce::Colour (0xffff8a8au))), 10) << "the spread";
    EXPECT_EQ (count (image, { 0, 0, blockWidth, 140 }, pink), 0) << "nothing of the lanes over the wave's part";

    f.desk.setView (0.7, 0.702);
    const auto zoomed = f.snapshot ("block-in-block-lanes-zoomed");
    EXPECT_GT (count (zoomed, deltaBars, red), 700 * 10) << "the master's file is 6 dB lower";

    f.desk.setView (0.0, 1.0);
    f.desk.find (f.number)->wave = true;
    f.snapshot ("block-in-block-lanes-with-wave");
}

// The same desk of Edition 0 keeps the lanes off: the block draws neither traces nor bars nor
// the lanes' figures.
TEST_F (InBlockLanesTest, AnEditionZeroBlockDrawsNoLanes)
{
    InBlockDesk f (Edition::zero);
    EXPECT_EQ (f.desk.lanesInBlock (f.number), (BlockLanes { false, false }));
    f.block (blockWidth, blockHeight);
    const auto image = f.snapshot ("block-in-block-lanes-edition-0");
    const juce::Rectangle<int> below { 0, 140, blockWidth, blockHeight - 140 };
    EXPECT_EQ (count (image, below, pink), 0);
    EXPECT_EQ (count (image, below, blue), 0);
    EXPECT_EQ (count (image, below, red), 0);
    EXPECT_EQ (count (image, below, near (juce::Colour (0xff8fc3f9u))), 0);
}

// Inside a block the lanes' rows tell how their figures are measured; the strip's title has no
// tip of its own there, and a block without lanes gives none.
TEST_F (InBlockLanesTest, TheLanesRowsHaveTheirTips)
{
    InBlockDesk f (Edition::one);
    auto& view = f.block (blockWidth, blockHeight);
    f.snapshot ("block-in-block-lanes-tips");

    const auto glue = view.tooltipAt ({ 30.0f, 168.0f });
    EXPECT_TRUE (glue.startsWith (words ("traceGlue") + "\n" + words ("grGlueTip"))) << glue;
    EXPECT_TRUE (glue.endsWith (words ("grRowsTip")));
    EXPECT_TRUE (view.tooltipAt ({ 80.0f, 181.0f }).startsWith (words ("traceCutPeaks"))) << "cut peaks: second row, right";
    EXPECT_EQ (view.tooltipAt ({ 30.0f, 242.0f }), words ("deltaLiftTip"));
    EXPECT_EQ (view.tooltipAt ({ 30.0f, 255.0f }), words ("deltaSpreadTip"));
    EXPECT_EQ (view.tooltipAt ({ 30.0f, 155.0f }), "") << "the GR title";

    InBlockDesk plain (Edition::zero);
    auto& without = plain.block (blockWidth, blockHeight);
    plain.snapshot ("block-in-block-lanes-tips-edition-0");
    EXPECT_EQ (without.tooltipAt ({ 30.0f, 168.0f }), "");
    EXPECT_EQ (without.tooltipAt ({ 30.0f, 242.0f }), "");
}
