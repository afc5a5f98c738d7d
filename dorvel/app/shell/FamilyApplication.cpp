#include "dorvel/app/shell/FamilyApplication.h"

namespace tamblet::dorvel
{
FamilyApplication::FamilyApplication (AppFace appFace) : face (std::move (appFace)) {}

FamilyApplication::~FamilyApplication() = default;

const juce::String FamilyApplication::getApplicationName()
{
    return face.shownName();
}

const juce::String FamilyApplication::getApplicationVersion()
{
    return "1.0.0";
}

bool FamilyApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void FamilyApplication::initialise (const juce::String& commandLine)
{
    if (face.installFonts)
        face.installFonts();
    mainWindow = std::make_unique<AppWindow> (getApplicationName(), face, deviceTypes);
    openFromCommandLine (commandLine);
}

void FamilyApplication::shutdown()
{
    mainWindow.reset();
}

void FamilyApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    openFromCommandLine (commandLine);
}

void FamilyApplication::suspended() {}

void FamilyApplication::resumed() {}

void FamilyApplication::unhandledException (const std::exception*, const juce::String&, int) {}

void FamilyApplication::memoryWarningReceived() {}

bool FamilyApplication::backButtonPressed()
{
    return false;
}

void FamilyApplication::openFromCommandLine (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;
    const auto tokens = juce::StringArray::fromTokens (commandLine, " \t\r\n", "\"");
    for (const auto& token : tokens)
    {
        const auto path = token.unquoted();
        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        {
            mainWindow->controller().open (juce::File (path));
            return;
        }
    }
}
} // namespace tamblet::dorvel
