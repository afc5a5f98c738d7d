/*
 * Keeps one deck as the heard one and uses the other to bring in the next file. A switch loads the
 * other deck, points the crossfade at it and swaps current; if sound was playing, a timer polls
 * until the old deck can be emptied. Change messages come from two sides: the device manager's
 * lead to a new look at output and rate, the transports' to the read-ahead thread being started or
 * stopped and to onChange.
 */
#include "dorvel/audio/Player.h"

#include "core/measure/AudioFormats.h"
#include "dorvel/i18n/Phrasebook.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
namespace
{
constexpr int outputChannels = 2;
constexpr int preferredBuffer = 1024;
constexpr double endMargin = 0.01;
constexpr int readyWaitMs = 250;
constexpr int unloadCheckMs = 200;
constexpr int readAheadStopMs = 2000;

juce::AudioDeviceManager::AudioDeviceSetup preferredSetup()
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    // A rate of 0 leaves the choice of rate to the device manager.
    setup.sampleRate = 0.0;
    setup.bufferSize = preferredBuffer;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;
    return setup;
}

juce::String cannotRead (const juce::File& file)
{
    return i18n::Phrasebook::instance().wordsWith ("playerCannotRead", { file.getFileName() });
}
} // namespace

void Player::Devices::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& list)
{
    if (deviceTypes)
        deviceTypes (list);
    else
        juce::AudioDeviceManager::createAudioDeviceTypes (list);
}

// Members are built in the order the header declares them: kept opens devices in its constructor,
// and the decks keep a reference to readAhead, so these two have to be declared earlier than their
// users.
Player::Player (juce::PropertiesFile& settings, DeviceTypes deviceTypes)
    : devices (std::move (deviceTypes)),
      kept (devices, settings, outputChannels, preferredSetup()),
      rateMatch (devices),
      decks { std::make_unique<Deck> (readAhead), std::make_unique<Deck> (readAhead) },
      crossfade (*decks[0], *decks[1])
{
    // Our own readers, not JUCE's basic set: files with damaged headers play as they measure,
    // and MP3 and Opus files play at all.
    registerAudioFormats (formats);
    output.setSource (&crossfade);
    devices.addAudioCallback (&output);
    devices.addChangeListener (this);
    // Has to come before the first followDefaultOutput, which would otherwise leave the kept
    // device for the system's default.
    follower.chosen = kept.chosenName;
    followDefaultOutput();
    rateMatch.matchDeviceRate();
    decks[0]->transport().addChangeListener (this);
    decks[1]->transport().addChangeListener (this);
}

Player::~Player()
{
    // The timer, the listeners and the audio callback go first, so that nothing calls into the
    // decks while they are emptied. The thread stops last, after the decks have taken their
    // buffers off it.
    stopTimer();
    decks[0]->transport().removeChangeListener (this);
    decks[1]->transport().removeChangeListener (this);
    devices.removeChangeListener (this);
    devices.removeAudioCallback (&output);
    output.setSource (nullptr);
    decks[0]->unload();
    decks[1]->unload();
    readAhead.stopThread (readAheadStopMs);
}

juce::String Player::load (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return cannotRead (file);
    rateMatch.wantDeviceRate (reader->sampleRate);
    switchTo (std::move (reader), 0.0, {});
    return {};
}

juce::String Player::switchFile (const juce::File& file, double positionSeconds, const VoiceSettings& settings)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return cannotRead (file);
    // Unlike load, this asks for no device rate; the deck's transport converts the file's rate
    // instead.
    switchTo (std::move (reader), positionSeconds, settings);
    return {};
}

void Player::switchTo (std::unique_ptr<juce::AudioFormatReader> reader, double positionSeconds,
                       const VoiceSettings& settings)
{
    Deck& old = *decks[current];
    const bool wasPlaying = old.transport().isPlaying();
    const int next = 1 - current;
    // The timer must not unload the deck about to be loaded.
    stopTimer();
    const bool keepPosition = positionSeconds < 0.0;
    // For a negative position this is where the old deck stands now, which lets the right part of
    // the file be read ahead. In a fading switch the old deck plays on meanwhile, so the crossfade
    // sets the position again when it picks up the request.
    const double position = keepPosition ? old.transport().getCurrentPosition() : positionSeconds;
    decks[next]->load (std::move (reader), position, settings);
    if (wasPlaying)
    {
        decks[next]->transport().start();
        // The wait comes before the fade is selected, so that the fade does not run towards a deck
        // with nothing read yet. It is bounded, and the switch goes ahead after 250 ms in any
        // case.
        decks[next]->waitReady (readyWaitMs);
        crossfade.select (next, true, keepPosition);
        current = next;
        // Started after current has changed, since timerCallback takes the deck that is not
        // current as the one to empty.
        startTimer (unloadCheckMs);
    }
    else
    {
        crossfade.select (next, false, keepPosition);
        current = next;
        old.unload();
    }
}

