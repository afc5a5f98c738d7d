// GCC 12 reports a false -Wrestrict inside libstdc++ for a literal joined to a temporary string
// (GCC bug 105329); the joins here are ordinary.
#pragma GCC diagnostic ignored "-Wrestrict"

#include "dorvel/picture/SvgContext.h"

#include <cmath>
#include <cstdio>

namespace tamblet::dorvel
{
// Two decimals at most, and no more characters than needed: 12.5 gives "12.5", 3 gives "3", and
// -0.001 is first printed as "-0.00" and ends as "0".
std::string svgNumber (float value)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%.2f", static_cast<double> (value));
    std::string text (buffer);

    // Only a fraction loses its trailing zeros: a huge value cut off at the buffer's end has no
    // point left, and its integer digits must stay.
    if (text.find ('.') != std::string::npos)
    {
        // The loop stops at the point, so "100.00" becomes "100." and then "100", with the
        // integer's zeros kept.
        while (! text.empty() && text.back() == '0')
            text.pop_back();
        if (! text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return text;
}

// Alpha is left out here; the callers write it as a separate opacity attribute.
std::string svgColour (juce::Colour colour)
{
    // Holds the hash, six digits and the terminator; a colour component is one byte and so prints
    // as two digits.
    char buffer[8];
    std::snprintf (buffer, sizeof (buffer), "#%02x%02x%02x", static_cast<unsigned> (colour.getRed()),
                   static_cast<unsigned> (colour.getGreen()), static_cast<unsigned> (colour.getBlue()));
    return buffer;
}

namespace
{
std::string point (float x, float y)
{
    return svgNumber (x) + " " + svgNumber (y);
}

const char* joinName (juce::PathStrokeType::JointStyle joint)
{
    switch (joint)
    {
        case juce::PathStrokeType::curved: return "round";
        case juce::PathStrokeType::beveled: return "bevel";
        case juce::PathStrokeType::mitered: break;
    }
    return "miter";
}

const char* capName (juce::PathStrokeType::EndCapStyle cap)
{
    switch (cap)
    {
        case juce::PathStrokeType::square: return "square";
        case juce::PathStrokeType::rounded: return "round";
        case juce::PathStrokeType::butt: break;
    }
    return "butt";
}
} // namespace

// The coordinates are written as they stand, so callers transform the path first. A triangle gives
// "M0 0L10 0L10 5Z". The commands are absolute, which lets the data of several paths be joined
// into one string without shifting the later ones.
std::string svgPathData (const juce::Path& path)
{
    std::string data;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: data += "M" + point (it.x1, it.y1); break;
            case juce::Path::Iterator::lineTo: data += "L" + point (it.x1, it.y1); break;
            case juce::Path::Iterator::quadraticTo:
                data += "Q" + point (it.x1, it.y1) + " " + point (it.x2, it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                data += "C" + point (it.x1, it.y1) + " " + point (it.x2, it.y2) + " " + point (it.x3, it.y3);
                break;
            case juce::Path::Iterator::closePath: data += "Z"; break;
        }
    }
    return data;
}

SvgContext::SvgContext (int widthToUse, int heightToUse, float scaleToUse)
    : width (widthToUse), height (heightToUse), scale (scaleToUse)
{
    // This bottom state stays for good: restoreState and endTransparencyLayer pop a state only
    // while more than one is left.
    states.emplace_back();
}

// The definitions are collected during drawing but stand before the shapes that use them, so the
// text is put together here at the end. Transparency layers must have been ended before, or their
// groups stay open in the result.
std::string SvgContext::document()
{
    // Without this the last run of shapes, still waiting to be joined by more, would be absent
    // from the document.
    flushPath();
    const auto w = std::to_string (width);
    const auto h = std::to_string (height);
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h
                       + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    if (! defs.empty())
        text += "<defs>\n" + defs + "</defs>\n";
    text += body;
    text += "</svg>\n";
    return text;
}

bool SvgContext::isVectorDevice() const { return true; }

void SvgContext::setOrigin (juce::Point<int> origin)
{
    // The new offset applies before the transform already in force: under a scale of 2, an origin
    // of (10, 0) moves the drawing by 20.
    top().transform = juce::AffineTransform::translation (origin.toFloat()).followedBy (top().transform);
}

void SvgContext::addTransform (const juce::AffineTransform& t)
{
    top().transform = t.followedBy (top().transform);
}

float SvgContext::getPhysicalPixelScaleFactor()
{
    // The determinant's root is the mean scale of the two axes: 2 across and 8 down give 4. The
    // absolute value keeps a mirroring transform from giving the root of a negative number.
    return std::sqrt (std::abs (top().transform.getDeterminant())) * scale;
}

juce::Rectangle<float> SvgContext::canvas() const
{
    return { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) };
}

