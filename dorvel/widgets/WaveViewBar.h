#pragma once

#include "dorvel/app/TrackModel.h"
#include "dorvel/widgets/KeptWords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace tamblet::dorvel
{
/** Three small chips that show how the waveform is drawn (method, scale, colouring) and open a
    popup menu to change it. The choice lives in the track model's wave view; the bar reads it
    there and writes a changed copy back. Message thread only. */
class WaveViewBar : public juce::Component, private TrackModel::Listener
{
public:
    /** One chip: its label, a caret, and a popup menu that a click opens. */
    class Chip : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        /** A chip showing `label` whose menu `fillMenu` fills, shown in `popupLook` (may be null). */
        Chip (std::function<juce::String()> label, std::function<void (juce::PopupMenu&)> fillMenu, juce::LookAndFeel* popupLook);

        /** The chip's current label. */
        juce::String label() const;

        /** The chip's menu as a click shows it. */
        juce::PopupMenu menu() const;

        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        std::function<juce::String()> labelText;
        std::function<void (juce::PopupMenu&)> fillMenu;
        juce::LookAndFeel* popupLook;
        bool hovered = false;
    };

    /** A bar over `model`, which must outlive it, whose menus show in `menuLook` (may be null, and
        must outlive the bar when not); registers with the model. */
    WaveViewBar (TrackModel& model, juce::LookAndFeel* menuLook);
    ~WaveViewBar() override;

    /** The width that fits the three chips and the gaps after them. */
    int preferredWidth() const;

    void resized() override;

private:
    void waveViewChanged() override;
    /** Lays the chips out again, repaints, and has the parent lay itself out for the new width. */
    void relayout();

    TrackModel& model;
    juce::LookAndFeel* menuLook;
    /** In order method, scale, colour; also the bar's children in that order. */
    std::array<std::unique_ptr<Chip>, 3> chips;
    i18n::KeptWords kept;
};
} // namespace tamblet::dorvel
