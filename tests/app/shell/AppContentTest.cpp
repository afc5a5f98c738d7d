/*
 * Builds the application's main content from different faces and checks which parts exist, where
 * they lie, which callbacks they reach and what they paint. A face supplies a factory for the
 * product's screen; the test screen made by it writes each request from the content into a log
 * owned by the fixture, so the log can still be read after the content is gone. Two faces recur:
 * one with a tall header that takes a strip from the screen, and one with the shell's defaults and
 * a transport bar. Button clicks and language changes work through posted messages, so the tests
 * pump the message queue before checking their effects. The phrasebook is shared by the process,
 * and every fixture test starts it in English.
 */
#include "dorvel/app/shell/AppContent.h"

#include "core/measure/CoreTargets.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "Gallery.h"
#include "InLanguage.h"
#include "MessagePump.h"
#include "ProgramFace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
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

/** A checker the contents show the version of; no test here starts a check. */
vantrel::appkit::UpdateChecker& idleChecker()
{
    // One checker serves all tests and outlives every content built with it. Its version, 1.0.0,
    // is where the "v1.0.0" expected below comes from.
    static vantrel::appkit::UpdateChecker checker ([] {
        vantrel::appkit::UpdateChecker::Config config;
        config.productName = "Brimvale";
        config.version = "1.0.0";
        return config;
    }());
    return checker;
}

/** What the test screens tell: it outlives the screen, which dies with its content. */
struct ScreenLog
{
    std::vector<juce::String> versions;
    std::vector<bool> newerAnswers;
    std::vector<bool> playing;
    int headerAsked = 0;
    int layouts = 0;
};

/** The strip a test screen brings into the taller header: a plate at its left, clear after. */
struct ScreenStrip final : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff3a2d6b));
        g.fillRoundedRectangle (juce::Rectangle<float> (40.0f, 14.0f, 220.0f, 30.0f), 6.0f);
        g.setColour (juce::Colours::white);
        g.setFont (15.0f);
        g.drawText ("screen's toolbar", juce::Rectangle<int> (40, 14, 220, 30), juce::Justification::centred);
    }
};

/** A product screen that records what the content asks of it and brings a strip of its own. */
class TestScreen final : public TrackScreen
{
public:
    TestScreen (ScreenLog& screenLog, bool bringsStrip) : log (screenLog), withStrip (bringsStrip) {}

    // The strip is a member of the screen, so the pointer handed out is valid only as long as the
    // screen lives. Each call is counted, which lets the tests prove that the content asks once,
    // or not at all for faces without a screen strip.
    juce::Component* headerComponent() override
    {
        ++log.headerAsked;
        return withStrip ? &strip : nullptr;
    }
    void setVersion (juce::String text, std::function<bool()> newerRelease) override
    {
        log.versions.push_back (text);
        // The callback is asked at once and only its answer is kept. An empty function is recorded
        // as false too, just like a checker that knows no newer release.
        log.newerAnswers.push_back (newerRelease && newerRelease());
    }
    void showPlaying (bool playing) override { log.playing.push_back (playing); }
    // Counting layouts is how the posted layout test sees that a layout ran even though no size
    // changed.
    void resized() override { ++log.layouts; }
    void paint (juce::Graphics& g) override
    {
        // The opaque fill lets the snapshot tests recognise the screen by comparing a pixel with
        // this exact colour.
        g.fillAll (colour);
        g.setColour (juce::Colours::white);
        g.setFont (24.0f);
        g.drawText ("the product's screen", getLocalBounds(), juce::Justification::centred);
    }

    static inline const juce::Colour colour { 0xff1d3b53 };
    ScreenStrip strip;

private:
    ScreenLog& log;
    bool withStrip;
};

/** This program's face: the product's taller header, no transport bar, no file line, the file
    in the title. */
