/*
 * Checks how a finished master is offered and saved as a download: the menu entries and their
 * labels, the suggested file name, the written file, and the icons in the menu. The fixture builds
 * a Desk with a real runner, track model and look, adds masters in a chosen state and reads the
 * menu that Downloads fills. Menu items are triggered through their action, and the save dialog is
 * replaced by a function, so no test waits for a user. The chosen format lives in Downloads and
 * holds for all masters, while its depth is worked out for each master. The tests share the
 * Phrasebook's language and the folders of a temporary user, so these are put back or emptied
 * around each test.
 */
#include "brimvale/desk/DeskWords.h"
#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/desk/runner/MenuIcon.h"
#include "brimvale/shared/MasterFiles.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/ConfirmDialog.h"
#include "dorvel/widgets/Glyphs.h"
#include "tests/support/Gallery.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempUser.h"

#include "ReadBack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using tamblet::i18n::Phrasebook;

namespace
{
/** What a test reads of one popup-menu item. */
struct Row
{
    juce::String text;
    bool ticked = false;
    bool hasSubMenu = false;
    // Stays 0, with a default colour, when the item has no MenuIcon.
    int glyph = 0;
    juce::Colour colour;
};

/** The items of the menu's top level, in order. */
std::vector<Row> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    // Without the second argument the iterator stays on the top level, so the formats do not mix
    // with the entries beside them.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        Row row;
        row.text = item.text;
        row.ticked = item.isTicked;
        row.hasSubMenu = item.subMenu != nullptr;
        // The image is held as a plain Drawable; the cast gives null for another kind of drawable
        // and for no image at all.
        if (const auto* icon = dynamic_cast<const MenuIcon*> (item.image.get()))
        {
            row.glyph = icon->glyph();
            row.colour = icon->colour();
        }
        rows.push_back (row);
    }
    return rows;
}

std::vector<juce::String> textsOf (const std::vector<Row>& rows)
{
    std::vector<juce::String> texts;
    for (const auto& row : rows)
        texts.push_back (row.text);
    return texts;
}

/** A text of the source, which is UTF-8. */
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** The item of the menu (searched into its submenus) with the text; null when none. */
juce::PopupMenu::Item* itemOf (juce::PopupMenu& menu, const char* text)
{
    // Going into submenus lets one search find both the download entry and a format. The pointer
    // returned belongs to the menu, so the caller has to keep the menu alive while using it.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == utf8 (text))
            return &it.getItem();
    return nullptr;
}

juce::File userFile (const std::string& relative)
{
    return juce::File (juce::String ((tempuser::userFolder() / relative).string()));
}

/** A tenth of a second of a quiet stereo sine, as a master holds it. */
std::vector<std::vector<float>> tone()
{
    // 4800 samples are a tenth of a second only at the 48000 Hz that master() writes. The peak of
    // 0.25 stays well below full scale, so no depth clips it.
    std::vector<float> samples (4800);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.25f * static_cast<float> (std::sin (0.05 * static_cast<double> (i)));
    return { samples, samples };
}

std::string contentsOf (const juce::File& file)
{
    return file.loadFileAsString().toStdString();
}

