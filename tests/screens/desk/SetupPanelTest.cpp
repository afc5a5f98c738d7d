#include "brimvale/screens/desk/SetupPanel.h"

#include "brimvale/desk/DeskWords.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/EmbeddedFonts.h"
#include "tests/support/TempUser.h"

#include "ClientsTestSupport.h"
#include "Gallery.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using Choice = SetupPanel::Choice;
using tamblet::dorvel::UsageConsent;
using tamblet::dorvel::WaveView;
using tamblet::i18n::Phrasebook;
using tamblet::mcpclients::testing::TempHome;

namespace
{
const juce::Colour separatorColour = juce::Colour (0xff25174cu).brighter (0.3f);
const juce::Colour accent { 0xff9778ffu };
const juce::Colour windowColour { 0xff090613u };

/** A menu the panel asked to show: its items and the answer it waits for. */
struct ShownMenu
{
    struct Item
    {
        int id;
        std::string text;
        bool enabled;
        bool ticked;
    };
    std::vector<Item> items;
    int minimumWidth = 0;
    juce::Component* target = nullptr;
    std::function<void (int)> answer;

    int tickedIndex() const
    {
        int found = -1;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].ticked)
            {
                EXPECT_EQ (found, -1) << "two items ticked";
                found = static_cast<int> (i);
            }
        return found;
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> all;
        for (const auto& item : items)
            all.push_back (item.text);
        return all;
    }
};

class SetupPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tamblet::dorvel::loadUiFonts();
        Phrasebook::instance().load (deskWords, deskWordsSize);
    }

    void TearDown() override { Phrasebook::instance().setLanguage (0); }

    /** A panel over a desk of the edition, 420 px wide and as high as it wants, whose menus are
        kept for the test instead of shown. */
    struct Rig
    {
        explicit Rig (Edition edition) : desk (edition), track (services), panel (desk, track, nullptr)
        {
            panel.showMenu = [this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                     std::function<void (int)> answer) {
                ShownMenu shown;
                for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                {
                    const auto& item = it.getItem();
                    shown.items.push_back ({ item.itemID, item.text.toStdString(), item.isEnabled, item.isTicked });
                }
                shown.minimumWidth = options.getMinimumWidth();
                shown.target = options.getTargetComponent();
                shown.answer = std::move (answer);
                menus.push_back (std::move (shown));
            };
            layOut();
        }

        void layOut() { panel.setSize (420, panel.preferredHeight()); }

        /** Clicks the pill and returns the menu it asked for. */
        ShownMenu& open (Choice choice)
        {
            clientstest::click (panel.pill (choice));
            EXPECT_FALSE (menus.empty());
            return menus.back();
        }

        std::string text (Choice choice) { return panel.pill (choice).getText().toStdString(); }

        std::vector<std::string> labelTexts() const
        {
            std::vector<std::string> texts;
            for (const auto& label : panel.labels())
                texts.push_back (label.text.toStdString());
            return texts;
        }

        std::vector<tamblet::StreamingService> services;
        Desk desk;
        tamblet::dorvel::TrackModel track;
        SetupPanel panel;
        std::vector<ShownMenu> menus;
    };

    /** A settings file of its own under the test run's temporary user folder. */
    static std::unique_ptr<juce::PropertiesFile> settingsFile()
    {
        static int made = 0;
        const juce::File file (juce::String ((tempuser::userFolder() / "setup").string()) + "/settings-"
                               + juce::String (++made) + ".xml");
        file.getParentDirectory().createDirectory();
        return std::make_unique<juce::PropertiesFile> (file, juce::PropertiesFile::Options());
    }

    /** The panel drawn over the window's background, as it shows. */
    static juce::Image snapshot (SetupPanel& panel, const std::string& name)
    {
        juce::Image image (juce::Image::ARGB, std::max (1, panel.getWidth()), std::max (1, panel.getHeight()), true);
        {
            juce::Graphics g (image);
            g.fillAll (windowColour);
            g.drawImageAt (panel.createComponentSnapshot (panel.getLocalBounds(), false), 0, 0);
        }
        gallery::keep (image, name);
        return image;
    }
};
} // namespace