AppFace programFace (ScreenLog& log)
{
    AppFace face = shellcheck::programFace();
    // The lambda holds the log by reference, so the log must outlive every content made from this
    // face. Fixture members do, as the contents are local to the test bodies.
    face.contentFactory = [&log] (TrackModel&) { return std::make_unique<TestScreen> (log, true); };
    return face;
}

/** A plain member of the family: the shell's defaults. */
AppFace plainFace (ScreenLog& log)
{
    // Only the name and the screen are set, so everything else the plain tests find, such as the
    // 50 px header, follows from the defaults of AppFace.
    AppFace face;
    face.productName = "Brimvale";
    face.contentFactory = [&log] (TrackModel&) { return std::make_unique<TestScreen> (log, true); };
    return face;
}

Measured song (std::string path)
{
    Measured m;
    m.path = std::move (path);
    m.report.sampleRate = 44100.0;
    m.report.channels = 2;
    m.report.seconds = 205.0;
    m.report.integratedLufs = -11.0;
    m.report.truePeakDbtp = -0.4;
    // The verdicts are worked out from the report, so they have to come after its fields are
    // filled.
    m.verdicts = verdictsFor (services(), m.report);
    return m;
}

// Looks at direct children only and compares them by address, so a test can state the complete
// list of visible parts without caring about their order.
std::set<const juce::Component*> visibleChildren (const juce::Component& content)
{
    std::set<const juce::Component*> shown;
    for (const auto* child : content.getChildren())
        if (child->isVisible())
            shown.insert (child);
    return shown;
}

/** Whether `component` is visible inside `root`: it and every parent up to `root` visible. */
bool shownIn (const juce::Component& component, const juce::Component& root)
{
    // The walk stops before testing the root itself, so a content that was never put on the
    // desktop still counts. Running out of parents means the component is not inside the root at
    // all, which gives false.
    for (const auto* c = &component; c != &root; c = c->getParentComponent())
        if (c == nullptr || ! c->isVisible())
            return false;
    return true;
}

/** A click released where it went down, at `at` in `component`. */
juce::MouseEvent clickAt (juce::Component& component, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    // Press and release share one position and one time, with a click count of one and no drag, so
    // the receiver takes it as a plain click.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, at, now, 1, false);
}

/** The content drawn as the main window shows it: over the window's background. */
juce::Image inWindow (juce::Component& content)
{
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    juce::Graphics g (image);
    // The background goes in first because the content need not cover every pixel; without it,
    // uncovered places would stay transparent in the picture.
    g.fillAll (backgroundColour);
    content.paintEntireComponent (g, true);
    return image;
}

struct AppContentTest : ::testing::Test
{
    // A language left over from another test in the same process would break the English texts
    // compared here.
    void SetUp() override { Phrasebook::instance().setLanguage (i18n::english); }

    ScreenLog log;
    TrackModel model { services() };
};
} // namespace

TEST_F (AppContentTest, ProgramFaceShowsHeaderScreenStripOutputAndScreenOnly)
{
    AppContent content (model, idleChecker(), programFace (log));

    ASSERT_NE (content.screenHeader(), nullptr);
    // The strip is compared by address: the content must place the screen's own component, not a
    // copy or a wrapper.
    EXPECT_EQ (content.screenHeader(), &static_cast<TestScreen&> (content.screen()).strip);
    EXPECT_EQ (visibleChildren (content), (std::set<const juce::Component*> { &content.header(), content.screenHeader(),
                                                                             &content.outputButton(), &content.screen() }));
    EXPECT_FALSE (shownIn (content.shareButton(), content));
    // This face leaves every one of these header slots empty; the output button is placed directly
    // in the content instead.
    for (int slot = vantrel::appkit::chrome::ProductHeader::leftSlot; slot < vantrel::appkit::chrome::ProductHeader::rightSlots; ++slot)
        EXPECT_EQ (content.header().slotComponent (slot), nullptr) << slot;
    EXPECT_EQ (content.fileLine(), nullptr);
    EXPECT_EQ (content.waveViewBar(), nullptr);
    EXPECT_FALSE (shownIn (content.transport(), content));
    EXPECT_FALSE (content.header().compareCell().isVisible());
    EXPECT_FALSE (content.header().presetCell().isVisible());
    EXPECT_EQ (content.header().brandMark().getTitle(), "Brimvale");
    EXPECT_TRUE (content.screenOption());

    EXPECT_EQ (log.headerAsked, 1);
    EXPECT_EQ (log.versions, std::vector<juce::String> { "v1.0.0" });
    // No check was ever started, so the question about a newer release is answered with no.
    EXPECT_EQ (log.newerAnswers, std::vector<bool> { false });
    EXPECT_FLOAT_EQ (content.outputButton().speakerScale, 0.62f);
    EXPECT_EQ (content.outputButton().colour, textColour);

    int abouts = 0;
    // The callback is assigned after construction, so the screen's request must look it up when it
    // is made and not keep the empty one from the start.
    content.onAbout = [&abouts] { ++abouts; };
    content.screen().onAbout();
    EXPECT_EQ (abouts, 1);
}

