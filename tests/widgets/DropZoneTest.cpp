#include "dorvel/widgets/DropZone.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"

#include "Gallery.h"
#include "TrackFixture.h"
#include "WidgetProbe.h"

#include <gtest/gtest.h>

using namespace tamblet::dorvel;

namespace
{
struct Shown
{
    Shown()
    {
        trackfixture::useProgramFonts();
        zone.setBounds (0, 0, 600, 400);
    }

    TrackModel model { trackfixture::services() };
    DropZone zone { model };
};

/** A pixel where the violet accent shows over the dark fill, even thinly: far bluer than green,
    which neither the fill nor the grey texts are. */
bool nearAccent (juce::Colour c)
{
    return c.getBlue() > 90 && c.getBlue() > c.getGreen() + 50;
}

/** The accent-coloured pixels inside `area` of `image`. */
int accentPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += nearAccent (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

/** The pixels inside `area` that differ from the zone's fill: text or drawing. */
int inkedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y) != surfaceColour ? 1 : 0;
    return count;
}
} // namespace

// A click calls onClick; a drag does not, nor a click while a file is being measured.
TEST (DropZone, IgnoresClicksWhileMeasuring)
{
    Shown shown;
    int clicked = 0;
    shown.zone.mouseUp (probe::mouseAt (shown.zone, { 300.0f, 200.0f }));
    shown.zone.onClick = [&] { ++clicked; };
    shown.zone.mouseUp (probe::mouseAt (shown.zone, { 300.0f, 200.0f }));
    shown.zone.mouseUp (probe::mouseAt (shown.zone, { 300.0f, 200.0f }, true));
    EXPECT_EQ (clicked, 1);
    shown.model.setSource ("Song.wav");
    shown.zone.mouseUp (probe::mouseAt (shown.zone, { 300.0f, 200.0f }));
    EXPECT_EQ (clicked, 1);
    shown.model.setSource ("");
    shown.zone.mouseUp (probe::mouseAt (shown.zone, { 300.0f, 200.0f }));
    EXPECT_EQ (clicked, 2);
}

// At rest the zone shows the arrow, the title and two more lines inside its dashed frame; while
// measuring only the title, which names the file.
TEST (DropZone, WhileMeasuringShowsOnlyTheTitle)
{
    Shown shown;
    // Body 598 × 398: icon 72 high, the block 72 + 18 + 30 + 24 + 20 = 164 high and centred.
    const int top = 1 + (398 - 164) / 2;
    const juce::Rectangle<int> icon (260, top, 80, 72), title (20, top + 90, 560, 30), lines (20, top + 120, 560, 44);

    const juce::Image idle = probe::snapshot (shown.zone);
    EXPECT_GT (accentPixels (idle, icon), 100);
    EXPECT_GT (inkedPixels (idle, title), 100);
    EXPECT_GT (inkedPixels (idle, lines), 100);
    // The dashed frame: along the top edge accent and fill take turns.
    int dashes = 0;
    for (int x = 30; x < 570; ++x)
        dashes += nearAccent (idle.getPixelAt (x, 1)) && ! nearAccent (idle.getPixelAt (x - 1, 1)) ? 1 : 0;
    EXPECT_GE (dashes, 35);
    EXPECT_LE (dashes, 40);

    shown.model.setSource ("Song.wav");
    const juce::Image measuring = probe::snapshot (shown.zone);
    EXPECT_EQ (accentPixels (measuring, icon), 0);
    EXPECT_GT (inkedPixels (measuring, title), 100);
    EXPECT_EQ (inkedPixels (measuring, lines), 0);
}

// The zone at rest, hovered and while measuring, to be looked at.
TEST (DropZone, Gallery)
{
    tamblet::i18n::Phrasebook::instance().setLanguage (0);
    Shown shown;
    gallery::keep (probe::snapshot (shown.zone, 2.0f), "drop-zone");
    shown.zone.mouseEnter (probe::mouseAt (shown.zone, { 10.0f, 10.0f }));
    gallery::keep (probe::snapshot (shown.zone, 2.0f), "drop-zone-hovered");
    shown.zone.mouseExit (probe::mouseAt (shown.zone, { 10.0f, 10.0f }));
    shown.model.setSource ("Interlude (radio edit).wav");
    gallery::keep (probe::snapshot (shown.zone, 2.0f), "drop-zone-measuring");
    shown.zone.setSize (260, 140);
    shown.model.setSource ("");
    gallery::keep (probe::snapshot (shown.zone, 2.0f), "drop-zone-small");
}
