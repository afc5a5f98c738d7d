#include "dorvel/widgets/FileLine.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include "Gallery.h"
#include "TrackFixture.h"
#include "WidgetProbe.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace tamblet::dorvel;
using tamblet::i18n::Phrasebook;

namespace
{
/** A file line inside a host placed away from the origin, so that screen areas differ from local
    ones. */
struct Shown
{
    Shown()
    {
        trackfixture::useProgramFonts();
        host.setBounds (100, 40, 500, 40);
        host.addAndMakeVisible (line);
        line.setBounds (10, 5, 460, 24);
    }

    TrackModel model { trackfixture::services() };
    juce::Component host;
    FileLine line { model };
};

juce::Font nameFont() { return uiFont (14.0f, juce::Font::bold); }
juce::Font formatFont() { return uiFont (12.0f, juce::Font::plain); }

struct TextCase
{
    const char* what;
    std::optional<tamblet::Measured> final;
    std::optional<tamblet::Measured> partial;
    std::string source;
    std::string name;
    std::string format;
};
} // namespace

// The name and the format the header shows for each state of the model: the measuring text while
// a file opens, no format until a final report, the channels in words and the length as m:ss or
// h:mm:ss.
TEST (FileLine, TheTextsFollowTheModel)
{
    Phrasebook::instance().setLanguage (0);
    using trackfixture::measured;
    using trackfixture::partial;
    const std::vector<TextCase> cases {
        { "nothing open", std::nullopt, std::nullopt, "", "", "" },
        { "a stereo song", measured ("/music/album/Song.wav", 44100.0, 2, 205.0), std::nullopt, "", "Song.wav",
          "44.1 kHz  \u00b7  stereo  \u00b7  3:25" },
        { "a long mono file", measured ("/music/Talk.flac", 48000.0, 1, 3725.0), std::nullopt, "", "Talk.flac",
          "48 kHz  \u00b7  mono  \u00b7  1:02:05" },
        { "six channels", measured ("/music/Film.wav", 96000.0, 6, 59.6), std::nullopt, "", "Film.wav",
          "96 kHz  \u00b7  6 channels  \u00b7  1:00" },
        { "a Windows path", measured ("C:\\Music\\Mix 2.aiff", 22050.0, 2, 1.0), std::nullopt, "", "Mix 2.aiff",
          "22.1 kHz  \u00b7  stereo  \u00b7  0:01" },
        { "opening a file", std::nullopt, std::nullopt, "Next.wav", "Measuring Next.wav\u2026", "" },
        { "opening a file over an open one", measured ("/music/Song.wav", 44100.0, 2, 205.0), std::nullopt, "Next.wav",
          "Measuring Next.wav\u2026", "" },
        { "measuring", std::nullopt, partial ("/music/Next.wav", 44100.0, 2, 12.0), "Next.wav", "Measuring Next.wav\u2026",
          "" },
        { "a measurement that failed half way", std::nullopt, partial ("/music/Broken.wav", 44100.0, 2, 12.0), "",
          "Broken.wav", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TrackModel model (trackfixture::services());
        if (c.final)
            model.setReport (*c.final);
        if (c.partial)
            model.setPartial (*c.partial);
        model.setSource (c.source);
        EXPECT_EQ (nameLine (model).toStdString(), c.name);
        EXPECT_EQ (formatLine (model).toStdString(), c.format);
    }
}

// The channels and the measuring text are words of the current language; the numbers are not.
TEST (FileLine, TheWordsFollowTheLanguage)
{
    auto& book = Phrasebook::instance();
    TrackModel model (trackfixture::services());
    model.setReport (trackfixture::measured ("/music/Song.wav", 44100.0, 2, 205.0));
    book.setLanguage (2);
    EXPECT_EQ (formatLine (model).toStdString(), "44.1 kHz  \u00b7  \u0441\u0442\u0435\u0440\u0435\u043e  \u00b7  3:25");
    model.setReport (trackfixture::measured ("/music/Film.wav", 48000.0, 6, 10.0));
    EXPECT_EQ (formatLine (model).toStdString(), "48 kHz  \u00b7  \u043a\u0430\u043d\u0430\u043b\u043e\u0432: 6  \u00b7  0:10");
    book.setLanguage (1);
    model.setSource ("Next.wav");
    EXPECT_EQ (nameLine (model).toStdString(), "Next.wav wird gemessen\u2026");
    book.setLanguage (0);
}

// The preferred width fits the name, the format and, with a chooser, the caret: 18 px less
// without a chooser, the format's width less when it is hidden, and the empty name's one pixel
// without a report.
TEST (FileLine, PreferredWidthFitsNameCaretAndFormat)
{
    Phrasebook::instance().setLanguage (0);
    Shown shown;
    shown.model.setReport (trackfixture::measured ("/music/album/Song.wav", 44100.0, 2, 205.0));
    const float name = textWidthIn (nameFont(), "Song.wav");
    const float format = textWidthIn (formatFont(), juce::String::fromUTF8 ("  \u00b7  44.1 kHz  \u00b7  stereo  \u00b7  3:25"));
    ASSERT_GT (format, 60.0f);

    EXPECT_EQ (shown.line.preferredWidth(), static_cast<int> (std::ceil (name + 1.0f + format)) + 28);
    shown.line.onChoose = [] (juce::Rectangle<int>) {};
    EXPECT_EQ (shown.line.preferredWidth(), static_cast<int> (std::ceil (name + 1.0f + format)) + 46);
    shown.line.setShowsFormat (false);
    EXPECT_EQ (shown.line.preferredWidth(), static_cast<int> (std::ceil (name + 1.0f)) + 46);
    shown.line.onChoose = nullptr;
    shown.model.clear();
    EXPECT_EQ (shown.line.preferredWidth(), 1 + 28);
}

// A click on the name or its caret opens the chooser with their area in screen coordinates; a
// click on the format, the open button or anywhere without a chooser opens a file; a drag does
// nothing.
TEST (FileLine, AClickOnTheNameChoosesAndElsewhereOpens)
{
    Phrasebook::instance().setLanguage (0);
    Shown shown;
    shown.model.setReport (trackfixture::measured ("/music/album/Song.wav", 44100.0, 2, 205.0));
    int opened = 0;
    std::vector<juce::Rectangle<int>> chosen;
    shown.line.onOpen = [&] { ++opened; };
    shown.line.onChoose = [&] (juce::Rectangle<int> area) { chosen.push_back (area); };

    // The name starts 28 px in; the caret's 18 px follow the name's width and one pixel.
    const float nameEnd = 28.0f + textWidthIn (nameFont(), "Song.wav") + 1.0f;
    const juce::Rectangle<int> expected = juce::Rectangle<float> (28.0f, 0.0f, nameEnd + 18.0f - 28.0f, 24.0f).getSmallestIntegerContainer();

    shown.line.mouseUp (probe::mouseAt (shown.line, { 32.0f, 12.0f }));
    shown.line.mouseUp (probe::mouseAt (shown.line, { nameEnd + 9.0f, 12.0f }));
    ASSERT_EQ (chosen.size(), 2u);
    EXPECT_EQ (chosen[0], expected.translated (110, 45));
    EXPECT_EQ (chosen[1], chosen[0]);
    EXPECT_EQ (opened, 0);

    shown.line.mouseUp (probe::mouseAt (shown.line, { nameEnd + 30.0f, 12.0f }));
    EXPECT_EQ (opened, 1);
    shown.line.mouseUp (probe::mouseAt (shown.line, { 32.0f, 12.0f }, true));
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (chosen.size(), 2u);

    auto* button = dynamic_cast<juce::Button*> (shown.line.getChildComponent (0));
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (0, 0, 22, 24));
    button->triggerClick();
    messagepump::runPendingMessages();
    EXPECT_EQ (opened, 2);

    shown.line.onChoose = nullptr;
    shown.line.mouseUp (probe::mouseAt (shown.line, { 32.0f, 12.0f }));
    EXPECT_EQ (opened, 3);
    EXPECT_EQ (chosen.size(), 2u);

    shown.line.onOpen = nullptr;
    shown.line.mouseUp (probe::mouseAt (shown.line, { 32.0f, 12.0f }));
    EXPECT_EQ (opened, 3);
}

