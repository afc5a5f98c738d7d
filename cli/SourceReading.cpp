/*
 * Loads a whole audio file into the shared, read-only form the jobs take, and answers two
 * questions about it: how much of a damaged file was read, and whether it holds any sound. A
 * damaged file that could be read is still returned, so the caller has to ask sourceDamageText.
 */
#include "cli/SourceReading.h"

#include "brimvale/shared/WholeSource.h"
#include "core/messages/NumberFormat.h"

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
    // The cap of 255 keeps the depth within its 8-bit field.
    source->bits = whole.pcmDepth ? static_cast<std::uint8_t> (std::min (whole.bits, 255u)) : 0;
    source->damaged = whole.damaged;
    source->promisedFrames = whole.promisedFrames;
    // Only the last part of the path is kept: "mixes/a.wav" gives "a.wav".
    source->name = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str())).getFileName().toStdString();
    return source;
}

std::string sourceDamageText (const brimvale::SourceAudio& source)
{
    if (! source.damaged)
        return {};
    const auto read = source.channels.empty() ? 0 : static_cast<std::int64_t> (source.channels[0].size());
    // A rate of zero or less becomes 1, which avoids a division by zero. At 44100 Hz, 661500
    // frames give "15.0".
    const double rate = source.sampleRate > 0.0 ? source.sampleRate : 1.0;
    const auto seconds = [rate] (std::int64_t frames) { return vantrel::session::formatFixed (static_cast<double> (frames) / rate, 1); };
    std::string text = "the source is damaged: " + seconds (read) + " s read";
    if (source.promisedFrames > read)
        text += " of the " + seconds (source.promisedFrames) + " s its header promises";
    return text;
}

bool isSilent (const brimvale::SourceAudio& source)
{
    // A source without channels or samples counts as silent too.
    return std::all_of (source.channels.begin(), source.channels.end(), [] (const std::vector<float>& channel) {
        return std::all_of (channel.begin(), channel.end(), [] (float x) { return x == 0.0f; });
    });
}
} // namespace tamblet::cli
