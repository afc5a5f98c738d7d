/*
 * Lays the strip out from right to left in paint, which reads the desk's look and stores what it
 * drew: the version's rectangle, the items' rectangles and whether lane traces were there. The
 * mouse methods and the tooltip work on these stored values, so they find nothing until the first
 * paint. A click on an item goes to the desk as a toggle, and the desk's listener callbacks do no
 * more than ask for a repaint.
 */
#include "brimvale/screens/desk/LegendBar.h"

#include "brimvale/screens/desk/LaneDrawing.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
const juce::Colour brightText { 0xffe7edf5u };
const juce::Colour dimText { 0xff9aa7b5u };
const juce::Colour newerDot { 0xffff8a3du };

struct TraceWords
{
    int type;
    const char* key;
};

/** One group of items, right to left as they are laid out. */
using Group = std::vector<TraceWords>;

// An index outside the list counts as hidden. The range tests come first, as the cast would turn a
// negative index into a huge one.
bool traceShown (const Desk& desk, int type)
{
    const auto& traces = desk.look().traces;
    return type >= 0 && type < static_cast<int> (traces.size()) && traces[static_cast<std::size_t> (type)];
}
} // namespace

LegendBar::LegendBar (Desk& d) : desk (d) { desk.addListener (this); }

LegendBar::~LegendBar() { desk.removeListener (this); }

void LegendBar::setVersion (const juce::String& text, std::function<bool()> newer)
{
    versionText = text;
    newerKnown = std::move (newer);
    newerKnownLast = askNewer();
    repaint();
}

// Calling an empty std::function would throw, so without a question to ask the answer is no.
bool LegendBar::askNewer() const { return newerKnown ? newerKnown() : false; }

void LegendBar::mastersChanged() { repaint(); }

void LegendBar::masterChanged (std::int32_t)
{
    // Compares with the last paint's answer, so a master's change repaints the strip just when the
    // gain-reduction group has to come or go.
    if (desk.hasLaneTraces() != tracesAvailable)
        repaint();
}

void LegendBar::activeChanged() { repaint(); }

void LegendBar::lookChanged() { repaint(); }

