#include "brimvale/desk/DeskWords.h"
#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/screens/DeskMenuLook.h"
#include "brimvale/screens/desk/DeskToolbar.h"
#include "brimvale/screens/desk/MeasurementsDrawer.h"
#include "brimvale/screens/desk/SetupPanel.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/i18n/WordTable.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/ConfirmDialog.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "DrawerTestSupport.h"
#include "Gallery.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::i18n
{
extern const unsigned char shellWords[];
extern const std::size_t shellWordsSize;
} // namespace tamblet::i18n

using namespace tamblet;
using namespace tamblet::brimvale;

namespace
{
const juce::juce_wchar ellipsis = 0x2026;

/** A software renderer that also notes every glyph it draws: its character (the UI typefaces
    number their glyphs by character, a fallback glyph with one bit above them), where its pen
    stands in the image, its font's height and its advance. */
class GlyphNotes final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph
    {
        juce::juce_wchar character;
        juce::Point<float> pen;
        float height;
        float advance;
    };

    explicit GlyphNotes (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        const auto& font = getFont();
        const auto character = static_cast<juce::juce_wchar> (glyph & 0x1fffff);
        const juce::Point<float> pen { t.mat02 + static_cast<float> (stack->transform.offset.x),
                                       t.mat12 + static_cast<float> (stack->transform.offset.y) };
        glyphs.push_back ({ character, pen, font.getHeight(), font.getStringWidthFloat (juce::String::charToString (character)) });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    std::vector<Glyph> glyphs;
};

bool blank (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c) || c == 0x00a0 || c == 0x202f;
}

/** The text without its blanks, the way the drawn glyphs spell it (a blank draws nothing). */
juce::String unblanked (const juce::String& text)
{
    juce::String kept;
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        if (! blank (c))
            kept += juce::String::charToString (c);
    }
    return kept;
}

/** The lines of text the glyphs spell: a line goes on while the glyphs keep one baseline and one
    font and each starts at most 0.6 of the font's height after the previous one's advance. */
std::vector<juce::String> drawnLines (const std::vector<GlyphNotes::Glyph>& glyphs)
{
    std::vector<juce::String> lines;
    const GlyphNotes::Glyph* previous = nullptr;
    for (const auto& glyph : glyphs)
    {
        const bool goesOn = previous != nullptr && std::abs (glyph.pen.y - previous->pen.y) < 0.5f
                         && std::abs (glyph.height - previous->height) < 0.01f && glyph.pen.x >= previous->pen.x
                         && glyph.pen.x - (previous->pen.x + previous->advance) <= 0.6f * glyph.height;
        if (! goesOn)
            lines.emplace_back();
        lines.back() += juce::String::charToString (glyph.character);
        previous = &glyph;
    }
    return lines;
}

/** Every whole text the language's tables give, without blanks: the pieces between the
    placeholders and the line breaks of each entry. */
std::set<juce::String> wholeTexts (std::string_view code)
{
    std::set<juce::String> texts;
    const auto add = [&] (const unsigned char* table, std::size_t size) {
        const auto parsed = i18n::parseWordTable ({ reinterpret_cast<const char*> (table), size });
        const auto block = parsed.find (code);
        if (block == parsed.end())
            return;
        for (const auto& [key, text] : block->second)
        {
            juce::StringArray pieces;
            pieces.addTokens (juce::String::fromUTF8 (text.c_str()), "{}\n", "");
            for (const auto& piece : pieces)
                if (unblanked (piece).length() >= 4)
                    texts.insert (unblanked (piece));
        }
    };
    add (i18n::shellWords, i18n::shellWordsSize);
    add (deskWords, deskWordsSize);
    return texts;
}

/** The drawn lines that are a text cut short: the start of a whole text, not a whole text
    itself, and without the ellipsis that says the rest is left out. */
std::vector<juce::String> cutLines (const std::vector<juce::String>& lines, const std::set<juce::String>& texts)
{
    std::vector<juce::String> cut;
    for (const auto& line : lines)
    {
        if (line.length() < 4 || line.getLastCharacter() == ellipsis || texts.contains (line))
            continue;
        for (const auto& text : texts)
            if (text.length() > line.length() && text.startsWith (line))
            {
                cut.push_back (line);
                break;
            }
    }
    return cut;
}

/** The component painted as it shows, its glyphs noted. */
std::vector<juce::String> linesDrawnBy (juce::Component& component, const std::string& galleryName = {})
{
    juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true);
    GlyphNotes notes (image);
    {
        juce::Graphics g (notes);
        g.fillAll (juce::Colour (0xff090613u));
        component.paintEntireComponent (g, false);
    }
    if (! galleryName.empty())
        gallery::keep (image, galleryName);
    return drawnLines (notes.glyphs);
}

ReadingRow reading (int kind, std::string value)
{
    ReadingRow row;
    row.kind = kind;
    row.label = "unused";
    row.value = std::move (value);
    row.detail = "help";
    return row;
}

