#include "brimvale/screens/desk/LaneDrawing.h"

#include "brimvale/desk/DeskWords.h"
#include "brimvale/screens/desk/LaneHeights.h"
#include "brimvale/screens/desk/PlaceSwitch.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "Gallery.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using vantrel::session::GainTrace;

namespace
{
const juce::Colour background { 0xff090613u };

class LaneDrawingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tamblet::dorvel::loadUiFonts();
        tamblet::i18n::Phrasebook::instance().load (deskWords, deskWordsSize);
    }

    /** A made, measured master of the desk with these gain traces. */
    Desk::Master& madeWith (std::vector<GainTrace> traces)
    {
        Desk::Master m;
        m.number = desk.nextNumber();
        m.targetKey = "spotify";
        m.state = MasterState::made;
        m.measured = tamblet::Measured {};
        m.result = MasterResult {};
        m.result->gainTraces = std::move (traces);
        return desk.adoptMaster (std::move (m));
    }

    static juce::Image paint (int width, int height, const std::function<void (juce::Graphics&)>& draw, const std::string& name)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (background);
        draw (g);
        gallery::keep (image, name);
        return image;
    }

    /** Pixels of the area that pass the test. */
    static int count (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += test (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }

    static bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return a.getBounds() == b.getBounds();
    }

    static bool reddish (juce::Colour c) { return c.getRed() > 100 && c.getRed() > c.getGreen() + 50; }
    static bool bright (juce::Colour c) { return c.getRed() > 120 && c.getGreen() > 120 && c.getBlue() > 120; }
    static std::function<bool (juce::Colour)> near (juce::Colour colour)
    {
        return [colour] (juce::Colour c) {
            return std::abs (c.getRed() - colour.getRed()) < 24 && std::abs (c.getGreen() - colour.getGreen()) < 24
                && std::abs (c.getBlue() - colour.getBlue()) < 24;
        };
    }

    static GainTrace trace (std::string device, float db, std::size_t points = 100)
    {
        return { std::move (device), 0.1, std::vector<float> (points, db) };
    }

    Desk desk { tamblet::brimvale::Edition::one };
};

/** Peaks that stay at `level` over 10 s, one point per 10 ms, the last `tail` points at `tailLevel`. */
tamblet::LoudnessReport steadyReport (float level, std::size_t tail = 0, float tailLevel = 0.0f)
{
    tamblet::LoudnessReport report;
    report.seconds = 10.0;
    report.waveColumnSeconds = 0.01;
    std::vector<tamblet::dorvel::TracePoint> points (1000);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i].peak = i + tail >= points.size() ? tailLevel : level;
    report.waveColumns = std::move (points);
    return report;
}
} // namespace

// Auto scale: the deepest reduction of the masters showing a GR strip, in whole 3 dB steps within
// 3..18; an exact step stays on its own scale. The desk's own scale wins; a device whose trace
// is switched off does not count.
TEST_F (LaneDrawingTest, TheAutomaticScaleRoundsTheDeepestReductionUpToThreeDecibelSteps)
{
    desk.setPlace (0, LanePlace::inBlocks);
    auto& m = madeWith ({});
    const int number = m.number;
    struct Case
    {
        float deepest;
        int scale;
    };
    const Case cases[] = { { -4.2f, 6 }, { -6.0f, 6 }, { -6.01f, 9 }, { -25.0f, 18 }, { -0.5f, 3 }, { 0.0f, 3 } };
    for (const auto& c : cases)
    {
        auto& master = *desk.find (number);
        master.result->gainTraces = { trace ("glue", -1.0f), trace ("limiter", 0.0f) };
        master.result->gainTraces[1].reductionDb[40] = c.deepest;
        EXPECT_EQ (autoGrScaleDb (desk), c.scale) << c.deepest;
    }
    EXPECT_EQ (autoGrScaleDb (Desk (tamblet::brimvale::Edition::one)), 3) << "no master at all";

    desk.find (number)->result->gainTraces = { trace ("limiter", -10.0f), trace ("exciter", -17.0f) };
    EXPECT_EQ (autoGrScaleDb (desk), 12);
    desk.toggleTrace (4);
    EXPECT_EQ (autoGrScaleDb (desk), 3) << "the limiter's trace is off; the unknown device never counts";
    desk.toggleTrace (4);

    // A hidden master's block shows no strip; in lane place every shown master counts.
    desk.find (number)->hidden = true;
    EXPECT_EQ (autoGrScaleDb (desk), 3);
    desk.setPlace (0, LanePlace::lane);
    EXPECT_EQ (autoGrScaleDb (desk), 3);
    desk.find (number)->hidden = false;
    EXPECT_EQ (autoGrScaleDb (desk), 12);

    desk.setGrScale (9);
    EXPECT_EQ (autoGrScaleDb (desk), 9);
}