bool Player::togglePlay()
{
    Deck& deck = *decks[current];
    // An empty deck is not a missing output, so the answer is true although nothing starts.
    if (! deck.loaded())
        return true;
    auto& transport = deck.transport();
    if (transport.isPlaying())
    {
        transport.stop();
        readAheadWhilePlaying();
        return true;
    }
    if (! hasOutput())
        return false;
    // A file of 180 s standing at 179.995 s starts over, because it is within 0.01 s of its end.
    if (transport.getCurrentPosition() >= transport.getLengthInSeconds() - endMargin)
        transport.setPosition (0.0);
    // The read-ahead slept while nothing played: the first block is read before the deck starts,
    // so that playing begins with the sound, not with a gap the reading has not caught up with.
    readAhead.startThread();
    deck.waitReady (readyWaitMs);
    transport.start();
    return true;
}

bool Player::hasOutput()
{
    auto* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying() && ! device->getActiveOutputChannels().isZero();
}

void Player::seek (double seconds)
{
    auto& transport = decks[current]->transport();
    const double length = transport.getLengthInSeconds();
    // In a file of 60 s, -5 goes to 0 and 75 to 60. NaN is caught first because it compares with
    // nothing, and the inner max keeps the upper bound from falling below 0, which clamp requires.
    transport.setPosition (std::isnan (seconds) ? 0.0 : std::clamp (seconds, 0.0, std::max (length, 0.0)));
}

void Player::skip (double deltaSeconds)
{
    seek (decks[current]->transport().getCurrentPosition() + deltaSeconds);
}

void Player::stop()
{
    // A fade under way is cut short: with the timer gone the other deck has to be emptied here.
    stopTimer();
    decks[1 - current]->unload();
    auto& transport = decks[current]->transport();
    transport.stop();
    transport.setPosition (0.0);
    // Comes last because it looks at both transports and the timer, which have to be at rest for
    // the thread to stop.
    readAheadWhilePlaying();
}

void Player::unloadAll()
{
    stop();
    decks[current]->unload();
}

void Player::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The listener is registered with the device manager and the two transports only, so any other
    // source is a transport.
    if (source == &devices)
    {
        followDefaultOutput();
        rateMatch.matchDeviceRate();
    }
    else
    {
        // A deck that came to its end stopped itself.
        readAheadWhilePlaying();
        if (onChange)
            onChange();
    }
}

void Player::timerCallback()
{
    // Without a running device no audio block comes to end the fade: the old deck goes now.
    auto* device = devices.getCurrentAudioDevice();
    const bool deviceRuns = device != nullptr && device->isPlaying();
    if (crossfade.isFading() && deviceRuns)
        return;
    // Stopped before readAheadWhilePlaying is asked, which takes a running timer as a fade still
    // to finish.
    stopTimer();
    decks[1 - current]->unload();
    readAheadWhilePlaying();
}

void Player::readAheadWhilePlaying()
{
    // A deck that is not heard needs no reading ahead; its buffer is filled again before it
    // starts. An idle thread would still wake twice a second to look for work.
    const bool needed = decks[0]->transport().isPlaying() || decks[1]->transport().isPlaying() || isTimerRunning();
    if (needed)
        readAhead.startThread();
    else
        readAhead.stopThread (readAheadStopMs);
}

void Player::followDefaultOutput()
{
    auto* type = devices.getCurrentDeviceTypeObject();
    if (type == nullptr)
        return;
    const auto names = type->getDeviceNames (false);
    const int defaultIndex = type->getDefaultDeviceIndex (false);
    // An index outside the list, such as -1, gives an empty name; the follower then has no default
    // to go to and stays unless the user chose a device.
    const juce::String systemDefault = juce::isPositiveAndBelow (defaultIndex, names.size()) ? names[defaultIndex]
                                                                                           : juce::String();
    // Used before and after the switch. An empty name stands for no open device, whatever name the
    // setup holds.
    auto openName = [this] {
        return devices.getCurrentAudioDevice() != nullptr ? devices.getAudioDeviceSetup().outputDeviceName
                                                          : juce::String();
    };
    const juce::String want = follower.pick (openName(), systemDefault, names);
    if (want.isEmpty())
        return;
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = want;
    setup.sampleRate = 0.0;
    setup.bufferSize = preferredBuffer;
    setup.useDefaultOutputChannels = true;
    // Passing false marks this as not the user's choice, so the manager leaves it out of the state
    // that KeptDevice stores.
    devices.setAudioDeviceSetup (setup, false);
    // The name is read back because another device, or none, may have opened. Noting it now,
    // before the manager's change message is delivered, keeps the next pick from reading this
    // switch as a choice by the user.
    follower.note (want, openName());
}
} // namespace tamblet::dorvel
