#pragma once

#include "dorvel/app/TrackModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::dorvel
{
/** The transport's two pills that choose how the track is heard: "Original" (listen mode 0) or
    as the chosen streaming service plays it (mode 1). A click writes the mode into the track
    model; the switch repaints when the model's service or mode changes. Message thread only. */
class ListenSwitch : public juce::Component, public juce::SettableTooltipClient, private TrackModel::Listener
{
public:
    /** A switch over `model`, which must outlive it; registers with the model. */
    explicit ListenSwitch (TrackModel& model);
    ~ListenSwitch() override;

    /** The words of "listenTip" in the current language, looked up each time. */
    juce::String getTooltip() override;

    /** The second pill's text: "as {0}" with the chosen service's name, or "as a service" when
        the model has none. */
    juce::String serviceLabel() const;

    /** The first pill's width: its text in the 12.5 px font and 16 px of padding. */
    static float originalPillWidth();

    /** The width that fits the first pill, the separator and the second pill with the longest
        label any of the model's services gives it. */
    int preferredWidth() const;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void serviceChanged() override;
    void listenChanged() override;

    TrackModel& model;
};
} // namespace tamblet::dorvel
