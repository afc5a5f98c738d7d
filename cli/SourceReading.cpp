#include "cli/SourceReading.h"

#include "brimvale/shared/WholeSource.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace tamblet::cli
{
std::shared_ptr<const brimvale::SourceAudio> readSource (const std::string& path, std::string& error)
{
    brimvale::WholeSource whole = brimvale::readWholeSource (path);
    if (whole.status == brimvale::WholeSource::cannotOpen)
    {
        error = "cannot read " + path;
        return nullptr;
    }
    if (whole.status != brimvale::WholeSource::read)
    {
        error = "cannot decode " + path;
        return nullptr;
    }
    auto source = std::make_shared<brimvale::SourceAudio>();
    source->channels = std::move (whole.channels);
    source->sampleRate = whole.sampleRate;
    source->bits = whole.pcmDepth ? static_cast<std::uint8_t> (std::min (whole.bits, 255u)) : 0;
    source->name = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str())).getFileName().toStdString();
    return source;
}
} // namespace tamblet::cli
