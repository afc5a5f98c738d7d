#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamblet::brimvale
{
/** The toolbar's zoom control: the part of the track in view as a time span between a zoom-out
    and a zoom-in button, with a whole-track button beside them. It only reports clicks; zooming
    out and the whole track answer only while zoomed in. Message thread only. */
class ZoomPill final : public juce::Component, public juce::TooltipClient
{
public:
    /** The click areas, numbered as `partRect` and `partAt` take them. */
    enum Part
    {
        noPart = 0,
        zoomOutPart = 1,
        spanPart = 2,
        zoomInPart = 3,
        wholeTrackPart = 4
    };

    ZoomPill() = default;

    std::function<void()> onZoomOut;
    std::function<void()> onZoomIn;
    std::function<void()> onWholeTrack;

    /** The span shown and the widest text of its kind, which the content's width follows;
        repaints when either changed. */
    void setSpan (const juce::String& spanText, const juce::String& sizingText);
    /** The widest span text at two decimals, which the preferred width follows. */
    void setWidest (const juce::String& twoDecimalSizing);
    /** Repaints when it changed. */
    void setZoomed (bool isZoomed);

    const juce::String& span() const noexcept { return spanText; }
    bool zoomed() const noexcept { return zoomedIn; }
    int hoveredPart() const noexcept { return hovered; }

    /** A width that fits the widest span at two decimals, so that zooming never changes it. */
    int preferredWidth() const;
    /** A part's area for the current bounds: the content (the wider of the texts and 90 px, at
        most the width) centred, the whole-track button at its right 2 px apart, and the span
        between the 24 px zoom buttons, which gives way first when the pill is narrow. */
    juce::Rectangle<float> partRect (int part) const;
    /** The part under the point: zoom out, zoom in and whole track before the span; 0 for none. */
    int partAt (juce::Point<float> point) const;

    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    float contentWidth (const juce::String& sizing) const;

    juce::String spanText;
    juce::String sizingText;
    juce::String twoDecimalSizingText;
    bool zoomedIn = false;
    int hovered = noPart;
};
} // namespace tamblet::brimvale
