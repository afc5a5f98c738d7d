/*
 * Keeps one or two target lists side by side and folds the second in and out. A click on the More
 * row arrives through onMore at toggleMore, which flips moreOpen. That flag decides both size and
 * layout, so it changes before onSizeChanged runs, letting the owner read the new preferredSize
 * there.
 */
#include "brimvale/screens/desk/TargetPicker.h"

#include "brimvale/shared/TargetGroups.h"

#include <algorithm>

namespace tamblet::brimvale
{
namespace
{
constexpr int listWidth = 340;
constexpr int openWidth = 688;
constexpr int listGap = 8;

int editionNumber (const Desk& desk)
{
    return desk.edition() == Edition::one ? 1 : 0;
}
} // namespace

TargetPicker::TargetPicker (Desk& desk, juce::LookAndFeel* menuLook)
    : canMore (desk.edition() == Edition::one),
      main (desk, targetGroups (editionNumber (desk)).main, canMore, menuLook),
      more (desk, targetGroups (editionNumber (desk)).more, false, menuLook)
{
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (main);
    addChildComponent (more);
    main.onMore = [this] { toggleMore(); };
}

void TargetPicker::close()
{
    setVisible (false);
    if (! moreOpen)
        return;
    moreOpen = false;
    main.setMoreOpen (false);
    more.setVisible (false);
    if (onSizeChanged)
        onSizeChanged();
}

juce::Rectangle<int> TargetPicker::preferredSize() const
{
    const int height = std::max (main.preferredHeight(), moreOpen ? more.preferredHeight() : 0);
    return { 0, 0, moreOpen ? openWidth : listWidth, height };
}

void TargetPicker::resized()
{
    const int mainWidth = std::min (getWidth(), listWidth);
    main.setBounds (getWidth() - mainWidth, 0, mainWidth, std::max (0, main.preferredHeight()));
    if (! moreOpen)
        return;
    // At 688 px both lists get 340, the second from x = 0; at 500 px the main list keeps 340 and
    // the second shrinks to 152.
    const int left = std::max (0, getWidth() - mainWidth - listGap);
    const int moreWidth = std::min (left, listWidth);
    more.setBounds (left - moreWidth, 0, moreWidth, std::max (0, more.preferredHeight()));
}

void TargetPicker::toggleMore()
{
    if (moreOpen)
    {
        // Folding the second list keeps the picker open.
        close();
        setVisible (true);
        return;
    }
    if (! canMore)
        return;
    moreOpen = true;
    main.setMoreOpen (true);
    more.setVisible (true);
    if (onSizeChanged)
        onSizeChanged();
    // JUCE calls resized only when the size changes, so the second list is placed here even if the
    // owner kept the old size.
    resized();
}
} // namespace tamblet::brimvale
