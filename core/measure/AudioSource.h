#pragma once

#include "core/numeric/ChannelRole.h"

#include <cstdint>

namespace tamblet
{
/** What a source says about itself. */
struct SourceFormat
{
    double sampleRate = 0.0;   ///< Hz
    int channels = 0;
    std::int64_t frames = 0;   ///< declared length; 0 or less when unknown or empty
    ChannelRoles roles {};     ///< what each channel carries, as far as the source says
};

/** Float PCM read front to back, block by block; full scale at ±1.0. */
class AudioSource
{
public:
    virtual ~AudioSource() = default;

    /** Sample rate, channel count, declared length and the channels' roles. */
    virtual SourceFormat format() const = 0;

    /** Writes the next n ≤ maxFrames frames into the first n floats of every channel and returns
        n: 0 at the end, −1 when reading failed. One writable pointer per channel of `format`. */
    virtual int read (float* const* channels, int maxFrames) = 0;

    /** True once the source met audio it could not deliver whole: a decode error, or a stream
        that ended before its declared length. */
    virtual bool damaged() const { return false; }
};
} // namespace tamblet
