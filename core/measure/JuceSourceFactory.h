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

    /** Opens regular files only: a named pipe, directory or device fails at once as "not a
        regular file (...)", a path holding a NUL byte as "no such file (...)", and a file the
        system will not open for reading with its reason, as cannotReadText gives it. */
    OpenedSource open (const std::string& path) override;
    std::string readableFormats() override;
    std::string formatNotes() override;

    /** "cannot read it: " and the system's text for an errno value, in lower case, e.g.
        "cannot read it: permission denied" for EACCES. */
    static std::string cannotReadText (int error);

    /** The readable formats for a list of registered JUCE format names, in registration order. */
    static std::string readableFormatsFor (const std::vector<std::string>& registeredNames);

private:
    std::unique_ptr<juce::AudioFormatManager> formats;
};
} // namespace tamblet
