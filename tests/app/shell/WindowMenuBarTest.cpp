/*
 * Checks the window menu bar by painting it into images and by measuring its child components. The
 * fixture builds a header, a menu and a bar over both, then records the item rectangles, which the
 * tests use to aim the mouse and to choose pixels. One test takes the bar through resting, hovered
 * and opened states, pumping messages after each mouse step so that the snapshot shows the new
 * state. The other compares item names and widths before, during and after a change of language.
 */
#include "dorvel/app/shell/WindowMenuBar.h"

#include "appkit/ProductHeader.h"
#include "dorvel/view/Theme.h"

#include "Gallery.h"
#include "InLanguage.h"
#include "MessagePump.h"
#include "tests/appkit/ChromeFixtures.h"
#include "tests/widgets/WidgetProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace tamblet;
using namespace tamblet::dorvel;
using shellcheck::InLanguage;
using vantrel::appkit::chrome::ChromeTheme;
using vantrel::appkit::chrome::HeaderShape;
using vantrel::appkit::chrome::ProductHeader;

namespace
{
/** The chrome as the application content fills it. */
ChromeTheme contentTheme()
{
    ChromeTheme theme;
    theme.background = raisedColour;
    theme.line = borderColour;
    theme.accent = accentColour;
    theme.attention = juce::Colour (0xffff8a3d);
    theme.text = juce::Colours::white;
    // Blue is the strongest channel here, 0xb8; the painting test uses it as the ceiling for the
    // text of an item neither hovered nor open.
    theme.dimText = juce::Colour (0xffa8a8b8);
    theme.brightText = juce::Colours::white;
    return theme;
}

AppMenu::Options barOptions()
{
    AppMenu::Options options;
    options.title = "Pellory Brimvale";
    options.productName = "Brimvale";
    options.productPage = "https://pellory.example/brimvale";
    return options;
}

// Compares red, green and blue separately and ignores alpha. The channels are promoted to int
// before the subtraction, so a darker pixel gives a negative difference, not a wrapped one.
bool near (juce::Colour seen, juce::Colour expected, int tolerance = 2)
{
    return std::abs (seen.getRed() - expected.getRed()) <= tolerance
           && std::abs (seen.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (seen.getBlue() - expected.getBlue()) <= tolerance;
}

/** The brightest channel seen in the item's area: its text colour's. */
int brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Works only while the text is lighter than the plate behind it. An empty area gives 0.
    int brightest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = std::max (brightest, probe::brightness (image.getPixelAt (x, y)));
    return brightest;
}

/** The popup menu window on the desktop, or null. */
juce::Component* popupWindow (const juce::Component& bar)
{
    auto& desktop = juce::Desktop::getInstance();
    // The bar may itself be a desktop window, so it is skipped; the first other showing component
    // is taken as the popup.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* shown = desktop.getComponent (i); shown != &bar && shown->isShowing())
            return shown;
    return nullptr;
}

/** A bar of 360 × 24 px under a desktop header, with its three items laid out. */
struct WindowMenuBarTest : ::testing::Test
{
    void SetUp() override
    {
        // The size must be set before the bounds are read. The tests' fixed spots, such as x 340
        // and row 23, depend on it too.
        bar.setSize (360, 24);
        for (int i = 0; i < bar.getNumChildComponents(); ++i)
            items.push_back (bar.getChildComponent (i)->getBounds());
    }

    // Declaration order matters: the bar is built from the menu and the header, so both come first
    // and are destroyed after it.
    ProductHeader header { chromefixtures::brimvaleCard(), nullptr, contentTheme(), HeaderShape {}, 1 };
    AppMenu menu { barOptions() };
    WindowMenuBar bar { menu, header };
    std::vector<juce::Rectangle<int>> items;
};
} // namespace

