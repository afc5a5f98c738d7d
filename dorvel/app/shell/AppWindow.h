#pragma once

#include "dorvel/app/shell/AppController.h"
#include "dorvel/app/shell/AppFace.h"
#include "dorvel/audio/Player.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::dorvel
{
/** The program's one window: the system's own title bar and buttons, and the application
    controller as its content, which it owns. */
class AppWindow final : public juce::DocumentWindow
{
public:
    /** Builds the controller for the face (its player's devices from `deviceTypes` when set),
        sizes the window to it within the face's limits, centres it and shows it. */
    AppWindow (const juce::String& name, AppFace face, Player::DeviceTypes deviceTypes = {});

    /** Asks the application to quit. */
    void closeButtonPressed() override;
    /** Hands the focus on to the controller, whose key mappings and keys would miss the window. */
    void focusGained (FocusChangeType cause) override;

    AppController& controller() noexcept;
};
} // namespace tamblet::dorvel
