#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/screens/desk/ReadoutItem.h"
#include "dorvel/app/TrackModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tamblet::brimvale
{
/** A strip under the block stack that follows the blocks' time range: its info column at the
    left, the traces under the blocks' plots, the play cursor and, when the lane has no master to
    show, a line saying why. The wheel and a pinch zoom and pan the view as over the blocks.
    `GainLane` and `DeltaView` say what the traces and figures are. Message thread only. */
class UnderLane : public juce::Component,
                  public juce::TooltipClient,
                  public Desk::Listener,
                  public dorvel::TrackModel::Listener
{
public:
    /** A lane of kind 0 (gain reduction) or 1 (delta); the references are not owned and outlive
        the lane. */
    UnderLane (int kind, Desk& desk, dorvel::TrackModel& track);
    ~UnderLane() override;

    UnderLane (const UnderLane&) = delete;
    UnderLane& operator= (const UnderLane&) = delete;

    /** 0 the gain lane, 1 the delta lane. */
    const int kind;

    /** The width the lane lines up with: the block stack's content width, so that the traces lie
        under the blocks' plots whether or not the stack's scroll bar shows. When empty the lane's
        own width is used. */
    std::function<int()> contentWidth;

    /** Where the traces are drawn: under the blocks' plot areas, 6 px short of the bottom. */
    juce::Rectangle<float> traceArea() const;
    /** The info column: the left 116 px, 6 px short of the bottom, like a block's column. */
    juce::Rectangle<float> infoArea() const;

    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scale) override;

    void mastersChanged() override { repaint(); }
    void masterChanged (std::int32_t) override { repaint(); }
    void activeChanged() override { repaint(); }
    void lookChanged() override { repaint(); }
    void viewMoved() override { repaint(); }
    void reportChanged() override { repaint(); }
    void positionChanged() override { repaint(); }

protected:
    /** Draws the master's traces into the trace area. */
    virtual void drawTraces (juce::Graphics& g, juce::Rectangle<float> area, const Desk::Master& master,
                             const LoudnessReport& report) = 0;
    /** The figures of the info column. */
    virtual std::vector<ReadoutItem> readouts (const Desk::Master& master, const LoudnessReport& report) = 0;

    Desk& desk;
    dorvel::TrackModel& track;

private:
    /** The master the lane shows; null without a track report or when the lane has none. */
    const Desk::Master* shownMaster() const;
    void paintCursor (juce::Graphics& g, juce::Rectangle<float> area, const LoudnessReport& report);
};

/** Why a lane shows no master: "#n is not made yet" while master n is active, else that the
    original plays. */
juce::String laneMessage (const Desk& desk);
} // namespace tamblet::brimvale
