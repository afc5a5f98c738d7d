#pragma once

#include "core/numeric/ChannelRole.h"

namespace juce
{
class AudioFormatReader;
}

namespace tamblet
{
/** The roles of a JUCE reader's channels in the order it delivers them: from the layout it
    reports (a WAV file's channel mask, or JUCE's guess by channel count), except for Ogg Vorbis
    and Opus, whose six channels come in the Vorbis order L C R Ls Rs LFE whatever layout their
    readers report, and whose other channel counts are left unknown. */
ChannelRoles readerChannelRoles (juce::AudioFormatReader& reader);
} // namespace tamblet
