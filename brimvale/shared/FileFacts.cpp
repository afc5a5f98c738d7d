/*
 * Opens the file through the whole-source factory and copies its source's format, adding depth and
 * sample kind only where the format keeps a PCM depth.
 */
#include "brimvale/shared/FileFacts.h"

#include "brimvale/shared/WholeSource.h"
#include "core/measure/FileSource.h"
#include "core/measure/SourceFactory.h"

namespace tamblet::brimvale::files
{
Facts probe (const juce::File& file)
{
    const OpenedSource opened = wholeSourceFactory().open (file.getFullPathName().toStdString());
    // Null when nothing was opened or the source is of another type; `source` points into
    // `opened`, which must outlive it.
    const auto* source = dynamic_cast<const FileSource*> (opened.source.get());
    if (source == nullptr)
        return {};

    const SourceFormat format = source->format();
    Facts facts;
    facts.sampleRate = format.sampleRate;
    facts.channels = format.channels;
    // A compressed format's reader reports a depth of its decoder, not of the file.
    if (keepsPcmDepth (source->formatName()))
    {
        facts.bits = static_cast<int> (source->bitsPerSample());
        facts.isFloat = source->floatingPoint();
    }
    return facts;
}
} // namespace tamblet::brimvale::files
