#include "ChromeFixtures.h"
#include "Gallery.h"
#include "tests/widgets/WidgetProbe.h"

#include "appkit/KitTypeface.h"
#include "appkit/ProductHeader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace vantrel::appkit::chrome;

namespace
{
const HeaderShape desktopShape { 30.0f, 50.0f, false };
const HeaderShape tallShape { 59.0f, 60.0f, false };
const HeaderShape roundShape { 30.0f, 50.0f, true };

/** A header of the desktop program's card and colours. */
std::unique_ptr<ProductHeader> makeHeader (const HeaderShape& shape, int compareSlots = 1)
{
    return std::make_unique<ProductHeader> (chromefixtures::brimvaleCard(), nullptr, chromefixtures::desktopTheme(), shape,
                                            compareSlots);
}

/** Components to put into the slots. */
struct Slotted
{
    juce::Component left, stamp, share, full, output;

    /** The desktop program's right slots: the stamp (80 px) and three 30 px buttons. */
    void fillRight (ProductHeader& header)
    {
        header.setSlot (0, &stamp, 80);
        header.setSlot (1, &share, 30);
        header.setSlot (2, &full, 30);
        header.setSlot (3, &output, 30);
    }
};

juce::Rectangle<int> box (int x, int y, int w, int h) { return { x, y, w, h }; }
} // namespace

// A theme without a typeface is completed with the kit's own (Jura, the compiled-in file) and a
// tracking of 0.06, which every part, the menus' font among them, then has.
TEST (ProductHeader, ATypefacelessThemeTakesTheKitsTypeface)
{
    const auto header = makeHeader (desktopShape);
    ASSERT_NE (kitTypeface(), nullptr);
    EXPECT_EQ (kitTypeface()->getName(), "Jura");
    EXPECT_EQ (header->theme().typeface, kitTypeface());
    EXPECT_FLOAT_EQ (header->theme().tracking, 0.06f);
    const juce::Font menuFont = header->menuLook().chromeMenuFont (13.0f);
    EXPECT_EQ (menuFont.getTypefaceName(), "Jura");
    EXPECT_FLOAT_EQ (menuFont.getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (menuFont.getExtraKerningFactor(), 0.06f);

    // A theme that brings its own typeface keeps it, and its tracking.
    auto theme = chromefixtures::desktopTheme();
    theme.typeface = juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, 0).getTypefacePtr();
    ASSERT_NE (theme.typeface, nullptr);
    const ProductHeader own (chromefixtures::brimvaleCard(), nullptr, theme, desktopShape, 1);
    EXPECT_EQ (own.theme().typeface, theme.typeface);
    EXPECT_FLOAT_EQ (own.theme().tracking, 0.0f);
}

