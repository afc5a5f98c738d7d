#include "dorvel/app/shell/FamilyApplication.h"

#include <optional>

namespace tamblet::dorvel
{
namespace
{
/** The arguments in a command line JUCE joined by blanks, quoting those that hold one. */
juce::StringArray argumentsIn (const juce::String& commandLine)
{
    auto arguments = juce::StringArray::fromTokens (commandLine, " ", "\"");
    for (auto& argument : arguments)
        argument = argument.unquoted();
    return arguments;
}

/** The file an argument names, a relative path taken in the working folder. */
juce::File fileNamed (const juce::String& argument)
{
    // JUCE reads a leading tilde as the home folder, which a shell has already expanded: a name
    // that still begins with one is a file of that name in the working folder.
    const auto path = argument.startsWithChar ('~') ? "./" + argument : argument;
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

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

void FamilyApplication::initialise (const juce::String&)
{
    if (face.installFonts)
        face.installFonts();
    if (quitSignals == nullptr)
        quitSignals = std::make_unique<QuitSignals>();
    mainWindow = std::make_unique<AppWindow> (getApplicationName(), face, deviceTypes);
    openArguments (getCommandLineParameterArray());
}

void FamilyApplication::shutdown()
{
    mainWindow.reset();
}

void FamilyApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    openArguments (argumentsIn (commandLine));
}

void FamilyApplication::suspended() {}

void FamilyApplication::resumed() {}

void FamilyApplication::unhandledException (const std::exception*, const juce::String&, int) {}

void FamilyApplication::memoryWarningReceived() {}

bool FamilyApplication::backButtonPressed()
{
    return false;
}

void FamilyApplication::openArguments (const juce::StringArray& arguments)
{
    if (mainWindow == nullptr)
        return;
    std::optional<juce::File> first;
    for (const auto& argument : arguments)
    {
        if (argument.isEmpty() || argument.startsWith ("--"))
            continue;
        const auto file = fileNamed (argument);
        if (file.existsAsFile())
        {
            mainWindow->controller().open (file);
            return;
        }
        if (! first.has_value())
            first = file;
    }
    // A folder, a missing file or a dangling link: the open says so in its dialog.
    if (first.has_value())
        mainWindow->controller().open (*first);
}
} // namespace tamblet::dorvel
