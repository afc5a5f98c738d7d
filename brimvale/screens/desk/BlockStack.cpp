/*
 * Lays out the desk's blocks as one scrolling column and keeps it in step with the desk, its notes
 * and the track. A changed set of masters goes through rebuild(), which reuses or makes blocks and
 * then lays them out; a changed look only lays out again. Layout divides the view's height among
 * the blocks, then places the seams and the note. It also records share and fitted, which
 * dragHeight() needs to turn a seam drag back into a master height. Painting the cursor records
 * where it was drawn, and repaintCursor() uses that to limit the next repaint.
 */
#include "brimvale/screens/desk/BlockStack.h"

#include "dorvel/view/Theme.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
/** No block is lower than this, px. */
constexpr int leastBlock = 66;
/** The strip under a block's inner area, px. */
constexpr int blockFoot = 6;
constexpr int seamHeight = 10;
/** A seam begins this far above its block's lower edge. */
constexpr int seamRise = 8;

/** The least master block for the lanes inside the blocks: its column in the roomiest mode. */
int leastMasterBlock (BlockLanes lanes) noexcept
{
    // leastBlockHeight leaves out the foot, so it is added before the comparison with leastBlock,
    // which is the height of a whole block.
    return std::max (leastBlockHeight (true, lanes, 0) + blockFoot, leastBlock);
}
} // namespace

float originalShareOf (BlockLanes lanes) noexcept
{
    const int inBlocks = (lanes.first ? 1 : 0) + (lanes.second ? 1 : 0);
    // Just under two thirds, so that a fitted height that divides exactly is not cut a pixel short.
    return inBlocks == 0 ? 1.0f : inBlocks == 1 ? 0.6666666f : 0.5f;
}

BlockStack::Content::Content (BlockStack& owner) : stack (owner)
{
    setInterceptsMouseClicks (false, true);
}

void BlockStack::Content::paint (juce::Graphics& g)
{
    g.fillAll (dorvel::backgroundColour);
}

void BlockStack::Content::paintOverChildren (juce::Graphics& g)
{
    stack.paintCursor (g);
}

BlockStack::BlockStack (Desk& d, dorvel::TrackModel& t, MasterRunner& r, Downloads& dl, juce::LookAndFeel* look)
    : desk (d), track (t), runner (r), downloads (dl), menuLook (look), content (*this)
{
    // The content is a member of the stack, so the viewport is told not to delete it.
    setViewedComponent (&content, false);
    setScrollBarsShown (true, false);
    setScrollBarThickness (8);

    // A child of the viewport itself and not of the content, so the note does not scroll with the
    // blocks.
    addChildComponent (note);
    note.onShow = [this] {
        desk.look().originalHidden = false;
        desk.notifyMasters();
    };

    activeSeen = desk.active();
    desk.addListener (this);
    desk.notes().addListener (this);
    track.listeners().add (this);
    rebuild();
}

BlockStack::~BlockStack()
{
    track.listeners().remove (this);
    desk.notes().removeListener (this);
    desk.removeListener (this);
    seamList.clear();
    blockList.clear();
    // The content is destroyed with the members, before the Viewport base, so the base lets go of
    // it first.
    setViewedComponent (nullptr, false);
}

void BlockStack::setOnFit (std::function<void (int)> fit)
{
    fitCallback = std::move (fit);
    for (auto& b : blockList)
        b->onFit = fitCallback;
}

BlockView* BlockStack::block (int number) const noexcept
{
    for (const auto& b : blockList)
        if (b->number == number)
            return b.get();
    return nullptr;
}

int BlockStack::firstBlockSteps() const noexcept
{
    if (blockList.empty())
        return -1;
    const int columns = static_cast<int> (blockPlotArea (blockList.front()->getLocalBounds().toFloat()).getWidth());
    return columns > 0 ? columns : -1;
}

