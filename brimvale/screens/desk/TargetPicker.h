#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/screens/desk/TargetList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamblet::brimvale
{
/** The popup in which the user picks what GO makes: the edition's main list of targets and, in
    Edition 1, the further groups in a second list that "More" opens to the left of the first,
    doubling the picker's width. The picker itself is transparent and takes no click. Message
    thread only. */
class TargetPicker final : public juce::Component
{
public:
    /** The lists of `desk`'s edition; `menuLook` draws the own target's menus (may be null). */
    TargetPicker (Desk& desk, juce::LookAndFeel* menuLook);

    TargetPicker (const TargetPicker&) = delete;
    TargetPicker& operator= (const TargetPicker&) = delete;

    /** Told when the picker wants another size (`preferredSize`). */
    std::function<void()> onSizeChanged;

    /** Hides the picker, folding the second list. */
    void close();
    /** At (0, 0): 688 px wide with the second list open, else 340; as high as the taller list. */
    juce::Rectangle<int> preferredSize() const;

    bool isMoreOpen() const noexcept { return moreOpen; }
    TargetList& mainList() noexcept { return main; }
    TargetList& moreList() noexcept { return more; }

    void resized() override;

private:
    void toggleMore();

    bool canMore;
    TargetList main;
    TargetList more;
    bool moreOpen = false;
};
} // namespace tamblet::brimvale