// Narrows the clip to its overlap with the given rectangle, both in the document's coordinates;
// the first clip is cut from the whole canvas. A clip from 0 to 100 met by 50 to 150 starts at 50
// and is 50 wide. It can only shrink within a state, and grows back when that state is popped.
void SvgContext::clipTo (juce::Rectangle<float> deviceBounds)
{
    auto& state = top();
    const auto current = state.hasClip ? state.clip : canvas();
    const auto x = std::max (current.getX(), deviceBounds.getX());
    const auto y = std::max (current.getY(), deviceBounds.getY());
    const auto w = std::min (current.getRight(), deviceBounds.getRight()) - x;
    const auto h = std::min (current.getBottom(), deviceBounds.getBottom()) - y;
    // A negative size means the rectangles do not meet: the clip becomes the zero rectangle.
    state.clip = (w < 0.0f || h < 0.0f) ? juce::Rectangle<float>() : juce::Rectangle<float> (x, y, w, h);
    // The flag tells an empty clip, which hides everything, from no clip at all.
    state.hasClip = true;
}

bool SvgContext::clipToRectangle (const juce::Rectangle<int>& r)
{
    // The clip is a plain rectangle, so under a rotation it becomes the bounding box of the turned
    // one.
    clipTo (r.toFloat().transformedBy (top().transform));
    return ! isClipEmpty();
}

bool SvgContext::clipToRectangleList (const juce::RectangleList<int>& list)
{
    return clipToRectangle (list.getBounds());
}

void SvgContext::excludeClipRectangle (const juce::Rectangle<int>&) {}

void SvgContext::clipToPath (const juce::Path& path, const juce::AffineTransform& t)
{
    clipTo (path.getBoundsTransformed (t.followedBy (top().transform)));
}

void SvgContext::clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) {}

bool SvgContext::clipRegionIntersects (const juce::Rectangle<int>& r)
{
    // The rectangle is brought into the document's coordinates, in which the clip is kept, before
    // the two are compared.
    const auto bounds = r.toFloat().transformedBy (top().transform);
    return bounds.intersects (top().hasClip ? top().clip : canvas());
}

juce::Rectangle<int> SvgContext::getClipBounds() const
{
    const auto area = top().hasClip ? top().clip : canvas();
    // The way back from the document's coordinates to the caller's, rounded outwards so that no
    // visible part is lost: under a scale of 2, a clip 101 wide and 50 high at the origin gives 51
    // by 25.
    return area.transformedBy (top().transform.inverted()).getSmallestIntegerContainer();
}

bool SvgContext::isClipEmpty() const
{
    return top().hasClip && (top().clip.getWidth() <= 0.0f || top().clip.getHeight() <= 0.0f);
}

void SvgContext::saveState()
{
    auto copy = top();
    // The state below may belong to a layer; a copied flag would make restoreState refuse to pop
    // this one.
    copy.isLayer = false;
    states.push_back (std::move (copy));
}

void SvgContext::restoreState()
{
    // A restore without a matching save leaves a layer's state in place, so the group's end tag
    // still has its state to pop.
    if (states.size() > 1 && ! top().isLayer)
        states.pop_back();
}

void SvgContext::beginTransparencyLayer (float opacity)
{
    // Shapes collected so far were painted before the layer and have to be written outside its
    // group.
    flushPath();
    body += "<g opacity=\"" + svgNumber (opacity) + "\">\n";
    auto copy = top();
    copy.isLayer = true;
    states.push_back (std::move (copy));
}

