/*
 * Checks the loudness picture from its geometry up to painted pixels, and the column cache that
 * spares it work when the view scrolls. Synthetic reports from reportOf feed both parts. The paint
 * tests draw into a JUCE image and then look at pixels and at what the plot kept from that paint,
 * such as its columns and whether it drew channel rows. The cache tests call updateFromReport
 * repeatedly on one cache, so their steps depend on the view left by the step before.
 */
#include "dorvel/view/LoudnessPlot.h"
#include "MemorySource.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamblet::dorvel
{
namespace
{
// Builds a report whose columns follow a fixed pattern; a partial last column is cut off.
LoudnessReport reportOf (double seconds, double step)
{
    LoudnessReport report;
    report.seconds = seconds;
    report.waveColumnSeconds = step;
    const auto count = static_cast<std::size_t> (seconds / step);
    auto& columns = report.waveColumns.emplace (count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // The values stay below 1 and repeat only after 101 columns, because 37 and 101 share no
        // factor. Neighbouring columns therefore differ, and a view shifted by a wrong amount
        // shows up.
        const float v = static_cast<float> ((i * 37) % 101) / 101.0f;
        columns[i] = { v, v * 0.9f, v * 0.5f, v, v * 0.5f, v * 0.25f };
    }
    return report;
}

void expectRect (juce::Rectangle<float> r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ (r.getX(), x);
    EXPECT_FLOAT_EQ (r.getY(), y);
    EXPECT_FLOAT_EQ (r.getWidth(), w);
    EXPECT_FLOAT_EQ (r.getHeight(), h);
}
} // namespace

TEST (LoudnessPlot, PictureLayoutOfAnEightHundredByFourHundredArea)
{
    const auto areas = LoudnessPlot::layout (PlotKind::picture, { 0.0f, 0.0f, 800.0f, 400.0f });
    // The ruler takes the lowest 20 px, which leaves 380 for the panel. The plot runs from 28 to
    // 374, 6 px above the panel's lower edge, with 1 px free on either side.
    expectRect (areas.panel, 0, 0, 800, 380);
    expectRect (areas.plot, 1, 28, 798, 346);
    expectRect (areas.ruler, 1, 380, 798, 20);
    expectRect (areas.legend, 12, 4, 776, 18);

    const auto tiny = LoudnessPlot::layout (PlotKind::picture, { 0.0f, 0.0f, 1.0f, 10.0f });
    // An area too small for the margins gives a size of 0, not a negative one, and the offsets
    // stay.
    expectRect (tiny.plot, 1, 28, 0, 0);
    expectRect (LoudnessPlot::layout (PlotKind::block, { 5.0f, 6.0f, 70.0f, 80.0f }).plot, 5, 6, 70, 80);
}

TEST (LoudnessPlot, SplitsRowsWithAOnePixelGap)
{
    const auto rows = splitChannelRows ({ 0.0f, 0.0f, 100.0f, 41.0f });
    // The gap comes off first: (41 - 1) / 2 = 20 per row, so the second row starts at 21. With a
    // height of 0 the same sum would be negative, and the rows end at 0 instead.
    expectRect (rows[0], 0, 0, 100, 20);
    expectRect (rows[1], 0, 21, 100, 20);
    EXPECT_LT (splitChannelRows ({ 0.0f, 0.0f, 100.0f, 19.0f })[0].getHeight(), 20.0f);
    const auto empty = splitChannelRows ({ 0.0f, 0.0f, 100.0f, 0.0f });
    EXPECT_FLOAT_EQ (empty[0].getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (empty[1].getHeight(), 0.0f);
}

TEST (LoudnessPlot, StackDependsOnKindAndCursor)
{
    // Picture has one layer more than block, and passing false adds another.
    EXPECT_EQ (LoudnessPlot (true, PlotKind::block).layers.size(), 5u);
    EXPECT_EQ (LoudnessPlot (true, PlotKind::picture).layers.size(), 6u);
    EXPECT_EQ (LoudnessPlot (false, PlotKind::picture).layers.size(), 7u);
}

TEST (LoudnessPlot, OneColumnPerDevicePixel)
{
    const auto report = reportOf (30.0, 0.01);
    LoudnessPlot plot (true, PlotKind::block);
    juce::Image image (juce::Image::ARGB, 600, 200, true);
    juce::Graphics g (image);
    // The scale of 2 makes the 300 units of width cover 600 device pixels, and the columns must
    // follow the pixels.
    g.addTransform (juce::AffineTransform::scale (2.0f));
    plot.paint (g, { 0.0f, 0.0f, 300.0f, 100.0f }, &report, nullptr, 0.0, {}, nullptr);
    EXPECT_EQ (plot.single.columns.size(), 600u);
    EXPECT_EQ (plot.single.colours.size(), 600u);
    EXPECT_FALSE (plot.drewRows);
}

TEST (LoudnessPlot, ChannelRowsNeedATwoChannelSource)
{
    const auto report = reportOf (1.0, 0.01);
    const std::vector<float> samples (48000, 0.25f);
    PlotLook look;
    // Asks for separate channel rows; whether they are drawn still depends on the channel count of
    // the source.
    look.channelRows = 1;
    // 101 px tall, so the 1 px gap between the rows covers pixel row 50 exactly.
    juce::Image image (juce::Image::ARGB, 200, 101, true);
    juce::Graphics g (image);

    LoudnessPlot mono (true, PlotKind::block);
    MemorySource monoSource (48000.0, samples, samples, 1);
    mono.paint (g, { 0.0f, 0.0f, 200.0f, 101.0f }, &report, nullptr, 0.0, look, &monoSource);
    EXPECT_FALSE (mono.drewRows);

    LoudnessPlot stereo (true, PlotKind::block);
    MemorySource stereoSource (48000.0, samples, samples, 2);
    // Painted second onto the same image, so the pixel read below comes from this plot and not
    // from the mono one.
    stereo.paint (g, { 0.0f, 0.0f, 200.0f, 101.0f }, &report, nullptr, 0.0, look, &stereoSource);
    EXPECT_TRUE (stereo.drewRows);
    // The gap between the rows is filled in the panel edge colour.
    EXPECT_EQ (image.getPixelAt (100, 50).getARGB(), 0xff25174cu);
}

TEST (ColumnCache, ScrollsByWholeColumnsOnly)
{
    const auto report = reportOf (60.0, 0.01);
    constexpr int n = 100;
    ColumnCache cache;
    ColumnCache::updateFromReport (cache, &report, n, 10.0, 20.0, nullptr);
    // On the first update the whole view is new, so shifted equals the column count; repeating the
    // same view computes nothing.
    EXPECT_EQ (cache.shifted, n);
    ColumnCache::updateFromReport (cache, &report, n, 10.0, 20.0, nullptr);
    EXPECT_EQ (cache.shifted, 0);

    // Three columns of 0.1 s later: only the three exposed columns are computed, and they agree
    // with a full recompute of the moved view.
    ColumnCache::updateFromReport (cache, &report, n, 10.3, 20.3, nullptr);
    EXPECT_EQ (cache.shifted, 3);
    // The reference is computed from scratch for the same view, which would expose kept columns
    // moved to the wrong place.
    const auto full = traceColumns (*report.waveColumns, 0.01, 10.3, 20.3, n);
    ASSERT_EQ (cache.columns.size(), full.size());
    for (std::size_t i = 0; i < full.size(); ++i)
        EXPECT_NEAR (cache.columns[i].peak, full[i].peak, 1e-6f) << i;

    ColumnCache::updateFromReport (cache, &report, n, 10.0, 20.0, nullptr);
    // The count has no sign: moving back by three columns also gives 3.
    EXPECT_EQ (cache.shifted, 3);
    ColumnCache::updateFromReport (cache, &report, n, 10.25, 20.25, nullptr);
    // The view moves by 0.25 s at 0.1 s per column. Kept columns would no longer line up, so all
    // 100 are computed anew.
    EXPECT_EQ (cache.shifted, n) << "2.5 columns is not a whole shift";
}

TEST (ColumnCache, EmptyWithoutReportOrColumns)
{
    const auto report = reportOf (10.0, 0.01);
    ColumnCache cache;
    // A missing report and a column count of 0 both leave the cache invalid, without any columns.
    ColumnCache::updateFromReport (cache, nullptr, 50, 0.0, 1.0, nullptr);
    EXPECT_FALSE (cache.valid);
    ColumnCache::updateFromReport (cache, &report, 0, 0.0, 1.0, nullptr);
    EXPECT_FALSE (cache.valid);
    EXPECT_TRUE (cache.columns.empty());
}

TEST (LoudnessPlot, PictureWithoutReportStillDrawsItsPanel)
{
    LoudnessPlot plot (true, PlotKind::picture);
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        // The inner scope ends the drawing context before the pixels are read.
        juce::Graphics g (image);
        plot.paint (g, { 0.0f, 0.0f, 200.0f, 100.0f }, nullptr, nullptr, 0.0, {}, nullptr);
    }
    // Above the plot, in the legend strip that stays empty without a report.
    EXPECT_EQ (image.getPixelAt (100, 10).getARGB(), 0xff0c081au);
    // With a height of 100 the panel ends at 80, so this pixel lies in the ruler strip and stays
    // transparent.
    EXPECT_EQ (image.getPixelAt (100, 90).getAlpha(), 0);
    EXPECT_TRUE (plot.single.columns.empty());
}
} // namespace tamblet::dorvel
