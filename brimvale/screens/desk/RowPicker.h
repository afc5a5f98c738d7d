#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace tamblet::brimvale
{
/** How a popup card's rows are picked, the same in the target lists and the masters panel: the
    row under the pointer is lit, the light goes out when the pointer leaves the card, and a click
    (not a drag) picks the row it lands on. The card says which row lies under a point. */
class RowPicker
{
public:
    /** A picker over `rowAt`, which gives the index of the row at a point of the card, or -1
        where no row can be picked. */
    explicit RowPicker (std::function<int (juce::Point<int>)> rowAt);

    /** The row lit under the pointer, -1 for none. */
    int hovered() const noexcept { return lit; }

    /** Lights the row under the pointer; true when another row (or none) is lit now. */
    bool moved (const juce::MouseEvent& e);

    /** The pointer left the card: no row is lit. */
    void left() noexcept { lit = -1; }

    /** The row a released click lands on; none for a drag or a point where no row can be
        picked. */
    std::optional<int> clicked (const juce::MouseEvent& e) const;

private:
    std::function<int (juce::Point<int>)> rowAt;
    int lit = -1;
};
} // namespace tamblet::brimvale
