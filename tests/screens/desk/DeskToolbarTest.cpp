/*
 * Drives the desk toolbar with no window or audio and checks the words, glyphs, states and pixel
 * positions it ends up with. The fixture owns a desk, a track model and a menu look; make() builds
 * a toolbar on them, and the tests then change the desk or track and read the toolbar's pills
 * back. Fields written straight into a master or the desk's look are followed by a notify call,
 * which is what brings the toolbar up to date. The phrasebook is one instance shared by the whole
 * process, so a language set in a test has to be put back afterwards.
 */
#include "brimvale/screens/desk/DeskToolbar.h"

#include "brimvale/desk/runner/MenuIcon.h"
#include "brimvale/desk/runner/SourceSamples.h"
#include "brimvale/screens/DeskMenuLook.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/screens/desk/ToolbarTexts.h"
#include "core/measure/CoreTargets.h"
#include "dorvel/i18n/Languages.h"

#include "MessagePump.h"
#include "ToolbarTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
// What the listen menu test expects on the ticked item, for its text and its icon alike; the other
// icons take the look's plain menu colour.
const juce::Colour accent (0xff9778ff);

// Built on first use and alive until the process ends, so the reference handed to each fixture's
// track model cannot dangle.
const std::vector<tamblet::StreamingService>& services()
{
    static const std::vector<tamblet::StreamingService> rows = tamblet::streamingServices();
    return rows;
}

// Gives a finished measurement for a file that need not exist. Only length, loudness and true peak
// vary, because those are what the tips, the time span and the enabled states are tested against;
// the rest is fixed filler.
tamblet::Measured measured (double seconds, double lufs, double peak)
{
    tamblet::Measured m;
    m.path = "/nowhere/song.wav";
    m.report.sampleRate = 48000.0;
    m.report.channels = 2;
    m.report.seconds = seconds;
    m.report.integratedLufs = lufs;
    m.report.truePeakDbtp = peak;
    m.report.lraLu = 5.0;
    return m;
}

// Lets the tests name a language by its code instead of its position in the table. An unknown code
// gives 0, the same language that TearDown goes back to.
int languageIndex (std::string_view code)
{
    for (int i = 0; i < 12; ++i)
        if (tamblet::i18n::languageCode (i) == code)
            return i;
    return 0;
}

// Holds the models and at most one toolbar. A test may change the track before calling make(), to
// see how a toolbar starts out, or after it, to see how a living one follows.
class DeskToolbarTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { toolbartest::loadWordsAndFonts(); }

    // Each test starts with a final report: 225.5 s long, -16 LUFS, peak at -1.5 dBTP. A test that
    // needs a track without one must clear it first.
    void SetUp() override { track.setReport (measured (225.5, -16.0, -1.5)); }

    void TearDown() override
    {
        // The order matters: the toolbar goes first, so neither the language change nor the
        // messages still waiting can reach it. Language 0 is then restored for the next test, as
        // the phrasebook outlives the fixture.
        toolbar.reset();
        tamblet::i18n::Phrasebook::instance().setLanguage (0);
        messagepump::runPendingMessages();
    }

    // Replaces any earlier toolbar, so references taken from a previous call dangle. The height is
    // asked of the toolbar for the same width, since it depends on how many rows that width needs.
    // The default 1500 is meant for tests that do not care about wrapping.
    DeskToolbar& make (int width = 1500)
    {
        toolbar = std::make_unique<DeskToolbar> (desk, track, &look);
        toolbar->setSize (width, toolbar->heightFor (width));
        return *toolbar;
    }

    /** A master put on the desk by hand; its number. */
    int put (MasterState state, std::string key = "curve4Dense", bool hidden = false)
    {
        // The name stays "Dense" whatever the key is; the tests using this tell masters apart by
        // number, key and state.
        Desk::Master m;
        m.number = desk.nextNumber();
        m.targetKey = std::move (key);
        m.targetName = "Dense";
        m.state = state;
        m.hidden = hidden;
        return desk.adoptMaster (std::move (m)).number;
    }

    /** Makes master n made and measured at the loudness, with samples unless told otherwise. */
    void makeHeard (int n, double lufs, double peak, bool withSamples = true)
    {
        // The number must belong to a master on the desk, as the pointer is used unchecked. The
        // notify comes last, so that listeners see state, measurement and samples together.
        auto* m = desk.find (n);
        m->state = MasterState::made;
        m->measured = measured (225.5, lufs, peak);
        // Without samples the pointer is left as it was, not cleared. With them, an empty
        // SourceSamples is enough, because the tip needs them to be present and no audio is
        // played.
        if (withSamples)
            m->samples = std::make_shared<SourceSamples> (nullptr);
        desk.notifyMaster (n);
    }

    // Members are destroyed in reverse order, so the toolbar, declared last, goes before the desk,
    // track and look it was built on. Keep it last when adding members.
    Desk desk { Edition::zero };
    tamblet::dorvel::TrackModel track { services() };
    DeskMenuLook look;
    std::unique_ptr<DeskToolbar> toolbar;
};
} // namespace

