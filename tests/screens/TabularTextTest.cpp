#include "brimvale/screens/TabularText.h"

#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "Gallery.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tamblet::brimvale;

namespace
{
/** The middle of the inked columns of an image (any pixel brighter than the black it was
    cleared to); none when nothing was drawn. */
std::optional<float> inkCentre (const juce::Image& image)
{
    int left = image.getWidth(), right = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.3f)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }
    if (right < 0)
        return std::nullopt;
    return (static_cast<float> (left) + static_cast<float> (right) + 1.0f) / 2.0f;
}

juce::Image drawnRight (const juce::String& text, const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, 80, 24, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    drawDigitsRight (g, font, text, { 0.0f, 0.0f, 70.0f, 24.0f });
    return image;
}
} // namespace

// The UI's own typeface has proportional digits: "1" is narrower than "8". Drawn in cells, each
// digit still sits in the middle of a cell as wide as the widest digit, so a readout whose digits
// change keeps its place.
TEST (TabularText, EveryDigitSitsInTheMiddleOfAnEqualCell)
{
    tamblet::dorvel::loadUiFonts();
    const auto font = tabularFont (19.0f, 0);
    const float one = tamblet::dorvel::textWidthIn (font, "1");
    const float widest = widestDigit (font);
    ASSERT_GT (widest - one, 1.5f) << "the typeface's digits are not proportional";

    const auto ones = drawnRight ("1", font);
    const auto eights = drawnRight ("8", font);
    gallery::keep (ones, "tabular-one");
    const auto a = inkCentre (ones), b = inkCentre (eights);
    ASSERT_TRUE (a.has_value() && b.has_value());
    EXPECT_NEAR (*a, 70.0f - widest / 2.0f, 1.0f);
    EXPECT_NEAR (*b, 70.0f - widest / 2.0f, 1.0f);

    EXPECT_FLOAT_EQ (digitsWidth (font, "11.1"), digitsWidth (font, "88.8"));
    EXPECT_FLOAT_EQ (digitsWidth (font, "10.0"), 3.0f * widest + tamblet::dorvel::textWidthIn (font, "."));
}

// A text too wide for its place is cut with an ellipsis; one that fits is centred cell by cell.
TEST (TabularText, CentredTextFitsOrIsCut)
{
    const auto font = tabularFont (15.0f, 0);
    juce::Image image (juce::Image::ARGB, 200, 20, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        drawDigitsCentred (g, font, "42 %", { 0.0f, 0.0f, 200.0f, 20.0f });
    }
    const auto centre = inkCentre (image);
    ASSERT_TRUE (centre.has_value());
    EXPECT_NEAR (*centre, 100.0f, 3.0f);

    juce::Image narrow (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (narrow);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        drawDigitsCentred (g, font, "Writing the file · 97 %", { 0.0f, 0.0f, 40.0f, 20.0f });
    }
    EXPECT_TRUE (inkCentre (narrow).has_value());
}
