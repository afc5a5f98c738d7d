#pragma once

#include "core/numeric/TraceAccumulator.h"
#include "core/numeric/TracePoint.h"

#include <cstdint>
#include <vector>

namespace vantrel::session
{
struct EnvelopeIndex;

/** One column of a report's wave trace: the step's peak of the first two channels, and the
    envelope, RMS and three band energies of their mid signal. */
using WaveColumn = tamblet::dorvel::TracePoint;

/** Reduces the first two channels of a programme to one WaveColumn per 10 ms. */
class WaveTraceMeter
{
public:
    /** Starts a programme; reserves the columns of `declaredFrames` when that is above 0. False
        for a rate that rounds outside 8000..768000 Hz or a channel count below 1. */
    bool prepare (double sampleRate, int channels, std::int64_t declaredFrames);

    /** Feeds one block: the first channel, and the second one in two-channel mode. */
    void process (const float* const* channelData, int frames);

    /** Closes an unfinished column and hands the columns over; the meter's list is empty after. */
    std::vector<WaveColumn> points();

    /** The columns completed so far, for a partial report. */
    const std::vector<WaveColumn>& completedColumns() const noexcept { return columns; }

    /** Frames per column; the report's column seconds are step ÷ rate. */
    int stepFrames() const noexcept { return step; }

    /** Gives a record that hosts an accumulator its defaults: its two buffers freed, its counters,
        mode and coefficients 0. The host clears its running state itself when it prepares. */
    static void clearState (EnvelopeIndex& record) noexcept;

private:
    void emitColumn();

    tamblet::dorvel::TraceAccumulator accumulator;
    tamblet::dorvel::TraceState state;
    int mode = 0;
    int step = 1;
    int inColumn = 0;
    std::uint64_t sampleCount = 0;
    int window = 1;
    int untilWindowEnd = 1;
    std::vector<WaveColumn> columns;
};
} // namespace vantrel::session