void SvgContext::endTransparencyLayer()
{
    // The shapes still waiting belong to the layer, so they go out before its end tag. States
    // saved inside the layer must be restored by now, since one state is popped here.
    flushPath();
    body += "</g>\n";
    if (states.size() > 1)
        states.pop_back();
}

void SvgContext::setFill (const juce::FillType& fill) { top().fill = fill; }

void SvgContext::setOpacity (float opacity) { top().fill.setOpacity (opacity); }

void SvgContext::setInterpolationQuality (juce::Graphics::ResamplingQuality) {}

void SvgContext::fillRect (const juce::Rectangle<int>& r, bool) { fillRect (r.toFloat()); }

void SvgContext::fillRect (const juce::Rectangle<float>& r)
{
    const auto& t = top().transform;
    // A rotated or sheared rectangle no longer has level sides, so it goes through fillPath, which
    // applies the transform itself; the path is therefore built in the caller's coordinates.
    if (t.mat01 != 0.0f || t.mat10 != 0.0f)
    {
        juce::Path path;
        path.addRectangle (r);
        fillPath (path, {});
        return;
    }
    // Without a transform, a rectangle at (10, 20) of 30 by 5 gives "M10 20h30v5h-30Z".
    const auto d = r.transformedBy (t);
    const auto data = "M" + point (d.getX(), d.getY()) + "h" + svgNumber (d.getWidth()) + "v"
                      + svgNumber (d.getHeight()) + "h" + svgNumber (-d.getWidth()) + "Z";
    addFill (d, data, true);
}

void SvgContext::fillRectList (const juce::RectangleList<float>& list)
{
    for (const auto& r : list)
        fillRect (r);
}

void SvgContext::fillPath (const juce::Path& path, const juce::AffineTransform& t)
{
    auto mapped = path;
    mapped.applyTransform (t.followedBy (top().transform));
    // Bounds and data are both taken after the transform, so addFill can hold them against the
    // clip directly.
    addFill (mapped.getBounds(), svgPathData (mapped), path.isUsingNonZeroWinding());
}

// Writes an SVG stroke where one plain colour and one width describe the line. A gradient, a tiled
// image, a rotation, a shear, a mirroring or unequal scales turn the line into its outline, which
// is then filled.
void SvgContext::strokePath (const juce::Path& path, const juce::PathStrokeType& stroke,
                             const juce::AffineTransform& t)
{
    const auto& fill = top().fill;
    const auto m = t.followedBy (top().transform);
    const auto limit = 0.000001f;
    if (fill.isGradient() || (fill.isTiledImage() && fill.image.isValid()) || std::abs (m.mat01) > limit
        || std::abs (m.mat10) > limit || std::abs (m.mat00 - m.mat11) > limit)
    {
        juce::Path outline;
        // The outline already contains `t`, so fillPath gets an identity and adds the current
        // transform alone. The scale factor sets how finely curves are broken up.
        stroke.createStrokedPath (outline, path, t, getPhysicalPixelScaleFactor());
        fillPath (outline, {});
        return;
    }

    auto mapped = path;
    mapped.applyTransform (m);
    // The path is written already transformed, so its width has to be scaled too: a thickness of
    // 1.5 under a scale of 2 gives 3.
    const auto w = stroke.getStrokeThickness() * std::sqrt (std::abs (m.getDeterminant()));
    const auto pathBounds = mapped.getBounds();
    // Half the width is added on each side. A level line has bounds of no height and would
    // otherwise meet no clip.
    const juce::Rectangle<float> bounds (pathBounds.getX() - w / 2.0f, pathBounds.getY() - w / 2.0f,
                                         std::max (0.0f, pathBounds.getWidth() + w),
                                         std::max (0.0f, pathBounds.getHeight() + w));
    if ((top().hasClip && ! bounds.intersects (top().clip)) || fill.colour.getAlpha() == 0)
        return;

    std::string attributes = "fill=\"none\" stroke=\"" + svgColour (fill.colour) + "\"";
    if (fill.colour.getAlpha() < 255)
        attributes += " stroke-opacity=\"" + svgNumber (fill.colour.getFloatAlpha()) + "\"";
    attributes += " stroke-width=\"" + svgNumber (w) + "\" stroke-linejoin=\"" + joinName (stroke.getJointStyle())
                  + "\" stroke-linecap=\"" + capName (stroke.getEndStyle()) + "\"";
    attributes += clipAttribute (bounds);
    // Successive strokes with the same attributes are gathered into one path element; a different
    // one ends the run.
    if (attributes != pendingAttributes)
        flushPath();
    // Set after the flush, which clears both pending strings.
    pendingAttributes = attributes;
    pendingPath += svgPathData (mapped);
}