/** The names in the folder, sorted. */
std::vector<std::string> namesIn (const juce::File& folder)
{
    // Sorted because a directory is listed in no particular order, and the lists are compared as a
    // whole.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

// Sets up everything Downloads works with. A test adds masters with master(), then reads or clicks
// the menu through menuOf, formatsOf and chooseFormat, or calls Downloads directly.
class DownloadsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The book belongs to the whole process, and a static local is set once, so the words are
        // not loaded again if the suite is set up a second time.
        static const bool loaded = [] {
            Phrasebook::instance().load (deskWords, deskWordsSize);
            return true;
        }();
        juce::ignoreUnused (loaded);
    }

    void SetUp() override
    {
        // Files outlive the fixture, so what the last test wrote is cleared first. The Music
        // folder is removed and not made again: suggesting a file must work without it.
        project.deleteRecursively();
        project.createDirectory();
        music.deleteRecursively();
        tamblet::Measured source;
        // Has a second dot on purpose: only the last ending may be dropped, which leaves
        // "Song.final" for the suggested names.
        source.path = "/music/in/Song.final.wav";
        model.setReport (source);
    }

    void TearDown() override
    {
        // Menus close by way of messages. Running those here, before the fixture is destroyed,
        // keeps them from reaching the look or the host component after their end.
        juce::PopupMenu::dismissAllActiveMenus();
        messagepump::runPendingMessages();
    }

    /** A master of the key on the desk in the state; a made one has a result of the depth, a
        measurement and its file written as the runner stores it (32-bit float WAV). */
    Desk::Master& master (const std::string& key, const std::string& name, std::uint32_t bits,
                          MasterState state = MasterState::made)
    {
        Desk::Master& m = desk.addMaster (key, name, 0);
        m.state = state;
        // These states have neither a result nor a file. A finishing master goes on and gets both,
        // but no measurement.
        if (state == MasterState::queued || state == MasterState::making || state == MasterState::failed)
            return m;
        m.result.emplace();
        m.result->bitDepth = bits;
        m.file = project.getChildFile (juce::String ("#") + juce::String (m.number) + ".wav");
        // An empty text means the file was written; anything else is the reason it was not.
        EXPECT_EQ (files::write (m.file, tone(), 48000.0, { files::wav, 32 }), "");
        if (state == MasterState::made)
            m.measured.emplace();
        return m;
    }

    juce::PopupMenu menuOf (std::int32_t number)
    {
        juce::PopupMenu menu;
        downloads.addTo (menu, number);
        return menu;
    }

    /** The labels of the format submenu of master n. */
    std::vector<Row> formatsOf (std::int32_t number)
    {
        // Kept in a variable because the item found below points into it; the rows returned are
        // copies and outlive it.
        juce::PopupMenu menu = menuOf (number);
        // The German menu uses the same word, so this also finds the submenu after the language
        // was changed.
        const auto* format = itemOf (menu, "Format");
        return format != nullptr && format->subMenu != nullptr ? rowsOf (*format->subMenu) : std::vector<Row>();
    }

    /** Chooses the format item with the text, as a click on it would. */
    void chooseFormat (std::int32_t number, const char* text)
    {
        juce::PopupMenu menu = menuOf (number);
        auto* item = itemOf (menu, text);
        // Leaves only this helper, not the test that called it, but does so before the null item
        // is used.
        ASSERT_NE (item, nullptr) << text;
        item->action();
    }

    const juce::File project = userFile ("project");
    const juce::File music = userFile ("Music");
    Desk desk { Edition::one };
    MasterRunner runner { desk };
    std::vector<tamblet::StreamingService> services;
    tamblet::dorvel::TrackModel model { services };
    juce::LookAndFeel_V4 look;
    juce::Component host;
    tamblet::dorvel::ConfirmDialog dialog;
    // Declared last because it takes the desk, model, runner, look and dialog: members are built
    // in order of declaration and destroyed in reverse, so all of them exist for as long as it
    // does.
    Downloads downloads { desk, &model, &runner, &look, dialog, [this] { return &host; } };
};
} // namespace

