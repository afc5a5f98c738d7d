#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tamblet::dorvel
{
/** The tooltip window of a component, held only while the pointer moves over it. JUCE's tooltip
    window polls the pointer about eighteen times a second for as long as it exists, itself and
    through the desktop's watch on the mouse, so a program that kept one would never sleep. The
    keeper hears the pointer's moves over the component and its children as events, which cost
    nothing at rest, makes the window at the first and lets it go once the pointer has rested
    `restMs`; a tip shown by then goes with it. Message thread only. */
class TipKeeper : public juce::MouseListener, private juce::Timer
{
public:
    /** How long the pointer rests before the window goes, ms, unless a keeper is given another. */
    static constexpr int restingMs = 10000;

    /** Keeps the tooltip window of `over` (its tips appear after `delayMs`), drawn with `look`;
        both must outlive the keeper. */
    TipKeeper (juce::Component& over, juce::LookAndFeel& look, int delayMs, int restMs = restingMs);
    ~TipKeeper() override;

    TipKeeper (const TipKeeper&) = delete;
    TipKeeper& operator= (const TipKeeper&) = delete;

    /** Whether the tooltip window is there. */
    bool holds() const noexcept { return window != nullptr; }

    void mouseEnter (const juce::MouseEvent&) override { wake(); }
    void mouseMove (const juce::MouseEvent&) override { wake(); }
    void mouseDrag (const juce::MouseEvent&) override { wake(); }

private:
    void wake();
    void timerCallback() override;
    void letGo();

    juce::Component& component;
    juce::LookAndFeel& look;
    int delay;
    int rest;
    std::unique_ptr<juce::TooltipWindow> window;
};
} // namespace tamblet::dorvel
