#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/screens/desk/BlockColumn.h"
#include "brimvale/screens/desk/LegendBar.h"
#include "brimvale/screens/desk/MeasurementsDrawer.h"
#include "brimvale/screens/desk/TimeRuler.h"
#include "dorvel/widgets/ConfirmDialog.h"

#include "DrawerTestSupport.h"
#include "Gallery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::brimvale;
using drawertest::clickAt;
using drawertest::snapshot;

namespace
{
juce::String utf8 (const std::string& text) { return juce::String::fromUTF8 (text.c_str()); }

/** The 44.1 kHz, 24-bit stereo tone, measured once. */
const Measured& measuredTone()
{
    static const Measured tone = *drawertest::measure (drawertest::writeTone (5.0, -23.0, 44100.0, 2, 24));
    return tone;
}

ReadingRow reading (int kind, std::string value, std::string help = "help")
{
    ReadingRow row;
    row.kind = kind;
    row.label = "unused";
    row.value = std::move (value);
    row.detail = std::move (help);
    return row;
}

/** A drawer over a desk, a track model and the desk's downloads. */
struct Rig
{
    explicit Rig (int height = 700)
    {
        drawer.setSize (320, height);
    }

    /** Master #2 "Dense", made and measured from the tone, with its readings and log, not yet
        settled or graded. */
    Desk::Master& addMadeMaster (int bits = 24)
    {
        Desk::Master master;
        master.number = 2;
        master.targetKey = "maxDense";
        master.targetName = "Dense";
        master.state = MasterState::made;
        master.measured = measuredTone();
        MasterResult result;
        result.sampleRate = 44100.0;
        result.bitDepth = static_cast<std::uint32_t> (bits);
        result.readings = { reading (1, "Dense"), reading (2, "-1.0 dBTP", "The ceiling."),
                            reading (4, "as the source"), reading (9, "-3.2 dB"), reading (12, "small"),
                            reading (21, "none \xC2\xB7 0.4 dB at 2:10") };
        result.lines = { { 59.96, "limiter at -1.2 dB" }, { 65.3, "ceiling -0.5 dBTP" } };
        master.result = std::move (result);
        auto& added = desk.adoptMaster (std::move (master));
        desk.setActive (2);
        return added;
    }

    /** The centre of painted row i, given the row heights the drawer uses. */
    juce::Point<float> rowCentre (int i) const
    {
        const float r = drawer.rowHeight();
        float top = 62.0f;
        for (int k = 0; k < i; ++k)
            top += (k == drawer.damageRow() || ! drawer.secondLines()[static_cast<std::size_t> (k)].empty()) ? 2.0f * r : r;
        return { 160.0f, top + r / 2.0f };
    }

    /** The desk's words, loaded before the drawer words its first table. */
    bool wordsLoaded = (drawertest::loadDeskWords(), true);
    Desk desk { Edition::zero };
    std::vector<StreamingService> services = streamingServices();
    dorvel::TrackModel track { services };
    dorvel::ConfirmDialog dialog;
    Downloads downloads { desk, &track, nullptr, nullptr, dialog, [] { return static_cast<juce::Component*> (nullptr); } };
    MeasurementsDrawer drawer { desk, track, downloads };
};

struct MenuLine
{
    int id;
    bool enabled;
    bool header;
    juce::String text;
};

std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            lines.push_back ({ item.itemID, item.isEnabled, item.isSectionHeader, item.text });
    }
    return lines;
}
} // namespace

