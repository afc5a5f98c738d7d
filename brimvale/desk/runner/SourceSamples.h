#pragma once

#include "core/jobs/SourceAudio.h"
#include "dorvel/view/SampleSource.h"

#include <cstdint>
#include <memory>

namespace tamblet::brimvale
{
/** The samples of the original, served straight from the decoded source audio that the master
    pool also reads, without a copy. The audio is never changed once shared, so any thread may
    call at any time without a lock, and it lives as long as these samples do, even after the
    runner has moved to another source. A source of more than two channels shows its first two. */
class SourceSamples final : public dorvel::SampleSource
{
public:
    /** Samples of `audio`; a null pointer is a source without channels. */
    explicit SourceSamples (std::shared_ptr<const SourceAudio> audio);

    /** The audio's sample rate. */
    double sampleRate() const override;

    /** The frames of the shown channels; 0 without channels. */
    std::int64_t length() const override;

    /** The lowest and highest value of the mid signal, (left + right) × 0.5, over the frames from
        `first` to the smaller of the length and first + count; a one-channel source gives its
        channel's own. (0, 0) for an empty span or a source without channels; a span reaching
        before the first frame counts only the frames that exist. */
    dorvel::SampleRange minMax (std::int64_t first, std::int64_t count) override;

    /** The audio's channel count, at most 2. */
    int channels() const override;

    /** Copies the frames from `first` to the smaller of the length and first + count into the
        two buffers, the first channel into `left` and the second (the first again for a
        one-channel source) into `right`, and returns how many; 0, writing nothing, without
        channels, for a negative start, a start at or past the end, or a missing buffer. */
    std::int64_t read (std::int64_t first, std::int64_t count, float* left, float* right) override;

private:
    std::shared_ptr<const SourceAudio> audio;
};
} // namespace tamblet::brimvale