// Scale 18: a 6 dB grid. In 60 px a step is 20 px, so every level is labelled (-6, -12 and
// "-18 dB"); in 40 px a step is 13.3 px and only the last is.
TEST_F (LaneDrawingTest, GridLabelsShowAtEveryLevelOnlyWhenTheyHaveRoom)
{
    const auto draw = [this] (int height) {
        return paint (300, height, [&] (juce::Graphics& g) {
            drawGainTrace (g, { 0.0f, 0.0f, 300.0f, static_cast<float> (height) }, {}, desk, 10.0, 18.0);
        }, "lane-gr-grid-" + std::to_string (height));
    };
    const auto tall = draw (60);
    for (const int level : { 20, 40, 60 })
        EXPECT_GT (count (tall, { 4, level - 13, 70, 12 }, reddish), 5) << level;
    // Only the last level's label carries " dB", so only it reaches far to the right.
    EXPECT_EQ (count (tall, { 26, 7, 48, 12 }, reddish), 0);
    EXPECT_EQ (count (tall, { 26, 27, 48, 12 }, reddish), 0);
    EXPECT_GT (count (tall, { 26, 47, 48, 12 }, reddish), 5);
    // The grid lines sit at the levels.
    EXPECT_GT (count (tall, { 100, 20, 200, 1 }, near (background.overlaidWith (juce::Colour (0xff25174cu).withAlpha (0.55f)))), 150);

    const auto short40 = draw (40);
    EXPECT_EQ (count (short40, { 4, 0, 70, 26 }, reddish), 0);
    EXPECT_GT (count (short40, { 4, 27, 70, 12 }, reddish), 5);
}

// A device that never takes more than 0.04 dB is not drawn at all, neither its line nor its fill;
// one that takes 1.5 dB at scale 3 draws its line half way down.
TEST_F (LaneDrawingTest, ATraceThatNeverReachesAHundredthOfABelIsNotDrawn)
{
    const auto draw = [this] (std::vector<GainTrace> traces, const std::string& name) {
        return paint (300, 60, [&] (juce::Graphics& g) {
            drawGainTrace (g, { 0.0f, 0.0f, 300.0f, 60.0f }, traces, desk, 10.0, 3.0);
        }, name);
    };
    const auto pink = [] (juce::Colour c) { return c.getRed() > 110 && c.getRed() > c.getGreen() + 40 && c.getBlue() > c.getGreen() + 10; };
    const auto gridOnly = draw ({}, "lane-gr-grid-only");
    const auto shallow = draw ({ trace ("glue", -0.04f) }, "lane-gr-shallow");
    EXPECT_TRUE (samePixels (shallow, gridOnly))
        << "the same pixels as the grid alone";

    const auto deep = draw ({ trace ("glue", -1.5f) }, "lane-gr-deep");
    EXPECT_GT (count (deep, { 0, 29, 300, 3 }, pink), 250);
    EXPECT_GT (count (deep, { 80, 5, 220, 20 }, [] (juce::Colour c) { return c.getRed() > c.getGreen() + 12; }), 220 * 20 * 9 / 10)
        << "the fill above it";
    EXPECT_EQ (count (deep, { 80, 34, 220, 26 }, [] (juce::Colour c) { return c.getRed() > 60; }), 0) << "nothing below it";

    // An unknown device or a switched-off one is not drawn either.
    desk.toggleTrace (2);
    const auto off = draw ({ trace ("glue", -1.5f), trace ("Limiter", -1.5f) }, "lane-gr-off");
    EXPECT_EQ (count (off, { 0, 29, 300, 3 }, pink), 0);
    EXPECT_EQ (count (off, { 0, 29, 300, 3 }, near (juce::Colour (0xff56bc70u))), 0);
}

// The tail of the master (the last tenth) is 6 dB lower; the rest matches, and the lift is 0:
// red bars 6/13 of the half height below the centre at the right, 1 px blue bars elsewhere.
// Labels: +3 and -3 lie too near the centre of a 100 px lane, +6 and -6 are labelled.
TEST_F (LaneDrawingTest, TheDeltaDrawsRedBarsWhereTheMasterIsQuieterAndLabelsWithRoom)
{
    const auto original = steadyReport (0.25f);
    const auto master = steadyReport (0.25f, 100, 0.125f);
    RatioCache ratios;
    const auto image = paint (500, 100, [&] (juce::Graphics& g) {
        drawDelta (ratios, g, { 0.0f, 0.0f, 500.0f, 100.0f }, original, master, nullptr, nullptr, 0.0, 10.0);
    }, "lane-delta-tail");
    const auto red = near (background.overlaidWith (juce::Colour (0xe6ff3030u)));
    // 6.02 / 13 x 49 = 22.7 px below the centre at 50.
    EXPECT_GT (count (image, { 455, 55, 40, 15 }, red), 40 * 15 * 3 / 4);
    EXPECT_EQ (count (image, { 455, 74, 40, 20 }, red), 0);
    EXPECT_EQ (count (image, { 40, 51, 400, 49 }, red), 0);
    // The 1 px bars of no difference lie on the centre line, which is drawn over them.
    EXPECT_GT (count (image, { 40, 50, 400, 1 }, [] (juce::Colour c) { return c.getBlue() > c.getRed() + 60; }), 300);
    EXPECT_EQ (ratios.ratio, 1.0);

    // Without sound in the original no bar is drawn: the labels stand alone.
    const auto silent = steadyReport (0.01f);
    const auto labels = paint (500, 100, [&] (juce::Graphics& g) {
        drawDelta (ratios, g, { 0.0f, 0.0f, 500.0f, 100.0f }, silent, master, nullptr, nullptr, 0.0, 10.0);
    }, "lane-delta-labels");
    EXPECT_GT (count (labels, { 3, 19, 30, 11 }, bright), 5) << "+6";
    EXPECT_EQ (count (labels, { 3, 36, 30, 11 }, bright), 0) << "+3";
    EXPECT_EQ (count (labels, { 3, 53, 30, 10 }, bright), 0) << "-3";
    EXPECT_GT (count (labels, { 3, 66, 30, 12 }, bright), 5) << "-6";
    EXPECT_EQ (count (labels, { 40, 0, 460, 100 }, bright), 0) << "no bars, no labels beyond the plates";
}

