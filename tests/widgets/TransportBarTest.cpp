#include "dorvel/widgets/ListenSwitch.h"
#include "dorvel/widgets/TransportBar.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include "Gallery.h"
#include "TrackFixture.h"
#include "WidgetProbe.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace tamblet::dorvel;
using tamblet::i18n::Phrasebook;

namespace
{
// The bar's children in the order it adds them.
enum Child { toStart = 0, back, stop, play, forward, listen, open };

/** A bar 800 × 30 inside a host placed away from the origin, so that screen areas differ from
    local ones. */
struct Shown
{
    Shown()
    {
        trackfixture::useProgramFonts();
        Phrasebook::instance().setLanguage (0);
        host.setBounds (60, 20, 900, 40);
        host.addAndMakeVisible (bar);
        bar.setBounds (0, 5, 800, 30);
    }

    juce::Component& child (Child c) { return *bar.getChildComponent (c); }
    juce::Button& button (Child c) { return dynamic_cast<juce::Button&> (child (c)); }
    ListenSwitch& listenSwitch() { return dynamic_cast<ListenSwitch&> (child (listen)); }

    void openSong() { model.setReport (trackfixture::measured ("/music/album/Song.wav", 44100.0, 2, 205.0)); }

    TrackModel model { trackfixture::services() };
    juce::Component host;
    TransportBar bar { model };
};

juce::Font switchFont() { return uiFont (12.5f, 0); }
juce::Font nameFont() { return uiFont (13.0f, juce::Font::bold); }
juce::Font formatFont() { return uiFont (12.0f, 0); }

/** The first pill's width, measured here: "Original" in the 12.5 px font and 16 px. */
float originalWidth()
{
    return textWidthIn (switchFont(), "Original") + 16.0f;
}

/** Where the file line starts: five buttons of 26, gaps of 10, the time's 92, the switch, a gap
    of 20, the open button's 26 and 4. */
int fileLineStart (int switchWidth)
{
    return 5 * 26 + 10 + 92 + 10 + switchWidth + 20 + 26 + 4;
}

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}
} // namespace

// The transport buttons and the listen switch are off until a final report is held, and off
// again while the next file is measured or after the track is closed; the open button is always
// on.
TEST (TransportBar, IsOffUntilAFinalReport)
{
    Shown shown;
    struct Case { const char* what; std::function<void (TrackModel&)> step; bool on; };
    const std::vector<Case> steps {
        { "nothing open", [] (TrackModel&) {}, false },
        { "opening", [] (TrackModel& m) { m.setSource ("Song.wav"); }, false },
        { "measuring", [] (TrackModel& m) { m.setPartial (trackfixture::partial ("/music/Song.wav", 44100.0, 2, 10.0)); }, false },
        { "measured", [] (TrackModel& m) { m.setSource (""); m.setReport (trackfixture::measured ("/music/Song.wav", 44100.0, 2, 10.0)); }, true },
        { "measuring the next", [] (TrackModel& m) { m.setPartial (trackfixture::partial ("/music/Next.wav", 44100.0, 2, 3.0)); }, false },
        { "closed", [] (TrackModel& m) { m.clear(); }, false },
    };
    for (const auto& c : steps)
    {
        SCOPED_TRACE (c.what);
        c.step (shown.model);
        for (const Child each : { toStart, back, stop, play, forward, listen })
            EXPECT_EQ (shown.child (each).isEnabled(), c.on) << each;
        EXPECT_TRUE (shown.child (open).isEnabled());
    }
}

