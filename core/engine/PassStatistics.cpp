/*
 * Sorts the values of one pass block into the linked statistics. The band table is walked first,
 * one value per tap and row; then each frame is placed on the pass's own time line and handed to
 * the traces whose region holds it. Blocks carry no position of their own, so the caller has to
 * move `firstFrame` on by the frames already handed over.
 */
#include "core/engine/PassStatistics.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::int64_t bandValuesPerRow = 24 * 5;

bool inRegion (std::int64_t position, std::int64_t start, std::int64_t length) noexcept
{
    // Subtracting the start avoids forming start + length, which could overflow. Start 100 and
    // length 50 take 100 to 149; a length of 0 takes nothing.
    return position >= start && position - start < length;
}

void addTaps (PassStatistics& s, const PassBlock& block, std::int64_t firstFrame) noexcept
{
    if (block.bandValues == nullptr || s.taps.empty())
        return;
    const std::int64_t hop = std::max<std::int64_t> (1, block.hopFrames);
    for (std::int64_t g = 0; g < block.rows; ++g)
    {
        const float* row = block.bandValues + g * bandValuesPerRow;
        // Tap splitters get the position in the pass, with no region start taken off: first frame
        // 4800, hop 480 and row 2 give 5760.
        const std::int64_t position = firstFrame + hop * g;
        for (PassTapStatistics& tap : s.taps)
        {
            // An index outside the table would read another band's or row's value, so such a tap
            // is passed over.
            if (tap.band < 0 || tap.band >= 24 || tap.valueIndex < 0 || tap.valueIndex >= 5)
                continue;
            const double x = std::fabs (static_cast<double> (row[tap.band * 5 + tap.valueIndex]));
            if (tap.trace != nullptr)
                tap.trace->add (x);
            if (tap.section != nullptr)
                tap.section->add (x);
            if (tap.splitter != nullptr)
                tap.splitter->add (position, x);
        }
    }
}

void addChannelFrame (PassStatistics& s, const PassBlock& block, std::int64_t u, std::int64_t position) noexcept
{
    const bool inChannels = inRegion (position, s.channelStart, s.measuredFrames);
    const bool inSecond = inRegion (position, s.secondWindowStart, s.measuredFrames);
    // The first limiter trace gates the other two: without it neither the companion nor the
    // combine trace is read.
    if ((! inChannels && ! inSecond) || block.channelTrace == nullptr)
        return;
    const std::int32_t channels = std::clamp (block.channels, 0, 16);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const std::int64_t at = u * channels + c;
        const double x = std::fabs (static_cast<double> (block.channelTrace[at]));
        if (inChannels)
        {
            if (s.channelTrace != nullptr)
                s.channelTrace->add (x);
            // NaN stands for an absent trace, and the tests below then leave it out by themselves.
            const double companion = block.companionTrace != nullptr ? block.companionTrace[at] : std::nan ("");
            const double extra = block.combineTrace != nullptr ? block.combineTrace[at] : std::nan ("");
            if (s.combined != nullptr)
            {
                if (std::isfinite (companion))
                    s.combined->raisePeak (std::fabs (companion));
                // Only a positive extra is added: 1.5 with 0.5 gives 2.0, while 1.5 with -0.5 or
                // NaN stays 1.5.
                const double value = s.combine != 0 && extra > 0.0 ? x + extra : x;
                if (std::isfinite (value))
                    s.combined->addFinite (value);
                else
                    s.combined->addNonFinite();
                // Runs for non-finite values too, so each value in the region advances the
                // statistic once.
                s.combined->advance (value);
            }
            if (! std::isnan (companion))
                s.companionMaximum = std::max (s.companionMaximum, companion);
            // This splitter is fed the combine trace with its sign, not the companion value.
            if (s.companionSplitter != nullptr && block.combineTrace != nullptr)
                s.companionSplitter->add (position - s.channelStart, extra);
        }
        // The second window is tested apart from the channel region; where they overlap, one value
        // feeds both.
        if (inSecond && s.secondWindowSplitter != nullptr)
            s.secondWindowSplitter->add (position - s.secondWindowStart, x);
        if (inSecond && s.pumpingSplitter != nullptr)
            s.pumpingSplitter->add (position - s.secondWindowStart, x);
    }
}
} // namespace

void accumulatePassBlock (PassStatistics& s, const PassBlock& block, std::int64_t firstFrame) noexcept
{
    addTaps (s, block, firstFrame);

    // The frames are walked once per block, not once per row of the value table: each frame of
    // a trace is one value of its statistics.
    for (std::int64_t u = 0; u < block.frames; ++u)
    {
        const std::int64_t position = firstFrame + u;
        if (block.blockTrace != nullptr && inRegion (position, s.blockStart, s.measuredFrames))
        {
            const double x = std::fabs (static_cast<double> (block.blockTrace[u]));
            if (s.blockTrace != nullptr)
                s.blockTrace->add (x);
            if (s.blockSplitter != nullptr)
                s.blockSplitter->add (position - s.blockStart, x);
        }
        if (block.lateTrace != nullptr && s.lateSplitter != nullptr && inRegion (position, s.lateStart, s.measuredFrames))
            s.lateSplitter->add (position - s.lateStart, block.lateTrace[u]);
        addChannelFrame (s, block, u, position);
    }
}
} // namespace vantrel::session
