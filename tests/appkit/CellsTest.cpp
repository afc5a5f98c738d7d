#include "ChromeFixtures.h"
#include "tests/support/MessagePump.h"
#include "tests/widgets/Clicks.h"
#include "tests/widgets/WidgetProbe.h"

#include "appkit/CompareCell.h"
#include "appkit/KitTypeface.h"
#include "appkit/PresetSlotCell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

using namespace vantrel::appkit::chrome;

namespace
{
/** What a compare cell told its owner. */
struct Told
{
    std::vector<int> selected, menus;
    std::vector<std::pair<int, int>> moves;
    int backs = 0, forwards = 0;

    void listen (CompareCell& cell)
    {
        cell.onSelect = [this] (int slot) { selected.push_back (slot); };
        cell.onRegisterMenu = [this] (int slot) { menus.push_back (slot); };
        cell.onMove = [this] (int from, int to) { moves.emplace_back (from, to); };
        cell.onBack = [this] { ++backs; };
        cell.onForward = [this] { ++forwards; };
    }
};

juce::Point<float> centreOf (juce::Component& child)
{
    return child.getBounds().getCentre().toFloat();
}

/** Whether two colours agree within 1 in alpha and 3 in every colour channel (what a
    translucent pixel loses to its premultiplied store). */
bool sameColour (juce::Colour seen, juce::Colour wanted)
{
    return std::abs (seen.getAlpha() - wanted.getAlpha()) <= 1 && std::abs (seen.getRed() - wanted.getRed()) <= 3
           && std::abs (seen.getGreen() - wanted.getGreen()) <= 3 && std::abs (seen.getBlue() - wanted.getBlue()) <= 3;
}
} // namespace

// The cell holds 1 to 8 registers, lettered from "A": asked for none or fewer it has one, asked
// for more than eight it has eight.
TEST (CompareCell, HoldsOneToEightLetteredRegisters)
{
    const std::vector<std::pair<int, juce::String>> cases { { 0, "A" }, { -3, "A" }, { 1, "A" }, { 3, "ABC" }, { 12, "ABCDEFGH" } };
    for (const auto& [asked, letters] : cases)
    {
        CompareCell cell (asked, chromefixtures::desktopTheme());
        ASSERT_EQ (cell.registerCount(), letters.length()) << asked;
        for (int i = 0; i < cell.registerCount(); ++i)
        {
            EXPECT_EQ (cell.registerAt (i).getButtonText(), letters.substring (i, i + 1)) << asked;
            EXPECT_EQ (cell.registerAt (i).index(), i);
            EXPECT_TRUE (cell.registerAt (i).isVisible());
        }
        EXPECT_EQ (cell.preferredWidth(), 26 * letters.length() + 56) << asked;
    }
}

// The arrows take 22 px each from the left, 5 px down and 10 px less than the cell high; the
// registers follow from 56 px, 26 px apiece.
TEST (CompareCell, LaysOutArrowsAndRegisters)
{
    CompareCell cell (3, chromefixtures::desktopTheme());
    cell.setBounds (0, 0, cell.preferredWidth(), 30);
    EXPECT_EQ (cell.backArrow().getBounds(), juce::Rectangle<int> (0, 5, 22, 20));
    EXPECT_EQ (cell.forwardArrow().getBounds(), juce::Rectangle<int> (22, 5, 22, 20));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (cell.registerAt (i).getBounds(), juce::Rectangle<int> (56 + 26 * i, 5, 26, 20));
}

// A click on a register selects it, the arrows go back and forward; with no callbacks set the
// same clicks do nothing.
TEST (CompareCell, ClicksReachTheirCallbacks)
{
    CompareCell cell (4, chromefixtures::desktopTheme());
    cell.setBounds (0, 0, cell.preferredWidth(), 30);
    clicks::click (cell.registerAt (2));
    clicks::click (cell.backArrow());
    clicks::click (cell.forwardArrow());
    Told told;
    told.listen (cell);
    clicks::click (cell.registerAt (2));
    clicks::click (cell.backArrow());
    clicks::click (cell.forwardArrow());
    clicks::click (cell.forwardArrow());
    EXPECT_EQ (told.selected, std::vector<int> { 2 });
    EXPECT_EQ (told.backs, 1);
    EXPECT_EQ (told.forwards, 2);
    EXPECT_TRUE (told.moves.empty());
}

