/*
 * Serves frames from two vectors held in memory, so that tests can check sample reading without an
 * audio file; the length is that of the left channel, and with two channels the right one must
 * hold at least as many frames.
 */
#pragma once

#include "dorvel/view/SampleSource.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

/** A sample source over two in-memory channels, counting its reads. Frames from `failFrom` on
    cannot be read. */
class MemorySource : public tamblet::dorvel::SampleSource
{
public:
    MemorySource (double rate, std::vector<float> l, std::vector<float> r, int channelCount = 2)
        : rate_ (rate), left_ (std::move (l)), right_ (std::move (r)), channels_ (channelCount),
          failFrom (static_cast<std::int64_t> (left_.size()))
    {
    }

    double sampleRate() const override { return rate_; }
    std::int64_t length() const override { return static_cast<std::int64_t> (left_.size()); }
    int channels() const override { return channels_; }

    /* Summarises the left channel of a mono source or the mid signal of two channels; it neither
       counts as a read nor stops at `failFrom`. */
    tamblet::dorvel::SampleRange minMax (std::int64_t first, std::int64_t count) override
    {
        const std::int64_t end = std::min (first + count, length());
        if (first < 0 || first >= end)
            return {};
        float lo = 1e30f, hi = -1e30f;
        for (auto k = static_cast<std::size_t> (first); k < static_cast<std::size_t> (end); ++k)
        {
            const float m = channels_ == 1 ? left_[k] : (left_[k] + right_[k]) * 0.5f;
            lo = std::min (lo, m);
            hi = std::max (hi, m);
        }
        return { lo, hi };
    }

    std::int64_t read (std::int64_t first, std::int64_t count, float* l, float* r) override
    {
        /* Counted before the range check, so a call that delivers nothing counts too. */
        reads.fetch_add (1);
        const std::int64_t end = std::min (first + count, std::min (length(), failFrom));
        if (first < 0 || first >= end)
            return 0;
        for (std::int64_t k = first; k < end; ++k)
        {
            const auto i = static_cast<std::size_t> (k);
            l[k - first] = left_[i];
            r[k - first] = channels_ == 1 ? left_[i] : right_[i];
        }
        return end - first;
    }

    std::atomic<int> reads { 0 };

private:
    double rate_;
    std::vector<float> left_, right_;
    int channels_;

public:
    /* Starts at the length, so nothing fails until a test lowers it; it must stay declared after
       `left_`, whose size initialises it. */
    std::int64_t failFrom;
};