TEST_F (WindowMenuBarTest, PaintsTheBackgroundTheLineAndTheItemsPlates)
{
    ASSERT_EQ (items.size(), 3u);
    chromefixtures::WindowMouse mouse (bar);
    // A faint tint: alpha 0x18 is 24 of 255, about 9 percent white over the background.
    const juce::Colour hovered = backgroundColour.overlaidWith (juce::Colour (0x18ffffff));
    const juce::Colour open = backgroundColour.overlaidWith (accentColour.withAlpha (0.35f));
    // A point inside an item's plate, clear of its text and its rounded corners.
    const auto plateSpot = [this] (int item, int y) { return juce::Point<int> (items[(std::size_t) item].getX() + 4, y); };

    // Parks the mouse to the right of the items, so none is hovered in the resting image.
    mouse.moveTo ({ 350.0f, 12.0f });
    messagepump::runPendingMessages();
    const juce::Image resting = probe::snapshot (bar);
    EXPECT_TRUE (near (resting.getPixelAt (340, 11), backgroundColour));
    // Row 23 is the last of the 24 rows, where the line runs across the full width.
    for (const int x : { 0, 20, 180, 359 })
        EXPECT_TRUE (near (resting.getPixelAt (x, 23), raisedColour)) << x;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (near (resting.getPixelAt (plateSpot (i, 12).x, 12), backgroundColour)) << i;
        // At most 0xb8 plus a tolerance of 2 means dim text; the lower bound of 0x90 proves that
        // text was drawn at all.
        EXPECT_LE (brightestIn (resting, items[(std::size_t) i]), 0xb8 + 2) << i;
        EXPECT_GE (brightestIn (resting, items[(std::size_t) i]), 0x90) << i;
    }

    mouse.moveTo (items[1].getCentre().toFloat());
    messagepump::runPendingMessages();
    const juce::Image hover = probe::snapshot (bar);
    EXPECT_TRUE (near (hover.getPixelAt (plateSpot (1, 12).x, 12), hovered, 1));
    // Rows 3 and 20 lie inside the plate, rows 1 and 21 outside it, which pins its height to
    // within a pixel or so at either end.
    EXPECT_TRUE (near (hover.getPixelAt (plateSpot (1, 3).x, 3), hovered, 1));
    EXPECT_TRUE (near (hover.getPixelAt (plateSpot (1, 20).x, 20), hovered, 1));
    EXPECT_TRUE (near (hover.getPixelAt (plateSpot (1, 1).x, 1), backgroundColour, 1));
    EXPECT_TRUE (near (hover.getPixelAt (plateSpot (1, 21).x, 21), backgroundColour, 1));
    EXPECT_TRUE (near (hover.getPixelAt (plateSpot (0, 12).x, 12), backgroundColour));
    EXPECT_GE (brightestIn (hover, items[1]), 0xf0);
    EXPECT_LE (brightestIn (hover, items[0]), 0xb8 + 2);

    // The button stays down while the snapshot is taken, so the image shows the item with its menu
    // open.
    mouse.press (items[0].getCentre().toFloat());
    messagepump::runPendingMessages();
    const juce::Image opened = probe::snapshot (bar);
    EXPECT_TRUE (near (opened.getPixelAt (plateSpot (0, 12).x, 12), open));
    EXPECT_TRUE (near (opened.getPixelAt (items[0].getRight() - 4, 12), open));
    EXPECT_TRUE (near (opened.getPixelAt (items[1].getX() + 4, 12), backgroundColour));
    EXPECT_TRUE (near (opened.getPixelAt (340, 11), backgroundColour));
    EXPECT_TRUE (near (opened.getPixelAt (20, 23), raisedColour));
    EXPECT_GE (brightestIn (opened, items[0]), 0xf0);

    // The File menu opened in the header's menu look.
    juce::Component* popup = popupWindow (bar);
    ASSERT_NE (popup, nullptr);
    // Compares addresses: the popup must use the header's own look object, not merely a similar
    // one.
    EXPECT_EQ (&popup->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&header.menuLook()));

    juce::PopupMenu::dismissAllActiveMenus();
    messagepump::runPendingMessages();
    mouse.release (items[0].getCentre().toFloat());
    messagepump::runPendingMessages();

    // Three images of 24 rows with two gaps of 4 make 80 rows, hence the offsets 0, 28 and 56.
    juce::Image strip (juce::Image::ARGB, 360, 3 * 24 + 8, true);
    {
        // The inner scope ends the drawing context before the image is handed on.
        juce::Graphics g (strip);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (resting, 0, 0);
        g.drawImageAt (hover, 0, 28);
        g.drawImageAt (opened, 0, 56);
    }
    gallery::keep (strip, "window-menu-bar");
}

TEST_F (WindowMenuBarTest, ItemsTakeTheirNamesInTheChromeFontAndFollowTheLanguage)
{
    const juce::Font font = header.menuLook().chromeMenuFont (13.0f);
    ASSERT_NE (header.theme().typeface, nullptr);
    EXPECT_EQ (font.getTypefaceName(), header.theme().typeface->getName());
    EXPECT_NE (dynamic_cast<WindowMenuBar::Look*> (&bar.getLookAndFeel()), nullptr);

    // The items are as wide as the names they show.
    const auto namesAndWidths = [this] (const juce::StringArray& names) {
        EXPECT_EQ (menu.getMenuBarNames(), names);
        ASSERT_EQ (bar.getNumChildComponents(), names.size());
        int x = 0;
        for (int i = 0; i < names.size(); ++i)
        {
            const juce::Component* item = bar.getChildComponent (i);
            EXPECT_EQ (item->getX(), x);
            // Text width rounded to whole pixels, plus 20: a name 31.4 px wide gives an item of 51
            // px. Items adjoin without gaps, starting at x 0.
            EXPECT_EQ (item->getWidth(), juce::roundToInt (header.menuLook().chromeMenuFont (13.0f).getStringWidthFloat (names[i])) + 20);
            x = item->getRight();
        }
    };
    namesAndWidths ({ "File", "View", "Help" });
    {
        const InLanguage german ("de");
        messagepump::runPendingMessages();
        namesAndWidths ({ "Datei", "Ansicht", "Hilfe" });
        // The stored bounds date from SetUp, so this compares "Ansicht" with the width of "View".
        EXPECT_GT (bar.getChildComponent (1)->getWidth(), items[1].getWidth());
    }
    // The German scope has ended; pending messages are delivered before the English names and
    // widths are expected again.
    messagepump::runPendingMessages();
    namesAndWidths ({ "File", "View", "Help" });
}