// Through the window: a press moved 5 px is still a click; moved 7 px, or 6.4 px on a slant
// (5 across and 4 down), it starts a drag, and the release then clicks nothing.
TEST (CompareCell, ADragStartsPastSixPixels)
{
    struct DragCase
    {
        float across, moved;
        bool drags;
    };
    for (const auto& c : { DragCase { 0.0f, 5.0f, false }, DragCase { 0.0f, 7.0f, true }, DragCase { 4.0f, 4.0f, false },
                           DragCase { 5.0f, 4.0f, true } })
    {
        CompareCell cell (3, chromefixtures::desktopTheme());
        cell.setSize (cell.preferredWidth(), 30);
        Told told;
        told.listen (cell);
        chromefixtures::WindowMouse mouse (cell);
        auto& b = cell.registerAt (1);
        const auto start = centreOf (b);
        mouse.press (start);
        mouse.moveTo (start.translated (c.across, c.moved));
        EXPECT_EQ (b.isDragging(), c.drags) << c.across << " " << c.moved;
        EXPECT_EQ (cell.isDragAndDropActive(), c.drags) << c.across << " " << c.moved;
        mouse.release (start.translated (c.across, c.moved));
        EXPECT_FALSE (b.isDragging());
        EXPECT_EQ (told.selected, c.drags ? std::vector<int>() : std::vector<int> { 1 }) << c.moved;
        EXPECT_TRUE (told.moves.empty()) << c.moved;
        messagepump::runPendingMessages();
    }
}

// Dragging register "C" over "B" onto "A" lights each register it is over (never "C" itself)
// and, dropped, tells the cell to move 2 to 0 without selecting anything.
TEST (CompareCell, DroppingARegisterOnAnotherMovesIt)
{
    CompareCell cell (3, chromefixtures::desktopTheme());
    cell.setSize (cell.preferredWidth(), 30);
    Told told;
    told.listen (cell);
    chromefixtures::WindowMouse mouse (cell);
    auto &a = cell.registerAt (0), &b = cell.registerAt (1), &c = cell.registerAt (2);

    mouse.press (centreOf (c));
    mouse.moveTo (centreOf (c).translated (0.0f, 8.0f));
    ASSERT_TRUE (c.isDragging());
    EXPECT_FALSE (c.isDropHover());
    mouse.moveTo (centreOf (b));
    EXPECT_TRUE (b.isDropHover());
    mouse.moveTo (centreOf (a));
    EXPECT_FALSE (b.isDropHover());
    EXPECT_TRUE (a.isDropHover());
    EXPECT_FALSE (c.isDropHover());
    mouse.release (centreOf (a));
    EXPECT_EQ (told.moves, (std::vector<std::pair<int, int>> { { 2, 0 } }));
    EXPECT_FALSE (a.isDropHover());
    EXPECT_TRUE (told.selected.empty());
    messagepump::runPendingMessages();
}

// A right press on a register asks for its menu and does nothing else: no selection, and no
// drag however far the mouse then goes.
TEST (CompareCell, ARightPressAsksForTheRegistersMenu)
{
    CompareCell cell (3, chromefixtures::desktopTheme());
    cell.setSize (cell.preferredWidth(), 30);
    Told told;
    told.listen (cell);
    chromefixtures::WindowMouse mouse (cell);
    auto& b = cell.registerAt (1);
    mouse.press (centreOf (b), true);
    mouse.moveTo (centreOf (b).translated (20.0f, 0.0f));
    EXPECT_FALSE (b.isDragging());
    mouse.release (centreOf (b).translated (20.0f, 0.0f));
    EXPECT_EQ (told.menus, std::vector<int> { 1 });
    EXPECT_TRUE (told.selected.empty());
    EXPECT_TRUE (told.moves.empty());
}

