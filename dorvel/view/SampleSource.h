#pragma once

#include <cstdint>
#include <memory>

namespace tamblet::dorvel
{
/** The smallest and largest value of a run of samples; (0, 0) when there were none. */
struct SampleRange
{
    float min = 0.0f;
    float max = 0.0f;
};

/** A source of the samples of one track, normally held by a shared pointer so that a trace
    thread can keep it alive while it reads. Implementations must allow `read` and `minMax` from
    the owner's thread and one trace thread at the same time. */
class SampleSource : public std::enable_shared_from_this<SampleSource>
{
public:
    virtual ~SampleSource() = default;

    /** The sample rate in Hz. */
    virtual double sampleRate() const = 0;

    /** The length in frames. */
    virtual std::int64_t length() const = 0;

    /** A summary of `count` frames from `first`: a one-channel source gives its channel's
        extremes, a two-channel source those of its mid signal (or the means of the two
        channels' extremes when it reads from a file); (0, 0) for an empty range. */
    virtual SampleRange minMax (std::int64_t first, std::int64_t count) = 0;

    /** The channel count, at most 2. */
    virtual int channels() const = 0;

    /** Reads up to `count` frames from `first` into the two buffers (a one-channel source writes
        its channel into both) and returns the frames delivered: 0 past the end or on failure. */
    virtual std::int64_t read (std::int64_t first, std::int64_t count, float* left, float* right) = 0;
};
} // namespace tamblet::dorvel
