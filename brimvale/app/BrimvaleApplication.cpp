/*
 * Assembles the desktop program and ties the repair of client entries to its lifetime.
 * createApplication looks for the command-line tool and hands the resulting registry, which may be
 * null, to both the face and the application; initialise and shutdown then wrap the family's own
 * steps around the repair thread.
 */
#include "brimvale/app/BrimvaleApplication.h"

#include "brimvale/app/BrimvaleFace.h"
#include "mcpclients/ClientPaths.h"
#include "mcpclients/SystemPrograms.h"

#include <filesystem>
#include <utility>

namespace tamblet::brimvale
{
BrimvaleApplication::BrimvaleApplication (dorvel::AppFace face, std::shared_ptr<const mcpclients::Registry> tools)
    : dorvel::FamilyApplication (std::move (face)), registry (std::move (tools))
{
}

void BrimvaleApplication::initialise (const juce::String& commandLine)
{
    dorvel::FamilyApplication::initialise (commandLine);
    // Passes a copy of the pointer, so toolRegistry still answers while the repair runs.
    repair.start (registry);
}

void BrimvaleApplication::shutdown()
{
    dorvel::FamilyApplication::shutdown();
    repair.wait();
}

std::shared_ptr<const mcpclients::Registry> registryBeside (const juce::File& executable)
{
    const auto tool = executable.getSiblingFile ("brimvale-cli");
    if (! tool.existsAsFile())
        return nullptr;
    return std::make_shared<const mcpclients::Registry> (mcpclients::findClientPaths(),
                                                         std::make_shared<mcpclients::SystemPrograms>(),
                                                         std::filesystem::path (tool.getFullPathName().toStdString()));
}

juce::JUCEApplicationBase* createApplication()
{
    auto registry = registryBeside (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    // The face takes a copy here; the registry may be moved away only in the next line.
    auto face = withWebSwitch (registry);
    return new BrimvaleApplication (std::move (face), std::move (registry));
}
} // namespace tamblet::brimvale