void BlockStack::rebuild()
{
    std::vector<int> wanted;
    if (! desk.look().originalHidden)
        wanted.push_back (0);
    for (const auto& m : desk.masters())
        if (! m.hidden)
            wanted.push_back (m.number);

    std::vector<std::unique_ptr<BlockView>> kept;
    kept.reserve (wanted.size());
    for (const int number : wanted)
    {
        // Entries already moved into `kept` stay behind as null pointers, hence the null test.
        // Until blockList is replaced below, block() must not be called, because it dereferences
        // each entry.
        auto old = std::find_if (blockList.begin(), blockList.end(),
                                 [number] (const auto& b) { return b != nullptr && b->number == number; });
        if (old != blockList.end())
        {
            kept.push_back (std::move (*old));
            continue;
        }
        auto made = std::make_unique<BlockView> (number, desk, track, runner, downloads, menuLook);
        made->onSeek = [this] (double seconds) {
            if (onSeek)
                onSeek (seconds);
        };
        made->onNotes = [this] (int n, bool add) {
            if (onNotes)
                onNotes (n, add);
        };
        made->onFit = fitCallback;
        content.addAndMakeVisible (*made);
        kept.push_back (std::move (made));
    }
    // What is left over is no longer wanted: a hidden master's block goes, and comes back anew.
    blockList = std::move (kept);

    // The count includes hidden masters, so showing a hidden one again does not scroll; only a
    // longer list does, and then only if its last master is queued or being made.
    const std::size_t seenBefore = mastersSeen;
    const auto masters = desk.masters();
    mastersSeen = masters.size();

    layoutBlocks();
    repaintAll();

    if (masters.size() > seenBefore)
    {
        const auto& last = masters.back();
        if (last.state == MasterState::queued || last.state == MasterState::making)
            if (auto* shown = block (last.number))
                scrollIntoView (*shown);
    }
}

void BlockStack::layoutBlocks()
{
    const int widthBefore = content.getWidth();
    layoutPass();
    // The scroll bar came or went with the new heights and changed the room: once more, never again.
    if (content.getWidth() != getMaximumVisibleWidth())
        layoutPass();
    // The seams take their place from the blocks' bounds, so they come after the last layout pass.
    placeSeams();
    placeHiddenNote();
    if (content.getWidth() != widthBefore && onContentWidth)
        onContentWidth();
}

void BlockStack::layoutPass()
{
    const int w = getMaximumVisibleWidth();
    const int v = getHeight();
    const auto lanes = desk.anyLanesInBlocks();
    const bool hasOriginal = block (0) != nullptr;
    const int n = static_cast<int> (blockList.size());
    const float x = originalShareOf (lanes);
    share = x;

    int fit = 0;
    if (n > 0)
    {
        // With master height M the blocks take M * shares + (1 - x) * blockFoot, because the
        // original scales only its inner area and keeps a full foot; fit solves this for M.
        // Example: v = 606, the original and two masters, one lane: room is 604, shares 2.667, fit
        // 226. The original gets 147 + 6 = 153, and 153 + 2 * 226 = 605 fits the view.
        const float room = static_cast<float> (v) - (hasOriginal ? (1.0f - x) * static_cast<float> (blockFoot) : 0.0f);
        const float shares = static_cast<float> (n - (hasOriginal ? 1 : 0)) + (hasOriginal ? x : 0.0f);
        fit = static_cast<int> (room / shares);
    }
    // Recorded for fitHeight() and dragHeight(); the master height below starts from the unclamped
    // fit.
    fitted = n > 0 ? std::max (fit, leastBlock) : leastBlock;

    const auto& look = desk.look();
    const int least = look.leastHeight;
    int master = 0;
    int originalInner = 0;
    if (look.fixedHeight)
    {
        // Even heights ignore the view's height: a master is never lower than its column needs in
        // the roomiest mode, and the column scrolls if the sum is too high.
        master = std::max ({ leastMasterBlock (lanes), leastBlock, least });
        originalInner = std::max (static_cast<int> (std::lround (static_cast<float> (master - blockFoot) * x)),
                                  leastBlockHeight (false, { false, false }, 0));
    }
    else
    {
        // Fitted heights grow with the view; once fit drops below the least height, that height
        // wins and the column scrolls.
        master = std::max (least, fit);
        originalInner = static_cast<int> (std::lround (static_cast<float> (master - blockFoot) * x));
    }

    int y = 0;
    std::optional<int> floor;
    for (auto& b : blockList)
    {
        const int h = b->number == 0 ? originalInner + blockFoot : master;
        b->setBounds (0, y, w, h);
        y += h;
        // The highest mode that a master's size calls for becomes the floor for all blocks, the
        // original included. Without a master the floor stays empty and the original picks its own
        // mode.
        if (b->number != 0)
            floor = std::max (floor.value_or (0), columnModeFor (b->getBounds().toFloat(), lanes, true));
    }
    for (auto& b : blockList)
        b->setModeFloor (floor);

    // At least as high as the view, so that the background and the cursor reach its bottom even
    // when the blocks do not.
    content.setSize (w, std::max (y, v));
}

