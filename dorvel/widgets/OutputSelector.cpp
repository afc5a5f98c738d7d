/*
 * Fills three combo boxes from the audio device manager and writes the user's choices back to it.
 * A box's onChange runs its handler, which gives the manager a new type or setup; then showError
 * or the manager's change message leads to refresh, which rebuilds the boxes from what the manager
 * now reports. Refilling sends no notifications, or it would set off the handlers again. Each
 * refresh ends in a layout, because the rows shown decide the panel's height.
 */
#include "dorvel/widgets/OutputSelector.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/ConfirmDialog.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace tamblet::dorvel
{
namespace
{
constexpr int rowHeight = 24;
// Each step is the height plus a 6 px gap, so three rows and an error make a panel 3 * 30 + 54 =
// 144 px high.
constexpr int rowStep = 30;
constexpr int errorHeight = 48;
constexpr int errorStep = 54;

juce::String words (std::string_view key)
{
    return i18n::Phrasebook::instance().words (key);
}

// JUCE drops an item without a text (and asserts in a debug build); a nameless device or channel
// is simply not offered.
void addItem (juce::ComboBox& box, const juce::String& text, int id)
{
    // The id comes from the caller's index, so a skipped item leaves a gap and the later ids still
    // match their device or channel pair.
    if (text.isNotEmpty())
        box.addItem (text, id);
}

void addRow (juce::Component& panel, juce::Label& label, const juce::String& text, juce::ComboBox& box)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    panel.addAndMakeVisible (label);
    panel.addAndMakeVisible (box);
}
} // namespace

juce::String channelPairName (const juce::String& a, const juce::String& b)
{
    auto left = a.getCharPointer();
    auto right = b.getCharPointer();
    // "Output 11" and "Output 12" share 8 characters; the second loop steps back to 7, just after
    // the blank, which leaves "12" of the second name. Without a shared blank the cut falls to 0
    // and both names stay whole.
    int common = 0;
    while (! left.isEmpty() && ! right.isEmpty()
           && juce::CharacterFunctions::toLowerCase (left.getAndAdvance())
                  == juce::CharacterFunctions::toLowerCase (right.getAndAdvance()))
        ++common;

    // Cut only just after a blank, so that "Output 11" and "Output 12" keep the whole number.
    while (common > 0 && ! juce::CharacterFunctions::isWhitespace (a[common - 1]))
        --common;
    return a.trim() + " + " + b.substring (common).trim();
}

OutputSelector::OutputSelector (juce::AudioDeviceManager& manager)
    : devices (manager)
{
    addRow (*this, typeLabel, words ("juceDeviceType"), typeBox);
    addRow (*this, outputLabel, words ("juceOutput"), outputBox);
    addRow (*this, channelsLabel, words ("juceOutputChannels"), channelsBox);
    errorLabel.setJustificationType (juce::Justification::topLeft);
    // Added hidden, so the first layout gives it no room.
    addChildComponent (errorLabel);

    typeBox.onChange = [this] { typeChosen(); };
    outputBox.onChange = [this] { outputChosen(); };
    channelsBox.onChange = [this] { channelsChosen(); };

    devices.addChangeListener (this);
    refresh();
}

OutputSelector::~OutputSelector()
{
    devices.removeChangeListener (this);
}

void OutputSelector::typeChosen()
{
    // This call returns no error text, so the other boxes are refilled by the manager's change
    // message.
    devices.setCurrentAudioDeviceType (typeBox.getText(), true);
}

void OutputSelector::outputChosen()
{
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = outputBox.getText();
    setup.inputDeviceName = {};
    // Zero lets the manager pick a rate for the new device instead of asking it for the old one's.
    setup.sampleRate = 0;
    // The channel set in this setup belongs to the previous device; with the defaults on, the
    // manager does not use it.
    setup.useDefaultOutputChannels = true;
    showError (devices.setAudioDeviceSetup (setup, true));
}

void OutputSelector::channelsChosen()
{
    auto* device = devices.getCurrentAudioDevice();
    const int id = channelsBox.getSelectedId();
    if (device == nullptr || id < 1)
        return;

    // Undoes the numbering of refresh: id 2 means channels 2 and 3, counted from 0. On a device
    // with 5 channels id 3 gives first 4 and count 1, the last channel alone.
    const int first = 2 * id - 2;
    const int count = std::min (device->getOutputChannelNames().size() - first, 2);
    // An item left from a device with more channels than the open one names no channel of it.
    if (count <= 0)
        return;

    auto setup = devices.getAudioDeviceSetup();
    setup.outputChannels.clear();
    setup.outputChannels.setRange (first, count, true);
    // With the defaults left on, the manager would ignore the channels set above.
    setup.useDefaultOutputChannels = false;
    showError (devices.setAudioDeviceSetup (setup, true));
}

