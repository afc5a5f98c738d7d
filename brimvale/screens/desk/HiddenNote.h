#pragma once

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/Pill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamblet::brimvale
{
/** The note the block stack shows when every block is hidden: "All blocks are hidden" over a
    "Show" pill that brings the original back. Its words follow the current language. Message
    thread only. */
class HiddenNote final : public juce::Component, public i18n::Phrasebook::Listener
{
public:
    HiddenNote();
    ~HiddenNote() override;

    HiddenNote (const HiddenNote&) = delete;
    HiddenNote& operator= (const HiddenNote&) = delete;

    /** Called when the pill is clicked. */
    std::function<void()> onShow;

    /** The "Show" pill. */
    dorvel::Pill& showPill() noexcept { return pill; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void languageChanged() override;

private:
    dorvel::Pill pill;
};
} // namespace tamblet::brimvale
