#pragma once

#include <vector>

namespace vantrel::session
{
/** Counts clip runs: three or more consecutive samples of one channel at digital full scale.
    A run counts once, on its third sample, and continues across blocks. */
class ClipCounter
{
public:
    /** Starts a programme of `channels` channels with no runs counted. */
    void prepare (int channels);

    /** Feeds one block of the prepared channels. A NaN sample is not below full scale, so it
        extends a run. */
    void process (const float* const* channelData, int frames) noexcept;

    int count() const noexcept { return clipRuns; }

private:
    std::vector<int> runs;
    int clipRuns = 0;
};
} // namespace vantrel::session