// A master without a stored depth counts as 24-bit. The first, fourth and fifth choices follow the
// master's depth and the others are fixed, so for a 16-bit master "WAV 16-bit" is there twice and
// only the added words tell the two apart.
TEST_F (DownloadsTest, TheFormatMenuNamesEachChoiceForTheMastersDepth)
{
    struct Case
    {
        const char* name;
        std::uint32_t bits;
        std::vector<juce::String> labels;
    };
    // A choice of the target's depth names the 32-bit float the master file is kept in beside it.
    const auto t = [] (const char* label) { return juce::String (label) + " (the target's depth; the master is 32-bit float)"; };
    const std::vector<Case> cases = {
        { "24-bit", 24, { t ("WAV 24-bit"), "WAV 16-bit", "WAV 32-bit float", t ("AIFF 24-bit"), t ("FLAC 24-bit"), "FLAC 16-bit" } },
        { "no depth stored", 0, { t ("WAV 24-bit"), "WAV 16-bit", "WAV 32-bit float", t ("AIFF 24-bit"), t ("FLAC 24-bit"),
                                  "FLAC 16-bit" } },
        { "16-bit", 16, { t ("WAV 16-bit"), "WAV 16-bit", "WAV 32-bit float", t ("AIFF 16-bit"), t ("FLAC 16-bit"), "FLAC 16-bit" } },
        // AIFF and FLAC hold no floating point: they name the 24 bits they write.
        { "32-bit", 32, { t ("WAV 32-bit float"), "WAV 16-bit", "WAV 32-bit float", t ("AIFF 24-bit"), t ("FLAC 24-bit"),
                          "FLAC 16-bit" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The desk keeps the masters of earlier rows; the number picks out the one just added.
        const std::int32_t number = master ("cd", "CD", c.bits).number;
        const std::vector<Row> formats = formatsOf (number);
        EXPECT_EQ (textsOf (formats), c.labels);
        // Only the choice in force, WAV at the target's depth, is ticked.
        for (std::size_t i = 0; i < formats.size(); ++i)
            EXPECT_EQ (formats[i].ticked, i == 0) << formats[i].text;
    }
}

TEST_F (DownloadsTest, TheMenuOffersTheDownloadAndTheFormatsWithTheirGlyphs)
{
    const std::int32_t number = master ("cd", "CD", 24).number;
    // A colour no default would have, set on the look given to Downloads, so that finding it in
    // the icons proves they take it from there.
    look.setColour (juce::PopupMenu::textColourId, juce::Colour (0xff123456));
    const std::vector<Row> rows = rowsOf (menuOf (number));

    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0].text, utf8 ("Download · WAV 24-bit"));
    EXPECT_FALSE (rows[0].hasSubMenu);
    EXPECT_EQ (rows[0].glyph, 7);
    EXPECT_EQ (rows[1].text, "Format");
    EXPECT_TRUE (rows[1].hasSubMenu);
    EXPECT_EQ (rows[1].glyph, 22);
    for (const auto& row : rows)
        EXPECT_EQ (row.colour, juce::Colour (0xff123456));
    // The label outside the menu must read the same as the menu's own entry.
    EXPECT_EQ (downloads.downloadLabel (number), utf8 ("Download · WAV 24-bit"));
}

TEST_F (DownloadsTest, AChosenFormatHoldsForTheNextDownloadsOfEveryMaster)
{
    const std::int32_t first = master ("cd", "CD", 24).number;
    const std::int32_t second = master ("ebu", "EBU R 128", 32).number;
    // Chosen in the menu of the first master; the lines below find it in force for the second one
    // too.
    chooseFormat (first, "WAV 16-bit");

    EXPECT_EQ (downloads.delivery().format, files::wav);
    EXPECT_EQ (downloads.delivery().bits, 16);
    EXPECT_EQ (rowsOf (menuOf (first)).front().text, utf8 ("Download · WAV 16-bit"));
    EXPECT_EQ (downloads.downloadLabel (second), utf8 ("Download · WAV 16-bit"));
    const std::vector<Row> formats = formatsOf (second);
    ASSERT_EQ (formats.size(), 6u);
    for (std::size_t i = 0; i < formats.size(); ++i)
        EXPECT_EQ (formats[i].ticked, i == 1) << formats[i].text;

    // The target's depth resolves for each master again.
    chooseFormat (second, "AIFF 24-bit (the target's depth; the master is 32-bit float)");
    // 0 stands for the target's depth and is stored as such, not as the 24 the label showed. That
    // is why the WAV choice below reads 24-bit for the first master and 32-bit float for the
    // second.
    EXPECT_EQ (downloads.delivery().bits, 0);
    EXPECT_EQ (downloads.downloadLabel (second), utf8 ("Download · AIFF 24-bit"));
    chooseFormat (first, "WAV 24-bit (the target's depth; the master is 32-bit float)");
    EXPECT_EQ (downloads.downloadLabel (first), utf8 ("Download · WAV 24-bit"));
    EXPECT_EQ (downloads.downloadLabel (second), utf8 ("Download · WAV 32-bit float"));
}