TEST_F (AppContentTest, ProgramFaceLaysOutTheTallHeader)
{
    AppContent content (model, idleChecker(), programFace (log));
    ASSERT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));

    const int plateRight = content.header().plate().getRight();
    // The brand plate holds the two-line wordmark: well clear of the window's edges.
    EXPECT_GT (plateRight, 100);
    EXPECT_LT (plateRight, 400);
    EXPECT_EQ (content.header().getBounds(), juce::Rectangle<int> (0, 0, 1440, 60));
    // The button's left edge is 1440 - 8 - 30 = 1402, which leaves 8 px free at the right of the
    // window.
    EXPECT_EQ (content.outputButton().getBounds(), juce::Rectangle<int> (1402, 14, 30, 30));
    // The strip starts 29 px inside the brand plate, under its slanted edge, and its width makes
    // up for that. With a plate ending at 200 it runs from 171 for 1227 px and ends at 1398,
    // wherever the plate ends. It is 1 px lower than the 60 px header.
    EXPECT_EQ (content.screenHeader()->getBounds(), juce::Rectangle<int> (plateRight - 29, 0, 1402 - plateRight + 25, 59));
    // The screen's strip ends 4 px before the output button.
    EXPECT_EQ (content.screenHeader()->getRight(), 1398);
    EXPECT_EQ (content.screen().getBounds(), juce::Rectangle<int> (0, 60, 1440, 840));
}

TEST_F (AppContentTest, ScreenHeightNeverGoesBelowNothing)
{
    struct Case
    {
        bool tall;
        int height, screenTop, screenHeight;
    };
    // The screen gets the height left under the header, which is 60 px for the tall face and 50 px
    // for the plain one. A height of 61 leaves 1 px; a height of 50 under the tall header would
    // give -10 and is held at 0, with the top still at 60.
    for (const Case c : { Case { true, 50, 60, 0 }, Case { true, 0, 60, 0 }, Case { true, 61, 60, 1 },
                          Case { false, 50, 50, 0 }, Case { false, 30, 50, 0 }, Case { false, 51, 50, 1 } })
    {
        AppContent content (model, idleChecker(), c.tall ? programFace (log) : plainFace (log));
        content.setSize (1000, c.height);
        EXPECT_EQ (content.screen().getBounds(), juce::Rectangle<int> (0, c.screenTop, 1000, c.screenHeight))
            << c.tall << " " << c.height;
    }
}

