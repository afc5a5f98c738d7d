#include "dorvel/app/shell/Sharing.h"

#include "core/measure/CoreTargets.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/Phrasebook.h"

#include "Checkers.h"
#include "Gallery.h"
#include "InLanguage.h"
#include "MessagePump.h"
#include "TempUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace tamblet;
using namespace tamblet::dorvel;
using shellcheck::InLanguage;
using tamblet::i18n::Phrasebook;

namespace
{
const std::vector<StreamingService>& services()
{
    static const std::vector<StreamingService> rows = streamingServices();
    return rows;
}

std::string contentsOf (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** The lines of the text, each without its line feed. */
std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();)
    {
        const std::size_t end = std::min (text.find ('\n', start), text.size());
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
    return lines;
}

/** What the window's content stands for: a colour with a white block in its top left corner. */
struct Content : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (colour);
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, 100, 50);
    }
    juce::Colour colour { 0xff2a6f97 };
};

/** A sharing of a song's report over a content of 900 × 600 points, whose save dialog is the
    test: it records what it was asked and answers when the test says so. */
struct SharingTest : ::testing::Test
{
    void SetUp() override
    {
        Phrasebook::instance().setLanguage (i18n::english);
        folder = tempuser::userFolder() / "sharing" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all (folder);
        std::filesystem::create_directories (folder);
        content.setSize (900, 600);
        host.setSize (900, 600);
        model.clock = [this] { return now; };
        sharing.saver().choose = [this] (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                         std::function<void (const juce::File&)> done)
        {
            askedTitle = title;
            askedFile = initial;
            askedPatterns = patterns;
            pending = std::move (done);
        };
    }

    /** The song's final report: a quiet mix of 3:25, judged by every service. */
    Measured song() const
    {
        Measured measured;
        measured.path = (folder / "song.wav").string();
        LoudnessReport& r = measured.report;
        r.sampleRate = 44100.0;
        r.channels = 2;
        r.seconds = 205.0;
        r.integratedLufs = -17.5;
        r.truePeakDbtp = -1.0;
        r.lraLu = 6.3;
        r.shortTermMaxLufs = -12.1;
        r.momentaryMaxLufs = -10.2;
        r.plrDb = 16.5;
        measured.verdicts = verdictsFor (services(), r);
        return measured;
    }

    /** Answers the open save dialog with the file it proposed. */
    void acceptProposal()
    {
        ASSERT_TRUE (pending);
        std::exchange (pending, nullptr) (askedFile);
    }

    juce::File fileIn (const std::string& name) const { return juce::File (juce::String ((folder / name).string())); }

    std::filesystem::path folder;
    TrackModel model { services() };
    Content content;
    juce::Component host;
    ConfirmDialog dialog;
    const vantrel::appkit::ProductCard card = []
    {
        vantrel::appkit::ProductCard brimvale;
        brimvale.productName = "Brimvale";
        return brimvale;
    }();
    Sharing sharing { model, content, card, dialog, host };
    // The measurement reached the model at this instant; the report is shared later.
    const juce::Time measuredAt { 2024, 4, 1, 12, 34, 56, 789, false };
    juce::Time now = measuredAt;
    juce::String askedTitle, askedPatterns;
    juce::File askedFile;
    std::function<void (const juce::File&)> pending;
};
} // namespace

