/*
 * Drives a real Player on fake audio devices, with each test playing the parts of the user, the
 * audio callback and the message loop. Rendering moves the decks forward but delivers no messages,
 * while change messages and timers arrive only when a test pumps them, so a test that needs both
 * does both, in the order it wants to check. The fake rig is the shared state: tests edit its
 * device list, make it refuse opens and read back the requests it logged. Most tests build a
 * PlayerRig; a few call keptDeviceState or OutputFollower directly, without a player.
 */
#include "dorvel/audio/Player.h"

#include "TestSignals.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tamblet::dorvel;
using testsignals::TempFolder;

namespace
{
using messagepump::runPendingMessages;

/** Delivers messages until the condition holds, or for ten seconds. */
bool deliverUntil (const std::function<bool()>& done)
{
    return messagepump::deliverUntil (done, 10000);
}

/** A device of the given name offering 44100 and 48000 Hz, buffers of 512, 1024 and 2048. */
fakeaudio::DeviceSpec device (const juce::String& name)
{
    // The rates are not set here, so the two named above are the defaults of DeviceSpec; a test
    // that needs other buffers overwrites them in the returned spec.
    fakeaudio::DeviceSpec spec;
    spec.name = name;
    spec.buffers = { 512, 1024, 2048 };
    return spec;
}

/** A player on fake devices, with its settings file in a temporary folder. */
struct PlayerRig
{
    // Members are destroyed in reverse order, so this order matters: the folder outlives the
    // settings file kept in it, and the settings outlive the player, which was handed a reference
    // to them.
    TempFolder folder;
    // Shared with the device types made from it. Tests go on editing it while a player runs, and
    // it carries over when a test resets the player and starts another.
    std::shared_ptr<fakeaudio::Rig> rig = std::make_shared<fakeaudio::Rig>();
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<Player> player;

    explicit PlayerRig (std::vector<fakeaudio::DeviceSpec> devices = { device ("A"), device ("B") })
    {
        // The test's thread is the message thread: change messages and timers arrive on it.
        juce::MessageManager::getInstance();
        // The 0 makes the first device the default, which is A unless a test passes its own list.
        rig->types.push_back ({ "Fake", std::move (devices), 0 });
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settings = std::make_unique<juce::PropertiesFile> (juce::File (folder.file ("player.settings")), options);
        start();
    }

    ~PlayerRig() { player.reset(); }

    // Also begins a second run on the same settings and fake devices. Callers reset the player
    // before that: the assignment builds the new player before it destroys the old one, so without
    // the reset two would exist at once.
    void start()
    {
        player = std::make_unique<Player> (*settings, fakeaudio::typesOf (rig));
        runPendingMessages();
    }

    juce::AudioDeviceManager& devices() { return player->audioDevices(); }

    // Call this again after a load, a choice or a device change instead of keeping the reference,
    // since the device manager may have replaced the device. With no device open it throws, which
    // fails the test with a message instead of using a null pointer.
    fakeaudio::FakeDevice& open()
    {
        auto* device = fakeaudio::openDevice (devices());
        if (device == nullptr)
            throw std::runtime_error ("no device is open");
        return *device;
    }

    juce::String openName()
    {
        auto* device = fakeaudio::openDevice (devices());
        return device == nullptr ? juce::String ("(none)") : device->getName();
    }

    /** Renders audio blocks worth the given number of samples, in blocks of `block`. Before each
        block it lets the read-ahead thread catch up: on a busy machine it can fall behind, and a
        deck whose buffer is empty stands still, which would read as a wrong position. */
    void render (int samples, int block = 480)
    {
        // The last block is cut to what remains: 4410 samples become nine blocks of 480 and one of
        // 90.
        for (int done = 0; done < samples; done += block)
        {
            waitForReadAhead();
            open().render (std::min (block, samples - done));
        }
    }