TEST_F (AppContentTest, WebFormIsTheScreenAlone)
{
    AppFace face = programFace (log);
    face.web = true;
    AppContent content (model, idleChecker(), face);

    EXPECT_EQ (visibleChildren (content), (std::set<const juce::Component*> { &content.screen() }));
    EXPECT_FALSE (shownIn (content.header(), content));
    EXPECT_FALSE (shownIn (content.outputButton(), content));
    EXPECT_EQ (content.screenHeader(), nullptr);
    // The web form must not even ask for a strip, since there would be no header to put it in.
    EXPECT_EQ (log.headerAsked, 0);
    EXPECT_TRUE (log.versions.empty());
    EXPECT_FALSE (content.screenOption());
    EXPECT_EQ (content.screen().getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));
    content.setSize (900, 700);
    EXPECT_EQ (content.screen().getBounds(), juce::Rectangle<int> (0, 0, 900, 700));

    // Without a header there is no strip to lay out.
    const auto before = content.transport().getBounds();
    // Calling this must be harmless in the web form: the hidden transport bar keeps the bounds it
    // had.
    content.layoutStrip();
    EXPECT_EQ (content.transport().getBounds(), before);
}

TEST_F (AppContentTest, PlainFacePutsTheStripBesideThePlate)
{
    AppContent content (model, idleChecker(), plainFace (log));
    ASSERT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1280, 720));
    auto& header = content.header();

    EXPECT_EQ (header.getBounds(), juce::Rectangle<int> (0, 0, 1280, 50));
    EXPECT_EQ (header.slotComponent (0), &content.versionStamp());
    EXPECT_EQ (content.versionStamp().shortText(), "v1.0.0");
    EXPECT_TRUE (shownIn (content.versionStamp(), content));
    EXPECT_EQ (header.slotComponent (1), &content.shareButton());
    ASSERT_NE (header.slotComponent (2), nullptr);
    EXPECT_EQ (header.slotComponent (2)->getName(), "icon");
    EXPECT_EQ (header.slotComponent (3), &content.outputButton());
    // Three 30 px buttons with their 6 px gaps, 8 px from the right edge, 2 px in.
    EXPECT_EQ (content.outputButton().getBounds(), juce::Rectangle<int> (1280 - 8 - 30 + 2, 4, 26, 22));
    // The share button is the first of the three, so its slot starts after 8 px of margin, three
    // buttons and two gaps: 1280 - 8 - 90 - 12 + 2 = 1172.
    EXPECT_EQ (content.shareButton().getX(), 1280 - 8 - 3 * 30 - 2 * 6 + 2);
    EXPECT_TRUE (shownIn (content.shareButton(), content));
    EXPECT_FALSE (content.outputButton().speakerScale > 0.0f);

    EXPECT_TRUE (shownIn (content.transport(), content));
    EXPECT_EQ (content.fileLine(), nullptr);
    EXPECT_EQ (content.screenHeader(), nullptr);
    // The plain face never asks the screen for a strip or tells it the version; the version stamp
    // in the header shows that instead.
    EXPECT_EQ (log.headerAsked, 0);
    EXPECT_TRUE (log.versions.empty());
    EXPECT_EQ (content.screen().getBounds(), juce::Rectangle<int> (0, 50, 1280, 670));

    // Beside the plate up to 42 px before the version stamp, as wide as it wants; however narrow
    // the window, the transport bar keeps 380 px.
    for (const int width : { 1280, 820, 600, 500 })
    {
        content.setSize (width, 640);
        const int a = header.plate().getRight();
        const int s = content.versionStamp().getX();
        // The wanted width is cut to the free space first and raised to 380 last, so the minimum
        // wins. A stamp 400 px past the plate leaves 358, and the bar still gets 380, running on
        // under the stamp.
        EXPECT_EQ (content.transport().getBounds(),
                   juce::Rectangle<int> (a + 2, 0, std::max (std::min (s - a - 42, content.transport().headerWidth()), 380), 30))
            << width;
    }
    // At the last width, 500, even the space up to the share button is under 380, which proves the
    // loop really reached the minimum.
    EXPECT_LT (content.shareButton().getX() - header.plate().getRight() - 42, 380);
    EXPECT_EQ (content.transport().getWidth(), 380);
}