// The rows that show and the height they want: Edition 0 has seven labelled rows and one
// separator, Edition 1 three rows more; the consent adds a separator and its 40 px row, the AI
// rows a separator and their 140 px.
TEST_F (SetupPanelTest, ThePreferredHeightCountsTheShownRows)
{
    TempHome user;
    const auto registry = clientstest::registryOver (user, std::make_shared<clientstest::FakePrograms>());
    const auto settings = settingsFile();
    UsageConsent consent (*settings);
    struct Case
    {
        Edition edition;
        bool withConsent;
        bool withRegistry;
        int height;
    };
    for (const auto& c : { Case { Edition::zero, false, false, 365 }, Case { Edition::one, false, false, 503 },
                           Case { Edition::zero, true, false, 365 + 63 }, Case { Edition::zero, false, true, 365 + 163 },
                           Case { Edition::one, true, true, 503 + 63 + 163 } })
    {
        SCOPED_TRACE (testing::Message() << static_cast<int> (c.edition) << c.withConsent << c.withRegistry);
        Rig rig (c.edition);
        if (c.withConsent)
            rig.panel.useConsent (&consent);
        if (c.withRegistry)
            rig.panel.useRegistry (registry, {});
        EXPECT_EQ (rig.panel.preferredHeight(), c.height);
        EXPECT_EQ (rig.panel.usageTick().getParentComponent() != nullptr, c.withConsent);
        EXPECT_EQ (rig.panel.aiRows() != nullptr, c.withRegistry);
        rig.panel.useConsent (nullptr);
        rig.panel.useRegistry (nullptr, {});
        EXPECT_EQ (rig.panel.preferredHeight(), c.edition == Edition::zero ? 365 : 503);
        EXPECT_EQ (rig.panel.usageTick().getParentComponent(), nullptr);
    }
}

