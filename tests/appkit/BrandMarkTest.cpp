#include "ChromeFixtures.h"
#include "Gallery.h"
#include "tests/widgets/WidgetProbe.h"

#include "appkit/BrandMark.h"
#include "appkit/MakerLogo.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vantrel::appkit;
using namespace vantrel::appkit::chrome;

namespace
{
ProductCard cardOf (std::string_view maker, std::string_view product)
{
    ProductCard card = chromefixtures::brimvaleCard();
    card.makerName = maker;
    card.productName = product;
    return card;
}

/** Whether some fully opaque pixel of the image is within 2 of the colour in every channel. */
bool hasColour (const juce::Image& image, juce::Colour wanted)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() == 255 && std::abs (c.getRed() - wanted.getRed()) <= 2
                && std::abs (c.getGreen() - wanted.getGreen()) <= 2 && std::abs (c.getBlue() - wanted.getBlue()) <= 2)
                return true;
        }
    return false;
}
} // namespace

// At 11 px or less the logo's square has no size: nothing is drawn, and the mark asks only for
// its fixed room, 2 × 18 px with the product mark and 10 px without it.
TEST (BrandMark, DrawsNothingAtElevenPixelsOrLess)
{
    BrandMark mark (chromefixtures::brimvaleCard(), nullptr);
    for (const int height : { 0, 5, 11 })
    {
        EXPECT_FALSE (mark.layoutFor (height).has_value()) << height;
        EXPECT_EQ (mark.preferredWidth (height), 36) << height;
    }
    mark.setBounds (0, 0, 300, 11);
    EXPECT_TRUE (probe::inkBounds (probe::snapshot (mark)).isEmpty());
    mark.setHideProductMark (true);
    EXPECT_EQ (mark.preferredWidth (11), 10);
    EXPECT_TRUE (mark.layoutFor (12).has_value());
    EXPECT_GT (mark.preferredWidth (12), 10);
}

// Every ASCII apostrophe of the names is shown as "’": the mark draws exactly what a card with
// the typographic apostrophe draws.
TEST (BrandMark, DrawsApostrophesTypographically)
{
    BrandMark ascii (cardOf ("Pel'lory", "O'Brim'vale"), nullptr);
    BrandMark typographic (cardOf ("Pel\xe2\x80\x99lory", "O\xe2\x80\x99" "Brim\xe2\x80\x99vale"), nullptr);
    EXPECT_EQ (ascii.makerText(), juce::String::fromUTF8 ("Pel\xe2\x80\x99lory"));
    EXPECT_EQ (ascii.productText(), juce::String::fromUTF8 ("O\xe2\x80\x99" "Brim\xe2\x80\x99vale"));
    ascii.setBounds (0, 0, 400, 60);
    typographic.setBounds (0, 0, 400, 60);
    const auto a = probe::snapshot (ascii), t = probe::snapshot (typographic);
    bool same = true;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            same = same && a.getPixelAt (x, y) == t.getPixelAt (x, y);
    EXPECT_TRUE (same);
}

// The product line is 1.6 times the maker line when it stays narrower than the maker's even so;
// else exactly as wide as the maker's, but never below 0.9 times its size. A size ratio below 0.9
// draws nothing.
TEST (BrandMark, SizesTheProductLineByTheMakerLine)
{
    struct SizeCase
    {
        const char* maker;
        const char* product;
        std::optional<float> scale; // product size / maker size; none: as wide as the maker line
    };
    const std::vector<SizeCase> cases {
        { "Pellory", "I", 1.6f },
        { "I", "Brimvale", 0.9f },
        { "Pellory", "Pellory", 1.0f },
        { "Pellory", "Pellor", std::nullopt },
    };
    for (const auto& c : cases)
    {
        const BrandMark mark (cardOf (c.maker, c.product), nullptr);
        const auto layout = mark.layoutFor (50);
        ASSERT_TRUE (layout.has_value()) << c.product;
        if (c.scale.has_value())
        {
            EXPECT_NEAR (layout->productSize / layout->makerSize, *c.scale, 1.0e-4f) << c.product;
        }
        if (! c.scale.has_value() || *c.scale == 1.0f)
        {
            EXPECT_NEAR (layout->productWidth, layout->makerWidth, 1.0e-3f) << c.product;
        }
        EXPECT_GT (layout->productSize / layout->makerSize, 0.9f - 1.0e-4f) << c.product;
        EXPECT_LT (layout->productSize / layout->makerSize, 1.6f + 1.0e-4f) << c.product;
    }

    BrandMark mark (chromefixtures::brimvaleCard(), nullptr);
    mark.setSizeRatio (0.8f);
    EXPECT_FALSE (mark.layoutFor (50).has_value());
    mark.setSizeRatio (0.9f);
    EXPECT_TRUE (mark.layoutFor (50).has_value());
}