/** The desk's three panels that carry labels, over one desk with a measured original and a made
    master: the setup panel of Edition 1 (every row), the toolbar and the open drawer. */
struct Panels
{
    Panels()
    {
        track.setReport (drawertest::measure (drawertest::writeTone (5.0, -23.0, 44100.0, 2, 24)).value());
        Desk::Master master;
        master.number = 2;
        master.targetKey = "maxDense";
        master.targetName = "Dense";
        master.state = MasterState::made;
        master.measured = *track.report();
        MasterResult result;
        result.sampleRate = 44100.0;
        result.bitDepth = 32;
        result.readings = { reading (1, "Dense"), reading (2, "-1.0 dBTP"), reading (4, "as the source"),
                            reading (9, "-3.2 dB"), reading (12, "small") };
        result.lines = { { 59.96, "limiter at -1.2 dB" } };
        master.result = std::move (result);
        desk.adoptMaster (std::move (master));
        desk.setActive (2);
        desk.setDrawerOpen (true);
        layOut();
    }

    void layOut()
    {
        setup.setSize (420, setup.preferredHeight());
        toolbar.setSize (1280, toolbar.heightFor (1280));
        drawer.setSize (320, 700);
    }

    bool wordsLoaded = (dorvel::loadUiFonts(), drawertest::loadDeskWords(), true);
    Desk desk { Edition::one };
    std::vector<StreamingService> services = streamingServices();
    dorvel::TrackModel track { services };
    DeskMenuLook look;
    dorvel::ConfirmDialog dialog;
    Downloads downloads { desk, &track, nullptr, nullptr, dialog, [] { return static_cast<juce::Component*> (nullptr); } };
    SetupPanel setup { desk, track, &look };
    DeskToolbar toolbar { desk, track, &look };
    MeasurementsDrawer drawer { desk, track, downloads };
};
} // namespace

// In each of the twelve languages the setup panel, the toolbar and the drawer draw every label
// whole, or at the smaller size, or shortened with an ellipsis: never a text cut off where its
// box ends ("Beim Umschalt", "При переключ" in the setup panel's 92 px labels). The German and
// Russian panels are kept in the gallery.
TEST (LabelFit, NoLabelIsCutInAnyLanguage)
{
    Panels panels;
    auto& words = i18n::Phrasebook::instance();
    for (int language = 0; language < i18n::languageCount; ++language)
    {
        words.setLanguage (language);
        messagepump::runPendingMessages();
        panels.layOut();
        const std::string code (i18n::languageCode (language));
        const bool kept = code == "de" || code == "ru";
        const auto texts = wholeTexts (code);
        struct Drawn
        {
            const char* name;
            juce::Component& component;
        };
        for (const Drawn& drawn : { Drawn { "setup", panels.setup }, Drawn { "toolbar", panels.toolbar },
                                    Drawn { "drawer", panels.drawer } })
        {
            const auto lines = linesDrawnBy (drawn.component, kept ? std::string (drawn.name) + "-" + code : std::string());
            EXPECT_GT (lines.size(), 3u) << drawn.name << " in " << code;
            for (const auto& line : cutLines (lines, texts))
                ADD_FAILURE() << drawn.name << " in " << code << " cuts a text to \"" << line << "\"";
        }
    }
    words.setLanguage (0);
    messagepump::runPendingMessages();
}

// A label too wide for its box at its own size is drawn at the smaller size when it fits there,
// else shortened to its whole words and an ellipsis, else to its letters; one that fits stays
// as it is.
TEST (LabelFit, ALabelTakesTheSmallerSizeThenAnEllipsis)
{
    dorvel::loadUiFonts();
    const juce::Font font = dorvel::uiFont (15.0f, 0);
    const juce::Font smaller = dorvel::uiFont (dorvel::smallerTextHeight, 0);
    const juce::String dots = juce::String::charToString (ellipsis);
    const juce::String words ("Beim Umschalten");
    struct Case
    {
        const char* name;
        float width;
        float height;
        juce::String text;
    };
    const std::vector<Case> cases {
        { "fits", dorvel::textWidthIn (font, words), 15.0f, words },
        { "smaller size", dorvel::textWidthIn (smaller, words), dorvel::smallerTextHeight, words },
        { "whole words", dorvel::textWidthIn (smaller, "Beim" + dots) + 1.0f, dorvel::smallerTextHeight, "Beim" + dots },
        { "letters", dorvel::textWidthIn (smaller, "Be" + dots) + 1.0f, dorvel::smallerTextHeight, "Be" + dots },
    };
    for (const auto& c : cases)
    {
        const auto fitted = dorvel::fitLine (font, words, c.width);
        EXPECT_EQ (fitted.text, c.text) << c.name;
        EXPECT_FLOAT_EQ (fitted.font.getHeight(), c.height) << c.name;
        EXPECT_LE (dorvel::textWidthIn (fitted.font, fitted.text), c.width) << c.name;
    }
}