TEST_F (DeskToolbarTest, TheMastersPillCountsTheShownBlocksOfAll)
{
    auto& bar = make();
    // The original counts as a block of its own, so a desk without masters already reads 1/1.
    EXPECT_EQ (bar.mastersPill().getText(), "1/1");

    put (MasterState::made);
    put (MasterState::made, "curve4Clean", true);
    put (MasterState::making);
    // Three masters and the original make 4; the hidden one lowers only the first number. A master
    // still being made counts as shown.
    EXPECT_EQ (bar.mastersPill().getText(), "3/4");

    // The look is changed directly, which tells nobody, hence the notify. The total stays 4
    // because hiding the original does not remove it.
    desk.look().originalHidden = true;
    desk.notifyMasters();
    EXPECT_EQ (bar.mastersPill().getText(), "2/4");
}

TEST_F (DeskToolbarTest, TheModesTextNamesNoModeOneModeOrTheirCount)
{
    auto& bar = make();
    auto& book = tamblet::i18n::Phrasebook::instance();
    struct Case
    {
        std::vector<std::string> wishes;
        juce::String text;
    };
    // One counted mode is named, two or more give a number, and none gives the plain word. The
    // last row has a wish in it and still reads like the empty row.
    const std::vector<Case> cases {
        { {}, "Modes" },
        { { "cd" }, "CD" },
        { { "own" }, "Own" },
        { { "curve4Dense", "cd" }, "2 modes" },
        { { "curve4Clean", "curve4Dense", "curve4Extreme" }, "3 modes" },
        // A key this edition's picker does not list is not made by GO, so it is not counted.
        { { "spotify" }, "Modes" },
    };
    for (const auto& c : cases)
    {
        desk.setWishes (c.wishes);
        EXPECT_EQ (bar.masterPill().text(), c.text) << c.wishes.size();
    }

    // The count takes each language's form: Russian "few" for 3, Czech "few" for 4.
    desk.setWishes ({ "curve4Clean", "curve4Dense", "curve4Extreme" });
    book.setLanguage (languageIndex ("ru"));
    EXPECT_EQ (bar.masterPill().text(), book.wordsWith ("modesFew", { "3" }));
    // Guards the check above: if both forms had the same words in Russian, picking the wrong one
    // would go unnoticed.
    EXPECT_NE (book.words ("modesFew"), book.words ("modesMany"));
}

