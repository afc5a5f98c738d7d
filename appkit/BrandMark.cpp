/*
 * Sizes and draws a logo, a two-line wordmark and an optional product mark from a single height.
 * The constructor measures both names' glyph ink once at 100 px, and layoutFor scales these
 * measures to the height asked for. Both paint and preferredWidth go through layoutFor, so the
 * width reported matches what is drawn. Setters only store values and, where they do so, ask for a
 * repaint; the layout is worked out afresh each time and never cached.
 */
#include "appkit/BrandMark.h"

#include "appkit/KitTypeface.h"
#include "appkit/MakerLogo.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vantrel::appkit::chrome
{
namespace
{
constexpr float measureHeight = 100.0f;
constexpr float defaultLogoInset = 47.0f;
constexpr float topMargin = 5.0f;
constexpr float lineGap = 0.3f;
constexpr float leastProductScale = 0.9f;
// Sizes meet their bounds through a float division and product: the allowance lets a fit that
// is exact on paper pass.
constexpr float fitAllowance = 1.00001f;

// A NaN or an infinity fails here, so a single bad measure makes layoutFor give up instead of
// reaching the drawing code.
bool usable (float value) { return std::isfinite (value) && value < 1.0e30f; }
bool positive (float value) { return usable (value) && value > 0.0f; }
bool notNegative (float value) { return usable (value) && value >= 0.0f; }

juce::String shownName (std::string_view name)
{
    const auto text = typographicApostrophes (name);
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}
} // namespace

// The ink members are measured from maker and product, so those two must stay declared before them
// in the class. Ascender and descender come from fixed sample letters, which makes the maker
// line's size independent of the letters in the names.
BrandMark::BrandMark (const ProductCard& card, MarkPainter painter)
    : maker (shownName (card.makerName)),
      product (shownName (card.productName)),
      page (juce::String::fromUTF8 (card.productPage.data(), static_cast<int> (card.productPage.size()))),
      markPainter (std::move (painter)),
      onClick ([] (const juce::URL& url) { url.launchInDefaultBrowser(); }),
      makerInk (inkOf (maker)),
      productInk (inkOf (product)),
      ascender (inkOf (juce::String::fromUTF8 ("Hbdfhklt\xe2\x80\x99")).top / measureHeight),
      descender (inkOf ("gjpqy").bottom / measureHeight)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// The text is set with its baseline at y = 0, where ink above has negative y; top is therefore
// negated and counts upwards, while bottom counts downwards. Text without ink gives all zeros,
// which layoutFor later refuses.
BrandMark::Ink BrandMark::inkOf (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (brandFont (measureHeight), text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const auto box = outline.getBounds();
    if (box.isEmpty())
        return {};
    return { box.getX(), box.getWidth(), -box.getY(), box.getBottom() };
}

void BrandMark::setMakerColour (juce::Colour colour)
{
    if (colour != makerColour)
    {
        makerColour = colour;
        repaint();
    }
}

void BrandMark::setProductColour (juce::Colour colour)
{
    if (colour != productColour)
    {
        productColour = colour;
        repaint();
    }
}

// Does not repaint, so a change made while the mouse is over the mark shows at the next paint.
void BrandMark::setMakerHoverColour (std::optional<juce::Colour> colour) { makerHover = colour; }

void BrandMark::setProductHoverColour (std::optional<juce::Colour> colour) { productHover = colour; }

void BrandMark::setLogoTint (juce::Colour tint)
{
    logoTint = tint;
    repaint();
}

void BrandMark::setLogoInset (std::optional<int> inset)
{
    logoInset = inset;
    repaint();
}

void BrandMark::setHideProductMark (bool hide)
{
    hideProductMark = hide;
    repaint();
}

void BrandMark::setSizeRatio (float ratio)
{
    if (ratio != sizeRatio)
    {
        sizeRatio = ratio;
        repaint();
    }
}

void BrandMark::setClickFunction (std::function<void (const juce::URL&)> click) { onClick = std::move (click); }

// Zero also stands for a product name without ink, and layoutFor then yields no layout.
float BrandMark::widthRatio() const
{
    return productInk.width > 0.0f ? makerInk.width / productInk.width : 0.0f;
}

// Picks the maker size so that both lines would fill the height at the largest product size, then
// narrows the product line toward the maker line's width and centres the pair. Returns none when a
// measure is unusable.
std::optional<BrandMark::Layout> BrandMark::layoutFor (int height) const
{
    const float x0 = logoInset.has_value() ? static_cast<float> (*logoInset) : defaultLogoInset;
    // One pixel and two 5 px margins come off the height, so 64 px leaves 53 and anything up to 11
    // leaves 0.
    const float g = static_cast<float> (std::max (height - 1 - 10, 0));
    const float a = ascender, d = descender, r = sizeRatio;
    // Written as a negated test so that a NaN ratio is refused as well.
    if (! (a > 0.0f && d >= 0.0f && r >= leastProductScale))
        return std::nullopt;

    // With an ascender of 0.75, a descender of 0.25 and a ratio of 1.6, the divisor is 1.6 + 1.05
    // = 2.65, and 53 px gives a maker size of 20.
    const float s = g / ((d + a) * r + (a + lineGap));
    if (((a + d) * r + (a + lineGap)) * s > g * fitAllowance)
        return std::nullopt;
    const float t = widthRatio();
    // The ratio that makes both lines equally wide, held between 0.9 and r. With r = 1.6, a width
    // ratio of 1.2 is used as it is, 2.0 becomes 1.6 and 0.5 becomes 0.9.
    const float u = r < t ? r : (t < leastProductScale ? leastProductScale : t);
    const float v = s * u;
    // Counts the names' real ink, not the sample letters, so a name without descenders takes less
    // than g and the rest is split evenly above and below.
    const float total = (productInk.top + productInk.bottom) / measureHeight * v + (lineGap + makerInk.top / measureHeight) * s;
    if (total > g * fitAllowance)
        return std::nullopt;

    Layout layout;
    const float gap = (g - total) / 2.0f;
    layout.makerBaseline = gap + s * makerInk.top / measureHeight;
    layout.productBaseline = layout.makerBaseline + lineGap * s + v * productInk.top / measureHeight;
    layout.makerWidth = makerInk.width * s / measureHeight;
    layout.productWidth = productInk.width * v / measureHeight;
    layout.makerSize = s;
    layout.productSize = v;

    // Runs before the top margin is added, since the margin could hide a baseline that is not
    // positive. A zero height ends here too, because s is then 0.
    for (const float measure : { a, r, s, t, u, v, total, makerInk.width, makerInk.top, productInk.width, productInk.top,
                                 layout.makerBaseline, layout.productBaseline, layout.makerWidth, layout.productWidth })
        if (! positive (measure))
            return std::nullopt;
    // These may be zero: a product name without descenders can have no ink below its baseline.
    for (const float measure : { d, productInk.bottom, gap })
        if (! notNegative (measure))
            return std::nullopt;

    layout.makerBaseline += topMargin;
    layout.productBaseline += topMargin;
    layout.logo = { x0, topMargin, g, g };
    layout.textX = x0 + g + (hideProductMark ? 10.0f : 18.0f);
    if (! hideProductMark)
        layout.productMark = { layout.textX + std::max (layout.makerWidth, layout.productWidth) + 18.0f, topMargin, g, g };
    return layout;
}

int BrandMark::preferredWidth (int height) const
{
    const float g = static_cast<float> (std::max (height - 1 - 10, 0));
    const auto layout = layoutFor (height);
    // The 2 px are slack beyond the wider line. At 64 px with a 100 px line and both marks, the
    // sum is 102 + 2 * (53 + 18) = 244. If the lines do not fit, only the marks' space is counted.
    const float text = layout.has_value() ? std::max (layout->makerWidth, layout->productWidth) + 2.0f : 0.0f;
    const float marks = hideProductMark ? g + 10.0f : 2.0f * (g + 18.0f);
    return static_cast<int> (std::ceil (text + marks));
}

void BrandMark::drawLine (juce::Graphics& g, const juce::String& text, const Ink& ink, float size, float baseline,
                          float textX) const
{
    juce::GlyphArrangement glyphs;
    // Moves the origin left by the first glyph's scaled side gap, so the ink of both lines starts
    // exactly at textX despite their different sizes. A gap of 6 at 100 px is 1.44 px at size 24.
    glyphs.addLineOfText (brandFont (size), text, textX - ink.left * size / measureHeight, baseline);
    glyphs.draw (g);
}

void BrandMark::paint (juce::Graphics& g)
{
    // Without a layout nothing is drawn, not even the logo.
    const auto layout = layoutFor (getHeight());
    if (! layout.has_value())
        return;

    if (const auto* logo = tintedLogo (logoTint))
        logo->drawWithin (g, layout->logo, juce::RectanglePlacement::centred, 1.0f);
    if (markPainter != nullptr && ! hideProductMark)
        markPainter (g, layout->productMark, hovered);

    g.setColour (hovered ? makerHover.value_or (makerColour.brighter (0.3f)) : makerColour);
    drawLine (g, maker, makerInk, layout->makerSize, layout->makerBaseline, layout->textX);
    g.setColour (hovered ? productHover.value_or (productColour.brighter (0.3f)) : productColour);
    drawLine (g, product, productInk, layout->productSize, layout->productBaseline, layout->textX);
}

void BrandMark::mouseEnter (const juce::MouseEvent&)
{
    if (! hovered)
    {
        hovered = true;
        repaint();
    }
}

void BrandMark::mouseExit (const juce::MouseEvent&)
{
    if (hovered)
    {
        hovered = false;
        repaint();
    }
}

// A press that is dragged off the mark before release opens nothing, and an empty click function
// turns clicks off.
void BrandMark::mouseUp (const juce::MouseEvent& event)
{
    if (getLocalBounds().contains (event.getPosition()) && onClick != nullptr)
        onClick (juce::URL (page));
}
} // namespace vantrel::appkit::chrome