    void waitForReadAhead()
    {
        // Near the end of a file the read-ahead never covers a whole stretch; there is no wait.
        constexpr juce::int64 stretch = 8192;
        // Both decks are checked because both are pulled during a fade, and either one standing
        // still would spoil the positions.
        for (int index : { 0, 1 })
        {
            Deck& deck = player->deck (index);
            // For a four second file at 48000 Hz, 192000 samples, the wait applies up to position
            // 183807; from 183808 on, fewer than 8193 samples remain and the block is rendered
            // without waiting.
            if (deck.loaded()
                && deck.transport().getNextReadPosition() + stretch < deck.transport().getTotalLength())
                deck.waitReady (10000);
        }
    }

    /** Writes a stereo 16-bit WAV of a quiet sine. */
    juce::File wav (const std::string& name, double rate, double seconds)
    {
        const auto path = folder.file (name);
        testsignals::writePcmWav (path, static_cast<std::uint32_t> (rate), testsignals::sine (rate, 2, seconds, 440.0, -12.0));
        return juce::File (path);
    }

    /** The user picks an output device in the output selector, and the channels when given. */
    void choose (const juce::String& name, std::optional<juce::BigInteger> channels = std::nullopt)
    {
        // Starting from the current setup leaves rate and buffer size as they are, so only the
        // device and its channels change.
        auto setup = devices().getAudioDeviceSetup();
        setup.outputDeviceName = name;
        // With the default channels in use the device manager ignores an explicit channel set, so
        // the flag has to be off for the given channels to count.
        setup.useDefaultOutputChannels = ! channels.has_value();
        if (channels)
            setup.outputChannels = *channels;
        // The true marks the setup as the user's choice, as JUCE's own selector does; the device
        // manager then keeps it as explicit state, unlike a device opened by default.
        devices().setAudioDeviceSetup (setup, true);
        runPendingMessages();
    }

