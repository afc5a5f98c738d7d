/*
 * Keeps the control's values and turns them into a picture, tips and callbacks. The setters store
 * a value and ask for a repaint; setState also decides whether a pulse begins, which timerCallback
 * then advances and paint reads through pulseLevel. partAt splits the bounds for hovering, tips
 * and clicks alike, and goArea draws the same split, so the two must change together. A click runs
 * the callback that fits the part and the state, and changes no state here.
 */
#include "brimvale/screens/desk/MasterPill.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/Drawing.h"
#include "dorvel/widgets/Glyphs.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
constexpr float goWidth = 64.0f;
constexpr int playGlyph = 16;
constexpr int tickMs = 30;

juce::Font modesFont()
{
    return dorvel::uiFont (14.5f, juce::Font::plain);
}
} // namespace

MasterPill::~MasterPill()
{
    stopTimer();
}

void MasterPill::setText (const juce::String& newText)
{
    if (newText == modesText)
        return;
    modesText = newText;
    repaint();
}

void MasterPill::setDots (const std::vector<juce::Colour>& newDots)
{
    if (newDots == dotColours)
        return;
    dotColours = newDots;
    repaint();
}

void MasterPill::setProgress (double fraction)
{
    // Clamping alone would let NaN through, and as NaN equals nothing, not even itself, it would
    // repaint on every call.
    const double kept = std::isfinite (fraction) ? std::clamp (fraction, 0.0, 1.0) : 0.0;
    if (kept == made)
        return;
    made = kept;
    repaint();
}

void MasterPill::setState (int newState, int newCount)
{
    const int keptCount = newState == toMake ? newCount : 0;
    const bool changed = newState != goState;
    // No new pulse for another state, or for a count that did not grow. Going from 2 modes to 3
    // pulses; going from 3 to 1 just stores the 1, so that a later 2 pulses again. The count is
    // not painted, so a change of it alone needs no repaint.
    if (newState != toMake || (goState == toMake && goCount >= keptCount))
    {
        goState = newState;
        goCount = keptCount;
        if (newState != toMake)
            endPulse();
    }
    else
    {
        // Something new to make: GO calls for attention, unless the mouse is already on it.
        goState = toMake;
        goCount = keptCount;
        // A pulse already running starts over from zero.
        pulseSecondsIn = 0.0;
        pulseOn = hovered == noPart;
        if (pulseOn)
            startPulse();
        repaint();
    }
    if (changed)
        repaint();
}

double MasterPill::pulseLevel() const
{
    if (! pulseOn)
        return 0.0;
    // A raised cosine: 0 at the start, 1 after 1.25 s, 0 again after 2.5 s. The 10 s hold four
    // whole periods, so the pulse ends unlit, without a jump.
    return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * pulseSecondsIn / pulsePeriod);
}

int MasterPill::preferredWidth() const
{
    // The 30 px are 15 on each side of the text: a 60 px text gives 90 + 64 = 154, and the clamp
    // keeps the whole width within 140..204.
    const int text = static_cast<int> (std::ceil (dorvel::textWidthIn (modesFont(), modesText))) + 30;
    return std::clamp (text, 76, 140) + static_cast<int> (goWidth);
}

int MasterPill::partAt (juce::Point<float> point) const
{
    const auto bounds = getLocalBounds().toFloat();
    if (! bounds.contains (point))
        return noPart;
    // On a pill narrower than 64 px the GO part takes everything.
    const float g = std::min (bounds.getWidth(), goWidth);
    return point.x >= bounds.getRight() - g ? goPart : modesPart;
}

juce::String MasterPill::tipFor (int part) const
{
    const auto& book = i18n::Phrasebook::instance();
    if (part == modesPart)
        return book.words ("modesTip");
    if (part != goPart)
        return {};
    switch (goState)
    {
        case making: return book.words ("stopMakingTip");
        case toMake: return book.words ("goTip");
        default: return book.words ("goMadeTip");
    }
}

