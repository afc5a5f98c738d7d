/*
 * Draws two contact sheets, one of bare glyphs and one of pills, glyph buttons and a tooltip, and
 * hands each finished image to gallery::keep under its own name. The tests hold no expectations,
 * so a wrong look shows only to someone viewing the sheets. Each widget is built on the spot, put
 * into its state by direct calls, turned into an image by probe::snapshot and pasted into the
 * sheet that probe::drawn provides. Positions are in unscaled units, and the scale of 2 is passed
 * to the probe calls.
 */
#include "Gallery.h"
#include "WidgetProbe.h"

#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/GlyphButton.h"
#include "dorvel/widgets/Glyphs.h"
#include "dorvel/widgets/Pill.h"
#include "dorvel/widgets/TipLook.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tamblet::dorvel;

// Every glyph, at two sizes and at twice the pixel scale, numbered, to be looked at.
TEST (Gallery, EveryGlyph)
{
    const int columns = 8, cell = 64;
    // Four rows of eight cells, 512 by 256 units, hold exactly the kinds 0 to 31; a kind 32 would
    // fall below the sheet unless the row count grows with it.
    const juce::Image image = probe::drawn (columns * cell, 4 * cell, backgroundColour, 2.0f, [&] (juce::Graphics& g) {
        for (int kind = 0; kind <= 31; ++kind)
        {
            // Kind 13, for example, lands in column 5 of row 1, at x = 320 and y = 64.
            const float x = static_cast<float> ((kind % columns) * cell), y = static_cast<float> ((kind / columns) * cell);
            g.setColour (borderColour);
            g.drawRect (juce::Rectangle<float> (x, y, cell, cell), 0.5f);
            g.setColour (mutedColour);
            g.setFont (uiFont (9.0f, 0));
            g.drawText (juce::String (kind), juce::Rectangle<float> (x + 3, y + 2, 20, 10), juce::Justification::topLeft);
            // The large box ends 44 units into the cell and the small one begins at 46, so the two
            // sizes never share a column; the number ends at 12, above both.
            drawGlyph (g, kind, { x + 12.0f, y + 16.0f, 32.0f, 32.0f }, textColour);
            drawGlyph (g, kind, { x + 46.0f, y + 46.0f, 14.0f, 14.0f }, accentColour);
        }
    });
    gallery::keep (image, "glyphs");
}

namespace
{
struct Shown
{
    const char* label;
    // Runs on a newly made pill before it has bounds, and twice per row, so it must set up the
    // whole state itself and keep nothing between calls.
    std::function<void (Pill&)> style;
    int height;
};
} // namespace

