#include "dorvel/widgets/OutputSelector.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/widgets/ConfirmDialog.h"

#include "FakeAudioDevices.h"
#include "Gallery.h"
#include "MessagePump.h"
#include "WidgetProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using tamblet::dorvel::ConfirmDialog;
using tamblet::dorvel::OutputSelector;
using tamblet::i18n::Phrasebook;
namespace dorvel = tamblet::dorvel;

namespace
{
// A device manager whose device types are the rig's fakes instead of the machine's.
struct FakeManager final : juce::AudioDeviceManager
{
    explicit FakeManager (std::shared_ptr<fakeaudio::Rig> rig) : types (fakeaudio::typesOf (std::move (rig))) {}

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& list) override { types (list); }

    std::function<void (juce::OwnedArray<juce::AudioIODeviceType>&)> types;
};

// A window's content stand-in for the dialog to cover.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3060a0u)); }
};

fakeaudio::DeviceSpec deviceOf (juce::String name, juce::StringArray outputs)
{
    fakeaudio::DeviceSpec device;
    device.name = std::move (name);
    device.outputs = std::move (outputs);
    return device;
}

juce::StringArray numbered (const juce::String& stem, int count)
{
    juce::StringArray names;
    for (int i = 1; i <= count; ++i)
        names.add (stem + juce::String (i));
    return names;
}

/** The one type the most tests use: the default device first. */
fakeaudio::TypeSpec mainType()
{
    fakeaudio::TypeSpec type;
    type.name = "Fake";
    type.devices = { deviceOf ("Desk", { "Speakers 1", "Speakers 2" }), deviceOf ("Quad", numbered ("Speakers ", 4)),
                     deviceOf ("Five", numbered ("Output ", 5)), deviceOf ("Wide", numbered ("Output ", 12)),
                     deviceOf ("Odd", { "Out L", "Out R", "Sub " }), deviceOf ("Mute", {}), deviceOf ("Busy", {}) };
    return type;
}

/** The panel's children, in the order it adds them. */
struct Parts
{
    juce::Label* typeLabel;
    juce::ComboBox* typeBox;
    juce::Label* outputLabel;
    juce::ComboBox* outputBox;
    juce::Label* channelsLabel;
    juce::ComboBox* channelsBox;
    juce::Label* errorLabel;
};

Parts partsOf (OutputSelector& panel)
{
    auto label = [&] (int i) { return dynamic_cast<juce::Label*> (panel.getChildComponent (i)); };
    auto box = [&] (int i) { return dynamic_cast<juce::ComboBox*> (panel.getChildComponent (i)); };
    return { label (0), box (1), label (2), box (3), label (4), box (5), label (6) };
}

std::vector<std::string> itemsOf (const juce::ComboBox& box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.push_back (box.getItemText (i).toStdString());
    return items;
}

/** Chooses the item as the user's pick would, then delivers what that posted. */
void choose (juce::ComboBox& box, int id)
{
    box.setSelectedId (id, juce::sendNotificationSync);
    messagepump::runPendingMessages();
}

int idOf (const juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
            return box.getItemId (i);
    return 0;
}

struct SelectorTest : ::testing::Test
{
    void SetUp() override
    {
        Phrasebook::instance().setLanguage (tamblet::i18n::english);
        host.setSize (800, 500);
    }

    void TearDown() override { messagepump::runPendingMessages(); }

    /** Starts the device manager on the rig's types, as the player does: no inputs, two outputs,
        the default device. */
    void start (std::vector<fakeaudio::TypeSpec> types)
    {
        rig->types = std::move (types);
        manager = std::make_unique<FakeManager> (rig);
        ASSERT_EQ (manager->initialise (0, 2, nullptr, true), "");
        messagepump::runPendingMessages();
    }

    /** Opens the selector in the dialog over the host and finds it there. */
    OutputSelector& open()
    {
        dorvel::showOutputSelector (dialog, host, *manager);
        for (auto* child : dialog.getChildren())
            if (auto* panel = dynamic_cast<OutputSelector*> (child))
                return *panel;
        ADD_FAILURE() << "the dialog hosts no selector";
        throw std::runtime_error ("no selector");
    }

    /** What the open device plays on, as bits (lowest channel last). */
    juce::String activeChannels()
    {
        auto* device = fakeaudio::openDevice (*manager);
        return device == nullptr ? "closed" : device->getActiveOutputChannels().toString (2);
    }

    std::shared_ptr<fakeaudio::Rig> rig = std::make_shared<fakeaudio::Rig>();
    std::unique_ptr<FakeManager> manager;
    Backdrop host;
    ConfirmDialog dialog;
};
} // namespace

