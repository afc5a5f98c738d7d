#include "Gallery.h"
#include "tests/widgets/WidgetProbe.h"

#include "appkit/KitTypeface.h"
#include "appkit/VersionStamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using vantrel::appkit::VersionStamp;

namespace
{
const juce::Colour headerBackground { 0xff110b24 };
const juce::String middleDot = juce::String::fromUTF8 ("\xc2\xb7");

/** A stamp whose newer-release answer the test holds. */
struct HeldStamp
{
    explicit HeldStamp (const juce::String& version = "1.0.0", bool newerAtStart = false) : newer (newerAtStart)
    {
        stamp = std::make_unique<VersionStamp> (version, [this] { return newer; }, "Standalone");
    }

    bool newer;
    std::unique_ptr<VersionStamp> stamp;
};

/** The stamp in the desktop header's face: the kit's typeface, its tracking and colours. */
void dressAsTheShellDoes (VersionStamp& stamp)
{
    stamp.setTypeface (vantrel::appkit::chrome::kitTypeface());
    stamp.setTracking (0.06f);
    stamp.setRestColour (juce::Colour (0xffa8a8b8));
    stamp.setHoverColour (juce::Colours::white);
    stamp.setDotColour (juce::Colour (0xffff8a3d));
}

/** The stamp painted over the header's background at `scale`. */
juce::Image painted (VersionStamp& stamp, float scale = 1.0f)
{
    return probe::drawn (stamp.getWidth(), stamp.getHeight(), headerBackground, scale,
                         [&] (juce::Graphics& g) { stamp.paintEntireComponent (g, false); });
}

/** The columns the text's pixels reach: its grey is bluish, the dot's orange is not. */
juce::Rectangle<int> inkOf (const juce::Image& image)
{
    int left = image.getWidth(), right = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBlue() > 0x60)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, 0, right + 1 - left, image.getHeight());
}

bool isDotColour (juce::Colour c)
{
    return std::abs (c.getRed() - 0xff) <= 12 && std::abs (c.getGreen() - 0x8a) <= 12
           && std::abs (c.getBlue() - 0x3d) <= 12;
}

/** How many pixels of the area have the dot's colour. */
int dotPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += isDotColour (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

/** Counts the times its layout is asked for. */
struct CountingParent final : juce::Component
{
    int layouts = 0;
    void resized() override { ++layouts; }
};
} // namespace

// The short text is "v" and the version up to its first dash, with "+" unless the version is
// exactly three groups of 1 to 6 digits; the long one adds " · " and the format word.
TEST (VersionStamp, BuildsItsTextsFromTheVersion)
{
    const struct
    {
        const char* version;
        const char* shortText;
    } cases[] = {
        { "1.0.0", "v1.0.0" },
        { "v1.0.0", "v1.0.0" },
        { "V2.10.3", "v2.10.3" },
        { "  1.0.0 ", "v1.0.0" },
        { "123456.0.1", "v123456.0.1" },
        { "1.0.0-3-g1a2b3c4", "v1.0.0+" },
        { "v1.2.3-beta", "v1.2.3+" },
        { "", "v0.0.0+" },
        { "   ", "v0.0.0+" },
        { "-dirty", "v0.0.0+" },
        { "1.0", "v1.0+" },
        { "1.0.1234567", "v1.0.1234567+" },
        { "1..0.0", "v1..0.0+" },
        { "1.0.0.", "v1.0.0.+" },
        { "1.0.x", "v1.0.x+" },
    };
    for (const auto& c : cases)
    {
        const HeldStamp held (c.version);
        EXPECT_EQ (held.stamp->shortText(), c.shortText) << "'" << c.version << "'";
        EXPECT_EQ (held.stamp->longText(), juce::String (c.shortText) + " " + middleDot + " Standalone") << c.version;
    }
    EXPECT_EQ (HeldStamp ("1.0.0").stamp->longText(), juce::String::fromUTF8 ("v1.0.0 \xc2\xb7 Standalone"));
}

