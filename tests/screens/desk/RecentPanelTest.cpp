#include "brimvale/screens/desk/RecentPanel.h"

#include "brimvale/desk/runner/Words.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/view/UiFont.h"
#include "tests/support/TempUser.h"

#include "Gallery.h"
#include "PopupFixture.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using Column = RecentSort::Column;
using tamblet::i18n::Phrasebook;

namespace
{
const juce::Colour cardColour { 0xff110b24u };
const juce::Colour accent { 0xff9778ffu };

/** A fixed local time. */
juce::Time at (int year, int month, int day, int hours, int minutes)
{
    return juce::Time (year, month - 1, day, hours, minutes, 0, 0, true);
}

const juce::Time now = at (2025, 3, 10, 15, 0);

/** A project as `listProjects` would give it, under a folder of the temporary user that is never
    made: the panel only shows and hands on the paths. */
RecentProject project (const std::string& name, int masters, juce::Time opened)
{
    const juce::File root = juce::File (tempuser::userFolder().string()).getChildFile ("listed");
    RecentProject p;
    p.folder = root.getChildFile (name + " a1b2c3");
    p.file = p.folder.getChildFile (name + ".wav");
    p.source = root.getChildFile ("music").getChildFile (name + ".wav");
    p.masters = masters;
    p.created = opened - juce::RelativeTime::days (30);
    p.opened = opened;
    return p;
}

/** Four projects, newest opened first. */
std::vector<RecentProject> fourProjects()
{
    return { project ("Alpha", 3, at (2025, 3, 10, 14, 5)), project ("bravo", 0, at (2025, 3, 9, 9, 30)),
             project ("Charlie", 5, at (2025, 2, 3, 18, 0)), project ("delta", 1, at (2024, 2, 3, 18, 0)) };
}

/** `count` projects opened an hour apart, newest first. */
std::vector<RecentProject> manyProjects (int count)
{
    std::vector<RecentProject> all;
    for (int i = 0; i < count; ++i)
        all.push_back (project ("Track " + std::to_string (i), i % 3, now - juce::RelativeTime::hours (i + 1)));
    return all;
}

std::vector<std::string> namesOf (const RecentPanel& panel)
{
    std::vector<std::string> names;
    for (const auto& row : panel.rows())
        names.push_back (row.file.getFileNameWithoutExtension().toStdString());
    return names;
}

class RecentPanelTest : public popupfixture::PopupTest
{
protected:
    void TearDown() override { Phrasebook::instance().setLanguage (0); }

    /** A 900 × 600 panel over the given rows on the fixed clock, keeping what it asks for. */
    struct Rig
    {
        explicit Rig (std::vector<RecentProject> listed, int height = 600)
        {
            panel.lister = [this, listed] (int max) {
                askedFor = max;
                return listed;
            };
            panel.clock = [] { return now; };
            panel.onOpen = [this] (const juce::File& f) { opened.push_back (f); };
            panel.onOpenFile = [this] { ++openFileAsked; };
            panel.onRemove = [this] (const juce::File& f) { removed.push_back (f); };
            panel.onSort = [this] (const RecentSort& s) { sorts.push_back (s); };
            panel.setSize (900, height);
        }

        RecentPanel panel;
        int askedFor = 0;
        std::vector<juce::File> opened;
        int openFileAsked = 0;
        std::vector<juce::File> removed;
        std::vector<RecentSort> sorts;
    };

    static void wheel (RecentPanel& panel, float deltaY)
    {
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        panel.mouseWheelMove (event (panel, { 450.0f, 300.0f }, { 450.0f, 300.0f }, false), details);
    }

    static void hover (RecentPanel& panel, juce::Point<int> point)
    {
        panel.mouseMove (event (panel, point.toFloat(), point.toFloat(), false));
    }

    static void clickPill (tamblet::dorvel::Pill& pill) { click (pill, pill.getLocalBounds().getCentre()); }

    static juce::KeyPress key (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); }
};
} // namespace