// Without a report the original's drawer has no rows (a 16 px rows block under the 56 px
// header), asks for a click on a row, and its copy menu offers nothing.
TEST (MeasurementsDrawer, TheOriginalWithoutAReportOffersNothing)
{
    Rig rig;
    EXPECT_EQ (rig.drawer.title(), juce::String ("Original"));
    EXPECT_TRUE (rig.drawer.rows().empty());
    EXPECT_EQ (rig.drawer.rowHeight(), 34.0f);
    EXPECT_EQ (rig.drawer.readingText(), juce::String ("Click a row to read it"));
    EXPECT_FALSE (rig.drawer.downloadButton().isEnabled());

    const auto lines = linesOf (rig.drawer.copyMenu());
    ASSERT_EQ (lines.size(), 7u);
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, juce::String ("Original"));
    EXPECT_EQ (lines[1].id, 100);
    EXPECT_EQ (lines[1].text, juce::String ("Copy these measurements"));
    EXPECT_TRUE (lines[2].header);
    EXPECT_EQ (lines[2].text, juce::String ("The original's report"));
    const int ids[] = { 1, 2, 3, 4 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (lines[static_cast<std::size_t> (3 + i)].id, ids[i]);
    for (const auto& line : lines)
    {
        if (! line.header)
        {
            EXPECT_FALSE (line.enabled) << line.text;
        }
    }

    // The reading box starts under the header, the empty rows block and a 4 px gap.
    const auto* box = rig.drawer.getChildComponent (2);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getY(), 56 + 16 + 4);
}

// The original's measured tone gives seven rows; a click on a row reads its help, a click on
// the header or below the rows changes nothing; the copy menu's items are then enabled.
TEST (MeasurementsDrawer, TheOriginalsRowsReadTheirHelpOnAClick)
{
    Rig rig;
    rig.track.setReport (measuredTone());
    ASSERT_EQ (rig.drawer.rows().size(), 7u);
    EXPECT_EQ (rig.drawer.damageRow(), -1);
    EXPECT_EQ (utf8 (rig.drawer.rows()[6].value), juce::String::fromUTF8 ("44.1 kHz \xC2\xB7 stereo"));
    for (const auto& line : linesOf (rig.drawer.copyMenu()))
    {
        if (! line.header)
        {
            EXPECT_TRUE (line.enabled) << line.text;
        }
    }

    snapshot (rig.drawer);
    clickAt (rig.drawer, rig.rowCentre (1));
    EXPECT_EQ (rig.drawer.selectedRow(), 1);
    EXPECT_EQ (rig.drawer.readingText(),
               juce::String ("True peak\n\nThe highest peak between the samples too, as a converter or an encoder will see it."));

    clickAt (rig.drawer, { 100.0f, 20.0f });
    clickAt (rig.drawer, { 160.0f, rig.rowCentre (6).y + 24.0f });
    EXPECT_EQ (rig.drawer.selectedRow(), 1);

    // A drag over a row chooses nothing.
    rig.drawer.mouseUp (drawertest::mouseAt (rig.drawer, rig.rowCentre (3), true));
    EXPECT_EQ (rig.drawer.selectedRow(), 1);
}

// A made master's rows are its readings: its target's label, the format of the file it is kept
// in at the result's rate with the measured file's channels, "being measured" on the impact until it settles,
// the pumping value split at " · ", and a damage row "being graded" until graded.
TEST (MeasurementsDrawer, AMastersRowsComeFromItsReadings)
{
    Rig rig;
    rig.track.setReport (measuredTone());
    rig.addMadeMaster();

    EXPECT_EQ (rig.drawer.title(), juce::String::fromUTF8 ("#2 \xC2\xB7 Dense"));
    EXPECT_TRUE (rig.drawer.downloadButton().isEnabled());
    const auto& rows = rig.drawer.rows();
    ASSERT_EQ (rows.size(), 7u);
    EXPECT_EQ (utf8 (rows[2].value), juce::String::fromUTF8 ("44.1 kHz \xC2\xB7 32-bit float \xC2\xB7 stereo"));
    EXPECT_EQ (utf8 (rows[4].value), juce::String ("being measured"));
    EXPECT_EQ (utf8 (rows[5].value), juce::String ("none"));
    EXPECT_EQ (rig.drawer.secondLines()[5], "0.4 dB at 2:10");
    EXPECT_EQ (rig.drawer.damageRow(), 6);
    EXPECT_EQ (utf8 (rows[6].value), juce::String ("being graded"));

    EXPECT_EQ (rig.drawer.measurementsText(),
               juce::String::fromUTF8 ("Master #2 Dense\n"
                                       "Target: Dense\n"
                                       "Ceiling: -1.0 dBTP\n"
                                       "Format: 44.1 kHz \xC2\xB7 32-bit float \xC2\xB7 stereo\n"
                                       "Gain applied: -3.2 dB\n"
                                       "Impact: being measured\n"
                                       "Pumping: none \xC2\xB7 0.4 dB at 2:10\n"
                                       "Damage: being graded\n"));

    // Settled and graded: the impact reads its own value, the damage its grade's words.
    auto* master = rig.desk.find (2);
    master->settled = true;
    master->damageGrade = 5;
    master->damage = DamageScore { -0.4, 0.1 };
    master->damageReading = reading (13, "0.40", "Graded window by window.");
    rig.desk.notifyMaster (2);
    EXPECT_EQ (utf8 (rig.drawer.rows()[4].value), juce::String ("small"));
    EXPECT_EQ (utf8 (rig.drawer.rows()[6].value), juce::String ("imperceptible"));
    EXPECT_EQ (rig.drawer.rows()[6].detail, "Graded window by window.");
}