// A program started while a newer release is already known shows the dot's tooltip from the
// start; the stamp has the pointing hand.
TEST (VersionStamp, StartsWithTheFirstAnswer)
{
    for (const bool newer : { false, true })
    {
        const HeldStamp held ("1.0.0", newer);
        EXPECT_EQ (held.stamp->hasNewer(), newer);
        EXPECT_EQ (held.stamp->getTooltip(), newer ? "A newer release is available. Click for version and updates"
                                                   : "Version, build stamp and updates");
        EXPECT_EQ (held.stamp->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }

    VersionStamp unasked ("1.0.0", nullptr, "Standalone");
    EXPECT_FALSE (unasked.hasNewer());
    unasked.askAgain();
    EXPECT_FALSE (unasked.hasNewer());
}

// A newer release found while the program runs shows when the stamp asks again: the answer, the
// tooltip, the parent's layout and a repaint, each once; an unchanged answer does nothing.
TEST (VersionStamp, AskingAgainPicksUpAChangedAnswer)
{
    HeldStamp held;
    CountingParent parent;
    parent.addAndMakeVisible (*held.stamp);
    held.stamp->setBounds (0, 0, 80, 30);
    parent.layouts = 0;
    // The component owns its cached image.
    auto counter = std::make_unique<probe::RepaintCounter>();
    probe::RepaintCounter& repaints = *counter;
    held.stamp->setCachedComponentImage (counter.release());
    repaints.count = 0;

    held.stamp->askAgain();
    EXPECT_EQ (parent.layouts, 0);
    EXPECT_EQ (repaints.count, 0);

    held.newer = true;
    held.stamp->askAgain();
    EXPECT_TRUE (held.stamp->hasNewer());
    EXPECT_EQ (held.stamp->getTooltip(), "A newer release is available. Click for version and updates");
    EXPECT_EQ (parent.layouts, 1);
    EXPECT_EQ (repaints.count, 1);
    held.stamp->askAgain();
    EXPECT_EQ (parent.layouts, 1);

    held.newer = false;
    held.stamp->askAgain();
    EXPECT_FALSE (held.stamp->hasNewer());
    EXPECT_EQ (held.stamp->getTooltip(), "Version, build stamp and updates");
    EXPECT_EQ (parent.layouts, 2);

    HeldStamp alone;
    alone.newer = true;
    alone.stamp->askAgain();
    EXPECT_TRUE (alone.stamp->hasNewer()) << "a stamp without a parent changes too";
}

// The preferred width is the glyphs' width in the 11 px font plus 11 × the tracking between each
// two glyphs; the font is the typeface's, or the default one, at 11 px.
TEST (VersionStamp, PreferredWidthCountsTheTracking)
{
    HeldStamp held;
    VersionStamp& stamp = *held.stamp;
    EXPECT_FLOAT_EQ (stamp.font().getHeight(), 11.0f);
    EXPECT_NEAR (stamp.preferredWidth ("v1.0.0"), juce::Font (11.0f).getStringWidthFloat ("v1.0.0"), 0.5f);

    stamp.setTypeface (vantrel::appkit::chrome::kitTypeface());
    EXPECT_EQ (stamp.font().getTypefaceName(), "Jura");
    EXPECT_FLOAT_EQ (stamp.font().getHeight(), 11.0f);
    const float untracked = stamp.preferredWidth ("v1.0.0");
    EXPECT_NEAR (untracked, stamp.font().getStringWidthFloat ("v1.0.0"), 0.5f);
    EXPECT_GT (untracked, 10.0f);

    stamp.setTracking (0.06f);
    EXPECT_NEAR (stamp.preferredWidth ("v1.0.0"), untracked + 5 * 11 * 0.06f, 0.01f);
    EXPECT_NEAR (stamp.preferredWidth ("v"), stamp.font().getStringWidthFloat ("v"), 0.5f)
        << "one glyph has no tracking";
    EXPECT_FLOAT_EQ (stamp.preferredWidth (""), 0.0f);
    EXPECT_GT (stamp.preferredWidth (stamp.longText()), stamp.preferredWidth (stamp.shortText()) + 40.0f);
}

// The long text shows when the stamp is as wide as it (13 px more with the dot), else the short
// one; either sits at the stamp's right edge.
TEST (VersionStamp, ShowsTheLongTextOnlyWhenItFits)
{
    for (const bool newer : { false, true })
    {
        HeldStamp held ("1.0.0", newer);
        VersionStamp& stamp = *held.stamp;
        dressAsTheShellDoes (stamp);
        const float longWidth = stamp.preferredWidth (stamp.longText());
        const float shortWidth = stamp.preferredWidth (stamp.shortText());
        const int needed = static_cast<int> (std::ceil (longWidth)) + (newer ? 13 : 0);

        const struct
        {
            int width;
            float shownWidth;
        } cases[] = {
            { needed, longWidth }, { needed - 1, shortWidth }, { needed + 40, longWidth }, { 20, shortWidth },
        };
        for (const auto& c : cases)
        {
            stamp.setBounds (0, 0, c.width, 30);
            const auto ink = inkOf (painted (stamp));
            EXPECT_NEAR (ink.getRight(), c.width, 2) << c.width << (newer ? " newer" : "");
            if (c.width >= shortWidth)
            {
                EXPECT_NEAR (ink.getWidth(), c.shownWidth, 3.0f) << c.width << (newer ? " newer" : "");
            }
        }
    }
}

// The dot is a 6 × 6 disc in the dot colour, 9 px left of the text's box at mid-height, only
// while a newer release is known.
TEST (VersionStamp, TheDotShowsWhenANewerReleaseIsKnown)
{
    HeldStamp held;
    VersionStamp& stamp = *held.stamp;
    dressAsTheShellDoes (stamp);
    const int width = 80;
    stamp.setBounds (0, 0, width, 30);
    const int f = width - juce::roundToInt (stamp.preferredWidth (stamp.shortText()));
    const juce::Rectangle<int> dot (f - 9, 30 / 2 - 3, 6, 6);

    EXPECT_EQ (dotPixels (painted (stamp), stamp.getLocalBounds()), 0);
    held.newer = true;
    stamp.askAgain();
    const auto withDot = painted (stamp);
    EXPECT_GE (dotPixels (withDot, dot), 12);
    EXPECT_EQ (dotPixels (withDot, stamp.getLocalBounds()), dotPixels (withDot, dot.expanded (1)));

    // A stamp too narrow for its text draws the dot where it can, and never fails.
    stamp.setBounds (0, 0, 4, 30);
    EXPECT_NO_THROW (painted (stamp));
    stamp.setBounds (0, 0, 0, 0);
    EXPECT_NO_THROW (painted (stamp));
}

// Under the mouse the text takes the hover colour, at rest the rest colour (drawn three times
// over, so that the glyphs' stems cover whole pixels).
TEST (VersionStamp, TheTextBrightensUnderTheMouse)
{
    HeldStamp held;
    VersionStamp& stamp = *held.stamp;
    stamp.setTypeface (vantrel::appkit::chrome::kitTypeface());
    stamp.setBounds (0, 0, 120, 30);
    const auto brightest = [&] {
        const auto image = probe::drawn (120, 30, juce::Colours::black, 3.0f,
                                         [&] (juce::Graphics& g) { stamp.paintEntireComponent (g, false); });
        int most = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                most = std::max (most, probe::brightness (image.getPixelAt (x, y)));
        return most;
    };

    EXPECT_NEAR (brightest(), 0x6b, 4) << "0x6bffffff over black";
    stamp.mouseEnter (probe::mouseAt (stamp, { 10.0f, 10.0f }));
    EXPECT_NEAR (brightest(), 0xd8, 4);
    stamp.mouseExit (probe::mouseAt (stamp, { 200.0f, 10.0f }));
    EXPECT_NEAR (brightest(), 0x6b, 4);
}

// A click released within the stamp calls onClick; released outside it (a press that wandered
// off) it does nothing, and without a handler nothing happens either.
TEST (VersionStamp, AClickReleasedWithinItCallsOnClick)
{
    HeldStamp held;
    VersionStamp& stamp = *held.stamp;
    stamp.setBounds (0, 0, 80, 30);
    stamp.mouseUp (probe::mouseAt (stamp, { 10.0f, 10.0f }));

    int clicks = 0;
    stamp.onClick = [&] { ++clicks; };
    stamp.mouseUp (probe::mouseAt (stamp, { 10.0f, 10.0f }));
    EXPECT_EQ (clicks, 1);
    for (const auto outside : { juce::Point<float> (90.0f, 10.0f), juce::Point<float> (10.0f, -5.0f),
                                juce::Point<float> (-1.0f, 40.0f) })
        stamp.mouseUp (probe::mouseAt (stamp, outside, true));
    EXPECT_EQ (clicks, 1);
}

// The stamp as the desktop header shows it, without and with the dot, kept in the gallery.
TEST (VersionStamp, GalleryWithAndWithoutTheDot)
{
    HeldStamp held ("1.0.0");
    VersionStamp& stamp = *held.stamp;
    dressAsTheShellDoes (stamp);
    stamp.setBounds (0, 0, juce::roundToInt (stamp.preferredWidth (stamp.shortText())) + 15, 30);
    const auto plain = painted (stamp, 3.0f);
    gallery::keep (plain, "version-stamp");

    held.newer = true;
    stamp.askAgain();
    stamp.setBounds (0, 0, juce::roundToInt (stamp.preferredWidth (stamp.shortText())) + 28, 30);
    const auto newer = painted (stamp, 3.0f);
    gallery::keep (newer, "version-stamp-newer");

    stamp.setBounds (0, 0, 140, 30);
    gallery::keep (painted (stamp, 3.0f), "version-stamp-long-newer");

    EXPECT_EQ (dotPixels (plain, plain.getBounds()), 0);
    EXPECT_GT (dotPixels (newer, newer.getBounds()), 9 * 16);
}
