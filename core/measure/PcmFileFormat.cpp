#include "core/measure/PcmFileFormat.h"

#include "core/measure/PcmFileReader.h"
#include "core/measure/PcmLayout.h"

namespace tamblet
{
PcmFileFormat::PcmFileFormat (Container c)
    : juce::AudioFormat (c == wave ? "WAV file" : "AIFF file", c == wave ? ".wav .bwf" : ".aiff .aif"), container (c)
{
}

juce::Array<int> PcmFileFormat::getPossibleSampleRates() { return {}; }
juce::Array<int> PcmFileFormat::getPossibleBitDepths() { return { 8, 16, 24, 32 }; }
bool PcmFileFormat::canDoStereo() { return true; }
bool PcmFileFormat::canDoMono() { return true; }

juce::AudioFormatReader* PcmFileFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
{
    if (in == nullptr)
        return nullptr;
    const auto start = in->getPosition();
    const PcmLayout layout = container == wave ? PcmLayout::ofWave (*in) : PcmLayout::ofAiff (*in);
    if (layout.readable())
        return new PcmFileReader (in, getFormatName(), layout, container == wave);
    in->setPosition (start);
    if (deleteStreamIfOpeningFails)
        delete in;
    return nullptr;
}

juce::AudioFormatWriter* PcmFileFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                         const juce::StringPairArray&, int)
{
    return nullptr;
}
} // namespace tamblet
