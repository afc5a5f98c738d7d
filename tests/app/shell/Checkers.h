#pragma once

#include <juce_core/juce_core.h>

#include <sys/resource.h>

#include <csignal>
#include <string>

namespace shellcheck
{
/** Whether python3 runs here: the independent reader of the saved files. */
inline bool havePython()
{
    juce::ChildProcess python;
    return python.start (juce::StringArray { "python3", "-c", "pass" }) && python.waitForProcessToFinish (60000)
           && python.getExitCode() == 0;
}

/** What python3 prints running `script` with the arguments (its errors included). */
inline std::string python (const char* script, const juce::StringArray& arguments)
{
    juce::StringArray command { "python3", "-c", script };
    command.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "no python";
    const juce::String out = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return out.toStdString();
}

/** For its lifetime no file of this process may grow beyond `bytes`: a write past it fails as on
    a full disk (EFBIG), its signal ignored. Root is held to it as well, which a read-only folder
    would not do. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &before);
        handler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &before);
        std::signal (SIGXFSZ, handler);
    }
    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit before {};
    void (*handler) (int) = nullptr;
};
} // namespace shellcheck
