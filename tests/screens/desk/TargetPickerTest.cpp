#include "brimvale/screens/desk/TargetPicker.h"

#include "brimvale/screens/DeskMenuLook.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/screens/desk/PopupCard.h"
#include "brimvale/shared/TargetGroups.h"

#include "Gallery.h"
#include "PopupFixture.h"

#include <array>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using popupfixture::minus;

namespace
{
const juce::Colour card { 0xff110b24u };
const juce::Colour accent { 0xff9778ffu };
const juce::Colour track { 0xff25174cu };
const std::array<juce::Colour, 5> bands { juce::Colour (0xff7aa7ffu), juce::Colour (0xff7be29au), juce::Colour (0xffffd75eu),
                                          juce::Colour (0xfff59a4au), juce::Colour (0xffef5a6fu) };

class TargetPickerTest : public popupfixture::PopupTest
{
protected:
    /** The index of the target row of the key; −1 when the list has none. */
    static int rowOf (const TargetList& list, const std::string& key)
    {
        const auto& rows = list.rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == TargetList::RowKind::target && rows[i].entry->key == key)
                return static_cast<int> (i);
        return -1;
    }

    static juce::Rectangle<int> boundsOf (const TargetList& list, const std::string& key)
    {
        const int index = rowOf (list, key);
        EXPECT_GE (index, 0) << key;
        return index >= 0 ? list.rows()[static_cast<std::size_t> (index)].bounds : juce::Rectangle<int>();
    }

    static int countOf (const TargetList& list, TargetList::RowKind kind)
    {
        int n = 0;
        for (const auto& row : list.rows())
            n += row.kind == kind ? 1 : 0;
        return n;
    }

    /** A picker sized as the desk screen places it. */
    static void place (TargetPicker& picker) { picker.setBounds (picker.preferredSize()); }

    static std::vector<const juce::PopupMenu::Item*> items (const juce::PopupMenu& menu)
    {
        std::vector<const juce::PopupMenu::Item*> found;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            found.push_back (&it.getItem());
        return found;
    }

    DeskMenuLook look;
};
} // namespace

// −14.0 reads −14, a half keeps its tenth, a value that rounds to nothing carries no sign, and
// every pill is wide enough for the widest value of its grid.
TEST_F (TargetPickerTest, OwnNumbersReadAsWholesOrTenthsWithTheTrueMinus)
{
    struct Case
    {
        double value;
        juce::String text;
    };
    const std::vector<Case> cases { { -14.0, minus + "14" }, { -14.5, minus + "14.5" }, { -0.04, "0" }, { -0.05, minus + "0.1" },
                                    { -1.0, minus + "1" },   { -0.3, minus + "0.3" },   { -20.0, minus + "20" }, { 0.0, "0" },
                                    { 2.5, "2.5" },          { -6.0, minus + "6" } };
    for (const auto& c : cases)
        EXPECT_EQ (ownNumberText (c.value), c.text) << c.value;

    const std::vector<double> none;
    EXPECT_EQ (pillWidthFor (none, 74), 74);
    const std::vector<double> one { -14.5 };
    const std::vector<double> many { -14.5, -20.0, -6.0 };
    EXPECT_GE (pillWidthFor (many, 0), pillWidthFor (one, 0));
    EXPECT_GT (pillWidthFor (one, 0), 24);
}