void SvgContext::drawImage (const juce::Image& image, const juce::AffineTransform& t)
{
    if (! image.isValid())
        return;
    const auto m = t.followedBy (top().transform);
    const auto bounds = image.getBounds().toFloat().transformedBy (m);
    if (top().hasClip && ! bounds.intersects (top().clip))
        return;

    // The image is encoded before anything is written, so a failure leaves the document and the
    // waiting shapes untouched.
    juce::MemoryOutputStream png (256);
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (image, png))
        return;

    // Earlier shapes must stand before the image in the file, since SVG paints in document order.
    flushPath();
    body += "<image width=\"" + std::to_string (image.getWidth()) + "\" height=\""
            + std::to_string (image.getHeight()) + "\" transform=\"matrix(" + svgNumber (m.mat00) + " "
            + svgNumber (m.mat10) + " " + svgNumber (m.mat01) + " " + svgNumber (m.mat11) + " "
            + svgNumber (m.mat02) + " " + svgNumber (m.mat12) + ")\"";
    const auto opacity = top().fill.getOpacity();
    if (opacity < 1.0f)
        body += " opacity=\"" + svgNumber (opacity) + "\"";
    body += clipAttribute (bounds);
    body += " href=\"data:image/png;base64,"
            + juce::Base64::toBase64 (png.getData(), png.getDataSize()).toStdString() + "\"/>\n";
}

void SvgContext::drawLine (const juce::Line<float>& line)
{
    juce::Path path;
    // The line becomes a thin rectangle one unit across, in the caller's coordinates, so it takes
    // the current fill, gradients included.
    path.addLineSegment (line, 1.0f);
    fillPath (path, {});
}

void SvgContext::setFont (const juce::Font& font) { top().font = font; }

const juce::Font& SvgContext::getFont() { return top().font; }

// Text is written as shapes, so showing the document needs no font. Glyphs without an outline,
// such as a space, add nothing.
void SvgContext::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    const auto& font = top().font;
    const auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return;
    juce::Path outline;
    typeface->getOutlineForGlyph (glyphNumber, outline);
    if (outline.isEmpty())
        return;
    const auto fontHeight = font.getHeight();
    // Typeface outlines are one unit high. A font height of 12 with a horizontal scale of 0.5
    // stretches them by 6 across and 12 down, before `t` places the glyph and the current
    // transform maps it into the document.
    outline.applyTransform (juce::AffineTransform::scale (fontHeight * font.getHorizontalScale(), fontHeight)
                                .followedBy (t)
                                .followedBy (top().transform));
    addFill (outline.getBounds(), svgPathData (outline), true);
}

// Gives nothing when there is no clip or the shape lies within it, edges included. Such shapes get
// equal attributes whatever clip is set, and so can still share one path element.
std::string SvgContext::clipAttribute (juce::Rectangle<float> b)
{
    const auto& state = top();
    const auto& c = state.clip;
    if (! state.hasClip
        || (b.getX() >= c.getX() && b.getY() >= c.getY() && b.getRight() <= c.getRight()
            && b.getBottom() <= c.getBottom()))
        return {};

    // The key is made of the printed numbers, so clips that differ by less than two decimals show
    // use one definition.
    const auto key = svgNumber (c.getX()) + " " + svgNumber (c.getY()) + " " + svgNumber (c.getWidth()) + " "
                     + svgNumber (c.getHeight());
    // Counts from 1, with 0 for not found. The first clip becomes "c1" and a second "c2"; when the
    // first comes back, the search stops at 1 and no definition is added. Keys stay in the list,
    // so ids already written remain valid.
    std::size_t k = 0;
    for (std::size_t i = 0; i < clipKeys.size() && k == 0; ++i)
        if (clipKeys[i] == key)
            k = i + 1;
    if (k == 0)
    {
        clipKeys.push_back (key);
        k = clipKeys.size();
        defs += "<clipPath id=\"c" + std::to_string (k) + "\"><rect x=\"" + svgNumber (c.getX()) + "\" y=\""
                + svgNumber (c.getY()) + "\" width=\"" + svgNumber (c.getWidth()) + "\" height=\""
                + svgNumber (c.getHeight()) + "\"/></clipPath>\n";
    }
    return " clip-path=\"url(#c" + std::to_string (k) + ")\"";
}

