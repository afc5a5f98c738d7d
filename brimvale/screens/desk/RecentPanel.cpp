#include "brimvale/screens/desk/RecentPanel.h"

namespace tamblet::brimvale
{
ClickGuard::ClickGuard()
    : clock ([] { return static_cast<std::uint32_t> (juce::Time::getMillisecondCounter()); })
{
    setInterceptsMouseClicks (true, false);
}

void ClickGuard::armOver (juce::Component& target, juce::Component& parent)
{
    if (getParentComponent() != &parent)
        parent.addAndMakeVisible (this);
    else
        setVisible (true);
    setBounds (parent.getLocalArea (&target, target.getLocalBounds()).expanded (4));
    toFront (false);
    armedAt = clock();
    armed = true;
}

bool ClickGuard::catching() const
{
    // Unsigned difference: the counter wraps after about 49 days and the test still holds.
    return armed && clock() - armedAt < static_cast<std::uint32_t> (juce::MouseEvent::getDoubleClickTimeout());
}

bool ClickGuard::hitTest (int, int)
{
    return catching();
}

void ClickGuard::mouseDown (const juce::MouseEvent&)
{
    armed = false;
}
} // namespace tamblet::brimvale
