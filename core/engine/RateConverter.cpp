/*
 * Converts multichannel audio between sample rates through a cascade of polyphase filter stages.
 * Preparation plans the stages and allocates everything, so that streaming afterwards only moves
 * samples: input is cut into chunks, widened to double, passed from stage to stage and narrowed to
 * float at the end. Filter phase, countdown to the next output and ring position are kept per
 * stage and shared by all channels, while each channel has its own history. A whole conversion is
 * armed separately, with its lengths checked and the cascade's delay recorded as output frames to
 * skip.
 */
#include "core/engine/RateConverter.h"

#include "core/chain/ConverterStages.h"
#include "core/engine/KaiserPolyphase.h"
#include "core/numeric/ResamplerPlan.h"
#include "core/numeric/SampleClean.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

/** The dot product of T history values (newest first) with one phase row, in four partial sums
    over the tap index modulo 4. */
double phaseDot (const double* history, const double* row, std::int32_t taps) noexcept
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::int32_t k = 0;
    for (; k + 4 <= taps; k += 4)
    {
        s0 += history[k] * row[k];
        s1 += history[k + 1] * row[k + 1];
        s2 += history[k + 2] * row[k + 2];
        s3 += history[k + 3] * row[k + 3];
    }
    // The planner pads every row to a multiple of four taps; a shorter tail still counts.
    for (; k < taps; ++k)
        s0 += history[k] * row[k];
    // Floating-point addition is not associative, so the grouping here and in the loops fixes the
    // last bits of every output sample. A rewrite that sums in another order changes the results.
    return (s3 + s2) + (s1 + s0);
}

// Compares half-open byte ranges, so buffers that merely touch do not overlap. The addresses are
// compared as integers because ordering pointers into unrelated arrays is unspecified in C++.
bool overlaps (const float* a, std::int64_t na, const float* b, std::int64_t nb) noexcept
{
    const auto a0 = reinterpret_cast<std::uintptr_t> (a), b0 = reinterpret_cast<std::uintptr_t> (b);
    const auto a1 = a0 + static_cast<std::uintptr_t> (std::max<std::int64_t> (na, 0)) * sizeof (float);
    const auto b1 = b0 + static_cast<std::uintptr_t> (std::max<std::int64_t> (nb, 0)) * sizeof (float);
    return a0 < b1 && b0 < a1;
}
} // namespace