// The fill as attributes, or an empty text for a fully transparent colour, which tells addFill to
// draw nothing. A gradient adds a new definition at each call, so its id is new and shapes filled
// with it are not joined.
std::string SvgContext::fillAttributes()
{
    const auto& fill = top().fill;
    if (fill.isGradient())
    {
        const auto& gradient = *fill.gradient;
        // Shapes are written in the document's coordinates, so the gradient's points have to be
        // mapped by the same transform.
        const auto m = fill.transform.followedBy (top().transform);
        const auto p1 = gradient.point1.transformedBy (m);
        const auto p2 = gradient.point2.transformedBy (m);
        const auto id = "g" + std::to_string (++gradientCount);
        // A radial gradient has its centre at the first point and its rim through the second: (0,
        // 0) and (3, 4) give a radius of 5.
        if (gradient.isRadial)
            defs += "<radialGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"" + svgNumber (p1.x)
                    + "\" cy=\"" + svgNumber (p1.y) + "\" r=\""
                    + svgNumber (std::hypot (p2.x - p1.x, p2.y - p1.y)) + "\">";
        else
            defs += "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + svgNumber (p1.x)
                    + "\" y1=\"" + svgNumber (p1.y) + "\" x2=\"" + svgNumber (p2.x) + "\" y2=\"" + svgNumber (p2.y)
                    + "\">";
        // The fill's opacity is multiplied into each stop: a colour of alpha 0.5 under an opacity
        // of 0.5 gives 0.25.
        for (int i = 0; i < gradient.getNumColours(); ++i)
        {
            const auto colour = gradient.getColour (i);
            defs += "<stop offset=\"" + svgNumber (static_cast<float> (gradient.getColourPosition (i)))
                    + "\" stop-color=\"" + svgColour (colour) + "\" stop-opacity=\""
                    + svgNumber (colour.getFloatAlpha() * fill.getOpacity()) + "\"/>";
        }
        defs += gradient.isRadial ? "</radialGradient>\n" : "</linearGradient>\n";
        return "fill=\"url(#" + id + ")\"";
    }

    const auto colour = fill.colour;
    if (colour.getAlpha() == 0)
        return {};
    std::string text = "fill=\"" + svgColour (colour) + "\"";
    if (colour.getAlpha() < 255)
        text += " fill-opacity=\"" + svgNumber (colour.getFloatAlpha()) + "\"";
    return text;
}

// The one way by which fills, glyphs and outlined strokes reach the document. Neighbours with
// equal attributes are joined into one path element.
void SvgContext::addFill (juce::Rectangle<float> bounds, const std::string& data, bool nonZero)
{
    // The tests on size and clip come before fillAttributes, which would add a gradient definition
    // even for a shape that is then dropped.
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;
    if (top().hasClip && ! bounds.intersects (top().clip))
        return;
    auto attributes = fillAttributes();
    if (attributes.empty())
        return;
    if (! nonZero)
        attributes += " fill-rule=\"evenodd\"";
    attributes += clipAttribute (bounds);
    // An even-odd shape begins an element of its own: joined with an overlapping one, the shared
    // area would count as crossed twice and become a hole.
    if (attributes != pendingAttributes || ! nonZero)
        flushPath();
    pendingAttributes = attributes;
    pendingPath += data;
}

// Ends the current run and writes it as one element; with nothing waiting it adds nothing.
// Whatever appends to `body` directly has to call this first to keep the painting order.
void SvgContext::flushPath()
{
    if (! pendingPath.empty())
        body += "<path d=\"" + pendingPath + "\" " + pendingAttributes + "/>\n";
    pendingPath.clear();
    pendingAttributes.clear();
}
} // namespace tamblet::dorvel