// The JSON report is proposed as "song loudness.json" beside the song; Python's reader finds the
// report's keys in order with "app" and "measured" last, the file's name without its folder, and
// as the measured time the instant the report reached the model, not the later one of saving.
TEST_F (SharingTest, TheJsonReportEndsWithItsStamp)
{
    model.setReport (song());
    now = measuredAt + juce::RelativeTime::minutes (42);
    sharing.share (ReportItem::saveJson);
    EXPECT_EQ (askedTitle, "Save the report as JSON");
    EXPECT_EQ (askedFile, fileIn ("song loudness.json"));
    EXPECT_EQ (askedPatterns, "*.json");
    acceptProposal();

    const std::string text = contentsOf (folder / "song loudness.json");
    ASSERT_FALSE (text.empty());
    EXPECT_EQ (text.back(), '\n');
    if (! shellcheck::havePython())
        GTEST_SKIP() << "python3 is not available";
    const char* script = "import sys, json, datetime\n"
                         "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                         "print(','.join(d.keys()))\n"
                         "print(d['file']); print(d['app']); print(len(d['services']))\n"
                         "print(round(datetime.datetime.fromisoformat(d['measured']).timestamp() * 1000))\n";
    EXPECT_EQ (linesOf (shellcheck::python (script, { (folder / "song loudness.json").string() })),
               (std::vector<std::string> { "file,seconds,sample_rate,channels,integrated_lufs,true_peak_dbtp,lra_lu,"
                                           "short_term_max_lufs,momentary_max_lufs,plr_db,damaged,clip_runs,unmastered,"
                                           "unmastered_hint,no_verdict_because,services,app,measured",
                                           "song.wav", "Pellory Brimvale 1.0.0", std::to_string (services().size()),
                                           std::to_string (measuredAt.toMilliseconds()) }));
}

// The TOML report parses with Python's tomllib, names the file alone, has the measured instant
// and one service table a verdict; its first line is the stamp's app.
TEST_F (SharingTest, TheTomlReportParses)
{
    model.setReport (song());
    now = measuredAt + juce::RelativeTime::hours (3);
    sharing.share (ReportItem::saveToml);
    EXPECT_EQ (askedTitle, "Save the report as TOML");
    EXPECT_EQ (askedFile, fileIn ("song loudness.toml"));
    EXPECT_EQ (askedPatterns, "*.toml");
    acceptProposal();

    const std::string text = contentsOf (folder / "song loudness.toml");
    EXPECT_EQ (linesOf (text).front(), "# Pellory Brimvale 1.0.0");
    if (! shellcheck::havePython())
        GTEST_SKIP() << "python3 is not available";
    const char* script = "import sys, tomllib\n"
                         "d = tomllib.load(open(sys.argv[1], 'rb'))\n"
                         "print(d['file']); print(len(d['service']))\n"
                         "print(round(d['measured'].timestamp() * 1000))\n";
    EXPECT_EQ (linesOf (shellcheck::python (script, { (folder / "song loudness.toml").string() })),
               (std::vector<std::string> { "song.wav", std::to_string (services().size()),
                                           std::to_string (measuredAt.toMilliseconds()) }));
}

// The copied text names the song by its file name only, never its folder, and ends with the app.
TEST_F (SharingTest, TheCopiedTextNamesTheFileOnly)
{
    model.setReport (song());
    sharing.share (ReportItem::copyText);
    EXPECT_FALSE (pending);
    const std::string text = juce::SystemClipboard::getTextFromClipboard().toStdString();
    const auto lines = linesOf (text);
    ASSERT_GE (lines.size(), 3u);
    EXPECT_EQ (lines.front(), "song.wav \xc2\xb7 3:25 \xc2\xb7 44.1 kHz \xc2\xb7 stereo");
    EXPECT_EQ (text.find (folder.string()), std::string::npos);
    EXPECT_EQ (lines.back(), "Pellory Brimvale 1.0.0");
    EXPECT_FALSE (dialog.isVisible());
}

// The picture is the content at twice its size in points, as it was when the item was picked;
// Python reads its size from the PNG header.
TEST_F (SharingTest, ThePictureIsTwiceTheContentsSize)
{
    model.setReport (song());
    sharing.share (ReportItem::savePicture);
    EXPECT_EQ (askedTitle, "Save a picture of the screen");
    EXPECT_EQ (askedFile, fileIn ("song loudness.png"));
    EXPECT_EQ (askedPatterns, "*.png");
    content.colour = juce::Colours::red;
    acceptProposal();

    const auto saved = juce::ImageFileFormat::loadFrom (fileIn ("song loudness.png"));
    ASSERT_TRUE (saved.isValid());
    gallery::keep (saved, "SharingPicture");
    EXPECT_EQ (saved.getWidth(), 1800);
    EXPECT_EQ (saved.getHeight(), 1200);
    EXPECT_EQ (saved.getPixelAt (100, 50), juce::Colours::white);
    EXPECT_EQ (saved.getPixelAt (190, 90), juce::Colours::white);
    EXPECT_EQ (saved.getPixelAt (210, 110), juce::Colour (0xff2a6f97));
    EXPECT_EQ (saved.getPixelAt (1700, 1100), juce::Colour (0xff2a6f97));
    if (! shellcheck::havePython())
        GTEST_SKIP() << "python3 is not available";
    const char* script = "import sys, struct\n"
                         "d = open(sys.argv[1], 'rb').read()\n"
                         "assert d[:8] == b'\\x89PNG\\r\\n\\x1a\\n' and d[12:16] == b'IHDR'\n"
                         "print('%d x %d' % struct.unpack('>II', d[16:24]), end='')\n";
    EXPECT_EQ (shellcheck::python (script, { (folder / "song loudness.png").string() }), "1800 x 1200");
}