// A play position of 75 s over 3725 s reads "1:15" right-aligned in the time's first 40 px and
// "/ 1:02:05" from 44 px on, muted; without a report the length is 0:00.
TEST (TransportBar, DrawsThePositionOverTheLength)
{
    Shown shown;
    shown.model.setReport (trackfixture::measured ("/music/Talk.flac", 48000.0, 1, 3725.0));
    shown.model.setPosition (75.0);
    const int timeX = 5 * 26 + 10;
    const juce::Rectangle<int> timeBox (timeX, 0, 92, 30);

    const auto expected = [&] (const juce::String& position, const juce::String& length) {
        return probe::drawn (800, 30, juce::Colours::transparentBlack, 1.0f, [&] (juce::Graphics& g) {
            g.setFont (uiFont (13.0f, 0));
            g.setColour (juce::Colours::white);
            g.drawText (position, juce::Rectangle<int> (timeX, 0, 40, 30), juce::Justification::centredRight, true);
            g.setColour (mutedColour);
            g.drawText (length, juce::Rectangle<int> (timeX + 44, 0, 48, 30), juce::Justification::centredLeft, false);
        });
    };
    const juce::Image drawn = probe::snapshot (shown.bar);
    EXPECT_EQ (differingPixels (drawn, expected ("1:15", "/ 1:02:05"), timeBox), 0);
    EXPECT_GT (differingPixels (drawn, expected ("1:16", "/ 1:02:05"), timeBox), 0);
    EXPECT_GT (differingPixels (drawn, expected ("1:15", "/ 1:02:06"), timeBox), 0);

    shown.model.clear();
    EXPECT_EQ (differingPixels (probe::snapshot (shown.bar), expected ("0:00", "/ 0:00"), timeBox), 0);
}

// The bar's wanted width: 314, the file's texts, the switch; 50 less without the file line, 18
// less without a chooser, and never above 820.
TEST (TransportBar, HeaderWidthAddsWhatTheBarShows)
{
    Shown shown;
    const int switchWidth = ListenSwitch (shown.model).preferredWidth();
    ASSERT_GT (switchWidth, 100);

    shown.bar.showFileLine (false);
    EXPECT_EQ (shown.bar.headerWidth(), 246 + switchWidth);
    shown.bar.onChoose = [] (juce::Rectangle<int>) {};
    EXPECT_EQ (shown.bar.headerWidth(), 264 + switchWidth);
    shown.bar.showListenSwitch (false);
    EXPECT_EQ (shown.bar.headerWidth(), 264);
    shown.bar.showListenSwitch (true);
    shown.bar.onChoose = nullptr;

    // Without a report the separator still counts.
    shown.bar.showFileLine (true);
    const float separator = textWidthIn (formatFont(), juce::String::fromUTF8 ("  \u00b7  "));
    EXPECT_EQ (shown.bar.headerWidth(), 296 + switchWidth + juce::roundToInt (separator));

    shown.openSong();
    const float texts = textWidthIn (nameFont(), "Song.wav")
                      + textWidthIn (formatFont(), juce::String::fromUTF8 ("  \u00b7  44.1 kHz  \u00b7  stereo  \u00b7  3:25"));
    EXPECT_EQ (shown.bar.headerWidth(), 296 + switchWidth + juce::roundToInt (texts));

    shown.model.setReport (trackfixture::measured ("/music/" + std::string (120, 'w') + ".wav", 44100.0, 2, 205.0));
    EXPECT_EQ (shown.bar.headerWidth(), 820);
    shown.bar.showFileLine (false);
    EXPECT_EQ (shown.bar.headerWidth(), 246 + switchWidth);
}