// What a target row prints when no master serves it: the target's loudness as a whole number
// ("auto" before a mode's), a curve mode's cap after "up to", nothing without either; a master's
// result replaces both numbers.
TEST_F (TargetPickerTest, TheLoudnessCellTellsTheTargetOrTheMastersResult)
{
    TargetRow fixed;
    fixed.key = "lp";
    fixed.lufs = -13.5;
    fixed.dbtp = -1.0;
    auto cell = loudnessCell (fixed, nullptr);
    EXPECT_EQ (cell.text, minus + "14");
    EXPECT_TRUE (cell.prefix.isEmpty());
    EXPECT_DOUBLE_EQ (cell.ceiling, -1.0);

    TargetRow mode = fixed;
    mode.automatic = true;
    EXPECT_EQ (loudnessCell (mode, nullptr).prefix, "auto");

    TargetRow capped;
    capped.key = "curve4Dense";
    capped.upTo = -8.4;
    capped.dbtp = -0.3;
    cell = loudnessCell (capped, nullptr);
    EXPECT_EQ (cell.text, minus + "8");
    EXPECT_EQ (cell.prefix, "up to");

    TargetRow bare;
    bare.dbtp = -2.0;
    cell = loudnessCell (bare, nullptr);
    EXPECT_FALSE (cell.value.has_value());
    EXPECT_TRUE (cell.text.isEmpty());

    Desk::Master master;
    master.result = MasterResult {};
    master.result->integratedLufs = -9.26;
    master.result->truePeakDbtp = -0.04;
    cell = loudnessCell (capped, &master);
    EXPECT_EQ (cell.text, minus + "9.3");
    EXPECT_TRUE (cell.prefix.isEmpty());
    EXPECT_DOUBLE_EQ (cell.ceiling, -0.04);
    const Desk::Master queued;
    EXPECT_EQ (loudnessCell (capped, &queued).prefix, "up to");
}

// Edition 0: the streaming modes, the releases and the standards under their headings, the own
// target after a separator; no warm row, no More row, and always 340 px wide.
TEST_F (TargetPickerTest, EditionZeroShowsOneListOfFourGroups)
{
    Desk desk (Edition::zero);
    TargetPicker picker (desk, &look);
    place (picker);
    EXPECT_EQ (picker.getWidth(), 340);
    auto& list = picker.mainList();
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 0, 340, list.preferredHeight()));

    std::vector<std::string> headings;
    for (const auto& row : list.rows())
        if (row.kind == TargetList::RowKind::header)
            headings.push_back (row.group->key);
    EXPECT_EQ (headings, (std::vector<std::string> { "groupForStreaming", "groupRelease", "groupStandards" }));
    EXPECT_EQ (countOf (list, TargetList::RowKind::separator), 1);
    EXPECT_EQ (countOf (list, TargetList::RowKind::warm), 0);
    EXPECT_EQ (countOf (list, TargetList::RowKind::more), 0);
    EXPECT_GE (rowOf (list, "own"), 0);
    EXPECT_GE (rowOf (list, "ebu"), 0);

    // The rows follow one another from 10 px down and leave 10 px under the last.
    int y = 10;
    for (const auto& row : list.rows())
    {
        EXPECT_EQ (row.bounds.getY(), y);
        y = row.bounds.getBottom();
    }
    EXPECT_EQ (list.preferredHeight(), y + 10);

    // Nothing here opens a second list, whatever asks.
    if (list.onMore)
        list.onMore();
    EXPECT_EQ (picker.preferredSize().getWidth(), 340);
    EXPECT_FALSE (picker.moreList().isVisible());

    gallery::keep (snapshot (picker), "target-picker-edition0");
}

// Edition 1: "More" widens the picker to 688 px with the further groups at its left; a second
// click folds them and the picker stays; closing the picker folds them too.
TEST_F (TargetPickerTest, EditionOneOpensAndFoldsTheMoreList)
{
    Desk desk (Edition::one);
    TargetPicker picker (desk, &look);
    int sizeCalls = 0;
    picker.onSizeChanged = [&] {
        ++sizeCalls;
        place (picker);
    };
    place (picker);
    picker.setVisible (true);
    auto& list = picker.mainList();
    EXPECT_EQ (picker.getWidth(), 340);
    EXPECT_EQ (countOf (list, TargetList::RowKind::warm), 1);
    EXPECT_EQ (rowOf (list, "ebu"), -1);
    ASSERT_EQ (list.rows().back().kind, TargetList::RowKind::more);
    EXPECT_EQ (list.preferredHeight(), list.rows().back().bounds.getBottom() + 10);

    const auto moreRow = list.rows().back().bounds;
    click (list, moreRow.getCentre());
    EXPECT_EQ (sizeCalls, 1);
    EXPECT_TRUE (picker.isMoreOpen());
    EXPECT_TRUE (list.isMoreOpen());
    EXPECT_EQ (picker.getWidth(), 688);
    auto& more = picker.moreList();
    EXPECT_TRUE (more.isVisible());
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (348, 0, 340, list.preferredHeight()));
    EXPECT_EQ (more.getBounds(), juce::Rectangle<int> (0, 0, 340, more.preferredHeight()));
    EXPECT_EQ (picker.getHeight(), std::max (list.preferredHeight(), more.preferredHeight()));
    EXPECT_GE (rowOf (more, "ebu"), 0);
    EXPECT_GE (rowOf (more, "spotify"), 0);
    EXPECT_EQ (countOf (more, TargetList::RowKind::more), 0);
    gallery::keep (snapshot (picker), "target-picker-edition1-more");

    click (list, moreRow.getCentre());
    EXPECT_EQ (sizeCalls, 2);
    EXPECT_FALSE (picker.isMoreOpen());
    EXPECT_TRUE (picker.isVisible());
    EXPECT_FALSE (more.isVisible());
    EXPECT_EQ (picker.getWidth(), 340);
    EXPECT_EQ (list.getX(), 0);

    click (list, moreRow.getCentre());
    EXPECT_EQ (picker.getWidth(), 688);
    picker.close();
    EXPECT_EQ (sizeCalls, 4);
    EXPECT_FALSE (picker.isVisible());
    EXPECT_FALSE (picker.isMoreOpen());
    EXPECT_FALSE (list.isMoreOpen());
    EXPECT_EQ (picker.preferredSize().getWidth(), 340);

    // Closing a folded picker asks for no new size.
    picker.close();
    EXPECT_EQ (sizeCalls, 4);
}

