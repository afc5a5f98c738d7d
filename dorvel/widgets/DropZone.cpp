/*
 * Paints the invitation to open a file, or the name of the file being measured, and passes clicks
 * on to the owner. The model's source decides which: while it is empty the zone invites and
 * accepts clicks, otherwise it shows the name and ignores them. Nothing about the source is stored
 * here; a change in the model only triggers a repaint, which reads it again.
 */
#include "dorvel/widgets/DropZone.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>

namespace tamblet::dorvel
{
namespace
{
/** The formats named under the invitation; names of formats, the same in every language. */
const juce::String formatNames = juce::String::fromUTF8 ("WAV \xc2\xb7 AIFF \xc2\xb7 FLAC \xc2\xb7 MP3 \xc2\xb7 OGG \xc2\xb7 Opus");

constexpr float corner = 14.0f;

/** An arrow down into a tray, `t` high, centred on `centre`. */
juce::Path arrowIntoTray (juce::Point<float> centre, float t)
{
    // The shape is drawn on a grid of 64 units centred on the given point. At a height of 72 the
    // scale is 1.125, so the shaft runs from 33.75 px above the centre to 6.75 px below it and the
    // tray's floor lies 29.25 px below.
    const float k = t / 64.0f, cx = centre.x, c = centre.y;
    juce::Path path;
    path.startNewSubPath (cx, c - 30.0f * k);
    path.lineTo (cx, c + 6.0f * k);
    path.startNewSubPath (cx - 13.0f * k, c - 7.0f * k);
    path.lineTo (cx, c + 6.0f * k);
    path.lineTo (cx + 13.0f * k, c - 7.0f * k);
    path.startNewSubPath (cx - 30.0f * k, c + 4.0f * k);
    path.lineTo (cx - 30.0f * k, c + 26.0f * k);
    path.lineTo (cx + 30.0f * k, c + 26.0f * k);
    path.lineTo (cx + 30.0f * k, c + 4.0f * k);
    return path;
}
} // namespace

DropZone::DropZone (TrackModel& model_) : model (model_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    model.listeners().add (this);
}

// The model holds a pointer to this zone, so leaving it registered would have the next source
// change call a deleted object.
DropZone::~DropZone()
{
    model.listeners().remove (this);
}

void DropZone::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool measuring = ! model.source().empty();
    const auto& book = i18n::Phrasebook::instance();

    // The inset of 1 px leaves room for the dashed stroke, which reaches 0.8 px outside this
    // rectangle and would otherwise be clipped at the component's edge.
    const juce::Rectangle<float> body (bounds.getX() + 1.0f, bounds.getY() + 1.0f, std::max (bounds.getWidth() - 2.0f, 0.0f),
                                       std::max (bounds.getHeight() - 2.0f, 0.0f));
    g.setColour (surfaceColour);
    g.fillRoundedRectangle (body, corner);

    juce::Path outline;
    outline.addRoundedRectangle (body, corner);
    juce::Path dashed;
    const float dashes[] { 8.0f, 6.0f };
    // Dashes of 8 px and gaps of 6 px. The result is already the outline of the dashes, so it is
    // filled and not stroked.
    juce::PathStrokeType (1.6f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (accentColour.withAlpha (hovered ? 0.9f : 0.5f));
    g.fillPath (dashed);

    const float t = std::min (0.22f * body.getHeight(), 72.0f);
    // Centres the arrow, an 18 px gap and three text lines as one block. For a zone 402 px high
    // the arrow is 72, the block 164 and its top 119, which puts the title at 209.
    float u = body.getY() + (body.getHeight() - (t + 18.0f + 30.0f + 24.0f + 20.0f)) / 2.0f;
    if (! measuring)
    {
        g.setColour (accentColour.withAlpha (hovered ? 1.0f : 0.8f));
        g.strokePath (arrowIntoTray ({ body.getCentreX(), u + t / 2.0f }, t),
                      juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The arrow's height is skipped even when no arrow was drawn, so the title stays in place when
    // measuring starts.
    u += t + 18.0f;
    g.setFont (uiFont (22.0f, juce::Font::bold));
    g.setColour (textColour);
    const juce::String title = measuring ? book.wordsWith ("measuringFile", { juce::String::fromUTF8 (model.source().c_str()) })
                                         : book.words ("dropAudioFile");
    // The title may carry a file name of any length, so it is allowed to end in an ellipsis.
    g.drawText (title, juce::Rectangle<float> (body.getX(), u, body.getWidth(), 30.0f), juce::Justification::centred, true);
    if (measuring)
        return;

    u += 30.0f;
    g.setFont (uiFont (15.0f, juce::Font::plain));
    g.setColour (hovered ? juce::Colours::white : mutedColour);
    g.drawText (book.words ("orClickToChoose"), juce::Rectangle<float> (body.getX(), u, body.getWidth(), 24.0f),
                juce::Justification::centred, false);
    u += 24.0f;
    g.setFont (uiFont (12.0f, juce::Font::plain));
    g.setColour (mutedColour.withAlpha (0.7f));
    g.drawText (formatNames, juce::Rectangle<float> (body.getX(), u, body.getWidth(), 20.0f), juce::Justification::centred, false);
}

void DropZone::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void DropZone::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void DropZone::mouseUp (const juce::MouseEvent& e)
{
    if (isClick (e) && model.source().empty() && onClick)
        onClick();
}

void DropZone::sourceChanged()
{
    repaint();
}
} // namespace tamblet::dorvel