TEST_F (DownloadsTest, TheSaveDialogSuggestsTheMastersNameInTheMusicFolder)
{
    const std::int32_t number = master ("cd", "CD", 24).number;
    chooseFormat (number, "WAV 16-bit");
    juce::String title, patterns;
    juce::File suggested;
    // Stands in for the system's dialog and only notes what it was asked. The last argument, which
    // would start the writing, is dropped, so no file is made.
    downloads.fileSaver().choose = [&] (const juce::String& t, const juce::File& f, const juce::String& p,
                                        std::function<void (const juce::File&)>)
    {
        title = t;
        suggested = f;
        patterns = p;
    };
    juce::PopupMenu menu = menuOf (number);
    auto* download = itemOf (menu, "Download · WAV 16-bit");
    ASSERT_NE (download, nullptr);
    // The dialog is asked for within this call, so the three texts can be read right after it.
    download->action();

    EXPECT_EQ (title, "Save the master");
    EXPECT_EQ (suggested, music.getChildFile ("Song.final (CD master).wav"));
    EXPECT_EQ (patterns, "*.wav");
    // Guards the test itself: the Music folder must be the temporary user's and not that of
    // whoever runs the tests.
    EXPECT_TRUE (suggested.isAChildOf (juce::File (juce::String (tempuser::userFolder().string()))));
}

TEST_F (DownloadsTest, SuggestedNamesKeepTheLabelInOneFileName)
{
    const std::int32_t club = master ("club", "Club / DJ", 24).number;
    Desk::Master& precise = master ("cd", "CD", 24);
    // A master with fitOf set, fitted to another one, gets "(precise)" after its label.
    precise.fitOf = club;
    const std::int32_t own = master ("own", "Own −9 LUFS / −0.5 dBTP", 24).number;

    // The label's "/" becomes U+2215, which names no folder.
    EXPECT_EQ (downloads.suggestedFile (club, { files::flac, 16 }).getFileName(), juce::CharPointer_UTF8 ("Song.final (Club \xe2\x88\x95 DJ master).flac"));
    EXPECT_EQ (downloads.suggestedFile (precise.number, { files::aiff, 24 }).getFileName(), "Song.final (CD (precise) master).aiff");
    // The minus sign U+2212 is allowed in a file name and stays. The literal is split after it
    // because a hex escape takes in every hex digit that follows, so "\x92" directly before the 9
    // would be read as one longer number.
    EXPECT_EQ (downloads.suggestedFile (own, { files::wav, 0 }).getFullPathName(),
               music.getFullPathName() + juce::String (juce::CharPointer_UTF8 ("/Song.final (Own \xe2\x88\x92" "9 LUFS \xe2\x88\x95 \xe2\x88\x92" "0.5 dBTP master).wav")));
    // No master has the number 99, and the answer is an empty file rather than a made-up name.
    EXPECT_EQ (downloads.suggestedFile (99, { files::wav, 0 }), juce::File());
    // The title for display keeps the "/"; only the suggested file name replaces it.
    EXPECT_EQ (Downloads::fileTitle ("club", "Club / DJ Warm", true), "Club / DJ Warm (precise)");
}

