#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::dorvel
{
class ConfirmDialog;

/** The panel in which the user picks the audio device type, the output device and the pair of
    output channels the player plays on. Every choice goes straight to the device manager, treated
    as the user's own; the panel follows the manager's changes, whoever makes them. The type row
    shows only when there is more than one type to choose from, and a device that refuses to open
    shows the manager's error under the rows. The panel's height follows its rows; its width is
    its owner's. Message thread only. */
class OutputSelector final : public juce::Component,
                             private juce::ChangeListener
{
public:
    /** Makes the panel on the device manager (which must outlive it), fills it and listens to the
        manager. */
    explicit OutputSelector (juce::AudioDeviceManager& manager);
    ~OutputSelector() override;
    OutputSelector (const OutputSelector&) = delete;
    OutputSelector& operator= (const OutputSelector&) = delete;

    /** Fills the boxes from the device manager, without acting on any of them, and lays the rows
        out, which sets the panel's height. */
    void refresh();

    /** Shows the device manager's error text under the rows (after the words that say the device
        could not be opened), or hides the error when the text is empty; then refreshes. */
    void showError (const juce::String& error);

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void typeChosen();
    void outputChosen();
    void channelsChosen();
    void layOut();

    juce::AudioDeviceManager& devices;
    juce::Label typeLabel;
    juce::Label outputLabel;
    juce::Label channelsLabel;
    juce::Label errorLabel;
    juce::ComboBox typeBox;
    juce::ComboBox outputBox;
    juce::ComboBox channelsBox;
};

/** The name of a pair of channels: `a`, " + " and what of `b` differs from `a`, where the common
    beginning (compared without regard to case) is cut only just after a blank, so "Speakers 1"
    and "Speakers 2" give "Speakers 1 + 2", "Output 11" and "Output 12" give "Output 11 + 12",
    and "Left" and "Right" give "Left + Right". */
juce::String channelPairName (const juce::String& a, const juce::String& b);

/** Opens a new output selector on the device manager, 520 pixels wide, in the dialog over the
    host, under the title "outputTitle"; the dialog owns the panel from then on. */
void showOutputSelector (ConfirmDialog& dialog, juce::Component& host, juce::AudioDeviceManager& manager);
} // namespace tamblet::dorvel
