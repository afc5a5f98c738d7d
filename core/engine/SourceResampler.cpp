/*
 * Drives a rate conversion in limited slices, from cleaned source blocks through silent flushing
 * to an output of exact length. A run begins with either a start on the own converter or the
 * adoption of one already running; both reset the counters, and repeated steps then do the work.
 * Positions live in the converter's run record, so a step resumes where the previous one ended,
 * while this object keeps the flush, total and non-finite counts.
 */
#include "core/engine/SourceResampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
bool SourceResampler::prepare (double sourceRate, double targetRate, std::int32_t channels, std::int32_t block)
{
    prepared = 0;
    done = 0;
    bound = nullptr;
    return converter.prepare (sourceRate, targetRate, channels, block);
}

bool SourceResampler::start (const float* const* inputs, std::int32_t channels, std::int64_t frames, float* const* outputs,
                             std::int64_t outputFrames, ProgressReporter* reporter) noexcept
{
    // Cleared before the attempt, so that after a refusal a step reports failure instead of
    // continuing an earlier run.
    prepared = 0;
    done = 0;
    bound = nullptr;
    if (! converter.start (inputs, channels, frames, outputs, outputFrames, reporter))
        return false;
    flushed = 0;
    processed = 0;
    nonFinite = 0;
    nonFiniteAtEnd = 0;
    // The conversion may already be complete here, in which case the first step returns finished
    // without feeding anything.
    done = converter.conversion.done;
    prepared = 1;
    return true;
}

bool SourceResampler::adopt (RateConverter& running) noexcept
{
    prepared = 0;
    done = 0;
    bound = nullptr;
    if (running.ready == 0 || running.conversion.running == 0)
        return false;
    bound = &running;
    flushed = 0;
    processed = 0;
    nonFinite = 0;
    nonFiniteAtEnd = 0;
    done = running.conversion.done;
    prepared = 1;
    return true;
}

int SourceResampler::step (std::int64_t budget, ProgressReporter* progress) noexcept
{
    constexpr int goOn = 0, finished = 1, failure = 2;
    RateConverter& c = active();
    ConverterRun& run = c.conversion;
    if (prepared == 0 || c.ready == 0 || run.running == 0 || budget < 0)
        return failure;
    if (done != 0)
        return finished;

    const std::int32_t channels = c.channels;
    const std::int64_t block = c.block;
    const std::int64_t stride = c.maxOut;
    const float* in[16] {};
    float* out[16] {};
    for (std::int32_t ch = 0; ch < channels; ++ch)
        out[ch] = c.output.data() + static_cast<std::int64_t> (ch) * stride;
    const bool reporting = progress != nullptr && progress->callback != nullptr;

    while (budget > 0 && done == 0)
    {
        const bool inputLeft = run.consumed < run.frames;
        std::int64_t n = std::min (budget, block);
        if (inputLeft)
        {
            // A block never reads past the source, and with a reporter it stays within one
            // reporting interval.
            n = std::min (n, run.frames - run.consumed);
            if (reporting)
                n = std::min (n, progress->interval);
        }
        else if (flushed > 64 * block + run.skip + run.outputFrames)
        {
            // Bounds the flushing, so a converter that stops delivering cannot keep the caller
            // stepping for ever.
            return failure;
        }
        // A slice of 0 frames, as from a reporting interval of 0, would never use up the budget.
        if (n <= 0 || processed > std::numeric_limits<std::int64_t>::max() - n)
            return failure;

        for (std::int32_t ch = 0; ch < channels; ++ch)
        {
            if (! inputLeft)
            {
                in[ch] = c.stagingB.data() + static_cast<std::int64_t> (ch) * block;
                continue;
            }
            const float* from = run.inputs[ch] + run.consumed;
            float* to = c.stagingA.data() + static_cast<std::int64_t> (ch) * block;
            for (std::int64_t i = 0; i < n; ++i)
            {
                float x = from[i];
                if (! std::isfinite (x))
                {
                    x = 0.0f;
                    ++nonFinite;
                }
                // Cleaning writes to staging, so the caller's source stays unchanged.
                to[i] = std::clamp (x, -1e6f, 1e6f);
            }
            in[ch] = to;
        }

        std::int64_t made = 0;
        if (! c.process (in, channels, n, out, stride, made))
            return failure;

        // Frames before the delay is through and after the converted length are dropped.
        const std::int64_t from = std::max<std::int64_t> (0, run.skip - run.produced);
        // With a skip of 100 and 250 frames made first, frames 100 to 249 go to output 0; the next
        // block starts at output 150.
        const std::int64_t to = std::min (made, run.skip + run.outputFrames - run.produced);
        for (std::int32_t ch = 0; ch < channels; ++ch)
            if (to > from)
                std::copy (out[ch] + from, out[ch] + to, run.outputs[ch] + (run.produced + from - run.skip));
        // Advances only after the copy, whose offsets need the count from before this block.
        run.produced += made;

        processed += n;
        if (! inputLeft)
        {
            flushed += n;
        }
        else
        {
            run.consumed += n;
            if (run.consumed == run.frames)
                nonFiniteAtEnd = nonFinite;
            if (reporting && ! progress->advance (n))
                return failure;
        }
        budget -= n;
        // Both conditions are needed: the output can lag behind the input by the delay, which is
        // what the silent blocks push out.
        if (run.consumed == run.frames && run.produced >= run.skip + run.outputFrames)
        {
            done = 1;
            run.done = 1;
        }
    }
    return done != 0 ? finished : goOn;
}
} // namespace vantrel::session