    // Returns once the pending messages are delivered, so the player has had its chance to react.
    // Tests pass an empty change to set off another round with the same devices.
    void changeDevices (const std::function<void (std::vector<fakeaudio::TypeSpec>&)>& change)
    {
        rig->changeDevices (change);
        runPendingMessages();
    }
};

juce::int64 positionOf (Deck& deck)
{
    return deck.transport().getNextReadPosition();
}

TEST (Player, OpensTheDefaultDeviceWithTheBufferItPrefers)
{
    PlayerRig p;
    EXPECT_EQ (p.openName(), "A");
    EXPECT_EQ (p.open().getCurrentSampleRate(), 48000.0);
    // 1024 is the middle one of the three sizes on offer, so picking the first, the smallest or
    // the largest would fail here.
    EXPECT_EQ (p.open().getCurrentBufferSizeSamples(), 1024);
}

TEST (Player, RunsTheDeviceAtTheFilesRateWhenItOffersIt)
{
    // The file rate and the buffers are what the case sets up; rate and buffer are what the device
    // must run at afterwards.
    struct Case
    {
        const char* what;
        double fileRate;
        juce::Array<int> buffers;
        double rate;
        int buffer;
    };
    // In the last case the device offers 44100 and 48000 Hz. Neither lies within 0.5 Hz of 22050,
    // and being an exact double does not count, so the device stays at 48000.
    const Case cases[] {
        { "44.1 kHz offered", 44100.0, { 512, 1024, 2048 }, 44100.0, 1024 },
        { "no buffer of 1024 or more: the largest", 44100.0, { 256, 512 }, 44100.0, 512 },
        { "no rate within 0.5 Hz: the device's own", 22050.0, { 512, 1024, 2048 }, 48000.0, 1024 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto spec = device ("A");
        spec.buffers = c.buffers;
        PlayerRig p ({ spec });
        // Counted after the player's start, so the opens done there are left out and only requests
        // caused by the load show up.
        const auto asked = p.rig->requests.size();
        // load returns an error text, and an empty one means success; switchFile does the same.
        ASSERT_EQ (p.player->load (p.wav ("song.wav", c.fileRate, 1.0)), "");
        runPendingMessages();
        EXPECT_EQ (p.open().getCurrentSampleRate(), c.rate);
        EXPECT_EQ (p.open().getCurrentBufferSizeSamples(), c.buffer);
        if (c.fileRate == c.rate)
            EXPECT_EQ (p.rig->requests.back().rate, c.fileRate);
        else
            EXPECT_EQ (p.rig->requests.size(), asked) << "a device already right is asked nothing";
    }
}

TEST (Player, AsksForARefusedRateOnlyOnce)
{
    PlayerRig p;
    // A non-empty return refuses the open with that text and an empty one lets it through, so only
    // requests at 44100 Hz fail.
    p.rig->refuse = [] (const fakeaudio::OpenRequest& r) {
        return r.rate == 44100.0 ? juce::String ("refused") : juce::String();
    };
    ASSERT_EQ (p.player->load (p.wav ("song.wav", 44100.0, 1.0)), "");
    runPendingMessages();
    // The refusal closes the device; the follower opens the default again, whose change message
    // finds the same request in the rate match's memory.
    p.changeDevices ([] (auto&) {});
    int asked = 0;
    // Zero would mean the file's rate was never tried; two or more would mean a refused rate is
    // tried again on later change messages, closing the device each time.
    for (const auto& r : p.rig->requests)
        asked += r.rate == 44100.0 ? 1 : 0;
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (p.openName(), "A");
    EXPECT_EQ (p.open().getCurrentSampleRate(), 48000.0);
}

TEST (Player, TogglePlayAtTheEndRewindsAndSkipsStayOnTheFile)
{
    PlayerRig p;
    ASSERT_EQ (p.player->load (p.wav ("song.wav", 48000.0, 4.0)), "");
    auto& transport = p.player->currentDeck().transport();
    ASSERT_DOUBLE_EQ (transport.getLengthInSeconds(), 4.0);

    int changes = 0;
    p.player->onChange = [&] { ++changes; };
    // Five milliseconds before the end counts as the end, so play starts over from zero. The 20
    // milliseconds used further down do not, and play goes on from there: the limit lies between
    // the two.
    p.player->seek (4.0 - 0.005);
    p.player->togglePlay();
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_DOUBLE_EQ (transport.getCurrentPosition(), 0.0);
    // The transport announces its changes by message, so the count is read only after delivery.
    runPendingMessages();
    EXPECT_EQ (changes, 1) << "the start reaches the owner";

    p.player->togglePlay();
    EXPECT_FALSE (transport.isPlaying());
    p.player->seek (4.0 - 0.02);
    p.player->togglePlay();
    EXPECT_TRUE (transport.isPlaying());
    // Positions are held in whole samples. 3.98 s is sample 191040, and the conversion from
    // seconds may land one sample beside it.
    EXPECT_NEAR (transport.getCurrentPosition(), 3.98, 1.0 / 48000.0);

    // No block is rendered in this test, so even a playing transport stands still and exact
    // positions can be compared. Targets are held inside the file: 3 - 5 gives 0 and 3 + 5 gives
    // the length, 4.
    p.player->seek (3.0);
    p.player->skip (-5.0);
    EXPECT_DOUBLE_EQ (transport.getCurrentPosition(), 0.0);
    p.player->seek (3.0);
    p.player->skip (5.0);
    EXPECT_DOUBLE_EQ (transport.getCurrentPosition(), 4.0);
    p.player->seek (-1.0);
    EXPECT_DOUBLE_EQ (transport.getCurrentPosition(), 0.0);

    p.player->stop();
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_DOUBLE_EQ (transport.getCurrentPosition(), 0.0);
}

TEST (Player, AnEmptyDeckIgnoresTheTransportKeys)
{
    PlayerRig p;
    p.player->togglePlay();
    p.player->skip (5.0);
    p.player->seek (2.0);
    EXPECT_FALSE (p.player->currentDeck().transport().isPlaying());
    EXPECT_EQ (p.player->currentDeck().transport().getCurrentPosition(), 0.0);
    // With no file loaded the audio callback must still run; these are two blocks of 480.
    p.render (960);
}

TEST (Player, ASwitchWhilePlayingFadesFromWhereTheOldDeckWas)
{
    PlayerRig p;
    // The file has the device's rate of 48000 Hz, so a rendered sample is also a file sample and
    // positions can be compared directly.
    ASSERT_EQ (p.player->load (p.wav ("source.wav", 48000.0, 4.0)), "");
    p.player->togglePlay();
    p.render (24000);
    Deck& old = p.player->currentDeck();
    const int oldIndex = p.player->currentIndex();
    const auto before = positionOf (old);
    // The transport's resampler reads a few samples ahead of what it has played.
    ASSERT_NEAR (static_cast<double> (before), 24000.0, 8.0);

    // A negative start keeps the old deck's position; zero or more would be a place in seconds, as
    // the 1.5 in the next test.
    ASSERT_EQ (p.player->switchFile (p.wav ("master.wav", 48000.0, 4.0), -1.0, {}), "");
    Deck& next = p.player->currentDeck();
    // The new file goes into the other deck, so both references stay valid and the old deck can
    // play on through the fade.
    ASSERT_NE (p.player->currentIndex(), oldIndex);
    EXPECT_TRUE (next.transport().isPlaying());

    // The fade lasts 2400 samples: both decks play it, the new one from where the old one was
    // (give or take the few samples each transport's resampler reads ahead).
    const auto nearOld = [&] { return std::abs (positionOf (next) - positionOf (old)) <= 8; };
    for (int block = 1; block <= 5; ++block)
    {
        p.render (480);
        // Exact, without the tolerance: the lead of the old deck's resampler is already contained
        // in the starting value and does not change from block to block.
        EXPECT_EQ (positionOf (old), before + 480 * block) << "block " << block;
        EXPECT_TRUE (nearOld()) << "block " << block << ": " << positionOf (next) << " against " << positionOf (old);
    }
    // The sixth block lies past the 2400 samples of the fade, so the old deck stops at five blocks
    // while the new one reaches 6 * 480 = 2880.
    p.render (480);
    EXPECT_EQ (positionOf (old), before + 2400) << "after the fade only the new deck plays";
    EXPECT_NEAR (static_cast<double> (positionOf (next)), static_cast<double> (before + 2880), 8.0);

    // Only audio has been rendered since the switch and no message was delivered, so the timer has
    // had no chance to run yet.
    EXPECT_TRUE (old.loaded()) << "the old deck goes only when the timer finds the fade over";
    EXPECT_TRUE (deliverUntil ([&] { return ! old.loaded(); }));
    EXPECT_TRUE (next.loaded());
    EXPECT_TRUE (next.transport().isPlaying());
}

TEST (Player, ASwitchWhileStoppedIsImmediate)
{
    PlayerRig p;
    ASSERT_EQ (p.player->load (p.wav ("source.wav", 48000.0, 4.0)), "");
    Deck& old = p.player->currentDeck();
    ASSERT_EQ (p.player->switchFile (p.wav ("master.wav", 48000.0, 4.0), 1.5, { -3.0, false, true }), "");
    // Nothing is heard while stopped, so there is no fade to wait for: the old deck is empty as
    // soon as the call returns, before a block or a timer.
    EXPECT_FALSE (old.loaded());
    EXPECT_NE (&p.player->currentDeck(), &old);
    EXPECT_DOUBLE_EQ (p.player->currentDeck().transport().getCurrentPosition(), 1.5);
    p.render (480);
    EXPECT_FALSE (p.player->currentDeck().transport().isPlaying());
}

// Without an output, no device or one that refuses to open, play starts nothing: a transport no
// device runs would say it plays while its position stands still. A file still loads and switches.
TEST (Player, WithoutAnOutputNothingStarts)
{
    for (const bool refusing : { false, true })
    {
        SCOPED_TRACE (refusing ? "the device refuses to open" : "no device");
        PlayerRig p (refusing ? std::vector<fakeaudio::DeviceSpec> { device ("A") } : std::vector<fakeaudio::DeviceSpec> {});
        if (refusing)
        {
            p.rig->refuse = [] (const fakeaudio::OpenRequest&) { return juce::String ("the device is busy"); };
            // The rig's constructor has already started a player on a working device. The refusal
            // only shows at an open, so the player is destroyed and started again with it in
            // place.
            p.player.reset();
            p.start();
        }
        ASSERT_EQ (fakeaudio::openDevice (p.devices()), nullptr);
        EXPECT_FALSE (p.player->hasOutput());
        ASSERT_EQ (p.player->load (p.wav ("source.wav", 44100.0, 2.0)), "");
        int changes = 0;
        p.player->onChange = [&] { ++changes; };
        // False says that play was wanted but no output could run it. An empty deck gives true, as
        // checked at the end of this test.
        EXPECT_FALSE (p.player->togglePlay());
        runPendingMessages();
        EXPECT_FALSE (p.player->currentDeck().transport().isPlaying());
        EXPECT_EQ (p.player->currentDeck().transport().getCurrentPosition(), 0.0);
        EXPECT_EQ (changes, 0);

        Deck& old = p.player->currentDeck();
        ASSERT_EQ (p.player->switchFile (p.wav ("master.wav", 44100.0, 2.0), -1.0, {}), "");
        EXPECT_FALSE (old.loaded());
        p.player->unloadAll();
        EXPECT_FALSE (p.player->currentDeck().loaded());
        EXPECT_TRUE (p.player->togglePlay()) << "an empty deck has nothing to start";
    }
}

// A device unplugged during a fade plays no audio block that could end it: the old deck still
// goes when the timer looks.
TEST (Player, AFadeWhoseDeviceWentStillUnloadsTheOldDeck)
{
    PlayerRig p (std::vector<fakeaudio::DeviceSpec> { device ("A") });
    ASSERT_EQ (p.player->load (p.wav ("source.wav", 44100.0, 2.0)), "");
    ASSERT_TRUE (p.player->togglePlay());
    p.render (4410);
    Deck& old = p.player->currentDeck();
    ASSERT_EQ (p.player->switchFile (p.wav ("master.wav", 44100.0, 2.0), -1.0, {}), "");
    // The devices vanish before any block of the fade is rendered, so the fade is still at its
    // beginning and can't reach its end through audio.
    p.changeDevices ([] (auto& types) { types[0].devices.clear(); });
    ASSERT_FALSE (p.player->hasOutput());
    EXPECT_TRUE (deliverUntil ([&] { return ! old.loaded(); }));
    p.player->unloadAll();
    EXPECT_FALSE (p.player->currentDeck().loaded());
}

TEST (Player, AFileItCannotReadChangesNothing)
{
    PlayerRig p;
    ASSERT_EQ (p.player->load (p.wav ("source.wav", 48000.0, 2.0)), "");
    Deck& heard = p.player->currentDeck();
    const auto notes = juce::File (p.folder.file ("notes.txt"));
    notes.replaceWithText ("not audio");
    EXPECT_EQ (p.player->load (notes), "the player cannot read notes.txt");
    EXPECT_EQ (p.player->switchFile (notes, -1.0, {}), "the player cannot read notes.txt");
    // Compares addresses: after both failures the very same deck must be current, still holding
    // its file.
    EXPECT_EQ (&p.player->currentDeck(), &heard);
    EXPECT_TRUE (heard.loaded());
}

TEST (Player, PlaysMp3AndOpusFiles)
{
    for (const char* program : { "lame", "opusenc" })
        if (! testsignals::programInstalled (program))
            GTEST_SKIP() << program << " is not installed";
    PlayerRig p;
    const auto wav = p.wav ("tone.wav", 44100.0, 2.0);
    const auto mp3 = p.folder.file ("tone.mp3");
    const auto opus = p.folder.file ("tone.opus");
    ASSERT_EQ (std::system (("lame --quiet '" + wav.getFullPathName().toStdString() + "' '" + mp3 + "'").c_str()), 0);
    ASSERT_TRUE (testsignals::encodeOpus (wav.getFullPathName().toStdString(), opus));
    for (const auto& path : { mp3, opus })
    {
        SCOPED_TRACE (path);
        ASSERT_EQ (p.player->load (juce::File (path)), "");
        runPendingMessages();
        p.player->togglePlay();
        // The blocks below are rendered on the device directly, to get at their samples, and so
        // skip the wait in the rig's render; without this one the first blocks could be silent.
        p.player->currentDeck().waitReady (2000);
        float loudest = 0.0f;
        for (int block = 0; block < 50; ++block)
        {
            const auto out = p.open().render (480);
            loudest = std::max (loudest, out.getMagnitude (0, 0, out.getNumSamples()));
        }
        // Lossy codecs do not give back exact samples, so the test only asks that the peak of the
        // first channel over 24000 samples is clearly above silence.
        EXPECT_GT (loudest, 0.1f);
        p.player->stop();
    }
}

TEST (KeptDevice, KeepsOnlyTheDeviceTypeNameAndChannels)
{
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "ALSA");
    state.setAttribute ("audioOutputDeviceName", "Speakers");
    state.setAttribute ("audioInputDeviceName", "");
    // Rate and buffer size must not survive, since the player sets them itself to suit the loaded
    // file.
    state.setAttribute ("audioDeviceRate", 44100.0);
    state.setAttribute ("audioDeviceBufferSize", 512);
    // Channels are written as binary digits, one per channel: 11 stands for the first two.
    state.setAttribute ("audioDeviceOutChans", "11");
    const auto kept = keptDeviceState (state);
    ASSERT_NE (kept, nullptr);
    // The whole text is compared, so the order of the attributes counts as well as their presence.
    EXPECT_EQ (kept->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Speakers\" audioDeviceOutChans=\"11\"/>");
    EXPECT_EQ (keptDeviceState (juce::XmlElement ("OTHER")), nullptr);
}

TEST (KeptDevice, StoresTheUsersChoiceAndOpensItNextTime)
{
    PlayerRig p;
    EXPECT_EQ (p.settings->getXmlValue ("audioDevice"), nullptr) << "the default device is not a choice";
    ASSERT_EQ (p.player->load (p.wav ("song.wav", 44100.0, 1.0)), "");
    p.choose ("B");
    ASSERT_EQ (p.openName(), "B");
    // The two are the device type and the output name; the explicit pair chosen next adds the
    // third.
    EXPECT_EQ (p.settings->getXmlValue ("audioDevice")->getNumAttributes(), 2) << "default channels are not written";
    juce::BigInteger pair;
    pair.setRange (0, 2, true);
    p.choose ("B", pair);

    const auto stored = p.settings->getXmlValue ("audioDevice");
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (stored->getNumAttributes(), 3);
    EXPECT_EQ (stored->getStringAttribute ("deviceType"), "Fake");
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "B");
    EXPECT_TRUE (stored->hasAttribute ("audioDeviceOutChans"));
    p.player.reset();
    // Read from disk and not from the settings object, which is still alive: the choice must have
    // been saved without waiting for that object's destruction.
    const auto text = juce::File (p.folder.file ("player.settings")).loadFileAsString();
    EXPECT_TRUE (text.contains ("audioOutputDeviceName")) << text;
    EXPECT_FALSE (text.contains ("audioDeviceRate") || text.contains ("audioDeviceBufferSize")) << text;