// A register is interested only in another register's drag: the prefix and a number that is not
// its own.
TEST (CompareCell, RegistersTakeOnlyOtherRegistersDrags)
{
    CompareCell cell (3, chromefixtures::desktopTheme());
    auto& b = cell.registerAt (1);
    const std::vector<std::pair<juce::String, bool>> cases {
        { "vantrel.appkit.chrome/register:0", true },  { "vantrel.appkit.chrome/register:2", true },
        { "vantrel.appkit.chrome/register:1", false }, { "vantrel.appkit.chrome/register:", false },
        { "vantrel.appkit.chrome/register:x", false }, { "vantrel.appkit.chrome/register:-2", false },
        { "other/register:0", false },                 { "", false },
    };
    for (const auto& [description, interested] : cases)
    {
        const juce::DragAndDropTarget::SourceDetails details (description, &cell.registerAt (0), {});
        EXPECT_EQ (b.isInterestedInDragSource (details), interested) << description;
    }
}

// The register's states as drawn: selected, a 1.5 px outline in the accent; hovered, a faint
// plate of the text colour; marked, the attention dot in the top right; a drop hovering, a 2 px
// outline in the attention colour.
TEST (CompareCell, RegistersDrawTheirStates)
{
    const auto theme = chromefixtures::desktopTheme();
    CompareCell cell (1, theme);
    auto& r = cell.registerAt (0);
    r.setBounds (0, 0, 26, 20);
    EXPECT_EQ (probe::snapshot (r).getPixelAt (1, 10).getAlpha(), 0) << "at rest";

    r.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (probe::snapshot (r).getPixelAt (1, 10), theme.accent) << "selected";
    r.setToggleState (false, juce::dontSendNotification);

    r.setState (juce::Button::buttonOver);
    EXPECT_NEAR (probe::snapshot (r).getPixelAt (3, 10).getAlpha(), 20, 1) << "hovered";
    r.setState (juce::Button::buttonNormal);

    r.setMarked (true);
    EXPECT_TRUE (sameColour (probe::snapshot (r).getPixelAt (21, 5), theme.attention.withAlpha (0.95f))) << "marked";
    r.setMarked (false);

    r.itemDragEnter ({ "vantrel.appkit.chrome/register:1", nullptr, {} });
    EXPECT_TRUE (sameColour (probe::snapshot (r).getPixelAt (0, 10), theme.attention.withAlpha (0.9f))) << "drop";
    r.itemDragExit ({ "vantrel.appkit.chrome/register:1", nullptr, {} });
    EXPECT_EQ (probe::snapshot (r).getPixelAt (0, 10).getAlpha(), 0);
}

// The back arrow is the forward arrow mirrored left to right.
TEST (CompareCell, TheBackArrowMirrorsTheForwardArrow)
{
    CompareCell cell (1, chromefixtures::desktopTheme());
    cell.setBounds (0, 0, cell.preferredWidth(), 30);
    const auto back = probe::snapshot (cell.backArrow(), 2.0f);
    const auto forward = probe::snapshot (cell.forwardArrow(), 2.0f);
    ASSERT_FALSE (probe::inkBounds (forward).isEmpty());
    int worst = 0;
    for (int y = 0; y < back.getHeight(); ++y)
        for (int x = 0; x < back.getWidth(); ++x)
            worst = std::max (worst, std::abs (back.getPixelAt (x, y).getAlpha() - forward.getPixelAt (back.getWidth() - 1 - x, y).getAlpha()));
    EXPECT_LE (worst, 24);
}

namespace
{
/** A preset cell with two groups, four slots (one of no valid group) and two named presets. */
struct Presets
{
    PresetSlotCell cell { chromefixtures::desktopTheme() };

