#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/shared/FileFacts.h"
#include "dorvel/app/TrackModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace tamblet::brimvale
{
/** The strip over the blocks that shows the time axis of the visible part of the track, lined up
    with the blocks' plot areas: ticks with their times, the play position as a triangle, the cue
    as a flag while a block switch jumps to the cue, the source's short format and length at its
    left end, and the play position over the track's length. A click or drag seeks; dragging the
    flag moves the cue, snapped to the loudest peaks; the wheel and a pinch zoom and pan. Empty and
    deaf to the mouse while the track model holds no report. */
class TimeRuler final : public juce::Component,
                        public juce::TooltipClient,
                        public Desk::Listener,
                        public dorvel::TrackModel::Listener
{
public:
    /** Joins both listener lists and reads the source's format of a report already held; the desk
        and the track model must outlive the ruler. */
    TimeRuler (Desk& desk, dorvel::TrackModel& track);
    ~TimeRuler() override;

    /** Given the seconds a click or drag points at; empty: they go nowhere. */
    std::function<void (double seconds)> onSeek;
    /** The width of the blocks, so that the axis lines up with their plot areas; the ruler's own
        width while empty. */
    std::function<int()> contentWidth;

    /** The area of the time axis: the blocks' plot area over the content width, the ruler's
        height high. */
    juce::Rectangle<float> plotArea() const;

    /** The seconds between ticks for the visible span over the axis: the first of 1 ms .. 0.5 s,
        then of 1 s .. 1 h, whose ticks lie at least 70 px apart. */
    double tickStep() const;

    /** The tick times over the visible range, multiples of the step from its start to its end. */
    std::vector<double> ticks() const;

    /** The labels of `ticks`: whole seconds for steps of 1 s and more, else one to three
        decimals. */
    std::vector<juce::String> tickLabels() const;

    /** "44.1/24 2ch", "48/32f 2ch", "96 1ch"; empty without a rate or channels. */
    juce::String sourceFormatShort() const;

    /** The readout: the play position over the track's length ("1:05 / 3:00", "1:05.3 / 3:00"
        when zoomed in). */
    juce::String readoutText() const;

    /** The cue's x over the axis. */
    float cueX() const;

    /** The cue's flag with the top of its line, as far down as the tick labels reach; empty
        while block switches do not jump to the cue or the cue lies off the axis. */
    juce::Rectangle<float> cueFlagBox() const;

    /** The cue's whole line: down to the base line where the readout lies under it, else to
        the ruler's bottom; empty when the flag is. */
    juce::Rectangle<float> cueLineBox() const;

    /** Where the readout's digits lie, left under the axis. */
    juce::Rectangle<float> readoutBox() const;

    /** Where each label of `tickLabels` is drawn, as wide as its text: centred on its tick and
        kept inside the ruler; a label the cue's flag would cover sits right of the flag, else left
        of it, and is left out (empty) when it meets another text on both sides. */
    std::vector<juce::Rectangle<float>> tickLabelBoxes() const;

    /** The time of the loudest peak within 1.5 % of the visible span of `seconds`, among those
        above 45 % of the loudest; `seconds` when none is that close or without a report. */
    double snapToPeak (double seconds);

    /** The tooltip at a point: the source's format and length over their texts, else empty. */
    juce::String tooltipAt (juce::Point<float> where) const;

    /** What the source file is: probed once per path, else the report's rate and channels. */
    const files::Facts& fileFormat() const noexcept { return format; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
    juce::String getTooltip() override;

    void lookChanged() override;
    void viewMoved() override;
    void reportChanged() override;
    void positionChanged() override;

private:
    /** A text at the ruler's left end: its box, empty when it has no text or no room. */
    struct TextItem
    {
        juce::String text;
        juce::Rectangle<float> box;
    };

    double trackSeconds() const;
    TextItem formatItem() const;
    TextItem lengthItem() const;
    TextItem textItem (const juce::String& text, float top, float height) const;
    float xOf (double seconds) const;
    double timeAt (float x) const;
    bool onAxis (float x) const;

    Desk& desk;
    dorvel::TrackModel& track;
    /** The peaks the cue snaps to; found on the first snap after a report change. */
    std::vector<double> peakTimes;
    bool dragCue = false;
    files::Facts format;
    /** The path whose file `format` describes. */
    std::string sourcePath;
};
} // namespace tamblet::brimvale