// Two channel names are joined at the blank after their common beginning, so a shared digit stays
// with its number; the common beginning ignores case; names without a common word stay whole.
TEST (ChannelPairName, JoinsTwoNamesAfterTheirCommonWords)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* pair;
    };
    const Case cases[] = {
        { "Speakers 1", "Speakers 2", "Speakers 1 + 2" },
        { "Output 11", "Output 12", "Output 11 + 12" },
        { "Left", "Right", "Left + Right" },
        { "Out1", "Out2", "Out1 + Out2" },
        { "SPDIF Out L", "spdif out R", "SPDIF Out L + R" },
        { "Line", "Line 2", "Line + Line 2" },
        { " Main 1 ", "Main 2 ", "Main 1 + Main 2" },
        { "Main 3", "Main 3", "Main 3 + 3" },
        { "", "", " + " },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dorvel::channelPairName (c.a, c.b), juce::String (c.pair)) << c.a << " / " << c.b;

    // Compared as characters, not bytes: the two forms of Ä share no byte.
    EXPECT_EQ (dorvel::channelPairName (juce::String::fromUTF8 ("Ausgang Ä1"), juce::String::fromUTF8 ("ausgang ä2")),
               juce::String::fromUTF8 ("Ausgang Ä1 + ä2"));
}

// The channels box offers one item per pair of the open device's channels, an odd last channel
// alone (trimmed); a device without outputs leaves the box disabled with its notice. The output
// box lists every device of the type and selects the open one.
TEST_F (SelectorTest, ChannelItemsNamePairsAndAnOddLastChannelAlone)
{
    start ({ mainType() });
    auto& panel = open();
    const auto parts = partsOf (panel);
    EXPECT_EQ (itemsOf (*parts.outputBox), (std::vector<std::string> { "Desk", "Quad", "Five", "Wide", "Odd", "Mute", "Busy" }));
    EXPECT_EQ (parts.outputBox->getText(), "Desk");
    EXPECT_EQ (itemsOf (*parts.channelsBox), (std::vector<std::string> { "Speakers 1 + 2" }));
    EXPECT_EQ (parts.channelsBox->getSelectedId(), 1);

    struct Case
    {
        const char* device;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        { "Wide", { "Output 1 + 2", "Output 3 + 4", "Output 5 + 6", "Output 7 + 8", "Output 9 + 10", "Output 11 + 12" } },
        { "Five", { "Output 1 + 2", "Output 3 + 4", "Output 5" } },
        { "Odd", { "Out L + R", "Sub" } },
        { "Mute", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.device);
        choose (*parts.outputBox, idOf (*parts.outputBox, c.device));
        ASSERT_EQ (manager->getCurrentAudioDevice()->getName(), c.device);
        EXPECT_EQ (parts.outputBox->getText(), c.device);
        EXPECT_EQ (itemsOf (*parts.channelsBox), c.items);
        EXPECT_EQ (parts.channelsBox->isEnabled(), ! c.items.empty());
        EXPECT_EQ (parts.channelsBox->getTextWhenNothingSelected(), c.items.empty() ? "(no audio output channels found)" : "");
    }
    EXPECT_EQ (parts.channelsBox->getSelectedId(), 0);
}

// Choosing an output device asks for it alone, at no fixed rate and on the default channels;
// choosing a pair asks for just that pair (or the odd last channel) with the default channels
// off, and the box then shows what the device plays on.
TEST_F (SelectorTest, ChoosingAPairOpensJustThoseChannels)
{
    start ({ mainType() });
    ASSERT_EQ (activeChannels(), "11");
    auto& panel = open();
    const auto parts = partsOf (panel);

    struct Case
    {
        const char* device;
        int id;
        const char* channels;
    };
    for (const Case c : { Case { "Quad", 2, "1100" }, Case { "Five", 3, "10000" },
                          Case { "Wide", 6, "110000000000" } })
    {
        SCOPED_TRACE (juce::String (c.device) + " " + juce::String (c.id));
        choose (*parts.outputBox, idOf (*parts.outputBox, c.device));
        ASSERT_FALSE (rig->requests.empty());
        EXPECT_EQ (rig->requests.back().device, c.device);
        EXPECT_TRUE (manager->getAudioDeviceSetup().useDefaultOutputChannels);
        EXPECT_TRUE (manager->getAudioDeviceSetup().inputDeviceName.isEmpty());

        const auto asked = rig->requests.size();
        choose (*parts.channelsBox, c.id);
        ASSERT_EQ (rig->requests.size(), asked + 1);
        EXPECT_EQ (rig->requests.back().device, c.device);
        EXPECT_EQ (rig->requests.back().outputs.toString (2), c.channels);
        EXPECT_EQ (activeChannels(), c.channels);
        EXPECT_FALSE (manager->getAudioDeviceSetup().useDefaultOutputChannels);
        EXPECT_EQ (parts.channelsBox->getSelectedId(), c.id);
    }
}