// The card of a user without projects is 76 px high and holds only the footer: the open pill at
// the inner area's left with "or drop a file here" beside it, no title, headers or rows.
TEST_F (RecentPanelTest, WithoutProjectsTheCardIsOnlyItsFooter)
{
    Rig rig ({});
    auto& panel = rig.panel;
    panel.show ({});
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (rig.askedFor, 12);
    EXPECT_EQ (panel.visibleRows(), 0);
    EXPECT_EQ (panel.selectedRow(), -1);
    const auto card = panel.cardBounds();
    EXPECT_EQ (card, juce::Rectangle<int> (70, 262, 760, 76));
    EXPECT_TRUE (panel.headerBounds (Column::name).isEmpty());
    EXPECT_TRUE (panel.rowBounds (0).isEmpty());

    auto& open = panel.openPill();
    EXPECT_TRUE (open.isVisible());
    EXPECT_FALSE (panel.removePill().isVisible());
    EXPECT_FALSE (panel.cancelPill().isVisible());
    EXPECT_EQ (open.getBounds(), juce::Rectangle<int> (88, 283, open.preferredWidth (34), 34));
    EXPECT_EQ (open.getText(), "Open a file\xe2\x80\xa6");

    const auto image = snapshot (panel);
    gallery::keep (image, "recent-panel-empty");
    const auto font = tamblet::dorvel::uiFont (13.5f, juce::Font::plain);
    const int textLeft = open.getRight() + 16;
    const int textRight = textLeft + static_cast<int> (std::ceil (tamblet::dorvel::textWidthIn (font, words ("orDropFileHere")))) + 2;
    EXPECT_GT (inked (image, { textLeft, card.getY() + 3, textRight - textLeft, 70 }, cardColour), 40) << "the drop words";
    // Where a title or the column headers would stand, the card is bare.
    EXPECT_EQ (inked (image, { card.getX() + 16, card.getY() + 3, card.getWidth() - 32, open.getY() - card.getY() - 4 }, cardColour), 0);
    EXPECT_EQ (inked (image, { open.getRight() + 1, card.getY() + 3, textLeft - open.getRight() - 2, 70 }, cardColour), 0);
    EXPECT_EQ (inked (image, { textRight, card.getY() + 3, card.getRight() - 16 - textRight, 70 }, cardColour), 0);

    rig.panel.handleKey (key (juce::KeyPress::returnKey));
    EXPECT_TRUE (rig.opened.empty());
    clickPill (open);
    EXPECT_EQ (rig.openFileAsked, 1);

    // The temporary user has no project folder, so the panel's own lister finds none either.
    RecentPanel own;
    own.setSize (900, 600);
    own.show ({});
    EXPECT_TRUE (own.rows().empty());
    EXPECT_EQ (own.cardBounds().getHeight(), 76);
}

// With rows the card grows by 40 px a row up to what fits, the columns take their widths from
// the right and a narrow or empty panel still lays out and paints.
TEST_F (RecentPanelTest, CardRowsAndColumnsFollowTheSize)
{
    Rig rig (fourProjects());
    auto& panel = rig.panel;
    panel.show ({});
    EXPECT_EQ (panel.visibleRows(), 4);
    EXPECT_EQ (panel.cardBounds(), juce::Rectangle<int> (70, 144, 760, 312));
    EXPECT_EQ (panel.headerBounds (Column::name), juce::Rectangle<int> (114, 190, 398, 30));
    EXPECT_EQ (panel.headerBounds (Column::masters), juce::Rectangle<int> (512, 190, 110, 30));
    EXPECT_EQ (panel.headerBounds (Column::opened), juce::Rectangle<int> (622, 190, 150, 30));
    EXPECT_EQ (panel.rowBounds (0), juce::Rectangle<int> (80, 220, 740, 40));
    EXPECT_EQ (panel.rowBounds (3), juce::Rectangle<int> (80, 340, 740, 40));
    EXPECT_EQ (panel.trashBounds (1), juce::Rectangle<int> (772, 260, 40, 40));
    EXPECT_EQ (panel.openPill().getPosition(), juce::Point<int> (88, 401));

    const auto image = snapshot (panel);
    EXPECT_GT (inked (image, { 88, 150, 300, 40 }, cardColour), 100) << "the title";
    EXPECT_GT (near (image, { 512, 190, 260, 30 }, accent, 40), 10) << "the sorted column's label and triangle";

    struct Case
    {
        int width, height, rows, cardWidth;
    };
    for (const auto& c : { Case { 900, 200, 1, 760 }, Case { 900, 100, 1, 760 }, Case { 100, 400, 4, 52 }, Case { 30, 30, 1, 0 },
                           Case { 0, 0, 1, 0 } })
    {
        panel.setSize (c.width, c.height);
        EXPECT_EQ (panel.visibleRows(), c.rows) << c.width << " x " << c.height;
        EXPECT_EQ (panel.cardBounds().getWidth(), c.cardWidth) << c.width << " x " << c.height;
        EXPECT_GE (panel.headerBounds (Column::name).getWidth(), 0);
        panel.handleKey (key (juce::KeyPress::downKey));
        if (c.width > 0)
            snapshot (panel);
    }
}

