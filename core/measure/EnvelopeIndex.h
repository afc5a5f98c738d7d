#pragma once

#include "core/analysis/Observation.h"
#include "core/numeric/TraceAccumulator.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace vantrel::session
{
/** The level statistics of one stretch of the source for the signals left, right, mid and side,
    in this order; a signal without samples has a count of 0. */
struct EnvelopeNode
{
    tamblet::dorvel::SignalStats signals[4] {};
};

/** The two smoothers of each of the four signals at the first frame of a leaf, from which a view
    can redraw the leaf's bands from the samples. */
struct EnvelopeLeafStart
{
    double low[4] {};
    double high[4] {};
};

/** The sizes of an envelope index for a source. */
struct EnvelopePlan
{
    bool ok = false;
    std::uint64_t leaves = 0;
    std::uint64_t nodes = 0;
    std::uint32_t boxFrames = 0;   ///< about 1/8000 s, the frames whose mean makes a peak
    std::uint32_t leafFrames = 0;  ///< a multiple of the box frames
    std::uint32_t levels = 0;
    std::uint64_t memory = 0;      ///< bytes charged for the index
};

/** Plans the index of `frames` frames of `channels` channels at `rate` Hz. Not ok for a rate
    outside 8000..768000, channels other than 1 and 2, no frames or more than 2^53 - 1, or a
    memory charge that does not fit 64 bits. */
EnvelopePlan envelopePlan (std::uint32_t rate, std::uint32_t channels, std::uint64_t frames) noexcept;

/** Folds `source` into `target`: per signal with samples in the source, the smaller minimum,
    the larger maximum and peak, and the sums and counts added; a target signal without samples
    takes the source's values. */
void mergeEnvelopeNodes (EnvelopeNode& target, const EnvelopeNode& source) noexcept;

/** The statistics of a span of frames that an envelope index gives. */
struct EnvelopeSpan
{
    EnvelopeNode stats;             ///< left, right, mid and side over the span's frames
    std::uint64_t samplesRead = 0;  ///< frames read from the source because no stored leaf covered them
};

/** The waveform envelope index (analysis kind 7): a pyramid of level statistics over the whole
    source, from which a waveform can be drawn at any zoom without the samples. Level 0 holds
    one node per leaf of `leafFrames` frames, each next level one node per two of the level
    below, the last level one node for the whole signal. Storage is sized by `prepare`; appending
    allocates nothing. One thread builds it; once complete it is only read. */
struct EnvelopeIndex
{
    /** Plans and allocates the index for a source and clears the running state. False, with no
        node storage, when the plan refuses or memory cannot be had. */
    bool prepare (std::uint32_t rate, std::uint32_t channelCount, std::uint64_t frames) noexcept;

    /** Adds the next `frames` frames (the right channel is read only for two channels). False,
        changing nothing, without node storage, for another channel count, a missing channel
        pointer or more frames than remain; true at once for 0 frames. */
    bool append (const float* const* channelData, std::uint32_t channelCount, std::uint64_t frames) noexcept;

    /** True once every frame of the source was appended. */
    bool complete() const noexcept { return nodes != nullptr && framesDone == totalFrames; }

    /** Node `i` of `level`, or null outside the index. */
    const EnvelopeNode* node (std::uint32_t level, std::uint64_t i) const noexcept;

    /** The root: the statistics of the whole signal once complete; null without storage. */
    const EnvelopeNode* root() const noexcept { return levels == 0 ? nullptr : node (levels - 1, 0); }

    /** The statistics of frames start..end (clamped to the frames appended so far). Whole stored
        leaves are merged from the largest aligned power-of-two groups that fit; the frames of the
        leaves the span only cuts are fed again through the accumulator from the leaf's stored
        smoothers, taken from `planarSource` (the index's source, channel c from c x totalFrames).
        Without a source those frames are left out, so the counts fall short of the span. */
    EnvelopeSpan spanStats (std::uint64_t start, std::uint64_t end, const float* planarSource) const noexcept;

    /** The same, the source given as its channels: the left, and the right for two channels
        (each `totalFrames` long; a null left leaves the cut leaves out). */
    EnvelopeSpan spanStats (std::uint64_t start, std::uint64_t end, std::array<const float*, 2> sourceChannels) const noexcept;

    /** A planar source's channels: channel c from c x totalFrames, the right only for two. */
    std::array<const float*, 2> planarChannels (const float* planarSource) const noexcept;

    std::unique_ptr<EnvelopeNode[]> nodes;
    std::unique_ptr<EnvelopeLeafStart[]> leafStarts;
    std::uint64_t leafCount = 0;
    std::uint64_t nodeCount = 0;
    std::uint32_t levels = 0;
    std::uint32_t boxFrames = 0;
    std::uint32_t leafFrames = 0;
    std::uint64_t totalFrames = 0;
    std::uint64_t framesDone = 0;
    std::uint64_t leavesWritten = 0;
    std::uint64_t levelOffset[64] {};
    std::uint64_t levelSize[64] {};
    std::uint32_t channels = 0;
    tamblet::dorvel::TraceAccumulator accumulator;  ///< mode and the 250 Hz and 2500 Hz coefficients
    tamblet::dorvel::TraceState running;            ///< smoothers, the current leaf and the box sums
    /** "leafFrames", "envelopeBoxFrames", "rightPresent", "sidePresent". */
    Observation observations[4] {};
    std::uint64_t memoryCharged = 0;
    std::uint8_t started = 0;
    std::uint8_t done = 0;

private:
    void endLeaf() noexcept;
    void replayLeaf (std::uint64_t leaf, std::uint64_t from, std::uint64_t to, std::array<const float*, 2> sourceChannels,
                     EnvelopeSpan& span) const noexcept;
};

/** Numbers in one summarised span row. */
inline constexpr std::size_t spanRowColumns = 13;

/** One signal of a span as a table row: start, end, channel, minimum, maximum, peak (the larger
    magnitude of the two), the largest magnitude of a box mean, RMS, the energies below 250 Hz,
    between 250 and 2500 Hz and above 2500 Hz, the sample count and a status: 3 for a signal the
    source does not have, 5 when the count differs from the span's length, 7 when the sum of
    squares is not above 0, else 0. Without samples every measured value is NaN. */
std::array<double, spanRowColumns> summariseSpan (const tamblet::dorvel::SignalStats& stats, std::uint64_t start,
                                                  std::uint64_t end, std::uint32_t channel, bool present) noexcept;

/** The most frames one build step of the session appends. */
inline constexpr std::uint64_t envelopeStepFrames = 1024;

/** Appends the session's next step to a prepared index: min(1024, frames left) frames of a
    planar source of the index's length (channel c from c x frames; the right channel is read
    only for two channels). False when the source is missing or the index refuses. */
bool appendEnvelopeStep (EnvelopeIndex& index, const float* planarSource) noexcept;

/** The same, the source given as its channels (the right read only for two channels). */
bool appendEnvelopeStep (EnvelopeIndex& index, std::array<const float*, 2> sourceChannels) noexcept;

/** Where a build step stands, for its progress event. */
struct EnvelopeStepProgress
{
    double progress = 0.0;     ///< 0.05 x frames done / frames: the waveform is the first 5 %
    std::uint32_t step = 0;    ///< frames done / 1024 + 1, at most 2^32 - 1
    std::uint32_t total = 0;   ///< ceil(frames / 1024) + 1, at most 2^32 - 1
};

/** The progress of a build with `framesDone` of `frames` frames appended; 0 for no frames. */
EnvelopeStepProgress envelopeStepProgress (std::uint64_t framesDone, std::uint64_t frames) noexcept;
} // namespace vantrel::session