    Presets()
    {
        cell.groups = { "Factory", "User" };
        cell.slots = { { 1, "U1" }, { 0, "F1" }, { 5, "Lost" }, { 0, "F2" } };
        cell.names = { "Mine", "Yours" };
    }
};

const PresetRef defaultEntry { PresetKind::defaultPreset, -1 };
PresetRef slotEntry (int i) { return { PresetKind::slot, i }; }
PresetRef namedEntry (int i) { return { PresetKind::named, i }; }
} // namespace

// The list runs default, each group's slots in slot order (F1, F2, then U1; "Lost" has no
// group), then the named presets, and the arrows step through it cyclically. A current entry no
// longer in the list steps to the default either way.
TEST (PresetSlotCell, StepsThroughThePresetsAndWraps)
{
    {
        PresetSlotCell alone (chromefixtures::desktopTheme());
        EXPECT_EQ (alone.presetOrder(), std::vector<PresetRef> { defaultEntry });
        EXPECT_EQ (alone.stepPreset (+1), defaultEntry);
        EXPECT_EQ (alone.stepPreset (-1), defaultEntry);
    }
    Presets presets;
    auto& cell = presets.cell;
    EXPECT_EQ (cell.presetOrder(), (std::vector<PresetRef> { defaultEntry, slotEntry (1), slotEntry (3), slotEntry (0),
                                                             namedEntry (0), namedEntry (1) }));
    struct StepCase
    {
        const char* name;
        PresetRef current;
        PresetRef next, previous;
    };
    const std::vector<StepCase> cases {
        { "default", defaultEntry, slotEntry (1), namedEntry (1) },
        { "F2", slotEntry (3), slotEntry (0), slotEntry (1) },
        { "U1", slotEntry (0), namedEntry (0), slotEntry (3) },
        { "last named", namedEntry (1), defaultEntry, namedEntry (0) },
        { "a slot of no group", slotEntry (2), defaultEntry, defaultEntry },
    };
    for (const auto& c : cases)
    {
        cell.setCurrent (c.current);
        EXPECT_EQ (cell.stepPreset (+1), c.next) << c.name;
        EXPECT_EQ (cell.stepPreset (-1), c.previous) << c.name;
    }

    cell.setCurrent (namedEntry (1));
    EXPECT_EQ (cell.nameItem().getButtonText(), "Yours");
    cell.names = { "Mine" };
    EXPECT_EQ (cell.stepPreset (+1), defaultEntry);
    EXPECT_EQ (cell.stepPreset (-1), defaultEntry);
}

// The arrows hand the entry a step away to `onStep`, the name hands itself to `onNameClick`;
// unset, the clicks do nothing.
TEST (PresetSlotCell, ArrowsAndNameReachTheirCallbacks)
{
    Presets presets;
    auto& cell = presets.cell;
    cell.setBounds (0, 0, 96, 30);
    clicks::click (cell.nextArrow());
    clicks::click (cell.nameItem());
    std::vector<PresetRef> steps;
    std::vector<juce::Component*> anchors;
    cell.onStep = [&] (PresetRef entry) { steps.push_back (entry); };
    cell.onNameClick = [&] (juce::Component& anchor) { anchors.push_back (&anchor); };
    cell.setCurrent (slotEntry (3));
    clicks::click (cell.nextArrow());
    clicks::click (cell.previousArrow());
    clicks::click (cell.nameItem());
    EXPECT_EQ (steps, (std::vector<PresetRef> { slotEntry (0), slotEntry (1) }));
    EXPECT_EQ (anchors, std::vector<juce::Component*> { &cell.nameItem() });
    EXPECT_EQ (cell.previousArrow().getName(), "Previous preset");
    EXPECT_EQ (cell.nextArrow().getName(), "Next preset");
    EXPECT_FALSE (cell.nextArrow().getWantsKeyboardFocus());
    EXPECT_FALSE (cell.nameItem().getWantsKeyboardFocus());
}