// Edition 0 leaves the channels, GR scale and lanes pills out of the panel; the rest are laid out
// row under row: labels at 22 px, a pill 36 px high centred in its 40 px row, 6 px between rows.
TEST_F (SetupPanelTest, TheRowsAreLaidOutUnderOneAnother)
{
    Rig rig (Edition::zero);
    auto& panel = rig.panel;
    for (const auto hidden : { Choice::channels, Choice::grScale, Choice::lanes })
        EXPECT_EQ (panel.pill (hidden).getParentComponent(), nullptr);
    EXPECT_EQ (rig.labelTexts(), (std::vector<std::string> { "Language", "How the waveform is drawn", "Scale", "Colour",
                                                             "On switch", "Pre-roll", "Scroll" }));
    EXPECT_EQ (panel.viewport().getBounds(), juce::Rectangle<int> (0, 8, 414, 365 - 16));
    EXPECT_EQ (panel.content().getBounds().getWidth(), 406);
    EXPECT_EQ (panel.content().getHeight(), 365 - 16);

    // Language, wave method, scale, colour; a separator; on switch, pre-roll, scroll.
    const int tops[] = { 8, 54, 100, 146, 209, 255, 301 };
    const int labelWidths[] = { 92, 196, 196, 196, 92, 92, 92 };
    const Choice pills[] = { Choice::language, Choice::waveMethod, Choice::scale, Choice::colour, Choice::onSwitch };
    ASSERT_EQ (panel.labels().size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (panel.labels()[static_cast<std::size_t> (i)].bounds, juce::Rectangle<int> (22, tops[i], labelWidths[i], 40)) << i;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (panel.pill (pills[i]).getBounds(), juce::Rectangle<int> (22 + labelWidths[i], tops[i] + 2, 376 - labelWidths[i], 36))
            << i;
    EXPECT_EQ (panel.pill (Choice::scroll).getBounds(), juce::Rectangle<int> (114, 303, 284, 36));
    ASSERT_EQ (panel.separators().size(), 1u);
    EXPECT_EQ (panel.separators()[0], juce::Rectangle<int> (22, 196, 376, 1));
    EXPECT_EQ (panel.preRollBox(), juce::Rectangle<int> (22 + 92 + 284 - 40, 255, 40, 40));
    EXPECT_EQ (panel.preRollSlider().getBounds(), juce::Rectangle<int> (114, 261, 244, 28));

    const auto image = snapshot (panel, "setup-edition-0");
    EXPECT_GT (clientstest::pixelsNear (image, panel.separators()[0].translated (0, 8), separatorColour), 300);
    // The card's outline, the accent at 0.55, halfway down its left edge; the card's fill inside.
    EXPECT_GT (clientstest::pixelsNear (image, { 0, 150, 1, 20 }, windowColour.interpolatedWith (accent, 0.55f)), 15);
    EXPECT_EQ (image.getPixelAt (8, 160), juce::Colour (0xff110b24u));
}

// Edition 1 shows all ten rows in order, with the channels, GR scale and lanes values.
TEST_F (SetupPanelTest, EditionOneShowsItsThreeRowsMore)
{
    Rig rig (Edition::one);
    TempHome user;
    const auto settings = settingsFile();
    UsageConsent consent (*settings);
    rig.panel.useConsent (&consent);
    rig.panel.useRegistry (clientstest::registryOver (user, std::make_shared<clientstest::FakePrograms>()), {});
    rig.layOut();
    EXPECT_EQ (rig.labelTexts(), (std::vector<std::string> { "Language", "How the waveform is drawn", "Channels", "Scale",
                                                             "Colour", "GR scale", "Lanes on the original", "On switch",
                                                             "Pre-roll", "Scroll" }));
    EXPECT_EQ (rig.text (Choice::channels), "mono");
    EXPECT_EQ (rig.text (Choice::grScale), "Auto");
    EXPECT_EQ (rig.text (Choice::lanes), "Empty");
    EXPECT_EQ (rig.panel.separators().size(), 3u);
    // The usage tick and the AI rows fill the content's width under their separators.
    const int usageTop = 8 + 7 * 46 + 17 + 3 * 46 + 17;
    EXPECT_EQ (rig.panel.usageTick().getBounds(), juce::Rectangle<int> (22, usageTop, 376, 40));
    EXPECT_EQ (rig.panel.aiRows()->getBounds(), juce::Rectangle<int> (22, usageTop + 46 + 17, 376, 140));
    snapshot (rig.panel, "setup-edition-1");
}

// Each pill shows its value and opens a menu of the choices with it ticked, the pill's width at
// least; a choice goes to the model that owns the value, whose change re-texts the pill.
TEST_F (SetupPanelTest, AChoiceGoesToTheModelThatOwnsTheValue)
{
    Rig rig (Edition::one);
    struct Case
    {
        Choice choice;
        std::string shown;
        std::vector<std::string> items;
        int ticked;
        int pick;
        std::string after;
    };
    const std::string minus = "\xE2\x88\x92";
    const std::vector<Case> cases {
        { Choice::waveMethod, "envelope + RMS", { "peaks", "envelope", "peaks + RMS", "envelope + RMS" }, 3, 0, "peaks" },
        { Choice::channels, "mono", { "mono", "L / R", "M / S" }, 0, 2, "M / S" },
        { Choice::scale, "whole wave", { "whole wave", "half", "dB from " + minus + "12", "dB from " + minus + "24",
                                         "dB from " + minus + "48", "dB from " + minus + "60" }, 0, 4, "dB from " + minus + "48" },
        { Choice::colour, "by spectrum", { "by spectrum", "one colour" }, 0, 1, "one colour" },
        { Choice::grScale, "Auto", { "Auto", "6 dB", "12 dB", "18 dB" }, 0, 2, "12 dB" },
        { Choice::lanes, "Empty", { "Empty", "Last master" }, 0, 1, "Last master" },
        { Choice::onSwitch, "Follow", { "Follow", "Jump to cue" }, 0, 1, "Jump to cue" },
        { Choice::scroll, "Smooth", { "Pages", "Smooth" }, 1, 0, "Pages" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        EXPECT_EQ (rig.text (c.choice), c.shown);
        auto& menu = rig.open (c.choice);
        EXPECT_EQ (menu.texts(), c.items);
        EXPECT_EQ (menu.tickedIndex(), c.ticked);
        EXPECT_EQ (menu.target, &rig.panel.pill (c.choice));
        EXPECT_EQ (menu.minimumWidth, rig.panel.pill (c.choice).getWidth());
        for (std::size_t i = 0; i < menu.items.size(); ++i)
        {
            EXPECT_EQ (menu.items[i].id, static_cast<int> (i) + 1);
            EXPECT_TRUE (menu.items[i].enabled);
        }
        menu.answer (c.pick + 1);
        EXPECT_EQ (rig.text (c.choice), c.after);
        EXPECT_EQ (rig.open (c.choice).tickedIndex(), c.pick);
    }
    const WaveView view = rig.track.waveView();
    EXPECT_EQ (view.method, 0);
    EXPECT_EQ (view.channels, 2);
    EXPECT_EQ (view.scale, 4);
    EXPECT_EQ (view.colour, 1);
    EXPECT_EQ (rig.desk.look().grScaleDb, 12);
    EXPECT_EQ (rig.desk.look().lanesOnOriginal, LanesOnOriginal::lastMaster);
    EXPECT_EQ (rig.desk.look().onSwitch, OnSwitch::cue);
    EXPECT_EQ (rig.desk.scroll(), ScrollMode::pages);
}

// Values outside the lists show an empty pill (any colour but 0 reads "one colour", a GR scale its
// number) and open their menus with the first item ticked.
TEST_F (SetupPanelTest, AValueOutsideItsListShowsAnEmptyPillAndTicksTheFirstItem)
{
    Rig rig (Edition::one);
    WaveView odd;
    odd.method = 7;
    odd.scale = -1;
    odd.channels = 3;
    odd.colour = 5;
    rig.track.setWaveView (odd);
    rig.desk.setGrScale (9);
    EXPECT_EQ (rig.text (Choice::waveMethod), "");
    EXPECT_EQ (rig.text (Choice::scale), "");
    EXPECT_EQ (rig.text (Choice::channels), "");
    EXPECT_EQ (rig.text (Choice::colour), "one colour");
    EXPECT_EQ (rig.text (Choice::grScale), "9 dB");
    for (const auto choice : { Choice::waveMethod, Choice::scale, Choice::channels, Choice::colour, Choice::grScale })
        EXPECT_EQ (rig.open (choice).tickedIndex(), 0) << static_cast<int> (choice);
    snapshot (rig.panel, "setup-values-outside");
}

// A dismissed menu, or an answer outside the menu, changes nothing; a menu that outlives the
// panel changes nothing either.
TEST_F (SetupPanelTest, ADismissedMenuChangesNothing)
{
    auto rig = std::make_unique<Rig> (Edition::one);
    const auto view = rig->track.waveView();
    const auto look = rig->desk.look();
    for (const auto choice : { Choice::waveMethod, Choice::channels, Choice::scale, Choice::colour, Choice::grScale,
                               Choice::lanes, Choice::onSwitch, Choice::scroll, Choice::language })
    {
        rig->open (choice).answer (0);
        rig->open (choice).answer (-1);
        rig->open (choice).answer (99);
    }
    EXPECT_EQ (rig->track.waveView(), view);
    EXPECT_EQ (rig->desk.look(), look);
    EXPECT_EQ (rig->desk.scroll(), ScrollMode::smooth);
    EXPECT_EQ (Phrasebook::instance().language(), 0);

    // A menu answered after its panel went.
    std::function<void (int)> late;
    auto gone = std::make_unique<SetupPanel> (rig->desk, rig->track, nullptr);
    gone->showMenu = [&late] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> answer) {
        late = std::move (answer);
    };
    clientstest::click (gone->pill (Choice::language));
    gone.reset();
    ASSERT_TRUE (late);
    late (2);
    EXPECT_EQ (Phrasebook::instance().language(), 0);
}

// Without a stand-in the pill's click opens a real menu on the desktop; dismissing it changes
// nothing.
TEST_F (SetupPanelTest, ARealMenuOpensAndItsDismissalChangesNothing)
{
    Desk desk (Edition::zero);
    std::vector<tamblet::StreamingService> services;
    tamblet::dorvel::TrackModel track (services);
    SetupPanel panel (desk, track, nullptr);
    panel.setSize (420, panel.preferredHeight());
    panel.addToDesktop (0);
    panel.setVisible (true);
    const auto view = track.waveView();
    clientstest::click (panel.pill (Choice::waveMethod));
    messagepump::runPendingMessages();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    messagepump::runPendingMessages();
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (track.waveView(), view);
    panel.removeFromDesktop();
}

// A language change re-texts the labels, pills and tooltips at once and lays the rows out again
// with the same label widths; the language pill's menu lists the twelve names, the current one
// ticked.
TEST_F (SetupPanelTest, ALanguageChangeReTextsThePanel)
{
    Rig rig (Edition::zero);
    auto& menu = rig.open (Choice::language);
    ASSERT_EQ (menu.items.size(), 12u);
    EXPECT_EQ (menu.items[0].text, "English");
    EXPECT_EQ (menu.items[1].text, "Deutsch");
    EXPECT_EQ (menu.items[11].text, "T\xc3\xbc" "rk\xc3\xa7" "e");
    EXPECT_EQ (menu.tickedIndex(), 0);
    const auto widths = [&rig] {
        std::vector<int> all;
        for (const auto& label : rig.panel.labels())
            all.push_back (label.bounds.getWidth());
        return all;
    };
    const auto before = widths();
    EXPECT_EQ (rig.panel.pill (Choice::scroll).getTooltip(), Phrasebook::instance().wordsIn (0, "scrollTip"));

    menu.answer (2);
    EXPECT_EQ (Phrasebook::instance().language(), 1);
    EXPECT_EQ (rig.text (Choice::language), "Deutsch");
    EXPECT_EQ (rig.panel.labels().front().text, Phrasebook::instance().wordsIn (1, "rowLanguage"));
    EXPECT_EQ (rig.panel.labels().back().text, Phrasebook::instance().wordsIn (1, "rowScroll"));
    EXPECT_EQ (rig.panel.pill (Choice::scroll).getText(), Phrasebook::instance().wordsIn (1, "scrollSmooth"));
    EXPECT_EQ (rig.panel.pill (Choice::scroll).getTooltip(), Phrasebook::instance().wordsIn (1, "scrollTip"));
    EXPECT_EQ (rig.panel.preRollSlider().getTooltip(), Phrasebook::instance().wordsIn (1, "preRollTip"));
    EXPECT_EQ (rig.panel.usageTick().text, Phrasebook::instance().wordsIn (1, "rowUsageData"));
    EXPECT_NE (rig.panel.labels().front().text, "Language");
    EXPECT_EQ (widths(), before);
    EXPECT_EQ (rig.open (Choice::language).tickedIndex(), 1);
    snapshot (rig.panel, "setup-german");
}

// Narrower than 44 px every row's content width is 0: labels and controls get no width, and
// drawing still works.
TEST_F (SetupPanelTest, UnderFortyFourPixelsRowsAreZeroWide)
{
    Rig rig (Edition::one);
    for (const int width : { 43, 10, 0 })
    {
        rig.panel.setSize (width, rig.panel.preferredHeight());
        for (const auto& label : rig.panel.labels())
            EXPECT_EQ (label.bounds.getWidth(), 0) << width;
        for (const auto choice : { Choice::language, Choice::waveMethod, Choice::scroll, Choice::lanes })
            EXPECT_EQ (rig.panel.pill (choice).getWidth(), 0) << width;
        EXPECT_EQ (rig.panel.preRollSlider().getWidth(), 0);
        EXPECT_EQ (rig.panel.preRollBox().getWidth(), 0);
        EXPECT_GE (rig.panel.content().getWidth(), 0);
        if (width > 0)
            snapshot (rig.panel, "setup-narrow-" + std::to_string (width));
    }
    rig.panel.setSize (420, 30);
    EXPECT_EQ (rig.panel.viewport().getHeight(), 14);
    rig.panel.setSize (420, 3);
    EXPECT_EQ (rig.panel.viewport().getHeight(), 0);
}

// The slider sets the desk's pre-roll, rounded, on every change; the desk's own change moves the
// slider without writing back, and the value box reads the seconds.
TEST_F (SetupPanelTest, ThePreRollSliderSetsTheDesk)
{
    Rig rig (Edition::zero);
    auto& slider = rig.panel.preRollSlider();
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 15.0);
    slider.setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.desk.look().preRollSeconds, 7);
    rig.desk.setPreRoll (12);
    EXPECT_EQ (slider.getValue(), 12.0);
    EXPECT_EQ (rig.desk.look().preRollSeconds, 12);
    const auto image = snapshot (rig.panel, "setup-pre-roll");
    EXPECT_GT (clientstest::pixelsNear (image, rig.panel.preRollBox().translated (0, 8), juce::Colour (0xffe7edf5u)), 20);
}

