/*
 * Draws the header's background plate and keeps one brand mark filling it. The plate's outline is
 * built from plateEdge for the lower side and straight lines for the rest. The mark belongs to
 * someone else, so the plate listens for its deletion and forgets it in time; setContent and the
 * destructor keep that registration in step with the pointer.
 */
#include "appkit/BrandBlister.h"

namespace vantrel::appkit::chrome
{
namespace
{
constexpr int curveSteps = 30;
constexpr float curveWidth = 30.0f;
constexpr float curveInset = 12.0f;

/** The smooth step t²(3 − 2t): flat at both ends of a curve. */
float smoothStep (float t) { return t * t * (3.0f - 2.0f * t); }
} // namespace

// Continues a path whose current point should be at the left end on `top`. The points run left to
// right only while w is at least 42, or 84 with roundLeft (12 + 30 on each side); below that the
// curves cross.
void plateEdge (juce::Path& path, float x, float w, float top, float bottom, bool roundLeft)
{
    if (roundLeft)
    {
        path.lineTo (x + curveInset, top);
        for (int i = 1; i <= curveSteps; ++i)
        {
            const float t = static_cast<float> (i) / curveSteps;
            path.lineTo (x + curveInset + curveWidth * t, top + smoothStep (t) * (bottom - top));
        }
    }
    else
    {
        path.lineTo (x, bottom);
    }
    const float rise = x + w - curveInset - curveWidth;
    path.lineTo (rise, bottom);
    for (int i = 1; i <= curveSteps; ++i)
    {
        const float t = static_cast<float> (i) / curveSteps;
        // The same step run backwards: t = 0 is still at the bottom and t = 1 reaches the top, 12
        // px before the right end.
        path.lineTo (rise + curveWidth * t, top + smoothStep (1.0f - t) * (bottom - top));
    }
    path.lineTo (x + w, top);
}

BrandBlister::BrandBlister (float plateDepth, bool roundedLeft, const ChromeTheme& chromeTheme)
    : depth (plateDepth), roundLeft (roundedLeft), theme (chromeTheme)
{
}

BrandBlister::~BrandBlister()
{
    // The mark may outlive the plate and must not go on notifying a destroyed listener.
    if (mark != nullptr)
        mark->removeComponentListener (this);
}

void BrandBlister::setContent (BrandMark* newMark)
{
    if (newMark == mark)
        return;
    if (mark != nullptr)
    {
        mark->removeComponentListener (this);
        removeChildComponent (mark);
    }
    mark = newMark;
    if (mark == nullptr)
        return;
    // 47 is the curve's 12 + 30 px plus the same 5 px gap a straight left end gets.
    mark->setLogoInset (roundLeft ? 47 : 5);
    addAndMakeVisible (mark);
    mark->addComponentListener (this);
    mark->setBounds (getLocalBounds());
}

void BrandBlister::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    juce::Path plate;
    plate.startNewSubPath (0.0f, depth);
    // The edge leaves the path at (w, depth); the lines after it close the shape over the header
    // row itself, so the row is filled along with the part that hangs below.
    plateEdge (plate, 0.0f, w, depth, h - 1.0f, roundLeft);
    plate.lineTo (w, 0.0f);
    plate.lineTo (0.0f, 0.0f);
    plate.closeSubPath();
    g.setColour (theme.background);
    g.fillPath (plate);
}

void BrandBlister::resized()
{
    if (mark != nullptr)
        mark->setBounds (getLocalBounds());
}

// Called from the mark's Component destructor, when its BrandMark part is already gone, so the
// pointer is only compared and cleared.
void BrandBlister::componentBeingDeleted (juce::Component& component)
{
    if (&component == mark)
        mark = nullptr;
}
} // namespace vantrel::appkit::chrome
