/*
 * Draws a version label, with a dot before it while a newer release is known. Both texts are built
 * at construction, and paint takes the long one when it fits. A change message from the checker
 * leads to askAgain, which compares the new answer with the stored one and, if they differ, has
 * the parent lay itself out again. paint and preferredWidth must share font and tracking, or the
 * choice of text and the dot's place would not match what is drawn.
 */
#include "appkit/VersionStamp.h"

#include "appkit/TrackedText.h"

#include <algorithm>

namespace vantrel::appkit
{
namespace
{
constexpr float fontHeight = 11.0f;
// Room the dot takes before the text: its 6 px and the 3 px gap, with some air.
constexpr int dotRoom = 13;

juce::String withoutLeadingV (const juce::String& text)
{
    return text.startsWithChar ('v') || text.startsWithChar ('V') ? text.substring (1) : text;
}

/** Exactly three groups of 1 to 6 digits joined by single dots, after an optional "v" or "V". */
bool isPlainVersion (const juce::String& version)
{
    juce::StringArray groups;
    groups.addTokens (withoutLeadingV (version), ".", {});
    if (groups.size() != 3)
        return false;
    // Empty groups survive the split, so "1..0" also gives three. The length test refuses it,
    // since containsOnly is true for an empty string.
    return std::all_of (groups.begin(), groups.end(), [] (const juce::String& group) {
        return group.length() >= 1 && group.length() <= 6 && group.containsOnly ("0123456789");
    });
}

juce::String shortTextOf (const juce::String& version)
{
    const juce::String trimmed = version.trim();
    const juce::String core = withoutLeadingV (trimmed).upToFirstOccurrenceOf ("-", false, false);
    // The plus depends on the whole trimmed version, not on the shortened `core`, so a cut suffix
    // still leaves a mark. "1.2" gives "v1.2+" and an empty version "v0.0.0+".
    return "v" + (core.isEmpty() ? juce::String ("0.0.0") : core) + (isPlainVersion (trimmed) ? "" : "+");
}
} // namespace

// Members are initialised in the header's order: `longLabel` reads `shortLabel`, and `newer` calls
// `newerTest`, so those two must stay declared first.
VersionStamp::VersionStamp (const juce::String& version, NewerTest test, const juce::String& formatWord)
    : newerTest (std::move (test)),
      shortLabel (shortTextOf (version)),
      longLabel (shortLabel + juce::String::fromUTF8 (" \xc2\xb7 ") + formatWord),
      newer (newerTest != nullptr && newerTest())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (newer ? newerTooltip : plainTooltip);
}

VersionStamp::VersionStamp (UpdateChecker& checker, const juce::String& formatWord)
    : VersionStamp (checker.config().version, [&checker] { return checker.hasNewerRelease(); }, formatWord)
{
    // Stays null with the other constructor, which tells the destructor that there is no listener
    // to remove.
    followed = &checker;
    checker.addChangeListener (this);
}

VersionStamp::~VersionStamp()
{
    if (followed != nullptr)
        followed->removeChangeListener (this);
}

void VersionStamp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    askAgain();
}

void VersionStamp::setTypeface (juce::Typeface::Ptr typeface)
{
    face = std::move (typeface);
    repaint();
}

void VersionStamp::setTracking (float tracking)
{
    letterSpacing = std::max (tracking, 0.0f);
    repaint();
}

void VersionStamp::setRestColour (juce::Colour colour)
{
    restColour = colour;
    repaint();
}

void VersionStamp::setHoverColour (juce::Colour colour)
{
    hoverColour = colour;
    repaint();
}

void VersionStamp::setDotColour (juce::Colour colour)
{
    dotColour = colour;
    repaint();
}

juce::Font VersionStamp::font() const
{
    return face != nullptr ? juce::Font (face).withHeight (fontHeight) : juce::Font (fontHeight);
}

float VersionStamp::preferredWidth (const juce::String& text) const
{
    juce::GlyphArrangement glyphs;
    const juce::Font shown = font();
    glyphs.addLineOfText (shown, text, 0.0f, 0.0f);
    const int count = glyphs.getNumGlyphs();
    // Without this, the count below would be -1 and take off one gap.
    if (count == 0)
        return 0.0f;
    // Measured as drawTrackedText places the glyphs, trailing blanks included.
    const float width = glyphs.getBoundingBox (0, -1, true).getRight();
    // Tracking lies between glyphs, so five glyphs have four gaps: at 11 px and a tracking of 0.1
    // they add 4.4 px.
    return width + static_cast<float> (count - 1) * shown.getHeight() * letterSpacing;
}

void VersionStamp::askAgain()
{
    const bool answer = newerTest != nullptr && newerTest();
    // An unchanged answer stops here, which spares the parent a new layout at each message.
    if (answer == newer)
        return;
    // Set before the parent's resized, so that a layout asking hasNewer or the width sees the new
    // state.
    newer = answer;
    setTooltip (newer ? newerTooltip : plainTooltip);
    // The shell gives the stamp more room while the dot shows.
    if (auto* parent = getParentComponent())
        parent->resized();
    repaint();
}

void VersionStamp::paint (juce::Graphics& g)
{
    auto box = getLocalBounds();
    const int w = box.getWidth();
    const int room = newer ? w - dotRoom : w;
    // The dot's room counts against the text: at a width of 120 with the dot, 107 px remain, and a
    // long text of 110 px gives way to the short one.
    const juce::String& text = static_cast<float> (room) >= preferredWidth (longLabel) ? longLabel : shortLabel;

    if (newer)
    {
        // The left edge of the text when it ends at the right border. With a width of 120 and 50
        // px of text it is 70, so the dot spans 61 to 67 and leaves 3 px free. Text wider than the
        // stamp gives 0, which puts the dot outside the visible area.
        const int f = std::clamp (w - juce::roundToInt (preferredWidth (text)), 0, w);
        box = box.withTrimmedLeft (f);
        g.setColour (dotColour);
        g.fillEllipse (static_cast<float> (f - 9), static_cast<float> (getHeight() / 2 - 3), 6.0f, 6.0f);
    }

    g.setColour (hovered ? hoverColour : restColour);
    chrome::drawTrackedText (g, text, box.toFloat(), font(), letterSpacing, 2);
}

void VersionStamp::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void VersionStamp::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void VersionStamp::mouseUp (const juce::MouseEvent& event)
{
    // JUCE sends the release to the component that took the press, even when the mouse has left
    // it, so dragging off the stamp cancels the click.
    if (onClick != nullptr && getLocalBounds().contains (event.getPosition()))
        onClick();
}
} // namespace vantrel::appkit
