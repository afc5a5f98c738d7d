#include "brimvale/screens/Tick.h"

#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include "Gallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using tamblet::brimvale::Tick;

namespace
{
/** A tick of the given size, state and enablement. */
struct Made
{
    Made (int width, bool on, bool enabled, juce::String text = "Show the wave")
        : tick (std::move (text))
    {
        tick.setSize (width, 24);
        tick.setOn (on);
        tick.setEnabled (enabled);
    }

    juce::Image paint() { return tick.createComponentSnapshot (tick.getLocalBounds(), false); }

    Tick tick;
};

/** A mouse release at `where` on the tick, dragged or not since the press. */
void release (Tick& tick, juce::Point<float> where, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), where, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &tick, &tick,
                                  now, where, now, 1, dragged);
    tick.mouseUp (event);
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** The highest alpha at or after column `from`. */
int strongestInk (const juce::Image& image, int from)
{
    int strongest = 0;
    for (int x = from; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            strongest = std::max (strongest, int (image.getPixelAt (x, y).getAlpha()));
    return strongest;
}

/** The rightmost column with any ink at or after `from`, if any. */
std::optional<int> lastInkedColumn (const juce::Image& image, int from)
{
    std::optional<int> last;
    for (int x = from; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 40)
                last = x;
    return last;
}
} // namespace

// The 24 px high tick's box spans (1, 3) to (19, 21). On and enabled, it is filled in the accent
// with a white mark; off it is an outline with nothing inside; disabled it is the outline dimmed
// to 0.4 whatever its state, and enabling it again brings the mark back.
TEST (Tick, OnShowsAFilledBoxWithAMarkAndDisabledAnEmptyDimBox)
{
    const auto accent = tamblet::dorvel::accentColour;
    Made onEnabled (200, true, true), offEnabled (200, false, true);
    Made onDisabled (200, true, false), offDisabled (200, false, false);

    const auto on = onEnabled.paint();
    EXPECT_EQ (on.getPixelAt (14, 16), accent);          // inside the box, away from the mark
    EXPECT_GT (on.getPixelAt (11, 12).getBrightness(), 0.95f); // on the mark's long stroke
    EXPECT_LT (on.getPixelAt (11, 12).getSaturation(), 0.2f);

    const auto off = offEnabled.paint();
    EXPECT_EQ (off.getPixelAt (14, 16).getAlpha(), 0);
    EXPECT_EQ (off.getPixelAt (11, 12).getAlpha(), 0);
    const auto outline = off.getPixelAt (1, 12);
    EXPECT_GT (outline.getAlpha(), 150);

    const auto disabled = onDisabled.paint();
    EXPECT_TRUE (sameImages (disabled, offDisabled.paint()));
    EXPECT_EQ (disabled.getPixelAt (14, 16).getAlpha(), 0);
    EXPECT_EQ (disabled.getPixelAt (11, 12).getAlpha(), 0);
    EXPECT_NEAR (disabled.getPixelAt (1, 12).getAlpha(), outline.getAlpha() * 0.4, 3.0);
    // the label dims with it
    EXPECT_NEAR (strongestInk (disabled, 30), strongestInk (off, 30) * 0.4, 3.0);

    onDisabled.tick.setEnabled (true);
    EXPECT_TRUE (sameImages (onDisabled.paint(), on));

    juce::Image sheet (juce::Image::ARGB, 2 * 236, 2 * 5 * 30, true);
    {
        juce::Graphics g (sheet);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.fillAll (tamblet::dorvel::surfaceColour);
        Made narrow (12, true, true);
        std::vector<std::pair<juce::Image, int>> rows { { on, 200 }, { off, 200 }, { disabled, 200 },
                                                        { offDisabled.paint(), 200 }, { narrow.paint(), 12 } };
        for (std::size_t i = 0; i < rows.size(); ++i)
            g.drawImageAt (rows[i].first, 16, 3 + int (i) * 30);
    }
    gallery::keep (sheet, "tick-states");
}

// Under 20 px the box column is the whole width: the 18 px box stays centred in it and spills
// over the left edge, and the label gets no room.
TEST (Tick, NarrowerThanItsColumnTheBoxFillsTheWidthAndTheTextHasNoRoom)
{
    Made narrow (12, true, true), unlabelled (12, true, true, {});
    const auto image = narrow.paint();
    const auto accent = tamblet::dorvel::accentColour;
    EXPECT_EQ (image.getPixelAt (0, 6), accent);  // the box runs from -3 to 15
    EXPECT_EQ (image.getPixelAt (9, 19), accent);
    EXPECT_TRUE (sameImages (image, unlabelled.paint()));

    Made exact (20, false, true), wide (200, false, true, {});
    const auto column = exact.paint();
    const auto box = wide.paint().getClippedImage ({ 0, 0, 20, 24 });
    EXPECT_TRUE (sameImages (column, box));
}

// The preferred width holds the box column, the gap and the whole label: the label's ink ends
// within a few pixels of it.
TEST (Tick, ThePreferredWidthHoldsTheWholeLabel)
{
    for (const juce::String text : { "Show the wave", "M", "Peaks and RMS over the whole track" })
    {
        Made made (400, false, true, text);
        const int preferred = made.tick.preferredWidth();
        const auto last = lastInkedColumn (made.paint(), 30);
        ASSERT_TRUE (last.has_value()) << text;
        EXPECT_LT (*last, preferred - 2) << text;
        EXPECT_GE (*last, preferred - 8) << text;
    }
}

// A click (released inside, not dragged) on an enabled tick flips it and tells onChange; a drag,
// a release outside or a disabled tick changes nothing; setOn never tells onChange.
TEST (Tick, AClickFlipsAnEnabledTickButADragDoesNot)
{
    Made made (200, false, true);
    auto& tick = made.tick;
    std::vector<bool> told;
    tick.onChange = [&] (bool on) { told.push_back (on); };
    EXPECT_EQ (tick.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    release (tick, { 10.0f, 12.0f }, false);
    EXPECT_TRUE (tick.isOn());
    release (tick, { 150.0f, 20.0f }, false);
    EXPECT_FALSE (tick.isOn());
    EXPECT_EQ (told, (std::vector<bool> { true, false }));

    release (tick, { 10.0f, 12.0f }, true);
    release (tick, { 210.0f, 12.0f }, false);
    release (tick, { 10.0f, -1.0f }, false);
    EXPECT_FALSE (tick.isOn());

    tick.setEnabled (false);
    release (tick, { 10.0f, 12.0f }, false);
    EXPECT_FALSE (tick.isOn());

    tick.setOn (true);
    tick.setOn (false);
    EXPECT_EQ (told.size(), 2u);

    tick.setEnabled (true);
    tick.onChange = nullptr;
    release (tick, { 10.0f, 12.0f }, false);
    EXPECT_TRUE (tick.isOn());
}