juce::String MasterPill::getTooltip()
{
    return tipFor (partAt (getMouseXYRelative().toFloat()));
}

void MasterPill::startPulse()
{
    // While the pill is hidden pulseOn stays set and no timer is started; paint calls this again
    // once the pill shows.
    if (! pulseOn || isTimerRunning() || ! isShowing())
        return;
    // Counting from now leaves the hidden time out: a pulse hidden at 4 s goes on at 4 s.
    lastTick = clock();
    startTimer (tickMs);
}

void MasterPill::endPulse()
{
    stopTimer();
    if (! pulseOn && pulseSecondsIn == 0.0)
        return;
    pulseOn = false;
    pulseSecondsIn = 0.0;
    repaint();
}

void MasterPill::timerCallback()
{
    if (! isShowing() || ! pulseOn)
    {
        stopTimer();
        return;
    }
    const double now = clock();
    // Adds the time that really passed, not 30 ms a tick, so late ticks do not lengthen the pulse.
    pulseSecondsIn += (now - lastTick) / 1000.0;
    lastTick = now;
    if (pulseSecondsIn >= pulseSeconds)
    {
        stopTimer();
        pulseOn = false;
        pulseSecondsIn = 0.0;
    }
    repaint();
}

void MasterPill::hover (juce::Point<float> point)
{
    const int part = partAt (point);
    if (part == hovered)
        return;
    hovered = part;
    repaint();
}

void MasterPill::mouseEnter (const juce::MouseEvent& event)
{
    hover (event.position);
    endPulse();
}

void MasterPill::mouseMove (const juce::MouseEvent& event)
{
    hover (event.position);
}

void MasterPill::mouseExit (const juce::MouseEvent&)
{
    hovered = noPart;
    repaint();
}

void MasterPill::mouseUp (const juce::MouseEvent& event)
{
    if (! isEnabled() || ! dorvel::isClick (event))
        return;
    const int part = partAt (event.position);
    // Stays null for a release outside both parts; the test before the call also skips a callback
    // nobody set.
    std::function<void()>* action = nullptr;
    // With every mode made, GO has nothing to do but offer more modes.
    if (part == modesPart || (part == goPart && goState == allMade))
        action = &onModes;
    else if (part == goPart)
        action = goState == toMake ? &onGo : goState == making ? &onStop : nullptr;
    if (action != nullptr && *action)
        (*action)();
}

// Starts at the x where partAt begins the GO part; the 1 px inset at the other sides follows the
// outline.
juce::Rectangle<float> MasterPill::goArea() const
{
    const auto b = getLocalBounds().toFloat();
    const float g = std::min (b.getWidth(), goWidth);
    return { b.getX() + b.getWidth() - g, b.getY() + 1.0f, std::max (g - 1.0f, 0.0f), std::max (b.getHeight() - 2.0f, 0.0f) };
}