// Replacing an old picture with a write that fails (the file size limit stands in for a full
// disk) keeps the old file and says so under "Not saved".
TEST_F (SharingTest, AFailedPictureKeepsTheOldFile)
{
    model.setReport (song());
    std::ofstream (folder / "song loudness.png", std::ios::binary) << "the old picture";
    sharing.share (ReportItem::savePicture);
    acceptProposal();
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.shown().title, "Replace the file?");
    {
        const shellcheck::FileSizeLimit limit (64);
        dialog.handleKey (juce::KeyPress (juce::KeyPress::returnKey));
    }
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.shown().kind, ConfirmDialog::notice);
    EXPECT_EQ (dialog.shown().title, "Not saved");
    EXPECT_EQ (dialog.shown().message, "Cannot write " + fileIn ("song loudness.png").getFullPathName());
    EXPECT_EQ (contentsOf (folder / "song loudness.png"), "the old picture");
    EXPECT_EQ (std::distance (std::filesystem::directory_iterator (folder), std::filesystem::directory_iterator()), 1);
}

// The menu's four items, a separator after the first, in the current language; enabled only
// while there is a report, a partial one too.
TEST_F (SharingTest, TheMenuFollowsTheReport)
{
    struct Item { int id; std::string text; bool enabled; };
    const auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.isSeparator ? -1 : item.itemID, item.text.toStdString(), item.isEnabled });
        }
        return items;
    };
    const std::vector<std::string> texts { "Copy the report as text", "", "Save the report as TOML\xe2\x80\xa6",
                                           "Save the report as JSON\xe2\x80\xa6", "Save a picture (PNG)\xe2\x80\xa6" };
    const std::vector<int> ids { 1, -1, 2, 3, 4 };

    for (const int state : { 0, 1, 2 })
    {
        SCOPED_TRACE (state);
        if (state == 1)
        {
            Measured partial = song();
            partial.verdicts.clear();
            model.setPartial (partial);
        }
        if (state == 2)
            model.setReport (song());
        const auto items = itemsOf (sharing.menu (nullptr));
        ASSERT_EQ (items.size(), texts.size());
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].id, ids[i]);
            EXPECT_EQ (items[i].text, texts[i]);
            if (ids[i] > 0)
            {
                EXPECT_EQ (items[i].enabled, state != 0);
            }
        }
    }

    const InLanguage german { "de" };
    EXPECT_EQ (itemsOf (sharing.menu (nullptr)).front().text, "Bericht als Text kopieren");
}

// The share button's menu opens on the desktop, and dismissing it shares nothing.
TEST_F (SharingTest, TheMenuOpensAndADismissalSharesNothing)
{
    model.setReport (song());
    juce::SystemClipboard::copyTextToClipboard ("before");
    sharing.showMenu (host, nullptr);
    messagepump::runPendingMessages();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    messagepump::runPendingMessages();
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_FALSE (pending);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "before");
}

// Without a report nothing is shared: no save dialog, no clipboard text, no writer of a report.
TEST_F (SharingTest, WithoutAReportNothingIsShared)
{
    juce::SystemClipboard::copyTextToClipboard ("before");
    for (const auto item : { ReportItem::copyText, ReportItem::saveToml, ReportItem::saveJson, ReportItem::savePicture })
        sharing.share (item);
    EXPECT_FALSE (pending);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "before");
    EXPECT_FALSE (sharing.writer (ReportItem::saveJson));
    EXPECT_FALSE (sharing.writer (ReportItem::saveToml));
    EXPECT_FALSE (sharing.writer (ReportItem::copyText));
    EXPECT_FALSE (sharing.writer (static_cast<ReportItem> (7)));
    sharing.share (static_cast<ReportItem> (7));
    EXPECT_FALSE (pending);
}

