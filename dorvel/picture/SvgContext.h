#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace tamblet::dorvel
{
/** A graphics context without a surface that turns everything drawn on it into one SVG document.

    Shapes are written in device coordinates (mapped through the current transform), so no
    element but an image carries a transform. Clipping is kept as one device rectangle and written
    as clip-path references; consecutive non-zero fills or strokes with identical attributes share
    one path element; text is written as the filled outlines of its glyphs.
*/
class SvgContext final : public juce::LowLevelGraphicsContext
{
public:
    /** One entry of the state stack. */
    struct State
    {
        juce::AffineTransform transform;
        juce::Rectangle<float> clip;
        bool hasClip = false;
        juce::FillType fill { juce::Colours::black };
        juce::Font font;
        bool isLayer = false;
    };

    /** A canvas of `width` by `height` points; `scale` is reported only as the pixel scale. */
    SvgContext (int width, int height, float scale);

    /** The whole document so far as UTF-8 text, writing out the path still being collected. */
    std::string document();

    /** Always true: the context keeps shapes, not pixels. */
    bool isVectorDevice() const override;
    /** Prepends a translation by `origin` to the current transform. */
    void setOrigin (juce::Point<int> origin) override;
    /** Prepends `t` to the current transform. */
    void addTransform (const juce::AffineTransform& t) override;
    /** The square root of the current transform's absolute determinant, times the scale. */
    float getPhysicalPixelScaleFactor() override;

    /** Intersects the clip with the rectangle's device bounds; true while the clip is not empty. */
    bool clipToRectangle (const juce::Rectangle<int>& r) override;
    /** Clips to the bounding rectangle of the list (a zero rectangle when it is empty). */
    bool clipToRectangleList (const juce::RectangleList<int>& list) override;
    /** Ignored: the clip stays one rectangle. */
    void excludeClipRectangle (const juce::Rectangle<int>&) override;
    /** Intersects the clip with the device bounds of the path; its shape is not used. */
    void clipToPath (const juce::Path& path, const juce::AffineTransform& t) override;
    /** Ignored. */
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    /** Whether the rectangle's device bounds meet the clip (or the canvas). */
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override;
    /** The clip (or the canvas) in user coordinates, as its smallest containing integer rectangle. */
    juce::Rectangle<int> getClipBounds() const override;
    /** True when a clip is set and has no area. */
    bool isClipEmpty() const override;

    /** Pushes a copy of the top state. */
    void saveState() override;
    /** Pops the top state unless it is the only one or belongs to a transparency layer. */
    void restoreState() override;
    /** Writes the start of a group of that opacity and pushes a layer state. */
    void beginTransparencyLayer (float opacity) override;
    /** Closes the group and pops the top state when more than one is on the stack. */
    void endTransparencyLayer() override;

    /** Sets the fill of the top state. */
    void setFill (const juce::FillType& fill) override;
    /** Sets the opacity of the top state's fill. */
    void setOpacity (float opacity) override;
    /** Ignored. */
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override;

    /** Fills the rectangle; `replaceExistingContents` is ignored. */
    void fillRect (const juce::Rectangle<int>& r, bool replaceExistingContents) override;
    /** Fills the rectangle in the current fill. */
    void fillRect (const juce::Rectangle<float>& r) override;
    /** Fills each rectangle in order. */
    void fillRectList (const juce::RectangleList<float>& list) override;
    /** Fills the path mapped through `t` and the current transform, by its own winding rule. */
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override;
    /** Embeds the image as base64 PNG data with its device matrix. */
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override;
    /** Fills the line as a segment one unit thick. */
    void drawLine (const juce::Line<float>& line) override;

    /** Sets the top state's font. */
    void setFont (const juce::Font& font) override;
    /** The top state's font. */
    const juce::Font& getFont() override;
    /** Fills the glyph's outline in the current font and fill. */
    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override;

    /** Strokes the path: a plain stroke element when the mapping allows, else the filled outline. */
    void strokePath (const juce::Path& path, const juce::PathStrokeType& stroke,
                     const juce::AffineTransform& t);

private:
    State& top() { return states.back(); }
    const State& top() const { return states.back(); }
    juce::Rectangle<float> canvas() const;
    void clipTo (juce::Rectangle<float> deviceBounds);
    std::string clipAttribute (juce::Rectangle<float> bounds);
    std::string fillAttributes();
    void addFill (juce::Rectangle<float> bounds, const std::string& data, bool nonZero);
    void flushPath();

    int width;
    int height;
    float scale;
    std::vector<State> states;
    std::string defs;
    std::string body;
    std::string pendingAttributes;
    std::string pendingPath;
    std::vector<std::string> clipKeys;
    int gradientCount = 0;
};

/** `value` with two decimals, trailing zeros and point dropped, and minus zero written as 0. */
std::string svgNumber (float value);

/** The colour as lower-case "#rrggbb"; its alpha is never part of it. */
std::string svgColour (juce::Colour colour);

/** The path's elements as SVG path data with no separators between commands. */
std::string svgPathData (const juce::Path& path);
} // namespace tamblet::dorvel
