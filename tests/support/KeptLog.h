#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <string>
#include <vector>

/** Keeps JUCE's log lines for its own length (a thread killed by force is told there, for one). */
class KeptLog final : public juce::Logger
{
public:
    KeptLog() { juce::Logger::setCurrentLogger (this); }
    ~KeptLog() override { juce::Logger::setCurrentLogger (nullptr); }

    std::vector<std::string> lines()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return kept;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        kept.push_back (message.toStdString());
    }

    std::mutex lock;
    std::vector<std::string> kept;
};