void OutputSelector::refresh()
{
    const auto& types = devices.getAvailableDeviceTypes();
    const auto current = devices.getCurrentAudioDeviceType();

    typeBox.clear (juce::dontSendNotification);
    for (int i = 0; i < types.size(); ++i)
    {
        // Ids are the index plus 1, since a ComboBox keeps 0 for "nothing selected".
        typeBox.addItem (types[i]->getTypeName(), i + 1);
        if (types[i]->getTypeName() == current)
            typeBox.setSelectedId (i + 1, juce::dontSendNotification);
    }
    const bool severalTypes = types.size() > 1;
    typeLabel.setVisible (severalTypes);
    typeBox.setVisible (severalTypes);

    auto* device = devices.getCurrentAudioDevice();
    outputBox.clear (juce::dontSendNotification);
    outputBox.setTextWhenNothingSelected (words ("juceNone"));
    if (auto* type = devices.getCurrentDeviceTypeObject(); type != nullptr)
    {
        const auto outputs = type->getDeviceNames (false);
        for (int i = 0; i < outputs.size(); ++i)
            addItem (outputBox, outputs[i], i + 1);
        // A name missing from the list gives -1 + 1 = 0, which selects nothing and shows the
        // "juceNone" text.
        if (device != nullptr)
            outputBox.setSelectedId (outputs.indexOf (devices.getAudioDeviceSetup().outputDeviceName) + 1,
                                     juce::dontSendNotification);
    }

    const auto names = device != nullptr ? device->getOutputChannelNames() : juce::StringArray();
    channelsBox.clear (juce::dontSendNotification);
    for (int k = 0; k < names.size(); k += 2)
        addItem (channelsBox, k + 1 < names.size() ? channelPairName (names[k], names[k + 1]) : names[k].trim(), k / 2 + 1);
    channelsBox.setTextWhenNothingSelected (names.isEmpty() ? words ("juceNoOutputs") : juce::String());
    channelsBox.setEnabled (! names.isEmpty());
    // The lowest active channel decides the pair shown: channel 2 or 3 gives item 2. With none
    // active this is -1 and nothing is selected.
    const int first = device != nullptr ? device->getActiveOutputChannels().findNextSetBit (0) : -1;
    if (first >= 0)
        channelsBox.setSelectedId (first / 2 + 1, juce::dontSendNotification);

    layOut();
}

void OutputSelector::showError (const juce::String& error)
{
    errorLabel.setText (error.isEmpty() ? juce::String() : words ("juceDeviceError") + "\n" + error,
                        juce::dontSendNotification);
    // Must come before refresh, whose layout reserves the error's room by this flag.
    errorLabel.setVisible (error.isNotEmpty());
    refresh();
}

void OutputSelector::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Leaves the error as it is; it stays until the next showError.
    refresh();
}

void OutputSelector::resized()
{
    layOut();
}

void OutputSelector::layOut()
{
    const int labelWidth = proportionOfWidth (0.35f);
    const int boxWidth = proportionOfWidth (0.6f);
    int y = 0;
    for (auto [label, box] : { std::pair { &typeLabel, &typeBox }, std::pair { &outputLabel, &outputBox },
                               std::pair { &channelsLabel, &channelsBox } })
    {
        // isVisible reads the box's own flag, not whether it is on screen, so the layout also
        // works before the panel is shown. The rows below a hidden one move up.
        if (! box->isVisible())
            continue;
        label->setBounds (0, y, labelWidth - 6, rowHeight);
        box->setBounds (labelWidth, y, boxWidth, rowHeight);
        y += rowStep;
    }
    if (errorLabel.isVisible())
    {
        errorLabel.setBounds (labelWidth, y, boxWidth, errorHeight);
        y += errorStep;
    }
    // Setting the height calls this again once, with nothing left to change.
    setSize (getWidth(), y);
}

void showOutputSelector (ConfirmDialog& dialog, juce::Component& host, juce::AudioDeviceManager& manager)
{
    auto panel = std::make_unique<OutputSelector> (manager);
    // The width has to be given here, as the constructor laid the rows out at width 0. The height
    // of 0 does not last: resized runs the layout, which sets it from the rows.
    panel->setSize (520, 0);
    dialog.showPanel (host, i18n::Phrasebook::instance().words ("outputTitle"), std::move (panel));
}
} // namespace tamblet::dorvel
