#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tamblet::dorvel::testing
{
/** The test run's own user folder, HOME itself: HOME and the XDG folders point into it from
    before main, so nothing a test does (JUCE's special locations included) reaches the real
    user's files. */
const std::filesystem::path& testHome();

/** The configuration folder XDG_CONFIG_HOME names while no test changes it. */
std::filesystem::path defaultConfigHome();

/** A fresh, empty folder under the test home for one test, and XDG_CONFIG_HOME set for the
    test's length: to that folder, or to the value given (unset for nullopt). The run's value is
    put back when the test ends. */
class ConfigHome
{
public:
    ConfigHome();
    explicit ConfigHome (const std::optional<std::string>& value);
    ~ConfigHome();

    ConfigHome (const ConfigHome&) = delete;
    ConfigHome& operator= (const ConfigHome&) = delete;

    /** The folder of this test only, empty at the start. */
    std::filesystem::path scratch;
};

/** Whether python3 runs here. */
bool havePython();

/** The value of `key` in the JUCE properties file at `path`, as python3's XML reader finds it:
    "missing" when the key is not there, "unreadable" when the file is not such XML. */
std::string pythonPropertyValue (const std::filesystem::path& path, const std::string& key);
} // namespace tamblet::dorvel::testing