// The bar lays itself out from the left: buttons, time, switch (0 wide when hidden), open button
// and the file line in the rest; it asks its owner to lay out again when what it shows changes.
TEST (TransportBar, LaysOutFromTheLeftAndTellsOfChanges)
{
    Shown shown;
    int changes = 0;
    shown.bar.onLayoutChange = [&] { ++changes; };
    const int switchWidth = shown.listenSwitch().preferredWidth();
    EXPECT_EQ (shown.child (forward).getBounds(), juce::Rectangle<int> (104, 0, 26, 30));
    EXPECT_EQ (shown.child (listen).getBounds(), juce::Rectangle<int> (242, 0, switchWidth, 30));
    EXPECT_EQ (shown.child (open).getBounds(), juce::Rectangle<int> (262 + switchWidth, 0, 26, 30));

    shown.bar.showListenSwitch (false);
    EXPECT_FALSE (shown.child (listen).isVisible());
    EXPECT_EQ (shown.child (open).getX(), 262);
    EXPECT_EQ (changes, 0);

    shown.openSong();
    shown.model.setSource ("Next.wav");
    shown.model.setPosition (3.0);
    shown.model.setListenAs (1);
    EXPECT_EQ (changes, 2);
    shown.bar.showFileLine (false);
    EXPECT_FALSE (shown.child (open).isVisible());
    EXPECT_EQ (changes, 3);
}

// A click on the file's name with a chooser set calls onChoose with the name's area (caret
// included) in screen coordinates; a click on the format calls onOpen; clicks on the time, drags
// and clicks while the file line is hidden do nothing.
TEST (TransportBar, AClickOnTheNameChoosesAndOnTheFormatOpens)
{
    Shown shown;
    shown.openSong();
    int opened = 0;
    std::vector<juce::Rectangle<int>> chosen;
    shown.bar.onOpen = [&] { ++opened; };
    shown.bar.onChoose = [&] (juce::Rectangle<int> area) { chosen.push_back (area); };

    const int start = fileLineStart (shown.listenSwitch().preferredWidth());
    const int nameWidth = juce::roundToInt (18.0f + textWidthIn (nameFont(), "Song.wav") + 1.0f);
    const auto at = [&] (float x, bool dragged = false) { shown.bar.mouseUp (probe::mouseAt (shown.bar, { x, 15.0f }, dragged)); };

    at (static_cast<float> (start + 3));
    at (static_cast<float> (start + nameWidth - 2));
    ASSERT_EQ (chosen.size(), 2u);
    EXPECT_EQ (chosen[0], juce::Rectangle<int> (60 + start, 25, nameWidth, 30));
    EXPECT_EQ (chosen[1], chosen[0]);
    EXPECT_EQ (opened, 0);

    at (static_cast<float> (start + nameWidth + 30));
    EXPECT_EQ (opened, 1);
    at (150.0f);
    at (static_cast<float> (start + 3), true);
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (chosen.size(), 2u);

    shown.bar.onChoose = nullptr;
    at (static_cast<float> (start + 3));
    EXPECT_EQ (opened, 2);

    shown.bar.showFileLine (false);
    at (static_cast<float> (start + 3));
    at (static_cast<float> (start + nameWidth + 30));
    EXPECT_EQ (opened, 2);
}

// Each button calls its own callback; an unset one is skipped. The open button works without a
// track.
TEST (TransportBar, EachButtonCallsItsCallback)
{
    Shown shown;
    std::vector<std::string> calls;
    shown.bar.onOpen = [&] { calls.push_back ("open"); };
    shown.button (open).triggerClick();
    messagepump::runPendingMessages();
    EXPECT_EQ (calls, std::vector<std::string> { "open" });

    shown.openSong();
    for (const Child each : { toStart, back, stop, play, forward })
        shown.button (each).triggerClick();
    messagepump::runPendingMessages();
    EXPECT_EQ (calls.size(), 1u);

    shown.bar.onToStart = [&] { calls.push_back ("to start"); };
    shown.bar.onBack = [&] { calls.push_back ("back"); };
    shown.bar.onStop = [&] { calls.push_back ("stop"); };
    shown.bar.onPlay = [&] { calls.push_back ("play"); };
    shown.bar.onForward = [&] { calls.push_back ("forward"); };
    for (const Child each : { toStart, back, stop, play, forward, open })
        shown.button (each).triggerClick();
    messagepump::runPendingMessages();
    EXPECT_EQ (calls, (std::vector<std::string> { "open", "to start", "back", "stop", "play", "forward", "open" }));
}

