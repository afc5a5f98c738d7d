#pragma once

#include "dorvel/app/shell/AppFace.h"
#include "dorvel/app/shell/AppWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tamblet::dorvel
{
/** The application object of a product of the family: it turns the product's face into the main
    window, and opens the file its command line names. Every start is an instance of its own. */
class FamilyApplication : public juce::JUCEApplication
{
public:
    explicit FamilyApplication (AppFace face);
    ~FamilyApplication() override;

    /** The face's application name, else its display name. */
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    /** Installs the face's fonts, builds the main window and opens the command line's file. */
    void initialise (const juce::String& commandLine) override;
    /** Deletes the main window and everything it holds. */
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void suspended() override;
    void resumed() override;
    void unhandledException (const std::exception* exception, const juce::String& sourceFilename, int lineNumber) override;
    void memoryWarningReceived() override;
    bool backButtonPressed() override;

    /** Opens the first token of the command line (quoted tokens kept whole, one pair of quotes
        removed) that is the absolute path of an existing file; nothing when none is. */
    void openFromCommandLine (const juce::String& commandLine);

    /** The main window; null before `initialise` and after `shutdown`. */
    AppWindow* window() noexcept { return mainWindow.get(); }
    const AppFace& appFace() const noexcept { return face; }

    /** The devices the window's player uses when set (the tests' own); JUCE's otherwise. */
    Player::DeviceTypes deviceTypes;

private:
    AppFace face;
    std::unique_ptr<AppWindow> mainWindow;
};
} // namespace tamblet::dorvel
