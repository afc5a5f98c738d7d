/*
 * Lays out, hit-tests and draws a three-way switch inside a list row without being a component
 * itself. Drawing and hit-testing both start from placeSwitchArea and take their widths from the
 * same segments table, so a click lands on the segment the user sees. No state is kept here; the
 * caller passes the row and the current place.
 */
#include "brimvale/screens/desk/PlaceSwitch.h"

#include "brimvale/desk/runner/Words.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include <array>

namespace tamblet::brimvale
{
namespace
{
constexpr float switchWidth = 198.0f;
constexpr float switchHeight = 22.0f;

struct Segment
{
    LanePlace place;
    float width;
    const char* key;
};

// The widths must add up to switchWidth (48 + 84 + 66 = 198), because the outline is drawn from
// that constant while the segments are placed by summing these.
constexpr std::array<Segment, 3> segments { {
    { LanePlace::off, 48.0f, "placeOff" },
    { LanePlace::inBlocks, 84.0f, "placeInBlocks" },
    { LanePlace::lane, 66.0f, "placeLane" },
} };

juce::Rectangle<float> segmentArea (juce::Rectangle<float> box, std::size_t index)
{
    float left = box.getX();
    for (std::size_t i = 0; i < index; ++i)
        left += segments[i].width;
    return { left, box.getY(), segments[index].width, box.getHeight() };
}
} // namespace

juce::Rectangle<float> placeSwitchArea (juce::Rectangle<float> row) noexcept
{
    // A row too narrow for the switch lets it stick out equally on both sides: at 150 px wide it
    // starts 24 px left of the row.
    const float x = row.getWidth() < switchWidth ? row.getX() + (row.getWidth() - switchWidth) / 2.0f
                                                 : row.getRight() - switchWidth;
    return { x, row.getY() + (row.getHeight() - switchHeight) / 2.0f, switchWidth, switchHeight };
}

std::optional<LanePlace> placeSwitchHit (juce::Rectangle<float> row, juce::Point<float> point) noexcept
{
    const auto box = placeSwitchArea (row);
    if (point.x < box.getX() || point.x > box.getRight() || point.y < box.getY() || point.y > box.getBottom())
        return std::nullopt;
    // A segment begins at its left edge; the switch's right edge still belongs to the last one.
    float right = box.getX();
    for (const auto& segment : segments)
    {
        // With the box at x = 0, a point at 48 is not below the first edge, so it goes on to 132
        // and hits the second segment.
        right += segment.width;
        if (point.x < right)
            return segment.place;
    }
    return segments.back().place;
}

void drawPlaceSwitch (juce::Graphics& g, juce::Rectangle<float> row, LanePlace current)
{
    const auto box = placeSwitchArea (row);
    const juce::Colour outline = dorvel::borderColour.brighter (0.2f);
    g.setColour (outline);
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, switchWidth - 1.0f, switchHeight - 1.0f, 6.0f, 1.0f);

    g.setFont (dorvel::uiFont (12.0f, juce::Font::plain));
    for (std::size_t i = 0; i < segments.size(); ++i)
    {
        const auto area = segmentArea (box, i);
        const bool lit = segments[i].place == current;
        if (lit)
        {
            g.setColour (dorvel::accentColour);
            g.fillRoundedRectangle (area.reduced (1.5f), 5.0f);
        }
        else if (i > 0 && segments[i - 1].place != current)
        {
            // A separator only between two unlit segments: the lit one's fill is its own edge.
            g.setColour (outline);
            g.fillRect (juce::Rectangle<float> (area.getX(), box.getY() + 5.0f, 1.0f, switchHeight - 10.0f));
        }
        g.setColour (lit ? juce::Colours::white : dorvel::textColour.withAlpha (0.75f));
        g.drawText (words (segments[i].key), area, juce::Justification::centred, false);
    }
}
} // namespace tamblet::brimvale
