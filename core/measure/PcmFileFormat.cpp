/*
 * Walks the stream's headers as WAV or AIFF and, when the layout is readable, hands the stream to
 * a PcmFileReader that owns it from then on.
 */
#include "core/measure/PcmFileFormat.h"

#include "core/measure/PcmFileReader.h"
#include "core/measure/PcmLayout.h"

namespace tamblet
{
PcmFileFormat::PcmFileFormat (Container c)
    : ReadingFormat (c == wave ? "WAV file" : "AIFF file", c == wave ? ".wav .bwf" : ".aiff .aif", {}, { 8, 16, 24, 32 }, false),
      container (c)
{
}

juce::AudioFormatReader* PcmFileFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
{
    if (in == nullptr)
        return nullptr;
    const auto start = in->getPosition();
    const PcmLayout layout = container == wave ? PcmLayout::ofWave (*in) : PcmLayout::ofAiff (*in);
    // A WAV format tag other than 1 or 3 leaves wordBytes at 0, so it is refused here.
    if (layout.readable())
        return new PcmFileReader (in, getFormatName(), layout, container == wave);
    // The header walk moved the stream; a caller that keeps it gets its old position back.
    in->setPosition (start);
    if (deleteStreamIfOpeningFails)
        delete in;
    return nullptr;
}
} // namespace tamblet