void LegendBar::paint (juce::Graphics& g)
{
    const auto& book = i18n::Phrasebook::instance();
    const auto font = dorvel::uiFont (13.0f, juce::Font::plain);
    g.setFont (font);
    const float x0 = 16.0f;
    const float h = static_cast<float> (getHeight());
    const float yc = h / 2.0f;
    // The free width from x0 on. Items are taken off its right end, so x0 + room is the right edge
    // of the next thing drawn: a 600 px strip starts with 568 and an edge at 584.
    float room = std::max (static_cast<float> (getWidth()) - 32.0f, 0.0f);

    drawn.clear();
    version = {};
    if (versionText.isNotEmpty())
    {
        const float width = std::min (std::ceil (dorvel::textWidthIn (font, versionText)) + (newerKnownLast ? 13.0f : 0.0f), room);
        version = { x0 + room - width, 0.0f, width, h };
        if (newerKnownLast)
        {
            g.setColour (newerDot);
            g.fillEllipse (version.getX() + 1.0f, yc - 3.0f, 6.0f, 6.0f);
        }
        g.setColour (dimText);
        g.drawText (versionText, version, juce::Justification::centredRight, false);
        room -= width;
        // Taking at most what is left keeps room from going below zero: with 10 px left the 18 px
        // gap takes 10.
        room -= std::min (room, 18.0f);
    }

    tracesAvailable = desk.hasLaneTraces();
    std::vector<Group> groups;
    if (tracesAvailable)
        groups.push_back ({ { 5, "traceCutPeaks" }, { 4, "traceLimiter" }, { 3, "traceSaturation" }, { 2, "traceGlue" } });
    groups.push_back ({ { 1, "traceMomentary" } });
    groups.push_back ({ { 0, "traceShortTerm" } });

    // Groups are taken in order while they fit: the short-term item goes first on a narrow bar.
    std::size_t taken = 0;
    // Measures before drawing, so a group appears whole or not at all. The constants must match
    // the drawing below: 40 is an item's 26 px of swatch and padding plus the 14 px gap, 46 the
    // heading's 30 plus its gap of 16.
    float needed = 0.0f;
    for (const auto& group : groups)
    {
        float need = group.size() >= 2 ? 46.0f : 0.0f;
        for (const auto& item : group)
            need += dorvel::textWidthIn (font, book.words (item.key)) + 40.0f;
        // The first group that does not fit ends the search, even if a later, shorter one would
        // fit: with 200 px of room, needs of 110 and 100 give one group.
        if (needed + need > room)
            break;
        needed += need;
        ++taken;
    }
    keys = taken == groups.size() && room - needed >= 60.0f;

    for (std::size_t i = 0; i < taken; ++i)
    {
        for (const auto& item : groups[i])
        {
            const auto text = book.words (item.key);
            const float textWidth = dorvel::textWidthIn (font, text);
            const float width = std::min (room, textWidth + 26.0f);
            const juce::Rectangle<float> area (x0 + room - width, 0.0f, width, h);
            // Hidden traces are recorded too, or a click could not bring them back.
            drawn.push_back ({ item.type, area });
            room -= width;
            room -= std::min (room, 14.0f);

            const bool on = traceShown (desk, item.type);
            const auto swatch = traceTypeColour (item.type);
            g.setColour (swatch.withMultipliedAlpha (on ? 1.0f : 0.35f));
            if (item.type >= 2)
                g.fillRoundedRectangle (area.getX() + 2.0f, yc - 6.0f, 12.0f, 12.0f, 2.5f);
            else
                g.fillRect (area.getX(), yc - 1.0f, 16.0f, 2.0f);

            g.setColour (on ? brightText : dimText.withAlpha (0.55f));
            g.drawText (text, juce::Rectangle<float> (area.getX() + 22.0f, 0.0f, std::max (width - 22.0f, 0.0f), h),
                        juce::Justification::centredLeft, false);
            if (! on)
                g.fillRect (area.getX() + 22.0f, yc, textWidth, 1.0f);
        }
        // Drawn after its items, the heading lands to their left.
        if (groups[i].size() >= 2)
        {
            const float width = std::min (room, 30.0f);
            g.setColour (dimText);
            g.drawText (book.words ("grLegend"), juce::Rectangle<float> (x0 + room - width, 0.0f, width, h),
                        juce::Justification::centredRight, false);
            room -= width;
            room -= std::min (room, 16.0f);
        }
    }

    if (keys)
    {
        g.setColour (dimText);
        g.drawText (keysText(), juce::Rectangle<float> (x0, 0.0f, room, h),
                    juce::Justification::centredLeft, true);
    }
}

void LegendBar::mouseMove (const juce::MouseEvent& e)
{
    bool over = version.contains (e.position);
    for (const auto& item : drawn)
        over = over || item.area.contains (e.position);
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void LegendBar::mouseUp (const juce::MouseEvent& e)
{
    if (! dorvel::isClick (e))
        return;
    if (version.contains (e.position))
    {
        if (onVersion)
            onVersion();
        return;
    }
    for (const auto& item : drawn)
        if (item.area.contains (e.position))
        {
            desk.toggleTrace (item.type);
            return;
        }
}

juce::String LegendBar::keysText() const
{
    const auto& book = i18n::Phrasebook::instance();
    const auto active = desk.active();
    return book.wordsWith ("legendKeys", { active == 0 ? book.words ("original") : "#" + juce::String (active) });
}

juce::String LegendBar::tooltipAt (juce::Point<float> where) const
{
    if (! version.contains (where))
        return {};
    return i18n::Phrasebook::instance().words (newerKnownLast ? "versionNewerTip" : "versionTip");
}

juce::String LegendBar::getTooltip() { return tooltipAt (getMouseXYRelative().toFloat()); }
} // namespace tamblet::brimvale