// A header click asks for its order and tells it: "Masters" first lists the most masters first,
// a second click the fewest first, and "Name" then runs from A to Z again.
TEST_F (RecentPanelTest, HeaderClicksSortAndTellTheOrder)
{
    Rig rig (fourProjects());
    auto& panel = rig.panel;
    panel.show ({});
    EXPECT_EQ (namesOf (panel), (std::vector<std::string> { "Alpha", "bravo", "Charlie", "delta" }));

    const auto masters = panel.headerBounds (Column::masters).getCentre();
    click (panel, masters);
    EXPECT_EQ (namesOf (panel), (std::vector<std::string> { "Charlie", "Alpha", "delta", "bravo" }));
    click (panel, masters);
    EXPECT_EQ (namesOf (panel), (std::vector<std::string> { "bravo", "delta", "Alpha", "Charlie" }));
    click (panel, panel.headerBounds (Column::name).getCentre());
    EXPECT_EQ (namesOf (panel), (std::vector<std::string> { "Alpha", "bravo", "Charlie", "delta" }));
    EXPECT_EQ (rig.sorts, (std::vector<RecentSort> { { Column::masters, false }, { Column::masters, true }, { Column::name, false } }));
    EXPECT_TRUE (rig.opened.empty());

    // A sort keeps the selected project selected, wherever it moves to.
    panel.handleKey (key (juce::KeyPress::downKey));
    ASSERT_EQ (panel.selectedRow(), 1);
    panel.setSort ({ Column::name, true });
    EXPECT_EQ (namesOf (panel), (std::vector<std::string> { "delta", "Charlie", "bravo", "Alpha" }));
    EXPECT_EQ (panel.selectedRow(), 2);
    EXPECT_EQ (rig.sorts.size(), 3u) << "setSort does not tell";
}

// Return right after showing opens the newest project other than the open track's, whichever
// order the rows are in and whether the open track is the project's copy or its original.
TEST_F (RecentPanelTest, ReturnOpensTheNewestProjectNotOpen)
{
    const auto listed = fourProjects();
    for (const auto& open : { listed[0].file, listed[0].source })
    {
        Rig rig (listed);
        rig.panel.setSort ({ Column::name, true });
        rig.panel.show (open);
        EXPECT_EQ (rig.panel.currentRow(), 3);
        EXPECT_TRUE (rig.panel.handleKey (key (juce::KeyPress::returnKey)));
        EXPECT_EQ (rig.opened, (std::vector<juce::File> { listed[1].file }));
        EXPECT_FALSE (rig.panel.isVisible());
    }

    Rig none (listed);
    none.panel.show ({});
    EXPECT_EQ (none.panel.currentRow(), -1);
    none.panel.handleKey (key (juce::KeyPress::returnKey));
    EXPECT_EQ (none.opened, (std::vector<juce::File> { listed[0].file }));
}

// The open track's row shows a check mark and no trash glyph; a click anywhere on it, its trash
// cell's place included, only hides the panel.
TEST_F (RecentPanelTest, TheOpenProjectsRowOnlyHides)
{
    Rig rig (fourProjects());
    auto& panel = rig.panel;
    panel.show (panel.lister (12)[0].source);
    ASSERT_EQ (panel.currentRow(), 0);
    EXPECT_EQ (panel.selectedRow(), 1);
    EXPECT_TRUE (panel.trashBounds (0).isEmpty());

    hover (panel, panel.rowBounds (2).getCentre());
    const auto image = snapshot (panel);
    gallery::keep (image, "recent-panel-rows");
    const auto row = [&] (int i) { return panel.rowBounds (i); };
    const auto trashColumn = [&] (int i) { return juce::Rectangle<int> (row (i).getRight() - 48, row (i).getY() + 8, 40, 24); };
    const auto tickColumn = [&] (int i) { return juce::Rectangle<int> (row (i).getX() + 6, row (i).getY() + 8, 20, 24); };
    const juce::Colour rowGround = juce::Colour (0xff181130u).brighter (0.25f);
    EXPECT_EQ (inked (image, trashColumn (0), cardColour), 0);
    EXPECT_GT (inked (image, trashColumn (3), cardColour), 20);
    EXPECT_GT (inked (image, trashColumn (2), rowGround), 20) << "the hovered row's glyph";
    EXPECT_GT (near (image, tickColumn (0), accent, 40), 10);
    EXPECT_EQ (near (image, tickColumn (3), accent, 40), 0);

    click (panel, { row (0).getRight() - 28, row (0).getCentreY() });
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (panel.isConfirming());
    panel.show (panel.lister (12)[0].source);
    click (panel, row (0).getCentre());
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (rig.opened.empty());

    panel.show (panel.lister (12)[0].source);
    click (panel, row (2).getCentre());
    EXPECT_EQ (rig.opened, (std::vector<juce::File> { panel.rows()[2].file }));
}

