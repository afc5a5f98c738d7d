/*
 * Works in passes over one item list: right items take their slots first and pull the right limit
 * inwards, left items do the same from the left, and the centre group is measured and then placed
 * in what remains. Visibility is asked again in each pass, so it must stay the same during a call.
 */
#include "appkit/RowLayout.h"

#include <algorithm>

namespace vantrel::appkit::chrome
{
namespace
{
bool takesRoom (const RowLayout::Item& item)
{
    return item.component != nullptr && (! item.onlyIfVisible || item.component->isVisible());
}

void place (const RowLayout::Item& item, int x, int y, int rowHeight)
{
    const int h = (item.height != 0 ? item.height : rowHeight) - 2 * item.vInset;
    item.component->setBounds (x + item.hInset, y + item.vInset, item.width - 2 * item.hInset, h);
}
} // namespace

void RowLayout::layout (int x, int y, int w, int rowHeight, int leastCentreStart) const
{
    int right = x + w;
    int left = x;
    bool rightPlaced = false;

    // Walking backwards puts the last right item at the edge, so right items keep their list order
    // on screen.
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        if (item->side == Side::right && takesRoom (*item))
        {
            place (*item, right - item->width, y, rowHeight);
            right -= item->width + item->gap;
            rightPlaced = true;
        }

    for (const auto& item : items)
        if (item.side == Side::left && takesRoom (item))
        {
            place (item, left + item.gap, y, rowHeight);
            left += item.gap + item.width;
        }

    int count = 0, widths = 0;
    for (const auto& item : items)
        if (item.side == Side::centre && takesRoom (item))
        {
            ++count;
            widths += item.width;
        }
    if (count == 0)
        return;

    const int spaces = std::max (count - 1, 1);
    const int room = right - left - 2 * edgeMargin;
    int wanted = widths + spaces * leastGap;
    if (wanted <= room)
        wanted = std::min (widths + spaces * largestGap, room);
    int spacing = 0;
    // With ample room, three 60 px items and a largest gap of 30 want 240 px, so the spacing is
    // (240 - 180) / 2 = 30. In a crowded row it may fall below `leastGap`, but not below 0, so
    // items do not overlap.
    if (count >= 2)
        spacing = std::max ((std::min (right - rightPad - leftPad - left, wanted) - widths) / spaces, 0);

    const int total = widths + spaces * spacing;
    const int middle = (right - left - total) / 2;
    int start = leastCentreStart < left + leftPad ? left + std::max (leftPad, middle)
                                                  : std::max (left + middle, leastCentreStart);
    // Applied last, so clearing the right items wins over both `leftPad` and `leastCentreStart`.
    if (rightPlaced)
        start = std::min (start, right - rightPad - total);

    for (const auto& item : items)
        if (item.side == Side::centre && takesRoom (item))
        {
            place (item, start, y, rowHeight);
            start += item.width + spacing;
        }
}
} // namespace vantrel::appkit::chrome
