/*
 * Lays out and paints one line of header text and handles its clicks, keeping no copy of the
 * track's state. Each paint and each click reads the model again and works out the areas anew, so
 * what is drawn and what reacts to the mouse rest on the same widths. The model's callbacks
 * therefore just repaint. The line stays registered with the model from the end of its constructor
 * until its destructor.
 */
#include "dorvel/widgets/FileLine.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tamblet::dorvel
{
namespace
{
constexpr float buttonWidth = 22.0f;
constexpr float textStart = 28.0f;
constexpr float caretRoom = 18.0f;

juce::String utf8 (std::string_view text)
{
    // A string_view need not end in a zero byte, so its length is passed along.
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

/** The last component of a path, cut at either separator: the program runs on Windows too. */
juce::String fileNameOf (std::string_view path)
{
    const auto cut = path.find_last_of ("/\\");
    // Without a separator the whole path is the name.
    return utf8 (cut == std::string_view::npos ? path : path.substr (cut + 1));
}

juce::Font nameFont() { return uiFont (14.0f, juce::Font::bold); }
juce::Font formatFont() { return uiFont (12.0f, juce::Font::plain); }

/** A small caret pointing down, 9 × 5, centred in `area`. */
void fillCaret (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto centre = area.getCentre();
    juce::Path caret;
    caret.addTriangle (centre.x - 4.5f, centre.y - 2.5f, centre.x + 4.5f, centre.y - 2.5f, centre.x, centre.y + 2.5f);
    g.fillPath (caret);
}
} // namespace

juce::String nameLine (const TrackModel& model)
{
    // The source is asked first: while one is set, the report's file name is not shown even if
    // there is a report.
    if (! model.source().empty())
        return i18n::Phrasebook::instance().wordsWith ("measuringFile", { utf8 (model.source()) });
    if (model.report().has_value())
        return fileNameOf (model.report()->path);
    return {};
}

juce::String formatLine (const TrackModel& model)
{
    if (! model.report().has_value() || model.measuring() || ! model.source().empty())
        return {};
    const LoudnessReport& report = model.report()->report;
    return utf8 (vantrel::session::formatKhz (report.sampleRate)) + wideDotSeparator + i18n::channelWords (report.channels)
           + wideDotSeparator + utf8 (vantrel::session::formatDuration (report.seconds));
}

FileLine::FileLine (TrackModel& model_) : model (model_), openButton (6, "open")
{
    openButton.onClick = [this] {
        if (onOpen)
            onOpen();
    };
    kept.tip (openButton, "openFileTip");
    addAndMakeVisible (openButton);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Registered last, once the members are set up, because callbacks can arrive from here on.
    model.listeners().add (this);
}

FileLine::~FileLine()
{
    // The model outlives the line and would otherwise keep a pointer to a destroyed listener.
    model.listeners().remove (this);
}

// The format also counts in preferredWidth, and nothing is resized here: an owner that sizes the
// line by that width has to ask for it again.
void FileLine::setShowsFormat (bool shown)
{
    showsFormat = shown;
    repaint();
}

float FileLine::formatWidth() const
{
    // The separator is measured together with the text because paint draws both as one string.
    const juce::String format = formatLine (model);
    return showsFormat && format.isNotEmpty() ? textWidthIn (formatFont(), wideDotSeparator + format) : 0.0f;
}

// Shares out the width b to the right of textStart. The format and the caret are reserved first,
// and the name gets what is left, up to its own width plus 1. At width 300 with a format of 100, a
// chooser and a name of 80, b is 272: the name gets 81, the caret 18, the format 173. At width
// 120, b is 92 and 92 - 100 - 18 is negative, so the name gets 0, the caret 18 and the format 74.
FileLine::Areas FileLine::areas() const
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX() + textStart;
    const float b = bounds.getWidth() >= textStart + 1.0f ? bounds.getWidth() - textStart : 0.0f;
    const float f = formatWidth();
    const float c = onChoose ? caretRoom : 0.0f;
    const float n = std::max (0.0f, std::min ({ b - f - c, textWidthIn (nameFont(), nameLine (model)) + 1.0f, b }));

    Areas a;
    a.name = { x, bounds.getY(), n, bounds.getHeight() };
    const float caret = std::max (0.0f, std::min (b - n, c));
    a.caret = { x + n, bounds.getY(), caret, bounds.getHeight() };
    if (f > 0.0f)
        a.format = { x + n + caret, bounds.getY(), std::max (0.0f, b - n - caret), bounds.getHeight() };
    // Either part can be empty, on a narrow line or without a chooser; the click area is then the
    // other one alone.
    const auto chosen = a.name.isEmpty() ? a.caret : a.caret.isEmpty() ? a.name : a.name.getUnion (a.caret);
    a.chooser = chosen.isEmpty() ? juce::Rectangle<int>() : chosen.getSmallestIntegerContainer();
    return a;
}

int FileLine::preferredWidth() const
{
    const float name = textWidthIn (nameFont(), nameLine (model));
    // 46 is textStart plus caretRoom, and the 18 is taken off again without a chooser. This sum
    // has to match areas(), or the name would be cut short at the preferred width.
    return static_cast<int> (std::ceil (name + 1.0f + formatWidth())) + 46 - (onChoose ? 0 : 18);
}

void FileLine::paint (juce::Graphics& g)
{
    const Areas a = areas();
    g.setFont (nameFont());
    g.setColour (model.report().has_value() ? juce::Colours::white : mutedColour);
    g.drawText (nameLine (model), a.name, juce::Justification::centredLeft, true);
    if (! a.caret.isEmpty())
    {
        g.setColour (mutedColour);
        fillCaret (g, a.caret);
    }
    if (! a.format.isEmpty())
    {
        g.setFont (formatFont());
        g.setColour (mutedColour);
        g.drawText (wideDotSeparator + formatLine (model), a.format, juce::Justification::centredLeft, true);
    }
}

void FileLine::resized()
{
    const auto bounds = getLocalBounds();
    openButton.setBounds (bounds.withWidth (std::min (bounds.getWidth(), static_cast<int> (buttonWidth))));
}

void FileLine::mouseUp (const juce::MouseEvent& e)
{
    if (! isClick (e))
        return;
    const Areas a = areas();
    if (onChoose && a.chooser.contains (e.getPosition()))
        onChoose (localAreaToGlobal (a.chooser));
    else if (onOpen)
        onOpen();
}

void FileLine::reportChanged()
{
    repaint();
}

void FileLine::sourceChanged()
{
    repaint();
}
} // namespace tamblet::dorvel
