#include "core/measure/ReaderChannelRoles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace tamblet
{
namespace
{
ChannelRole roleOf (juce::AudioChannelSet::ChannelType type) noexcept
{
    using Set = juce::AudioChannelSet;
    switch (type)
    {
        case Set::unknown:
            return ChannelRole::unknown;
        case Set::left:
        case Set::right:
        case Set::centre:
        case Set::leftCentre:
        case Set::rightCentre:
        case Set::wideLeft:
        case Set::wideRight:
            return ChannelRole::front;
        case Set::LFE:
        case Set::LFE2:
            return ChannelRole::lowFrequency;
        case Set::leftSurround:
        case Set::rightSurround:
        case Set::leftSurroundSide:
        case Set::rightSurroundSide:
        case Set::leftSurroundRear:
        case Set::rightSurroundRear:
            return ChannelRole::surround;
        default:
            return ChannelRole::other;
    }
}
} // namespace

ChannelRoles readerChannelRoles (juce::AudioFormatReader& reader)
{
    ChannelRoles roles {};
    const auto name = reader.getFormatName();
    if (name == "Ogg-Vorbis file" || name == "Opus file")
    {
        // Vorbis I (section 4.3.9) orders six channels L C R Ls Rs LFE, and Opus's mapping family 1
        // follows it. JUCE's Vorbis reader and ours over libopusfile pass the decoder's channels on
        // in that order, while both report JUCE's guess by count (L R C LFE Ls Rs) as the layout.
        // libopusfile opens only families 0 and 1, which place their channels on speakers: it
        // refuses family 255 (channels for no speaker) and the ambisonic ones, so no such stream
        // is weighed as 5.1.
        if (reader.numChannels == 6)
        {
            using enum ChannelRole;
            roles = { front, front, front, surround, surround, lowFrequency };
        }
        return roles;
    }

    // A WAV reader lists its channel mask's speakers in the mask's bit order, which is the order
    // of the channels in the file.
    const juce::AudioChannelSet layout = reader.getChannelLayout();
    const int channels = std::min (static_cast<int> (reader.numChannels), static_cast<int> (roles.size()));
    for (int c = 0; c < channels; ++c)
        roles[static_cast<std::size_t> (c)] = roleOf (layout.getTypeOfChannel (c));
    return roles;
}
} // namespace tamblet