// Opened times on a fixed clock: today and yesterday by the calendar, the year's other days with
// their time, older ones with their year; in the current language.
TEST_F (RecentPanelTest, OpenedTimesReadByTheCalendar)
{
    struct Case
    {
        juce::Time t, now;
        const char* text;
    };
    const Case cases[] = {
        { at (2025, 3, 10, 14, 5), now, "today 14:05" },
        { at (2025, 3, 10, 0, 0), now, "today 00:00" },
        { at (2025, 3, 9, 9, 30), now, "yesterday 09:30" },
        { at (2025, 3, 8, 23, 59), now, "08.03 23:59" },
        { at (2025, 2, 3, 18, 0), now, "03.02 18:00" },
        { at (2024, 2, 3, 18, 0), now, "03.02.2024" },
        { at (2024, 3, 10, 14, 5), now, "10.03.2024" },
        { at (2024, 12, 31, 23, 50), at (2025, 1, 1, 0, 10), "yesterday 23:50" },
        { at (2024, 12, 30, 23, 50), at (2025, 1, 1, 0, 10), "30.12.2024" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatOpened (c.t, c.now), c.text) << c.text;

    int german = 0;
    for (int i = 0; i < 12; ++i)
        if (tamblet::i18n::languageCode (i) == "de")
            german = i;
    Phrasebook::instance().setLanguage (german);
    EXPECT_EQ (formatOpened (at (2025, 3, 9, 9, 30), now), "gestern 09:30");
}

// The wheel moves the rows by one per event and never past the last; the arrows move the
// selection and scroll it into view.
TEST_F (RecentPanelTest, WheelAndArrowsScrollOneRow)
{
    Rig rig (manyProjects (12), 400);
    auto& panel = rig.panel;
    panel.show ({});
    ASSERT_EQ (panel.visibleRows(), 5);
    wheel (panel, -0.1f);
    EXPECT_EQ (panel.scrollRow(), 1);
    EXPECT_EQ (panel.rowBounds (1).getY(), panel.cardBounds().getY() + 76);
    EXPECT_TRUE (panel.rowBounds (0).isEmpty());
    for (int i = 0; i < 10; ++i)
        wheel (panel, -0.5f);
    EXPECT_EQ (panel.scrollRow(), 7);
    wheel (panel, 0.0f);
    EXPECT_EQ (panel.scrollRow(), 7);
    wheel (panel, 0.2f);
    EXPECT_EQ (panel.scrollRow(), 6);
    for (int i = 0; i < 10; ++i)
        wheel (panel, 0.5f);
    EXPECT_EQ (panel.scrollRow(), 0);

    for (int i = 0; i < 6; ++i)
        panel.handleKey (key (juce::KeyPress::downKey));
    EXPECT_EQ (panel.selectedRow(), 6);
    EXPECT_EQ (panel.scrollRow(), 2);
    for (int i = 0; i < 20; ++i)
        panel.handleKey (key (juce::KeyPress::downKey));
    EXPECT_EQ (panel.selectedRow(), 11);
    EXPECT_EQ (panel.scrollRow(), 7);
    for (int i = 0; i < 20; ++i)
        panel.handleKey (key (juce::KeyPress::upKey));
    EXPECT_EQ (panel.selectedRow(), 0);
    EXPECT_EQ (panel.scrollRow(), 0);
}

// The trash cell starts confirming that row; the remove pill hands its folder on (the panel
// keeps the row until its owner refreshes), cancel, a click in the card and Escape only stop
// confirming, a second Escape or a click outside hides.
TEST_F (RecentPanelTest, TrashConfirmsBeforeRemoving)
{
    Rig rig (fourProjects());
    auto& panel = rig.panel;
    panel.show ({});
    const auto startConfirming = [&] {
        click (panel, panel.trashBounds (2).getCentre());
        ASSERT_TRUE (panel.isConfirming());
        ASSERT_EQ (panel.confirmRow(), 2);
    };

    startConfirming();
    EXPECT_FALSE (panel.openPill().isVisible());
    EXPECT_TRUE (panel.removePill().isVisible());
    EXPECT_TRUE (panel.cancelPill().isVisible());
    EXPECT_EQ (panel.cancelPill().getRight(), 812);
    EXPECT_EQ (panel.removePill().getRight(), panel.cancelPill().getX() - 10);
    EXPECT_EQ (panel.removePill().getText(), "Move to Trash");
    gallery::keep (snapshot (panel), "recent-panel-confirming");

    // While the question stands no key but Escape acts.
    panel.handleKey (key (juce::KeyPress::returnKey));
    panel.handleKey (key (juce::KeyPress::downKey));
    EXPECT_TRUE (rig.opened.empty());
    EXPECT_TRUE (panel.isConfirming());

    clickPill (panel.removePill());
    EXPECT_EQ (rig.removed, (std::vector<juce::File> { panel.rows()[2].folder }));
    EXPECT_FALSE (panel.isConfirming());
    EXPECT_TRUE (panel.openPill().isVisible());
    EXPECT_EQ (panel.rows().size(), 4u);

    startConfirming();
    clickPill (panel.cancelPill());
    EXPECT_FALSE (panel.isConfirming());

    startConfirming();
    click (panel, panel.rowBounds (0).getCentre());
    EXPECT_FALSE (panel.isConfirming());
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (rig.opened.empty());

    startConfirming();
    EXPECT_TRUE (panel.handleKey (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isConfirming());
    EXPECT_TRUE (panel.isVisible());
    panel.handleKey (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (panel.isVisible());

    panel.show ({});
    startConfirming();
    click (panel, { 10, 10 });
    EXPECT_FALSE (panel.isConfirming());
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (rig.removed.size(), 1u);
}

// A key with the command modifier is left to the desk; every other key is taken.
TEST_F (RecentPanelTest, CommandKeysAreNotHandled)
{
    Rig rig (fourProjects());
    auto& panel = rig.panel;
    panel.show ({});
    const juce::ModifierKeys command (juce::ModifierKeys::commandModifier);
    EXPECT_FALSE (panel.handleKey (key (juce::KeyPress::returnKey, command)));
    EXPECT_FALSE (panel.handleKey (key (juce::KeyPress::escapeKey, command)));
    EXPECT_FALSE (panel.handleKey (key (juce::KeyPress::downKey, command)));
    EXPECT_EQ (panel.selectedRow(), 0);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (rig.opened.empty());
    EXPECT_TRUE (panel.handleKey (key ('a')));
    EXPECT_TRUE (panel.handleKey (key (juce::KeyPress::F5Key)));
    EXPECT_TRUE (panel.isVisible());
}

// A change of language gives the pills their new words.
TEST_F (RecentPanelTest, PillsFollowTheLanguage)
{
    Rig rig (fourProjects());
    rig.panel.show ({});
    int german = 0;
    for (int i = 0; i < 12; ++i)
        if (tamblet::i18n::languageCode (i) == "de")
            german = i;
    Phrasebook::instance().setLanguage (german);
    EXPECT_EQ (rig.panel.openPill().getText(), juce::String::fromUTF8 ("Datei öffnen…"));
    EXPECT_EQ (rig.panel.removePill().getText(), "In den Papierkorb");
    EXPECT_EQ (rig.panel.cancelPill().getText(), "Abbrechen");
    EXPECT_EQ (rig.panel.openPill().getWidth(), rig.panel.openPill().preferredWidth (34));
}

// The guard armed over a target covers it grown by 4 px and catches a click only within the
// double-click interval on its clock; a press on it disarms it.
TEST_F (RecentPanelTest, ClickGuardCatchesOnlyTheSecondClickOfADoubleClick)
{
    juce::Component parent, target;
    parent.setSize (300, 200);
    target.setBounds (40, 30, 50, 20);
    parent.addAndMakeVisible (target);
    std::uint32_t clock = 0xfffffff0u;
    ClickGuard guard;
    guard.clock = [&clock] { return clock; };
    EXPECT_FALSE (guard.catching());

    guard.armOver (target, parent);
    EXPECT_EQ (guard.getParentComponent(), &parent);
    EXPECT_EQ (guard.getBounds(), juce::Rectangle<int> (36, 26, 58, 28));
    EXPECT_EQ (parent.getIndexOfChildComponent (&guard), parent.getNumChildComponents() - 1);
    const auto timeout = static_cast<std::uint32_t> (juce::MouseEvent::getDoubleClickTimeout());
    clock += timeout - 1;
    EXPECT_TRUE (guard.catching()) << "across the counter's wrap";
    EXPECT_TRUE (guard.hitTest (5, 5));
    clock += 1;
    EXPECT_FALSE (guard.catching());
    EXPECT_FALSE (guard.hitTest (5, 5));

    guard.armOver (target, parent);
    ASSERT_TRUE (guard.catching());
    guard.mouseDown (event (guard, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_FALSE (guard.catching());
}