void BlockStack::placeSeams()
{
    const std::size_t wanted = blockList.empty() ? 0 : blockList.size() - 1;
    while (seamList.size() > wanted)
        seamList.pop_back();
    // Seams are reused by position, and number and bounds are set again below. A layout caused by
    // a drag therefore leaves the pressed seam alive as long as the number of blocks does not
    // shrink.
    while (seamList.size() < wanted)
    {
        auto seam = std::make_unique<BlockSeam>();
        seam->onDragStart = [this] (int number) { return heightOf (number); };
        seam->onDrag = [this] (int number, int height) { dragHeight (number, height); };
        seam->onDragEnd = [this] {
            desk.setHeights (desk.look().leastHeight, desk.look().fixedHeight, false);
        };
        content.addAndMakeVisible (*seam);
        seamList.push_back (std::move (seam));
    }
    for (std::size_t i = 0; i < seamList.size(); ++i)
    {
        const auto& above = *blockList[i];
        seamList[i]->number = above.number;
        // A block ending at 200 gets a seam from 192 to 202, so the handle reaches 2 px into the
        // next block.
        seamList[i]->setBounds (0, above.getBottom() - seamRise, above.getWidth(), seamHeight);
    }
}

void BlockStack::placeHiddenNote()
{
    const bool show = blockList.empty() && track.report().has_value();
    note.setBounds (getLocalBounds().withSizeKeepingCentre (440, 96));
    note.setVisible (show);
    if (show)
        note.toFront (false);
}

void BlockStack::resized()
{
    juce::Viewport::resized();
    layoutBlocks();
}

int BlockStack::heightOf (int number) const
{
    const auto* shown = block (number);
    return shown != nullptr ? shown->getHeight() : 0;
}

void BlockStack::dragHeight (int number, int asked)
{
    int a = asked;
    // The desk stores master heights, so a height asked for the original is scaled back, leaving
    // the foot out as the layout does. With a share of 0.5, 106 becomes 100 / 0.5 + 6 = 206.
    if (number == 0 && share > 0.0f && share < 1.0f)
        a = static_cast<int> (std::lround (static_cast<float> (a - blockFoot) / share)) + blockFoot;
    const int least = leastMasterBlock (desk.anyLanesInBlocks());
    // Below the least even height the drag switches to fitted heights, but only if the fitted
    // height is below it too. Otherwise the blocks would jump up to the fit while the pointer
    // moves down, so the height stays even and stops at the least.
    if (a < least && fitted < least)
        desk.setHeights (std::max (a, leastBlock), false, true);
    else
        desk.setHeights (std::max (a, least), true, true);
}