// One lane: a quarter of the height within 150..300; both: a fifth within 120..240; with the
// blocks needing nearly everything, the least heights 75 and 49 px.
TEST_F (LaneDrawingTest, LaneHeightsShareWhatTheBlocksLeave)
{
    struct Case
    {
        int available;
        int blocks;
        bool gain;
        bool delta;
        std::pair<int, int> heights;
    };
    const Case cases[] = {
        { 800, 100, true, false, { 200, 0 } },   { 400, 100, false, true, { 0, 150 } },
        { 2000, 0, true, false, { 300, 0 } },    { 1000, 100, true, true, { 200, 200 } },
        { 3000, 0, true, true, { 240, 240 } },   { 400, 100, true, true, { 120, 120 } },
        { 400, 300, true, true, { 75, 49 } },    { 600, 400, true, true, { 104, 96 } },
        { 500, 480, true, false, { 75, 0 } },    { 500, 480, false, true, { 0, 49 } },
        { 500, 300, false, true, { 0, 150 } },   { 900, 0, false, false, { 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (laneHeights (c.available, c.blocks, c.gain, c.delta), c.heights)
            << c.available << " " << c.blocks << " " << c.gain << c.delta;
}

// The switch is 198 x 22 at the row's right end, its segments 48, 84 and 66 px; on a narrower
// row it is centred.
TEST_F (LaneDrawingTest, ThePlaceSwitchsSegments)
{
    const juce::Rectangle<float> row { 0.0f, 0.0f, 400.0f, 40.0f };
    EXPECT_EQ (placeSwitchArea (row), juce::Rectangle<float> (202.0f, 9.0f, 198.0f, 22.0f));
    struct Case
    {
        float x;
        float y;
        std::optional<LanePlace> place;
    };
    const Case cases[] = {
        { 202.0f, 9.0f, LanePlace::off },      { 249.9f, 20.0f, LanePlace::off },    { 250.0f, 20.0f, LanePlace::inBlocks },
        { 333.9f, 31.0f, LanePlace::inBlocks }, { 334.0f, 20.0f, LanePlace::lane },  { 400.0f, 31.0f, LanePlace::lane },
        { 201.9f, 20.0f, std::nullopt },       { 300.0f, 8.9f, std::nullopt },       { 300.0f, 31.1f, std::nullopt },
        { 400.1f, 20.0f, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (placeSwitchHit (row, { c.x, c.y }), c.place) << c.x << ", " << c.y;

    const juce::Rectangle<float> narrow { 10.0f, 0.0f, 100.0f, 22.0f };
    EXPECT_EQ (placeSwitchArea (narrow), juce::Rectangle<float> (-39.0f, 0.0f, 198.0f, 22.0f));
    EXPECT_EQ (placeSwitchHit (narrow, { -39.0f, 5.0f }), LanePlace::off);

    // The lit segment is filled in the accent; a separator stands only between two unlit ones.
    const auto draw = [] (LanePlace current, const std::string& name) {
        return paint (400, 40, [&] (juce::Graphics& g) { drawPlaceSwitch (g, { 0.0f, 0.0f, 400.0f, 40.0f }, current); }, name);
    };
    const auto accent = near (juce::Colour (0xff9778ffu));
    const auto outline = near (juce::Colour (0xff493d69u));
    const auto inBlocks = draw (LanePlace::inBlocks, "lane-switch-in-blocks");
    EXPECT_TRUE (accent (inBlocks.getPixelAt (260, 13)));
    EXPECT_FALSE (accent (inBlocks.getPixelAt (212, 13)));
    EXPECT_FALSE (accent (inBlocks.getPixelAt (390, 13)));
    EXPECT_FALSE (outline (inBlocks.getPixelAt (334, 20)));

    const auto off = draw (LanePlace::off, "lane-switch-off");
    EXPECT_TRUE (accent (off.getPixelAt (212, 13)));
    EXPECT_TRUE (outline (off.getPixelAt (334, 20)));
    EXPECT_FALSE (outline (off.getPixelAt (250, 20)));
    EXPECT_TRUE (outline (off.getPixelAt (300, 9)));
}
