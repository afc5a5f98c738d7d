#pragma once

#include "dorvel/app/TrackModel.h"
#include "dorvel/widgets/GlyphButton.h"
#include "dorvel/widgets/KeptWords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamblet::dorvel
{
/** The name the header shows for the open track: "Measuring {0}…" with the file's name while a
    file is opened and measured, else the file name (no folder) of the report's path, else
    empty. */
juce::String nameLine (const TrackModel& model);

/** The open track's format, "44.1 kHz  ·  stereo  ·  3:25": rate, channels in words and length.
    Empty without a report and while a file is being measured, so that the header never shows
    one file's format beside another's name. */
juce::String formatLine (const TrackModel& model);

/** The one-line header of the open file: an open button, the file's name (or the measuring text),
    a chooser caret when `onChoose` is set, and the file's format. It watches the track model and
    leaves every action to its owner. Message thread only. */
class FileLine : public juce::Component, private TrackModel::Listener
{
public:
    /** Called by the open button and by a click outside the chooser area; empty: ignored. */
    std::function<void()> onOpen;
    /** When set, the name and a caret form a chooser, and a click on them calls it with their
        area in screen coordinates. */
    std::function<void (juce::Rectangle<int>)> onChoose;

    /** A line showing `model`, which must outlive it; registers with the model. */
    explicit FileLine (TrackModel& model);
    ~FileLine() override;

    /** Shows or hides the format text. */
    void setShowsFormat (bool shown);

    /** The width that fits the name, the caret (with a chooser) and the format. */
    int preferredWidth() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    /** Where the line's texts go in its current width. */
    struct Areas
    {
        juce::Rectangle<float> name, caret, format;
        /** The name and the caret, to whole pixels: the area a click chooses in. */
        juce::Rectangle<int> chooser;
    };

    Areas areas() const;
    float formatWidth() const;

    void reportChanged() override;
    void sourceChanged() override;

    TrackModel& model;
    GlyphButton openButton;
    bool showsFormat = true;
    i18n::KeptWords kept;
};
} // namespace tamblet::dorvel
