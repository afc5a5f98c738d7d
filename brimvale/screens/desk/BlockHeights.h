#pragma once

#include "brimvale/desk/Desk.h"
#include "dorvel/widgets/KeptWords.h"
#include "dorvel/widgets/Pill.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::brimvale
{
/** Two glyph pills beside the block stack: one fits the blocks to the stack's height, the other
    gives every block the standard height. Each is lit while the desk's heights are its own; a
    height dragged to anything else lights neither. Message thread only. */
class BlockHeights final : public juce::Component, public Desk::Listener
{
public:
    /** The standard height, px, that the even pill sets and recognises. */
    static constexpr int evenHeight = 250;

    explicit BlockHeights (Desk& desk);
    ~BlockHeights() override;

    BlockHeights (const BlockHeights&) = delete;
    BlockHeights& operator= (const BlockHeights&) = delete;

    dorvel::Pill& fitPill() noexcept { return fit; }
    dorvel::Pill& evenPill() noexcept { return even; }
    /** Whether each pill is lit now. */
    bool fitLit() const noexcept { return fitOn; }
    bool evenLit() const noexcept { return evenOn; }

    void resized() override;
    void lookChanged() override;

private:
    void light();

    Desk& desk;
    dorvel::Pill fit;
    dorvel::Pill even;
    bool fitOn = false;
    bool evenOn = false;
    // After the pills, whose tooltips it keeps.
    i18n::KeptWords words;
};
} // namespace tamblet::brimvale
