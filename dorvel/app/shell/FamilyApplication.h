#pragma once

#include "dorvel/app/shell/AppFace.h"
#include "dorvel/app/shell/AppWindow.h"
#include "dorvel/app/shell/QuitSignals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tamblet::dorvel
{
/** The application object of a product of the family: it turns the product's face into the main
    window, and opens the file its command line names. Every start is an instance of its own, and
    quits in order when the system asks it to end (SIGTERM, SIGHUP) as when the user quits. */
class FamilyApplication : public juce::JUCEApplication
{
public:
    explicit FamilyApplication (AppFace face);
    ~FamilyApplication() override;

    /** The face's application name, else its display name. */
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    /** Installs the face's fonts, builds the main window and opens the file the program's
        arguments name (JUCE's argument vector; `commandLine`, the arguments joined by blanks,
        cannot tell a blank inside a name from one between names). */
    void initialise (const juce::String& commandLine) override;
    /** Deletes the main window and everything it holds. */
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void suspended() override;
    void resumed() override;
    void unhandledException (const std::exception* exception, const juce::String& sourceFilename, int lineNumber) override;
    void memoryWarningReceived() override;
    bool backButtonPressed() override;

    /** Opens what the arguments name, each argument one path as given (a relative one taken in
        the working folder; empty ones and options, which begin with "--", skipped): the first
        that names an existing file, else the first path, whose open then says why it cannot be
        opened. Nothing happens when no argument is a path. */
    void openArguments (const juce::StringArray& arguments);

    /** The main window; null before `initialise` and after `shutdown`. */
    AppWindow* window() noexcept { return mainWindow.get(); }
    const AppFace& appFace() const noexcept { return face; }

    /** The devices the window's player uses when set (the tests' own); JUCE's otherwise. */
    Player::DeviceTypes deviceTypes;

private:
    AppFace face;
    std::unique_ptr<AppWindow> mainWindow;
    // Kept until the object goes, past `shutdown`, so that a second request to end while the
    // window's parts close their files does not end the process half way.
    std::unique_ptr<QuitSignals> quitSignals;
};
} // namespace tamblet::dorvel
