#include "BlockFixture.h"

#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/TargetLook.h"
#include "dorvel/view/Theme.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tamblet::brimvale;
using blockfixture::resultFor;

namespace
{
class BlockPaintingTest : public blockfixture::BlockViewTest
{
protected:
    /** A made master of a fixed target with its lines alone in the plot: no wave, no curves. */
    int linesOnly (std::string key, double lufs, double ceiling)
    {
        const int m = put (std::move (key), "Spotify", MasterState::queued);
        make (at (m), lufs, ceiling);
        at (m).wave = false;
        return m;
    }

    void curvesOff()
    {
        desk.toggleTrace (0);
        desk.toggleTrace (1);
    }

    void halfScale()
    {
        auto view = track.waveView();
        view.scale = 1;
        track.setWaveView (view);
    }
};

using Test = std::function<bool (juce::Colour)>;

int count (const juce::Image& image, juce::Rectangle<int> area, const Test& test)
{
    area = area.getIntersection (image.getBounds());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

/** The left and right ends of the pixels that pass the test; none when no pixel does. */
std::optional<juce::Range<int>> inkColumns (const juce::Image& image, juce::Rectangle<int> area, const Test& test)
{
    std::optional<juce::Range<int>> ink;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (test (image.getPixelAt (x, y)))
            {
                ink = ink ? ink->getUnionWith ({ x, x + 1 }) : juce::Range<int> (x, x + 1);
                break;
            }
    return ink;
}

bool isRed (juce::Colour c) { return c.getRed() > 140 && c.getGreen() < 90 && c.getBlue() < 90; }
bool isGrey (juce::Colour c) { return c.getRed() > 60 && std::abs (c.getRed() - c.getBlue()) < 30 && std::abs (c.getRed() - c.getGreen()) < 30; }
bool isSoftRed (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 80 && c.getGreen() < 170 && c.getBlue() < 170 && c.getRed() - c.getGreen() > 60; }
bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** The on and off lengths of the runs of a dashed line along row y. */
void expectDashes (const juce::Image& image, int y, int x0, int x1, const Test& on)
{
    std::vector<int> runs;
    bool inside = on (image.getPixelAt (x0, y));
    int length = 0;
    for (int x = x0; x < x1; ++x)
    {
        const bool now = on (image.getPixelAt (x, y));
        if (now == inside)
            ++length;
        else
        {
            runs.push_back (inside ? length : -length);
            inside = now;
            length = 1;
        }
    }
    ASSERT_GT (runs.size(), 10u) << "no dashes along row " << y;
    // The first and last runs are cut by the probe's ends.
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
    {
        if (runs[i] > 0)
            EXPECT_NEAR (runs[i], 6, 1) << "dash " << i;
        else
            EXPECT_NEAR (-runs[i], 4, 1) << "gap " << i;
    }
}
} // namespace

// A -1.0 dBTP ceiling on the "half" scale lies 0.891 of (h - 2) above the wave's bottom, dashed 6
// on and 4 off, labelled "TP −1.0" just left of the buttons; the -14 LUFS target lies 35 % down.
TEST_F (BlockPaintingTest, CeilingAndTargetLines)
{
    halfScale();
    curvesOff();
    const int m = linesOnly ("spotify", -14.0, -1.0);
    auto& view = block (m, 900, 130);
    const auto image = snapshot (view);
    gallery::keep (image, "block-target-lines");

    // The wave area: the plot inset 4 px at the top and bottom.
    const float top = 4.0f, height = 130.0f - 6.0f - 8.0f;
    const float ceiling = top + height - 1.0f - 0.891f * (height - 2.0f);
    const float target = top + 0.35f * height;
    // A 1 px line at y covers y - 0.5 to y + 0.5: the row holding y takes most of it.
    const int cy = static_cast<int> (std::floor (ceiling));
    expectDashes (image, cy, 200, 500, isRed);
    EXPECT_EQ (count (image, { 200, cy - 4, 300, 2 }, isRed), 0);
    EXPECT_EQ (count (image, { 200, cy + 3, 300, 2 }, isRed), 0);
    const int ty = static_cast<int> (std::floor (target));
    expectDashes (image, ty, 200, 500, isGrey);

    // Both labels end left of the buttons, 6 px short of them (the texts' last ink a little more).
    const auto buttons = view.hitAreas().menu.getUnion (view.hitAreas().waveToggle).expanded (3.0f, 1.0f);
    // The label sits below the line here: its box would reach above the wave's top.
    const auto tp = inkColumns (image, { 600, cy + 2, 300, 16 }, isRed);
    ASSERT_TRUE (tp.has_value());
    EXPECT_LE (tp->getEnd(), static_cast<int> (buttons.getX()) - 6);
    EXPECT_GE (tp->getEnd(), static_cast<int> (buttons.getX()) - 14);
    EXPECT_TRUE (signedDbText (-1.0) == juce::String::fromUTF8 ("\xE2\x88\x92" "1.0"));
}

// The master's "#1" badge sits over the plot's top left, where the whole wave's "−6 dB" label
// lies in a 130 px block: the label moves right of the badge and shows as much ink as it does
// in the original's block, which has no badge.
TEST_F (BlockPaintingTest, TheNumberBadgeCoversNoDecibelLabel)
{
    curvesOff();
    const int m = put ("spotify", "Spotify", MasterState::queued);
    make (at (m), -16.0, -1.0);
    // Above the −6 dB line (at y 33 here) and left of the target labels.
    const juce::Rectangle<int> band (127, 0, 200, 32);
    const int alone = count (snapshot (block (0)), band, isGrey);
    const auto image = snapshot (block (m));
    gallery::keep (image, "block-badge-and-labels");
    ASSERT_GT (alone, 15);
    EXPECT_GE (count (image, band, isGrey), alone * 9 / 10);
}

// Within 18 px of the ceiling, the target's label moves below its line.
TEST_F (BlockPaintingTest, ATargetLabelNearTheCeilingGoesBelowItsLine)
{
    halfScale();
    curvesOff();
    const int m = linesOnly ("spotify", -14.0, -1.0);
    auto& view = block (m, 900, 74);
    const auto image = snapshot (view);
    gallery::keep (image, "block-target-label-below");
    const float height = 74.0f - 14.0f;
    const float target = 4.0f + 0.35f * height;
    const int t = static_cast<int> (target);
    const auto isLabel = [] (juce::Colour c) { return c.getBrightness() > 0.45f && ! isRed (c); };
    EXPECT_GT (count (image, { 560, t + 2, 200, 14 }, isLabel), 20);
    EXPECT_EQ (count (image, { 560, t - 15, 200, 13 }, isLabel), 0);
}

// The active original's tab is 6 px thick in the dim text colour at 0.6; another block's is 3 px
// with its colour's alpha times 0.7.
TEST_F (BlockPaintingTest, ColumnTabs)
{
    const juce::Colour background (0xff090613u);
    auto& original = block (0);
    auto image = snapshot (original);
    gallery::keep (image, "block-original-active");
    const auto dim = background.overlaidWith (juce::Colour (0xff9aa7b5u).withAlpha (0.6f));
    for (const int x : { 118, 120, 123 })
        EXPECT_TRUE (near (image.getPixelAt (x, 60), dim)) << x;
    EXPECT_TRUE (near (image.getPixelAt (117, 60), background));
    EXPECT_TRUE (near (image.getPixelAt (60, 121), dim)) << "the tab runs along the column's bottom";

    const int m = put ("spotify", "Spotify", MasterState::queued);
    make (at (m), -14.0, -1.0);
    auto& master = block (m);
    image = snapshot (master);
    const auto own = background.overlaidWith (traceColour ("spotify").withMultipliedAlpha (0.7f));
    EXPECT_TRUE (near (image.getPixelAt (122, 60), own));
    EXPECT_TRUE (near (image.getPixelAt (120, 60), background));
}

// A master refused for clipping says so in the failure colour, centred; another failure shows
// its own text, cut with an ellipsis when too long for the plot.
TEST_F (BlockPaintingTest, FailedMastersSayWhy)
{
    const int clipped = put ("spotify", "Spotify", MasterState::failed);
    at (clipped).clippedRefused = true;
    const int broken = put ("tidal", "Tidal", MasterState::failed);
    at (broken).error = std::string (400, 'x');
    EXPECT_EQ (wordsWith ("notMade", words ("clippedRefused")), "Not made: the original clips");

    auto& a = block (clipped);
    const auto first = snapshot (a);
    gallery::keep (first, "block-failed-clipped");
    const auto plot = blockPlotArea (a.getLocalBounds().toFloat()).toNearestInt();
    const auto ink = inkColumns (first, plot, isSoftRed);
    ASSERT_TRUE (ink.has_value());
    EXPECT_NEAR ((ink->getStart() + ink->getEnd()) / 2.0, plot.getCentreX(), 3.0);

    auto& b = block (broken);
    const auto second = snapshot (b);
    gallery::keep (second, "block-failed-error");
    const auto cut = inkColumns (second, plot, isSoftRed);
    ASSERT_TRUE (cut.has_value());
    EXPECT_GE (cut->getStart(), plot.getX());
    EXPECT_LE (cut->getEnd(), plot.getRight());
    EXPECT_GT (cut->getLength(), plot.getWidth() * 3 / 4) << "the text fills the plot and is cut";
}

// A queued master sweeps but draws no bar, even with a fraction left from an earlier job; a
// making one draws its bar from the left.
TEST_F (BlockPaintingTest, AQueuedMasterHasNoBar)
{
    const int queued = put ("spotify", "Spotify", MasterState::queued);
    at (queued).progress.fraction = 0.8;
    const int making = put ("spotify", "Spotify", MasterState::making);
    at (making).progress.fraction = 0.8;
    at (making).progress.stage = MasterStage::rendering;
    const auto colour = traceColour ("spotify");
    const auto isBar = [colour] (juce::Colour c) { return near (c, juce::Colour (0xff090613u).overlaidWith (colour.withAlpha (0.85f)), 40); };

    auto& a = block (queued);
    EXPECT_TRUE (a.sweeping());
    const auto image = snapshot (a);
    const int bottom = 130 - 6 - 2;
    EXPECT_LE (count (image, { 127, bottom, 771, 1 }, isBar), 142) << "only the sweep's own 140 px";

    auto& b = block (making);
    b.refresh();
    EXPECT_FALSE (b.sweeping());
    EXPECT_DOUBLE_EQ (progressOf (at (making)), 0.8 * 0.96);
}

// One picture of a block in every state, to be looked at.
TEST_F (BlockPaintingTest, BlocksInEveryState)
{
    desk.notes().add (Notes::Track (0), "intro", 1000);
    const int queued = put ("spotify", "Spotify", MasterState::queued);
    const int starting = put ("appleMusic", "Apple Music", MasterState::making);
    at (starting).progress.stage = MasterStage::measuringSource;
    const int passing = put ("cd", "CD Warm", MasterState::making);
    at (passing).progress = { 0.37, 0.5, 0, 0, 5, 4, MasterStage::rendering, 0, false, 0.0 };
    const int writing = put ("youtube", "YouTube", MasterState::finishing);
    at (writing).result = resultFor ("youtube", -14.0, -1.0);
    const int made = put ("curve4Dense", "Dense", MasterState::queued);
    make (at (made), -10.0, -0.5);
    at (made).gentlerKept = Desk::GentlerKept { -0.8, 3, DamageScore { -1.2, {} } };
    at (made).damage = DamageScore { -0.6, {} };
    at (made).grading = MasterProgress { 0.5, 0.4, 1, 2, 0, 0, MasterStage::gradingDamage, 2, true, 0.4 };
    const int precise = put ("spotify", "Spotify", MasterState::queued);
    make (at (precise), -14.0, -1.0);
    at (precise).fitOf = made;
    at (precise).damageGrade = 2;
    at (precise).damage = DamageScore { -2.6, {} };
    const int clipped = put ("tidal", "Tidal", MasterState::failed);
    at (clipped).clippedRefused = true;
    const int broken = put ("deezer", "Deezer", MasterState::failed);
    at (broken).error = "cannot write /somewhere/#9 Deezer.wav";
    desk.setActive (made);

    const std::vector<int> numbers { 0, queued, starting, passing, writing,
                                     made, precise, clipped, broken };
    juce::Image picture (juce::Image::ARGB, 900, 130 * static_cast<int> (numbers.size()), true);
    {
        juce::Graphics g (picture);
        for (std::size_t i = 0; i < numbers.size(); ++i)
        {
            auto& view = block (numbers[i]);
            view.refresh();
            g.drawImageAt (snapshot (view), 0, 130 * static_cast<int> (i));
        }
    }
    gallery::keep (picture, "blocks-in-every-state");
    EXPECT_EQ (blocks[3]->columnValues().title, "CD Warm");
    EXPECT_EQ (blocks[6]->columnValues().title, "Spotify (precise)");
    EXPECT_FALSE (blocks[5]->hitAreas().gentlerPill.isEmpty());
    EXPECT_TRUE (blocks[5]->hitAreas().grading.shown);
    EXPECT_FALSE (blocks[0]->hitAreas().notesBadge.isEmpty());
}

// A master that lands short of its target says so on its block, in the words its Integrated
// reading carries (those `brimvale-cli master` prints as "Said") but for the target's own line;
// a master on its target carries no such pill.
TEST_F (BlockPaintingTest, AMasterShortOfItsTargetShowsItsShortfallNote)
{
    const std::string cause = "Target \xE2\x88\x92" "14.0 LUFS is a ceiling: gain \xE2\x88\x92" "0.8 dB, limiter 2.0 dB on the peaks, nothing else.";
    const std::string gap = "The limiter stops at 2.0 dB: the master stays 5.6 LU under the target.";
    const auto integrated = [] (std::vector<std::string> lines) {
        return vantrel::session::makeHelpNote (5, "", lines);
    };

    const int shortOne = put ("lp", "Vinyl (LP)", MasterState::queued);
    make (at (shortOne), -14.0, -3.0);
    at (shortOne).result->integratedLufs = -19.6;
    at (shortOne).result->readings = { integrated ({ cause, gap, "Target: \xE2\x88\x92" "14.0 LUFS" }) };
    const int onTarget = put ("spotify", "Spotify", MasterState::queued);
    make (at (onTarget), -14.0, -1.0);
    at (onTarget).result->readings = { integrated ({ "The master reached \xE2\x88\x92" "14.0 LUFS against a target of "
                                                     "\xE2\x88\x92" "14.0 LUFS (tolerance \xC2\xB1" "0.1 LU).",
                                                     "Target: \xE2\x88\x92" "14.0 LUFS" }) };

    const auto isPeach = [] (juce::Colour c) { return near (c, tamblet::dorvel::highlightPeachColour, 40); };
    for (const int number : { shortOne, onTarget })
    {
        auto& view = block (number, 900, 130);
        const auto image = snapshot (view);
        const auto& hits = view.hitAreas();
        const juce::Rectangle<int> header (190, 3, static_cast<int> (hits.menu.getX()) - 200, 22);
        if (number == onTarget)
        {
            EXPECT_TRUE (hits.shortfallPill.isEmpty());
            EXPECT_EQ (count (image, header, isPeach), 0) << "no note on a master on its target";
            continue;
        }
        gallery::keep (image, "block-shortfall-note");
        ASSERT_FALSE (hits.shortfallPill.isEmpty());
        EXPECT_GT (count (image, header, isPeach), 40) << "the note's words are drawn in the header";
        EXPECT_LE (hits.shortfallPill.getRight(), hits.targetLabels.getX()) << "clear of the target labels";
        EXPECT_EQ (view.tooltipAt (hits.shortfallPill.getCentre()), juce::String::fromUTF8 ((cause + "\n" + gap).c_str()));
    }
}