void MasterPill::paint (juce::Graphics& g)
{
    if (pulseOn && ! isTimerRunning())
        startPulse();

    const bool enabled = isEnabled();
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    juce::Path shape;
    shape.addRoundedRectangle (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, (h - 2.0f) / 2.0f);
    g.setColour (hovered == modesPart && enabled ? dorvel::brightened (dorvel::pillFillColour, 0.15f)
                                                 : dorvel::pillFillColour);
    g.fillPath (shape);

    // Gives the GO part's plain rectangles the pill's round end. The clip lasts until paint
    // returns, so of the 1.5 px outline about the inner half shows.
    juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (shape);

    const auto go = goArea();
    const bool goHovered = hovered == goPart;
    const juce::Colour base = enabled ? dorvel::accentColour : dorvel::mutedColour;
    float contentAlpha = 0.95f;
    if (goState == toMake && enabled)
    {
        // Entering the pill ends the pulse, so as a rule one of the two terms counts: up to 0.3 at
        // the pulse's peak, or 0.12 under the mouse.
        const double lift = pulseLevel() * 0.3 + (goHovered ? 0.12 : 0.0);
        g.setColour (base.interpolatedWith (juce::Colours::white, static_cast<float> (lift)));
        g.fillRect (go);
    }
    else
    {
        g.setColour (base.withAlpha (goHovered && enabled ? 0.32f : 0.22f));
        g.fillRect (go);
        if (goState == making)
        {
            g.setColour (base.withAlpha (0.85f));
            g.fillRect (go.withWidth (static_cast<float> (made) * go.getWidth()));
        }
        contentAlpha = enabled ? 0.95f : 0.35f;
    }

    if (dotColours.size() >= 2 && enabled)
    {
        juce::ColourGradient gradient (dotColours.front(), x + 1.0f, 0.0f, dotColours.back(), x + 1.0f + (w - 2.0f), 0.0f, false);
        const auto steps = static_cast<double> (dotColours.size() - 1);
        // The gradient has its end colours already, so just the inner ones are added, evenly
        // spread: of four colours the second sits at 1/3 and the third at 2/3.
        for (std::size_t i = 1; i + 1 < dotColours.size(); ++i)
            gradient.addColour (static_cast<double> (i) / steps, dotColours[i]);
        g.setGradientFill (gradient);
        // Acts on the current fill, so it has to follow setGradientFill.
        g.setOpacity (contentAlpha);
    }
    else
    {
        const juce::Colour one = dotColours.size() == 1 && enabled ? dotColours.front() : dorvel::mutedColour;
        g.setColour (one.withMultipliedAlpha (contentAlpha));
    }
    g.strokePath (shape, juce::PathStrokeType (1.5f));

    const juce::Colour textColour = ! enabled ? dorvel::mutedColour.withAlpha (0.5f)
                                    : hovered == modesPart ? juce::Colours::white
                                                           : dorvel::textColour;
    g.setColour (textColour);
    g.setFont (modesFont());
    const float textLeft = x + 15.0f;
    dorvel::drawLabel (g, modesText, juce::Rectangle<float> (textLeft, y + 1.0f, std::max (go.getX() - 14.0f - textLeft, 0.0f), h - 2.0f),
                       juce::Justification::centred);

    // Full strength while a click on GO makes or stops masters, otherwise half.
    const bool strong = enabled && (goState == toMake || goState == making);
    paintGoContent (g, go, (enabled ? juce::Colours::white : dorvel::mutedColour).withAlpha (strong ? 1.0f : 0.5f));
}

void MasterPill::paintGoContent (juce::Graphics& g, juce::Rectangle<float> go, juce::Colour colour) const
{
    const float inner = static_cast<float> (getHeight()) - 2.0f;
    const juce::Point<float> centre = go.getCentre().translated (-1.0f, 0.0f);
    if (goState == making)
    {
        const float side = 0.3f * inner;
        g.setColour (colour);
        g.fillRoundedRectangle (juce::Rectangle<float> (side, side).withCentre (centre), 1.5f);
        return;
    }
    const juce::Font font = dorvel::uiFont (14.5f, juce::Font::bold);
    const float textW = dorvel::textWidthIn (font, "GO");
    const float glyphSide = 0.26f * inner;
    // The word, a 5 px gap and the glyph are centred as one piece.
    const float total = textW + 5.0f + glyphSide;
    const float left = centre.x - total / 2.0f;
    g.setColour (colour);
    g.setFont (font);
    g.drawText ("GO", juce::Rectangle<float> (left, go.getY(), textW + 1.0f, go.getHeight()), juce::Justification::centredLeft,
                false);
    dorvel::drawGlyph (g, playGlyph,
                       juce::Rectangle<float> (left + textW + 5.0f, centre.y - glyphSide / 2.0f, glyphSide, glyphSide), colour);
}
} // namespace tamblet::brimvale