// The header's layout over widths, slots and shapes. The plate is the brand mark's width at the
// plate's height + 52 (+ 94 with a rounded left end); the right slots pack from 8 px before the
// right edge with 6 px between them, each 2 px in on both sides and 4 px down, one row minus 8
// high; the two cells sit as one group, 40 px apart at most, centred between the plate and the
// slots. Every expectation is worked out by hand from the plate width b.
TEST (ProductHeader, LaysOutOverWidthsSlotsAndShapes)
{
    struct LayoutCase
    {
        const char* name;
        HeaderShape shape;
        int width;
        bool leftSlot;
        bool hideFull;
        int wantedLabel;
        int compareSlots;
        std::function<juce::Rectangle<int> (int b)> compare, preset;
        std::vector<juce::Rectangle<int>> right; // stamp, share, full, output; empty = hidden
        int granted;
    };
    const std::vector<LayoutCase> cases {
        // Right slots end at 1432; the cells' group (82 + 40 + 96 = 218) centred in b .. 1238.
        { "desktop 1440", desktopShape, 1440, false, false, 0, 1,
          [] (int b) { return box (b + (1020 - b) / 2, 0, 82, 30); },
          [] (int b) { return box (b + (1020 - b) / 2 + 122, 0, 96, 30); },
          { box (1246, 4, 76, 22), box (1332, 4, 26, 22), box (1368, 4, 26, 22), box (1404, 4, 26, 22) }, 48 },
        // The taller shape: the same across, one 59 px row.
        { "tall 1440", tallShape, 1440, false, false, 0, 1,
          [] (int b) { return box (b + (1020 - b) / 2, 0, 82, 59); },
          [] (int b) { return box (b + (1020 - b) / 2 + 122, 0, 96, 59); },
          { box (1246, 4, 76, 51), box (1332, 4, 26, 51), box (1368, 4, 26, 51), box (1404, 4, 26, 51) }, 48 },
        { "rounded left 1440", roundShape, 1440, false, false, 0, 1,
          [] (int b) { return box (b + (1020 - b) / 2, 0, 82, 30); },
          [] (int b) { return box (b + (1020 - b) / 2 + 122, 0, 96, 30); },
          { box (1246, 4, 76, 22), box (1332, 4, 26, 22), box (1368, 4, 26, 22), box (1404, 4, 26, 22) }, 48 },
        // A hidden full-screen button frees its 30 px and its 6 px gap: the slots on its left move
        // right by 36 and the group's room ends at 1274.
        { "hidden slot", desktopShape, 1440, false, true, 0, 1,
          [] (int b) { return box (b + (1056 - b) / 2, 0, 82, 30); },
          [] (int b) { return box (b + (1056 - b) / 2 + 122, 0, 96, 30); },
          { box (1282, 4, 76, 22), box (1368, 4, 26, 22), {}, box (1404, 4, 26, 22) }, 48 },
        // A 60 px left slot 2 px after the plate; the group keeps 14 px from it.
        { "left slot", desktopShape, 1440, true, false, 0, 1,
          [] (int b) { return box (b + 62 + (958 - b) / 2, 0, 82, 30); },
          [] (int b) { return box (b + 62 + (958 - b) / 2 + 122, 0, 96, 30); },
          { box (1246, 4, 76, 22), box (1332, 4, 26, 22), box (1368, 4, 26, 22), box (1404, 4, 26, 22) }, 48 },
        // A wanted label of 300 px fits: the preset cell is 348 wide.
        { "wide label", desktopShape, 1440, false, false, 300, 1,
          [] (int b) { return box (b + (768 - b) / 2, 0, 82, 30); },
          [] (int b) { return box (b + (768 - b) / 2 + 122, 0, 348, 30); },
          { box (1246, 4, 76, 22), box (1332, 4, 26, 22), box (1368, 4, 26, 22), box (1404, 4, 26, 22) }, 300 },
        // Three registers: a compare cell of 3 × 26 + 56.
        { "three registers", desktopShape, 1440, false, false, 0, 3,
          [] (int b) { return box (b + (968 - b) / 2, 0, 134, 30); },
          [] (int b) { return box (b + (968 - b) / 2 + 174, 0, 96, 30); },
          { box (1246, 4, 76, 22), box (1332, 4, 26, 22), box (1368, 4, 26, 22), box (1404, 4, 26, 22) }, 48 },
        // 500 px: no room for a label (146 - b < 48), so the preset cell keeps 48 + 48 px and
        // the row shifts left by the missing 48 - (146 - b): the plate's right end comes to 98,
        // the cells 14 px apart end 8 px before the stamp's slot at 298.
        { "no room", desktopShape, 500, false, false, 0, 1,
          [] (int) { return box (98, 0, 82, 30); },
          [] (int) { return box (194, 0, 96, 30); },
          { box (306, 4, 76, 22), box (392, 4, 26, 22), box (428, 4, 26, 22), box (464, 4, 26, 22) }, 48 },
    };

    for (const auto& c : cases)
    {
        const auto header = makeHeader (c.shape, c.compareSlots);
        Slotted slotted;
        slotted.fillRight (*header);
        if (c.leftSlot)
            header->setSlot (ProductHeader::leftSlot, &slotted.left, 60);
        slotted.full.setVisible (! c.hideFull);
        header->presetCell().setLabelWidths (c.wantedLabel, 400);
        header->setBounds (0, 0, c.width, static_cast<int> (c.shape.plateHeight));

        const int plateHeight = static_cast<int> (c.shape.plateHeight);
        const int b = (c.shape.roundLeft ? 84 : 42) + header->brandMark().preferredWidth (plateHeight) + 10;
        ASSERT_GT (b, 98) << c.name;
        const int plateX = c.width == 500 ? 98 - b : 0;
        EXPECT_EQ (header->plate().getBounds(), box (plateX, 0, b, plateHeight)) << c.name;
        EXPECT_EQ (header->brandMark().getBounds(), box (0, 0, b, plateHeight)) << c.name;
        EXPECT_EQ (header->compareCell().getBounds(), c.compare (b)) << c.name;
        EXPECT_EQ (header->presetCell().getBounds(), c.preset (b)) << c.name;
        EXPECT_EQ (header->presetCell().grantedLabelWidth(), c.granted) << c.name;
        if (c.leftSlot)
        {
            EXPECT_EQ (slotted.left.getBounds(), box (b + 2, 0, 60, 30)) << c.name;
        }
        const std::vector<juce::Component*> right { &slotted.stamp, &slotted.share, &slotted.full, &slotted.output };
        for (std::size_t i = 0; i < right.size(); ++i)
        {
            if (! c.right[i].isEmpty())
            {
                EXPECT_EQ (right[i]->getBounds(), c.right[i]) << c.name << " slot " << i;
            }
        }
        EXPECT_NE (dynamic_cast<ChromeUnderline*> (header->getChildComponent (header->getNumChildComponents() - 1)), nullptr)
            << c.name << ": the underline stays in front";
    }
}

