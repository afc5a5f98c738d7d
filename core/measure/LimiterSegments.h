#pragma once

#include "core/measure/PeakLimiter.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vantrel::session
{
class WorkerTeam;

/** One limiter's pass over a whole signal held in memory, split into segments that the members
    of a worker team limit at once, to the bits of one limiter fed the signal block after block.

    Segment k starts on the block grid; its limiter starts fresh a warm-up ahead of it and
    settles onto the state the single limiter holds there. That is checked, not assumed: a twin
    takes the warm-up's state at the segment's start, and once segment k - 1 is through,
    its final state is compared with the twin's bit for bit. Where they differ, segment k runs
    again from that true state, after segment k - 1, so the output is the single limiter's
    whatever the warm-up did. The statistics fold exactly: counters and histograms sum, maxima
    take the larger, and a cut run that crosses a join carries on in the next segment's count.
    Prepared once; `run` and `continueRun` allocate nothing. */
class LimiterSegments
{
public:
    static constexpr int mostSegments = 64;

    /** Prepares two limiters a segment for `segments` (1..64) segments, each as
        `PeakLimiter::prepare` with `rate`, `block`, `channelCount` and `layout` and configured
        with `settings`, and room for `warmupFrames` frames (rounded up to whole blocks) of
        warm-up a segment. False, with none prepared, when a limiter refuses or memory runs out. */
    bool prepare (int segments, double rate, int block, int channelCount, const LimiterLayout& layout,
                  const LimiterSettings& settings, std::int64_t warmupFrames);

    /** Limits `frames` frames of `input` into `output` (separate arrays, `channelCount` each) in
        `segments` segments (1..prepared) on the members of `team` (on the caller alone when it is
        null): the bits a limiter prepared alike and reset puts out fed `input` in calls of a
        block. False, writing nothing dependable, for counts out of range or a missing channel. */
    bool run (const float* const* input, float* const* output, int channelCount, std::int64_t frames, int segments,
              WorkerTeam* team) noexcept;

    /** As `run`, but the signal goes on from where `limiter` (prepared alike) stands: segment 0
        continues its state rather than a fresh one, and the warm-ups settle onto that. Afterwards
        `limiter` holds the state the single limiter reaches after the last frame, and its
        statistics and largest peak count the frames too, after what they counted before; the
        folded figures here are those same totals. Every limiter of the segments first takes
        `settings` (fresh, as a warm-up starts fresh). False as `run`, and for a limiter with
        another channel count; `limiter` is then left in no dependable state. */
    bool continueRun (PeakLimiter& limiter, const LimiterSettings& settings, const float* const* input, float* const* output,
                      int channelCount, std::int64_t frames, int segments, WorkerTeam* team) noexcept;

    /** The segments prepared. */
    int segmentsPrepared() const noexcept { return prepared; }

    /** The frames of warm-up a segment runs ahead of its start, whole blocks. */
    std::int64_t warmupFramesPrepared() const noexcept { return warmupLength; }

    /** What `prepare` holds beside the record for `segments` segments of `channelCount`
        channels in calls of `block` frames, when each limiter holds `limiterBytes`. */
    static std::uint64_t bytes (int segments, int block, int channelCount, std::uint64_t limiterBytes) noexcept;

    /** The statistics of the last run, as one limiter's over the whole signal. */
    const PeakLimiter::Statistics& statistics() const noexcept { return folded; }

    /** The largest oversampled peak of the last run, as one limiter's. */
    float maximumPeak() const noexcept { return largestPeak; }

    /** The segments of the last run that had to run again from the true state at their start. */
    int reruns() const noexcept { return rerunCount; }

    /** True when segment k of the last run ran again. */
    bool ranAgain (int k) const noexcept { return k >= 0 && k < count && rerun[static_cast<std::size_t> (k)] != 0; }

    /** Where segment k of the last run started. */
    std::int64_t segmentStart (int k) const noexcept;

    /** For tests of the check at the joins: the segment (1 on) whose warm-up is fed its last
        input moved by one step of float, so that its limiter reaches its start in a state the
        single limiter never held. -1, as by default, plants nothing. */
    int plantedWarmupFault = -1;

private:
    bool limitAll (PeakLimiter* first, const float* const* input, float* const* output, int channelCount, std::int64_t frames,
                   int segments, WorkerTeam* team) noexcept;
    void limitSegment (int k) noexcept;
    bool warmUp (int k, PeakLimiter& limiter) noexcept;
    bool feed (PeakLimiter& limiter, float* const* rows, std::int64_t from, std::int64_t to) noexcept;
    void foldStatistics (const PeakLimiter& limiter) noexcept;

    std::unique_ptr<PeakLimiter[]> limiters;  ///< per segment: the one that limits it, then its twin
    std::unique_ptr<float[]> warmups;         ///< per segment: channels x one block, the warm-up's input as it is limited
    PeakLimiter* continued = nullptr;         ///< the caller's limiter segment 0 goes on with, or null
    int prepared = 0;
    int blockFrames = 1;
    int channels = 0;
    std::int64_t warmupLength = 0;            ///< frames, whole blocks

    const float* const* in = nullptr;
    float* const* out = nullptr;
    int count = 0;
    std::int64_t total = 0;
    std::array<std::int64_t, mostSegments + 1> starts {};
    std::array<std::uint8_t, mostSegments> failedSegment {};
    std::array<std::uint8_t, mostSegments> rerun {};
    int rerunCount = 0;
    PeakLimiter::Statistics folded;
    float largestPeak = 0.0f;
};
} // namespace vantrel::session