TEST (ModesKey, EachLanguageCountsByItsOwnRule)
{
    struct Case
    {
        const char* language;
        int n;
        const char* key;
    };
    // The rows sit on the edges of the plural rules. Russian goes by the last digits: 21 takes the
    // "one" form, 22 "few", but 11, 12 and 111 "many". Polish differs at 21, which is "many".
    // Czech has "few" for 2 to 4 only, so 22 is "many". Romanian looks at the last two digits: 19
    // and 101 are "few", 20 and 120 "many". No row has 1, since a single mode is shown by its
    // name.
    const std::vector<Case> cases {
        { "en", 2, "modesMany" }, { "en", 21, "modesMany" }, { "de", 3, "modesMany" }, { "fr", 2, "modesMany" },
        { "ru", 2, "modesFew" }, { "ru", 4, "modesFew" }, { "ru", 5, "modesMany" }, { "ru", 11, "modesMany" },
        { "ru", 12, "modesMany" }, { "ru", 21, "modesOne" }, { "ru", 22, "modesFew" }, { "ru", 111, "modesMany" },
        { "ru", 101, "modesOne" }, { "uk", 3, "modesFew" }, { "uk", 31, "modesOne" }, { "uk", 14, "modesMany" },
        { "pl", 2, "modesFew" }, { "pl", 5, "modesMany" }, { "pl", 21, "modesMany" }, { "pl", 22, "modesFew" },
        { "pl", 12, "modesMany" }, { "cs", 2, "modesFew" }, { "cs", 4, "modesFew" }, { "cs", 5, "modesMany" },
        { "cs", 22, "modesMany" }, { "ro", 2, "modesFew" }, { "ro", 19, "modesFew" }, { "ro", 20, "modesMany" },
        { "ro", 101, "modesFew" }, { "ro", 120, "modesMany" }, { "tr", 2, "modesMany" }, { "es", 5, "modesMany" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (modesKey (languageIndex (c.language), c.n), c.key) << c.language << " " << c.n;
}

TEST_F (DeskToolbarTest, AnEditionOneTargetIsNamedOnlyOnAnEditionOneDesk)
{
    Desk editionOne { Edition::one };
    editionOne.setWishes ({ "spotify" });
    EXPECT_EQ (modesText (editionOne), "Spotify");
    editionOne.setWishes ({ "spotify", "cd" });
    EXPECT_EQ (modesText (editionOne), "2 modes");

    // The same two wishes as above now leave one counted mode, so the text is a name and not "2
    // modes".
    desk.setWishes ({ "spotify", "cd" });
    EXPECT_EQ (modesText (desk), "CD");
}

TEST_F (DeskToolbarTest, ThePlayPillShowsPlayOrPauseWithItsKeys)
{
    auto& bar = make();
    EXPECT_EQ (bar.playPill().getTooltip(), "Play  ( Space )");
    EXPECT_EQ (bar.playPill().getGlyph(), 16);
    EXPECT_FALSE (bar.playPill().isOn());

    bar.setPlaying (true);
    // The middle dot is two bytes in UTF-8, so the text has to go through fromUTF8; JUCE's plain
    // constructor from a char pointer expects ASCII.
    EXPECT_EQ (bar.playPill().getTooltip(), juce::String::fromUTF8 ("Pause  ( Space )  \xC2\xB7  Esc: stop and back to the start"));
    EXPECT_EQ (bar.playPill().getGlyph(), 17);
    EXPECT_TRUE (bar.playPill().isOn());

    // A language switch rewords the tip of the state it is in.
    auto& book = tamblet::i18n::Phrasebook::instance();
    book.setLanguage (languageIndex ("de"));
    EXPECT_EQ (bar.playPill().getTooltip(), book.words ("pauseKeyTip"));
    EXPECT_EQ (bar.mastersPill().getTooltip(), book.words ("mastersShownTip"));
    // Shows that German really has its own wording here. Without it the checks above would also
    // pass if the tip had stayed in language 0.
    EXPECT_NE (book.words ("pauseKeyTip"), book.wordsIn (0, "pauseKeyTip"));

    bar.setPlaying (false);
    EXPECT_EQ (bar.playPill().getTooltip(), book.words ("playKeyTip"));
    EXPECT_EQ (bar.playPill().getGlyph(), 16);
}

// The gear's tip names only what the setup panel shows, in every language: no lanes (the GR and
// delta lanes) in Edition 0, whose panel hides their rows; the GR scale in Edition 1's.
TEST_F (DeskToolbarTest, TheSetupTipNamesOnlyWhatThePanelShows)
{
    // Two toolbars live side by side on desks of different editions, sharing the track and the
    // look. The second desk is declared before its toolbar so that it is destroyed after it.
    auto& book = tamblet::i18n::Phrasebook::instance();
    Desk withLanes { Edition::one };
    DeskToolbar laneBar (withLanes, track, &look);
    auto& bar = make();
    for (int language = 0; language < tamblet::i18n::languageCount; ++language)
    {
        book.setLanguage (language);
        const std::string code (tamblet::i18n::languageCode (language));
        const auto tip = bar.setupPill().getTooltip();
        // The word for delta is compared in lower case, since a language may capitalise it inside
        // a sentence. "GR" is compared as it stands, because its lower-case letters could turn up
        // within ordinary words.
        EXPECT_FALSE (tip.toLowerCase().contains (book.words ("delta").toLowerCase())) << code << ": " << tip;
        EXPECT_FALSE (tip.contains ("GR")) << code << ": " << tip;
        EXPECT_TRUE (laneBar.setupPill().getTooltip().contains ("GR")) << code;
        EXPECT_EQ (tip, book.words ("setupTip")) << code;
    }
}

TEST_F (DeskToolbarTest, TheListenGlyphFollowsTheMode)
{
    // Modes 1 to 8 map to 22 plus the mode, so 6 gives 28. Mode 0 and values past the table, here
    // 9 and 255, share glyph 4, which means a stray value still draws something.
    const std::vector<std::pair<int, int>> cases { { 0, 4 }, { 1, 23 }, { 2, 24 }, { 3, 25 }, { 4, 26 }, { 5, 27 },
                                                   { 6, 28 }, { 7, 29 }, { 8, 30 }, { 9, 4 }, { 255, 4 } };
    for (const auto& [mode, glyph] : cases)
        EXPECT_EQ (DeskToolbar::listenGlyph (static_cast<ListenMode> (mode)), glyph) << mode;

    auto& bar = make();
    desk.setListen (ListenMode::tidal);
    EXPECT_EQ (bar.listenPill().getGlyph(), 28);
    EXPECT_EQ (bar.listenPill().getText(), juce::String());
}

TEST_F (DeskToolbarTest, TheListenTipTellsTheActiveBlocksGainToATenth)
{
    auto& bar = make();
    // Reads the tooltip anew on each call, so every check sees the text after the latest change.
    const auto tip = [&bar] { return bar.listenPill().getTooltip(); };

    EXPECT_EQ (tip(), "Every master plays at the original's loudness, so you hear the difference, not the level");
    desk.setListen (ListenMode::none);
    EXPECT_EQ (tip(), "Every master and the original play at their own level");

    // Spotify turns a track down to -14 LUFS.
    desk.setListen (ListenMode::spotify);
    struct Case
    {
        double lufs;
        const char* text;
    };
    // The gain is -14 minus the loudness, rounded to a tenth: -10.04 gives -3.96, told as 4.0 dB
    // quieter, and -8.26 gives -5.74, told as 5.7. At -13.96 and -14.04 it rounds to zero, and the
    // wording changes instead of showing 0.0 dB.
    const std::vector<Case> original {
        { -10.04, "Spotify: the original plays 4.0 dB quieter" },
        { -8.26, "Spotify: the original plays 5.7 dB quieter" },
        { -13.96, "Spotify: the original plays at its own level" },   // -0.04 reads as nothing
        { -14.04, "Spotify: the original plays at its own level" },
    };
    for (const auto& c : original)
    {
        track.setReport (measured (225.5, c.lufs, -1.5));
        EXPECT_EQ (tip(), c.text) << c.lufs;
    }
    // From -16 to -14 is 2.0 dB up. The peak is set to -6.0 here, so that the raised track still
    // peaks at only -4.0 dBTP.
    track.setReport (measured (225.5, -16.0, -6.0));
    EXPECT_EQ (tip(), "Spotify: the original plays 2.0 dB louder");

    // Without a final report, or its loudness, there is no gain to tell of.
    const juce::String general = "Spotify: every master and the original play as Spotify plays them";
    track.setPartial (measured (100.0, -10.0, -1.5));
    EXPECT_EQ (tip(), general);
    auto silent = measured (225.5, -10.0, -1.5);
    // The loudness is optional in a report, so a final report alone is not enough for a gain.
    silent.report.integratedLufs.reset();
    track.setReport (silent);
    EXPECT_EQ (tip(), general);

    // A master is told of once it is made, measured and its samples are there.
    track.setReport (measured (225.5, -16.0, -1.5));
    const int n = put (MasterState::finishing);
    // Up to here the tip spoke of the original; from now on it speaks of this master, which moves
    // through the conditions one at a time: still finishing, then made without samples, then
    // complete.
    desk.setActive (n);
    EXPECT_EQ (tip(), general);
    makeHeard (n, -9.0, -1.0, false);
    EXPECT_EQ (tip(), general);
    makeHeard (n, -9.0, -1.0);
    EXPECT_EQ (tip(), "Spotify: this master plays 5.0 dB quieter");
    desk.setListen (ListenMode::youtube);
    EXPECT_EQ (tip(), "YouTube: this master plays 5.0 dB quieter");
    makeHeard (n, -14.0, -1.0);
    EXPECT_EQ (tip(), "YouTube: this master plays at its own level");

    // A mode outside the table names no service.
    desk.setListen (static_cast<ListenMode> (9));
    // The service name appears twice in the sentence, so an empty name leaves a gap at both
    // places.
    EXPECT_EQ (tip(), ": every master and the original play as  plays them");
    EXPECT_EQ (bar.listenPill().getGlyph(), 4);
}

TEST_F (DeskToolbarTest, TheListenMenuOffersTheNineModesWithTheCurrentTicked)
{
    auto& bar = make();
    desk.setListen (ListenMode::appleMusic);
    const juce::PopupMenu menu = bar.listenMenu();

    std::vector<juce::String> texts;
    std::vector<const juce::PopupMenu::Item*> items;
    // Separators go into the texts, to check where the line falls, but not into the items. That
    // keeps an item's index equal to its ListenMode value. The pointers refer into the menu, which
    // must outlive them.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.push_back (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);
        if (! it.getItem().isSeparator)
            items.push_back (&it.getItem());
    }
    const std::vector<juce::String> expected { "Matched loudness", "No normalization", "-", "Spotify", "Apple Music", "YouTube",
                                               "YouTube Music", "Tidal", "Amazon Music", "Deezer" };
    EXPECT_EQ (texts, expected);
    ASSERT_EQ (items.size(), 9u);

    const juce::Colour plain = menuIconFor (&look);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const bool current = i == 3;
        EXPECT_EQ (items[i]->isTicked, current) << i;
        const auto* icon = dynamic_cast<const MenuIcon*> (items[i]->image.get());
        // Stops the test here, because the next lines dereference the icon.
        ASSERT_NE (icon, nullptr) << i;
        EXPECT_EQ (icon->glyph(), DeskToolbar::listenGlyph (static_cast<ListenMode> (i))) << i;
        EXPECT_EQ (icon->colour(), current ? accent : plain) << i;
        if (current)
        {
            EXPECT_EQ (items[i]->colour, accent);
        }
    }

    // Running the action directly stands for choosing the item, without having to show a menu.
    items[8]->action();
    EXPECT_EQ (desk.look().listen, ListenMode::deezer);
    EXPECT_EQ (bar.listenPill().getGlyph(), 30);

    // Once the toolbar is gone its menu's items do nothing.
    const juce::PopupMenu late = bar.listenMenu();
    toolbar.reset();
    for (juce::PopupMenu::MenuItemIterator it (late); it.next();)
        if (it.getItem().text == "Tidal")
            it.getItem().action();
    EXPECT_EQ (desk.look().listen, ListenMode::deezer);
}

