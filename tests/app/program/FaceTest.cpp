/*
 * Checks the AppFace that describes the product to the shared shell: its names, sizes, flags,
 * screen factory, logo painter and loaded words, and the switch that turns the web flag on. Most
 * tests build a face with brimvaleFace and look at its fields or call its functions directly, with
 * no application running. Building a face also loads words into the process-wide Phrasebook and
 * sets the core's text provider, which one test relies on.
 */
#include "brimvale/app/BrimvaleFace.h"
#include "brimvale/screens/desk/DeskScreen.h"

#include "core/measure/CoreTargets.h"
#include "core/messages/CoreTexts.h"
#include "dorvel/i18n/Phrasebook.h"

#include "Gallery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::brimvale;

namespace
{
/** Sets or unsets BRIMVALE_WEB for the object's lifetime, and unsets it after. */
struct WebVariable
{
    explicit WebVariable (const char* value)
    {
        // An empty string still sets the variable, and only null unsets it. The 1 makes setenv
        // replace a value that is already there.
        if (value != nullptr)
            ::setenv ("BRIMVALE_WEB", value, 1);
        else
            ::unsetenv ("BRIMVALE_WEB");
    }
    // The environment belongs to the whole process, so a value left behind would reach later
    // tests. An earlier value is not put back.
    ~WebVariable() { ::unsetenv ("BRIMVALE_WEB"); }
    // A copy's destructor would unset the variable while the first object still needs it.
    WebVariable (const WebVariable&) = delete;
    WebVariable& operator= (const WebVariable&) = delete;
};

// Counts the pixels that differ at all from the background, so even a faint antialiased edge
// counts. The area's right and bottom edges are exclusive.
int pixelsUnlike (const juce::Image& image, juce::Colour background, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
                ++count;
    return count;
}
} // namespace

TEST (BrimvaleFace, HoldsTheProductsCardSizesAndFlags)
{
    const auto face = brimvaleFace (Edition::zero, nullptr);
    EXPECT_EQ (face.makerName, "Pellory");
    EXPECT_EQ (face.productName, "Brimvale");
    EXPECT_EQ (face.productSlug, "brimvale");
    // A search from the end that may only match at position 0 is a test for the prefix.
    EXPECT_EQ (face.productPage.rfind ("https://", 0), 0u) << face.productPage;
    EXPECT_EQ (face.updateSlug, "brimvale");
    EXPECT_EQ (face.productIdent, "Brimvale");
    EXPECT_EQ (face.spareName, "");
    EXPECT_EQ (face.accent, 0xff9778ffu);
    EXPECT_EQ (face.applicationName, "Pellory Brimvale");
    EXPECT_EQ (face.shownName(), juce::String ("Pellory Brimvale"));

    struct Size
    {
        const char* name;
        int value;
        int expected;
    };
    // Each value carries its name, so a failure says which size is wrong.
    for (const auto& size : { Size { "width", face.width, 1440 }, Size { "height", face.height, 900 },
                              Size { "minWidth", face.minWidth, 820 }, Size { "minHeight", face.minHeight, 640 } })
        EXPECT_EQ (size.value, size.expected) << size.name;

    struct Flag
    {
        const char* name;
        bool value;
        bool expected;
    };
    const Flag flags[] = {
        { "keepAspect", face.keepAspect, false },
        { "screenFillsContent", face.screenFillsContent, false },
        { "transportFileLine", face.transportFileLine, false },
        { "showTransport", face.showTransport, false },
        { "fileLineShowsFormat", face.fileLineShowsFormat, false },
        { "showWaveViewBar", face.showWaveViewBar, false },
        { "showListenSwitch", face.showListenSwitch, false },
        { "productHeader", face.productHeader, true },
        { "fileInTitle", face.fileInTitle, true },
        { "web", face.web, false },
        { "otherProductsLink", face.otherProductsLink, false },
        { "screenOption", face.screenOption, true },
        { "offerUsageData", face.offerUsageData, true },
    };
    for (const auto& flag : flags)
        EXPECT_EQ (flag.value, flag.expected) << flag.name;

    EXPECT_EQ (face.components, (std::vector<std::string> { "vantrel-mastering-core", "vantrel-core", "vantrel-appkit", "JUCE", "SQLite" }));
    EXPECT_TRUE (face.installFonts != nullptr);
    EXPECT_TRUE (face.paintLogo != nullptr);
    // An ASSERT, because calling an empty std::function would throw.
    ASSERT_TRUE (face.contentFactory != nullptr);
}

// The screen is the desk of Edition 0, showing the recent projects when there are any to list
// (without, the drop zone shows alone) until a track opens, which hides them.
TEST (BrimvaleFace, TheScreenItMakesIsTheDeskOfEditionZero)
{
    const auto face = brimvaleFace (Edition::zero, nullptr);
    // Kept in a variable declared before the model, so the list is still there for as long as the
    // model is.
    const auto services = streamingServices();
    dorvel::TrackModel model (services);
    const auto screen = face.contentFactory (model);
    // The factory returns a general screen, and the cast gives null if it made another kind.
    auto* desk = dynamic_cast<DeskScreen*> (screen.get());
    ASSERT_NE (desk, nullptr);
    EXPECT_EQ (desk->desk().edition(), Edition::zero);
    // The number of recent projects depends on what is stored where the test runs, so visibility
    // is compared with the list and not with a fixed answer.
    EXPECT_EQ (desk->recentPanel().isVisible(), ! desk->recentPanel().rows().empty());
    EXPECT_TRUE (desk->dropZone().isVisible());
    // Naming a source is enough to hide the panel; no report has been set yet.
    model.setSource ("song.wav");
    EXPECT_FALSE (desk->recentPanel().isVisible());
}

