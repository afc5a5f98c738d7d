/*
 * Builds each glyph as a path in fractions of a box centred in the button, then paints it in one
 * colour over an optional plate. paintButton picks the ink from the button's state and the box
 * from the kind, and buttonGlyph returns the shape to fill. Kind 8 with a positive speakerScale
 * takes another route: largeSpeaker gives lines to stroke instead. The kind and the public colours
 * and scale are read at each paint.
 */
#include "dorvel/widgets/GlyphButton.h"

#include <algorithm>

namespace tamblet::dorvel
{
namespace
{
using Area = juce::Rectangle<float>;

// JUCE measures arc angles clockwise from twelve o'clock, so three o'clock is 1.5708. The two
// angles lie 0.85 on either side of it, which makes the sound arcs open evenly to the right.
constexpr float arcStart = 0.7208f;
constexpr float arcEnd = 2.4208f;

// Both triangle helpers list their corners clockwise on screen, as JUCE's rectangles do. Under the
// default non-zero winding, parts that overlap in one path then add up instead of cancelling out.
void addLeftTriangle (juce::Path& path, float base, float point, Area box)
{
    path.addTriangle (base, box.getY(), base, box.getBottom(), point, box.getCentreY());
}

void addRightTriangle (juce::Path& path, float base, float point, Area box)
{
    path.addTriangle (base, box.getY(), point, box.getCentreY(), base, box.getBottom());
}

// The button's own glyphs, filled.
juce::Path buttonGlyph (int kind, Area box)
{
    const float x = box.getX(), y = box.getY(), bw = box.getWidth(), bh = box.getHeight();
    const float cx = box.getCentreX(), middle = box.getCentreY();
    juce::Path path;
    switch (kind)
    {
        case 0: // to start
            // The bar takes 0.16 of the width and the two triangles 0.42 each, which fills the box
            // exactly.
            path.addRectangle (x, y, 0.16f * bw, bh);
            addLeftTriangle (path, x + 0.58f * bw, x + 0.16f * bw, box);
            addLeftTriangle (path, box.getRight(), x + 0.58f * bw, box);
            break;
        case 1: // back
            addLeftTriangle (path, x + 0.5f * bw, x, box);
            addLeftTriangle (path, box.getRight(), x + 0.5f * bw, box);
            break;
        case 2: // stop
            path.addRectangle (box.reduced (0.08f * bw));
            break;
        case 3: // play
            // The point goes 0.04 of the width past the box, which shifts the triangle to the
            // right.
            addRightTriangle (path, x + 0.12f * bw, x + 1.04f * bw, box);
            break;
        case 4: // pause
            path.addRectangle (x + 0.08f * bw, y, 0.34f * bw, bh);
            path.addRectangle (x + 0.58f * bw, y, 0.34f * bw, bh);
            break;
        case 5: // forward
            addRightTriangle (path, x, x + 0.5f * bw, box);
            addRightTriangle (path, x + 0.5f * bw, box.getRight(), box);
            break;
        case 6: // open file: a folder and its tab
            // The body starts at 0.22 of the height and the tab ends at 0.36, so they overlap and
            // fill as one shape.
            path.addRoundedRectangle (x, y + 0.22f * bh, bw, 0.78f * bh, 1.5f);
            path.addRoundedRectangle (x, y, 0.45f * bw, 0.36f * bh, 1.5f);
            break;
        case 7: // share: a tray and an arrow out of it
        {
            const float bar = 0.12f * bw;
            path.addRectangle (x, y + 0.45f * bh, bar, 0.55f * bh);
            path.addRectangle (box.getRight() - bar, y + 0.45f * bh, bar, 0.55f * bh);
            path.addRectangle (x, box.getBottom() - bar, bw, bar);
            // The shaft starts at 0.18, inside the arrowhead that ends at 0.3, so no gap shows
            // between them.
            path.addRectangle (cx - bar / 2.0f, y + 0.18f * bh, bar, 0.58f * bh);
            path.addTriangle (cx - 0.28f * bw, y + 0.3f * bh, cx, y - 0.02f * bh, cx + 0.28f * bw, y + 0.3f * bh);
            break;
        }
        case 8: // output: a speaker and two sound arcs
        {
            path.addRectangle (x, middle - 0.17f * bh, 0.2f * bw, 0.34f * bh);
            path.startNewSubPath (x + 0.2f * bw, middle - 0.17f * bh);
            path.lineTo (x + 0.48f * bw, middle - 0.42f * bh);
            path.lineTo (x + 0.48f * bw, middle + 0.42f * bh);
            path.lineTo (x + 0.2f * bw, middle + 0.17f * bh);
            path.closeSubPath();
            juce::Path arcs;
            for (const float radius : { 0.2f * bw, 0.38f * bw })
            {
                arcs.addCentredArc (cx, middle, radius, radius, 0.0f, arcStart, arcEnd, true);
            }
            // The glyph is filled as a whole, so the arcs are first turned into outlines of their
            // stroke; as bare lines they would fill as segments.
            juce::Path stroked;
            juce::PathStrokeType (0.09f * bw).createStrokedPath (stroked, arcs);
            path.addPath (stroked);
            break;
        }
        default:
            break;
    }
    return path;
}

// The large outlined speaker of the output button, stroked.
juce::Path largeSpeaker (Area bounds, float scale)
{
    const float side = std::min (bounds.getWidth(), bounds.getHeight()) * scale;
    const Area box = Area (side, side).withCentre (bounds.getCentre());
    // The shift by 0.06 leaves room for the stroke. With a stroke of 0.11 of the side, the left
    // edge falls at 0.06 - 0.055 = 0.005 and the outer arc ends at 0.56 + 0.38 + 0.055 = 0.995,
    // just inside the box.
    const float a = box.getX() + 0.06f * side, b = box.getY() + side / 2.0f;
    juce::Path speaker;
    speaker.startNewSubPath (a, b - 0.17f * side);
    speaker.lineTo (a + 0.2f * side, b - 0.17f * side);
    speaker.lineTo (a + 0.48f * side, b - 0.42f * side);
    speaker.lineTo (a + 0.48f * side, b + 0.42f * side);
    speaker.lineTo (a + 0.2f * side, b + 0.17f * side);
    speaker.lineTo (a, b + 0.17f * side);
    speaker.closeSubPath();
    const juce::Point<float> centre (a + side / 2.0f, b);
    for (const float radius : { 0.2f * side, 0.38f * side })
        speaker.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, arcStart, arcEnd, true);
    return speaker;
}
} // namespace