TEST_F (AppContentTest, FileLineAndWaveViewBarAsTheFaceAsks)
{
    struct Case
    {
        bool transportFileLine, fileInTitle, web, fileLine;
    };
    // The file line exists only when all three flags are off. Each other case turns on one flag
    // alone, so each is shown to be enough to suppress the line.
    for (const Case c : { Case { true, false, false, false }, Case { false, false, false, true },
                          Case { false, true, false, false }, Case { false, false, true, false } })
    {
        AppFace face = plainFace (log);
        face.transportFileLine = c.transportFileLine;
        face.fileInTitle = c.fileInTitle;
        face.web = c.web;
        AppContent content (model, idleChecker(), face);
        EXPECT_EQ (content.fileLine() != nullptr, c.fileLine) << c.transportFileLine << c.fileInTitle << c.web;
    }

    AppFace face = plainFace (log);
    face.transportFileLine = false;
    face.showWaveViewBar = true;
    AppContent content (model, idleChecker(), face);
    ASSERT_NE (content.fileLine(), nullptr);
    ASSERT_NE (content.waveViewBar(), nullptr);
    EXPECT_TRUE (shownIn (*content.fileLine(), content));
    EXPECT_TRUE (shownIn (*content.waveViewBar(), content));

    const int a = content.header().plate().getRight();
    const int s = content.versionStamp().getX();
    // The line begins at 31 and is 19 px high, so it ends exactly at the bottom of the 50 px
    // header, just under the 30 px transport bar.
    EXPECT_EQ (content.fileLine()->getBounds(), juce::Rectangle<int> (a + 2, 31, s - a - 2, 19));
    const int r = content.transport().getRight();
    // The bar keeps 40 px from the transport bar and at least 40 px from the stamp. With the
    // transport ending at 700 and the stamp at 1000 it starts at 740 and may be 220 wide, ending
    // at 960.
    EXPECT_EQ (content.waveViewBar()->getBounds(),
               juce::Rectangle<int> (r + 40, 0, std::max (std::min (s - r - 80, content.waveViewBar()->preferredWidth()), 0), 30));

    // Where the transport bar already runs under the buttons, the wave view bar gets no room.
    content.setSize (500, 640);
    // The space formula turns negative here and must be held at zero, since a component cannot
    // have a negative width.
    EXPECT_EQ (content.waveViewBar()->getWidth(), 0);
    // So narrow, the header's row shifts its plate left to keep the stamp and the buttons.
    const int narrowPlate = content.header().plate().getRight();
    EXPECT_EQ (content.fileLine()->getWidth(), std::max (content.versionStamp().getX() - narrowPlate - 2, 0));
}

TEST_F (AppContentTest, SetActionReachesTheFileLineAndTheTransportBar)
{
    AppFace face = plainFace (log);
    face.transportFileLine = false;
    AppContent content (model, idleChecker(), face);
    // The report gives the line a file name, which is the part that has to be clicked for the
    // action.
    model.setReport (song ("/x/song.wav"));
    auto* line = content.fileLine();
    ASSERT_NE (line, nullptr);

    std::vector<juce::Rectangle<int>> chosen;
    int opened = 0;
    content.transport().onOpen = [&opened] { ++opened; };
    content.setAction ([&chosen] (juce::Rectangle<int> anchor) { chosen.push_back (anchor); });
    // One call to setAction serves both places: the transport bar receives the action through its
    // own callback.
    ASSERT_TRUE (content.transport().onChoose);

    // This point lies on the file's name, so the action runs and opening a file does not.
    line->mouseUp (clickAt (*line, { 34.0f, 9.0f }));
    ASSERT_EQ (chosen.size(), 1u);
    // The anchor is compared with a global point, so it must arrive in screen coordinates and not
    // in those of the line.
    EXPECT_TRUE (chosen[0].contains (line->localPointToGlobal (juce::Point<int> (34, 9))));

    // Beside the name the line opens a file through the transport bar's own callback.
    line->mouseUp (clickAt (*line, { static_cast<float> (line->getWidth() - 2), 9.0f }));
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (chosen.size(), 1u);
}