// The logo fills its square of the height less 11 px, 5 px down, and the two lines fit into the
// same rows; the text starts 10 px after the logo with the product mark hidden and 18 px after it
// with the mark shown, whose square follows the wider line by 18 px. The preferred width counts
// the lines, 2 px, and the marks.
TEST (BrandMark, FitsTheLinesIntoTheLogosHeight)
{
    BrandMark mark (chromefixtures::brimvaleCard(), nullptr);
    mark.setLogoInset (5);
    mark.setHideProductMark (true);
    mark.setBounds (0, 0, 400, 100);
    const auto ink = probe::inkBounds (probe::snapshot (mark), 40);
    EXPECT_GE (ink.getY(), 5);
    EXPECT_LE (ink.getBottom(), 5 + 89 + 1);

    const auto hidden = mark.layoutFor (100);
    ASSERT_TRUE (hidden.has_value());
    EXPECT_FLOAT_EQ (hidden->textX, 5.0f + 89.0f + 10.0f);
    EXPECT_TRUE (hidden->productMark.isEmpty());
    const float wider = std::max (hidden->makerWidth, hidden->productWidth);
    EXPECT_EQ (mark.preferredWidth (100), static_cast<int> (std::ceil (wider + 2.0f + 89.0f + 10.0f)));

    mark.setHideProductMark (false);
    const auto shown = mark.layoutFor (100);
    ASSERT_TRUE (shown.has_value());
    EXPECT_FLOAT_EQ (shown->textX, 5.0f + 89.0f + 18.0f);
    EXPECT_EQ (shown->productMark, juce::Rectangle<float> (shown->textX + wider + 18.0f, 5.0f, 89.0f, 89.0f));
    mark.setHideProductMark (true);
    const int withoutMark = mark.preferredWidth (100);
    mark.setHideProductMark (false);
    EXPECT_EQ (mark.preferredWidth (100) - withoutMark, 89 + 26);
}

// The product-mark painter gets the mark's square and whether the mouse is over the brand; it is
// never called while the product mark is hidden.
TEST (BrandMark, CallsThePainterOnlyWithTheProductMarkShown)
{
    std::vector<std::pair<juce::Rectangle<float>, bool>> calls;
    BrandMark mark (chromefixtures::brimvaleCard(), [&] (juce::Graphics&, juce::Rectangle<float> square, bool hovered) {
        calls.emplace_back (square, hovered);
    });
    mark.setBounds (0, 0, 500, 60);
    probe::snapshot (mark);
    mark.mouseEnter (probe::mouseAt (mark, { 10.0f, 10.0f }));
    probe::snapshot (mark);
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].first, mark.layoutFor (60)->productMark);
    EXPECT_FALSE (calls[0].second);
    EXPECT_TRUE (calls[1].second);
    mark.setHideProductMark (true);
    probe::snapshot (mark);
    EXPECT_EQ (calls.size(), 2u);
}

// Under the mouse each line takes its hover colour, or without one its colour 30 % brighter:
// 0xff808080 becomes 0xff9d9d9d (255 - 127 / 1.3, truncated).
TEST (BrandMark, LightsUpUnderTheMouse)
{
    BrandMark mark (cardOf ("MMMM", "MMMM"), nullptr);
    mark.setHideProductMark (true);
    mark.setLogoTint (juce::Colour (0xff00ff00));
    mark.setMakerColour (juce::Colour (0xff808080));
    mark.setProductColour (juce::Colour (0xff2040a0));
    mark.setBounds (0, 0, 600, 100);
    const auto resting = probe::snapshot (mark);
    EXPECT_TRUE (hasColour (resting, juce::Colour (0xff808080)));
    EXPECT_TRUE (hasColour (resting, juce::Colour (0xff2040a0)));
    EXPECT_FALSE (hasColour (resting, juce::Colour (0xff9d9d9d)));

    mark.setProductHoverColour (juce::Colour (0xffff8a3d));
    mark.mouseEnter (probe::mouseAt (mark, { 10.0f, 10.0f }));
    const auto lit = probe::snapshot (mark);
    EXPECT_TRUE (hasColour (lit, juce::Colour (0xff9d9d9d)));
    EXPECT_TRUE (hasColour (lit, juce::Colour (0xffff8a3d)));
    EXPECT_FALSE (hasColour (lit, juce::Colour (0xff808080)));
    mark.mouseExit (probe::mouseAt (mark, { 700.0f, 10.0f }));
    EXPECT_TRUE (hasColour (probe::snapshot (mark), juce::Colour (0xff808080)));
}