TEST_F (DeskToolbarTest, TheScreenLayoutWrapsOntoOneToThreeRows)
{
    auto& bar = make();
    // The pills' widths depend on fonts and words, so they are measured, and the expected numbers
    // below hold only the fixed parts of the layout.
    const int zw = bar.zoomPill().preferredWidth(), lw = bar.listenPill().preferredWidth (30),
              mw = bar.mastersPill().preferredWidth (30), pw = bar.masterPill().preferredWidth(),
              fw = bar.fileLine().preferredWidth();
    const int b = zw + lw + mw + pw;
    struct Case
    {
        int width, rows;
    };
    // 28 is the two 14 px margins. One row needs 298 px besides the measured widths and the file
    // line; without the file line the groups need 277. Each limit is tried exactly and one pixel
    // short, where a row is added. At 200 px nothing fits, yet the count stops at 3.
    for (const Case c : { Case { b + fw + 298 + 28, 1 }, Case { b + fw + 298 + 27, 2 }, Case { b + 277 + 28, 2 },
                          Case { b + 277 + 27, 3 }, Case { 200, 3 } })
    {
        EXPECT_EQ (bar.rowsFor (c.width), c.rows) << c.width;
        EXPECT_EQ (bar.heightFor (c.width), 48 * c.rows) << c.width;
    }

    // One row: the left group from 14 px, the file line after a third separator, the right
    // group ending 14 px from the edge.
    const int wide = b + fw + 400;
    bar.setSize (wide, bar.heightFor (wide));
    EXPECT_EQ (bar.rows(), 1);
    // Within a 48 px row everything is centred: 30 px pills start at 9, the 34 px master pill at
    // 7, the 26 px file line at 11 and the 18 px separators at 15.
    EXPECT_EQ (bar.playPill().getBounds(), juce::Rectangle<int> (14, 9, 30, 30));
    EXPECT_EQ (bar.zoomPill().getBounds(), juce::Rectangle<int> (48, 9, zw, 30));
    EXPECT_EQ (bar.listenPill().getX(), zw + 69);
    EXPECT_EQ (bar.mastersPill().getX(), zw + lw + 73);
    EXPECT_EQ (bar.blockHeights().getBounds(), juce::Rectangle<int> (zw + lw + mw + 94, 9, 62, 30));
    // The index is not the order on screen: 2 is the right group's separator, and 3 is the one
    // before the file line, which stands left of it.
    ASSERT_EQ (bar.separators().size(), 4u);
    EXPECT_EQ (bar.separators()[0], juce::Rectangle<int> (zw + 58, 15, 1, 18));
    EXPECT_EQ (bar.separators()[3], juce::Rectangle<int> (zw + lw + mw + 166, 15, 1, 18));
    EXPECT_EQ (bar.fileLine().getBounds(), juce::Rectangle<int> (zw + lw + mw + 177, 11, fw, 26));
    EXPECT_EQ (bar.setupPill().getBounds(), juce::Rectangle<int> (wide - 44, 9, 30, 30));
    EXPECT_EQ (bar.measurementsPill().getX(), wide - 78);
    EXPECT_EQ (bar.notesPill().getX(), wide - 112);
    EXPECT_EQ (bar.separators()[2].getX(), wide - 123);
    EXPECT_EQ (bar.masterPill().getBounds(), juce::Rectangle<int> (wide - 133 - pw, 7, pw, 34));
    toolbartest::onBackground (bar, "toolbar-one-row");

    // Just one row wide, the file line gives way to keep 16 px before the master pill.
    const int tight = b + fw + 298 + 28;
    bar.setSize (tight, bar.heightFor (tight));
    EXPECT_EQ (bar.rows(), 1);
    // At this width the limit works out as b + fw + 326 - 133 - pw - 16, which is zw + lw + mw +
    // 177 + fw: exactly where the file line ends at its full preferred width.
    EXPECT_LE (bar.fileLine().getRight(), bar.masterPill().getX() - 16);

    // Two rows: the file line below, across the width.
    const int two = b + 277 + 28;
    bar.setSize (two, bar.heightFor (two));
    EXPECT_EQ (bar.rows(), 2);
    EXPECT_EQ (bar.masterPill().getY(), 7);
    EXPECT_EQ (bar.fileLine().getBounds(), juce::Rectangle<int> (14, 59, two - 28, 26));

    // Three rows: the right group on the second, the file line on the third.
    const int three = b + 277 + 27;
    bar.setSize (three, bar.heightFor (three));
    EXPECT_EQ (bar.rows(), 3);
    EXPECT_EQ (bar.getHeight(), 144);
    EXPECT_EQ (bar.masterPill().getY(), 48 + 7);
    EXPECT_EQ (bar.setupPill().getBounds(), juce::Rectangle<int> (three - 44, 57, 30, 30));
    EXPECT_EQ (bar.separators()[2].getY(), 48 + 15);
    EXPECT_EQ (bar.fileLine().getBounds(), juce::Rectangle<int> (14, 107, three - 28, 26));
    toolbartest::onBackground (bar, "toolbar-three-rows");
}