// Every pill style: normal and compact, at rest, hovered, lit, disabled, with a leading or a
// trailing glyph, as a chooser, a glyph alone, a caret alone; then the nine glyph buttons, the large
// speaker and a tooltip.
TEST (Gallery, EveryPillStyle)
{
    const juce::Colour value (0xff7be29a);
    // Calling the handler directly needs no window or real pointer, and with no matching mouseExit
    // the pill is still hovered when its snapshot is taken.
    const auto enter = [] (Pill& p) { p.mouseEnter (probe::mouseAt (p, { 2.0f, 2.0f })); };
    const std::vector<Shown> shown {
        { "normal", [] (Pill&) {}, 30 },
        { "hovered", [&] (Pill& p) { enter (p); }, 30 },
        { "lit", [] (Pill& p) { p.setOn (true); }, 30 },
        { "lit hovered", [&] (Pill& p) { p.setOn (true); enter (p); }, 30 },
        { "disabled", [] (Pill& p) { p.setEnabled (false); }, 30 },
        { "glyph trailing", [] (Pill& p) { p.setGlyph (7); }, 30 },
        { "glyph leading", [] (Pill& p) { p.setGlyph (16); p.setGlyphLeading (true); }, 30 },
        { "chooser", [] (Pill& p) { p.setSecondStyle (true); }, 30 },
        { "chooser lit", [] (Pill& p) { p.setSecondStyle (true); p.setOn (true); }, 30 },
        { "glyph alone", [] (Pill& p) { p.setText ({}); p.setGlyph (9); }, 30 },
        { "empty", [] (Pill& p) { p.setText ({}); }, 30 },
        { "compact", [] (Pill& p) { p.setCompact (true); }, 26 },
        { "compact hovered", [&] (Pill& p) { p.setCompact (true); enter (p); }, 26 },
        { "compact lit", [] (Pill& p) { p.setCompact (true); p.setOn (true); }, 26 },
        { "compact lit hovered", [&] (Pill& p) { p.setCompact (true); p.setOn (true); enter (p); }, 26 },
        { "compact disabled", [] (Pill& p) { p.setCompact (true); p.setEnabled (false); }, 26 },
        { "compact glyph leading", [] (Pill& p) { p.setCompact (true); p.setGlyph (8); p.setGlyphLeading (true); }, 26 },
        { "compact glyph trailing lit", [] (Pill& p) { p.setCompact (true); p.setGlyph (21); p.setOn (true); }, 26 },
        { "compact chooser", [] (Pill& p) { p.setCompact (true); p.setSecondStyle (true); p.setGlyph (14); p.setGlyphLeading (true); }, 26 },
        { "compact caret alone", [] (Pill& p) { p.setCompact (true); p.setText ({}); p.setSecondStyle (true); p.setGlyph (5); }, 26 },
        { "compact glyph alone", [] (Pill& p) { p.setCompact (true); p.setText ({}); p.setGlyph (10); }, 26 },
    };

    const int rowHeight = 40, labelWidth = 170, width = 520;
    // The 21 rows take 840 units, so the buttons start at 850 and the sheet is 1000 high; adding a
    // row moves everything below it down by itself.
    const int buttonsTop = static_cast<int> (shown.size()) * rowHeight + 10;
    const float scale = 2.0f;
    const juce::Image image = probe::drawn (width, buttonsTop + 150, raisedColour, scale, [&] (juce::Graphics& g) {
        for (size_t i = 0; i < shown.size(); ++i)
        {
            const int y = static_cast<int> (i) * rowHeight + 5;
            g.setColour (mutedColour);
            g.setFont (uiFont (12.0f, 0));
            g.drawText (shown[i].label, juce::Rectangle<int> (8, y, labelWidth - 12, shown[i].height), juce::Justification::centredLeft);
            Pill pill ("Loudness", value, 0);
            shown[i].style (pill);
            // Asked only after the style has run, so that the width belongs to the text, glyph and
            // compactness actually drawn.
            const int w = pill.preferredWidth (shown[i].height);
            pill.setBounds (0, 0, w, shown[i].height);
            g.drawImage (probe::snapshot (pill, scale), juce::Rectangle<float> (labelWidth, y, w, shown[i].height));
            // The preferred width, marked under the pill.
            g.setColour (borderColour);
            g.fillRect (juce::Rectangle<int> (labelWidth, y + shown[i].height + 2, w, 1));
            // The same style at a fixed width of 150, to show how the contents sit when the width
            // is not the preferred one.
            Pill wide ("Loudness", value, 0);
            shown[i].style (wide);
            wide.setBounds (0, 0, 150, shown[i].height);
            g.drawImage (probe::snapshot (wide, scale), juce::Rectangle<float> (labelWidth + 170, y, 150, shown[i].height));
        }

        // Kinds 3, 4 and 5 also stand for the hovered, pressed and disabled looks; the others are
        // at rest.
        for (int kind = 0; kind <= 8; ++kind)
        {
            GlyphButton button (kind, "glyph");
            button.setBounds (0, 0, 40, 40);
            if (kind == 3)
                button.setState (juce::Button::buttonOver);
            if (kind == 4)
                button.setState (juce::Button::buttonDown);
            if (kind == 5)
                button.setEnabled (false);
            g.drawImage (probe::snapshot (button, scale), juce::Rectangle<float> (8 + kind * 48, buttonsTop, 40, 40));
        }
        GlyphButton speaker (8, "output");
        speaker.speakerScale = 0.8f;
        speaker.setBounds (0, 0, 40, 40);
        // Slot 9, right beside the plain kind 8, ends at 480 of the 520 units.
        g.drawImage (probe::snapshot (speaker, scale), juce::Rectangle<float> (8 + 9 * 48, buttonsTop, 40, 40));

        TipLook look;
        const juce::String tip = "Play from the start of the track; a tooltip wraps by words once it is wider than its widest line";
        // Only the size of these bounds is used; the place comes from the origin set below.
        const auto tipBounds = look.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 1000, 800 });
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (8, buttonsTop + 60);
        look.drawTooltip (g, tip, tipBounds.getWidth(), tipBounds.getHeight());
    });
    gallery::keep (image, "pills");
}