// A download needs the state made and a measurement. Every other number has to give an empty menu,
// an empty label and no delivery, and saving or opening its menu has to do nothing.
TEST_F (DownloadsTest, OnlyAMadeAndMeasuredMasterOffersADownload)
{
    const std::vector<std::pair<const char*, MasterState>> states = {
        { "queued", MasterState::queued },
        { "making", MasterState::making },
        { "finishing", MasterState::finishing },
        { "failed", MasterState::failed },
    };
    int asked = 0;
    downloads.fileSaver().choose = [&] (const juce::String&, const juce::File&, const juce::String&,
                                        std::function<void (const juce::File&)>) { ++asked; };
    std::vector<std::int32_t> numbers;
    for (const auto& [name, state] : states)
        numbers.push_back (master ("cd", name, 24, state).number);
    // Made, but its measurement is not in yet.
    Desk::Master& unmeasured = master ("cd", "unmeasured", 24);
    unmeasured.measured.reset();
    numbers.push_back (unmeasured.number);
    // A number that no master on the desk has.
    numbers.push_back (42);

    for (const std::int32_t number : numbers)
    {
        SCOPED_TRACE (number);
        EXPECT_EQ (menuOf (number).getNumItems(), 0);
        EXPECT_EQ (downloads.downloadLabel (number), "");
        EXPECT_FALSE (downloads.deliveryOf (number).has_value());
        downloads.save (number);
        downloads.showMenu (number, { 10, 10, 20, 20 });
        // Gives a menu the chance to open before the next line looks for one.
        // dismissAllActiveMenus tells whether there was any to close, so false means that none
        // came up.
        messagepump::runPendingMessages();
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    }
    EXPECT_EQ (asked, 0);

    const std::int32_t made = master ("cd", "CD", 24).number;
    // The counterpart to the loop: with a made master the same calls do open a menu, so the false
    // results above are not due to menus failing to open in a test.
    downloads.showMenu (made, { 10, 10, 20, 20 });
    messagepump::runPendingMessages();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

// The target's depth is 32-bit and the file is float, so both choices need a conversion. AIFF at
// the target's depth ends at 24 bits, the most it is given here.
TEST_F (DownloadsTest, ASavedDownloadHoldsTheChosenFormatAndDepth)
{
    const std::int32_t number = master ("cd", "CD", 32).number;
    struct Case
    {
        const char* choice;
        const char* file;
        const char* codec;   // ffprobe's codec name
        int bits;            // as JUCE's reader tells them
    };
    const std::vector<Case> cases = {
        { "FLAC 16-bit", "out.flac", "flac", 16 },
        { "AIFF 24-bit (the target's depth; the master is 32-bit float)", "out.aiff", "pcm_s24be", 24 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        chooseFormat (number, c.choice);
        std::function<void (const juce::File&)> answer;
        // Keeps the function to be called with the chosen file. Nothing is written until the test
        // calls it below, as when a user confirms the dialog.
        downloads.fileSaver().choose = [&] (const juce::String&, const juce::File&, const juce::String&,
                                            std::function<void (const juce::File&)> done) { answer = std::move (done); };
        downloads.save (number);
        // Calling an empty std::function throws, so the test stops here if the dialog was never
        // asked for.
        ASSERT_TRUE (answer);
        const juce::File target = project.getChildFile (c.file);
        answer (target);
        ASSERT_TRUE (target.existsAsFile());
        EXPECT_FALSE (dialog.isVisible());

        const files::Samples back = files::read (target);
        EXPECT_EQ (back.bits, c.bits);
        EXPECT_EQ (back.sampleRate, 48000.0);
        EXPECT_EQ (back.channels.size(), 2u);
        // The checks above read the file through JUCE and run everywhere; those below ask a second
        // program and are left out where it is not installed.
        if (! readback::ffmpegInstalled())
            continue;
        const auto facts = readback::probe (target.getFullPathName().toStdString());
        EXPECT_EQ (facts.at ("codec_name"), c.codec);
        // For FLAC ffprobe gives the depth as bits_per_raw_sample and leaves bits_per_sample at 0;
        // for PCM the latter holds it.
        const std::string bits = facts.at ("codec_name") == "flac" ? facts.at ("bits_per_raw_sample") : facts.at ("bits_per_sample");
        EXPECT_EQ (bits, std::to_string (c.bits));
    }
}

TEST_F (DownloadsTest, AFailedDownloadKeepsTheOldFileAndLeavesNothingBehind)
{
    const std::int32_t number = master ("cd", "CD", 24).number;
    const juce::File target = project.getChildFile ("Song (CD master).aiff");
    ASSERT_TRUE (target.replaceWithText ("the download of yesterday"));
    // The folder with the master's file and the old download in it. Comparing all names later
    // finds any temporary file left by a failed or a successful write.
    const auto before = namesIn (project);

    // AIFF refuses floating point, which no menu choice asks for but a writer can be given.
    const juce::String failure = downloads.writer (number, { files::aiff, 0 }) (target);
    // The writer takes the depth as given: 0 is not turned into 24 here, as defaultDelivery would
    // do for AIFF, which is what makes the write fail.
    EXPECT_EQ (failure, "cannot write " + target.getFullPathName());
    EXPECT_EQ (contentsOf (target), "the download of yesterday");
    EXPECT_EQ (namesIn (project), before);

    // A download that succeeds replaces it, and leaves nothing else either.
    EXPECT_EQ (downloads.writer (number, { files::aiff, 24 }) (target), "");
    EXPECT_EQ (files::read (target).bits, 24);
    EXPECT_EQ (namesIn (project), before);

    // A master without its file is not made for a download.
    desk.find (number)->file.deleteFile();
    // The desk still calls this master made; the file on disk decides. A number without a master
    // gives the same words.
    EXPECT_EQ (downloads.writer (number, { files::aiff, 24 }) (target), "the master is not made yet");
    EXPECT_EQ (downloads.writer (7, { files::aiff, 24 }) (target), "the master is not made yet");
}

TEST_F (DownloadsTest, TheLabelsFollowTheLanguage)
{
    const std::int32_t number = master ("cd", "CD", 24).number;
    Phrasebook::instance().setLanguage (1);
    const juce::String label = downloads.downloadLabel (number);
    const std::vector<Row> formats = formatsOf (number);
    // Set back before the first check, since a failed ASSERT would leave the test and the later
    // ones would read German labels.
    Phrasebook::instance().setLanguage (0);
    EXPECT_EQ (label, utf8 ("Herunterladen · WAV 24 Bit"));
    ASSERT_FALSE (formats.empty());
    EXPECT_EQ (formats.front().text, "WAV 24 Bit (Tiefe des Ziels; das Master ist 32 Bit Float)");
}

TEST_F (DownloadsTest, DeliveryLabelsNameTheFormatAndTheDepth)
{
    EXPECT_EQ (deliveryLabel ({ files::wav, 32 }), "WAV 32-bit float");
    EXPECT_EQ (deliveryLabel ({ files::flac, 24 }), "FLAC 24-bit");
    // A format code outside the known ones is named as WAV.
    EXPECT_EQ (deliveryLabel ({ 7, 16 }), "WAV 16-bit");

    // Added without a file or measurement, because defaultDelivery looks only at the result's
    // depth and the choice.
    Desk::Master& m = desk.addMaster ("cd", "CD", 0);
    m.result.emplace();
    m.result->bitDepth = 32;
    // A depth chosen outright stays, but for AIFF and FLAC, which hold no floating point.
    EXPECT_EQ (Downloads::defaultDelivery (m, { files::wav, 16 }).bits, 16);
    // 0 takes the 32 bits of the result, which WAV can hold as float. The AIFF and FLAC lines
    // below start from 32 as well and come down to 24.
    EXPECT_EQ (Downloads::defaultDelivery (m, { files::wav, 0 }).bits, 32);
    EXPECT_EQ (Downloads::defaultDelivery (m, { files::aiff, 32 }).bits, 24);
    EXPECT_EQ (Downloads::defaultDelivery (m, { files::flac, 0 }).bits, 24);
    // With no result there is no depth to follow, and 24 is taken.
    m.result.reset();
    EXPECT_EQ (Downloads::defaultDelivery (m, { files::aiff, 0 }).bits, 24);
}

TEST (MenuIcons, AreTheirSquareOfOneGlyphInOneColour)
{
    const juce::Colour red (0xffff0000), blue (0xff0000ff);
    MenuIcon icon (7, red);
    EXPECT_EQ (icon.getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 12.0f, 12.0f));
    // The outline is the whole square and not the glyph's shape, so icons with different glyphs
    // take up the same room.
    EXPECT_EQ (icon.getOutlineAsPath().getBounds(), icon.getDrawableBounds());
    EXPECT_TRUE (icon.hitTest (0, 0));
    EXPECT_TRUE (icon.hitTest (11, 11));
    // The square reaches from 0 up to but not including 12 on each axis: 11 is inside and 12 is
    // not.
    EXPECT_FALSE (icon.hitTest (12, 5));
    EXPECT_FALSE (icon.hitTest (5, 12));
    EXPECT_FALSE (icon.hitTest (-1, 5));

    const auto copy = icon.createCopy();
    // Menu items copy their image together with themselves, so a copy that lost its type would
    // leave rowsOf without a glyph or colour.
    const auto* copied = dynamic_cast<const MenuIcon*> (copy.get());
    ASSERT_NE (copied, nullptr);
    EXPECT_EQ (copied->glyph(), 7);
    EXPECT_EQ (copied->colour(), red);

    // Returns whether anything changed: the icon is red, so asking to replace blue finds nothing.
    EXPECT_FALSE (icon.replaceColour (blue, red));
    EXPECT_EQ (icon.colour(), red);
    EXPECT_TRUE (icon.replaceColour (red, blue));
    EXPECT_EQ (icon.colour(), blue);
    // The copy has a colour of its own and does not follow the icon it was made from.
    EXPECT_EQ (copied->colour(), red);
}

TEST (MenuIcons, DrawTheGlyphAsTheShellDrawsIt)
{
    // Drawn eight times larger, as a menu fits it into its icon area, against the glyph itself.
    const juce::Colour colour (0xffe7edf5);
    // 96 pixels are eight times the icon's 12. Both images start fully transparent, so the alpha
    // of a pixel shows whether the glyph covers it.
    juce::Image drawn (juce::Image::ARGB, 96, 96, true), expected (juce::Image::ARGB, 96, 96, true);
    {
        juce::Graphics g (drawn);
        MenuIcon (7, colour).drawWithin (g, { 0.0f, 0.0f, 96.0f, 96.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    {
        juce::Graphics g (expected);
        // Scales the drawing and not a finished picture, so the expected glyph has edges as sharp
        // as those of the icon.
        g.addTransform (juce::AffineTransform::scale (8.0f));
        tamblet::dorvel::drawGlyph (g, 7, { 0.0f, 0.0f, 12.0f, 12.0f }, colour);
    }
    gallery::keep (drawn, "menu-icon-download");
    int lit = 0, differing = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
        {
            // Counts the pixels more than half covered. Two empty images would agree perfectly,
            // and the minimum of 300 below rules that out.
            lit += drawn.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
            // Alpha may differ by up to 8 of 255, which allows for rounding at the edges between
            // the two ways of scaling.
            differing += std::abs (drawn.getPixelAt (x, y).getAlpha() - expected.getPixelAt (x, y).getAlpha()) > 8 ? 1 : 0;
        }
    EXPECT_GT (lit, 300);
    EXPECT_EQ (differing, 0);
    // Without a look the text colour comes from JUCE's default look.
    EXPECT_EQ (menuIconFor (nullptr), juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::PopupMenu::textColourId));
}
