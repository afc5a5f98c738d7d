/*
 * Paints plot layers into small off-screen images and checks single pixels, with a few direct
 * calls for heights, labels and paths. A test builds a PlotFrame with frameOf, points it at
 * columns, colours, a report or a service on its own stack, and hands it to paint; lit, blank and
 * litRuns then judge the picture. Those three take brightness as the sign of drawing, so they need
 * paint's default black background. The frame keeps pointers, so a later change to the report
 * shows in the next draw.
 */
#include "dorvel/view/CursorLayer.h"
#include "dorvel/view/CurveLayer.h"
#include "dorvel/view/GridLayer.h"
#include "dorvel/view/MinusSigns.h"
#include "dorvel/view/PeakLayer.h"
#include "dorvel/view/RulerLayer.h"
#include "dorvel/view/WaveLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tamblet::dorvel
{
namespace
{
constexpr int width = 200;
// Two pixels more than 100: a full magnitude is 100 px high on the scales that rise from the
// bottom, so expected heights read as percentages.
constexpr int height = 102;

// The ruler lies directly under the plot, while the legend covers the plot's top 18 px. The view
// is left unset, and the layers then show the whole report: 10 s over 200 px is 20 px a second.
PlotFrame frameOf (float w, float h)
{
    PlotFrame frame;
    frame.plotArea = { 0.0f, 0.0f, w, h };
    frame.rulerArea = { 0.0f, h, w, 20.0f };
    frame.legendArea = { 0.0f, 0.0f, w, 18.0f };
    return frame;
}

juce::Image paint (PlotLayer& layer, const PlotFrame& frame, juce::Colour background = juce::Colours::black,
                   int w = width, int h = height)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    layer.draw (g, frame);
    return image;
}

bool lit (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness() > 0.02f; }

bool blank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (lit (image, x, y))
                return false;
    return true;
}

/** The runs of lit pixels down one column of the image. */
int litRuns (const juce::Image& image, int x)
{
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const bool on = lit (image, x, y);
        // A run is counted where it starts, so touching lines count as one.
        runs += on && ! inRun;
        inRun = on;
    }
    return runs;
}

int subPaths (const juce::Path& path)
{
    int count = 0;
    for (juce::Path::Iterator it (path); it.next();)
        count += it.elementType == juce::Path::Iterator::startNewSubPath;
    return count;
}

StreamingService service (double lufs, double tp)
{
    StreamingService s;
    s.name = "Spotify";
    s.row = { lufs, tp };
    return s;
}
} // namespace

TEST (PlotFrame, WaveHeightFollowsTheScale)
{
    struct Case { int scale; float magnitude; float expected; };
    // On scale 2, 0.5011872 is -6 dB and stands halfway up the 100 px, while 0.1, which is -20 dB,
    // is already below the floor. Scale 9 gives the same height as scale 1; zero, negative and NaN
    // magnitudes give no height on the decibel scales.
    const Case cases[] = {
        { 0, 0.5f, 25.0f },   { 0, 2.0f, 50.0f },  { 1, 0.5f, 50.0f },   { 9, 0.5f, 50.0f },
        { 2, 0.5011872f, 50.0f }, { 2, 0.1f, 0.0f }, { 5, 1.0f, 100.0f }, { 3, 0.0f, 0.0f },
        { 4, -1.0f, 0.0f },   { 3, std::nanf (""), 0.0f },
    };
    for (const auto& c : cases)
    {
        auto frame = frameOf (width, height);
        frame.waveScale = c.scale;
        EXPECT_NEAR (waveHeight (frame, c.magnitude), c.expected, 1e-3f) << c.scale << " " << c.magnitude;
    }
}

