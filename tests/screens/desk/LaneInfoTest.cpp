#include "brimvale/screens/desk/LaneInfo.h"

#include "brimvale/desk/DeskWords.h"
#include "brimvale/screens/TabularText.h"
#include "brimvale/screens/desk/DeltaStats.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "Gallery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using vantrel::session::DeviceTake;

namespace
{
const juce::String dash = juce::String::fromUTF8 ("\xE2\x80\x94");
const juce::Colour background { 0xff090613u };

class LaneInfoTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tamblet::dorvel::loadUiFonts();
        tamblet::i18n::Phrasebook::instance().load (deskWords, deskWordsSize);
    }

    /** Master #3 with the devices' takes and the limiter's regrown peaks. */
    static Desk::Master masterWith (std::vector<DeviceTake> takes, std::optional<double> regrown = std::nullopt)
    {
        Desk::Master m;
        m.number = 3;
        m.targetKey = "spotify";
        m.state = MasterState::made;
        m.result = MasterResult {};
        m.result->deviceTakes = std::move (takes);
        m.result->regrownPeaksDb = regrown;
        return m;
    }

    /** The column drawn in an area of the width and height, in an image at least 1 px wide. */
    static juce::Image draw (int width, int height, int kind, bool asLane, std::span<const ReadoutItem> items,
                             const Desk::Master* master, const std::string& name)
    {
        juce::Image image (juce::Image::ARGB, std::max (width, 1), height, true);
        juce::Graphics g (image);
        g.fillAll (background);
        drawLaneInfo (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) }, kind, asLane, items, master);
        gallery::keep (image, name);
        return image;
    }

    /** Pixels of the area whose colour is within 24 of the colour in every channel. */
    static int near (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += std::abs (c.getRed() - colour.getRed()) < 24 && std::abs (c.getGreen() - colour.getGreen()) < 24
                                 && std::abs (c.getBlue() - colour.getBlue()) < 24
                             ? 1
                             : 0;
            }
        return count;
    }

    static int changed (const juce::Image& image)
    {
        return image.getWidth() * image.getHeight() - near (image, image.getBounds(), background);
    }
};
} // namespace

// Each device's take by its magnitude with one decimal; unknown names, values that are not
// numbers and a master made before the takes were kept give dashes; a device told twice keeps
// the later take.
TEST_F (LaneInfoTest, DeviceTakesBecomeTheFourReadouts)
{
    const auto items = grReadouts (masterWith ({ { "limiter", -2.37 },
                                                 { "glue", 1.04 },
                                                 { "Glue", 9.0 },
                                                 { "saturation", std::numeric_limits<double>::quiet_NaN() },
                                                 { "cutPeaks", 0.5 },
                                                 { "cutPeaks", 3.96 },
                                                 { "exciter", 4.0 } }));
    EXPECT_EQ (items[0].text, "1.0");
    EXPECT_EQ (items[1].text, dash);
    EXPECT_EQ (items[2].text, "2.4");
    EXPECT_EQ (items[3].text, "4.0");
    EXPECT_EQ (items[0].colour.getARGB(), 0xffd656a8u);
    EXPECT_EQ (items[1].colour.getARGB(), 0xff8a5ce2u);
    EXPECT_EQ (items[2].colour.getARGB(), 0xff56bc70u);
    EXPECT_EQ (items[3].colour.getARGB(), 0xff2cbab2u);

    for (const auto& item : grReadouts (masterWith ({})))
        EXPECT_EQ (item.text, dash);
    Desk::Master withoutResult;
    for (const auto& item : grReadouts (withoutResult))
        EXPECT_EQ (item.text, dash);
}

