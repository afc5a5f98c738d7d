#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamblet::brimvale
{
/** The drag handle over the lower edge of a block: dragging it up or down asks for another block
    height, measured from the block's height when the drag began. It shows a thin line while the
    pointer is over it, and stays in front of the blocks it overlaps. Message thread only. */
class BlockSeam final : public juce::Component
{
public:
    BlockSeam();

    /** The number of the block above the seam. */
    int number = 0;

    /** Asked for the height of the block with the number when a drag begins. */
    std::function<int (int number)> onDragStart;
    /** Asked for the block's new height while the seam is dragged. */
    std::function<void (int number, int height)> onDrag;
    /** Told when a drag that moved the seam ends. */
    std::function<void()> onDragEnd;

    /** A drag runs from press to release. */
    bool isDragging() const noexcept { return dragging; }
    /** The pointer is over the seam, or a drag runs. */
    bool isHovered() const noexcept { return hover; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void setHover (bool on);

    int startHeight = 0;
    bool dragging = false;
    bool moved = false;
    bool hover = false;
};
} // namespace tamblet::brimvale
