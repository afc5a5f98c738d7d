/*
 * Lays out and paints the transport strip and turns clicks into the owner's callbacks. `resized`
 * cuts the bar into the children's bounds, `timeBox` and `fileLine`, and both painting and hit
 * testing work from those rectangles. `nameLayout` divides the file line between name, caret and
 * format for `paint` and `mouseUp` alike, so the clickable area is the one drawn. The model's
 * notifications refresh the enabled state and the painting, and `onLayoutChange` lets the owner
 * ask for `headerWidth` again.
 */
#include "dorvel/widgets/TransportBar.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/FileLine.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>

namespace tamblet::dorvel
{
namespace
{
constexpr int buttonWidth = 26;
constexpr int timeWidth = 92;
constexpr float caretRoom = 18.0f;
/** The width the bar wants besides the file's texts and the switch. */
constexpr int fixedWidth = 314;
constexpr int widestHeader = 820;

juce::Font nameFont() { return uiFont (13.0f, juce::Font::bold); }
juce::Font formatFont() { return uiFont (12.0f, juce::Font::plain); }
juce::Font timeFont() { return uiFont (13.0f, juce::Font::plain); }

juce::String duration (double seconds)
{
    return juce::String::fromUTF8 (vantrel::session::formatDuration (seconds).c_str());
}
} // namespace

TransportBar::TransportBar (TrackModel& model_) : model (model_), listenSwitch (model_)
{
    // The returned function holds a reference to the callback member, not a copy, so the owner can
    // set or replace a callback after the bar is built; whether it is empty is tested at the
    // click.
    const auto calls = [] (std::function<void()>& callback) {
        return [&callback] {
            if (callback)
                callback();
        };
    };
    toStartButton.onClick = calls (onToStart);
    backButton.onClick = calls (onBack);
    stopButton.onClick = calls (onStop);
    playButton.onClick = calls (onPlay);
    forwardButton.onClick = calls (onForward);
    openButton.onClick = calls (onOpen);
    for (auto* child : std::initializer_list<juce::Component*> { &toStartButton, &backButton, &stopButton, &playButton,
                                                                 &forwardButton, &listenSwitch, &openButton })
        addAndMakeVisible (child);

    kept.tip (toStartButton, "toStartTip");
    kept.tip (backButton, "backTip");
    kept.tip (stopButton, "stopTip");
    kept.tip (forwardButton, "forwardTip");
    kept.tip (openButton, "openFileTip");
    // This tip depends on `playing`, so it has no fixed key like the others and goes through
    // `applyPlayTip`, which is also handed to `kept`.
    applyPlayTip();
    kept.keep ([this] { applyPlayTip(); });

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Brings the children in line with the model's present state; afterwards `reportChanged` does
    // so.
    showEnabled();
    model.listeners().add (this);
}

TransportBar::~TransportBar()
{
    model.listeners().remove (this);
}

void TransportBar::showPlaying (bool isPlaying)
{
    // Kind 3 is the play glyph and 4 the pause glyph. `playing` has to be updated before
    // `applyPlayTip`, which picks its words by it.
    playButton.setKind (3 + (isPlaying ? 1 : 0));
    playing = isPlaying;
    applyPlayTip();
}

void TransportBar::applyPlayTip()
{
    playButton.setTooltip (i18n::Phrasebook::instance().words (playing ? "pauseTip" : "playTip"));
}

void TransportBar::showFileLine (bool shown)
{
    showsFileLine = shown;
    openButton.setVisible (shown);
    repaint();
    if (onLayoutChange)
        onLayoutChange();
}

void TransportBar::showListenSwitch (bool shown)
{
    showsListenSwitch = shown;
    listenSwitch.setVisible (shown);
    resized();
}

int TransportBar::headerWidth() const
{
    // The fixed parts in `resized` take 292 px: five buttons (130), the time box (92), the gaps
    // (10, 10, 20 and 4) and the open button (26). The caret's 18 brings that to 310, which leaves
    // 4 of the 314 to spare.
    int w = fixedWidth;
    if (showsFileLine)
        w += juce::roundToInt (textWidthIn (nameFont(), nameLine (model))
                               + textWidthIn (formatFont(), wideDotSeparator + formatLine (model)));
    if (showsListenSwitch)
        w += listenSwitch.preferredWidth();
    // These 50 px equal the gap of 20, the open button's 26 and the gap of 4 that come before the
    // file line.
    if (! showsFileLine)
        w -= 50;
    if (! onChoose)
        w -= static_cast<int> (caretRoom);
    return std::min (w, widestHeader);
}

// Works from left to right, each part taking its share of what is left, so in a narrow bar the
// rightmost parts shrink to nothing first. A hidden listen switch takes no width, but the gaps
// around it stay.
void TransportBar::resized()
{
    auto area = getLocalBounds();
    for (auto* button : { &toStartButton, &backButton, &stopButton, &playButton, &forwardButton })
        button->setBounds (area.removeFromLeft (buttonWidth));
    area.removeFromLeft (10);
    timeBox = area.removeFromLeft (timeWidth);
    area.removeFromLeft (10);
    listenSwitch.setBounds (area.removeFromLeft (showsListenSwitch ? listenSwitch.preferredWidth() : 0));
    area.removeFromLeft (20);
    openButton.setBounds (area.removeFromLeft (buttonWidth));
    area.removeFromLeft (4);
    fileLine = area;
}

// The format keeps its width and the name gives way. In a line of 300 px with a format of 80 and a
// caret, the room is 220: a name 150 wide gets 151 px of text and an area of 169, while one 400
// wide is cut to 202 px of text and an area of 220. With a format of 310 the room is -10, so
// `text` is -28 and the area's width is held at 0.
TransportBar::NameLayout TransportBar::nameLayout() const
{
    const auto line = fileLine.toFloat();
    const juce::String format = formatLine (model);
    const float room = line.getWidth() - (format.isNotEmpty() ? textWidthIn (formatFont(), wideDotSeparator + format) : 0.0f);
    const float nameWidth = std::min (room, textWidthIn (nameFont(), nameLine (model)) + 1.0f);
    const float caret = onChoose ? caretRoom : 0.0f;
    NameLayout layout;
    layout.text = std::min (room - caret, nameWidth);
    const float width = std::max (0.0f, std::min (line.getWidth(), caret + layout.text));
    layout.area = juce::Rectangle<float> (line.getX(), line.getY(), width, line.getHeight()).toNearestInt();
    return layout;
}

void TransportBar::paint (juce::Graphics& g)
{
    g.setFont (timeFont());
    g.setColour (juce::Colours::white);
    g.drawText (duration (model.position()), juce::Rectangle<int> (timeBox.getX(), timeBox.getY(), 40, timeBox.getHeight()),
                juce::Justification::centredRight, true);
    // Without a report the length shows as that of 0 seconds.
    const double length = model.report().has_value() ? model.report()->report.seconds : 0.0;
    g.setColour (mutedColour);
    g.drawText ("/ " + duration (length),
                juce::Rectangle<int> (timeBox.getX() + 44, timeBox.getY(), std::max (0, timeBox.getWidth() - 44), timeBox.getHeight()),
                juce::Justification::centredLeft, false);

    if (! showsFileLine)
        return;

    const auto line = fileLine.toFloat();
    const juce::String format = formatLine (model);
    const NameLayout layout = nameLayout();
    const auto name = layout.area.toFloat();

    g.setFont (nameFont());
    g.setColour (model.report().has_value() ? juce::Colours::white : mutedColour);
    g.drawText (nameLine (model), juce::Rectangle<float> (line.getX(), line.getY(), std::max (layout.text, 0.0f), line.getHeight()),
                juce::Justification::centredLeft, true);

    if (onChoose)
    {
        // Centres a triangle 9 px wide and 5 high in the last 18 px of the name's area, 4.5 px
        // from either side. An area narrower than that gives the caret all its width.
        const float c = std::min (name.getWidth(), caretRoom);
        const float top = (name.getHeight() - 5.0f) * 0.5f + name.getY();
        const float left = (c - 9.0f) * 0.5f + name.getRight() - c;
        juce::Path triangle;
        triangle.addTriangle (left, top, left + 9.0f, top, left + 4.5f, top + 5.0f);
        g.setColour (mutedColour);
        g.fillPath (triangle);
    }

    if (format.isNotEmpty())
    {
        // The format starts at the right edge of the name's area, and so after the caret when
        // there is one.
        g.setFont (formatFont());
        g.setColour (mutedColour);
        g.drawText (wideDotSeparator + format,
                    juce::Rectangle<float> (line.getX() + name.getWidth(), line.getY(), line.getWidth() - name.getWidth(), line.getHeight()),
                    juce::Justification::centredLeft, true);
    }
}

void TransportBar::mouseUp (const juce::MouseEvent& e)
{
    if (! isClick (e) || ! showsFileLine || ! fileLine.contains (e.getPosition()))
        return;
    // With a chooser, the name and caret open it and the rest of the line opens a file; without
    // one, the whole line does the latter.
    const auto name = nameLayout().area;
    if (onChoose && name.contains (e.getPosition()))
        onChoose (localAreaToGlobal (name));
    else if (onOpen)
        onOpen();
}

void TransportBar::showEnabled()
{
    // A report held while a measurement runs does not count. The open button is left out of the
    // list, so a file can be opened before there is any report.
    const bool enabled = model.report().has_value() && ! model.measuring();
    for (auto* child : std::initializer_list<juce::Component*> { &toStartButton, &backButton, &stopButton, &playButton,
                                                                 &forwardButton, &listenSwitch })
        child->setEnabled (enabled);
}

void TransportBar::reportChanged()
{
    showEnabled();
    repaint();
    if (onLayoutChange)
        onLayoutChange();
}

void TransportBar::positionChanged()
{
    // The time is all that paint takes from the position, so the file line need not be redrawn as
    // it moves.
    repaint (timeBox);
}

void TransportBar::sourceChanged()
{
    // A new source can change the name and format, and with them the width wanted.
    repaint();
    if (onLayoutChange)
        onLayoutChange();
}
} // namespace tamblet::dorvel