    // Next run: B opens, and stays the choice over a new default.
    p.start();
    EXPECT_EQ (p.openName(), "B");
    // C lands at index 2, after A and B, and becomes the default; a player that merely followed
    // the default would move to it.
    p.changeDevices ([] (auto& types) {
        types[0].devices.push_back (device ("C"));
        types[0].defaultIndex = 2;
    });
    EXPECT_EQ (p.openName(), "B");
}

TEST (OutputFollowing, FollowsTheDefaultUnlessTheUserChoseAnotherDeviceStillThere)
{
    PlayerRig p;
    struct Step
    {
        const char* what;
        std::function<void (PlayerRig&)> act;
        const char* open;
    };
    // The returned closures run after this call has ended, so they capture by value; the names are
    // string literals, whose pointers stay valid.
    auto plug = [] (const char* name, bool makeDefault) {
        return [=] (PlayerRig& r) {
            r.changeDevices ([=] (auto& types) {
                types[0].devices.push_back (device (name));
                if (makeDefault)
                    types[0].defaultIndex = static_cast<int> (types[0].devices.size()) - 1;
            });
        };
    };
    // The new default is an index into the list after the removal: taking B out of A, B, C leaves
    // A, C, so 1 means C.
    auto unplug = [] (const char* name, int newDefault) {
        return [=] (PlayerRig& r) {
            r.changeDevices ([=] (auto& types) {
                std::erase_if (types[0].devices, [&] (auto& d) { return d.name == name; });
                types[0].defaultIndex = newDefault;
            });
        };
    };
    // The steps share one player and one device list, so their order matters. B comes back at the
    // end of the list, A, C, B, where index 1 still means C.
    const Step steps[] {
        { "the system's default at start", [] (PlayerRig&) {}, "A" },
        { "the user picks B while A stays", [] (PlayerRig& r) { r.choose ("B"); }, "B" },
        { "a new default C does not take B's place", plug ("C", true), "B" },
        { "B unplugged: the default C", unplug ("B", 1), "C" },
        { "B back: the default still, B's choice is gone", plug ("B", false), "C" },
        { "the default becomes A", [] (PlayerRig& r) { r.changeDevices ([] (auto& t) { t[0].defaultIndex = 0; }); }, "A" },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act (p);
        EXPECT_EQ (p.openName(), step.open);
    }
}

