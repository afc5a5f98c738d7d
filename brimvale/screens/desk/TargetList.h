#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/screens/desk/RowPicker.h"
#include "brimvale/shared/TargetGroups.h"
#include "dorvel/widgets/Pill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tamblet::brimvale
{
/** An own-target value as its pill and menu show it: one decimal only when the tenths are not
    0, the minus sign U+2212 before a value that does not read 0 (−14, −14.5, and 0 for −0.04). */
juce::String ownNumberText (double value);

/** The width a chooser pill 24 px high needs for the widest of the values' texts, at least
    `minimum`. */
int pillWidthFor (std::span<const double> values, int minimum);

/** What a target row prints in its loudness and ceiling columns. */
struct LoudnessCell
{
    /** The loudness the colour is taken from; none when the row shows no loudness. */
    std::optional<double> value;
    juce::String text;
    /** "auto" or "up to" before the number; empty for none. */
    juce::String prefix;
    double ceiling = 0.0;
};

/** The master's measured loudness and true peak once its result is in, else the target's own
    loudness (marked "auto" for a loudness mode) or its "up to" cap, rounded to an integer, and
    its ceiling. */
LoudnessCell loudnessCell (const TargetRow& entry, const Desk::Master* master);

/** One card of target groups, drawn and hit-tested by itself: a heading or a separator per
    group, the warm switch (Edition 1), a row per target with its tick box (or the number of the
    master that already serves it), its loudness and ceiling, and the own target's pills; in
    Edition 1's main list a last row opens the list of further groups. A click ticks or unticks a
    target in the desk's wishes, or makes the made master of a target active. Message thread
    only. */
class TargetList final : public juce::Component, public Desk::Listener
{
public:
    enum class RowKind
    {
        header = 0,
        separator = 1,
        warm = 2,
        target = 3,
        more = 4
    };

    struct Row
    {
        RowKind kind = RowKind::header;
        juce::Rectangle<int> bounds;
        /** Null for the More row. */
        const TargetGroup* group = nullptr;
        /** Set for a target row only. */
        const TargetRow* entry = nullptr;
    };

    /** A list of `groups` (which outlive it, as the process-wide group tables do), with the More
        row when `showMore`; its menus are drawn with `menuLook` (may be null). */
    TargetList (Desk& desk, const std::vector<TargetGroup>& groups, bool showMore, juce::LookAndFeel* menuLook);
    ~TargetList() override;

    TargetList (const TargetList&) = delete;
    TargetList& operator= (const TargetList&) = delete;

    /** Called by a click on the More row. */
    std::function<void()> onMore;

    /** The height that shows every row. */
    int preferredHeight() const;
    /** Whether the More row reads as open. */
    void setMoreOpen (bool open);
    bool isMoreOpen() const noexcept { return moreOpen; }
    /** Shows the desk's own target, snapped to the grids, on the own pills. */
    void updateOwnPills();
    /** The own loudness (`loudness`) or ceiling choices, the current one ticked; choosing one sets
        the desk's own target. */
    juce::PopupMenu ownList (bool loudness) const;
    /** The index of the row under the point that is not a heading; −1 for none. */
    int rowAt (juce::Point<int> point) const;

    const std::vector<Row>& rows() const noexcept { return layout; }
    /** The own target's pills; null in a list without the own group. */
    dorvel::Pill* ownLoudnessPill() const noexcept { return ownLufs.get(); }
    dorvel::Pill* ownCeilingPill() const noexcept { return ownDbtp.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void mastersChanged() override;
    void masterChanged (std::int32_t number) override;
    void lookChanged() override;

private:
    void paintHeader (juce::Graphics& g, const Row& row, bool first) const;
    void paintWarm (juce::Graphics& g, const Row& row) const;
    void paintTarget (juce::Graphics& g, const Row& row, bool hover) const;
    void paintMore (juce::Graphics& g, const Row& row, bool hover) const;
    void placeOwnPills (juce::Rectangle<int> row, int width);
    void showOwnList (dorvel::Pill& pill, bool loudness);

    Desk& desk;
    const std::vector<TargetGroup>& groups;
    bool showMore;
    bool moreOpen = false;
    std::vector<Row> layout;
    RowPicker picker { [this] (juce::Point<int> point) { return rowAt (point); } };
    juce::LookAndFeel* menuLook;
    std::unique_ptr<dorvel::Pill> ownLufs;
    std::unique_ptr<dorvel::Pill> ownDbtp;
    int ownLufsWidth = 0;
    int ownDbtpWidth = 0;
};
} // namespace tamblet::brimvale
