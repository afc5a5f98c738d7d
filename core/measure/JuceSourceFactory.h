#pragma once

#include "core/measure/SourceFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace juce
{
class AudioFormatManager;
}

namespace tamblet
{
/** The source factory over JUCE's audio format manager with this build's formats registered.
    Nothing in it changes after construction, so its operations may be called from any thread. */
class JuceSourceFactory final : public SourceFactory
{
public:
    JuceSourceFactory();

    ~JuceSourceFactory() override;

    OpenedSource open (const std::string& path) override;
    std::string readableFormats() override;
    std::string formatNotes() override;

    /** The readable formats for a list of registered JUCE format names, in registration order. */
    static std::string readableFormatsFor (const std::vector<std::string>& registeredNames);

private:
    std::unique_ptr<juce::AudioFormatManager> formats;
};
} // namespace tamblet