TEST_F (DeskToolbarTest, InTheHeaderTheSpacingTightensThenTheControlsOverlap)
{
    auto& bar = make();
    bar.setInScreen (false);
    EXPECT_FALSE (bar.fileLine().isVisible());
    const int zw = bar.zoomPill().preferredWidth(), lw = bar.listenPill().preferredWidth (30),
              mw = bar.mastersPill().preferredWidth (30), pw = bar.masterPill().preferredWidth();
    // The least width for a spacing. The 201 is the fixed part: five items of 30, 62, 30, 30 and
    // 30 px, three 1 px separators and 16 px between the groups. Each separator has a pad on both
    // sides, hence six. Hiding the zoom pill saves its width and one gap. With gap 4 and pad 10
    // the fixed parts come to 277, as in the screen layout.
    const auto required = [&] (bool zoom, int gap, int pad) {
        return pw + 2 * gap + (zoom ? zw + 2 * gap : gap) + lw + mw + 6 * pad + 201;
    };
    struct Case
    {
        int width;
        DeskToolbar::Spacing spacing;
    };
    // Space is given up in a fixed order: first the zoom pill, then the pads from 10 down to 4,
    // then the gaps from 4 to 2. One pad step frees 6 px, so being a single pixel short costs just
    // one step. Below the last step the spacing stays as it is.
    const std::vector<Case> cases {
        { required (true, 4, 10) + 50, { true, 4, 10 } },
        { required (true, 4, 10), { true, 4, 10 } },
        { required (true, 4, 10) - 1, { false, 4, 10 } },
        { required (false, 4, 10), { false, 4, 10 } },
        { required (false, 4, 10) - 1, { false, 4, 9 } },
        { required (false, 4, 7), { false, 4, 7 } },
        { required (false, 4, 4), { false, 4, 4 } },
        { required (false, 4, 4) - 1, { false, 3, 4 } },
        { required (false, 2, 4), { false, 2, 4 } },
        { required (false, 2, 4) - 1, { false, 2, 4 } },
        { 120, { false, 2, 4 } },
    };
    for (const auto& c : cases)
    {
        bar.setSize (c.width, 40);
        EXPECT_EQ (bar.spacing().zoomShown, c.spacing.zoomShown) << c.width;
        EXPECT_EQ (bar.spacing().gap, c.spacing.gap) << c.width;
        EXPECT_EQ (bar.spacing().separatorPad, c.spacing.separatorPad) << c.width;
        EXPECT_EQ (bar.zoomPill().isVisible(), c.spacing.zoomShown) << c.width;
        // In the header the height is 40 for any of these widths, since the controls do not wrap
        // there.
        EXPECT_EQ (bar.heightFor (c.width), 40);
        EXPECT_EQ (bar.rows(), 1);
    }

    // Roomy: from the left edge and to the right edge, centred in the header's height.
    const int roomy = required (true, 4, 10) + 50;
    bar.setSize (roomy, 40);
    EXPECT_EQ (bar.playPill().getBounds(), juce::Rectangle<int> (0, 5, 30, 30));
    EXPECT_EQ (bar.setupPill().getRight(), roomy);
    EXPECT_EQ (bar.masterPill().getY(), 3);
    EXPECT_EQ (bar.separators().size(), 3u);
    toolbartest::onBackground (bar, "toolbar-header");

    // Past the tightest spacing nothing shrinks: the groups run into each other.
    bar.setSize (required (false, 2, 4) - 80, 40);
    EXPECT_GT (bar.blockHeights().getRight(), bar.masterPill().getX());
    EXPECT_EQ (bar.masterPill().getWidth(), pw);
    toolbartest::onBackground (bar, "toolbar-header-overlapping");

    // Going back must undo both kinds of hiding: the file line's, caused by the header, and the
    // zoom pill's, caused by the tight spacing just before.
    bar.setInScreen (true);
    EXPECT_TRUE (bar.fileLine().isVisible());
    EXPECT_TRUE (bar.zoomPill().isVisible());
}

