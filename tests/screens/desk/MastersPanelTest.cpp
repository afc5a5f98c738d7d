#include "brimvale/screens/desk/MastersPanel.h"

#include "brimvale/screens/TargetLook.h"

#include "Gallery.h"
#include "PopupFixture.h"

#include <string>
#include <utility>
#include <vector>

using namespace tamblet::brimvale;
using Kind = MastersPanel::RowKind;

namespace
{
const juce::Colour card { 0xff110b24u };

/** Counts the desk's calls of each kind. */
struct Heard final : Desk::Listener
{
    void mastersChanged() override { ++masters; }
    void lookChanged() override { ++looks; }
    int masters = 0;
    int looks = 0;
};

class MastersPanelTest : public popupfixture::PopupTest
{
protected:
    static std::vector<std::pair<Kind, int>> layoutOf (const MastersPanel& panel)
    {
        std::vector<std::pair<Kind, int>> rows;
        for (const auto& row : panel.rows())
            rows.emplace_back (row.kind, row.bounds.getY());
        return rows;
    }

    static juce::Rectangle<int> rowBounds (const MastersPanel& panel, Kind kind, int number = 0)
    {
        for (const auto& row : panel.rows())
            if (row.kind == kind && row.masterNumber == number)
                return row.bounds;
        ADD_FAILURE() << "no such row";
        return {};
    }

    static void show (MastersPanel& panel) { panel.setSize (MastersPanel::panelWidth, panel.preferredHeight()); }
};
} // namespace

// Without masters: the original, a separator and the clear row (87 px in Edition 0), with the two
// lane switches and a second separator before the clear row in Edition 1 (158 px); every master
// adds a row of 30 px after the original.
TEST_F (MastersPanelTest, RowsFollowTheMastersAndTheEdition)
{
    Desk zero (Edition::zero);
    MastersPanel plain (zero);
    EXPECT_EQ (layoutOf (plain), (std::vector<std::pair<Kind, int>> { { Kind::original, 8 }, { Kind::clearProject, 49 } }));
    EXPECT_EQ (plain.separators(), (std::vector<int> { 43 }));
    EXPECT_EQ (plain.preferredHeight(), 87);
    for (const auto& row : plain.rows())
        EXPECT_EQ (row.bounds.withY (0), juce::Rectangle<int> (0, 0, 380, 30));

    Desk one (Edition::one);
    MastersPanel lanes (one);
    EXPECT_EQ (layoutOf (lanes), (std::vector<std::pair<Kind, int>> {
                                     { Kind::original, 8 }, { Kind::grSwitch, 49 }, { Kind::deltaSwitch, 79 }, { Kind::clearProject, 120 } }));
    EXPECT_EQ (lanes.separators(), (std::vector<int> { 43, 114 }));
    EXPECT_EQ (lanes.preferredHeight(), 158);
    show (lanes);
    gallery::keep (snapshot (lanes), "masters-panel-edition1-empty");

    int heightCalls = 0;
    plain.onHeightChanged = [&] { ++heightCalls; };
    const int first = put (zero, "lp", "Vinyl", MasterState::made);
    const int second = put (zero, "cd", "CD", MasterState::queued);
    EXPECT_EQ (heightCalls, 2);
    EXPECT_EQ (layoutOf (plain), (std::vector<std::pair<Kind, int>> {
                                     { Kind::original, 8 }, { Kind::master, 38 }, { Kind::master, 68 }, { Kind::clearProject, 109 } }));
    EXPECT_EQ (plain.rows()[1].masterNumber, first);
    EXPECT_EQ (plain.rows()[2].masterNumber, second);
    EXPECT_EQ (plain.separators(), (std::vector<int> { 103 }));
    EXPECT_EQ (plain.preferredHeight(), 147);

    // A change that leaves the rows as they were asks for no new height.
    zero.notifyMasters();
    zero.notifyMaster (first);
    EXPECT_EQ (heightCalls, 2);
    zero.removeMaster (first);
    EXPECT_EQ (heightCalls, 3);
    EXPECT_EQ (plain.preferredHeight(), 117);
}

// The eye of a row shows or hides its block; with every block hidden the panel still lists them
// all, with closed eyes and dimmed labels.
TEST_F (MastersPanelTest, TheEyeTogglesABlock)
{
    Desk desk (Edition::zero);
    const int number = put (desk, "lp", "Vinyl", MasterState::made);
    MastersPanel panel (desk);
    show (panel);
    Heard heard;
    desk.addListener (&heard);

    const auto original = rowBounds (panel, Kind::original);
    const auto master = rowBounds (panel, Kind::master, number);
    const juce::Rectangle<int> eye (20, 0, 18, 18);
    const auto open = snapshot (panel);

    click (panel, original.getCentre());
    EXPECT_TRUE (desk.look().originalHidden);
    EXPECT_EQ (heard.masters, 1);
    click (panel, master.getCentre());
    EXPECT_TRUE (desk.find (number)->hidden);
    EXPECT_EQ (heard.masters, 2);
    EXPECT_EQ (layoutOf (panel).size(), 3u);

    const auto closed = snapshot (panel);
    gallery::keep (closed, "masters-panel-all-hidden");
    const auto differs = [&] (juce::Rectangle<int> area) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += open.getPixelAt (x, y) != closed.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    EXPECT_GT (differs (eye.withY (original.getY() + 6)), 10);
    EXPECT_GT (differs (eye.withY (master.getY() + 6)), 10);
    // The label turns from the text colour to the dim one.
    const juce::Rectangle<int> label (62, master.getY() + 6, 120, 18);
    EXPECT_GT (near (open, label, juce::Colour (0xffe7edf5u), 8), 10);
    EXPECT_EQ (near (closed, label, juce::Colour (0xffe7edf5u), 8), 0);
    EXPECT_GT (near (closed, label, juce::Colour (0xff9aa7b5u), 8), 10);

    click (panel, original.getCentre());
    EXPECT_FALSE (desk.look().originalHidden);
    drag (panel, master.getCentre(), master.getCentre() + juce::Point<int> (0, 30));
    EXPECT_TRUE (desk.find (number)->hidden);
    desk.removeListener (&heard);
}

