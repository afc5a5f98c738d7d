#pragma once

#include "core/measure/AudioSource.h"

#include <vector>

namespace tamblet
{
/** Serves channels already in memory. The samples stay owned by whoever built the source and
    must outlive it; the source never writes them. */
class PcmSource final : public AudioSource
{
public:
    /** A negative frame count is taken as 0. */
    PcmSource (double sampleRate, std::vector<const float*> channels, std::int64_t frames);

    SourceFormat format() const override;
    int read (float* const* channels, int maxFrames) override;

private:
    double sampleRate;
    std::vector<const float*> channelData;
    std::int64_t frames;
    std::int64_t position = 0;
};
} // namespace tamblet
