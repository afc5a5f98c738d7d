#include "dorvel/widgets/Popups.h"

#include <gtest/gtest.h>

#include <optional>

namespace juce
{
// JUCE's own step of its message loop on Linux: the tests run the messages a menu posts without
// a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void runPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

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
    tamblet::popups::show (twoItems(), {}, {});
    runPendingMessages();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runPendingMessages();
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

// A dismissed menu reports 0 to its callback.
TEST (Popups, ADismissedMenuReportsZero)
{
    std::optional<int> chosen;
    tamblet::popups::show (twoItems(), {}, [&chosen] (int id) { chosen = id; });
    runPendingMessages();
    EXPECT_FALSE (chosen.has_value());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runPendingMessages();
    ASSERT_TRUE (chosen.has_value());
    EXPECT_EQ (*chosen, 0);
}

TEST (Popups, InParentLeavesTheOptionsAsTheyAre)
{
    const auto options = juce::PopupMenu::Options().withMinimumWidth (123).withMaximumNumColumns (2);
    const auto same = tamblet::popups::inParent (options);
    EXPECT_EQ (same.getMinimumWidth(), 123);
    EXPECT_EQ (same.getMaximumNumColumns(), 2);
    EXPECT_EQ (same.getParentComponent(), nullptr);
}
