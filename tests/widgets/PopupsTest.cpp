#include "dorvel/widgets/Popups.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using messagepump::runPendingMessages;

// Most menus here open inside a parent component, where the test can count them.
struct Host
{
    Host()
    {
        parent.setBounds (0, 0, 400, 300);
        parent.setVisible (true);
    }
    juce::PopupMenu::Options options() { return juce::PopupMenu::Options().withParentComponent (&parent); }
    juce::Component parent;
};

juce::PopupMenu twoItems()
{
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    return menu;
}
} // namespace

// A menu shown with an empty callback shows and closes without anyone being told.
TEST (Popups, AnEmptyCallbackShowsTheMenuAndIgnoresTheResult)
{
    Host host;
    tamblet::popups::show (twoItems(), host.options(), {});
    runPendingMessages();
    EXPECT_EQ (host.parent.getNumChildComponents(), 1);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runPendingMessages();
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

// A dismissed menu reports 0 to its callback.
TEST (Popups, ADismissedMenuReportsZero)
{
    Host host;
    std::optional<int> chosen;
    tamblet::popups::show (twoItems(), host.options(), [&chosen] (int id) { chosen = id; });
    runPendingMessages();
    EXPECT_FALSE (chosen.has_value());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runPendingMessages();
    ASSERT_TRUE (chosen.has_value());
    EXPECT_EQ (*chosen, 0);
}

// A menu without a parent opens in a window of its own on the desktop, as it does in the program.
TEST (Popups, AMenuOpensInAWindowOfItsOwn)
{
    std::optional<int> chosen;
    const int windows = juce::Desktop::getInstance().getNumComponents();
    tamblet::popups::show (twoItems(), juce::PopupMenu::Options(), [&chosen] (int id) { chosen = id; });
    runPendingMessages();
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows + 1);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runPendingMessages();
    EXPECT_EQ (chosen, 0);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows);
}

TEST (Popups, InParentLeavesTheOptionsAsTheyAre)
{
    const auto options = juce::PopupMenu::Options().withMinimumWidth (123).withMaximumNumColumns (2);
    const auto same = tamblet::popups::inParent (options);
    EXPECT_EQ (same.getMinimumWidth(), 123);
    EXPECT_EQ (same.getMaximumNumColumns(), 2);
    EXPECT_EQ (same.getParentComponent(), nullptr);
}