// The limiter's tip tells what its clipper took off regrown peaks only above 0.05 dB; the other
// devices' tips never do, and every device tip ends with where its number comes from.
TEST_F (LaneInfoTest, TheLimitersTipTellsOfRegrownPeaksAboveAHundredthOfABel)
{
    const juce::String sentence = "Its own clipper also took 0.2 dB off the peaks the glue and the saturation grew back.";
    const juce::String rows = tamblet::i18n::Phrasebook::instance().words ("grRowsTip");
    const auto small = masterWith ({}, 0.04);
    const auto large = masterWith ({}, 0.2);

    const auto without = laneItemTip (laneKind::gain, 2, &small);
    EXPECT_TRUE (without.startsWith ("limiter\nHow much the limiter typically takes")) << without;
    EXPECT_FALSE (without.contains ("clipper also took"));
    EXPECT_TRUE (without.endsWith ("\n" + rows));

    const auto with = laneItemTip (laneKind::gain, 2, &large);
    EXPECT_TRUE (with.contains ("\n" + sentence + "\n" + rows)) << with;
    EXPECT_FALSE (laneItemTip (laneKind::gain, 0, &large).contains ("clipper also took"));
    EXPECT_FALSE (laneItemTip (laneKind::gain, 2, nullptr).contains ("clipper also took"));
    const auto notANumber = masterWith ({}, std::numeric_limits<double>::infinity());
    EXPECT_FALSE (laneItemTip (laneKind::gain, 2, &notANumber).contains ("clipper also took"));

    EXPECT_TRUE (laneItemTip (laneKind::gain, 3, nullptr).startsWith ("cut peaks\nHow much the peak cut took off"));
    EXPECT_TRUE (laneItemTip (laneKind::delta, 0, nullptr).startsWith ("How much louder the master usually is"));
    EXPECT_TRUE (laneItemTip (laneKind::delta, 1, nullptr).startsWith ("How uneven the delta is"));
    EXPECT_TRUE (laneItemTip (laneKind::gain, 4, &large).isEmpty());
    EXPECT_TRUE (laneItemTip (laneKind::delta, 2, &large).isEmpty());
}

// A lane 60 px high has a 54 px info column: too low for the gain lane's four rows (69 px) but
// enough for the delta's two (43 px).
TEST_F (LaneInfoTest, ASixtyPixelLaneShowsADeltaColumnButNoGainColumn)
{
    const auto m = masterWith ({ { "glue", 1.2 }, { "limiter", 2.0 } });
    const auto gr = grReadouts (m);
    const auto delta = deltaReadouts ({ 6.02, 1.5 });
    EXPECT_EQ (changed (draw (116, 54, laneKind::gain, true, gr, &m, "lane-info-gain-54")), 0);
    const auto shown = draw (116, 54, laneKind::delta, true, delta, &m, "lane-info-delta-54");
    EXPECT_GT (near (shown, { 10, 2, 98, 13 }, juce::Colour (0xff9aa7b5u)), 10) << "the title";
    EXPECT_GT (near (shown, { 10, 15, 98, 13 }, juce::Colour (0xff8fc3f9u)), 10) << "the lift";
    EXPECT_GT (near (shown, { 10, 28, 98, 13 }, juce::Colour (0xffff8a8au)), 10) << "the spread";

    // 69 px shows the gain column's four rows, each in its device's colour.
    const auto tall = draw (116, 69, laneKind::gain, true, gr, &m, "lane-info-gain-69");
    const juce::uint32 colours[] = { 0xffd656a8u, 0xff8a5ce2u, 0xff56bc70u, 0xff2cbab2u };
    for (int row = 0; row < 4; ++row)
        EXPECT_GT (near (tall, { 10, 15 + 13 * row, 98, 13 }, juce::Colour (colours[row])), 10) << row;
    EXPECT_EQ (changed (draw (116, 68, laneKind::gain, true, gr, &m, "lane-info-gain-68")), 0);
    EXPECT_EQ (changed (draw (0, 69, laneKind::gain, true, gr, &m, "lane-info-empty")), 0);
}