// Hiding a slot's component lays the header out at once, and so does showing it again.
TEST (ProductHeader, ShowingOrHidingASlotLaysOutAtOnce)
{
    const auto header = makeHeader (desktopShape);
    Slotted slotted;
    slotted.fillRight (*header);
    header->setBounds (0, 0, 1440, 50);
    EXPECT_EQ (slotted.stamp.getX(), 1246);
    slotted.share.setVisible (false);
    EXPECT_EQ (slotted.stamp.getX(), 1282);
    slotted.share.setVisible (true);
    EXPECT_EQ (slotted.stamp.getX(), 1246);
    EXPECT_EQ (slotted.share.getX(), 1332);
}

// A component deleted while it sits in a slot leaves the slot empty; the header lays out without
// it and can take another.
TEST (ProductHeader, DeletingASlottedComponentEmptiesItsSlot)
{
    const auto header = makeHeader (desktopShape);
    Slotted slotted;
    slotted.fillRight (*header);
    auto doomed = std::make_unique<juce::Component>();
    header->setSlot (1, doomed.get(), 30);
    header->setBounds (0, 0, 1440, 50);
    EXPECT_EQ (slotted.stamp.getX(), 1246);
    doomed.reset();
    EXPECT_EQ (header->slotComponent (1), nullptr);
    EXPECT_EQ (slotted.stamp.getX(), 1282);
    header->resized();
    juce::Component again;
    header->setSlot (1, &again, 30);
    EXPECT_EQ (again.getParentComponent(), header.get());
    EXPECT_EQ (slotted.stamp.getX(), 1246);

    // A slot given a new component lets the old one go.
    juce::Component replacement;
    header->setSlot (1, &replacement, 30);
    EXPECT_EQ (again.getParentComponent(), nullptr);
    // No such slot: nothing changes.
    header->setSlot (4, &again, 30);
    header->setSlot (-2, &again, 30);
    EXPECT_EQ (again.getParentComponent(), nullptr);
}

// Only the row and the plate take clicks. In the 30 px row, a click 40 px down right of the plate
// reaches what lies beneath the header (the file line), one on the plate stays in the header; in
// the 59 px row both stay in it.
TEST (ProductHeader, ClicksBelowTheRowBesideThePlateFallThrough)
{
    struct HitCase
    {
        const char* name;
        HeaderShape shape;
        bool besideFallsThrough;
    };
    for (const auto& c : { HitCase { "desktop", desktopShape, true }, HitCase { "tall", tallShape, false } })
    {
        juce::Component window, beneath;
        window.setBounds (0, 0, 1440, 200);
        window.setVisible (true);
        beneath.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (beneath);
        const auto header = makeHeader (c.shape);
        header->setBounds (0, 0, 1440, static_cast<int> (c.shape.plateHeight));
        window.addAndMakeVisible (*header);

        const int plateRight = header->plate().getRight();
        auto* beside = window.getComponentAt (plateRight + 20, 40);
        if (c.besideFallsThrough)
        {
            EXPECT_EQ (beside, &beneath) << c.name;
        }
        else
        {
            EXPECT_TRUE (header->isParentOf (beside) || beside == header.get()) << c.name;
        }
        auto* onPlate = window.getComponentAt (plateRight - 60, 40);
        EXPECT_TRUE (header->isParentOf (onPlate)) << c.name;
        EXPECT_EQ (onPlate, &header->brandMark()) << c.name;
        EXPECT_EQ (window.getComponentAt (plateRight + 20, 10), header.get()) << c.name;
    }
}

