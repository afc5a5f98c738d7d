#pragma once

#include "appkit/BlisterMark.h"
#include "appkit/ProductCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace vantrel::appkit::chrome
{
/** A product's brand in one row: the maker's logo, the product's own mark, and a two-line
    wordmark, the maker's name over the product's, in the brand font, the two lines sized to fill
    the height with matched cap heights. A click opens the product page. */
class BrandMark final : public BlisterMark, public juce::Component
{
public:
    /** Draws the product's own mark into its square; `hovered` tells whether the mouse is over the
        brand mark. */
    using MarkPainter = std::function<void (juce::Graphics&, juce::Rectangle<float> square, bool hovered)>;

    /** Where everything goes at one height: what paint draws and the preferred width counts. */
    struct Layout
    {
        /** The logo's square. */
        juce::Rectangle<float> logo;
        /** The product mark's square (empty when the mark is hidden). */
        juce::Rectangle<float> productMark;
        /** The left edge of both lines' ink. */
        float textX = 0.0f;
        /** The font heights of the two lines. */
        float makerSize = 0.0f, productSize = 0.0f;
        /** The lines' baselines. */
        float makerBaseline = 0.0f, productBaseline = 0.0f;
        /** The lines' ink widths. */
        float makerWidth = 0.0f, productWidth = 0.0f;
    };

    /** The mark of the card's maker and product names (each ASCII apostrophe shown as "’") that
        opens the card's product page; `painter` may be empty. */
    BrandMark (const ProductCard& card, MarkPainter painter);

    /** The maker line's colour (white at first); repaints when it changed. */
    void setMakerColour (juce::Colour colour);
    /** The product line's colour (white at first); repaints when it changed. */
    void setProductColour (juce::Colour colour);
    /** The maker line's colour under the mouse; none gives its colour 30 % brighter. */
    void setMakerHoverColour (std::optional<juce::Colour> colour);
    /** The product line's colour under the mouse; none gives its colour 30 % brighter. */
    void setProductHoverColour (std::optional<juce::Colour> colour);
    /** The logo's tint; white (the default) draws its own tones. */
    void setLogoTint (juce::Colour tint);
    /** Starts the logo `inset` px in; none gives 47. */
    void setLogoInset (std::optional<int> inset) override;
    /** Leaves out the product's mark, and its painter is never called. */
    void setHideProductMark (bool hide);
    /** The product line's size to the maker line's, at most (1.6 at first); below 0.9 nothing
        is drawn. Repaints when it changed. */
    void setSizeRatio (float ratio);
    /** What a click does with the page address; at first it opens it in the system's browser. */
    void setClickFunction (std::function<void (const juce::URL&)> click);

    /** The maker line's ink width over the product line's at the same size (0 without ink). */
    float widthRatio() const;

    /** The maker and product lines as drawn. */
    const juce::String& makerText() const noexcept { return maker; }
    const juce::String& productText() const noexcept { return product; }

    /** The layout at `height` px, none when the lines cannot be fitted into it. */
    std::optional<Layout> layoutFor (int height) const;

    /** The width at `height` px: the wider line + 2 (when the lines fit) and the logo's and the
        product mark's squares with their gaps, rounded up; 36 (10 with the product mark hidden)
        when the height leaves the logo no room. The logo inset is not counted. */
    int preferredWidth (int height) const override;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    /** A text's glyph ink at 100 px, relative to its origin on the baseline. */
    struct Ink
    {
        float left = 0.0f, width = 0.0f, top = 0.0f, bottom = 0.0f;
    };

    static Ink inkOf (const juce::String& text);
    void drawLine (juce::Graphics& g, const juce::String& text, const Ink& ink, float size, float baseline,
                   float textX) const;

    juce::String maker, product, page;
    MarkPainter markPainter;
    std::function<void (const juce::URL&)> onClick;
    juce::Colour makerColour { juce::Colours::white }, productColour { juce::Colours::white };
    std::optional<juce::Colour> makerHover, productHover;
    juce::Colour logoTint { juce::Colours::white };
    std::optional<int> logoInset;
    bool hideProductMark = false;
    bool hovered = false;
    Ink makerInk, productInk;
    float ascender = 0.0f, descender = 0.0f;
    float sizeRatio = 1.6f;
};
} // namespace vantrel::appkit::chrome
