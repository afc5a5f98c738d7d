#pragma once

#include "brimvale/desk/Desk.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tamblet::brimvale
{
/** The strip at the foot of the desk: the traces the blocks and lanes draw, each with its swatch,
    where a click on one hides or shows it everywhere; the program's version at the right end, with
    a dot while a newer version is known; and at the left, when there is room, a reminder of the
    keys. A narrow bar drops the keys first, then the short-term item, then the momentary one; the
    gain-reduction group, which shows only while such traces show anywhere, stays longest. */
class LegendBar final : public juce::Component,
                        public juce::TooltipClient,
                        public Desk::Listener
{
public:
    /** Registers with the desk, which must outlive the bar. */
    explicit LegendBar (Desk& desk);
    ~LegendBar() override;

    /** Called by a click on the version text. */
    std::function<void()> onVersion;

    /** Shows the version text and asks `newer` whether a newer version is known; the owner calls
        it again when the answer may have changed, as nothing here keeps asking. */
    void setVersion (const juce::String& text, std::function<bool()> newer);

    /** A trace item as last painted: its trace index (0..5) and its area. */
    struct Item
    {
        int type = 0;
        juce::Rectangle<float> area;
    };

    /** The items painted last, right to left; a click acts on what was drawn. */
    const std::vector<Item>& items() const noexcept { return drawn; }
    /** The version's area as last painted; empty without a version text. */
    juce::Rectangle<float> versionArea() const noexcept { return version; }
    /** The keys text was shown by the last paint. */
    bool keysShown() const noexcept { return keys; }
    /** A newer version was known at the last asking. */
    bool newerShown() const noexcept { return newerKnownLast; }
    /** The reminder of the keys, naming the active block: "active: #2 · 0–9 · …". */
    juce::String keysText() const;
    /** The tooltip at a point: the version's, over the version text; else empty. */
    juce::String tooltipAt (juce::Point<float> where) const;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    juce::String getTooltip() override;

    void mastersChanged() override;
    void masterChanged (std::int32_t number) override;
    void activeChanged() override;
    void lookChanged() override;

private:
    bool askNewer() const;

    Desk& desk;
    juce::String versionText;
    std::function<bool()> newerKnown;
    bool newerKnownLast = false;
    juce::Rectangle<float> version;
    std::vector<Item> drawn;
    /** What `Desk::hasLaneTraces` said at the last paint. */
    bool tracesAvailable = false;
    bool keys = true;
};
} // namespace tamblet::brimvale
