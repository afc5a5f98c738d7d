#pragma once

#include "dorvel/app/TrackModel.h"
#include "dorvel/widgets/GlyphButton.h"
#include "dorvel/widgets/KeptWords.h"
#include "dorvel/widgets/ListenSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamblet::dorvel
{
/** The header strip of the desktop window: the transport buttons (to the start, back 5 s, stop,
    play or pause, forward 5 s), the play position over the track's length, the listen switch,
    and the open file's line (open button, name with an optional chooser caret, format). It only
    shows and reports: every button calls a callback its owner sets, and the switch writes the
    listen mode into the track model. The transport and the switch are enabled only while a final
    report is held. Message thread only. */
class TransportBar : public juce::Component, private TrackModel::Listener
{
public:
    /** The buttons' callbacks; an empty one is skipped. */
    std::function<void()> onToStart, onBack, onStop, onPlay, onForward, onOpen;
    /** When set, the file's name and a caret form a chooser; a click on them calls it with their
        area in screen coordinates. */
    std::function<void (juce::Rectangle<int>)> onChoose;
    /** Called when the width the bar wants (`headerWidth`) may have changed. */
    std::function<void()> onLayoutChange;

    /** A bar over `model`, which must outlive it; registers with the model. */
    explicit TransportBar (TrackModel& model);
    ~TransportBar() override;

    /** Shows the pause button and its tooltip while playing, the play button otherwise. */
    void showPlaying (bool isPlaying);

    /** Shows or hides the file line and its open button, and tells `onLayoutChange`. */
    void showFileLine (bool shown);

    /** Shows or hides the listen switch and lays the bar out again. */
    void showListenSwitch (bool shown);

    /** The width the bar wants for what it shows, at most 820. */
    int headerWidth() const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    /** Where the file's name goes in the file line as it is now. */
    struct NameLayout
    {
        /** The width the name is drawn in; below 0 when the format leaves no room. */
        float text = 0.0f;
        /** The name with the caret (the chooser, when there is one), to whole pixels. */
        juce::Rectangle<int> area;
    };

    NameLayout nameLayout() const;
    void showEnabled();
    void applyPlayTip();

    void reportChanged() override;
    void positionChanged() override;
    void sourceChanged() override;

    TrackModel& model;
    GlyphButton toStartButton { 0, "toStart" };
    GlyphButton backButton { 1, "back" };
    GlyphButton stopButton { 2, "stop" };
    GlyphButton playButton { 3, "play" };
    GlyphButton forwardButton { 5, "forward" };
    ListenSwitch listenSwitch;
    GlyphButton openButton { 6, "open" };
    juce::Rectangle<int> timeBox, fileLine;
    bool showsFileLine = true;
    bool showsListenSwitch = true;
    bool playing = false;
    i18n::KeptWords kept;
};
} // namespace tamblet::dorvel