TEST_F (AppContentTest, ButtonsCallTheirCallbacks)
{
    AppContent content (model, idleChecker(), plainFace (log));
    int shared = 0, output = 0, full = 0;
    content.onShare = [&shared] { ++shared; };
    content.onOutput = [&output] { ++output; };
    content.onFullScreen = [&full] { ++full; };

    // The content has no accessor for the full screen button, so it is taken from its slot; the
    // cast fails the test early if something else sits there.
    auto* fullScreen = dynamic_cast<juce::Button*> (content.header().slotComponent (2));
    ASSERT_NE (fullScreen, nullptr);
    for (auto* button : { static_cast<juce::Button*> (&content.shareButton()), static_cast<juce::Button*> (&content.outputButton()), fullScreen })
        button->triggerClick();
    // JUCE's triggerClick only posts the click, so no counter moves before the queue is run.
    messagepump::runPendingMessages();
    EXPECT_EQ (std::vector<int> ({ shared, output, full }), std::vector<int> ({ 1, 1, 1 }));

    // Empty callbacks are skipped.
    AppContent bare (model, idleChecker(), plainFace (log));
    static_cast<juce::Button&> (bare.shareButton()).triggerClick();
    bare.outputButton().triggerClick();
    // The clicks are delivered here, and calling an empty std::function would throw at this point.
    messagepump::runPendingMessages();
}

TEST_F (AppContentTest, ShowPlayingReachesTheScreen)
{
    AppContent content (model, idleChecker(), programFace (log));
    content.showPlaying (true);
    content.showPlaying (false);
    // Both values must arrive, in the order sent and without extra calls.
    EXPECT_EQ (log.playing, (std::vector<bool> { true, false }));
}

TEST_F (AppContentTest, TooltipsFollowTheLanguage)
{
    AppContent content (model, idleChecker(), plainFace (log));
    auto* fullScreen = dynamic_cast<juce::Button*> (content.header().slotComponent (2));
    ASSERT_NE (fullScreen, nullptr);
    // Reads the three tooltips afresh on each call, so the same check works before, during and
    // after the change of language.
    const auto tips = [&] {
        return std::vector<juce::String> { static_cast<juce::Button&> (content.shareButton()).getTooltip(), fullScreen->getTooltip(),
                                           content.outputButton().getTooltip() };
    };
    EXPECT_EQ (tips(), (std::vector<juce::String> { "Share: copy the report, save it, save a picture", "Full screen", "Sound output" }));
    {
        // German lasts for this scope only. The tooltips must change without the message queue
        // being run, unlike the layout, which follows later.
        const InLanguage german ("de");
        EXPECT_EQ (tips(), (std::vector<juce::String> { "Teilen: Bericht kopieren, speichern, Bild speichern", "Vollbild",
                                                        "Tonausgabe" }));
    }
    EXPECT_EQ (tips()[2], "Sound output");
    // The language changes have posted layouts; they are run while the content still exists, so
    // none is left for the next test.
    messagepump::runPendingMessages();
}

TEST_F (AppContentTest, WindowTitleFollowsTheReport)
{
    struct Case
    {
        const char* what;
        bool fileInTitle;
        std::function<void (TrackModel&)> change;
        const char* title;
    };
    // A partial report names the file just as a final one does. The Windows path is split at its
    // backslashes whatever system the test runs on, and clearing a model that is already empty
    // still has to announce the plain title.
    const std::vector<Case> cases {
        { "no report", true, [] (TrackModel& m) { m.clear(); }, "Pellory Brimvale" },
        { "partial", true, [] (TrackModel& m) { m.setPartial (song ("/x/song.wav")); }, "song.wav \xe2\x80\x94 Brimvale" },
        { "final", true, [] (TrackModel& m) { m.setReport (song ("/x/song.wav")); }, "song.wav \xe2\x80\x94 Brimvale" },
        { "windows path", true, [] (TrackModel& m) { m.setReport (song ("C:\\x\\Tr\xc3\xa4ne.flac")); },
          "Tr\xc3\xa4ne.flac \xe2\x80\x94 Brimvale" },
        { "not in title", false, [] (TrackModel& m) { m.setReport (song ("/x/song.wav")); }, "Pellory Brimvale" },
    };
    for (const auto& c : cases)
    {
        AppFace face = programFace (log);
        face.fileInTitle = c.fileInTitle;
        face.applicationName.clear(); // the display name, made of the maker's and product's names
        // A fresh model for each case keeps the report of one case from reaching the next one's
        // content.
        TrackModel trackModel { services() };
        AppContent content (trackModel, idleChecker(), face);
        std::vector<juce::String> titles;
        // The callback is attached after construction, so the list holds only what the change
        // causes: exactly one title per change.
        content.onTitle = [&titles] (const juce::String& title) { titles.push_back (title); };
        c.change (trackModel);
        EXPECT_EQ (titles, std::vector<juce::String> { juce::String::fromUTF8 (c.title) }) << c.what;
    }

    // Without a title callback a report change is only shown.
    AppContent silent (model, idleChecker(), programFace (log));
    model.setReport (song ("/x/song.wav"));
}