// The tooltips follow the language, the play button's for its current state; the switch's is
// looked up each time it is asked.
TEST (TransportBar, TipsFollowTheLanguage)
{
    Shown shown;
    auto& book = Phrasebook::instance();
    const auto tip = [&] (Child c) { return shown.button (c).getTooltip().toStdString(); };
    EXPECT_EQ (tip (toStart), "To the start");
    EXPECT_EQ (tip (play), "Play");
    EXPECT_EQ (tip (open), "Open a file");
    EXPECT_EQ (shown.listenSwitch().getTooltip().toStdString(), "Hear the file as it is, or as the chosen service plays it");

    shown.openSong();
    const juce::Image playGlyph = probe::snapshot (shown.child (play));
    shown.bar.showPlaying (true);
    EXPECT_EQ (tip (play), "Pause");
    EXPECT_GT (differingPixels (playGlyph, probe::snapshot (shown.child (play)), { 0, 0, 26, 30 }), 20);

    book.setLanguage (2);
    EXPECT_EQ (tip (toStart), "\u0412 \u043d\u0430\u0447\u0430\u043b\u043e");
    EXPECT_EQ (tip (play), "\u041f\u0430\u0443\u0437\u0430");
    shown.bar.showPlaying (false);
    EXPECT_EQ (tip (play), "\u0412\u043e\u0441\u043f\u0440\u043e\u0438\u0437\u0432\u0435\u0441\u0442\u0438");
    EXPECT_EQ (differingPixels (playGlyph, probe::snapshot (shown.child (play)), { 0, 0, 26, 30 }), 0);

    book.setLanguage (1);
    EXPECT_EQ (tip (play), "Wiedergabe");
    EXPECT_EQ (tip (open), "Datei \u00f6ffnen");
    EXPECT_EQ (shown.listenSwitch().getTooltip().toStdString(),
               "Die Datei h\u00f6ren, wie sie ist, oder so, wie der gew\u00e4hlte Dienst sie abspielt");
    book.setLanguage (0);
}

// The second pill says "as" and the chosen service, or "as a service" without one; the switch
// is wide enough for the longest service name.
TEST (ListenSwitch, SaysTheChosenServiceAndFitsTheLongest)
{
    trackfixture::useProgramFonts();
    Phrasebook::instance().setLanguage (0);
    TrackModel model (trackfixture::services());
    const ListenSwitch listenSwitch (model);
    EXPECT_EQ (listenSwitch.serviceLabel().toStdString(), "as " + trackfixture::services().front().name);
    EXPECT_FLOAT_EQ (ListenSwitch::originalPillWidth(), originalWidth());

    float widest = 0.0f;
    for (const auto& service : trackfixture::services())
        widest = std::max (widest, textWidthIn (switchFont(), juce::String ("as ") + service.name));
    EXPECT_EQ (listenSwitch.preferredWidth(), juce::roundToInt (originalWidth() + 9.0f + widest + 16.0f));

    const std::vector<tamblet::StreamingService> none;
    TrackModel empty (none);
    const ListenSwitch withoutServices (empty);
    EXPECT_EQ (withoutServices.serviceLabel().toStdString(), "as a service");
    EXPECT_EQ (withoutServices.preferredWidth(),
               juce::roundToInt (originalWidth() + 9.0f + textWidthIn (switchFont(), "as a service") + 16.0f));

    Phrasebook::instance().setLanguage (1);
    EXPECT_EQ (listenSwitch.serviceLabel().toStdString(), "wie " + trackfixture::services().front().name);
    Phrasebook::instance().setLanguage (0);
}