TEST (OutputFollowing, ADefaultThatWillNotOpenIsAskedForOnce)
{
    PlayerRig p;
    p.rig->refuse = [] (const fakeaudio::OpenRequest& r) { return r.device == "D" ? juce::String ("busy") : juce::String(); };
    auto countD = [&] {
        int n = 0;
        for (const auto& r : p.rig->requests)
            n += r.device == "D" ? 1 : 0;
        return n;
    };
    p.changeDevices ([] (auto& types) {
        types[0].devices.push_back (device ("D"));
        types[0].defaultIndex = 2;
    });
    EXPECT_EQ (countD(), 1);
    // The same default is seen again, and the failure remembered from the first change must keep D
    // from being asked for a second time.
    p.changeDevices ([] (auto&) {});
    EXPECT_EQ (countD(), 1);
}

TEST (OutputFollower, PicksTheChosenDeviceTheDefaultOrNothing)
{
    OutputFollower f;
    const juce::StringArray names { "A", "B" };
    // pick takes the open device, the system's default and the listed names, and answers with the
    // device to open, or an empty name to leave things as they are.
    EXPECT_EQ (f.pick ({}, "A", names), "A");
    // note records which device was asked for and which one opened. That is how the next calls
    // tell a device the follower opened itself from one the user picked.
    f.note ("A", "A");
    EXPECT_EQ (f.pick ("A", "A", names), "");
    // pick also changes state: finding B open, which it never asked for, makes B the chosen
    // device, and it stays so until B leaves the list.
    EXPECT_EQ (f.pick ("B", "A", names), "") << "B opened while A is there: the user's choice";
    EXPECT_EQ (f.chosen, "B");
    EXPECT_EQ (f.pick ("B", "A", names), "");
    EXPECT_EQ (f.pick ("B", "A", { "A" }), "A") << "the choice is gone: the default";
    EXPECT_EQ (f.chosen, "");
    // Asked for A and nothing opened, so A is remembered as failed until a different default turns
    // up.
    f.note ("A", "");
    EXPECT_EQ (f.failed, "A");
    EXPECT_EQ (f.pick ({}, "A", { "A" }), "") << "the failed device is not asked for again";
    EXPECT_EQ (f.pick ({}, "C", { "A", "C" }), "C") << "a new default gets a fresh try";
    EXPECT_EQ (f.failed, "");
    EXPECT_EQ (f.pick ({}, "Z", { "A" }), "") << "a default that is not listed";
}
} // namespace
