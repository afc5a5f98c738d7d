#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/desk/Notes.h"
#include "brimvale/screens/desk/BlockGeometry.h"
#include "brimvale/screens/desk/BlockSeam.h"
#include "brimvale/screens/desk/BlockView.h"
#include "brimvale/screens/desk/HiddenNote.h"
#include "dorvel/app/TrackModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tamblet::brimvale
{
class Downloads;
class MasterRunner;

/** How high the original's wave area is against a master's: 1 with no lane inside the blocks,
    2/3 with one of the two lanes, 1/2 with both, so that the original's shorter block shows its
    wave as high as the masters' blocks, which also hold the lanes. */
float originalShareOf (BlockLanes lanes) noexcept;

/** The scrolling column of the desk's blocks: the original first, then every shown master in the
    desk's order, with a seam between two blocks that drags their height, the play cursor over
    them all, and a note with a "Show" pill when every block is hidden. The stack decides every
    block's height: fitted to the stack (the least height as floor) or even (the least height
    kept), and gives every column the same layout mode. Message thread only. */
class BlockStack final : public juce::Viewport,
                         public Desk::Listener,
                         public Notes::Listener,
                         public dorvel::TrackModel::Listener
{
public:
    /** The viewed component: the blocks' and seams' parent; it paints the background under them
        and the play cursor over them, and takes no click itself. */
    class Content final : public juce::Component
    {
    public:
        explicit Content (BlockStack& stack);
        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;

    private:
        BlockStack& stack;
    };

    /** The blocks of `desk`; the runner, the downloads and the menu look are only handed on to
        the blocks. All references outlive the stack. */
    BlockStack (Desk& desk, dorvel::TrackModel& track, MasterRunner& runner, Downloads& downloads,
                juce::LookAndFeel* menuLook);
    ~BlockStack() override;

    BlockStack (const BlockStack&) = delete;
    BlockStack& operator= (const BlockStack&) = delete;

    /** Asked to move the play position (seconds). */
    std::function<void (double seconds)> onSeek;
    /** Asked to show a block's notes, or to add one (`add`). */
    std::function<void (int number, bool add)> onNotes;
    /** Told when a layout changed the blocks' width. */
    std::function<void()> onContentWidth;

    /** The precise fit every block offers, for the blocks there are and those made later. */
    void setOnFit (std::function<void (int number)> fit);

    /** Makes the blocks match the desk: the original unless hidden, then every shown master. */
    void rebuild();
    /** Sets every block's height and place and the content's size. */
    void layoutBlocks();
    /** One seam over the lower edge of every block but the last. */
    void placeSeams();
    /** Shows the note exactly when no block shows and the track has a report. */
    void placeHiddenNote();

    /** The blocks' width, which the lanes under the stack take too. */
    int contentWidth() const noexcept { return content.getWidth(); }
    /** The columns the first block's wave spans, which smooth scrolling snaps to; -1 without a
        block or before it has a width. */
    int firstBlockSteps() const noexcept;

    /** The share last laid out (`originalShareOf`). */
    float originalShare() const noexcept { return share; }
    /** The fitted master height last laid out, px, at least 66. */
    int fitHeight() const noexcept { return fitted; }

    /** The blocks in display order. */
    const std::vector<std::unique_ptr<BlockView>>& blocks() const noexcept { return blockList; }
    /** The block with the number; null when it does not show. */
    BlockView* block (int number) const noexcept;
    const std::vector<std::unique_ptr<BlockSeam>>& seams() const noexcept { return seamList; }
    const HiddenNote& hiddenNote() const noexcept { return note; }
    HiddenNote& hiddenNote() noexcept { return note; }
    Content& viewed() noexcept { return content; }

    void resized() override;

    void mastersChanged() override;
    void masterChanged (std::int32_t number) override;
    void activeChanged() override;
    void lookChanged() override;
    void viewMoved() override;
    void notesChanged() override;
    void reportChanged() override;
    void positionChanged() override;
    void waveViewChanged() override;

private:
    /** The cursor's x over the content for the play position now; none without a report. */
    std::optional<float> cursorX() const;
    void paintCursor (juce::Graphics& g);
    void repaintCursor();
    void layoutPass();
    void scrollIntoView (const BlockView& shown);
    void repaintAll();
    /** The height a seam drag asks for block `number`, turned into the desk's heights. */
    void dragHeight (int number, int asked);
    int heightOf (int number) const;

    Desk& desk;
    dorvel::TrackModel& track;
    MasterRunner& runner;
    Downloads& downloads;
    juce::LookAndFeel* menuLook;

    Content content;
    HiddenNote note;
    std::vector<std::unique_ptr<BlockView>> blockList;
    std::vector<std::unique_ptr<BlockSeam>> seamList;
    std::function<void (int number)> fitCallback;

    int cursorLeast = INT_MAX;
    int cursorGreatest = INT_MIN;
    std::int32_t activeSeen = 0;
    std::size_t mastersSeen = 0;
    float share = 1.0f;
    int fitted = 0;
};
} // namespace tamblet::brimvale