TEST (VersionText, ShowsTheVersionAndMarksWhatIsNoRelease)
{
    struct Case
    {
        const char* version;
        const char* shown;
    };
    // Spaces and a leading v or V are dropped, and the text is cut at the first hyphen. A plus
    // marks what is not exactly three groups of digits, each up to six long: 123456.0.0 passes,
    // 1234567.0.0 does not. A hyphen earns the plus even when the rest is well formed, and when
    // nothing remains 0.0.0 is shown.
    for (const Case c : { Case { "1.0.0", "v1.0.0" }, Case { "1.0.0-beta", "v1.0.0+" }, Case { "1.0", "v1.0+" },
                          Case { "v2.3.4", "v2.3.4" }, Case { "", "v0.0.0+" }, Case { " V10.20.300 ", "v10.20.300" },
                          Case { "1.2.3.4", "v1.2.3.4+" }, Case { "1234567.0.0", "v1234567.0.0+" },
                          Case { "123456.0.0", "v123456.0.0" }, Case { "1..3", "v1..3+" }, Case { "1.a.3", "v1.a.3+" },
                          Case { "-rc1", "v0.0.0+" }, Case { "v", "v0.0.0+" }, Case { "1.2.3.", "v1.2.3.+" } })
        EXPECT_EQ (versionText (c.version), c.shown) << c.version;
}

TEST_F (AppContentTest, PostedLayoutRunsOnlyWhileTheContentExists)
{
    auto content = std::make_unique<AppContent> (model, idleChecker(), programFace (log));
    // Building the content may leave messages waiting; they are run first so that they do not
    // count as the posted layout.
    messagepump::runPendingMessages();

    // The same size again: only a posted layout lays the screen out.
    const int before = log.layouts;
    postToContent (*content);
    // Posting must not lay out at once; the work belongs to the next run of the queue.
    EXPECT_EQ (log.layouts, before);
    messagepump::runPendingMessages();
    EXPECT_EQ (log.layouts, before + 1);

    // A new language lays everything out again, once the change is through.
    const int beforeLanguage = log.layouts;
    {
        const InLanguage french ("fr");
        // The language has changed already, yet the layout must wait for the message, so it does
        // not run in the middle of the change.
        EXPECT_EQ (log.layouts, beforeLanguage);
        messagepump::runPendingMessages();
        EXPECT_GT (log.layouts, beforeLanguage);
    }
    // Leaving the scope changed the language back and posted again; that message must be gone
    // before the next count is taken.
    messagepump::runPendingMessages();

    const int beforeDeletion = log.layouts;
    postToContent (*content);
    {
        // The language change posts again; both messages arrive after the content is gone.
        const InLanguage german ("de");
        // The content dies before the scope ends, so the return to English also happens without it
        // and must not reach it.
        content.reset();
    }
    messagepump::runPendingMessages();
    // The pending messages have to notice that their target is gone and do nothing. The log
    // belongs to the fixture, so the count can still be read.
    EXPECT_EQ (log.layouts, beforeDeletion);
}

