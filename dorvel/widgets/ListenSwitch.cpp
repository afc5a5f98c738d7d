/*
 * Draws two text pills side by side, underlines the one that matches the model's listen mode and
 * turns a click into a mode by where it falls. The switch keeps no mode or label itself: painting
 * reads both from the model, a click writes only to the model, and the listener callbacks then
 * bring the repaint. Measuring, painting and hit testing share one first-pill width, so they agree
 * on where the second pill starts.
 */
#include "dorvel/widgets/ListenSwitch.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>

namespace tamblet::dorvel
{
namespace
{
// The total for one pill: centred text gets 8 px on each side.
constexpr float padding = 16.0f;
/** The room between the pills; the separator stands in its middle. */
constexpr float gap = 9.0f;

juce::Font switchFont() { return uiFont (12.5f, juce::Font::plain); }

juce::String labelFor (const StreamingService* service)
{
    const auto& book = i18n::Phrasebook::instance();
    if (service == nullptr)
        return book.words ("listenAsAService");
    // The name's bytes are read as UTF-8, so accented letters survive.
    return book.wordsWith ("listenAs", { juce::String::fromUTF8 (service->name.c_str()) });
}
} // namespace

ListenSwitch::ListenSwitch (TrackModel& model_) : model (model_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    model.listeners().add (this);
}

ListenSwitch::~ListenSwitch()
{
    model.listeners().remove (this);
}

juce::String ListenSwitch::getTooltip()
{
    return i18n::Phrasebook::instance().words ("listenTip");
}

juce::String ListenSwitch::serviceLabel() const
{
    return labelFor (model.chosenService());
}

float ListenSwitch::originalPillWidth()
{
    return textWidthIn (switchFont(), i18n::Phrasebook::instance().words ("original")) + padding;
}

int ListenSwitch::preferredWidth() const
{
    // Without services the second pill can only say "as a service", so that is what it is made
    // wide enough for.
    float widest = model.services().empty() ? textWidthIn (switchFont(), labelFor (nullptr)) : 0.0f;
    // Measures every service and not just the chosen one, so the wanted width stays the same when
    // the choice changes. With texts of 44 px and at most 90 px the result is 60 + 9 + 90 + 16 =
    // 175.
    for (const auto& service : model.services())
        widest = std::max (widest, textWidthIn (switchFont(), labelFor (&service)));
    return juce::roundToInt (originalPillWidth() + gap + widest + padding);
}

void ListenSwitch::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const juce::Font font = switchFont();
    const juce::String original = i18n::Phrasebook::instance().words ("original");
    const juce::String label = serviceLabel();

    const float a = std::max (0.0f, originalPillWidth());
    const juce::Rectangle<float> first (bounds.getX(), bounds.getY(), a, bounds.getHeight());
    const juce::Rectangle<float> second (bounds.getX() + a + gap, bounds.getY(),
                                         std::max (0.0f, textWidthIn (font, label) + padding), bounds.getHeight());

    g.setFont (font);
    const auto drawPill = [&] (const juce::String& text, juce::Rectangle<float> pill, bool lit) {
        g.setColour (lit ? juce::Colours::white : mutedColour);
        g.drawText (text, pill, juce::Justification::centred, false);
        if (lit)
        {
            g.setColour (accentColour);
            g.fillRect (pill.getX() + 6.0f, bounds.getBottom() - 6.0f, pill.getWidth() - 12.0f, 2.0f);
        }
    };
    // A mode other than 0 or 1 would light neither pill.
    drawPill (original, first, model.listen() == 0);
    drawPill (label, second, model.listen() == 1);

    const float separator = bounds.getX() + a + gap / 2.0f;
    g.setColour (juce::Colour (0x40ffffff));
    g.drawLine (separator, bounds.getY() + 8.0f, separator, bounds.getBottom() - 8.0f, 1.0f);
}

void ListenSwitch::mouseUp (const juce::MouseEvent& e)
{
    // JUCE hands mouse events to disabled components too; the transport disables the switch
    // while there is nothing to hear.
    if (! isEnabled() || ! isClick (e))
        return;
    // The border is the separator's own x: a first pill of 60 px puts it at 64.5. Everything to
    // its right counts as mode 1, even past the second pill's end.
    model.setListenAs (e.position.x >= originalPillWidth() + gap / 2.0f ? 1 : 0);
}

void ListenSwitch::serviceChanged()
{
    repaint();
}

void ListenSwitch::listenChanged()
{
    repaint();
}
} // namespace tamblet::dorvel
