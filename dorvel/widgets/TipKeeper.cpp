/*
 * Each pointer event leads to `wake`, which makes the window if there is none and restarts the
 * countdown; the timer and the destructor both end in `letGo`.
 */
#include "dorvel/widgets/TipKeeper.h"

namespace tamblet::dorvel
{
TipKeeper::TipKeeper (juce::Component& over, juce::LookAndFeel& tipLook, int delayMs, int restMs)
    : component (over), look (tipLook), delay (delayMs), rest (restMs)
{
    component.addMouseListener (this, true);
}

TipKeeper::~TipKeeper()
{
    component.removeMouseListener (this);
    letGo();
}

void TipKeeper::wake()
{
    if (window == nullptr)
    {
        window = std::make_unique<juce::TooltipWindow> (&component, delay);
        window->setLookAndFeel (&look);
    }
    startTimer (rest);
}

void TipKeeper::timerCallback()
{
    letGo();
}

void TipKeeper::letGo()
{
    stopTimer();
    if (window == nullptr)
        return;
    // The window drops its reference to `look` before it is destroyed.
    window->setLookAndFeel (nullptr);
    window.reset();
}
} // namespace tamblet::dorvel