TEST_F (DeskToolbarTest, AFinishingMasterKeepsThePillMaking)
{
    auto& bar = make();
    auto& pill = bar.masterPill();
    desk.setWishes ({ "curve4Clean", "curve4Dense" });
    EXPECT_EQ (pill.state(), MasterPill::toMake);
    EXPECT_EQ (pill.count(), 2);

    const int a = put (MasterState::making, "curve4Clean");
    const int b = put (MasterState::queued, "curve4Dense");
    desk.find (a)->progress.fraction = 0.6;
    desk.notifyMaster (a);
    EXPECT_EQ (pill.state(), MasterPill::making);
    // The mean over the masters being made: 0.6 and a queued 0 over two give 0.3.
    EXPECT_DOUBLE_EQ (pill.progress(), 0.3);

    // A master that is done counts whole while the others go on; finishing is not done.
    desk.find (a)->state = MasterState::made;
    desk.find (b)->state = MasterState::finishing;
    desk.find (b)->progress.fraction = 0.9;
    desk.notifyMasters();
    EXPECT_EQ (pill.state(), MasterPill::making);
    // The made master counts as 1, so (1 + 0.9) / 2 is 0.95. It also stays in the list of numbers
    // until the whole batch has ended.
    EXPECT_DOUBLE_EQ (pill.progress(), 0.95);
    EXPECT_EQ (bar.makingNumbers(), (std::vector<int> { a, b }));

    // Gone counts whole too.
    desk.removeMaster (a);
    // The pill still divides by two. If a removed master left the sum, the progress would jump
    // back to 0.9.
    EXPECT_DOUBLE_EQ (pill.progress(), 0.95);

    // Failing ends the making: one ticked mode has no master.
    desk.find (b)->state = MasterState::failed;
    desk.notifyMaster (b);
    EXPECT_EQ (pill.state(), MasterPill::toMake);
    EXPECT_EQ (pill.count(), desk.wishedCount());
    EXPECT_TRUE (bar.makingNumbers().empty());

    // With nothing ticked there is nothing left to make, so the pill counts this as all made, even
    // with a failed master on the desk.
    desk.setWishes ({});
    EXPECT_EQ (pill.state(), MasterPill::allMade);
}

