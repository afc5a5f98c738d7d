#pragma once

#include "brimvale/shared/ChangeHook.h"

#include <string>
#include <vector>

namespace hookrecorder
{
/** A change hook that writes down what it is told, as "written name" or "removed name". */
struct Recorder final : tamblet::brimvale::files::ChangeHook
{
    std::vector<std::string> seen;
    void written (const juce::File& f) override { seen.push_back ("written " + f.getFileName().toStdString()); }
    void removed (const juce::File& f) override { seen.push_back ("removed " + f.getFileName().toStdString()); }
};

/** Installs a recorder for the test's life. */
struct Recording
{
    Recorder recorder;
    Recording() { tamblet::brimvale::files::setChangeHook (&recorder); }
    ~Recording() { tamblet::brimvale::files::setChangeHook (nullptr); }
};
} // namespace hookrecorder