// The usage tick shows the consent's answer, writes a click into it, and follows its changes.
TEST_F (SetupPanelTest, TheUsageTickFollowsTheConsent)
{
    Rig rig (Edition::zero);
    const auto settings = settingsFile();
    settings->setValue ("usageData", "yes");
    UsageConsent consent (*settings);
    rig.panel.useConsent (&consent);
    rig.layOut();
    auto& tick = rig.panel.usageTick();
    EXPECT_TRUE (tick.isOn());
    EXPECT_EQ (tick.text, "Send anonymous usage data");
    EXPECT_EQ (tick.getTooltip(), Phrasebook::instance().words ("usageDataTip"));
    clientstest::click (tick);
    EXPECT_EQ (consent.state(), UsageConsent::State::no);
    EXPECT_EQ (settings->getValue ("usageData"), "no");
    consent.set (true);
    EXPECT_TRUE (tick.isOn());
    snapshot (rig.panel, "setup-with-consent");

    // A consent let go is left: its changes no longer reach the tick.
    rig.panel.useConsent (nullptr);
    consent.set (false);
    EXPECT_TRUE (tick.isOn());
}

// Showing the panel scrolls it back to the top and reads the clients again.
TEST_F (SetupPanelTest, ShowingScrollsUpAndRereadsTheClients)
{
    TempHome user;
    Rig rig (Edition::zero);
    rig.panel.useRegistry (clientstest::registryOver (user, std::make_shared<clientstest::FakePrograms>()), {});
    rig.panel.setSize (420, 200);
    rig.panel.setVisible (false);
    rig.panel.viewport().setViewPosition (0, 150);
    ASSERT_EQ (rig.panel.viewport().getViewPositionY(), 150);
    auto& cursor = rig.panel.aiRows()->tick (tamblet::mcpclients::ClientId::Cursor);
    ASSERT_FALSE (cursor.isEnabled());

    std::filesystem::create_directories (user.home / ".cursor");
    rig.panel.setVisible (true);
    EXPECT_EQ (rig.panel.viewport().getViewPositionY(), 0);
    EXPECT_TRUE (cursor.isEnabled());
    EXPECT_EQ (rig.panel.aiRows()->getBounds().getHeight(), 140);
    rig.panel.setSize (420, rig.panel.preferredHeight());
    snapshot (rig.panel, "setup-with-clients");
}
