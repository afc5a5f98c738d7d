#pragma once

#include "appkit/BrandMark.h"
#include "appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::appkit::chrome
{
/** Adds to `path` the lower edge of a brand plate from x to x + w: from the row's depth `top`
    down to `bottom` (with `roundLeft` in a 30 px curve 12 px after x, else straight down at x),
    along the bottom, and back up to `top` in a 30 px curve that ends 12 px before the right end. */
void plateEdge (juce::Path& path, float x, float w, float top, float bottom, bool roundLeft);

/** The brand plate: the header's background, hanging below the row under the brand mark it
    holds, rising into the row at its right end (and, with `roundLeft`, at its left). */
class BrandBlister final : public juce::Component, private juce::ComponentListener
{
public:
    /** A plate whose curves rise to `depth`, the header row's height. */
    BrandBlister (float depth, bool roundLeft, const ChromeTheme& theme);
    ~BrandBlister() override;

    /** Holds `mark` (not owned): its logo starts 5 px in (47 with a rounded left end), and it
        takes the plate's whole area. The mark held before is removed. */
    void setContent (BrandMark* mark);

    /** The mark held, or null. */
    BrandMark* content() const noexcept { return mark; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void componentBeingDeleted (juce::Component& component) override;

    float depth;
    bool roundLeft;
    ChromeTheme theme;
    BrandMark* mark = nullptr;
};
} // namespace vantrel::appkit::chrome