// The arrows take 18 px each; the name item starts at 40, 4 px down, as wide as the smaller of
// the granted and the largest label width, and the modified dot follows it 1 px after.
TEST (PresetSlotCell, LaysOutTheArrowsAndTheName)
{
    const auto theme = chromefixtures::desktopTheme();
    Presets presets;
    auto& cell = presets.cell;
    cell.setBounds (0, 0, 200, 30);
    EXPECT_EQ (cell.previousArrow().getBounds(), juce::Rectangle<int> (0, 0, 18, 30));
    EXPECT_EQ (cell.nextArrow().getBounds(), juce::Rectangle<int> (18, 0, 18, 30));
    EXPECT_EQ (cell.nameItem().getBounds(), juce::Rectangle<int> (40, 4, 0, 22)) << "nothing allows a label yet";
    cell.setLabelWidths (100, 60);
    EXPECT_EQ (cell.nameItem().getBounds(), juce::Rectangle<int> (40, 4, 48, 22));
    cell.grantLabelWidth (200);
    EXPECT_EQ (cell.nameItem().getBounds(), juce::Rectangle<int> (40, 4, 60, 22));

    cell.setModified (true);
    const auto image = probe::snapshot (cell);
    const auto dot = probe::inkBounds (image.getClippedImage ({ 98, 0, 12, 30 }), 0);
    ASSERT_FALSE (dot.isEmpty());
    EXPECT_EQ (dot.getX(), 3) << "the dot at 60 + 41 = 101";
    EXPECT_LE (dot.getWidth(), 5);
    const int ascent = static_cast<int> (cell.nameItem().font().getAscent());
    EXPECT_NEAR (dot.getY(), 4 + 11 - ascent / 2 - 1, 1);
    EXPECT_TRUE (sameColour (image.getPixelAt (103, dot.getY() + 2), theme.attention.withAlpha (0.95f)));
    cell.nameItem().setVisible (false);
    EXPECT_TRUE (probe::inkBounds (probe::snapshot (cell).getClippedImage ({ 98, 0, 12, 30 }), 0).isEmpty());
}

// A name too wide for the item loses characters from its end (and blanks before the cut) and
// ends in "..."; one that fits is left alone, and where not even one character fits only "..."
// is left. A prefix takes its width and a gap from the room.
TEST (FlatItem, ShortensANameThatDoesNotFit)
{
    auto theme = chromefixtures::desktopTheme();
    theme.typeface = kitTypeface();
    theme.tracking = 0.06f;
    FlatItem item (theme);
    item.fontHeight = 12.0f;
    const auto w = [&] (const char* text) { return item.textWidth (text); };
    struct ElideCase
    {
        const char* text;
        float width;
        const char* shown;
    };
    const std::vector<ElideCase> cases {
        { "Default", 200.0f, "Default" },
        { "A long preset name", w ("A long...") + 0.5f, "A long..." },
        { "A long preset name", w ("A long...") - 0.5f, "A lon..." },
        { "AB CD", w ("AB...") + 0.5f, "AB..." },
        { "Default", 3.0f, "..." },
        { "", 0.0f, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (item.elided (c.text, c.width), c.shown) << c.text << " in " << c.width;

    item.prefix = "P";
    const float gap = 0.45f * 12.0f;
    EXPECT_EQ (item.elided ("A long preset name", w ("P") + gap + w ("A long...") + 0.5f), "A long...");

    // The tracking widens a text by a step between each two of its glyphs.
    auto plain = theme;
    plain.tracking = 0.0f;
    FlatItem flat (plain);
    EXPECT_NEAR (item.textWidth ("ABCD") - flat.textWidth ("ABCD"), 3 * 12.0f * 0.06f, 1.0e-3f);
    EXPECT_FLOAT_EQ (item.textWidth ("A"), flat.textWidth ("A"));
}
