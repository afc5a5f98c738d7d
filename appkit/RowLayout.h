#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vantrel::appkit::chrome
{
/** Places components along one row: right items packed from the right edge, left items from the
    left edge, and the centre items as one group between them, spaced between a least and a largest
    gap. All in whole pixels. */
struct RowLayout
{
    enum class Side
    {
        centre = 0,
        right = 1,
        left = 2,
    };

    struct Item
    {
        /** Not owned; a null component takes no room. */
        juce::Component* component = nullptr;
        Side side = Side::centre;
        int width = 0;
        /** Room kept beside the item: before a left item, after (to the left of) a right item. */
        int gap = 0;
        /** A hidden component then takes no room. */
        bool onlyIfVisible = false;
        /** The item's height before its insets; 0 is the row's. */
        int height = 0;
        /** What the component gives up of its slot on each side, across and down. */
        int hInset = 0;
        int vInset = 0;
    };

    std::vector<Item> items;
    /** The least and the largest room between two centre items. */
    int leastGap = 0;
    int largestGap = 0;
    /** Kept free on both sides of the centre group when it is spread. */
    int edgeMargin = 0;
    /** Kept free between the centre group and the right and left items. */
    int rightPad = 0;
    int leftPad = 0;

    /** Sets the bounds of every item that takes room in the row (x, y, w) of `rowHeight` px; the
        centre group starts at `leastCentreStart` or later unless it must make room for the right
        items. */
    void layout (int x, int y, int w, int rowHeight, int leastCentreStart) const;
};
} // namespace vantrel::appkit::chrome