// A master whose result is in shows its loudness and true peak in their bands' colours at the
// right end; a hidden one shows them faded; one without a result shows its label alone.
TEST_F (MastersPanelTest, MadeMastersShowTheirNumbers)
{
    Desk desk (Edition::one);
    const int loud = put (desk, "curve4Dense", "Dense", MasterState::made);
    resultIn (desk, loud, -9.0, -0.3, true);
    const int quiet = put (desk, "lp", "Vinyl", MasterState::finishing);
    resultIn (desk, quiet, -19.6, -2.0, false);
    const int waiting = put (desk, "cd", "CD", MasterState::making);
    const int fitted = put (desk, "spotify", "Spotify", MasterState::made);
    resultIn (desk, fitted, -14.0, -1.0, true);
    desk.find (fitted)->fitOf = loud;
    desk.find (fitted)->hidden = true;
    desk.notifyMasters();
    MastersPanel panel (desk);
    show (panel);
    const auto image = snapshot (panel);
    gallery::keep (image, "masters-panel-masters");

    const auto lufsOf = [&] (int number) { return rowBounds (panel, Kind::master, number).withX (264).withWidth (58); };
    const auto peakOf = [&] (int number) { return rowBounds (panel, Kind::master, number).withX (322).withWidth (44); };
    EXPECT_GT (near (image, lufsOf (loud), juce::Colour (0xffef5a6fu), 6), 4);
    EXPECT_GT (near (image, peakOf (loud), juce::Colour (0xffef5a6fu), 6), 4);
    EXPECT_GT (near (image, lufsOf (quiet), juce::Colour (0xff7aa7ffu), 6), 4);
    EXPECT_GT (near (image, peakOf (quiet), juce::Colour (0xff7aa7ffu), 6), 4);
    EXPECT_EQ (inked (image, lufsOf (waiting).getUnion (peakOf (waiting)), card), 0);
    // Faded to half: the hidden master's green numbers never reach their full colour.
    EXPECT_EQ (near (image, lufsOf (fitted), juce::Colour (0xff7be29au), 6), 0);
    EXPECT_GT (inked (image, lufsOf (fitted), card), 10);

    // The dot is the target's colour, at full strength only while the block shows.
    const auto dotOf = [&] (int number) { return juce::Rectangle<int> (50, rowBounds (panel, Kind::master, number).getY() + 13, 4, 4); };
    EXPECT_EQ (near (image, dotOf (loud), traceColour ("curve4Dense"), 6), 16);
    EXPECT_EQ (near (image, dotOf (fitted), traceColour ("spotify"), 6), 0);
}

// The lane switches of Edition 1: a click on a segment picks its place (the lit one again keeps
// it), a click beside the segments moves to the next place; the clear row asks to clear.
TEST_F (MastersPanelTest, TheSwitchesPlaceTheLanesAndTheLastRowClears)
{
    Desk desk (Edition::one);
    MastersPanel panel (desk);
    show (panel);
    int clears = 0;
    panel.onClearProject = [&] { ++clears; };
    const int gr = rowBounds (panel, Kind::grSwitch).getCentreY();
    const int delta = rowBounds (panel, Kind::deltaSwitch).getCentreY();

    // The switch sits at the content's right end: off 168..216, in blocks 216..300, lane 300..366.
    struct Case
    {
        int y;
        int x;
        LanePlace gr;
        LanePlace delta;
    };
    const std::vector<Case> cases { { gr, 330, LanePlace::lane, LanePlace::off },
                                    { gr, 60, LanePlace::off, LanePlace::off },
                                    { gr, 60, LanePlace::inBlocks, LanePlace::off },
                                    { gr, 250, LanePlace::inBlocks, LanePlace::off },
                                    { delta, 190, LanePlace::inBlocks, LanePlace::off },
                                    { delta, 372, LanePlace::inBlocks, LanePlace::inBlocks },
                                    { delta, 310, LanePlace::inBlocks, LanePlace::lane } };
    for (const auto& c : cases)
    {
        click (panel, { c.x, c.y });
        EXPECT_EQ (desk.look().grPlace, c.gr) << c.x;
        EXPECT_EQ (desk.look().deltaPlace, c.delta) << c.x;
    }
    gallery::keep (snapshot (panel), "masters-panel-switches");

    EXPECT_EQ (clears, 0);
    click (panel, rowBounds (panel, Kind::clearProject).getCentre());
    EXPECT_EQ (clears, 1);
    click (panel, { 190, panel.separators().front() });
    EXPECT_EQ (clears, 1);
}

// A panel narrower than its margins paints and still takes clicks.
TEST_F (MastersPanelTest, ANarrowPanelStillTakesClicks)
{
    Desk desk (Edition::one);
    const int number = put (desk, "lp", "Vinyl", MasterState::made);
    resultIn (desk, number, -12.0, -1.0, true);
    MastersPanel panel (desk);
    panel.setSize (20, panel.preferredHeight());
    EXPECT_EQ (snapshot (panel).getWidth(), 20);
    click (panel, { 10, rowBounds (panel, Kind::original).getCentreY() });
    EXPECT_TRUE (desk.look().originalHidden);
    click (panel, { 10, rowBounds (panel, Kind::grSwitch).getCentreY() });
    EXPECT_EQ (desk.look().grPlace, LanePlace::inBlocks);
}
