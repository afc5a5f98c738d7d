/*
 * Raises and lowers the sample rate of up to 16 channels through a chain of 2x filter stages;
 * upsample runs stage 0 first and downsample runs it last. A successful prepare has to come before
 * any processing, since it sizes and fills the arrays that the other methods index without checks.
 * Each channel passes through all stages one chunk at a time, with intermediate blocks alternating
 * between two halves of the scratch. Filter histories carry over from chunk to chunk and call to
 * call, so the blocks of a stream must arrive in order until reset.
 */
#include "core/numeric/HalfbandCascade.h"

#include "core/numeric/FirKernels.h"
#include "core/numeric/Kaiser.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vantrel::session
{
namespace
{
// Base-rate frames taken through the whole chain at a time. The scratch is sized from it, so both
// directions must split their input by this same number.
constexpr int chunkFrames = 64;
constexpr double pi = 3.141592653589793;
} // namespace

bool HalfbandCascade::prepare (const OversamplerPlan& newPlan, int newChannels)
{
    // Both ranges are checked before the first assignment, so a refusal leaves the earlier setup
    // intact.
    if (newChannels < 1 || newChannels > 16 || newPlan.stageCount < 1 || newPlan.stageCount > 6)
        return false;
    plan = newPlan;
    halfbandStageLayout (plan, layout);
    channels = newChannels;
    coefficients.assign (static_cast<size_t> (layout.coefficientCount), 0.0f);
    // design reads the plan and layout and writes into the coefficient array, so all three must be
    // in place before it runs.
    design();
    state.assign (static_cast<size_t> (channels) * static_cast<size_t> (layout.stateCount), 0.0f);
    positions.assign (static_cast<size_t> (channels * plan.stageCount * 3), 0);
    // Two halves of factor / 2 × 64 floats each. The largest intermediate block runs at half the
    // oversampled rate: at factor 8 it has 4 × 64 = 256 samples. The full-rate block stays in the
    // caller's buffers.
    scratch.assign (static_cast<size_t> (plan.factor / 2) * chunkFrames * 2, 0.0f);
    return true;
}

// Each filter is a sinc under a Kaiser window of beta 9.5, rescaled after windowing so that its
// gain at zero frequency is exactly one up to rounding.
void HalfbandCascade::design()
{
    // Entries that the loops below do not reach stay zero, so padding in a row adds nothing to a
    // dot product.
    std::fill (coefficients.begin(), coefficients.end(), 0.0f);
    const double i0Beta = besselI0 (9.5);

    const int n = plan.halfLength;
    const int M = 2 * n;
    const int r0 = layout.rowLength[0];
    const int h0 = layout.firstHistoryLength;
    float* prototype = coefficients.data() + layout.downCoefficients[0];
    const double omega = plan.cutoff * 6.283185307179586;
    const double centre = static_cast<double> (M - 1) * 0.5;
    double total = 0.0;
    for (int i = 0; i < M; ++i)
    {
        const double t = static_cast<double> (i) - centre; // never 0: M is even
        const double s = portableSin (omega * t);
        // Window position, from -1 at the first tap to 1 at the last. Rounding could push 1 - u *
        // u just below zero at the ends, and the clamp keeps the square root from giving NaN.
        const double u = static_cast<double> (2 * (i - n) + 1) / static_cast<double> (M - 1);
        const double w2 = std::max (1.0 - u * u, 0.0);
        const double window = besselI0 (9.5 * std::sqrt (w2)) / i0Beta;
        const double tap = window * (s / (t * pi));
        prototype[i] = static_cast<float> (tap);
        total += tap;
    }
    // Scales the taps to a sum of 1, which is unity gain when decimating.
    const auto norm = static_cast<float> (1.0 / total);
    for (int i = 0; i < h0; ++i)
        prototype[i] = prototype[i] * norm;
    for (int j = 0; j < n; ++j)
    {
        // Splits the prototype into the two interpolation phases: taps 0, 2, 4... make the first
        // output of each pair and taps 1, 3, 5... the second.
        coefficients[static_cast<size_t> (j)] = prototype[2 * j];
        coefficients[static_cast<size_t> (r0 + j)] = prototype[2 * j + 1];
    }

    for (int k = 1; k < plan.stageCount; ++k)
    {
        const int e = halfbandOrder (k);
        const int taps = 4 * e + 3;
        // Holds the 2e + 2 non-zero taps beside the centre, so e may be at most 31.
        double c[64] = {};
        double sum = 0.0;
        for (int l = 0; l <= 2 * e + 1; ++l)
        {
            // Odd distance from the centre tap, where the half-band sinc is +1/(πd) or -1/(πd) in
            // turn. For e = 1 the distances are 3, 1, 1, 3 and the signs -, +, +, -.
            const int d = std::abs (2 * l - (2 * e + 1));
            const double sign = ((d - 1) / 2) % 2 == 1 ? -1.0 : 1.0;
            const double v = static_cast<double> (4 * l - taps + 1) / static_cast<double> (4 * e + 2);
            const double window = besselI0 (9.5 * std::sqrt (std::max (1.0 - v * v, 0.0))) / i0Beta;
            c[l] = window * (sign / (static_cast<double> (d) * pi));
            sum += c[l];
        }
        // The even taps of a half-band filter sum to one half; the 0.5 centre tap makes the rest.
        const double scale = 0.5 / sum;
        float* up = coefficients.data() + layout.upCoefficients[static_cast<size_t> (k)];
        float* down = coefficients.data() + layout.downCoefficients[static_cast<size_t> (k)];
        for (int l = 0; l <= 2 * e + 1; ++l)
        {
            const auto value = static_cast<float> (scale * c[l]);
            down[l] = value;
            // Interpolation sees a zero between every two inputs, which halves the level, so its
            // taps are doubled.
            up[l] = value + value;
        }
    }
}

int& HalfbandCascade::position (int channel, int stage, PositionSlot slot) noexcept
{
    // Three slots per stage, stages within channels. With 3 stages, channel 1, stage 2, centreSlot
    // is (1 * 3 + 2) * 3 + 2 = 17, the last of the 18 entries for two channels.
    return positions[static_cast<size_t> ((channel * plan.stageCount + stage) * 3 + slot)];
}

float* HalfbandCascade::channelState (int channel) noexcept
{
    return state.data() + static_cast<size_t> (channel) * static_cast<size_t> (layout.stateCount);
}

// Stage k writes half k % 2 and its neighbours the other one, so no stage overwrites the block it
// is reading. All channels and both directions share these halves, so calls on one object must not
// overlap.
float* HalfbandCascade::scratchHalf (int stage) noexcept
{
    return scratch.data() + static_cast<size_t> (stage % 2) * static_cast<size_t> (plan.factor / 2 * chunkFrames);
}

void HalfbandCascade::upsampleFirstStage (int channel, const float* input, int count, float* output) noexcept
{
    const int r0 = layout.rowLength[0];
    float* history = channelState (channel) + layout.upHistory[0];
    int& pos = position (channel, 0, upSlot);
    const float* even = coefficients.data() + layout.upCoefficients[0];
    const float* odd = even + r0;
    for (int m = 0; m < count; ++m)
    {
        const float* window = history + detail::pushHistory (history, pos, r0, input[m]);
        const float a = detail::dotProduct (even, window, r0);
        const float b = detail::dotProduct (odd, window, r0);
        // Each phase holds about half of the prototype's unit sum; doubling restores the level.
        output[2 * m] = a + a;
        output[2 * m + 1] = b + b;
    }
}

void HalfbandCascade::upsampleStage (int stage, int channel, const float* input, int count, float* output) noexcept
{
    const auto s = static_cast<size_t> (stage);
    const int e = halfbandOrder (stage);
    const int row = layout.rowLength[s];
    float* history = channelState (channel) + layout.upHistory[s];
    int& pos = position (channel, stage, upSlot);
    const float* interpolation = coefficients.data() + layout.upCoefficients[s];
    for (int m = 0; m < count; ++m)
    {
        const int p = detail::pushHistory (history, pos, row, input[m]);
        output[2 * m] = detail::dotProduct (interpolation, history + p, row);
        // The odd phase is the centre tap alone: the input e samples earlier.
        output[2 * m + 1] = history[p + e];
    }
}

int HalfbandCascade::upsample (const float* const* input, int channelCount, int frames, float* const* output) noexcept
{
    // Channels beyond the prepared count are skipped and their outputs left untouched.
    const int used = std::min (channelCount, channels);
    const int last = plan.stageCount - 1;
    for (int c = 0; c < used; ++c)
        for (int start = 0; start < frames; start += chunkFrames)
        {
            const float* source = input[c] + start;
            // 150 frames go as 64, 64 and 22; at factor 4 their outputs start at samples 0, 256
            // and 512.
            int count = std::min (chunkFrames, frames - start);
            for (int k = 0; k <= last; ++k)
            {
                float* target = k == last ? output[c] + static_cast<size_t> (start) * static_cast<size_t> (plan.factor)
                                          : scratchHalf (k);
                if (k == 0)
                    upsampleFirstStage (c, source, count, target);
                else
                    upsampleStage (k, c, source, count, target);
                source = target;
                count *= 2;
            }
        }
    return frames;
}

void HalfbandCascade::downsample (const float* const* input, int channelCount, int frames, float* const* output) noexcept
{
    const int used = std::min (channelCount, channels);
    for (int c = 0; c < used; ++c)
        for (int start = 0; start < frames; start += chunkFrames)
        {
            const int chunk = std::min (chunkFrames, frames - start);
            const float* source = input[c] + static_cast<size_t> (start) * static_cast<size_t> (plan.factor);
            int count = chunk * plan.factor;
            // The counts mirror upsample: at factor 8 a full chunk shrinks from 512 to 256, 128
            // and 64 samples.
            for (int k = plan.stageCount - 1; k >= 0; --k)
            {
                float* target = k == 0 ? output[c] + start : scratchHalf (k);
                if (k == 0)
                    downsampleStageAlt (c, source, count, target);
                else
                    downsampleStage (k, c, source, count, target);
                source = target;
                count /= 2;
            }
        }
}

void HalfbandCascade::downsampleStage (int stage, int channel, const float* input, int inputCount, float* output) noexcept
{
    const auto s = static_cast<size_t> (stage);
    const int e = halfbandOrder (stage);
    const int row = layout.rowLength[s];
    float* history = channelState (channel) + layout.downHistory[s];
    float* centre = channelState (channel) + layout.centreDelay[s];
    int& pos = position (channel, stage, downSlot);
    int& centrePos = position (channel, stage, centreSlot);
    const float* decimation = coefficients.data() + layout.downCoefficients[s];
    // Chooses which sample of each pair the output is centred on the filter from: the second when
    // shifted, the first otherwise. The filter row takes that sample's phase and the centre delay
    // takes the other.
    const bool shifted = plan.stageShift[s] != 0;
    for (int m = 0; m + 1 < inputCount; m += 2)
    {
        const float x0 = input[m];
        const float x1 = input[m + 1];
        if (shifted)
        {
            // The centre tap lies 2e + 1 samples back. From x1 that is the x0 of e pairs ago, so
            // this x0 must be pushed before the read. The 0.5 tap is applied on the way in.
            const int q = detail::pushHistory (centre, centrePos, e + 1, 0.5f * x0);
            const int p = detail::pushHistory (history, pos, row, x1);
            output[m / 2] = detail::dotProduct (decimation, history + p, row) + centre[q + e];
        }
        else
        {
            const int p = detail::pushHistory (history, pos, row, x0);
            // Counted from x0, the centre tap falls on an x1 that is e pairs older than the
            // previous pair's. The delay is therefore read before the current x1 goes in; pushing
            // first would make the centre two samples too recent.
            output[m / 2] = detail::dotProduct (decimation, history + p, row) + centre[centrePos + e];
            detail::pushHistory (centre, centrePos, e + 1, 0.5f * x1);
        }
    }
}

void HalfbandCascade::downsampleStageAlt (int channel, const float* input, int inputCount, float* output) noexcept
{
    const int h0 = layout.firstHistoryLength;
    float* history = channelState (channel) + layout.downHistory[0];
    int& pos = position (channel, 0, downSlot);
    const float* prototype = coefficients.data() + layout.downCoefficients[0];
    const bool shifted = plan.stageShift[0] != 0;
    for (int m = 0; m + 1 < inputCount; m += 2)
    {
        // Both samples of a pair must enter the history, although only one of the two positions
        // yields an output; the shift selects which.
        int p = detail::pushHistory (history, pos, h0, input[m]);
        if (! shifted)
            output[m / 2] = detail::dotProduct (prototype, history + p, h0);
        p = detail::pushHistory (history, pos, h0, input[m + 1]);
        if (shifted)
            output[m / 2] = detail::dotProduct (prototype, history + p, h0);
    }
}

// Brings back the silent start that prepare leaves, without resizing anything.
void HalfbandCascade::reset() noexcept
{
    std::fill (state.begin(), state.end(), 0.0f);
    std::fill (scratch.begin(), scratch.end(), 0.0f);
    std::fill (positions.begin(), positions.end(), 0);
}
} // namespace vantrel::session