// With one device type the panel has two rows and is 60 px high, laid out in proportion to its
// width; a refused open adds the error under the rows (114 px) until a device opens again.
TEST_F (SelectorTest, ARefusedOpenShowsTheErrorUnderTheRowsUntilTheNextGoodChoice)
{
    rig->refuse = [] (const fakeaudio::OpenRequest& request) {
        return request.device == "Busy" ? juce::String ("The device is in use by another program.") : juce::String();
    };
    start ({ mainType() });
    auto& panel = open();
    const auto parts = partsOf (panel);
    EXPECT_EQ (dialog.shown().title, "Output");
    EXPECT_EQ (panel.getWidth(), 520);
    EXPECT_EQ (panel.getHeight(), 60);
    EXPECT_FALSE (parts.typeBox->isVisible());
    EXPECT_FALSE (parts.typeLabel->isVisible());
    EXPECT_EQ (parts.outputLabel->getText(), "Output:");
    EXPECT_EQ (parts.channelsLabel->getText(), "Active output channels:");
    EXPECT_EQ (parts.outputLabel->getBounds(), juce::Rectangle<int> (0, 0, 176, 24));
    EXPECT_EQ (parts.outputBox->getBounds(), juce::Rectangle<int> (182, 0, 312, 24));
    EXPECT_EQ (parts.channelsBox->getBounds(), juce::Rectangle<int> (182, 30, 312, 24));
    EXPECT_FALSE (parts.errorLabel->isVisible());

    choose (*parts.outputBox, idOf (*parts.outputBox, "Busy"));
    EXPECT_EQ (manager->getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (parts.errorLabel->isVisible());
    EXPECT_EQ (parts.errorLabel->getText(), "Error when trying to open audio device!\nThe device is in use by another program.");
    EXPECT_EQ (parts.errorLabel->getBounds(), juce::Rectangle<int> (182, 60, 312, 48));
    EXPECT_EQ (panel.getHeight(), 114);
    // Nothing is open: no device selected, no channels to offer.
    EXPECT_EQ (parts.outputBox->getSelectedId(), 0);
    EXPECT_EQ (parts.outputBox->getTextWhenNothingSelected(), "none");
    EXPECT_FALSE (parts.channelsBox->isEnabled());
    EXPECT_EQ (parts.channelsBox->getTextWhenNothingSelected(), "(no audio output channels found)");

    choose (*parts.outputBox, idOf (*parts.outputBox, "Quad"));
    EXPECT_EQ (activeChannels(), "11");
    EXPECT_FALSE (parts.errorLabel->isVisible());
    EXPECT_EQ (panel.getHeight(), 60);
}

// With several device types the type row comes first and lists them with the current one
// selected; choosing another type opens its default device and the panel follows.
TEST_F (SelectorTest, SeveralTypesShowTheTypeRowAndChoosingOneOpensItsDevice)
{
    fakeaudio::TypeSpec other;
    other.name = "Other";
    other.devices = { deviceOf ("Phones", { "Left", "Right" }), deviceOf ("Line Out", { "Line 1", "Line 2" }) };
    other.defaultIndex = 1;
    start ({ mainType(), other });
    auto& panel = open();
    const auto parts = partsOf (panel);
    EXPECT_EQ (panel.getHeight(), 90);
    EXPECT_TRUE (parts.typeBox->isVisible());
    EXPECT_EQ (parts.typeLabel->getText(), "Audio device type:");
    EXPECT_EQ (parts.typeBox->getBounds(), juce::Rectangle<int> (182, 0, 312, 24));
    EXPECT_EQ (parts.outputBox->getBounds(), juce::Rectangle<int> (182, 30, 312, 24));
    EXPECT_EQ (itemsOf (*parts.typeBox), (std::vector<std::string> { "Fake", "Other" }));
    EXPECT_EQ (parts.typeBox->getSelectedId(), 1);

    choose (*parts.typeBox, 2);
    EXPECT_EQ (manager->getCurrentAudioDeviceType(), "Other");
    EXPECT_EQ (rig->requests.back().device, "Line Out");
    EXPECT_EQ (parts.typeBox->getSelectedId(), 2);
    EXPECT_EQ (itemsOf (*parts.outputBox), (std::vector<std::string> { "Phones", "Line Out" }));
    EXPECT_EQ (parts.outputBox->getText(), "Line Out");
    EXPECT_EQ (itemsOf (*parts.channelsBox), (std::vector<std::string> { "Line 1 + 2" }));
}

// A change made elsewhere (a new setup on the device manager, a device unplugged or plugged in)
// reaches an open panel; a closed panel no longer listens.
TEST_F (SelectorTest, AChangeElsewhereRefreshesTheOpenPanel)
{
    start ({ mainType() });
    auto& panel = open();
    const auto parts = partsOf (panel);

    auto setup = manager->getAudioDeviceSetup();
    setup.outputDeviceName = "Five";
    ASSERT_EQ (manager->setAudioDeviceSetup (setup, true), "");
    messagepump::runPendingMessages();
    EXPECT_EQ (parts.outputBox->getText(), "Five");
    EXPECT_EQ (itemsOf (*parts.channelsBox), (std::vector<std::string> { "Output 1 + 2", "Output 3 + 4", "Output 5" }));

    rig->changeDevices ([] (std::vector<fakeaudio::TypeSpec>& types) {
        auto& devices = types[0].devices;
        devices.erase (std::remove_if (devices.begin(), devices.end(), [] (auto& d) { return d.name == "Five"; }), devices.end());
        devices.push_back (deviceOf ("Phones", { "Phones L", "Phones R" }));
    });
    messagepump::runPendingMessages();
    ASSERT_NE (manager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager->getCurrentAudioDevice()->getName(), "Desk");
    EXPECT_EQ (itemsOf (*parts.outputBox), (std::vector<std::string> { "Desk", "Quad", "Wide", "Odd", "Mute", "Busy", "Phones" }));
    EXPECT_EQ (parts.outputBox->getText(), "Desk");
    EXPECT_EQ (itemsOf (*parts.channelsBox), (std::vector<std::string> { "Speakers 1 + 2" }));

    dialog.dismiss();
    manager->sendChangeMessage();
    messagepump::runPendingMessages();
    EXPECT_FALSE (dialog.isVisible());
}

// The panel as the user sees it in the dialog: the labels' text right-aligned before the boxes,
// the boxes in the look's colours, the error under them in two lines; the pictures are kept in the
// gallery.
TEST_F (SelectorTest, PaintsItsRowsInsideTheDialog)
{
    rig->refuse = [] (const fakeaudio::OpenRequest& request) {
        return request.device == "Busy" ? juce::String ("The device is in use by another program.") : juce::String();
    };
    fakeaudio::TypeSpec other;
    other.name = "Other";
    other.devices = { deviceOf ("Phones", { "Left", "Right" }) };
    start ({ mainType(), other });
    auto& panel = open();
    const auto parts = partsOf (panel);
    choose (*parts.outputBox, idOf (*parts.outputBox, "Quad"));
    choose (*parts.channelsBox, 2);

    const auto plain = probe::snapshot (host);
    gallery::keep (plain, "output-selector");
    const auto at = [&] (juce::Component& c) { return host.getLocalArea (&c, c.getLocalBounds()); };

    // Inside the dialog's box, left of the right-aligned labels: only the box's fill.
    const auto typeLabel = at (*parts.typeLabel);
    EXPECT_EQ (plain.getPixelAt (typeLabel.getX() + 2, typeLabel.getCentreY()), dorvel::raisedColour);
    // Each label's text is light ink at its right end.
    for (auto* label : { parts.typeLabel, parts.outputLabel, parts.channelsLabel })
    {
        const auto area = at (*label);
        int brightest = 0;
        for (int x = area.getRight() - 40; x < area.getRight(); ++x)
            for (int y = area.getY(); y < area.getBottom(); ++y)
                brightest = std::max (brightest, probe::brightness (plain.getPixelAt (x, y)));
        EXPECT_GT (brightest, 200) << label->getText();
    }
    // The boxes are filled in the look's box colour, with the chosen pair's name in them.
    const auto channels = at (*parts.channelsBox);
    const auto boxFill = parts.channelsBox->findColour (juce::ComboBox::backgroundColourId);
    EXPECT_EQ (plain.getPixelAt (channels.getRight() - 50, channels.getY() + 3), boxFill);
    EXPECT_EQ (parts.channelsBox->getText(), "Speakers 3 + 4");

    choose (*parts.outputBox, idOf (*parts.outputBox, "Busy"));
    const auto refused = probe::snapshot (host);
    gallery::keep (refused, "output-selector-error");
    const auto error = at (*parts.errorLabel);
    int inked = 0;
    for (int y = error.getY(); y < error.getBottom(); ++y)
        for (int x = error.getX(); x < error.getRight(); ++x)
            inked += probe::brightness (refused.getPixelAt (x, y)) > 160 ? 1 : 0;
    EXPECT_GT (inked, 100);
    // The dialog's box grew with the panel: its fill reaches below the error.
    EXPECT_EQ (refused.getPixelAt (error.getX() - 20, error.getBottom() + 4), dorvel::raisedColour);
}
