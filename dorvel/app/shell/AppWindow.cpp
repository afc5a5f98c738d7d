#include "dorvel/app/shell/AppWindow.h"

#include "dorvel/view/Theme.h"

namespace tamblet::dorvel
{
namespace
{
constexpr int largestSide = 10000;
}

AppWindow::AppWindow (const juce::String& name, AppFace face, Player::DeviceTypes deviceTypes)
    : juce::DocumentWindow (name, backgroundColour, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    const int minWidth = face.minWidth;
    const int minHeight = face.minHeight;
    const bool keepAspect = face.keepAspect;

    auto* content = new AppController (std::move (face), std::move (deviceTypes));
    // The bar's own height: a face's height can be out of range (the controller then clamps its
    // own), and the least height must still be the face's least height and the bar.
    const int menuHeight = content->menuBar() != nullptr ? AppController::menuBarHeight : 0;
    setContentOwned (content, true);

    setResizable (true, false);
    setResizeLimits (minWidth, minHeight + menuHeight, largestSide, largestSide);
    if (keepAspect && content->getHeight() > 0)
        getConstrainer()->setFixedAspectRatio (static_cast<double> (content->getWidth()) / content->getHeight());

    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    content->grabKeyboardFocus();
    content->windowShown();
}

void AppWindow::closeButtonPressed()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void AppWindow::focusGained (FocusChangeType)
{
    // The window takes the focus when it is shown, after the controller asked for it: without
    // this, the menus' shortcuts and the keys do nothing until something inside is clicked.
    if (auto* content = getContentComponent())
        content->grabKeyboardFocus();
}

AppController& AppWindow::controller() noexcept
{
    return *static_cast<AppController*> (getContentComponent());
}
} // namespace tamblet::dorvel
