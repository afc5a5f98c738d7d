#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/screens/desk/RowPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tamblet::brimvale
{
/** The popup list of the blocks: the original and every master, each with an eye that shows or
    hides its block and, once a master's result is in, its loudness and true peak; in Edition 1
    the switches that place the gain-reduction and the difference traces; last, the row that
    clears the project. It keeps nothing of the masters: every paint reads the desk. Message
    thread only. */
class MastersPanel final : public juce::Component, public Desk::Listener
{
public:
    /** The width the panel is laid out for. */
    static constexpr int panelWidth = 380;

    enum class RowKind
    {
        original = 0,
        master = 1,
        grSwitch = 2,
        deltaSwitch = 3,
        clearProject = 4
    };

    struct Row
    {
        RowKind kind = RowKind::original;
        /** The master's number; 0 unless a master row. */
        int masterNumber = 0;
        juce::Rectangle<int> bounds;
    };

    explicit MastersPanel (Desk& desk);
    ~MastersPanel() override;

    MastersPanel (const MastersPanel&) = delete;
    MastersPanel& operator= (const MastersPanel&) = delete;

    /** Asked to clear the project. */
    std::function<void()> onClearProject;
    /** Told when the preferred height changed. */
    std::function<void()> onHeightChanged;

    /** Lays the rows out for the desk's masters and edition. */
    void rebuild();
    int preferredHeight() const noexcept { return height; }
    /** The index of the row under the point; −1 for none. */
    int rowAt (juce::Point<int> point) const;

    const std::vector<Row>& rows() const noexcept { return layout; }
    const std::vector<int>& separators() const noexcept { return lines; }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void mastersChanged() override;
    void masterChanged (std::int32_t number) override;
    void lookChanged() override;

private:
    void paintRow (juce::Graphics& g, const Row& row, bool hover) const;
    void paintMaster (juce::Graphics& g, const Desk::Master& master, juce::Rectangle<float> rest, float rowRight) const;

    Desk& desk;
    std::vector<Row> layout;
    std::vector<int> lines;
    int height = 0;
    RowPicker picker { [this] (juce::Point<int> point) { return rowAt (point); } };
};
} // namespace tamblet::brimvale
