#include "WidgetProbe.h"

#include "dorvel/widgets/Glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using tamblet::dorvel::drawGlyph;

namespace
{
const juce::Colour ink (0xffe7edf5);

struct GlyphArea
{
    const char* name;
    juce::Rectangle<float> area;
};

// Square and wide areas, on and off the pixel grid, small and large.
const std::vector<GlyphArea> areas {
    { "10 px square, the thinnest stroke", { 30.4f, 30.2f, 10.0f, 10.0f } },
    { "16 px square off the grid", { 20.3f, 20.6f, 16.0f, 16.0f } },
    { "24 x 18", { 20.0f, 23.0f, 24.0f, 18.0f } },
    { "40 px square", { 12.0f, 12.0f, 40.0f, 40.0f } },
};

juce::Image glyphImage (int kind, juce::Rectangle<float> area)
{
    return probe::drawn (64, 64, juce::Colours::transparentBlack, 1.0f,
                         [&] (juce::Graphics& g) { drawGlyph (g, kind, area, ink); });
}
} // namespace

// Kinds 0 and 31 (and anything outside 1 to 30) draw nothing; each of 1 to 30 draws inside its
// area and nothing further out than its stroke width, max(0.11 w, 1.5); the crossing line of
// kind 15 reaches 1 px further by design.
TEST (Glyphs, EachKindDrawsWithinItsStrokeOfItsArea)
{
    for (const auto& a : areas)
    {
        for (const int kind : { -1, 0, 31, 99 })
            EXPECT_TRUE (probe::inkBounds (glyphImage (kind, a.area)).isEmpty()) << a.name << " kind " << kind;

        const float stroke = std::max (0.11f * a.area.getWidth(), 1.5f);
        for (int kind = 1; kind <= 30; ++kind)
        {
            const juce::Image image = glyphImage (kind, a.area);
            const auto allowed = a.area.expanded (stroke + (kind == 15 ? 1.0f : 0.0f));
            int inside = 0;
            bool strayed = false;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    if (image.getPixelAt (x, y).getAlpha() == 0)
                        continue;
                    const juce::Rectangle<float> pixel (static_cast<float> (x), static_cast<float> (y), 1.0f, 1.0f);
                    if (! pixel.intersects (allowed))
                        strayed = true;
                    if (a.area.contains (pixel.getCentre()))
                        ++inside;
                }
            EXPECT_FALSE (strayed) << a.name << " kind " << kind << " drew beyond " << allowed.toString();
            EXPECT_GT (inside, 4) << a.name << " kind " << kind << " drew nothing";
        }
    }
}

// Every kind is a shape of its own: no two of the thirty draw the same pixels.
TEST (Glyphs, NoTwoKindsLookAlike)
{
    const juce::Rectangle<float> area (12.0f, 12.0f, 40.0f, 40.0f);
    std::vector<juce::Image> images;
    for (int kind = 1; kind <= 30; ++kind)
        images.push_back (glyphImage (kind, area));
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
        {
            int differing = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if (std::abs (images[i].getPixelAt (x, y).getAlpha() - images[j].getPixelAt (x, y).getAlpha()) > 64)
                        ++differing;
            EXPECT_GT (differing, 10) << "kinds " << i + 1 << " and " << j + 1;
        }
}

namespace
{
// The runs of fully covered device rows down the column through the glyph's middle; every other
// row of that column must be empty.
std::vector<std::pair<int, int>> barRows (const juce::Image& image, int column, bool& partial)
{
    std::vector<std::pair<int, int>> runs;
    partial = false;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const int alpha = image.getPixelAt (column, y).getAlpha();
        if (alpha != 0 && alpha != 255)
            partial = true;
        if (alpha == 255)
        {
            if (! runs.empty() && runs.back().second == y)
                runs.back().second = y + 1;
            else
                runs.emplace_back (y, y + 1);
        }
    }
    return runs;
}
} // namespace

// At a pixel scale of 2 the equals bars (kind 4, and in kind 23) of a 16 px glyph are snapped to
// device pixels: whole half-pixels thick, starting and ending on half-pixel edges, wherever the
// area lies.
TEST (Glyphs, EqualsBarsAreWholeDevicePixelsThick)
{
    for (const juce::Point<float> origin : { juce::Point<float> (4.0f, 4.0f), juce::Point<float> (3.3f, 2.7f),
                                             juce::Point<float> (5.15f, 4.8f), juce::Point<float> (2.5f, 3.25f) })
    {
        const juce::Rectangle<float> area (origin.x, origin.y, 16.0f, 16.0f);
        for (const int kind : { 4, 23 })
        {
            const juce::Image image = probe::drawn (24, 24, juce::Colours::transparentBlack, 2.0f,
                                                    [&] (juce::Graphics& g) { drawGlyph (g, kind, area, ink); });
            // Kind 23's slash crosses the middle: look beside it, a quarter of the way in.
            const int column = juce::roundToInt (2.0f * (area.getX() + (kind == 4 ? 0.5f : 0.2f) * area.getWidth()));
            bool partial = false;
            const auto runs = barRows (image, column, partial);
            EXPECT_FALSE (partial) << origin.toString() << " kind " << kind;
            ASSERT_EQ (runs.size(), 2u) << origin.toString() << " kind " << kind;
            EXPECT_EQ (runs[0].second - runs[0].first, runs[1].second - runs[1].first) << origin.toString();
            // 0.22 of 16 px is 3.52 px: seven half-pixels.
            EXPECT_EQ (runs[0].second - runs[0].first, 7) << origin.toString();
        }
    }
}