void BlockStack::scrollIntoView (const BlockView& shown)
{
    // Moves no further than needed: a block above the view lands at its top, one reaching below
    // lands at its bottom. With a view 600 high at 0, a block from 500 to 800 scrolls to 200.
    const int top = shown.getY(), bottom = shown.getBottom();
    if (top < getViewPositionY())
        setViewPosition (0, top);
    else if (bottom > getViewPositionY() + getHeight())
        setViewPosition (0, bottom - getHeight());
}

void BlockStack::repaintAll()
{
    content.repaint();
    for (auto& b : blockList)
        b->repaint();
}

std::optional<float> BlockStack::cursorX() const
{
    const auto& report = track.report();
    if (! report.has_value())
        return std::nullopt;
    // Over the blocks' plot range, so that the cursor runs through the play line of every wave.
    const auto plot = blockPlotArea (content.getLocalBounds().toFloat());
    return xOfTime (track.position(), plot, desk, report->report.seconds);
}

void BlockStack::paintCursor (juce::Graphics& g)
{
    if (blockList.empty())
        return;
    const auto x = cursorX();
    if (! x.has_value())
        return;
    const auto plot = blockPlotArea (content.getLocalBounds().toFloat());
    if (*x < plot.getX() - 1.0f || *x > plot.getRight() + 1.0f)
        return;
    g.setColour (dorvel::accentColour);
    g.fillRect (*x - 1.0f, 0.0f, 2.0f, static_cast<float> (content.getHeight()));
    const int at = juce::roundToInt (*x);
    // The range grows over all paints since the last repaintCursor(), so that each place the
    // cursor was drawn is cleared.
    cursorLeast = std::min (cursorLeast, at);
    cursorGreatest = std::max (cursorGreatest, at);
}

void BlockStack::repaintCursor()
{
    const auto x = cursorX();
    if (! x.has_value())
        return;
    const int c = juce::roundToInt (*x);
    if (c == cursorLeast && c == cursorGreatest)
        return;
    // Covers the old places and the new one with a margin for the 2 px line. From 100 to 104, lo
    // is 100 and hi 105, and the strip runs from 97 to 107. The range is then emptied for the next
    // paint to fill.
    const int lo = std::min (cursorLeast, c);
    const int hi = std::max (std::max (cursorGreatest, c) + 1, lo);
    cursorLeast = INT_MAX;
    cursorGreatest = INT_MIN;
    if (lo != hi)
        content.repaint (lo - 3, 0, hi - lo + 5, content.getHeight());
}

void BlockStack::mastersChanged()
{
    rebuild();
}

void BlockStack::masterChanged (std::int32_t number)
{
    // The share follows from the lanes inside the blocks, so a master's change can alter all
    // heights; comparing it avoids a layout for each progress report.
    if (originalShareOf (desk.anyLanesInBlocks()) != share)
        layoutBlocks();
    for (auto& b : blockList)
        if (b->number == number)
            b->refresh();
}

void BlockStack::activeChanged()
{
    const auto now = desk.active();
    // Both the block that loses the active mark and the one that gains it need painting, which is
    // why the former number is kept in activeSeen.
    for (auto& b : blockList)
        if (b->number == activeSeen || b->number == now)
            b->repaint();
    activeSeen = now;
    if (auto* shown = block (now))
        scrollIntoView (*shown);
}

void BlockStack::lookChanged()
{
    layoutBlocks();
    repaintAll();
}

void BlockStack::viewMoved()
{
    for (auto& b : blockList)
        b->repaintPlot();
}

void BlockStack::notesChanged()
{
    repaintAll();
}

void BlockStack::reportChanged()
{
    // Whether the note shows depends on the track having a report, so it is decided again here.
    placeHiddenNote();
    repaintAll();
}

void BlockStack::positionChanged()
{
    repaintCursor();
}

void BlockStack::waveViewChanged()
{
    repaintAll();
}
} // namespace tamblet::brimvale