namespace
{
/** The header drawn alone, on nothing, and kept in the gallery. */
juce::Image drawnHeader (ProductHeader& header, const std::string& name)
{
    const juce::Image image = probe::snapshot (header);
    gallery::keep (image, name);
    gallery::keep (probe::snapshot (header, 3.0f), name + "-x3");
    return image;
}

bool near (juce::Colour seen, juce::Colour wanted, int tolerance = 2)
{
    return std::abs (seen.getRed() - wanted.getRed()) <= tolerance && std::abs (seen.getGreen() - wanted.getGreen()) <= tolerance
           && std::abs (seen.getBlue() - wanted.getBlue()) <= tolerance;
}

/** Whether some pixel of the area is near the colour. */
bool anyNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour wanted)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255 && near (image.getPixelAt (x, y), wanted, 6))
                return true;
    return false;
}
} // namespace

// The desktop header as the program shows it (cells hidden, four slots of plain plates): the
// plate hangs to 50 px under the mark and curves up into the row before its right end, the
// hairline runs along the row's lower edge and the plate's, and the mark shows the logo's three
// tones and the two names in their colours.
TEST (ProductHeader, DrawsThePlateTheHairlineAndTheMark)
{
    const auto theme = chromefixtures::desktopTheme();
    const auto header = makeHeader (desktopShape);
    header->compareCell().setVisible (false);
    header->presetCell().setVisible (false);
    header->setBounds (0, 0, 900, 50);
    const juce::Image image = drawnHeader (*header, "header-desktop");

    const int b = header->plate().getWidth();
    const auto background = theme.background;
    EXPECT_EQ (image.getPixelAt (b - 48, 40), background) << "the plate's flat bottom";
    EXPECT_EQ (image.getPixelAt (b - 5, 40).getAlpha(), 0) << "past the plate's curve";
    EXPECT_EQ (image.getPixelAt (b - 27, 34).getAlpha(), 255) << "inside the curve";
    EXPECT_EQ (image.getPixelAt (b - 14, 40).getAlpha(), 0) << "outside the curve";
    EXPECT_EQ (image.getPixelAt (b + 100, 15), background) << "the row";
    EXPECT_EQ (image.getPixelAt (b + 100, 40).getAlpha(), 0) << "under the row";

    // The 1 px hairline centred on y 30 and on the plate's last row, 49.
    EXPECT_TRUE (near (image.getPixelAt (b + 100, 30), theme.line)) << "under the row";
    EXPECT_GT (image.getPixelAt (b + 100, 30).getAlpha(), 100);
    EXPECT_EQ (image.getPixelAt (b + 100, 31).getAlpha(), 0);
    EXPECT_TRUE (near (image.getPixelAt (b - 60, 49), theme.line)) << "under the plate";
    EXPECT_GT (image.getPixelAt (b - 60, 49).getAlpha(), 100);

    // The logo in its square at (5, 5) of 39 px: its lit top, its left and its right faces.
    EXPECT_TRUE (near (image.getPixelAt (24, 24), juce::Colours::white)) << "logo top";
    EXPECT_TRUE (near (image.getPixelAt (12, 28), juce::Colour (0xff999999))) << "logo left";
    EXPECT_TRUE (near (image.getPixelAt (37, 28), juce::Colour (0xff444444))) << "logo right";
    // The maker's name above in 0xffac93ff, the product's below in white, between the logo and
    // the curve.
    const int textX = 5 + 39 + 10;
    EXPECT_TRUE (anyNear (image, { textX, 5, b - 60 - textX, 14 }, juce::Colour (0xffac93ff)));
    EXPECT_TRUE (anyNear (image, { textX, 22, b - 60 - textX, 22 }, juce::Colours::white));

    // The kit's own look: cells shown, a left slot, in the taller shape and with a rounded left end.
    const auto tall = makeHeader (tallShape, 4);
    tall->setBounds (0, 0, 900, 60);
    drawnHeader (*tall, "header-tall");
    const auto round = makeHeader (roundShape, 4);
    round->setBounds (0, 0, 900, 50);
    const juce::Image rounded = drawnHeader (*round, "header-round");
    EXPECT_EQ (rounded.getPixelAt (4, 40).getAlpha(), 0) << "before the rounded left end";
    EXPECT_EQ (rounded.getPixelAt (45, 46), background) << "on the plate";
    EXPECT_TRUE (near (rounded.getPixelAt (4, 30), theme.line)) << "the hairline comes in along the row";
}
