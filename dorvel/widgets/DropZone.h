#pragma once

#include "dorvel/app/TrackModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamblet::dorvel
{
/** What fills the desk before a file is open: a dashed frame that invites the user to drop an
    audio file or click to choose one, and that names the file being measured. It watches the
    track model and leaves the choosing to its owner. Message thread only. */
class DropZone : public juce::Component, private TrackModel::Listener
{
public:
    /** Called on a click, except while a file is being measured; empty: ignored. */
    std::function<void()> onClick;

    /** A zone showing `model`, which must outlive it; registers with the model. */
    explicit DropZone (TrackModel& model);
    ~DropZone() override;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void sourceChanged() override;

    TrackModel& model;
    /** The mouse is over the zone. */
    bool hovered = false;
};
} // namespace tamblet::dorvel