GlyphButton::GlyphButton (int kind_, const juce::String& buttonName) : juce::Button (buttonName), kind (kind_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void GlyphButton::setKind (int newKind)
{
    kind = newKind;
    repaint();
}

void GlyphButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    juce::Colour ink = colour;
    if (highlighted || down)
    {
        g.setColour (juce::Colour (down ? 0x24ffffffu : 0x18ffffffu));
        g.fillRoundedRectangle (bounds.getX() + 1.0f, bounds.getY() + 1.0f, bounds.getWidth() - 2.0f,
                                bounds.getHeight() - 2.0f, 4.0f);
        ink = hotColour;
    }
    g.setColour (ink.withMultipliedAlpha (isEnabled() ? 1.0f : 0.4f));

    const float side = std::min (bounds.getWidth(), bounds.getHeight());
    if (kind == 8 && speakerScale > 0.0f)
    {
        // The stroke grows with the speaker but stays at 1.5 or more: a side of 30 at scale 0.5
        // gives 1.65, while a side of 24 gives 1.32 and is raised to 1.5.
        const float stroke = std::max (0.11f * side * speakerScale, 1.5f);
        g.strokePath (largeSpeaker (bounds, speakerScale),
                      juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    const float height = side * (kind >= 6 && kind <= 8 ? 0.5f : 0.42f);
    // Kinds 0, 1 and 5 hold two triangles side by side and get a wider box. For a side of 30, play
    // fills 12.6 x 12.6, back about 17 x 12.6 and open file 15 x 15.
    const float width = kind == 0 || kind == 1 || kind == 5 ? 1.35f * height : height;
    g.fillPath (buttonGlyph (kind, Area (width, height).withCentre (bounds.getCentre())));
}
} // namespace tamblet::dorvel