// Every master file is a 32-bit float WAV, whatever depth its target delivers at: the Format row
// says so for a CD master's 16 bits as for 24 and 32.
TEST (MeasurementsDrawer, TheFormatRowNamesTheFloatFileOfAnyTargetsDepth)
{
    for (const int bits : { 16, 24, 32, 0 })
    {
        SCOPED_TRACE (bits);
        Rig rig;
        rig.addMadeMaster (bits);
        EXPECT_EQ (utf8 (rig.drawer.rows()[2].value), juce::String::fromUTF8 ("44.1 kHz \xC2\xB7 32-bit float \xC2\xB7 stereo"));
    }
}

// The Log row lists the master's log lines, their times rounded to tenths before the minutes
// are split off.
TEST (MeasurementsDrawer, TheLogRowListsTheLogWithWholeTenths)
{
    Rig rig;
    rig.addMadeMaster();
    snapshot (rig.drawer);
    clickAt (rig.drawer, rig.rowCentre (static_cast<int> (rig.drawer.rows().size())));
    EXPECT_EQ (rig.drawer.selectedRow(), 7);
    EXPECT_EQ (rig.drawer.readingText(), juce::String ("1:00.0 limiter at -1.2 dB\n1:05.3 ceiling -0.5 dBTP\n"));

    // Another block made active forgets the choice.
    rig.desk.setActive (0);
    EXPECT_EQ (rig.drawer.selectedRow(), -1);
    EXPECT_EQ (rig.drawer.readingText(), juce::String ("Click a row to read it"));
}

// A queued master shows its title and nothing else, and cannot be downloaded.
TEST (MeasurementsDrawer, AQueuedMasterHasNoRowsAndNoDownload)
{
    Rig rig;
    rig.desk.addMaster ("maxDense", "Dense", 0);
    rig.desk.setActive (1);
    EXPECT_EQ (rig.drawer.title(), juce::String::fromUTF8 ("#1 \xC2\xB7 Dense"));
    EXPECT_TRUE (rig.drawer.rows().empty());
    EXPECT_FALSE (rig.drawer.downloadButton().isEnabled());
}

// A change to a master that is not the active one leaves the table as it is.
TEST (MeasurementsDrawer, OnlyTheActiveMastersChangesRebuild)
{
    Rig rig;
    rig.desk.addMaster ("maxClean", "Clean", 1);
    rig.addMadeMaster();
    const auto before = rig.drawer.rows().size();
    rig.desk.find (2)->result->readings.push_back (reading (10, "gentle"));
    rig.desk.notifyMaster (1);
    EXPECT_EQ (rig.drawer.rows().size(), before);
    rig.desk.notifyMaster (2);
    EXPECT_EQ (rig.drawer.rows().size(), before + 1);
}

// The row height shares the room below the header among the table's lines, within 20..34 px.
TEST (MeasurementsDrawer, RowHeightStaysWithinTwentyAndThirtyFour)
{
    Rig tall (900);
    tall.addMadeMaster();
    EXPECT_EQ (tall.drawer.rowHeight(), 34.0f);

    Rig short_ (450);
    auto& master = short_.addMadeMaster();
    for (int kind = 14; kind <= 20; ++kind)
        master.result->readings.push_back (reading (kind, "1.0"));
    short_.desk.notifyMaster (2);
    EXPECT_EQ (short_.drawer.rowHeight(), 20.0f);

    // 9 lines in 450 px: (450 - 192) / 9.
    Rig middle (450);
    middle.addMadeMaster();
    const auto& drawer = middle.drawer;
    const int lines = static_cast<int> (drawer.rows().size()) + 1 + 1 + 1;
    EXPECT_FLOAT_EQ (drawer.rowHeight(), (450.0f - 192.0f) / static_cast<float> (lines));
}