TEST_F (AppContentTest, FaceWithoutScreenIsRefused)
{
    AppFace face = programFace (log);
    // A missing factory and a factory that returns no screen are refused alike, by an exception
    // from the constructor, so no content without a screen ever exists.
    face.contentFactory = nullptr;
    EXPECT_THROW ({ AppContent content (model, idleChecker(), face); }, std::logic_error);
    face.contentFactory = [] (TrackModel&) { return std::unique_ptr<TrackScreen>(); };
    EXPECT_THROW ({ AppContent content (model, idleChecker(), face); }, std::logic_error);
}

TEST_F (AppContentTest, SnapshotOfTheProgramsContent)
{
    // The fonts are loaded before the content is built and drawn, so that the text in the picture
    // uses them.
    loadUiFonts();
    AppContent content (model, idleChecker(), programFace (log));
    model.setReport (song ("/x/song.wav"));
    const juce::Image image = inWindow (content);
    gallery::keep (image, "app-content-1440x900");

    ASSERT_EQ (image.getWidth(), 1440);
    // The header's row right of the output button, and under the screen's strip past its plate.
    EXPECT_EQ (image.getPixelAt (1436, 30), raisedColour);
    // This point is inside the strip's bounds but well past the plate it paints, so the header
    // must show through the part the strip leaves clear.
    EXPECT_EQ (image.getPixelAt (1200, 30), raisedColour);
    // The screen below the header.
    EXPECT_EQ (image.getPixelAt (20, 500), TestScreen::colour);
    EXPECT_EQ (image.getPixelAt (1430, 890), TestScreen::colour);

    // The speaker glyph is drawn in the output button, and the wordmark on the plate.
    const auto brightIn = [&image] (juce::Rectangle<int> area) {
        // Counts pixels above 0.7 brightness, right and bottom edges excluded. The minimum counts
        // below only prove that something light was drawn, so small differences in how glyphs are
        // rendered do not matter.
        int bright = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.7f)
                    ++bright;
        return bright;
    };
    EXPECT_GT (brightIn (content.outputButton().getBounds()), 10);
    EXPECT_GT (brightIn (content.header().plate().getBounds()), 50);
    // The screen's strip starts on the plate's rising edge and shows its own toolbar.
    EXPECT_GT (brightIn (content.screenHeader()->getBounds()), 50);
}

TEST_F (AppContentTest, SnapshotOfThePlainFacesStrip)
{
    loadUiFonts();
    AppFace face = plainFace (log);
    face.transportFileLine = false;
    face.showWaveViewBar = true;
    AppContent content (model, idleChecker(), face);
    model.setReport (song ("/x/song.wav"));
    const juce::Image image = inWindow (content);
    gallery::keep (image, "app-content-plain-1280x720");

    // The file's name in the file line under the transport bar, beside the plate.
    const auto line = content.fileLine()->getBounds();
    int bright = 0;
    // The columns from 28 to 100 px into the line are where the name is expected; leaving out the
    // rest keeps other drawing from making up the count.
    for (int y = line.getY(); y < line.getBottom(); ++y)
        for (int x = line.getX() + 28; x < line.getX() + 100; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.7f)
                ++bright;
    EXPECT_GT (bright, 20);
    EXPECT_EQ (image.getPixelAt (20, 600), TestScreen::colour);
}

// An idle content holds no tooltip window, whose timers would wake the program about eighteen
// times a second for nothing; the pointer's first move brings it.
TEST_F (AppContentTest, AnIdleContentHoldsNoTooltipWindow)
{
    AppContent content (model, idleChecker(), programFace (log));
    for (auto* child : content.getChildren())
        EXPECT_EQ (dynamic_cast<juce::TooltipWindow*> (child), nullptr);
    // The children alone would not show a tooltip window kept elsewhere, so the keeper is asked as
    // well.
    EXPECT_FALSE (content.tipKeeper().holds());
}