// A click on a target's row ticks it into the wishes and a second one takes it out; a click on a
// heading, on a separator or one that dragged does nothing. The tick box shows the wish.
TEST_F (TargetPickerTest, ClicksTickAndUntickTargets)
{
    Desk desk (Edition::zero);
    desk.setWishes ({});
    TargetPicker picker (desk, &look);
    place (picker);
    auto& list = picker.mainList();
    const auto lp = boundsOf (list, "lp");

    auto image = snapshot (list);
    EXPECT_EQ (near (image, { 18, lp.getY() + 8, 3, 3 }, accent), 0);
    click (list, lp.getCentre());
    EXPECT_EQ (desk.wishes(), (std::vector<std::string> { "lp" }));
    image = snapshot (list);
    EXPECT_EQ (near (image, { 18, lp.getY() + 8, 3, 3 }, accent, 8), 9);
    click (list, lp.getCentre());
    EXPECT_TRUE (desk.wishes().empty());

    drag (list, lp.getCentre(), lp.getCentre() + juce::Point<int> (0, 40));
    EXPECT_TRUE (desk.wishes().empty());
    for (const auto& row : list.rows())
        if (row.kind == TargetList::RowKind::header || row.kind == TargetList::RowKind::separator)
            click (list, row.bounds.getCentre());
    EXPECT_TRUE (desk.wishes().empty());
    EXPECT_EQ (list.rowAt (list.rows().front().bounds.getCentre()), -1);
}

// A target with a made, measured master shows its colour dot and "#n" in place of the tick box and
// the master's numbers; a click makes the master active. One still being made draws a 2 px bar in
// the target's colour along the row's foot and takes no click.
TEST_F (TargetPickerTest, ATargetWithAMasterShowsItAndMakesItActive)
{
    Desk desk (Edition::zero);
    const int made = put (desk, "lp", "Vinyl", MasterState::made);
    resultIn (desk, made, -14.2, -1.5, true);
    const int making = put (desk, "cd", "CD", MasterState::making);
    desk.find (making)->progress.fraction = 0.5;
    TargetPicker picker (desk, &look);
    place (picker);
    auto& list = picker.mainList();
    const auto lp = boundsOf (list, "lp");
    const auto cd = boundsOf (list, "cd");

    const auto image = snapshot (list);
    gallery::keep (image, "target-picker-masters");
    EXPECT_GE (near (image, { 20, lp.getY() + 11, 6, 6 }, traceColour ("lp"), 8), 30);
    EXPECT_GT (inked (image, { 30, lp.getY() + 4, 28, 20 }, card), 10);
    EXPECT_EQ (near (image, { 16, lp.getY() + 4, 14, 20 }, juce::Colour (0xff9aa7b5u), 40), 0);

    const int foot = cd.getBottom() - 3;
    EXPECT_EQ (near (image, { 64, foot, 120, 2 }, traceColour ("cd"), 8), 240);
    EXPECT_EQ (near (image, { 200, foot, 120, 2 }, track, 8), 240);
    EXPECT_EQ (near (image, { 64, foot - 2, 120, 2 }, traceColour ("cd"), 40), 0);
    EXPECT_EQ (near (image, { 64, lp.getBottom() - 3, 200, 2 }, traceColour ("lp"), 40), 0);

    click (list, cd.getCentre());
    EXPECT_EQ (desk.active(), 0);
    EXPECT_FALSE (desk.isWished ("cd"));
    click (list, lp.getCentre());
    EXPECT_EQ (desk.active(), made);
    EXPECT_FALSE (desk.isWished ("lp"));
}