TEST_F (DeskToolbarTest, TheModesColoursAreTheTickedModesInGroupOrder)
{
    auto& bar = make();
    // Ticked out of order on purpose: the dots must come out in the picker's order and not in the
    // order of the wishes.
    desk.setWishes ({ "cd", "curve4Extreme", "curve4Clean" });
    const auto& dots = bar.masterPill().dots();
    ASSERT_EQ (dots.size(), 3u);
    EXPECT_EQ (dots[0], traceColour ("curve4Clean"));
    EXPECT_EQ (dots[1], traceColour ("curve4Extreme"));
    EXPECT_EQ (dots[2], traceColour ("cd"));
}

TEST_F (DeskToolbarTest, PlayAndGoWaitForAFinalReport)
{
    // SetUp has already given the track a report, so it is cleared before the toolbar is built.
    track.clear();
    auto& bar = make();
    EXPECT_FALSE (bar.playPill().isEnabled());
    EXPECT_FALSE (bar.masterPill().isEnabled());
    track.setPartial (measured (20.0, -12.0, -1.0));
    EXPECT_FALSE (bar.masterPill().isEnabled());
    track.setReport (measured (20.0, -12.0, -1.0));
    EXPECT_TRUE (bar.playPill().isEnabled());
    EXPECT_TRUE (bar.masterPill().isEnabled());
}

