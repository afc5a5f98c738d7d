#include "dorvel/widgets/TipKeeper.h"
#include "dorvel/widgets/TipLook.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tamblet::dorvel;

namespace
{
/** A window with a child that has a tip, fed the pointer's moves through its window. */
struct TippedWindow
{
    juce::Component window;
    struct Tipped : juce::Component, juce::SettableTooltipClient
    {
    } child;
    TipLook look;

    TippedWindow()
    {
        child.setTooltip ("Play from the start");
        child.setBounds (20, 20, 100, 40);
        window.addAndMakeVisible (child);
        window.setBounds (40, 40, 300, 200);
        window.setVisible (true);
        window.addToDesktop (0);
    }

    ~TippedWindow() { window.removeFromDesktop(); }

    void moveTo (juce::Point<float> at)
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (window.localPointToGlobal (at));
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
};

/** Whether any tooltip window lives on the desktop or in `parent`: each one polls the pointer. */
bool anyTooltipWindow (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
            return true;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)) != nullptr)
            return true;
    return false;
}
} // namespace

// No tooltip window, and so none of its polling, before the pointer moves over the window or
// after it has rested; a move over a child brings the window back, and with it the tips.
TEST (TipKeeper, HoldsTheTooltipWindowOnlyWhileThePointerMoves)
{
    TippedWindow w;
    TipKeeper keeper (w.window, w.look, 10, 40);
    EXPECT_FALSE (keeper.holds());
    EXPECT_FALSE (anyTooltipWindow (w.window));

    w.moveTo ({ 60.0f, 40.0f });
    messagepump::runPendingMessages();
    EXPECT_TRUE (keeper.holds()) << "a move over the child makes the window";
    const juce::TooltipWindow* made = nullptr;
    for (auto* child : w.window.getChildren())
        if (auto* tooltip = dynamic_cast<juce::TooltipWindow*> (child))
            made = tooltip;
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (&made->getLookAndFeel(), &w.look);

    for (int i = 0; i < 200 && keeper.holds(); ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        messagepump::runPendingMessages();
    }
    EXPECT_FALSE (keeper.holds()) << "the window goes once the pointer rests";
    EXPECT_FALSE (anyTooltipWindow (w.window));

    w.moveTo ({ 200.0f, 150.0f });
    messagepump::runPendingMessages();
    EXPECT_TRUE (keeper.holds()) << "a move over the window itself brings it back";
}
