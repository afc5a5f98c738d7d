/*
 * Feeds a screen from a track model and checks the text lines it offers, then the pixels it
 * paints. Each test changes the model after the screen is built, so the screen has to pick up
 * sources, reports and clearing on its own. The texts come from a phrasebook shared by the whole
 * process, which the fixture sets back to English when a test ends.
 */
#include "brimvale/app/BrimvaleFace.h"
#include "brimvale/app/ReadingsScreen.h"

#include "core/measure/CoreTargets.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"

#include "Gallery.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tamblet;
using namespace tamblet::brimvale;

namespace
{
using Lines = std::vector<std::pair<juce::String, juce::String>>;

const std::vector<StreamingService>& services()
{
    static const std::vector<StreamingService> rows = streamingServices();
    return rows;
}

// An empty optional stands for a reading the measurement could not give; the other report fields
// are fixed.
Measured measured (const char* path, std::optional<double> integrated, std::optional<double> lra, std::optional<double> peak)
{
    Measured m;
    m.path = path;
    m.report.sampleRate = 48000.0;
    m.report.channels = 2;
    m.report.seconds = 30.0;
    m.report.integratedLufs = integrated;
    m.report.lraLu = lra;
    m.report.truePeakDbtp = peak;
    return m;
}

juce::String u (const char* text) { return juce::String::fromUTF8 (text); }

struct Fixture : ::testing::Test
{
    // The desk's table and the core's texts, as the program has them.
    Fixture() { brimvaleFace (Edition::zero, nullptr); }
    // The language is process-wide, so German left behind by one test would change the texts that
    // later tests compare.
    ~Fixture() override { i18n::Phrasebook::instance().setLanguage (i18n::english); }

    dorvel::TrackModel model { services() };
};
} // namespace

using ReadingsScreenTest = Fixture;

TEST_F (ReadingsScreenTest, NamesTheTrackAndItsThreeReadings)
{
    ReadingsScreen screen (model);
    EXPECT_EQ (screen.nameLine(), juce::String());
    EXPECT_TRUE (screen.readingLines().empty());

    model.setSource ("Night Drive.wav");
    EXPECT_EQ (screen.nameLine(), u ("Measuring Night Drive.wav…"));

    model.setSource ("");
    model.setReport (measured ("/music/album/Night Drive.wav", -14.04, 5.26, -0.96));
    EXPECT_EQ (screen.nameLine(), juce::String ("Night Drive.wav"));
    // Values are rounded to one decimal: -14.04 gives 14.0, 5.26 gives 5.3 and -0.96 gives 1.0.
    // The minus is U+2212, and its literal ends before the digits because the hex escape would
    // otherwise swallow the 1 and the 4.
    EXPECT_EQ (screen.readingLines(), (Lines { { "Integrated", u ("\xe2\x88\x92" "14.0 LUFS") },
                                               { "LRA", "5.3 LU" },
                                               { "True peak", u ("\xe2\x88\x92" "1.0 dBTP") } }));

    // A silent file has neither loudness nor range; a positive peak keeps no sign.
    model.setReport (measured ("/music/quiet.wav", std::nullopt, std::nullopt, 0.4));
    EXPECT_EQ (screen.readingLines(), (Lines { { "Integrated", "n/a" }, { "LRA", "n/a" }, { "True peak", "0.4 dBTP" } }));

    model.clear();
    EXPECT_EQ (screen.nameLine(), juce::String());
    EXPECT_TRUE (screen.readingLines().empty());
}

TEST_F (ReadingsScreenTest, SpeaksTheCurrentLanguage)
{
    ReadingsScreen screen (model);
    model.setReport (measured ("/music/a.wav", -9.0, 3.0, -0.2));
    // The switch comes after the report, so the lines read next must not be texts kept from the
    // English state.
    i18n::Phrasebook::instance().setLanguage (*i18n::languageByCode ("de"));
    const auto lines = screen.readingLines();
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[0].first, i18n::Phrasebook::instance().wordsIn (*i18n::languageByCode ("de"), "readingIntegrated"));
    // The comparison above would also hold if both sides fell back to English; this one rules that
    // out.
    EXPECT_NE (lines[0].first, juce::String ("Integrated"));
    model.setSource ("b.wav");
    EXPECT_EQ (screen.nameLine(), u ("b.wav wird gemessen…"));
}

TEST_F (ReadingsScreenTest, DrawsTheReadingsOnTheWindowsBackground)
{
    ReadingsScreen screen (model);
    screen.setBounds (0, 0, 720, 360);
    model.setReport (measured ("/music/album/Night Drive.wav", -14.04, 5.26, -0.96));
    // At scale 1 the image has one pixel per component unit, so the positions below are component
    // positions.
    const auto image = screen.createComponentSnapshot (screen.getLocalBounds(), true, 1.0f);
    gallery::keep (image, "brimvale-readings-screen");

    EXPECT_EQ (image.getPixelAt (4, 4), dorvel::backgroundColour);
    EXPECT_EQ (image.getPixelAt (715, 355), dorvel::backgroundColour);
    // Text in the middle band: bright pixels where the name and the values stand.
    int bright = 0;
    for (int y = 90; y < 270; ++y)
        for (int x = 80; x < 640; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.7f)
                ++bright;
    EXPECT_GT (bright, 500);
}