// A release inside the mark hands the product page to the click function; one outside does not.
// The cursor is the pointing hand.
TEST (BrandMark, AClickOpensTheProductPage)
{
    BrandMark mark (chromefixtures::brimvaleCard(), nullptr);
    std::vector<juce::String> opened;
    mark.setClickFunction ([&] (const juce::URL& url) { opened.push_back (url.toString (false)); });
    mark.setBounds (0, 0, 300, 50);
    mark.mouseUp (probe::mouseAt (mark, { 40.0f, 20.0f }));
    mark.mouseUp (probe::mouseAt (mark, { 340.0f, 20.0f }));
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], "https://pellory.example/brimvale");
    EXPECT_EQ (mark.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

namespace
{
/** The logo drawn into 170 × 173 px (a fifth of its view box) in `tint`. */
juce::Image logoIn (juce::Colour tint)
{
    const auto* logo = tintedLogo (tint);
    return probe::drawn (170, 173, juce::Colours::transparentBlack, 1.0f, [&] (juce::Graphics& g) {
        if (logo != nullptr)
            logo->drawWithin (g, { 0.0f, 0.0f, 170.0f, 173.0f }, juce::RectanglePlacement::centred, 1.0f);
    });
}
} // namespace

// White draws the logo's own three tones; another tint recolours them to the tint times 1.0,
// 0.8 and 0.45, keeping its alpha. Each tint is made once: asking again gives the same drawable.
TEST (BrandMark, TintsTheLogoOnceAColour)
{
    ASSERT_NE (makerLogo(), nullptr);
    EXPECT_EQ (tintedLogo (juce::Colours::white), makerLogo());
    const auto* blue = tintedLogo (juce::Colour (0xff40c0ff));
    EXPECT_NE (blue, makerLogo());
    EXPECT_EQ (tintedLogo (juce::Colour (0xff40c0ff)), blue);
    EXPECT_NE (tintedLogo (juce::Colour (0xffff0000)), blue);

    // Points of the view box divided by 5: the lit top (85, 86), the left face (30, 100), the
    // right face (140, 100), the shaft's lit far wall (100, 50).
    struct Tone
    {
        int x, y;
        juce::uint32 own, tinted;
    };
    const std::vector<Tone> tones {
        { 85, 86, 0xffffffff, 0xff40c0ff },
        { 30, 100, 0xff999999, 0xff339acc },
        { 140, 100, 0xff444444, 0xff1d5673 },
        { 100, 50, 0xff999999, 0xff339acc },
    };
    const auto own = logoIn (juce::Colours::white);
    const auto tinted = logoIn (juce::Colour (0xff40c0ff));
    const auto faint = logoIn (juce::Colour (0x8040c0ff));
    gallery::keep (own, "maker-logo");
    gallery::keep (tinted, "maker-logo-tinted");
    for (const auto& t : tones)
    {
        EXPECT_EQ (own.getPixelAt (t.x, t.y).getARGB(), t.own) << t.x << "," << t.y;
        const auto seen = tinted.getPixelAt (t.x, t.y);
        const auto wanted = juce::Colour (t.tinted);
        EXPECT_NEAR (seen.getRed(), wanted.getRed(), 1) << t.x << "," << t.y;
        EXPECT_NEAR (seen.getGreen(), wanted.getGreen(), 1) << t.x << "," << t.y;
        EXPECT_NEAR (seen.getBlue(), wanted.getBlue(), 1) << t.x << "," << t.y;
        EXPECT_NEAR (faint.getPixelAt (t.x, t.y).getAlpha(), 0x80, 1) << t.x << "," << t.y;
    }
}