// Inside a block the four devices sit in two columns of two rows, glue and saturation first,
// each with a 6 px square of its colour where the label would be.
TEST_F (LaneInfoTest, InsideABlockTheDevicesTakeTwoColumnsWithSquares)
{
    const auto m = masterWith ({ { "glue", 1.2 }, { "saturation", 0.3 }, { "limiter", 2.0 }, { "cutPeaks", 0.8 } });
    const auto image = draw (116, 46, laneKind::gain, false, grReadouts (m), &m, "lane-info-gain-in-block");
    const float valueWidth = tamblet::brimvale::digitsWidth (tamblet::dorvel::uiFont (10.5f, 0), "88.8");
    const float column = (116.0f - 18.0f) / 2.0f;
    const juce::uint32 colours[] = { 0xffd656a8u, 0xff8a5ce2u, 0xff56bc70u, 0xff2cbab2u };
    for (int i = 0; i < 4; ++i)
    {
        const float right = 10.0f + column * static_cast<float> (i % 2 + 1);
        const auto x = static_cast<int> (std::round (right - valueWidth - 4.0f - 3.0f));
        const int y = 15 + 13 * (i / 2) + 6;
        EXPECT_EQ (near (image, { x - 1, y - 1, 3, 3 }, juce::Colour (colours[i])), 9) << "square " << i;
    }
    // No label: left of the first square there is nothing of the glue's colour.
    EXPECT_EQ (near (image, { 10, 15, 20, 13 }, juce::Colour (colours[0])), 0);
}

// As a lane with a master the title row names it; the rows say how each figure is measured;
// inside a block the cells of the two columns answer for their devices.
TEST_F (LaneInfoTest, TipsOfTheTitleAndTheRows)
{
    const auto m = masterWith ({});
    const juce::Rectangle<float> lane { 0.0f, 0.0f, 116.0f, 90.0f };
    EXPECT_EQ (laneInfoTip (lane, laneKind::gain, true, { 20.0f, 8.0f }, &m), "GR of #3: who took what, in dB");
    EXPECT_EQ (laneInfoTip (lane, laneKind::delta, true, { 20.0f, 8.0f }, &m), "Delta of #3 vs the original, in dB");
    EXPECT_TRUE (laneInfoTip (lane, laneKind::gain, true, { 20.0f, 8.0f }, nullptr).isEmpty());
    EXPECT_TRUE (laneInfoTip (lane, laneKind::gain, true, { 20.0f, 15.0f + 13.0f * 2.0f + 5.0f }, &m).startsWith ("limiter\n"));
    EXPECT_TRUE (laneInfoTip (lane, laneKind::delta, true, { 20.0f, 30.0f }, &m).startsWith ("How uneven"));
    EXPECT_TRUE (laneInfoTip (lane, laneKind::delta, true, { 20.0f, 50.0f }, &m).isEmpty()) << "below the rows";
    EXPECT_TRUE (laneInfoTip (lane, laneKind::gain, true, { 5.0f, 20.0f }, &m).isEmpty()) << "left of the text";
    EXPECT_TRUE (laneInfoTip ({ 0.0f, 0.0f, 116.0f, 60.0f }, laneKind::gain, true, { 20.0f, 20.0f }, &m).isEmpty())
        << "a column too low shows nothing and tells nothing";

    const juce::Rectangle<float> block { 0.0f, 100.0f, 116.0f, 46.0f };
    EXPECT_TRUE (laneInfoTip (block, laneKind::gain, false, { 90.0f, 100.0f + 15.0f + 13.0f + 5.0f }, &m).startsWith ("cut peaks\n"));
    EXPECT_TRUE (laneInfoTip (block, laneKind::gain, false, { 20.0f, 100.0f + 20.0f }, &m).startsWith ("glue\n"));
    EXPECT_TRUE (laneInfoTip (block, laneKind::gain, false, { 20.0f, 108.0f }, &m).isEmpty()) << "no title tip in a block";
}
