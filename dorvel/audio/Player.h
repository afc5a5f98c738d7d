#pragma once

#include "dorvel/audio/Crossfade.h"
#include "dorvel/audio/Deck.h"
#include "dorvel/audio/KeptDevice.h"
#include "dorvel/audio/OutputFollower.h"
#include "dorvel/audio/RateMatch.h"
#include "dorvel/audio/VoiceSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace tamblet::dorvel
{
/** The desktop program's playback: the open track and its masters play through two decks and
    the crossfade between them on the output device, which follows the system's default output
    unless the user chose another and runs at the loaded file's rate when it can. Everything
    here runs on the message thread; the audio device's thread sees only the crossfade's atomic
    flags, the transports and the voices. */
class Player final : public juce::ChangeListener, private juce::Timer
{
public:
    /** Fills a list with the audio device types there are. */
    using DeviceTypes = std::function<void (juce::OwnedArray<juce::AudioIODeviceType>&)>;

    /** The device manager, whose device types come from a function when it is set (tests pass
        device types of their own) and are JUCE's otherwise. */
    class Devices final : public juce::AudioDeviceManager
    {
    public:
        explicit Devices (DeviceTypes types) : deviceTypes (std::move (types)) {}
        void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& list) override;

    private:
        DeviceTypes deviceTypes;
    };

    /** Opens the kept output device (or the default one); the read-ahead starts with the first
        play. The settings file outlives the player. An empty function gives JUCE's device types. */
    Player (juce::PropertiesFile& settings, DeviceTypes deviceTypes);
    ~Player() override;

    /** Loads a file to play from the start as it is, and asks the device for its rate: empty,
        or the text saying the player cannot read it (nothing changes then). */
    juce::String load (const juce::File& file);

    /** Switches to another file at a position in seconds (negative: where the heard deck is),
        heard through the given voice settings; fades over while playing. Empty, or the text
        saying the player cannot read it (nothing changes then). */
    juce::String switchFile (const juce::File& file, double positionSeconds, const VoiceSettings& settings);

    /** Stops a playing deck, else plays it, from the start when it stood at its end. False
        when it was to play and no output is open: the deck stays stopped, since a transport that
        no device runs would claim to play while its position stands still. */
    bool togglePlay();

    /** Whether an output device is open and running on at least one channel. */
    bool hasOutput();

    /** Moves to a time in seconds, clamped to the file. */
    void seek (double seconds);

    /** Moves by seconds from the current position, clamped to the file. */
    void skip (double deltaSeconds);

    /** Stops and rewinds the heard deck and empties the other. */
    void stop();

    /** Stops and empties both decks. */
    void unloadAll();

    /** The deck that is heard: its transport's position, length and state, and its voice. */
    Deck& currentDeck() noexcept { return *decks[current]; }

    /** Deck 0 or 1. */
    Deck& deck (int index) noexcept { return *decks[index == 0 ? 0 : 1]; }

    /** The index of the deck that is heard. */
    int currentIndex() const noexcept { return current; }

    /** The device manager that the output selector changes. */
    juce::AudioDeviceManager& audioDevices() noexcept { return devices; }

    /** The read-ahead thread runs: only while a deck plays or fades out. */
    bool readsAhead() const noexcept { return readAhead.isThreadRunning(); }

    /** Called when either deck's transport starts, stops or reaches its end. */
    std::function<void()> onChange;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void switchTo (std::unique_ptr<juce::AudioFormatReader> reader, double positionSeconds, const VoiceSettings& settings);
    void followDefaultOutput();
    /** Runs the read-ahead thread while a deck plays or fades out, and stops it otherwise. */
    void readAheadWhilePlaying();
    void timerCallback() override;

    juce::AudioFormatManager formats;
    juce::TimeSliceThread readAhead { "Tamblet read-ahead" };
    Devices devices;
    KeptDevice kept;
    RateMatch rateMatch;
    juce::AudioSourcePlayer output;
    std::unique_ptr<Deck> decks[2];
    Crossfade crossfade;
    int current = 0;
    OutputFollower follower;
};
} // namespace tamblet::dorvel
