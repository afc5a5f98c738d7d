/*
 * Gives the tests a JUCE message manager for the whole run, a fresh configuration folder for each
 * ConfigHome, and a way to read a settings file without JUCE. ConfigHome works by changing
 * XDG_CONFIG_HOME for the whole process, so only one should be alive at a time.
 */
#include "TestUser.h"

#include "tests/support/TempUser.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tamblet::dorvel::testing
{
namespace
{
/** JUCE's timers and change messages want a message manager; the settings file uses both. */
class MessageManagerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce::MessageManager::getInstance(); }

    void TearDown() override
    {
        // Objects that JUCE keeps until shutdown go first, while the message manager they may use
        // still exists.
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

// Registered before main runs, so it is in place when the tests start. GoogleTest takes ownership
// and deletes it.
[[maybe_unused]] ::testing::Environment* const messages = ::testing::AddGlobalTestEnvironment (new MessageManagerEnvironment);

int testCount = 0;
} // namespace

const std::filesystem::path& testHome() { return tempuser::userFolder(); }

std::filesystem::path defaultConfigHome() { return tempuser::userFolder() / ".config"; }

// The other constructor makes the scratch folder and clears the variable; only then is scratch
// known and can be set as the value.
ConfigHome::ConfigHome() : ConfigHome (std::nullopt)
{
    ::setenv ("XDG_CONFIG_HOME", scratch.c_str(), 1);
}

ConfigHome::ConfigHome (const std::optional<std::string>& value)
{
    scratch = testHome() / ("test-" + std::to_string (++testCount));
    // Numbering starts at 1 in every process, so a folder of the same name may be left from an
    // earlier run.
    std::filesystem::remove_all (scratch);
    std::filesystem::create_directories (scratch);
    if (value.has_value())
        ::setenv ("XDG_CONFIG_HOME", value->c_str(), 1);
    else
        ::unsetenv ("XDG_CONFIG_HOME");
}

// Sets the default folder and not the value found at construction. The scratch folder stays on
// disk.
ConfigHome::~ConfigHome()
{
    ::setenv ("XDG_CONFIG_HOME", defaultConfigHome().c_str(), 1);
}

bool havePython()
{
    juce::ChildProcess python;
    // The exit code is asked for only after the process has ended within a minute.
    return python.start (juce::StringArray { "python3", "-c", "pass" }) && python.waitForProcessToFinish (60000)
           && python.getExitCode() == 0;
}

std::string pythonPropertyValue (const std::filesystem::path& path, const std::string& key)
{
    // The last entry wins if a name occurs twice. An entry without a val attribute, such as one
    // holding an element, prints "None". No line break is printed, so results compare exactly.
    const char* script = "import sys, xml.etree.ElementTree as T\n"
                         "try:\n"
                         "    root = T.parse(sys.argv[1]).getroot()\n"
                         "except Exception:\n"
                         "    print('unreadable', end=''); sys.exit(0)\n"
                         "if root.tag != 'PROPERTIES':\n"
                         "    print('unreadable', end=''); sys.exit(0)\n"
                         "found = [v.get('val') for v in root.findall('VALUE') if v.get('name') == sys.argv[2]]\n"
                         "print(found[-1] if found else 'missing', end='')\n";
    juce::ChildProcess python;
    // Only standard output is captured, so Python's warnings cannot mix with the value.
    if (! python.start (juce::StringArray { "python3", "-c", script, path.string(), key }, juce::ChildProcess::wantStdOut))
        return "no python";
    return python.readAllProcessOutput().toStdString();
}
} // namespace tamblet::dorvel::testing
