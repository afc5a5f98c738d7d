/*
 * Drives a whole stack of blocks over a real desk, track and runner, and checks how it shares out
 * the viewport's height, scrolls, drags and draws. A test fills the desk, builds the stack with
 * makeStack, then changes the desk or sends mouse events and reads back bounds, pixels or the
 * desk's look. Changes reach the stack through the desk's notifications, so a field written
 * straight into a master counts only after notifyMasters. The expected heights follow from the
 * viewport's height, the desk's least height and the original's share of a master's wave.
 */
#include "brimvale/screens/desk/BlockHeights.h"
#include "brimvale/screens/desk/BlockStack.h"

#include "brimvale/desk/DeskWords.h"
#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "core/measure/CoreTargets.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/ConfirmDialog.h"
#include "dorvel/widgets/EmbeddedFonts.h"
#include "tests/appkit/ChromeFixtures.h"

#include "BlockFixture.h"

#include "Gallery.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
using blockfixture::IdleJobs;
using blockfixture::services;
using chromefixtures::WindowMouse;

// Fixes the loudness at -16 LUFS, as these tests vary only the length.
tamblet::Measured measuredTrack (double seconds)
{
    return blockfixture::measuredTrack (seconds, -16.0);
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

class BlockStackTest : public ::testing::Test
{
protected:
    // Fonts and words are loaded once for the suite, before a component is built, because tests
    // count the pixels of drawn text and compare tooltips.
    static void SetUpTestSuite()
    {
        tamblet::dorvel::loadUiFonts();
        tamblet::i18n::Phrasebook::instance().load (deskWords, deskWordsSize);
    }

    // The stack goes first, while the desk, track and runner it was built on still live; messages
    // left over from it are then run before the next test starts.
    void TearDown() override
    {
        stack.reset();
        messagepump::runPendingMessages();
    }

    /** A made and measured master, as the runner leaves one that is done. */
    Desk::Master& made (std::string key = "curve4Dense")
    {
        // The state is set before the master is adopted, so the desk never shows it as queued. The
        // reference returned points into the desk's list, which moves when it grows: copy the
        // number before adding another master.
        Desk::Master m;
        m.number = desk.nextNumber();
        m.targetKey = std::move (key);
        m.targetName = "Dense";
        m.state = MasterState::made;
        m.measured = measuredTrack (100.0);
        return desk.adoptMaster (std::move (m));
    }

    // Builds the stack anew, and tests that loop over cases call it once a case. The new stack is
    // built before the assignment destroys the old one, so for a moment both stand on the same
    // desk. References into the former stack, its blocks or seams end here.
    BlockStack& makeStack (int width, int height)
    {
        stack = std::make_unique<BlockStack> (desk, track, runner, downloads, nullptr);
        // Set before the first setSize, so that the width found by the first layout is counted
        // too.
        stack->onContentWidth = [this] { ++widthCalls; };
        stack->setSize (width, height);
        return *stack;
    }

    /** The blocks' heights, top to bottom. */
    std::vector<int> heights() const
    {
        std::vector<int> out;
        for (const auto& b : stack->blocks())
            out.push_back (b->getHeight());
        return out;
    }

    // Sums the blocks themselves rather than reading the content's height, so a gap between blocks
    // or an overlap would show against the viewport's height.
    int total() const
    {
        const auto h = heights();
        return std::accumulate (h.begin(), h.end(), 0);
    }

    // The order matters: the runner and the downloads are built from the members above them, and
    // members are destroyed in reverse, so each outlives what refers to it.
    Desk desk { Edition::one };
    tamblet::dorvel::TrackModel track { services() };
    // With an idle pool a master keeps the state it was given, and no result arrives to change the
    // layout during a test.
    MasterRunner runner { desk, std::make_unique<IdleJobs>() };
    tamblet::dorvel::ConfirmDialog dialog;
    Downloads downloads { desk, &track, &runner, nullptr, dialog, [] { return nullptr; } };
    std::unique_ptr<BlockStack> stack;
    // Counts on through a test and is not reset by makeStack, so a test compares it with an
    // earlier reading.
    int widthCalls = 0;
};

TEST_F (BlockStackTest, EveryBlockHiddenShowsTheNoteWhoseShowBringsTheOriginalBack)
{
    desk.look().originalHidden = true;
    made().hidden = true;
    desk.notifyMasters();
    auto& s = makeStack (800, 400);

    EXPECT_TRUE (s.blocks().empty());
    EXPECT_TRUE (s.seams().empty());
    EXPECT_FALSE (s.hiddenNote().isVisible()) << "no note before the track has a report";

    // The stack exists already, so this also checks that it follows the track's report and does
    // not look at it only when built.
    track.setReport (measuredTrack (100.0));
    ASSERT_TRUE (s.hiddenNote().isVisible());
    // Centred in the 800 x 400 viewport: (800 - 440) / 2 = 180 and (400 - 96) / 2 = 152.
    EXPECT_EQ (s.hiddenNote().getBounds(), juce::Rectangle<int> (180, 152, 440, 96));
    EXPECT_EQ (s.hiddenNote().getParentComponent(), &s) << "the note sits on the viewport, not in the content";

    const auto image = s.createComponentSnapshot (s.getLocalBounds());
    gallery::keep (image, "blockstack-all-hidden");
    // The "Show" pill, centred under the words, is outlined in the accent.
    const auto pillBounds = s.hiddenNote().showPill().getBounds() + s.hiddenNote().getPosition();
    EXPECT_EQ (pillBounds, juce::Rectangle<int> (325, 211, 150, 34));
    // The accent is sought along a single row just inside the pill's top edge, where the outline
    // runs. The words are sought in the note's top 44 px, which end at 196, above the pill's 211,
    // so the pill's own text cannot make up the count.
    int accentPixels = 0, textPixels = 0;
    for (int x = pillBounds.getX(); x < pillBounds.getRight(); ++x)
        accentPixels += pixel (image, x, pillBounds.getY() + 1).getBlue() > 0xb0 ? 1 : 0;
    for (int y = 152; y < 152 + 44; ++y)
        for (int x = 180; x < 620; ++x)
            textPixels += pixel (image, x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (accentPixels, 60);
    EXPECT_GT (textPixels, 100) << "the words \"All blocks are hidden\" are drawn";

    WindowMouse mouse (s);
    const auto centre = pillBounds.getCentre().toFloat();
    mouse.press (centre);
    mouse.release (centre);

    EXPECT_FALSE (desk.look().originalHidden);
    // Only the original returns: the pill leaves the master hidden.
    ASSERT_EQ (s.blocks().size(), 1u);
    EXPECT_EQ (s.blocks()[0]->number, 0);
    EXPECT_FALSE (s.hiddenNote().isVisible());
}

TEST_F (BlockStackTest, OneBlockFillsTheViewportInFitMode)
{
    // In fit mode a lone block takes the viewport's height but never less than 66 px. At 40 px it
    // overflows, and the scroll bar takes 8 px of the width: 700 - 8 = 692.
    struct Case
    {
        int height;
        int block;
        bool scrolls;
    };
    for (const Case c : { Case { 300, 300, false }, Case { 120, 120, false }, Case { 40, 66, true } })
    {
        auto& s = makeStack (700, c.height);
        ASSERT_EQ (s.blocks().size(), 1u);
        EXPECT_TRUE (s.seams().empty());
        EXPECT_EQ (s.blocks()[0]->getBounds(),
                   juce::Rectangle<int> (0, 0, c.scrolls ? 692 : 700, c.block))
            << c.height;
        EXPECT_EQ (s.fitHeight(), std::max (c.height, 66));
        // JUCE's isVerticalScrollBarShown tells whether the bar is allowed, not whether it is on
        // screen, so the content's height is compared as well.
        EXPECT_EQ (s.isVerticalScrollBarShown() && s.getViewedComponent()->getHeight() > c.height, c.scrolls);
    }
}

TEST_F (BlockStackTest, LanesInBlocksShortenTheOriginalSoThatEveryWaveIsAsHighAndTheViewportIsFilled)
{
    // Viewport heights at which the fitted height divides exactly: the blocks fill them to the pixel.
    struct Case
    {
        bool gain;
        bool delta;
        int masters;
        int height;
        float share;
        int master;
        int original;
    };
    // With masters of height h, n of them and share s, the original is (h - 6) x s + 6 high, as
    // the share applies to the wave and not to the 6 px below the plot. For the first case 0.5h +
    // 3 + 3h = 598 gives h = 170, and the original is 164 x 0.5 + 6 = 88.
    const Case cases[] = {
        { true, true, 3, 598, 0.5f, 170, 88 },
        { true, false, 2, 338, 0.6666666f, 126, 86 },
        { false, true, 2, 338, 0.6666666f, 126, 86 },
        { false, false, 3, 400, 1.0f, 100, 100 },
    };
    for (const auto& c : cases)
    {
        // One desk serves all the cases, so the masters of the case before have to go or the block
        // count would grow.
        desk.clear();
        desk.setPlace (0, c.gain ? LanePlace::inBlocks : LanePlace::off);
        desk.setPlace (1, c.delta ? LanePlace::inBlocks : LanePlace::off);
        for (int i = 0; i < c.masters; ++i)
            made();
        desk.notifyMasters();
        auto& s = makeStack (900, c.height);

        if (c.gain && c.delta)
            gallery::keep (s.createComponentSnapshot (s.getLocalBounds()), "blockstack-both-lanes");
        EXPECT_FLOAT_EQ (s.originalShare(), c.share);
        ASSERT_EQ (s.blocks().size(), static_cast<std::size_t> (c.masters + 1));
        EXPECT_EQ (s.blocks()[0]->getHeight(), c.original);
        for (std::size_t i = 1; i < s.blocks().size(); ++i)
            EXPECT_EQ (s.blocks()[i]->getHeight(), c.master);
        EXPECT_EQ (total(), c.height) << "the blocks fill the viewport exactly";
        EXPECT_FALSE (s.isVerticalScrollBarShown() && s.getViewedComponent()->getHeight() > c.height);

        // The master's wave, above the lanes its block holds, is as high as the original's.
        const auto& masterBlock = *s.blocks()[1];
        const auto lanes = desk.lanesInBlock (masterBlock.number);
        const auto split = blockLaneSplit (blockPlotArea (masterBlock.getLocalBounds().toFloat()), lanes);
        const float originalWave = blockPlotArea (s.blocks()[0]->getLocalBounds().toFloat()).getHeight();
        // In the first case both are 82 px: half of the master's 164 px plot, and the original's
        // 88 - 6. The tolerance of 1 px leaves room for whole-pixel block heights.
        EXPECT_NEAR (split.wave.getHeight(), originalWave, 1.0f);

        // Each seam straddles the lower edge of the block above it.
        ASSERT_EQ (s.seams().size(), static_cast<std::size_t> (c.masters));
        for (std::size_t i = 0; i < s.seams().size(); ++i)
        {
            // A seam carries the number of the block above it, and the last block has none under
            // it. 8 of its 10 px lie on the upper block and 2 on the lower.
            EXPECT_EQ (s.seams()[i]->number, s.blocks()[i]->number);
            EXPECT_EQ (s.seams()[i]->getBounds(), juce::Rectangle<int> (0, s.blocks()[i]->getBottom() - 8, 900, 10));
        }
    }
}

TEST_F (BlockStackTest, ManyMastersKeepTheDeskHeightAndScrollWithTheBlocksNarrowedByTheScrollBar)
{
    for (int i = 0; i < 9; ++i)
        made();
    // Ten blocks in 400 px would fit at 40 px each, under the 80 asked for, so 80 stands and the
    // content grows to 800 px.
    desk.setHeights (80, false, false);
    auto& s = makeStack (800, 400);

    ASSERT_EQ (s.blocks().size(), 10u);
    for (const int h : heights())
        EXPECT_EQ (h, 80);
    EXPECT_TRUE (s.isVerticalScrollBarShown());
    EXPECT_EQ (s.getScrollBarThickness(), 8);
    EXPECT_EQ (s.contentWidth(), 792) << "the second pass laid the blocks out beside the scroll bar";
    for (const auto& b : s.blocks())
        EXPECT_EQ (b->getWidth(), 792);
    EXPECT_EQ (s.getViewedComponent()->getHeight(), 800);
    EXPECT_GE (widthCalls, 1);

    // Hiding all but three masters brings the room back: the blocks fill it and widen again.
    for (std::size_t i = 3; i < desk.masters().size(); ++i)
        desk.masters()[i].hidden = true;
    // Writing the hidden flags tells the stack nothing; the relayout comes with notifyMasters.
    // Four blocks are then fitted at 100 px, over the least of 80, and the width changes from 792
    // to 800 in a single report.
    const int callsBefore = widthCalls;
    desk.notifyMasters();
    EXPECT_EQ (s.contentWidth(), 800);
    EXPECT_EQ (total(), 400);
    EXPECT_EQ (widthCalls, callsBefore + 1);
}

TEST_F (BlockStackTest, EvenModeKeepsTheLeastBlocks)
{
    made();
    made();
    desk.setHeights (60, true, false);
    auto& s = makeStack (800, 600);
    // 126 is the 112 px column of a master in mode 0, its 8 px and the 6 px under the plot.
    // Without lanes in the blocks the original is held to the same height as the masters.
    EXPECT_EQ (heights(), (std::vector<int> { 126, 126, 126 })) << "never below the roomiest column";

    desk.setHeights (250, true, false);
    EXPECT_EQ (heights(), (std::vector<int> { 250, 250, 250 }));
    EXPECT_EQ (s.getViewedComponent()->getHeight(), 750);
}

TEST_F (BlockStackTest, SeamDragsSwitchBetweenFitAndEvenHeights)
{
    // The seam under the original is dragged from the even height of 250 px to 100 px; the
    // viewport's height decides the fitted height against the least master block of 126 px.
    struct Case
    {
        int viewport;
        bool fixed;
        int least;
        std::vector<int> heights;
    };
    const Case cases[] = {
        { 400, false, 100, { 100, 100, 100, 100 } },  // fitted 100: fit mode at the dragged height
        { 800, true, 126, { 126, 126, 126, 126 } },   // fitted 200: even mode at the least
    };
    for (const auto& c : cases)
    {
        desk.clear();
        made();
        made();
        made();
        desk.setHeights (250, true, false);
        auto& s = makeStack (800, c.viewport);
        ASSERT_EQ (s.blocks()[0]->getHeight(), 250);

        WindowMouse mouse (s);
        // The seam's bounds are in the content's coordinates and the mouse works in the stack's;
        // the two agree because the new stack is not scrolled.
        const auto start = s.seams()[0]->getBounds().getCentre().toFloat();
        // The pointer rests on the seam before the press, so the hover line can be checked without
        // a drag under way.
        mouse.moveTo (start);
        auto& seam = *s.seams()[0];
        ASSERT_TRUE (seam.isHovered());
        // A hovered seam draws its line across the middle of its 10 px strip.
        const auto hovered = s.getViewedComponent()->createComponentSnapshot (seam.getBounds());
        EXPECT_EQ (pixel (hovered, 400, 4), juce::Colour (0xff574c75u));
        EXPECT_EQ (pixel (hovered, 400, 5), juce::Colour (0xff574c75u));
        EXPECT_NE (pixel (hovered, 400, 6), juce::Colour (0xff574c75u));
        mouse.press (start);
        // The drag comes in two steps. The seam moves along with its block, so the distance has to
        // count from the press: 250 - 150 = 100 after the second step, whatever the first one did.
        mouse.moveTo (start.translated (0.0f, -75.0f));
        EXPECT_TRUE (desk.heightsDragging());
        mouse.moveTo (start.translated (0.0f, -150.0f));
        EXPECT_TRUE (desk.heightsDragging());
        EXPECT_EQ (desk.look().fixedHeight, c.fixed) << c.viewport;
        EXPECT_EQ (desk.look().leastHeight, c.least) << c.viewport;
        mouse.release (start.translated (0.0f, -150.0f));

        EXPECT_FALSE (desk.heightsDragging()) << "the drag's end lets the look be stored";
        // The release must not change what the last move set.
        EXPECT_EQ (desk.look().fixedHeight, c.fixed);
        EXPECT_EQ (desk.look().leastHeight, c.least);
        EXPECT_EQ (heights(), c.heights) << c.viewport;
    }
}

TEST_F (BlockStackTest, DraggingTheOriginalsSeamSetsTheMastersHeightThroughTheShare)
{
    desk.setPlace (0, LanePlace::inBlocks);
    desk.setPlace (1, LanePlace::inBlocks);
    made();
    made();
    desk.setHeights (300, true, false);
    auto& s = makeStack (900, 500);
    ASSERT_FLOAT_EQ (s.originalShare(), 0.5f);
    // The original's wave is half of the masters' 300 - 6 = 294 px, and 147 + 6 = 153.
    ASSERT_EQ (heights(), (std::vector<int> { 153, 300, 300 }));

    // The original's block asked at 153 + 50 px: its wave 197 px, the masters' 394 + 6.
    auto& seam = *s.seams()[0];
    ASSERT_TRUE (seam.onDragStart && seam.onDrag);
    // The callbacks are called directly, without a mouse: onDragStart gives the block's height at
    // the start, and onDrag takes a block's number and the height asked for it. The seam is used
    // again below, so a change of height must leave it in place.
    seam.onDrag (0, seam.onDragStart (0) + 50);
    EXPECT_TRUE (desk.look().fixedHeight);
    EXPECT_EQ (desk.look().leastHeight, 400);
    EXPECT_EQ (heights(), (std::vector<int> { 203, 400, 400 }));

    // Below the least block with both lanes (224 + 6) while the fitted height (198) is below it
    // too: fit mode, the original's wave still as high as the masters'.
    seam.onDrag (1, 120);
    EXPECT_FALSE (desk.look().fixedHeight);
    EXPECT_EQ (desk.look().leastHeight, 120);
    // 0.5h + 3 + 2h = 500 gives 198.8, cut to 198. The original is then 192 x 0.5 + 6 = 102, and 2
    // px of the viewport stay free.
    EXPECT_EQ (s.fitHeight(), 198);
    EXPECT_EQ (heights(), (std::vector<int> { 102, 198, 198 }));
}

TEST_F (BlockStackTest, TheEvenPillLightsOnlyAtTheStandardHeight)
{
    BlockHeights control (desk);
    control.setSize (80, 40);
    // Two 30 px pills with 2 px between them, centred in the 40 px height. The presses below, at x
    // 47 and 15, hit their middles.
    EXPECT_EQ (control.fitPill().getBounds(), juce::Rectangle<int> (0, 5, 30, 30));
    EXPECT_EQ (control.evenPill().getBounds(), juce::Rectangle<int> (32, 5, 30, 30));
    EXPECT_TRUE (control.fitLit());
    EXPECT_FALSE (control.evenLit());

    WindowMouse mouse (control);
    mouse.press ({ 47.0f, 20.0f });
    mouse.release ({ 47.0f, 20.0f });
    EXPECT_TRUE (desk.look().fixedHeight);
    EXPECT_EQ (desk.look().leastHeight, 250);
    EXPECT_FALSE (control.fitLit());
    EXPECT_TRUE (control.evenLit());
    gallery::keep (control.createComponentSnapshot (control.getLocalBounds()), "blockheights-even");

    // The even pill needs both the even mode and exactly 250 px. One pixel off lights neither
    // pill, and in fit mode the least height has no say.
    struct Case
    {
        int least;
        bool fixed;
        bool fitOn;
        bool evenOn;
    };
    for (const Case c : { Case { 251, true, false, false }, Case { 249, true, false, false },
                          Case { 250, true, false, true }, Case { 250, false, true, false } })
    {
        desk.setHeights (c.least, c.fixed, false);
        EXPECT_EQ (control.fitLit(), c.fitOn) << c.least;
        EXPECT_EQ (control.evenLit(), c.evenOn) << c.least;
    }

    mouse.press ({ 15.0f, 20.0f });
    mouse.release ({ 15.0f, 20.0f });
    EXPECT_FALSE (desk.look().fixedHeight);
    // The fit pill also puts the least height back to 66; left at 250, it would keep the blocks
    // from shrinking to fit.
    EXPECT_EQ (desk.look().leastHeight, 66);
    EXPECT_TRUE (control.fitLit());
    EXPECT_EQ (control.fitPill().getTooltip(), "Fit to height");
    EXPECT_EQ (control.evenPill().getTooltip(), "Standard height");
}

TEST_F (BlockStackTest, ANewMasterBeingMadeScrollsIntoViewAndARestoredOneDoesNot)
{
    for (int i = 0; i < 9; ++i)
        made();
    desk.setHeights (80, false, false);
    auto& s = makeStack (800, 400);
    ASSERT_EQ (s.getViewPositionY(), 0);

    made();
    EXPECT_EQ (s.getViewPositionY(), 0) << "a master restored as made stays where it is";

    desk.addMaster ("curve4Clean", "Clean", 0);
    EXPECT_EQ (s.blocks().size(), 12u);
    // Twelve blocks of 80 px make 960 px of content, so 560 is the lowest scroll position, with
    // the new block at the viewport's bottom.
    EXPECT_EQ (s.getViewPositionY(), 12 * 80 - 400) << "the queued master's block is in view";

    // Making the original active scrolls back up to it.
    desk.setActive (desk.masters()[0].number);
    // A master was made active just before, so this is a change of the active block whichever one
    // was active earlier.
    desk.setActive (0);
    EXPECT_EQ (s.getViewPositionY(), 0);
}

TEST_F (BlockStackTest, ThePlayCursorRunsOverEveryBlockAtThePlayLine)
{
    made();
    made();
    track.setReport (measuredTrack (100.0));
    auto& s = makeStack (729, 300);
    // Moved after the stack is built, so the cursor has to follow the track and not only start at
    // its position.
    track.setPosition (25.0);

    // The waves run from 127 px to 2 px before the right edge: 600 px, a quarter in at 277.
    const auto image = s.getViewedComponent()->createComponentSnapshot (s.getViewedComponent()->getLocalBounds());
    gallery::keep (image, "blockstack-cursor");
    const juce::Colour accent (0xff9778ffu);
    // Three blocks of 100 px: rows 99 to 101 cross the joint between the first two, where a seam
    // also lies, and 0 and 299 are the content's ends. The cursor is 2 px wide, on columns 276 and
    // 277.
    for (const int y : { 0, 50, 99, 100, 101, 150, 299 })
    {
        EXPECT_EQ (pixel (image, 276, y), accent) << y;
        EXPECT_EQ (pixel (image, 277, y), accent) << y;
        EXPECT_NE (pixel (image, 279, y), accent) << y;
        EXPECT_NE (pixel (image, 274, y), accent) << y;
    }

    // Zoomed to the last half, the cursor at a quarter is out of view and not drawn.
    desk.setView (0.5, 1.0);
    const auto zoomed = s.getViewedComponent()->createComponentSnapshot (s.getViewedComponent()->getLocalBounds());
    int accentColumns = 0;
    // A column counts only if it is accent in two different blocks, so accent ink inside one block
    // is not taken for the cursor.
    for (int x = 0; x < zoomed.getWidth(); ++x)
        accentColumns += pixel (zoomed, x, 150) == accent && pixel (zoomed, x, 5) == accent ? 1 : 0;
    EXPECT_EQ (accentColumns, 0);
}

TEST_F (BlockStackTest, BlocksLiveFromTheRebuildThatWantsThemAndHandOnTheirRequests)
{
    auto& first = made();
    // Copied now, because the next master may move the desk's list and leave the reference
    // dangling.
    const int firstNumber = first.number;
    made();
    auto& s = makeStack (800, 400);
    std::vector<double> seeks;
    std::vector<std::pair<int, bool>> notes;
    std::vector<int> fits;
    // The blocks exist before the callbacks are set, so a block must reach the stack's current
    // callback and not a copy from its own making.
    s.onSeek = [&seeks] (double t) { seeks.push_back (t); };
    s.onNotes = [&notes] (int n, bool add) { notes.emplace_back (n, add); };
    s.setOnFit ([&fits] (int n) { fits.push_back (n); });

    auto* kept = s.block (firstNumber);
    ASSERT_NE (kept, nullptr);
    kept->onSeek (12.5);
    kept->onNotes (firstNumber, true);
    kept->onFit (firstNumber);
    EXPECT_EQ (seeks, (std::vector<double> { 12.5 }));
    EXPECT_EQ (notes, (std::vector<std::pair<int, bool>> { { firstNumber, true } }));
    EXPECT_EQ (fits, (std::vector<int> { firstNumber }));

    // Another master keeps the blocks there are; a hidden one's block goes and comes back anew.
    made();
    // The same component, not merely one of the same number, so what a block holds survives a
    // rebuild.
    EXPECT_EQ (s.block (firstNumber), kept);
    ASSERT_NE (s.block (desk.masters().back().number), nullptr);
    // 7 is no master's number here: the stack hands the number on as it is given.
    s.block (desk.masters().back().number)->onFit (7);
    EXPECT_EQ (fits.back(), 7) << "a later block has the fit callback too";

    // Hiding destroys the block, so the pointer kept above must not be used from here on.
    desk.find (firstNumber)->hidden = true;
    desk.notifyMasters();
    EXPECT_EQ (s.block (firstNumber), nullptr);
    EXPECT_EQ (s.blocks().size(), 3u);
    desk.find (firstNumber)->hidden = false;
    desk.notifyMasters();
    ASSERT_NE (s.block (firstNumber), nullptr);
    EXPECT_EQ (s.blocks()[1]->number, firstNumber) << "in the desk's order";
    // The steps are the width of the plot in pixels: 127 px of column and 2 px of right margin
    // come off the 800.
    EXPECT_EQ (s.firstBlockSteps(), 800 - 129);

    desk.look().originalHidden = true;
    desk.notifyMasters();
    // With the original hidden, index 0 belongs to the first visible master, so a block has to be
    // found by its number and not by its place.
    EXPECT_EQ (s.blocks()[0]->number, firstNumber);
}
} // namespace
