#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tamblet::brimvale
{
/** The toolbar's modes-and-GO control: the loudness modes GO makes (the modes part, outlined in
    their colours) and the GO button, which becomes a stop button over a progress bar while
    masters are made. When GO newly has modes to make it pulses for at most 10 s, unless the
    mouse is over it; a hover ends the pulse until the next increase. It only reports clicks, and
    none while disabled. Message thread only. */
class MasterPill final : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    /** What GO stands for. */
    enum State
    {
        allMade = 0,   ///< every ticked mode is made
        toMake = 1,    ///< GO has modes to make
        making = 2     ///< masters are being made
    };

    /** The click areas: the modes part and, at the right, the GO (or stop) part. */
    enum Part
    {
        noPart = 0,
        modesPart = 1,
        goPart = 2
    };

    /** The pulse's length and period, seconds. */
    static constexpr double pulseSeconds = 10.0;
    static constexpr double pulsePeriod = 2.5;

    MasterPill() = default;
    ~MasterPill() override;

    std::function<void()> onModes;
    std::function<void()> onGo;
    std::function<void()> onStop;

    /** Milliseconds on a steady clock, for the pulse: the high-resolution counter unless a test
        sets another. */
    std::function<double()> clock { [] { return juce::Time::getMillisecondCounterHiRes(); } };

    /** Each repaints only when the value changed; the progress is kept within 0..1. */
    void setText (const juce::String& newText);
    void setDots (const std::vector<juce::Colour>& newDots);
    void setProgress (double fraction);
    /** The state, with the number of modes GO would make (kept only in state 1). Reaching state 1,
        or a larger count in it, starts a new pulse unless the mouse is over the pill; any other
        state ends a pulse. */
    void setState (int newState, int newCount);

    const juce::String& text() const noexcept { return modesText; }
    const std::vector<juce::Colour>& dots() const noexcept { return dotColours; }
    int state() const noexcept { return goState; }
    int count() const noexcept { return goCount; }
    double progress() const noexcept { return made; }
    bool pulsing() const noexcept { return pulseOn; }
    /** Seconds into the running pulse. */
    double pulseTime() const noexcept { return pulseSecondsIn; }
    /** How far the GO part is lit toward white by the pulse now, 0..1. */
    double pulseLevel() const;
    int hoveredPart() const noexcept { return hovered; }
    /** Whether the pulse's timer runs. */
    bool ticking() const { return isTimerRunning(); }

    /** The width that fits the modes text (within 76..140 px) and the 64 px GO part. */
    int preferredWidth() const;
    /** Outside the bounds 0, the right 64 px (at most the width) 2, the rest 1. */
    int partAt (juce::Point<float> point) const;
    /** The tip of a part in the current state; empty outside the parts. */
    juce::String tipFor (int part) const;

    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    /** Advances the pulse by the clock's time since the last tick; stops it at 10 s, and the
        timer whenever the pill is not showing. */
    void timerCallback() override;

private:
    void startPulse();
    void endPulse();
    void hover (juce::Point<float> point);
    juce::Rectangle<float> goArea() const;
    void paintGoContent (juce::Graphics& g, juce::Rectangle<float> go, juce::Colour colour) const;

    juce::String modesText;
    std::vector<juce::Colour> dotColours;
    int goState = allMade;
    int goCount = 0;
    double made = 0.0;
    bool pulseOn = false;
    double pulseSecondsIn = 0.0;
    double lastTick = 0.0;
    int hovered = noPart;
};
} // namespace tamblet::brimvale
