#include "AboutFixture.h"
#include "tests/widgets/WidgetProbe.h"

#include "appkit/KitWords.h"

#include <gtest/gtest.h>

#include <vector>

using namespace aboutfixture;

// A "{name}" of a given pair takes its value; any other brace text stays, and a value that looks
// like a placeholder is not filled again.
TEST (VersionBadge, FillsPlaceholdersByName)
{
    struct FillCase
    {
        const char* text;
        std::vector<Placeholder> pairs;
        const char* filled;
    };
    const std::vector<FillCase> cases {
        { "{a}{b}{c", { { "a", "1" }, { "b", "2" } }, "12{c" },
        { "{version}", { { "version", "{product}" }, { "product", "Brimvale" } }, "{product}" },
        { "{x} and {a}", { { "a", "1" } }, "{x} and 1" },
        { "{{a}}", { { "a", "1" } }, "{1}" },
        { "{A}", { { "a", "1" } }, "{A}" },
        { "{}", { { "", "empty" } }, "empty" },
        { "", { { "a", "1" } }, "" },
        { "v{version}, download", { { "version", "1.2.0" } }, "v1.2.0, download" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fillPlaceholders (c.text, c.pairs), c.filled) << c.text;
    EXPECT_EQ (fillPlaceholders (juce::String::fromUTF8 ("\xc3\xa9{a}\xe2\x80\x99"), { { "a", "1" } }),
               juce::String::fromUTF8 ("\xc3\xa9" "1\xe2\x80\x99"));
}

// A version is shown with a lower-case "v" before its digits; a text that starts with neither a
// digit nor a "v" is shown as it is.
TEST (VersionBadge, ShowsVersionsWithALowerCaseV)
{
    const std::vector<std::pair<const char*, const char*>> cases {
        { "V2.1.0", "v2.1.0" }, { "v2.1.0", "v2.1.0" }, { "dev", "dev" }, { " 1.0.0 ", "v1.0.0" },
        { "", "" },             { "   ", "" },          { "1", "v1" },    { "-1.0.0", "-1.0.0" },
    };
    for (const auto& [given, shown] : cases)
        EXPECT_EQ (displayVersion (given), shown) << given;
}

// The tooltip names the product (the card's name, its apostrophes typographic, unless the
// configuration names it), the checker's version as shown and the format word.
TEST (VersionBadge, TooltipNamesTheProductItsVersionAndFormat)
{
    Rig rig;
    EXPECT_EQ (rig.badge->getTooltip(), "Brimvale v1.0.0 (Standalone). Click for updates");
    EXPECT_EQ (rig.badge->config().productName, "Brimvale");
    EXPECT_EQ (rig.badge->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    auto card = chromefixtures::brimvaleCard();
    card.productName = "Brim'vale";
    auto config = desktopConfig();
    config.productCard = card;
    RigOptions options;
    options.version = "V2.0.0";
    Rig apostrophe (options, config);
    EXPECT_EQ (apostrophe.badge->getTooltip(), juce::String::fromUTF8 ("Brim\xe2\x80\x99vale v2.0.0 (Standalone). Click for updates"));

    config.productName = "Own Name";
    Rig named (RigOptions(), config);
    EXPECT_EQ (named.badge->getTooltip(), "Own Name v1.0.0 (Standalone). Click for updates");
}

// The tooltip promises the about panel at a click: a click on the badge opens it over the
// badge's window; a drag does not.
TEST (VersionBadge, AClickOpensTheAboutPanelOverItsWindow)
{
    juce::Component window;
    window.setSize (1000, 700);
    Rig rig;
    window.addAndMakeVisible (*rig.badge);
    rig.badge->setBounds (10, 10, 80, 20);
    rig.badge->mouseUp (probe::mouseAt (*rig.badge, { 5.0f, 5.0f }, true));
    EXPECT_EQ (rig.badge->overlay(), nullptr);
    rig.badge->mouseUp (probe::mouseAt (*rig.badge, { 5.0f, 5.0f }));
    ASSERT_NE (rig.badge->overlay(), nullptr);
    EXPECT_EQ (rig.badge->overlay()->getParentComponent(), &window);
    EXPECT_EQ (rig.badge->overlay()->getBounds(), window.getLocalBounds());
}

// The defaults of a plain member of the family: the GitHub privacy texts (the long one the kit
// words' own), the donation row's words and page, the core row's label and the colours.
TEST (VersionBadge, ConfigStartsFromTheFamilysDefaults)
{
    const VersionBadge::Config config;
    EXPECT_EQ (config.privacyShort, "Asks GitHub for the latest release. Nothing is sent to us.");
    EXPECT_EQ (config.privacyLong, juce::String (githubPrivacyText));
    EXPECT_EQ (config.donationPrompt, "Like the app?");
    EXPECT_EQ (config.donationLabel, "Dorble");
    EXPECT_TRUE (config.donationUrl.startsWith ("https://"));
    EXPECT_EQ (config.coreLabel, "core ");
    EXPECT_FALSE (config.productCard.has_value());
    EXPECT_FALSE (config.usageRow.has_value());
    EXPECT_FALSE (config.productHoverColour.has_value());
    EXPECT_EQ (config.makerColour, juce::Colour (0xffac93ff));
    EXPECT_EQ (config.outlineColour, juce::Colour (0xff7c4dff));
    EXPECT_EQ (config.accentColour, juce::Colour (0xff9778ff));
    EXPECT_EQ (config.highlightColour, juce::Colour (0xffff8822));
    EXPECT_EQ (config.textColour, juce::Colour (0xffd8d8d8));
    EXPECT_EQ (config.backgroundColour, juce::Colour (0xff111119));
}

// The overlay covers the whole parent and keeps the panel centred in it, also after the parent
// changed its size; the panel shows its close button there. Opening again replaces the overlay.
TEST (VersionBadge, TheOverlayCoversTheParentAndCentresThePanel)
{
    Rig rig;
    juce::Component parent;
    parent.setSize (1200, 800);
    rig.badge->showAbout (parent);
    auto* overlay = rig.badge->overlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), &parent);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getBounds(), parent.getLocalBounds());
    auto& panel = overlay->panel();
    EXPECT_TRUE (panel.closeButton().isVisible());
    EXPECT_EQ (panel.getPosition(), juce::Point<int> ((1200 - panel.getWidth()) / 2, (800 - panel.getHeight()) / 2));

    parent.setSize (901, 651);
    EXPECT_EQ (overlay->getBounds(), parent.getLocalBounds());
    EXPECT_EQ (panel.getPosition(), juce::Point<int> ((901 - panel.getWidth()) / 2, (651 - panel.getHeight()) / 2));

    rig.badge->showAbout (parent);
    EXPECT_NE (rig.badge->overlay(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 1);

    rig.badge->closeAbout();
    EXPECT_EQ (rig.badge->overlay(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    rig.badge->closeAbout();
}

// Escape, a press on the dimmed area and the close button each close the overlay, on the next
// turn of the message loop rather than inside their own handler.
TEST (VersionBadge, EscapeAPressBesideThePanelOrCloseClosesOnTheNextTurn)
{
    const std::vector<std::pair<const char*, std::function<void (VersionBadge::AboutOverlay&)>>> closings {
        { "escape", [] (VersionBadge::AboutOverlay& o) { EXPECT_TRUE (o.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "dimmed area", [] (VersionBadge::AboutOverlay& o) { o.mouseDown (pressAt (o, { 3.0f, 3.0f })); } },
        { "close button", [] (VersionBadge::AboutOverlay& o) { o.panel().closeButton().onClick(); } },
    };
    for (const auto& [name, closeBy] : closings)
    {
        Rig rig;
        juce::Component parent;
        parent.setSize (1000, 700);
        rig.badge->showAbout (parent);
        closeBy (*rig.badge->overlay());
        EXPECT_NE (rig.badge->overlay(), nullptr) << name;
        messagepump::runPendingMessages();
        EXPECT_EQ (rig.badge->overlay(), nullptr) << name;
        EXPECT_EQ (parent.getNumChildComponents(), 0) << name;
    }
}

// Escape with a modifier is taken but does not close; every other key is left to the parent.
TEST (VersionBadge, TheOverlayTakesEscapeOnly)
{
    Rig rig;
    juce::Component parent;
    parent.setSize (1000, 700);
    rig.badge->showAbout (parent);
    auto& overlay = *rig.badge->overlay();
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    messagepump::runPendingMessages();
    EXPECT_NE (rig.badge->overlay(), nullptr);

    overlay.close = nullptr;
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

// A close posted before the badge went away finds nothing to do; deleting the badge took its
// overlay out of the parent.
TEST (VersionBadge, APostedCloseOutlivedByNoBadgeDoesNothing)
{
    Rig rig;
    juce::Component parent;
    parent.setSize (1000, 700);
    rig.badge->showAbout (parent);
    EXPECT_TRUE (rig.badge->overlay()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    rig.badge.reset();
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    messagepump::runPendingMessages();
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

// The overlay outlives its parent without reaching for it.
TEST (VersionBadge, TheOverlayLetsGoOfADeletedParent)
{
    Rig rig;
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (800, 600);
    rig.badge->showAbout (*parent);
    parent.reset();
    ASSERT_NE (rig.badge->overlay(), nullptr);
    rig.badge->closeAbout();
    EXPECT_EQ (rig.badge->overlay(), nullptr);
}