// While the file is still measured, the items act on the partial report.
TEST_F (SharingTest, APartialReportIsShared)
{
    Measured partial = song();
    partial.verdicts.clear();
    model.setPartial (partial);
    sharing.share (ReportItem::saveJson);
    acceptProposal();
    const std::string text = contentsOf (folder / "song loudness.json");
    EXPECT_NE (text.find ("\"file\": \"song.wav\""), std::string::npos) << text;
    EXPECT_NE (text.find ("\"services\": []"), std::string::npos) << text;
}

// In English the report's words are the core's own defaults, so the text is the same report in
// every case: judged, unmastered in each way, too short, silent, mono and many channels.
TEST_F (SharingTest, EnglishReportWordsAreTheCoresOwn)
{
    struct Case { const char* what; void (*change) (Measured&); };
    for (const Case& c : { Case { "a quiet mix", [] (Measured&) {} },
                           Case { "peaks over", [] (Measured& m) { m.report.integratedLufs = -9.0; m.report.truePeakDbtp = 2.5; } },
                           Case { "clipped", [] (Measured& m) { m.report.integratedLufs = -14.0; m.report.truePeakDbtp = 0.3; m.report.clipRuns = 7; } },
                           Case { "mastered, mono", [] (Measured& m) { m.report.integratedLufs = -9.0; m.report.channels = 1; } },
                           Case { "six channels", [] (Measured& m) { m.report.channels = 6; } },
                           Case { "too short", [] (Measured& m) { m.report = {}; m.report.seconds = 0.3; m.report.sampleRate = 48000.0; m.report.channels = 2; } },
                           Case { "silent", [] (Measured& m) { m.report = {}; m.report.seconds = 10.0; m.report.sampleRate = 48000.0; m.report.channels = 2; } } })
    {
        SCOPED_TRACE (c.what);
        Measured m = song();
        c.change (m);
        m.verdicts = verdictsFor (services(), m.report);
        const vantrel::session::ReportStamp stamp { "Pellory Brimvale 1.0.0", "" };
        EXPECT_EQ (vantrel::session::textReport (m, stamp, Sharing::reportWords()), vantrel::session::textReport (m, stamp, {}));
    }
}

// In another language the labels, channels, reasons, verdicts and product line are its own.
TEST_F (SharingTest, ReportWordsSpeakTheCurrentLanguage)
{
    const InLanguage german { "de" };
    const auto words = Sharing::reportWords();
    EXPECT_EQ (words.integratedLabel, "Integriert");
    EXPECT_EQ (words.productLine, "Pellory Brimvale gibt ihm den letzten Schliff");
    EXPECT_EQ (words.channelsWords (1), "mono");
    EXPECT_EQ (words.channelsWords (6), "6 Kan\xc3\xa4le");
    LoudnessReport shortFile;
    shortFile.seconds = 0.3;
    EXPECT_EQ (words.noVerdictWords (shortFile), "Nichts zu beurteilen: die Datei ist k\xc3\xbcrzer als 0,4 s.");
    LoudnessReport silent;
    silent.seconds = 10.0;
    EXPECT_EQ (words.noVerdictWords (silent), "Nichts zu beurteilen: die Datei ist still oder leiser als -70 LUFS.");
    EXPECT_EQ (words.whatItDoesWords (Verdict { "spotify", "Spotify", -14.0, 0.05, -0.05, -14.0, Upward::notNeeded }),
               "senkt den Pegel um 0.1 dB");

    model.setReport (song());
    sharing.share (ReportItem::copyText);
    const std::string text = juce::SystemClipboard::getTextFromClipboard().toStdString();
    EXPECT_NE (text.find ("Integriert -17.5 LUFS"), std::string::npos) << text;
    EXPECT_NE (text.find ("Pellory Brimvale gibt ihm den letzten Schliff: "), std::string::npos) << text;
}
