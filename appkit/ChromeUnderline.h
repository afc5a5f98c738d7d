#pragma once

#include "appkit/BrandBlister.h"
#include "appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::appkit::chrome
{
/** The hairline under the header: along the row's lower edge, down and around the brand plate's
    lower edge, and on to the right end. It lies over the whole header and takes no clicks. */
class ChromeUnderline final : public juce::Component, private juce::ComponentListener
{
public:
    /** A line that follows `plate` (not owned), with the row `depth` px high. */
    ChromeUnderline (BrandBlister* plate, float depth, bool roundLeft, const ChromeTheme& theme);
    ~ChromeUnderline() override;

    void paint (juce::Graphics& g) override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;

    BrandBlister* plate;
    float depth;
    bool roundLeft;
    ChromeTheme theme;
};
} // namespace vantrel::appkit::chrome
