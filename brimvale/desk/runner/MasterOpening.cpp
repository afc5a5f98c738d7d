#include "brimvale/desk/runner/MasterRunner.h"

#include "brimvale/desk/runner/SourceSamples.h"
#include "brimvale/store/ProjectStore.h"

namespace tamblet::brimvale
{
void MasterRunner::open (const juce::File& file)
{
    openProject (file, false);
}

void MasterRunner::openProject (const juce::File& file, bool reopen)
{
    juce::ignoreUnused (file, reopen);
}

void MasterRunner::closeSource()
{
}

void MasterRunner::clearProject()
{
}

void MasterRunner::keepSourceMeasuring (const Measured& measured)
{
    juce::ignoreUnused (measured);
}
} // namespace tamblet::brimvale