TEST (MinusSigns, ReplacesOnlyTheSignsThatBeginNumbers)
{
    const juce::String minus = juce::String::charToString (0x2212);
    struct Case { const char* in; juce::String expected; };
    // A hyphen becomes a minus sign when a digit or a decimal point follows and no letter or digit
    // precedes it. The two-byte characters test that rule beyond ASCII: é is a letter and keeps
    // the hyphen, × is not and gets the sign.
    const Case cases[] = {
        { "-14 LUFS", minus + "14 LUFS" }, { "TP -.5", "TP " + minus + ".5" }, { "a-1", "a-1" },
        { "3-4", "3-4" }, { "short-term", "short-term" }, { "- 1", "- 1" }, { "-", "-" },
        { "(-6 dB)", "(" + minus + "6 dB)" }, { "\xc3\xa9-2", juce::String::fromUTF8 ("\xc3\xa9-2") },
        { "\xc3\x97-2", juce::String::fromUTF8 ("\xc3\x97") + minus + "2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (withMinusSigns (c.in), c.expected) << c.in;
}

TEST (GridLayer, DecibelLinesDependOnTheScale)
{
    // Runs down a column clear of the labels: the base line plus each drawn dB line.
    struct Case { int scale; int runs; };
    const Case cases[] = { { 0, 5 }, { 1, 3 }, { 2, 2 }, { 3, 3 } };
    GridLayer grid (0);
    for (const auto& c : cases)
    {
        auto frame = frameOf (width, height);
        frame.waveScale = c.scale;
        EXPECT_EQ (litRuns (paint (grid, frame), 150), c.runs) << c.scale;
    }
}

TEST (GridLayer, LoudnessTicksSitAtTheRightEdge)
{
    GridLayer grid (1);
    auto frame = frameOf (width, 200);
    const auto image = paint (grid, frame, juce::Colours::black, width, 200);
    // -10 LUFS lies at y 50: a 1 px tick from 49.5, in the short-term green at alpha 0.55,
    // covers half of each of the two pixel rows it straddles.
    const int green = image.getPixelAt (width - 3, 49).getGreen() + image.getPixelAt (width - 3, 50).getGreen();
    // Adding the two half-covered rows gives one whole row: 226 x 140 / 255 is about 124, and the
    // tolerance of 4 takes up the rounding.
    EXPECT_NEAR (green, 0xe2 * 140 / 255.0, 4);
    EXPECT_FALSE (lit (image, width - 3, 40));
    EXPECT_FALSE (grid.perRow());
    EXPECT_TRUE (GridLayer (0).perRow());
}

// What others draw over the plot (a block's badges over its top left, its buttons over its top
// right) covers no grid label: a dB label moves right past it, a loudness label left, and one
// that finds no room is left out rather than covered. Nothing kept clear leaves every label.
TEST (GridLayer, LabelsKeepClearOfWhatLiesOverThePlot)
{
    using Box = juce::Rectangle<float>;
    const Box badge { 4.0f, 1.0f, 44.0f, 26.0f };
    const Box notes { 52.0f, 2.0f, 24.0f, 24.0f };
    const Box buttons { width - 60.0f, 1.0f, 57.0f, 26.0f };
    const Box acrossTheTop { 0.0f, 0.0f, float (width), 28.0f };
    struct Case
    {
        const char* name;
        int scale;
        bool inRow;
        std::vector<Box> kept;
        std::size_t lostDecibels, lostLoudness;
    };
    const Case cases[] = {
        { "whole wave under a badge", 0, false, { badge }, 0, 0 },
        { "dB from -60 under two badges", 5, false, { badge, notes }, 0, 0 },
        { "half scale, clear of the badge", 1, false, { badge }, 0, 0 },
        { "a channel row under a badge", 5, true, { badge, notes }, 0, 0 },
        { "loudness under the buttons", 0, false, { badge, buttons }, 0, 0 },
        { "no room across the top", 5, false, { acrossTheTop }, 2, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto frame = frameOf (width, height);
        frame.waveScale = c.scale;
        frame.inRow = c.inRow;
        // Taken before `keptClear` is set, so it holds the labels an uncovered plot would show,
        // against which losses are counted.
        const auto free = decibelLabels (frame);
        frame.keptClear = c.kept;
        const auto decibels = decibelLabels (frame);
        const auto loudness = loudnessLabels (frame);
        EXPECT_EQ (decibels.size(), free.size() - c.lostDecibels);
        EXPECT_EQ (loudness.size(), 3u - c.lostLoudness);
        for (const auto* labels : { &decibels, &loudness })
            for (const auto& label : *labels)
            {
                EXPECT_GE (label.box.getX(), 0.0f) << label.text;
                EXPECT_LE (label.box.getRight(), float (width)) << label.text;
                for (const auto& area : c.kept)
                    EXPECT_FALSE (label.box.intersects (area)) << label.text;
            }
    }
}

TEST (PeakLayer, DrawsNothingWithoutAService)
{
    std::vector<TraceColumn> columns (width);
    for (auto& c : columns)
        c = { 1.0f, 1.0f, 0.5f, 0, 0, 0, true, false, 0, 0 };
    auto frame = frameOf (width, height);
    frame.columns = &columns;
    PeakLayer peaks;
    EXPECT_TRUE (blank (paint (peaks, frame)));

    const auto spotify = service (-14.0, -1.0);
    frame.service = &spotify;
    const auto image = paint (peaks, frame);
    // Clipped columns are marked 8 px deep at the top and, in the whole scale, at the bottom.
    EXPECT_GT (image.getPixelAt (100, 5).getRed(), 150);
    // The image is 102 px high, so y 5 and y 97 fall inside the two marks, and y 12 is already
    // past the upper one.
    EXPECT_GT (image.getPixelAt (100, height - 5).getRed(), 150);
    EXPECT_FALSE (lit (image, 100, 12));
}

// The sample range is -0.9 to -0.5, so the top follows the magnitude of the maximum, 0.5, and ends
// near y 51. Using the peak of 0.9 would carry the column up to about y 11 and light the pixel at
// y 45.
TEST (WaveLayer, RawColumnOnTheHalfScaleRisesToItsMaximumMagnitude)
{
    std::vector<TraceColumn> columns (width);
    for (auto& c : columns)
        c = { 0.9f, 0.9f, 0, 0, 0, 0, false, true, -0.9f, -0.5f };
    const std::vector<std::uint32_t> colours (width, 0xff8f9cffu);
    auto frame = frameOf (width, height);
    frame.waveScale = 1;
    frame.columns = &columns;
    frame.colours = &colours;
    frame.tintPlayed = false;
    WaveLayer wave;
    const auto image = paint (wave, frame);
    // From the bottom line at 101 up by 100 x 0.5.
    EXPECT_TRUE (lit (image, 50, 60));
    EXPECT_TRUE (lit (image, 50, 100));
    EXPECT_FALSE (lit (image, 50, 45));
}

TEST (WaveLayer, EnvelopeWithRmsFillsEachColumnTwice)
{
    std::vector<TraceColumn> columns (width);
    for (auto& c : columns)
        c = { 0.9f, 0.8f, 0.4f, 0, 0, 0, false, false, 0, 0 };
    const std::vector<std::uint32_t> colours (width, 0xffffffffu);
    auto frame = frameOf (width, height);
    frame.waveScale = 1;
    frame.columns = &columns;
    frame.colours = &colours;
    frame.tintPlayed = false;
    WaveLayer wave;
    const auto image = paint (wave, frame);
    // Envelope alone at 0.425; envelope and RMS together at 1 - 0.575 x 0.15.
    EXPECT_NEAR (image.getPixelAt (50, 30).getRed(), 0.425 * 255, 3);
    // The envelope lets 0.575 of the background through and the RMS fill 0.15 of that, which
    // leaves about 233 of 255; the pixel at y 30 lies above the RMS fill and shows about 108.
    EXPECT_NEAR (image.getPixelAt (50, 90).getRed(), (1.0 - 0.575 * 0.15) * 255, 3);
    EXPECT_FALSE (lit (image, 50, 10));
}

TEST (CurveLayer, CurvesBreakAndClampAsTheLoudnessAllows)
{
    auto frame = frameOf (width, height);
    LoudnessReport report;
    report.seconds = 10.0;
    frame.report = &report;

    std::vector<float> quiet (100, -50.0f);
    // The loudness axis runs from 0 LUFS at the top to -40 at the bottom, so -50 is clamped to the
    // bottom edge instead of leaving the plot.
    const auto low = CurveLayer::curvePath (frame, quiet, 29, std::nullopt);
    EXPECT_FLOAT_EQ (low.getBounds().getY(), static_cast<float> (height));
    EXPECT_EQ (subPaths (low), 1);

    // At -70 the curve is interrupted rather than clamped, so this one value splits it in two.
    quiet[50] = -70.0f;
    EXPECT_EQ (subPaths (CurveLayer::curvePath (frame, quiet, 29, std::nullopt)), 2);

    report.seconds = 2.0;
    // Twenty values end before index 29, where this curve would begin, so nothing is drawn; a
    // curve beginning at index 3 has values left.
    const std::vector<float> twoSeconds (20, -10.0f);
    EXPECT_TRUE (CurveLayer::curvePath (frame, twoSeconds, 29, std::nullopt).isEmpty());
    EXPECT_EQ (subPaths (CurveLayer::curvePath (frame, twoSeconds, 3, std::nullopt)), 1);
}

TEST (CurveLayer, MaximumAtTheStartKeepsItsLabelInside)
{
    LoudnessReport report;
    report.seconds = 10.0;
    report.shortTerm.assign (100, -80.0f);
    report.shortTerm[29] = -20.0f;
    report.shortTermMaxLufs = -20.0;
    auto frame = frameOf (400, 200);
    frame.legendArea = {};
    frame.report = &report;
    // Starting the view at 2.95 s puts the maximum, value 29 at ten values a second, at the left
    // edge, where the label has to be pushed inside.
    frame.viewStart = 2.95;
    frame.viewEnd = 10.0;
    CurveLayer curves;
    const auto image = paint (curves, frame, juce::Colours::white, 400, 200);
    // The dot is at y 100, so the box spans 78 to 93, from x 2.
    EXPECT_GT (image.getPixelAt (1, 85).getBrightness(), 0.95f);
    EXPECT_LT (image.getPixelAt (3, 85).getBrightness(), 0.4f);
    EXPECT_GT (image.getPixelAt (3, 75).getBrightness(), 0.95f);
}

TEST (CurveLayer, WithoutAServiceNeitherFillNorTargetIsDrawn)
{
    LoudnessReport report;
    report.seconds = 10.0;
    report.shortTerm.assign (100, -5.0f);
    auto frame = frameOf (width, height);
    // The legend is moved above the image, and both curves are switched off, so a lit pixel can
    // come only from the fill or the target line.
    frame.legendArea = { 0.0f, -100.0f, 100.0f, 18.0f };
    frame.report = &report;
    frame.showShortTerm = false;
    frame.showMomentary = false;
    CurveLayer curves;
    EXPECT_TRUE (blank (paint (curves, frame)));

    // With a -14 LUFS target the loud curve fills down to the target line, at y 35.7.
    const auto spotify = service (-14.0, -1.0);
    frame.service = &spotify;
    const auto image = paint (curves, frame);
    // The curve at -5 LUFS lies at y 12.75, so y 25 is inside the fill and y 60 is below the
    // target.
    EXPECT_TRUE (lit (image, 100, 25));
    EXPECT_FALSE (lit (image, 100, 60));
}

TEST (CurveLayer, LegendEntryTakesAtMostTheSpaceLeft)
{
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    g.setFont (juce::Font (11.0f));
    juce::Rectangle<float> legend (10.0f, 0.0f, 20.0f, 18.0f);
    // The entry is held to the 20 px left: it ends at the legend's right edge, 10 + 20 = 30, and
    // uses the width up.
    EXPECT_FLOAT_EQ (CurveLayer::placeLabel (g, legend, juce::Colours::green, 2.0f, "momentary"), 30.0f);
    EXPECT_FLOAT_EQ (legend.getWidth(), 0.0f);
}

TEST (RulerLayer, TicksFollowTheStepButNeverStandAtZero)
{
    LoudnessReport report;
    report.seconds = 10.0;
    PlotFrame frame = frameOf (200, 0);
    frame.rulerArea = { 0.0f, 0.0f, 200.0f, 20.0f };
    frame.report = &report;
    RulerLayer ruler;
    const auto image = paint (ruler, frame, juce::Colours::black, 200, 20);
    // 10 s over 200 px with ticks 64 px apart: a 5 s step, so one tick at x 100 and none at 0.
    EXPECT_TRUE (lit (image, 100, 3));
    EXPECT_FALSE (lit (image, 50, 3));
    EXPECT_FALSE (lit (image, 0, 3));
    EXPECT_TRUE (lit (image, 50, 0)) << "the base line along the top edge";

    // A report of no length leaves out even the base line.
    report.seconds = 0.0;
    EXPECT_TRUE (blank (paint (ruler, frame, juce::Colours::black, 200, 20)));
}

TEST (CursorLayer, DrawsOnlyInsideTheView)
{
    LoudnessReport report;
    report.seconds = 10.0;
    auto frame = frameOf (width, height);
    frame.report = &report;
    frame.position = 5.025; // x 100.5, so the 1.5 px line covers pixel 100 whole
    CursorLayer cursor;
    const auto image = paint (cursor, frame);
    // The exact value can be compared because the line runs from 99.75 to 101.25 and no background
    // is mixed into pixel 100.
    EXPECT_EQ (image.getPixelAt (100, 50).getARGB(), 0xff9778ffu);
    EXPECT_FALSE (lit (image, 90, 50));

    frame.position = 11.0;
    EXPECT_TRUE (blank (paint (cursor, frame)));
}
} // namespace tamblet::dorvel