TEST (BrimvaleFace, AnApostropheShowsTypographicInTheDisplayNameOnly)
{
    auto face = brimvaleFace (Edition::zero, nullptr);
    face.makerName = "Pell'ory";
    face.productName = "Brim'vale";
    // With no application name, the shown name is built from maker and product and each straight
    // apostrophe becomes U+2019. A name that is given, as below, is shown exactly as written.
    face.applicationName = "";
    EXPECT_EQ (face.shownName(), juce::String::fromUTF8 ("Pell\xe2\x80\x99ory Brim\xe2\x80\x99vale"));
    face.applicationName = "Pell'ory's Brimvale";
    EXPECT_EQ (face.shownName(), juce::String ("Pell'ory's Brimvale"));
}

TEST (BrimvaleFace, LoadsTheDesksWordsAndAnswersTheCoresTexts)
{
    // Called for its side effects only: it loads the words and sets the text provider that the
    // checks below read, and the face itself is dropped.
    brimvaleFace (Edition::zero, nullptr);
    // A desk key (Brimvale.yaml), and the shell's keys still there.
    EXPECT_EQ (i18n::Phrasebook::instance().wordsIn (i18n::english, "listenMatched"), juce::String ("Matched loudness"));
    EXPECT_EQ (i18n::Phrasebook::instance().wordsIn (i18n::english, "readingIntegrated"), juce::String ("Integrated"));

    const auto& provider = vantrel::session::textProvider();
    ASSERT_TRUE (provider != nullptr);
    EXPECT_EQ (provider ("de", "failRefused"), "Die Sitzung hat den Befehl abgelehnt (Code {0})");
    EXPECT_EQ (provider ("en", "modeManual"), "Manual");
    // A code the catalogue does not speak answers in English; a key it lacks gets no answer, so
    // the core keeps its own English.
    EXPECT_EQ (provider ("xx", "modeManual"), "Manual");
    // The empty string stands for no answer here; the key is not echoed back.
    EXPECT_EQ (provider ("de", "noSuchCoreKey"), "");
    EXPECT_EQ (vantrel::session::coreText ("modeManual"), "Manual");
}

TEST (BrimvaleFace, PaintsItsLogoIntoTheSquareAroundTheCentre)
{
    const auto face = brimvaleFace (Edition::zero, nullptr);
    const auto background = juce::Colour (0xff101018);
    juce::Image image (juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        // Centred on (150, 100) with a size of 160, the logo covers columns 70 to 229 and rows 20
        // to 179.
        face.paintLogo (g, 150.0f, 100.0f, 160.0f);
        // A copy of the face shares the painter and draws the same again.
        auto copy = face;
        copy.paintLogo (g, 150.0f, 100.0f, 160.0f);
    }
    gallery::keep (image, "brimvale-logo");

    // More than half of the square's 25600 pixels, so over 12800, must differ from the background.
    EXPECT_GT (pixelsUnlike (image, background, { 70, 20, 160, 160 }), 160 * 160 / 2);
    // The strips beside the square must stay untouched. Columns 69 and 230, right next to it, are
    // not checked.
    EXPECT_EQ (pixelsUnlike (image, background, { 0, 0, 69, 200 }), 0);
    EXPECT_EQ (pixelsUnlike (image, background, { 231, 0, 69, 200 }), 0);
    // The tile in the accent's hue, the bars white, the brim line warm.
    const auto tile = image.getPixelAt (150, 40);
    EXPECT_GT (tile.getBlue(), tile.getGreen()) << tile.toDisplayString (true);
    EXPECT_EQ (image.getPixelAt (97, 105), juce::Colours::white) << image.getPixelAt (97, 105).toDisplayString (true);
}

TEST (WebSwitch, OnlyTheWholeParameterOrTheVariableSetsIt)
{
    struct Case
    {
        std::vector<const char*> parameters;
        // Stands for the environment variable as a plain flag, so this test does not depend on the
        // real environment.
        bool variable;
        bool web;
    };
    // Only a parameter that is exactly --web counts, at any place in the list. Other capitals, a
    // value after it, quotes or a path ending in it do not. When the variable is set, the
    // parameters no longer matter.
    const std::vector<Case> cases = {
        { {}, false, false },
        { { "--web" }, false, true },
        { { "/music/a.wav", "--web" }, false, true },
        { { "--web", "/music/a.wav" }, false, true },
        { { "--WEB" }, false, false },
        { { "web" }, false, false },
        { { "-web" }, false, false },
        { { "--web=1" }, false, false },
        { { "\"--web\"" }, false, false },
        { { "/music/--web" }, false, false },
        { {}, true, true },
        { { "--WEB" }, true, true },
    };
    for (const auto& c : cases)
    {
        juce::StringArray parameters;
        for (const auto* p : c.parameters)
            parameters.add (p);
        EXPECT_EQ (webSwitch (parameters, c.variable), c.web) << parameters.joinIntoString (" ") << " variable " << c.variable;
    }
}

TEST (WebSwitch, TheVariableCountsWithAnyValue)
{
    // Being set is what counts, so "0", "no" and even an empty value switch the web on.
    for (const char* value : { "1", "0", "", "no" })
    {
        // Lives for one turn of the loop, so each value is unset before the next one is set.
        const WebVariable variable (value);
        EXPECT_TRUE (withWebSwitch (nullptr).web) << "BRIMVALE_WEB=\"" << value << "\"";
    }
    const WebVariable unset (nullptr);
    EXPECT_FALSE (withWebSwitch (nullptr).web);
}
