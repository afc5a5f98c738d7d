/*
 * Turns a point into a row through the card's own lookup: moved remembers the lit row to report
 * just a change, while clicked looks the point up again and ignores what is lit.
 */
#include "brimvale/screens/desk/RowPicker.h"

#include "dorvel/widgets/MouseClick.h"

#include <utility>

namespace tamblet::brimvale
{
RowPicker::RowPicker (std::function<int (juce::Point<int>)> rowAtPoint)
    : rowAt (std::move (rowAtPoint))
{
}

bool RowPicker::moved (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());
    if (row == lit)
        return false;
    lit = row;
    return true;
}

std::optional<int> RowPicker::clicked (const juce::MouseEvent& e) const
{
    if (! dorvel::isClick (e))
        return std::nullopt;
    const int row = rowAt (e.getPosition());
    return row >= 0 ? std::optional<int> (row) : std::nullopt;
}
} // namespace tamblet::brimvale