TEST_F (DeskToolbarTest, ClicksReachTheirCallbacks)
{
    auto& bar = make();
    std::vector<std::string> calls;
    bar.onPlay = [&calls] { calls.push_back ("play"); };
    bar.onMasters = [&calls] { calls.push_back ("masters"); };
    bar.onNotes = [&calls] { calls.push_back ("notes"); };
    bar.onSetup = [&calls] { calls.push_back ("setup"); };
    bar.onGo = [&calls] { calls.push_back ("go"); };
    bar.onModes = [&calls] { calls.push_back ("modes"); };
    bar.onZoom = [&calls] (double factor) { calls.push_back ("zoom " + std::to_string (factor)); };
    const auto press = [] (juce::Component& c, juce::Point<float> at) { toolbartest::click (c, at); };
    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().toFloat().getCentre(); };

    press (bar.playPill(), centre (bar.playPill()));
    press (bar.mastersPill(), centre (bar.mastersPill()));
    press (bar.notesPill(), centre (bar.notesPill()));
    press (bar.setupPill(), centre (bar.setupPill()));
    // The master pill has two click areas: near its left end it opens the modes, near its right
    // end it starts the making. The 17 is half its height of 34.
    press (bar.masterPill(), centre (bar.masterPill()).withX (10.0f));
    press (bar.masterPill(), { static_cast<float> (bar.masterPill().getWidth()) - 20.0f, 17.0f });
    auto& zoom = bar.zoomPill();
    // The callback only records the factor and leaves the view alone, so the whole track is still
    // in view for the next press, and zooming out has nothing to do.
    press (zoom, zoom.partRect (ZoomPill::zoomInPart).getCentre());
    press (zoom, zoom.partRect (ZoomPill::zoomOutPart).getCentre());   // nothing: the whole track is in view
    // Narrowing the view by hand brings the other two parts to life. They report 0.5 for zooming
    // out and 0.0 for the whole track, so 0.0 is a signal and not a factor to multiply by.
    desk.setView (0.25, 0.5);
    EXPECT_TRUE (zoom.zoomed());
    press (zoom, zoom.partRect (ZoomPill::zoomOutPart).getCentre());
    press (zoom, zoom.partRect (ZoomPill::wholeTrackPart).getCentre());

    const std::vector<std::string> expected { "play", "masters", "notes", "setup", "modes", "go",
                                              "zoom " + std::to_string (2.0), "zoom " + std::to_string (0.5),
                                              "zoom " + std::to_string (0.0) };
    EXPECT_EQ (calls, expected);

    // The measurements pill opens and closes the drawer itself, and is lit while it is open.
    const bool open = desk.look().drawerOpen;
    EXPECT_EQ (bar.measurementsPill().isOn(), open);
    press (bar.measurementsPill(), centre (bar.measurementsPill()));
    EXPECT_EQ (desk.look().drawerOpen, ! open);
    EXPECT_EQ (bar.measurementsPill().isOn(), ! open);
}

TEST_F (DeskToolbarTest, TheZoomPillFollowsTheViewAsItMoves)
{
    auto& bar = make();
    const juce::String dash = juce::String::fromUTF8 (" \xE2\x80\x93 ");
    // The whole track is told in full seconds, so 225.5 s rounds up to 3:46; a zoomed view is told
    // in tenths.
    EXPECT_EQ (bar.zoomPill().span(), "0:00" + dash + "3:46");
    desk.setView (100.0 / 225.5, 110.0 / 225.5);
    EXPECT_EQ (bar.zoomPill().span(), "1:40.0" + dash + "1:50.0");
    // The view covers about 0.44 to 0.49 of the track, so following a cue at 0.9 has to move it.
    // Only the change is checked, not where the view lands.
    desk.followCue (0.9, 0);
    EXPECT_NE (bar.zoomPill().span(), "1:40.0" + dash + "1:50.0");
}

TEST_F (DeskToolbarTest, TheNotesPillShowsWhetherTheProjectHasNotes)
{
    auto& bar = make();
    EXPECT_EQ (bar.notesPill().getGlyph(), 18);
    // A note tied to block 0, the original, does not light the pill; only one without a block
    // number, given as nullopt, belongs to the project.
    desk.notes().add (0, "A note on the original", 1000);
    EXPECT_EQ (bar.notesPill().getGlyph(), 18);
    const auto id = desk.notes().add (std::nullopt, "Master it warmer", 2000);
    EXPECT_EQ (bar.notesPill().getGlyph(), 19);
    // The original's note is still there, so the glyph goes back because the project's own last
    // note is gone, not because the list is empty.
    desk.notes().remove (id);
    EXPECT_EQ (bar.notesPill().getGlyph(), 18);
}