// The loudness number of a row takes its band's colour, the bounds belonging to the quieter band;
// so does the true peak.
TEST_F (TargetPickerTest, NumbersTakeTheColoursOfTheirBands)
{
    struct Case
    {
        double lufs;
        std::size_t lufsBand;
        double peak;
        std::size_t peakBand;
    };
    const std::vector<Case> cases { { -19.5, 0, -1.95, 0 }, { -11.5, 1, -0.95, 1 }, { -10.5, 2, -0.94, 4 },
                                    { -9.5, 3, -1.94, 1 },  { -9.4, 4, -3.0, 0 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (loudnessBandColour (c.lufs), bands[c.lufsBand]) << c.lufs;
        EXPECT_EQ (truePeakBandColour (c.peak), bands[c.peakBand]) << c.peak;

        Desk desk (Edition::zero);
        const int number = put (desk, "lp", "Vinyl", MasterState::made);
        resultIn (desk, number, c.lufs, c.peak, true);
        TargetPicker picker (desk, &look);
        place (picker);
        const auto row = boundsOf (picker.mainList(), "lp");
        const auto image = snapshot (picker.mainList());
        const juce::Rectangle<int> lufsColumn (194, row.getY(), 80, 28);
        const juce::Rectangle<int> peakColumn (280, row.getY(), 44, 28);
        for (std::size_t b = 0; b < bands.size(); ++b)
        {
            EXPECT_EQ (near (image, lufsColumn, bands[b], 6) > 4, b == c.lufsBand) << c.lufs << " band " << b;
            EXPECT_EQ (near (image, peakColumn, bands[b], 6) > 4, b == c.peakBand) << c.peak << " band " << b;
        }
    }
}

// The own row shows its pills in place of the numbers, with the snapped own target; a value
// chosen in a pill's menu becomes the desk's own target and the pill's text.
TEST_F (TargetPickerTest, TheOwnPillsShowAndChooseTheOwnTarget)
{
    Desk desk (Edition::zero);
    TargetPicker picker (desk, &look);
    place (picker);
    auto& list = picker.mainList();
    auto* lufs = list.ownLoudnessPill();
    auto* dbtp = list.ownCeilingPill();
    ASSERT_NE (lufs, nullptr);
    ASSERT_NE (dbtp, nullptr);
    EXPECT_EQ (lufs->getTooltip(), "LUFS");
    EXPECT_EQ (dbtp->getTooltip(), "dBTP");

    const auto own = boundsOf (list, "own");
    EXPECT_EQ (dbtp->getBounds().getRight(), 340 - 16);
    EXPECT_EQ (lufs->getBounds().getRight(), dbtp->getX() - 6);
    EXPECT_EQ (lufs->getY(), own.getY() + 2);
    EXPECT_EQ (lufs->getHeight(), 24);
    EXPECT_GE (lufs->getWidth(), 74);
    EXPECT_GE (dbtp->getWidth(), 66);
    EXPECT_EQ (pillWidthFor (ownLoudnessGrid(), 74), lufs->getWidth());

    const auto loudness = list.ownList (true);
    const auto loudnessItems = items (loudness);
    ASSERT_EQ (loudnessItems.size(), 29u);
    EXPECT_EQ (loudnessItems.front()->text, minus + "20");
    EXPECT_EQ (loudnessItems.back()->text, minus + "6");
    std::vector<juce::String> ticked;
    for (const auto* item : loudnessItems)
        if (item->isTicked)
            ticked.push_back (item->text);
    EXPECT_EQ (ticked, (std::vector<juce::String> { minus + "14" }));
    EXPECT_EQ (loudnessItems[12]->itemID, 13);
    EXPECT_EQ (loudnessItems[15]->text, minus + "12.5");

    // The desk holds a value between two grid points: the pill and the menu show the snapped one.
    desk.setOwnTarget ({ -14.2, -1.04 });
    loudnessItems[15]->action();
    EXPECT_DOUBLE_EQ (desk.own().lufs, -12.5);
    EXPECT_DOUBLE_EQ (desk.own().dbtp, -1.0);

    const auto ceiling = list.ownList (false);
    const auto ceilingItems = items (ceiling);
    ASSERT_EQ (ceilingItems.size(), 7u);
    EXPECT_TRUE (ceilingItems[3]->isTicked);
    EXPECT_EQ (ceilingItems[3]->text, minus + "1");
    ceilingItems[5]->action();
    EXPECT_DOUBLE_EQ (desk.own().dbtp, -0.3);

    // The own row prints no numbers of its own: its pills stand there.
    const auto image = snapshot (list);
    gallery::keep (image, "target-picker-own");
    const juce::Rectangle<int> numbers (62, own.getY(), lufs->getX() - 62, 28);
    for (const auto& band : bands)
        EXPECT_LE (near (image, numbers, band, 6), 4);
}

// The pills read the snapped own target, "−14" and "−1" for the desk's defaults, and follow the
// desk's own target through its look: each is drawn as a chooser pill of that text.
TEST_F (TargetPickerTest, TheOwnPillsReadTheOwnTarget)
{
    Desk desk (Edition::zero);
    TargetPicker picker (desk, &look);
    place (picker);
    auto& lufs = *picker.mainList().ownLoudnessPill();
    auto& dbtp = *picker.mainList().ownCeilingPill();
    const auto drawnAs = [] (tamblet::dorvel::Pill& pill, const juce::String& text) {
        tamblet::dorvel::Pill reference ({}, accent, 0);
        reference.setSecondStyle (true);
        reference.setText (text);
        reference.setSize (pill.getWidth(), pill.getHeight());
        const auto shown = snapshot (pill);
        const auto expected = snapshot (reference);
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if (shown.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (drawnAs (lufs, minus + "14"));
    EXPECT_TRUE (drawnAs (dbtp, minus + "1"));
    EXPECT_FALSE (drawnAs (lufs, minus + "14.5"));

    desk.setOwnTarget ({ -14.6, -0.45 });
    EXPECT_TRUE (drawnAs (lufs, minus + "14.5"));
    EXPECT_TRUE (drawnAs (dbtp, minus + "0.5"));
}

// Edition 1's warm row: a click on a segment sets the character; the lit segment follows it.
TEST_F (TargetPickerTest, TheWarmSwitchSetsTheCharacter)
{
    Desk desk (Edition::one);
    TargetPicker picker (desk, &look);
    place (picker);
    auto& list = picker.mainList();
    const TargetList::Row* warm = nullptr;
    for (const auto& row : list.rows())
        if (row.kind == TargetList::RowKind::warm)
            warm = &row;
    ASSERT_NE (warm, nullptr);
    const int top = warm->bounds.getY() + (warm->bounds.getHeight() - 20) / 2;

    // On a 340 px row the switch starts 62 px in: Neutral 62..126, Warm 126..190.
    auto image = snapshot (list);
    EXPECT_GT (near (image, { 66, top + 3, 6, 14 }, accent, 8), 60);
    EXPECT_EQ (near (image, { 130, top + 3, 6, 14 }, accent, 8), 0);
    click (list, { 150, top + 10 });
    EXPECT_TRUE (desk.warm());
    image = snapshot (list);
    EXPECT_EQ (near (image, { 66, top + 3, 6, 14 }, accent, 8), 0);
    EXPECT_GT (near (image, { 130, top + 3, 6, 14 }, accent, 8), 60);
    click (list, { 250, top + 10 });
    EXPECT_TRUE (desk.warm());
    click (list, { 70, top + 10 });
    EXPECT_FALSE (desk.warm());
}

// Hovering lights target rows and the More row only; leaving the list clears it.
TEST_F (TargetPickerTest, HoverLightsOnlyRowsThatAct)
{
    Desk desk (Edition::one);
    TargetPicker picker (desk, &look);
    place (picker);
    auto& list = picker.mainList();
    const juce::Colour plate = juce::Colour (0xff181130u).brighter (0.25f);
    const auto lp = boundsOf (list, "lp");
    const auto heading = list.rows().front().bounds;
    // The strip left of the content, inside the plate: only a plate changes it.
    const auto margin = [] (juce::Rectangle<int> row) { return juce::Rectangle<int> (8, row.getY() + 4, 6, row.getHeight() - 8); };

    list.mouseMove (event (list, lp.getCentre().toFloat(), lp.getCentre().toFloat(), false));
    EXPECT_EQ (near (snapshot (list), margin (lp), plate, 4), 6 * (lp.getHeight() - 8));
    list.mouseMove (event (list, heading.getCentre().toFloat(), heading.getCentre().toFloat(), false));
    EXPECT_EQ (near (snapshot (list), margin (heading), plate, 4), 0);
    EXPECT_EQ (near (snapshot (list), margin (lp), plate, 4), 0);
    list.mouseMove (event (list, lp.getCentre().toFloat(), lp.getCentre().toFloat(), false));
    list.mouseExit (event (list, { -5.0f, -5.0f }, { -5.0f, -5.0f }, false));
    EXPECT_EQ (near (snapshot (list), margin (lp), plate, 4), 0);

    const auto more = list.rows().back().bounds;
    list.mouseMove (event (list, more.getCentre().toFloat(), more.getCentre().toFloat(), false));
    EXPECT_EQ (near (snapshot (list), margin (more), plate, 4), 6 * (more.getHeight() - 8));
}

// A list narrower than its margins still lays out, paints and takes clicks.
TEST_F (TargetPickerTest, ANarrowListStillWorks)
{
    Desk desk (Edition::one);
    desk.setWishes ({});
    const int number = put (desk, "lp", "Vinyl", MasterState::made);
    resultIn (desk, number, -12.0, -1.0, true);
    TargetList list (desk, targetGroups (1).main, true, nullptr);
    list.setSize (20, list.preferredHeight());
    const auto image = snapshot (list);
    EXPECT_EQ (image.getWidth(), 20);
    click (list, boundsOf (list, "cd").getCentre());
    EXPECT_TRUE (desk.isWished ("cd"));
    click (list, boundsOf (list, "lp").getCentre());
    EXPECT_EQ (desk.active(), number);

    TargetPicker picker (desk, &look);
    picker.setSize (200, 300);
    EXPECT_EQ (picker.mainList().getBounds(), juce::Rectangle<int> (0, 0, 200, picker.mainList().preferredHeight()));
}

// In every language the More row's word and its note stand apart, open or closed.
TEST_F (TargetPickerTest, TheMoreRowsWordsKeepApartInEveryLanguage)
{
    auto& book = tamblet::i18n::Phrasebook::instance();
    Desk desk (Edition::one);
    TargetList list (desk, targetGroups (1).main, true, nullptr);
    list.setSize (340, list.preferredHeight());
    const auto row = list.rows().back().bounds;
    juce::Image strip (juce::Image::ARGB, 340, 2 * row.getHeight() * 12, true);
    for (int language = 0; language < 12; ++language)
    {
        book.setLanguage (language);
        for (const bool open : { false, true })
        {
            list.setMoreOpen (open);
            const auto image = list.createComponentSnapshot (row, false);
            juce::Graphics (strip).drawImageAt (image, 0, (2 * language + (open ? 1 : 0)) * row.getHeight());
            // The word is drawn in the text colour, which the muted note never reaches: after the
            // word's last such column come at least 6 blank ones.
            int wordEnd = 0;
            for (int x = 0; x < 200; ++x)
                if (near (image, { x, 0, 1, image.getHeight() }, juce::Colour (0xffe7edf5u), 30) > 0)
                    wordEnd = x;
            const auto ground = image.getPixelAt (328, image.getHeight() / 2);
            const int shared = inked (image, { wordEnd + 2, 4, 6, image.getHeight() - 8 }, ground);
            EXPECT_EQ (shared, 0) << language << (open ? " open" : " closed");
        }
    }
    book.setLanguage (0);
    gallery::keep (strip, "target-picker-more-rows");
}
