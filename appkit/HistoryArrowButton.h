#pragma once

#include "appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::appkit::chrome::detail
{
/** The compare cell's back or forward arrow: a curved arrow turning clockwise, mirrored for back. */
class HistoryArrowButton final : public juce::TextButton
{
public:
    /** The forward arrow when `forward`, else the back arrow. */
    HistoryArrowButton (bool forward, const ChromeTheme& theme);

    bool isForward() const noexcept { return forward; }

protected:
    void paintButton (juce::Graphics& g, bool hovered, bool down) override;

private:
    ChromeTheme theme;
    bool forward;
};
} // namespace vantrel::appkit::chrome::detail
