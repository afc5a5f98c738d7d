/*
 * Draws small icons by number into a given area, from vector shapes sized as fractions of that
 * area. drawGlyph sets the colour, derives the common stroke widths and draws kinds 1 to 23
 * itself; the remaining kinds go on to drawMark, which works in a centred square. The helpers
 * either build a path or fill parts with the colour already set on the graphics context, so that
 * colour has to be set before they are called. Shapes with holes are put in one path and filled by
 * the even-odd rule, which lets the background show through. The gear outline is the one thing
 * kept between calls.
 */
#include "dorvel/widgets/Glyphs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tamblet::dorvel
{
namespace
{
using Area = juce::Rectangle<float>;

// The gear is drawn from one outline in a 24 x 24 box, built on first use.
const juce::Path& gearPath()
{
    // A function static is built once, even if several threads come here first, and the returned
    // reference stays valid until the program ends.
    static const juce::Path path = [] {
        juce::Path gear = juce::Drawable::parseSVGPath (
            "M10.03 4.66L10.4 1.93L13.6 1.93L13.97 4.66A7.6 7.6 0 0 1 15.8 5.42L18 3.75L20.25 6L18.58 8.2"
            "A7.6 7.6 0 0 1 19.34 10.03L22.07 10.4L22.07 13.6L19.34 13.97A7.6 7.6 0 0 1 18.58 15.8L20.25 18"
            "L18 20.25L15.8 18.58A7.6 7.6 0 0 1 13.97 19.34L13.6 22.07L10.4 22.07L10.03 19.34"
            "A7.6 7.6 0 0 1 8.2 18.58L6 20.25L3.75 18L5.42 15.8A7.6 7.6 0 0 1 4.66 13.97L1.93 13.6"
            "L1.93 10.4L4.66 10.03A7.6 7.6 0 0 1 5.42 8.2L3.75 6L6 3.75L8.2 5.42A7.6 7.6 0 0 1 10.03 4.66Z");
        // The hole is centred on (12, 12), the middle of the 24 x 24 box that the gear case scales
        // from.
        gear.addEllipse (8.9f, 8.9f, 6.2f, 6.2f);
        return gear;
    }();
    return path;
}

void strokeRound (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// One span of the equals bars on the device pixel grid: whole pixels long, starting on a pixel
// edge, so that the bars look equally sharp at every pixel scale.
juce::Range<float> snappedSpan (float centre, float length, float px)
{
    // px is the size of one device pixel in the units of the drawing. If the rounded count would
    // start the span more than a quarter pixel off an edge, the count changes by one towards the
    // true length. With px 1 and centre 10, a length of 7 would start at 6.5, so it becomes 6
    // pixels, from 7 to 13; a length of 7.3 becomes 8 pixels, from 6 to 14.
    int pixels = std::max (juce::roundToInt (length / px), 1);
    const float start = centre / px - pixels / 2.0f;
    if (std::abs (start - std::round (start)) > 0.25f)
        pixels = length / px > pixels ? std::max (pixels + 1, 1) : std::max (pixels - 1, 1);
    // After that change the start is normally within a quarter pixel of an edge, so this rounding
    // hardly moves the centre. A span held at its minimum of one pixel can move by up to half a
    // pixel.
    const float first = std::round (centre / px - pixels / 2.0f) * px;
    return { first, first + pixels * px };
}

void drawEqualsBars (juce::Graphics& g, Area a)
{
    // The lower limit keeps the division finite if the context reports a scale of 0.
    const float px = 1.0f / std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    const auto across = snappedSpan (a.getCentreX(), 0.8f * a.getWidth(), px);
    const auto down = snappedSpan (a.getCentreY(), 0.7f * a.getHeight(), px);
    // The bar thickness is a whole number of pixels, at least one.
    float t = std::max (std::round (0.22f * a.getHeight() / px) * px, px);
    // A bar more than one pixel thicker than the gap loses a pixel, so that the two bars stay
    // apart. In an area 7 high centred at 4, with px 1, the span is 4 pixels and bars of 2 would
    // leave no gap; bars of 1 leave a gap of 2.
    if (t - px > down.getLength() - 2.0f * t)
        t = std::max (t - px, px);
    g.fillRoundedRectangle (across.getStart(), down.getStart(), across.getLength(), t, 0.18f * t);
    g.fillRoundedRectangle (across.getStart(), down.getEnd() - t, across.getLength(), t, 0.18f * t);
}

// Both lids are measured from the width, so the area's height has no effect. A quadratic curve
// rises to half the height of its control point: at a width of 20 the control points lie 11.4 from
// the centre line and the lids reach 5.7.
juce::Path lensPath (Area a)
{
    const float cx = a.getCentreX(), cy = a.getCentreY();
    juce::Path lens;
    lens.startNewSubPath (a.getX(), cy);
    lens.quadraticTo (cx, cy - 0.57f * a.getWidth(), a.getRight(), cy);
    lens.quadraticTo (cx, cy + 0.57f * a.getWidth(), a.getX(), cy);
    lens.closeSubPath();
    return lens;
}

// Joins nine points with straight lines across eight equal steps. A positive swing goes up, and 1
// is half the area's height, so the -1 in the middle touches the bottom edge.
juce::Path curvePath (Area a)
{
    static constexpr std::array<float, 9> swing { 0.0f, 0.35f, -0.6f, 0.95f, -1.0f, 0.8f, -0.55f, 0.3f, 0.0f };
    juce::Path curve;
    for (size_t i = 0; i < swing.size(); ++i)
    {
        const juce::Point<float> p (a.getX() + static_cast<float> (i) * a.getWidth() / 8.0f,
                                    a.getCentreY() - a.getHeight() * swing[i] / 2.0f);
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    return curve;
}

// The note pad of kinds 18 and 19: its page, its three text lines and its three binding tabs.
struct NotePad
{
    Area page;
    std::array<Area, 3> lines;
    std::array<Area, 3> tabs;
    float t;
};

// Places the pad for both of its kinds in the coordinates of the area. The tabs begin at the top
// of the area and end at 0.26 of its height, so they straddle the page's upper edge at 0.14.
NotePad notePad (Area a, float s)
{
    NotePad pad;
    pad.t = std::max (0.75f * s, 1.3f);
    pad.page = { a.getCentreX() - 0.38f * a.getWidth(), a.getY() + 0.14f * a.getHeight(), 0.76f * a.getWidth(),
                 0.86f * a.getHeight() };
    static constexpr std::array<float, 3> heights { 0.36f, 0.56f, 0.76f };
    static constexpr std::array<float, 3> lengths { 0.56f, 0.56f, 0.34f };
    static constexpr std::array<float, 3> tabPlaces { 0.25f, 0.5f, 0.75f };
    const Area& p = pad.page;
    for (size_t i = 0; i < 3; ++i)
    {
        // The entries of heights are the lines' centres, hence the step back by half a thickness.
        // Text starts 0.22 into the page, and the two long lines end at 0.78, which gives equal
        // margins.
        pad.lines[i] = { p.getX() + 0.22f * p.getWidth(), p.getY() + heights[i] * p.getHeight() - pad.t / 2.0f,
                         lengths[i] * p.getWidth(), pad.t };
        pad.tabs[i] = { p.getX() + tabPlaces[i] * p.getWidth() - pad.t / 2.0f, a.getY(), pad.t, 0.26f * a.getHeight() };
    }
    return pad;
}

void fillTabs (juce::Graphics& g, const NotePad& pad)
{
    // A corner radius of half the tab's width gives fully round ends.
    for (const auto& tab : pad.tabs)
        g.fillRoundedRectangle (tab, pad.t / 2.0f);
}

// The play triangle of size f inside the marks' square of side m.
juce::Path playTriangle (Area square, float f)
{
    const float m = square.getWidth(), cx = square.getCentreX(), cy = square.getCentreY();
    // 0.87 is close to the ratio of height to side in an equilateral triangle. The base lies a
    // third of that height left of the centre and the point two thirds right, so the centre of
    // gravity is on cx. For m 30 and f 0.4 the side is 12, with about 3.5 to the left and 7 to the
    // right.
    const float d = 0.87f * f;
    const float base = cx - d / 3.0f * m;
    juce::Path triangle;
    triangle.addTriangle (base, cy - f / 2.0f * m, base, cy + f / 2.0f * m, cx + 2.0f * d / 3.0f * m, cy);
    return triangle;
}

void drawMark (juce::Graphics& g, int kind, Area a, float s)
{
    const float m = std::min (a.getWidth(), a.getHeight());
    // The marks keep their proportions in an oblong area: they use the largest centred square, and
    // at() turns fractions of it into points.
    const Area square = Area (m, m).withCentre (a.getCentre());
    const auto at = [&] (float fx, float fy) { return juce::Point<float> (square.getX() + fx * m, square.getY() + fy * m); };

    switch (kind)
    {
        case 24: // Spotify: a disc with three arches cut out
        {
            juce::Path mark;
            mark.addEllipse (square);
            // An arch ends at height b + d and has its control point at b - d, so the middle of
            // its curve lies at b. c is half its span and e its thickness, all as fractions of the
            // square.
            struct Arch { float b, c, d, e; };
            static constexpr std::array<Arch, 3> arches { Arch { 0.35f, 0.30f, 0.075f, 0.105f },
                                                          Arch { 0.53f, 0.255f, 0.06f, 0.088f },
                                                          Arch { 0.70f, 0.205f, 0.05f, 0.075f } };
            for (const auto& arch : arches)
            {
                juce::Path line;
                line.startNewSubPath (at (0.5f - arch.c, arch.b + arch.d));
                line.quadraticTo (at (0.5f, arch.b - arch.d), at (0.5f + arch.c, arch.b + arch.d));
                juce::Path outline;
                juce::PathStrokeType (arch.e * m, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                    .createStrokedPath (outline, line);
                mark.addPath (outline);
            }
            // The stroke outlines lie inside the disc, so even-odd filling turns them into holes.
            // They must not overlap one another, because a doubly covered part would be filled
            // again.
            mark.setUsingNonZeroWinding (false);
            g.fillPath (mark);
            break;
        }
        case 25: // Apple Music: two notes joined by a beam
        {
            static constexpr std::array<std::array<float, 2>, 2> heads { { { 0.24f, 0.80f }, { 0.74f, 0.70f } } };
            for (const auto& head : heads)
            {
                juce::Path ellipse;
                // Built around the origin so that the rotation tilts the head about its own centre
                // before it is moved into place; the negative angle raises its right side.
                ellipse.addEllipse (-0.17f * m, -0.12f * m, 0.34f * m, 0.24f * m);
                const auto centre = at (head[0], head[1]);
                g.fillPath (ellipse, juce::AffineTransform::rotation (-0.42f).translated (centre));
            }
            g.fillRect (Area (at (0.345f, 0.18f), at (0.445f, 0.80f)));
            g.fillRect (Area (at (0.845f, 0.08f), at (0.945f, 0.70f)));
            juce::Path beam;
            // The beam covers the square tops of both stems: the left stem starts at 0.18, within
            // the beam's 0.15 to 0.33 at its left end.
            beam.startNewSubPath (at (0.345f, 0.15f));
            beam.lineTo (at (0.945f, 0.03f));
            beam.lineTo (at (0.945f, 0.21f));
            beam.lineTo (at (0.345f, 0.33f));
            beam.closeSubPath();
            g.fillPath (beam);
            break;
        }
        case 26: // YouTube: a rounded plate with the play triangle cut out
        {
            juce::Path mark;
            mark.addRoundedRectangle (Area (m, 0.7f * m).withCentre (square.getCentre()), 0.182f * m);
            mark.addPath (playTriangle (square, 0.34f));
            // The triangle lies inside the plate, so the even-odd rule leaves it open.
            mark.setUsingNonZeroWinding (false);
            g.fillPath (mark);
            break;
        }
        case 27: // YouTube Music: a ring around the play triangle
            // The ellipse is drawn along its centre line; shrinking it by half the stroke keeps
            // the ring inside the square.
            g.drawEllipse (square.reduced (s / 2.0f), s);
            g.fillPath (playTriangle (square, 0.4f));
            break;
        case 28: // Tidal: four diamonds
        {
            // Neighbouring centres are a third of the square apart and a diamond is about 0.293
            // wide, which leaves a gap of 0.04. At a side of 30 the diamonds are 8.8 wide and 1.2
            // apart.
            const float r = 0.14666668f * m;
            static constexpr std::array<std::array<float, 2>, 4> centres {
                { { 1.0f / 6.0f, 1.0f / 3.0f }, { 0.5f, 1.0f / 3.0f }, { 5.0f / 6.0f, 1.0f / 3.0f }, { 0.5f, 2.0f / 3.0f } }
            };
            for (const auto& centre : centres)
            {
                const auto c = at (centre[0], centre[1]);
                juce::Path diamond;
                diamond.startNewSubPath (c.x, c.y - r);
                diamond.lineTo (c.x + r, c.y);
                diamond.lineTo (c.x, c.y + r);
                diamond.lineTo (c.x - r, c.y);
                diamond.closeSubPath();
                g.fillPath (diamond);
            }
            break;
        }
        case 29: // Amazon Music: the smile and its arrowhead
        {
            juce::Path smile;
            // Curve and arrowhead are separate sub-paths of one stroke, so no line joins the end
            // of the smile to the start of the arrowhead.
            smile.startNewSubPath (at (0.04f, 0.38f));
            smile.quadraticTo (at (0.46f, 0.86f), at (0.90f, 0.36f));
            smile.startNewSubPath (at (0.70f, 0.30f));
            smile.lineTo (at (0.95f, 0.27f));
            smile.lineTo (at (0.95f, 0.52f));
            strokeRound (g, smile, 1.1f * s);
            break;
        }
        case 30: // Deezer: five columns of bars
        {
            // The entries count the bars of each column, stacked from the bottom. Columns repeat
            // every 0.216 and are 0.136 wide, so the fifth ends at 4 * 0.216 + 0.136 = 1. The
            // fifth bar of the last column starts at 0.848 - 4 * 0.212 = 0, which fills the height
            // exactly.
            static constexpr std::array<int, 5> bars { 1, 3, 2, 4, 5 };
            for (size_t column = 0; column < bars.size(); ++column)
                for (int bar = 0; bar < bars[column]; ++bar)
                    g.fillRect (Area (at (0.216f * static_cast<float> (column), 0.848f - 0.212f * static_cast<float> (bar)),
                                      at (0.216f * static_cast<float> (column) + 0.136f,
                                          0.848f - 0.212f * static_cast<float> (bar) + 0.152f)));
            break;
        }
        default:
            break;
    }
}
} // namespace

void drawGlyph (juce::Graphics& g, int kind, juce::Rectangle<float> area, juce::Colour colour)
{
    // A number out of range draws nothing and leaves the context's colour as it was.
    if (kind < 1 || kind > 30)
        return;
    g.setColour (colour);

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float cx = area.getCentreX(), cy = area.getCentreY();
    // The stroke follows the width, with a minimum for small icons: 20 gives 2.2, while 12 gives
    // 1.32 and is raised to 1.5.
    const float s = std::max (0.11f * w, 1.5f);
    const float thin = std::max (0.8f * s, 1.2f);

    switch (kind)
    {
        case 1: // minus
            g.fillRect (Area (x, cy - s / 2.0f, w, s));
            break;
        case 2: // plus
            g.fillRect (Area (x, cy - s / 2.0f, w, s));
            g.fillRect (Area (cx - s / 2.0f, y, s, h));
            break;
        case 3: // span: a line with an arrowhead at each end
        {
            juce::Path span;
            span.startNewSubPath (x, cy);
            span.lineTo (x + w, cy);
            // Each arrowhead is one sub-path through its tip, so the tip gets a rounded joint.
            span.startNewSubPath (x + 0.3f * w, cy - 0.28f * h);
            span.lineTo (x, cy);
            span.lineTo (x + 0.3f * w, cy + 0.28f * h);
            span.startNewSubPath (x + 0.7f * w, cy - 0.28f * h);
            span.lineTo (x + w, cy);
            span.lineTo (x + 0.7f * w, cy + 0.28f * h);
            strokeRound (g, span, s);
            break;
        }
        case 4: // equals
            drawEqualsBars (g, area);
            break;
        case 5: // panel: a frame with a divider
            // Shrunk by half a stroke because the outline is drawn centred on the rectangle's
            // edge. The divider below is shortened by a full stroke at each end, so it just meets
            // the frame.
            g.drawRoundedRectangle (area.reduced (s / 2.0f), 2.5f, s);
            g.fillRect (Area (x + 0.62f * w, y + s, s, h - 2.0f * s));
            break;
        case 6: // more: three dots
            // The dots are 1.6 strokes across, and their centres lie 0.32 of the height apart.
            for (const float k : { -1.0f, 0.0f, 1.0f })
                g.fillEllipse (Area (1.6f * s, 1.6f * s).withCentre ({ cx, cy + k * 0.32f * h }));
            break;
        case 7: // download: an arrow onto a base
        {
            juce::Path arrow;
            arrow.startNewSubPath (cx, y);
            arrow.lineTo (cx, y + 0.75f * h);
            arrow.startNewSubPath (cx - 0.3f * w, y + 0.48f * h);
            arrow.lineTo (cx, y + 0.78f * h);
            arrow.lineTo (cx + 0.3f * w, y + 0.48f * h);
            strokeRound (g, arrow, s);
            g.fillRect (Area (x + 0.12f * w, y + h - s, 0.76f * w, s));
            break;
        }
        case 8: // copy: two overlapping sheets
            g.drawRoundedRectangle (Area (x + 0.3f * w, y, 0.7f * w, 0.7f * h), 2.0f, s);
            g.drawRoundedRectangle (Area (x, y + 0.3f * h, 0.7f * w, 0.7f * h), 2.0f, s);
            break;
        case 9: // gear
        {
            // Scales the 24 x 24 outline to the shorter side and moves its centre (12, 12) onto
            // the area's. JUCE applies the transform to the points before stroking, so the line
            // width has to be multiplied by d as well: an area of 18 x 18 gives d 0.75 and a
            // stroke of 1.425.
            const float d = std::min (w, h) / 24.0f;
            g.strokePath (gearPath(),
                          juce::PathStrokeType (1.9f * d, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded),
                          juce::AffineTransform::scale (d).translated (cx - 12.0f * d, cy - 12.0f * d));
            break;
        }
        case 10: // eye
            strokeRound (g, lensPath (area), 1.4f);
            g.fillEllipse (Area (0.372f * w, 0.372f * w).withCentre (area.getCentre()));
            break;
        case 11: // eye crossed: the dimmed lens and its crossing line
            // withAlpha replaces the colour's own alpha. The crossing line keeps this dimmed
            // colour too, unlike in kind 15.
            g.setColour (colour.withAlpha (0.45f));
            strokeRound (g, lensPath (area), 1.4f);
            g.drawLine (x + 1.0f, cy + 0.3f * w + 1.5f, x + w - 1.0f, cy - 0.3f * w - 1.5f, 1.4f);
            break;
        case 12: // squeeze: three bars pressed by two triangles
        {
            for (const float k : { -1.0f, 0.0f, 1.0f })
                g.fillRoundedRectangle (x + 0.12f * w, cy + k * 0.17f * h - thin / 2.0f, 0.76f * w, thin, thin / 2.0f);
            juce::Path press;
            // Each point stops 0.3 of the height from the centre, short of the outer bars, whose
            // centre lines are at 0.17.
            press.addTriangle (cx - 0.16f * w, y, cx + 0.16f * w, y, cx, cy - 0.3f * h);
            press.addTriangle (cx - 0.16f * w, y + h, cx + 0.16f * w, y + h, cx, cy + 0.3f * h);
            g.fillPath (press);
            break;
        }
        case 13: // two blocks
            // Each block has 0.43 of the height, which leaves 0.14 between them; the insets make
            // room for the outline.
            g.drawRoundedRectangle (Area (x + 1.0f, y + 0.5f, w - 2.0f, 0.43f * h - 1.0f), 2.0f, thin);
            g.drawRoundedRectangle (Area (x + 1.0f, y + 0.57f * h + 0.5f, w - 2.0f, 0.43f * h - 1.0f), 2.0f, thin);
            break;
        case 14: // curve
            strokeRound (g, curvePath (area), 1.4f);
            break;
        case 15: // curve crossed: the dimmed curve and a line corner to corner, 1 px past the area
            g.setColour (colour.withAlpha (0.45f));
            strokeRound (g, curvePath (area), 1.4f);
            // The full colour is put back so that the line stands out from the dimmed curve.
            g.setColour (colour);
            g.drawLine (x, y + h + 1.0f, x + w, y - 1.0f, 1.4f);
            break;
        case 16: // play
        {
            // Sized by the height alone: at a height of 20 the triangle reaches about 7 left and
            // 10.6 right of the centre. The stroke on top of the fill rounds its corners and
            // widens it by 0.3 s on each side.
            const float x0 = cx - 0.352f * h;
            juce::Path triangle;
            triangle.addTriangle (x0, y, x0, y + h, x0 + 0.88f * h, cy);
            g.fillPath (triangle);
            g.strokePath (triangle, juce::PathStrokeType (0.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            break;
        }
        case 17: // pause
            // Bars of 0.3 of the width around a gap of 0.24: at a width of 20 they are 6 wide and
            // 4.8 apart.
            g.fillRoundedRectangle (cx - 0.12f * w - 0.3f * w, y, 0.3f * w, h, 0.075f * w);
            g.fillRoundedRectangle (cx + 0.12f * w, y, 0.3f * w, h, 0.075f * w);
            break;
        case 18: // notes: the outlined pad
        {
            const NotePad pad = notePad (area, s);
            g.drawRoundedRectangle (pad.page.reduced (pad.t / 2.0f), 2.0f, pad.t);
            for (const auto& line : pad.lines)
                g.fillRect (line);
            fillTabs (g, pad);
            break;
        }
        case 19: // notes filled: the pad filled, its text lines cut out
        {
            const NotePad pad = notePad (area, s);
            juce::Path page;
            page.addRoundedRectangle (pad.page, 2.0f);
            for (const auto& line : pad.lines)
                page.addRectangle (line);
            // The text lines lie inside the page, so even-odd filling cuts them out of it.
            page.setUsingNonZeroWinding (false);
            g.fillPath (page);
            // Filled separately, after the page: in the same even-odd path, the parts of the tabs
            // that lie over the page would become holes.
            fillTabs (g, pad);
            break;
        }
        case 20: // close
        {
            juce::Path cross;
            cross.startNewSubPath (x, y);
            cross.lineTo (x + w, y + h);
            cross.startNewSubPath (x + w, y);
            cross.lineTo (x, y + h);
            strokeRound (g, cross, s);
            break;
        }
        case 21: // trash: lid, handle, body and two inner lines
        {
            const float lid = y + 0.2f * h;
            juce::Path bin;
            bin.startNewSubPath (x + 0.06f * w, lid);
            bin.lineTo (x + 0.94f * w, lid);
            // The handle starts and ends on the lid's line and stays half a stroke below the top,
            // so its outline does not leave the area.
            bin.startNewSubPath (cx - 0.15f * w, lid);
            bin.lineTo (cx - 0.15f * w, y + s / 2.0f);
            bin.lineTo (cx + 0.15f * w, y + s / 2.0f);
            bin.lineTo (cx + 0.15f * w, lid);
            bin.startNewSubPath (x + 0.18f * w, lid);
            bin.lineTo (x + 0.25f * w, y + h - s / 2.0f);
            bin.lineTo (x + 0.75f * w, y + h - s / 2.0f);
            bin.lineTo (x + 0.82f * w, lid);
            for (const float k : { -1.0f, 1.0f })
            {
                bin.startNewSubPath (cx + k * 0.1f * w, y + 0.42f * h);
                bin.lineTo (cx + k * 0.1f * w, y + 0.8f * h);
            }
            strokeRound (g, bin, s);
            break;
        }
        case 22: // file: a sheet with a folded corner
        {
            // The fold is 0.3 of the width both ways, from 0.54 to 0.84 across and the same
            // distance down, so the cut corner runs at 45 degrees.
            const float top = y + s / 2.0f, fold = top + 0.3f * w;
            juce::Path sheet;
            sheet.startNewSubPath (x + 0.54f * w, top);
            sheet.lineTo (x + 0.16f * w, top);
            sheet.lineTo (x + 0.16f * w, y + h - s / 2.0f);
            sheet.lineTo (x + 0.84f * w, y + h - s / 2.0f);
            sheet.lineTo (x + 0.84f * w, fold);
            // Closing the outline draws that diagonal; the next sub-path adds the turned-down flap
            // below it.
            sheet.closeSubPath();
            sheet.startNewSubPath (x + 0.54f * w, top);
            sheet.lineTo (x + 0.54f * w, fold);
            sheet.lineTo (x + 0.84f * w, fold);
            strokeRound (g, sheet, s);
            break;
        }
        case 23: // not equals
        {
            drawEqualsBars (g, area);
            juce::Path slash;
            slash.startNewSubPath (cx - 0.17f * w, cy + 0.4f * h);
            slash.lineTo (cx + 0.17f * w, cy - 0.4f * h);
            // The slash takes its thickness from the height instead of from s, so it has no
            // minimum width.
            strokeRound (g, slash, 0.176f * h);
            break;
        }
        default:
            // Kinds 24 to 30 arrive here, since the check at the top has already turned away
            // everything outside 1 to 30.
            drawMark (g, kind, area, s);
            break;
    }
}
} // namespace tamblet::dorvel
