#pragma once

#include "appkit/ChromeTheme.h"
#include "appkit/HistoryArrowButton.h"
#include "appkit/RegisterButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vantrel::appkit::chrome
{
/** The header's compare cell: back and forward arrows, then one to eight lettered registers that
    are clicked, pressed with the right button, and dragged onto one another. A callback that is
    not set is skipped. The cell paints nothing itself. */
class CompareCell final : public juce::Component, public juce::DragAndDropContainer
{
public:
    /** A cell of `registers` registers, held to 1 .. 8. */
    CompareCell (int registers, const ChromeTheme& theme);
    ~CompareCell() override;

    /** The number of registers. */
    int registerCount() const noexcept { return static_cast<int> (registers.size()); }
    /** Register `slot` (0-based); `slot` must be below `registerCount`. */
    RegisterButton& registerAt (int slot) { return *registers.at (static_cast<std::size_t> (slot)); }
    /** The arrows that call `onBack` and `onForward`. */
    detail::HistoryArrowButton& backArrow() noexcept { return back; }
    detail::HistoryArrowButton& forwardArrow() noexcept { return forward; }

    /** The width the cell needs: its registers × 26 + 56 px. */
    int preferredWidth() const noexcept { return registerCount() * 26 + 56; }

    /** A register was clicked. */
    std::function<void (int slot)> onSelect;
    /** Register `from` was dropped on register `to`. */
    std::function<void (int from, int to)> onMove;
    /** The back or the forward arrow was clicked. */
    std::function<void()> onBack;
    std::function<void()> onForward;
    /** The right button was pressed on a register. */
    std::function<void (int slot)> onRegisterMenu;

    void resized() override;

private:
    detail::HistoryArrowButton back;
    detail::HistoryArrowButton forward;
    std::vector<std::unique_ptr<RegisterButton>> registers;
};
} // namespace vantrel::appkit::chrome