// The copy menu's first item hands these measurements to the copy hook; items 1 to 4 go to the
// report hook; a dismissed menu does nothing.
TEST (MeasurementsDrawer, CopyChoicesReachTheirHooks)
{
    Rig rig;
    rig.track.setReport (measuredTone());
    std::vector<juce::String> copied;
    std::vector<dorvel::ReportItem> items;
    rig.drawer.onCopyText = [&] (const juce::String& text) { copied.push_back (text); };
    rig.drawer.onReportItem = [&] (dorvel::ReportItem item) { items.push_back (item); };
    for (const int result : { 0, 100, 3, 7, 1 })
        rig.drawer.copyChosen (result);
    ASSERT_EQ (copied.size(), 1u);
    EXPECT_TRUE (copied[0].startsWith ("Original\nIntegrated: "));
    EXPECT_EQ (items, (std::vector<dorvel::ReportItem> { dorvel::ReportItem::saveJson, dorvel::ReportItem::copyText }));
}

// Closed, the drawer is a 22 px tab with its word turned on its side; a click on it opens the
// drawer, which then shows its buttons.
TEST (MeasurementsDrawer, TheClosedTabOpensOnAClick)
{
    Rig rig;
    rig.desk.setDrawerOpen (false);
    rig.drawer.setSize (22, 400);
    EXPECT_FALSE (rig.drawer.copyButton().isVisible());
    const auto image = snapshot (rig.drawer);
    gallery::keep (image, "drawer-closed");
    EXPECT_EQ (image.getPixelAt (11, 40).getARGB(), 0xff110b24u);
    EXPECT_EQ (image.getPixelAt (0, 40).getAlpha(), 0);
    // The word runs down the tab's middle, not across its top.
    int wordInk = 0;
    for (int y = 130; y < 270; ++y)
        for (int x = 5; x < 17; ++x)
            wordInk += image.getPixelAt (x, y).getBrightness() > 0.35f ? 1 : 0;
    EXPECT_GT (wordInk, 40);

    rig.drawer.mouseMove (drawertest::mouseAt (rig.drawer, { 11.0f, 40.0f }));
    EXPECT_EQ (rig.drawer.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    clickAt (rig.drawer, { 11.0f, 40.0f });
    EXPECT_TRUE (rig.desk.look().drawerOpen);
    EXPECT_TRUE (rig.drawer.copyButton().isVisible());
}

// Open over a made master: the title's bar in the master's colour, the selected row lit in the
// accent, the damage bar filled from the left.
TEST (MeasurementsDrawer, PaintsAMastersTableWithItsColourAndDamage)
{
    Rig rig;
    rig.track.setReport (measuredTone());
    auto& master = rig.addMadeMaster();
    master.settled = true;
    master.damageGrade = 5;
    master.damage = DamageScore { -0.4, 0.1 };
    master.damageReading = reading (13, "0.40", "Graded window by window.");
    rig.desk.notifyMaster (2);
    snapshot (rig.drawer);
    clickAt (rig.drawer, rig.rowCentre (1));
    const auto image = snapshot (rig.drawer);
    gallery::keep (image, "drawer-master");

    EXPECT_EQ (image.getPixelAt (17, 28).getARGB(), traceColour ("maxDense").getARGB());
    const auto lit = image.getPixelAt (300, juce::roundToInt (rig.rowCentre (1).y));
    const auto plain = image.getPixelAt (300, juce::roundToInt (rig.rowCentre (3).y));
    EXPECT_GT (lit.getRed(), plain.getRed() + 20);
    EXPECT_EQ (image.getPixelAt (17, juce::roundToInt (rig.rowCentre (1).y)).getARGB(), 0xff9778ffu);
    const auto damage = rig.rowCentre (6);
    const auto filled = image.getPixelAt (40, juce::roundToInt (damage.y + rig.drawer.rowHeight() - 2.0f));
    EXPECT_GT (filled.getGreen(), 150) << filled.toDisplayString (true);
}

namespace
{
/** The corner of a desk: the time ruler over a made master's column, the drawer at the right,
    the legend at the foot, on the window's background. */
class DeskCorner final : public juce::Component
{
public:
    DeskCorner (Desk& d, dorvel::TrackModel& t, Downloads& downloads, ColumnValues values)
        : column (std::move (values)), ruler (d, t), drawer (d, t, downloads), legend (d)
    {
        addAndMakeVisible (ruler);
        addAndMakeVisible (drawer);
        addAndMakeVisible (legend);
        setSize (1100, 520);
    }

    void resized() override
    {
        const int drawerLeft = getWidth() - 320;
        drawer.setBounds (drawerLeft, 44, 320, getHeight() - 44 - 34);
        ruler.setBounds (8, 0, drawerLeft - 4 - 16, 40);
        ruler.contentWidth = [this] { return ruler.getWidth(); };
        legend.setBounds (0, getHeight() - 30, getWidth(), 30);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff090613u));
        paintColumn (g, { 8.0f, 48.0f, 116.0f, 130.0f }, column, 0, true);
    }

    ColumnValues column;
    TimeRuler ruler;
    MeasurementsDrawer drawer;
    LegendBar legend;
};
} // namespace