// A line narrower than 29 px has no room for text: the button takes up to 22 px, nothing else is
// drawn and every click opens.
TEST (FileLine, ANarrowLineKeepsOnlyItsButton)
{
    Shown shown;
    shown.model.setReport (trackfixture::measured ("/music/album/Song.wav", 44100.0, 2, 205.0));
    int opened = 0, chosen = 0;
    shown.line.onOpen = [&] { ++opened; };
    shown.line.onChoose = [&] (juce::Rectangle<int>) { ++chosen; };
    for (const int width : { 28, 16 })
    {
        SCOPED_TRACE (width);
        shown.line.setSize (width, 24);
        EXPECT_EQ (shown.line.getChildComponent (0)->getWidth(), std::min (width, 22));
        const juce::Image image = probe::snapshot (shown.line);
        // The folder glyph is the only ink, all of it over the button.
        EXPECT_LE (probe::inkBounds (image).getRight(), std::min (width, 22));
        shown.line.mouseUp (probe::mouseAt (shown.line, { static_cast<float> (width) - 1.0f, 12.0f }));
    }
    EXPECT_EQ (opened, 2);
    EXPECT_EQ (chosen, 0);
}

// The name is white with a report and muted without; the format is drawn only with a final
// report and only while it is shown; the caret only with a chooser.
TEST (FileLine, PaintsNameCaretAndFormatAsTheModelSays)
{
    Phrasebook::instance().setLanguage (0);
    Shown shown;
    const auto columnsWithInk = [&] (int from, int to) {
        const juce::Image image = probe::snapshot (shown.line);
        int brightest = 0;
        bool any = false;
        for (int x = from; x < std::min (to, image.getWidth()); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                {
                    any = true;
                    brightest = std::max (brightest, probe::brightness (image.getPixelAt (x, y)));
                }
        return any ? brightest : -1;
    };

    shown.model.setSource ("Next.wav");
    // While measuring without a report the name is muted: no channel brighter than the muted colour.
    EXPECT_LE (columnsWithInk (28, 120), probe::brightness (mutedColour) + 2);
    EXPECT_GT (columnsWithInk (28, 120), 0);

    shown.model.setSource ("");
    shown.model.setReport (trackfixture::measured ("/music/album/Song.wav", 44100.0, 2, 205.0));
    const int nameEnd = 28 + static_cast<int> (std::ceil (textWidthIn (nameFont(), "Song.wav") + 1.0f));
    EXPECT_GE (columnsWithInk (28, nameEnd), 250);
    // Without a chooser the format follows the name at once, in the muted colour.
    const int formatInk = columnsWithInk (nameEnd + 2, 460);
    EXPECT_GT (formatInk, 0);
    EXPECT_LE (formatInk, probe::brightness (mutedColour) + 2);

    shown.line.setShowsFormat (false);
    EXPECT_EQ (columnsWithInk (nameEnd + 2, 460), -1);
    shown.line.onChoose = [] (juce::Rectangle<int>) {};
    shown.line.repaint();
    // The caret, 9 px wide, in the middle of its 18 px.
    EXPECT_EQ (columnsWithInk (nameEnd + 1, nameEnd + 3), -1);
    EXPECT_GT (columnsWithInk (nameEnd + 6, nameEnd + 12), 0);
    EXPECT_EQ (columnsWithInk (nameEnd + 16, 460), -1);
}

// The file line in its states, to be looked at.
TEST (FileLine, Gallery)
{
    Phrasebook::instance().setLanguage (0);
    trackfixture::useProgramFonts();
    struct Row
    {
        const char* label;
        std::function<void (TrackModel&, FileLine&)> set;
    };
    const std::vector<Row> rows {
        { "nothing open", [] (TrackModel&, FileLine&) {} },
        { "measuring", [] (TrackModel& m, FileLine&) { m.setSource ("Interlude (radio edit).wav"); } },
        { "open", [] (TrackModel& m, FileLine&) { m.setReport (trackfixture::measured ("/music/Song.wav", 44100.0, 2, 205.0)); } },
        { "open with chooser", [] (TrackModel& m, FileLine& l) {
              l.onChoose = [] (juce::Rectangle<int>) {};
              m.setReport (trackfixture::measured ("/music/Song.wav", 44100.0, 2, 205.0));
          } },
        { "chooser, no format", [] (TrackModel& m, FileLine& l) {
              l.onChoose = [] (juce::Rectangle<int>) {};
              l.setShowsFormat (false);
              m.setReport (trackfixture::measured ("/music/Song.wav", 48000.0, 6, 3725.0));
          } },
        { "too narrow for the name", [] (TrackModel& m, FileLine& l) {
              l.onChoose = [] (juce::Rectangle<int>) {};
              l.setSize (230, 24);
              m.setReport (trackfixture::measured ("/music/A rather long name of a song.wav", 44100.0, 2, 205.0));
          } },
    };
    const int rowHeight = 30, width = 520;
    juce::Image image (juce::Image::ARGB, width * 2, static_cast<int> (rows.size()) * rowHeight * 2, true);
    {
        juce::Graphics g (image);
        g.fillAll (raisedColour);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            TrackModel model (trackfixture::services());
            FileLine line (model);
            line.setBounds (0, 0, 360, 24);
            rows[i].set (model, line);
            const int top = static_cast<int> (i) * rowHeight;
            g.setColour (mutedColour);
            g.setFont (uiFont (11.0f, 0));
            g.drawText (rows[i].label, juce::Rectangle<int> (6, top, 140, rowHeight), juce::Justification::centredLeft);
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (150, top + 3);
            line.paintEntireComponent (g, true);
        }
    }
    gallery::keep (image, "file-line");
}