// Two flags tell how far preparation got: `prepared` means the cascade can stream through
// `process`, `ready` that the buffers of a whole conversion exist too, which `start` requires. A
// refusal by the footprint clears only `ready` and leaves an earlier cascade as it was.
bool RateConverter::prepare (double source, double target, std::int32_t channelCount, std::int32_t blockFrames)
{
    ready = 0;
    conversion.running = 0;
    const ConverterFootprint footprint = converterFootprint (source, target, channelCount, blockFrames);
    if (footprint.valid == 0)
        return false;
    if (! build (converterDesign (source, target), channelCount, blockFrames))
        return false;

    sourceRate = source;
    targetRate = target;
    channels = channelCount;
    block = blockFrames;
    // The output block is the one the plan builder counted in the footprint's buffer bytes.
    maxOut = static_cast<std::int32_t> (footprint.mostOutputFrames);
    try
    {
        // Widened before multiplying, so that channels times frames is not computed in 32 bits.
        const auto n = static_cast<std::uint64_t> (channelCount);
        output.assign (n * static_cast<std::uint64_t> (maxOut), 0.0f);
        stagingA.assign (n * static_cast<std::uint64_t> (blockFrames), 0.0f);
        stagingB.assign (n * static_cast<std::uint64_t> (blockFrames), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    outPos = 0;
    ready = 1;
    return true;
}

bool RateConverter::build (const ResamplerRequest& design, std::int32_t channelCount, std::int32_t blockFrames)
{
    // Stays 0 until every table and buffer exists, so a failed allocation leaves a converter that
    // `process` refuses rather than one with half its buffers.
    prepared = 0;
    const ConverterStages stages = planConverterStages (design, channelCount, blockFrames);
    if (stages.valid == 0)
        return false;

    const auto stageCount = static_cast<std::size_t> (stages.plan.stageCount);
    const auto n = static_cast<std::size_t> (channelCount);
    try
    {
        tables.assign (stageCount, {});
        stageFrames.assign (stageCount, 0);
        // Histories and work buffers are stored stage by stage, channel c of stage s at s * n + c.
        // The stride is the prepared channel count, which `run` and `dropChannels` must use even
        // when fewer channels are streaming.
        histories.assign (stageCount * n, {});
        work.assign (stageCount * n, {});
        for (std::size_t s = 0; s < stageCount; ++s)
        {
            const ResamplerStage& stage = stages.plan.stages[s];
            tables[s] = designKaiserPolyphase (stage, design.attenuationDb);
            stageFrames[s] = static_cast<std::int32_t> (stages.stageFrames[s]);
            for (std::size_t c = 0; c < n; ++c)
            {
                // Twice the taps, because `run` writes each sample at two places to read a full
                // row without wrapping.
                histories[s * n + c].assign (2 * static_cast<std::size_t> (stage.paddedTaps), 0.0);
                work[s * n + c].assign (static_cast<std::size_t> (stageFrames[s]), 0.0);
            }
        }
        inputs.assign (n, std::vector<double> (static_cast<std::size_t> (std::max<std::int64_t> (blockFrames, stages.minBlock)), 0.0));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    plan = stages.plan;
    chunk = blockFrames;
    minBlock = static_cast<std::int32_t> (stages.minBlock);
    // Also the stride of the arrays built above, so it must change only together with them.
    maxChannels = channelCount;
    prepared = 1;
    reset();
    return true;
}

// Returns the cascade to the start of a stream without touching tables or sizes. It is also what
// lifts `failed`, after which `process` accepts input again.
void RateConverter::reset() noexcept
{
    for (auto& h : histories)
        std::fill (h.begin(), h.end(), 0.0);
    channelsInUse = 0;
    phase.fill (0);
    // `needed` counts the input samples still to come before a stage's next output. Starting at 1
    // makes the very first sample produce one, from phase row 0 over a history that is otherwise
    // silent.
    needed.fill (1);
    ringPos.fill (0);
    failed = 0;
}

bool RateConverter::start (const float* const* in, std::int32_t channelCount, std::int64_t frames, float* const* out,
                           std::int64_t outputFrames, ProgressReporter* reporter) noexcept
{
    conversion.running = 0;
    // The caller must pass exactly the output length the rates give for this input; a longer or
    // shorter one is refused.
    if (ready == 0 || channelCount != channels || frames < 0 || outputFrames != resampledFrames (sourceRate, targetRate, frames))
        return false;
    if (outputFrames >= 1 && ! pointersDisjoint (in, out, channelCount, frames, outputFrames))
        return false;

    std::int64_t skip = 0;
    if (plan.sameRate == 0 && plan.valid != 0 && plan.stageCount > 0)
    {
        // The cascade's group delay in output frames: each stage delays by its taps per phase
        // in its own input frames.
        const double last = static_cast<double> (plan.stages[plan.stageCount - 1].outRate);
        // Summed as a fraction and rounded once, so rounding errors do not add up over the stages.
        // A single stage of 32 taps per phase from 44100 to 88200 Hz gives 32 x 2 = 64 frames.
        double delay = 0.0;
        for (std::uint32_t s = 0; s < plan.stageCount; ++s)
            delay += static_cast<double> (plan.stages[s].tapsPerPhase) * last / static_cast<double> (plan.stages[s].inRate);
        skip = std::llround (delay);
    }
    // Keeps the output length plus the skip and one more output block within 64 bits. Subtracting
    // from the maximum avoids the overflow that adding them up could cause.
    if (int64Max - maxOut - skip < outputFrames)
        return false;
    // The last check that can refuse, placed before the reset so that a refusal leaves the stream
    // state alone. A conversion without output begins no phase.
    if (outputFrames >= 1 && reporter != nullptr && ! reporter->beginPhase (0, 0, 0, frames, frames))
        return false;

    reset();
    conversion.inputs = in;
    conversion.outputs = out;
    conversion.frames = frames;
    conversion.outputFrames = outputFrames;
    conversion.consumed = 0;
    conversion.produced = 0;
    conversion.skip = skip;
    // With nothing to produce the conversion is finished as soon as it starts.
    conversion.done = outputFrames == 0 ? 1 : 0;
    if (outputFrames == 0)
        outPos = 0;
    conversion.running = 1;
    return true;
}

// An upper bound for any phase the stages may be in, not the exact count. Each stage gives at most
// n x up / down, rounded down, plus one: 100 frames through 160/147 give 108 + 1 = 109, which the
// next stage takes as its input.
std::int64_t RateConverter::outputBound (std::int64_t frames) const noexcept
{
    if (prepared == 0 || frames < 0)
        return 0;
    if (plan.sameRate != 0)
        return frames;
    std::int64_t n = frames;
    for (std::uint32_t s = 0; s < plan.stageCount; ++s)
    {
        const ResamplerStage& stage = plan.stages[s];
        // Tested before multiplying. The saturated result exceeds any smaller capacity, so
        // `process` then refuses the call.
        if (n > (int64Max - 1) / stage.up)
            return int64Max;
        n = n * stage.up / stage.down + 1;
    }
    return n;
}

bool RateConverter::process (const float* const* input, std::int32_t channelCount, std::int64_t frames, float* const* out,
                             std::int64_t capacity, std::int64_t& written) noexcept
{
    written = 0;
    if (frames < 0 || channelCount < 0 || capacity < 0 || prepared == 0 || failed != 0 || channelCount > maxChannels)
        return false;
    if (frames == 0)
        return true;

    if (channelCount == 0)
    {
        // Advances every stage as `frames` frames of input would, in closed form: first into
        // temporaries, so that a count too large to follow changes nothing.
        std::array<std::int32_t, 3> p = phase, need = needed, ring = ringPos;
        std::int64_t b = frames;
        for (std::uint32_t s = 0; s < plan.stageCount; ++s)
        {
            const ResamplerStage& stage = plan.stages[s];
            const std::int64_t L = stage.up, M = stage.down, taps = stage.paddedTaps;
            if (b > int64Max / (L + 1) - M)
                return false;
            // The ring runs backwards, one step per input sample. The remainder of a negative
            // number is negative in C++, hence the second modulo: position 2 after 5 samples with
            // 8 taps is -3, which becomes 5.
            ring[s] = static_cast<std::int32_t> (((ring[s] - b) % taps + taps) % taps);
            // Too few samples for an output: only the countdown moves, and later stages see no
            // input.
            if (b < need[s])
            {
                need[s] = static_cast<std::int32_t> (need[s] - b);
                b = 0;
                continue;
            }
            // Counts in steps of 1/L of an input sample. With L = 2, M = 3, phase 0, one sample
            // needed and 5 arriving, r is 9, so 4 outputs are made; next is 12, leaving phase 0
            // and 1 + 6 - 5 = 2 samples needed, as the loop in `run` would.
            const std::int64_t r = (b - need[s] + 1) * L - p[s] - 1;
            const std::int64_t outputs = r / M + 1;
            const std::int64_t next = M + (r - r % M) + p[s];
            p[s] = static_cast<std::int32_t> (next % L);
            need[s] = static_cast<std::int32_t> (need[s] + next / L - b);
            b = outputs;
        }
        // No channel supplied samples for this stretch, so the old histories no longer fit. A
        // channel that returns starts from silence, but on the right phase of the output grid.
        dropChannels (0);
        phase = p;
        needed = need;
        ringPos = ring;
        return true;
    }

    // The room is checked against the bound up front, so the loop below needs no check of its own
    // on the caller's buffers.
    if (input == nullptr || out == nullptr || capacity < outputBound (frames))
        return false;
    for (std::int32_t c = 0; c < channelCount; ++c)
        if (input[c] == nullptr || out[c] == nullptr)
            return false;
    dropChannels (channelCount);

    // Equal rates skip the cascade: samples are copied as they are, and no stage state moves.
    if (plan.sameRate != 0)
    {
        for (std::int32_t c = 0; c < channelCount; ++c)
            std::copy (input[c], input[c] + frames, out[c]);
        written = frames;
        return true;
    }

    std::int64_t offset = 0;
    for (std::int64_t at = 0; at < frames;)
    {
        // The work buffers are sized for one chunk. Stage state carries over between chunks, so
        // where the input is cut does not affect the output.
        const auto length = static_cast<std::int32_t> (std::min<std::int64_t> (chunk, frames - at));
        for (std::int32_t c = 0; c < channelCount; ++c)
        {
            const float* from = input[c] + at;
            double* to = inputs[static_cast<std::size_t> (c)].data();
            for (std::int32_t i = 0; i < length; ++i)
                to[i] = cleanSample (from[i]);
        }
        // On failure `written` stays 0, even if earlier chunks have already been stored in the
        // output.
        offset += run (channelCount, length, out, offset);
        if (failed != 0)
            return false;
        at += length;
    }
    written = offset;
    return true;
}

std::int32_t RateConverter::run (std::int32_t channelCount, std::int32_t frames, float* const* outputs, std::int64_t offset) noexcept
{
    if (channelCount <= 0 || channelCount > maxChannels || plan.stageCount == 0 || outputs == nullptr || frames <= 0
        || static_cast<std::size_t> (frames) > inputs[0].size())
        return 0;

    const auto width = static_cast<std::size_t> (maxChannels);
    std::int32_t n = frames;
    for (std::uint32_t s = 0; s < plan.stageCount; ++s)
    {
        const ResamplerStage& stage = plan.stages[s];
        const std::int32_t L = stage.up, M = stage.down, taps = stage.paddedTaps;
        const double* table = tables[s].data();
        const std::int32_t room = stageFrames[s];
        std::int32_t p = phase[s], need = needed[s], ring = ringPos[s];
        std::int32_t made = 0;
        for (std::int32_t c = 0; c < channelCount; ++c)
        {
            // Every channel starts from the stage's saved state; all of them end in the same one.
            p = phase[s];
            need = needed[s];
            ring = ringPos[s];
            const double* in = s == 0 ? inputs[static_cast<std::size_t> (c)].data() : work[(s - 1) * width + static_cast<std::size_t> (c)].data();
            double* history = histories[s * width + static_cast<std::size_t> (c)].data();
            double* out = work[s * width + static_cast<std::size_t> (c)].data();
            made = 0;
            for (std::int32_t i = 0; i < n; ++i)
            {
                // Each sample is written twice, taps apart, so that a row never wraps.
                ring = ring == 0 ? taps - 1 : ring - 1;
                history[ring] = history[ring + taps] = in[i];
                --need;
                // One input sample can yield several outputs when a stage raises the rate. With L
                // = 160 and M = 147, phase 0 moves to 147 with no new sample needed, so a second
                // output follows at once; then 294 leaves phase 134 and one sample needed.
                while (need == 0)
                {
                    // Stops before writing past the work buffer. Histories and earlier stages have
                    // already advanced by then, so the stream cannot be resumed and stays failed
                    // until a reset.
                    if (made >= room)
                    {
                        failed = 1;
                        return 0;
                    }
                    out[made++] = phaseDot (history + ring, table + static_cast<std::size_t> (p) * static_cast<std::size_t> (taps), taps);
                    p += M;
                    need = p / L;
                    p %= L;
                }
            }
        }
        // Saved only after the last channel, since each channel has to start from the same old
        // state.
        phase[s] = p;
        needed[s] = need;
        ringPos[s] = ring;
        // What this stage made is the next stage's input; zero is fine and leaves the later stages
        // unchanged.
        n = made;
    }

    const std::size_t last = (plan.stageCount - 1) * width;
    for (std::int32_t c = 0; c < channelCount; ++c)
    {
        const double* from = work[last + static_cast<std::size_t> (c)].data();
        float* to = outputs[c] + offset;
        for (std::int32_t i = 0; i < n; ++i)
            to[i] = static_cast<float> (from[i]);
    }
    return n;
}

// Sets how many channels are streaming and silences the histories of those that stop, so that one
// coming back does not replay old sound. Raising the count clears nothing, because histories
// beyond it are already zero. Returns the previous count.
std::int32_t RateConverter::dropChannels (std::int32_t from) noexcept
{
    const std::int32_t before = channelsInUse;
    const auto width = static_cast<std::size_t> (maxChannels);
    const std::int32_t first = std::clamp (from, 0, maxChannels);
    for (std::size_t s = 0; s < tables.size(); ++s)
        for (std::int32_t c = first; c < channelsInUse && c < maxChannels; ++c)
        {
            auto& h = histories[s * width + static_cast<std::size_t> (c)];
            std::fill (h.begin(), h.end(), 0.0);
        }
    channelsInUse = first;
    return before;
}

// Checks each output against every input and every earlier output, where `a` is the input length
// and `b` the output length. Inputs are not compared with one another, so two channels may read
// the same buffer. A null table or channel gives false, as an overlap does.
bool pointersDisjoint (const float* const* inputs, const float* const* outputs, std::int32_t channels, std::int64_t a,
                       std::int64_t b) noexcept
{
    if (inputs == nullptr || outputs == nullptr)
        return false;
    if (channels <= 0)
        return true;
    for (std::int32_t c = 0; c < channels; ++c)
        if (inputs[c] == nullptr || outputs[c] == nullptr)
            return false;
    for (std::int32_t o = 0; o < channels; ++o)
    {
        for (std::int32_t i = 0; i < channels; ++i)
            if (overlaps (outputs[o], b, inputs[i], a))
                return false;
        for (std::int32_t p = 0; p < o; ++p)
            if (overlaps (outputs[o], b, outputs[p], b))
                return false;
    }
    return true;
}
} // namespace vantrel::session