// A picture to look at: the drawer, the ruler and the legend beside a made master.
TEST (MeasurementsDrawer, APictureBesideAMadeMaster)
{
    drawertest::loadDeskWords();
    Desk desk { Edition::one };
    std::vector<StreamingService> services = streamingServices();
    dorvel::TrackModel track { services };
    dorvel::ConfirmDialog dialog;
    Downloads downloads { desk, &track, nullptr, nullptr, dialog, [] { return static_cast<juce::Component*> (nullptr); } };
    track.setReport (measuredTone());

    Desk::Master master;
    master.number = 2;
    master.targetKey = "maxDense";
    master.targetName = "Dense";
    master.state = MasterState::made;
    master.settled = true;
    master.measured = measuredTone();
    master.damageGrade = 4;
    master.damage = DamageScore { -1.3, 0.2 };
    master.damageReading = reading (13, "1.30", "Graded window by window.");
    MasterResult result;
    result.sampleRate = 44100.0;
    result.bitDepth = 24;
    result.readings = { reading (1, "Dense"), reading (2, "-1.0 dBTP"), reading (4, ""), reading (5, "-9.8 LUFS"),
                        reading (6, "-1.0 dBTP"), reading (9, "+13.2 dB"), reading (21, "light \xC2\xB7 0.4 dB at 0:03") };
    result.lines = { { 0.4, "limiter ceiling -1.0 dBTP" } };
    for (const char* device : { "glue", "limiter" })
        result.gainTraces.push_back ({ device, 0.1, { 0.0f, -1.0f } });
    master.result = std::move (result);
    desk.adoptMaster (std::move (master));
    desk.setActive (2);
    desk.setPlace (0, LanePlace::inBlocks);
    desk.setOnSwitch (OnSwitch::cue);
    desk.setCue (1.0, false);
    desk.toggleTrace (1);
    track.setPosition (2.1);

    ColumnValues values;
    values.hasReadings = true;
    values.title = "Dense";
    values.integrated = -9.8;
    values.truePeak = -1.0;
    values.lra = 5.2;
    values.grade = DamageGrade::perceptible;
    values.score = DamageScore { -1.3, 0.2 };
    DeskCorner corner (desk, track, downloads, values);
    corner.legend.setVersion ("v1.4.0", [] { return true; });
    const auto image = snapshot (corner);
    gallery::keep (image, "desk-corner-drawer-ruler-legend");

    EXPECT_EQ (image.getPixelAt (1100 - 160, 200).getARGB(), 0xff110b24u);
    EXPECT_GT (drawertest::strongestInk (image, { 0, 490, 1100, 30 }), 200);
}