// A click 1 px right of the first pill's width plus 4.5 picks the service, 1 px left of it the
// original; a drag changes nothing, and neither does a click while the switch is off.
TEST (ListenSwitch, AClickPicksTheSideADragNone)
{
    Shown shown;
    shown.openSong();
    auto& listenSwitch = shown.listenSwitch();
    const float border = originalWidth() + 4.5f;
    const auto at = [&] (float x, bool dragged = false) { listenSwitch.mouseUp (probe::mouseAt (listenSwitch, { x, 15.0f }, dragged)); };

    at (border + 1.0f, true);
    EXPECT_EQ (shown.model.listen(), 0);
    at (border + 1.0f);
    EXPECT_EQ (shown.model.listen(), 1);
    at (border - 1.0f, true);
    EXPECT_EQ (shown.model.listen(), 1);
    at (border - 1.0f);
    EXPECT_EQ (shown.model.listen(), 0);
    at (border);
    EXPECT_EQ (shown.model.listen(), 1);

    shown.model.clear();
    ASSERT_FALSE (listenSwitch.isEnabled());
    at (border - 1.0f);
    EXPECT_EQ (shown.model.listen(), 1);
}

// The lit pill is white with the accent's bar under it; the other is muted.
TEST (ListenSwitch, UnderlinesTheLitPill)
{
    Shown shown;
    shown.openSong();
    auto& listenSwitch = shown.listenSwitch();
    const int firstMiddle = juce::roundToInt (originalWidth() / 2.0f);
    const int secondMiddle = juce::roundToInt (originalWidth() + 9.0f + 20.0f);
    const auto barAt = [&] (const juce::Image& image, int x) { return image.getPixelAt (x, 30 - 5) == accentColour; };

    juce::Image image = probe::snapshot (listenSwitch);
    EXPECT_TRUE (barAt (image, firstMiddle));
    EXPECT_FALSE (barAt (image, secondMiddle));
    shown.model.setListenAs (1);
    image = probe::snapshot (listenSwitch);
    EXPECT_FALSE (barAt (image, firstMiddle));
    EXPECT_TRUE (barAt (image, secondMiddle));
    // The separator stands between the pills.
    const auto separator = image.getPixelAt (juce::roundToInt (std::floor (originalWidth() + 4.5f)), 15);
    EXPECT_GT (separator.getAlpha(), 0);
}

// The bar in its states, to be looked at.
TEST (TransportBar, Gallery)
{
    struct Row
    {
        const char* label;
        std::function<void (Shown&)> set;
    };
    const std::vector<Row> rows {
        { "nothing open", [] (Shown&) {} },
        { "measuring", [] (Shown& s) {
              s.model.setSource ("Interlude.wav");
              s.model.setPartial (trackfixture::partial ("/music/Interlude.wav", 44100.0, 2, 30.0));
          } },
        { "open", [] (Shown& s) { s.openSong(); s.model.setPosition (75.0); } },
        { "playing, as a service, chooser", [] (Shown& s) {
              s.bar.onChoose = [] (juce::Rectangle<int>) {};
              s.model.setReport (trackfixture::measured ("/music/Talk.flac", 48000.0, 1, 3725.0));
              s.model.setPosition (75.0);
              s.model.setListenAs (1);
              s.bar.showPlaying (true);
          } },
        { "no switch, no file line", [] (Shown& s) {
              s.openSong();
              s.bar.showListenSwitch (false);
              s.bar.showFileLine (false);
          } },
    };
    const int rowHeight = 40, width = 980;
    juce::Image image (juce::Image::ARGB, width * 2, static_cast<int> (rows.size()) * rowHeight * 2, true);
    {
        juce::Graphics g (image);
        g.fillAll (raisedColour);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            Shown shown;
            rows[i].set (shown);
            const int top = static_cast<int> (i) * rowHeight;
            g.setColour (mutedColour);
            g.setFont (uiFont (11.0f, 0));
            g.drawText (rows[i].label, juce::Rectangle<int> (6, top, 170, rowHeight), juce::Justification::centredLeft);
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (180, top + 5);
            shown.bar.paintEntireComponent (g, true);
        }
    }
    gallery::keep (image, "transport-bar");
}
