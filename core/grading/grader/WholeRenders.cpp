#include "core/grading/grader/DamageGrader.h"

#include "core/grading/grader/GraderDetail.h"
#include "core/numeric/WorkerTeam.h"

#include <algorithm>

namespace vantrel::session
{
using namespace grader;

bool DamageGrader::renderWhole (std::int64_t budget) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    if (wholeStep == WholeStep::takingSource && sourceSegments > 1)
    {
        segmentFailed.fill (0);
        team->run (sourceSegments, [this] (std::int32_t k) noexcept { resampleSegment (k); });
        if (std::any_of (segmentFailed.begin(), segmentFailed.end(), [] (std::uint8_t f) { return f != 0; }))
            return false;
        sourceUsed = sourceFrames;
        rendered = frames48;
        wholeStep = WholeStep::chains;
        wholeAt = 0;
        return true;
    }
    if (wholeStep == WholeStep::takingSource)
    {
        // The source at 48 kHz goes into both renders as the blocks would have taken it.
        for (std::int64_t left = budget; left > 0 && rendered < frames48;)
        {
            const std::int64_t most = std::min (left, largestStep);
            const std::int64_t count = takeSourceBlock (most, rendered);
            left -= most;
            const std::array<float*, 2> from = rows (0);
            for (std::int32_t c = 0; c < channels && count > 0; ++c)
                std::copy_n (from[static_cast<std::size_t> (c)], count, keptMaster.get() + c * frames48 + rendered);
            if (count > 0)
                copyIntoReference (rendered, count);
            rendered += std::max<std::int64_t> (count, 0);
        }
        if (rendered >= frames48)
        {
            wholeStep = WholeStep::chains;
            wholeAt = 0;
        }
        return true;
    }
    if (wholeStep == WholeStep::chains)
    {
        bool refused = false;
        if (limitKeptRenders (refused))
        {
            wholeStep = WholeStep::metering;
            wholeAt = 0;
        }
        return ! refused;
    }

    // Both meters over the renders, each on a member of its own and in one call: a meter reads
    // its frames in order whatever their calls, so its figures are those of the blocks. The
    // reference is raised again on its way in as the blocks raised it; the kept copy stays as it
    // left its chain.
    std::array<std::uint8_t, 2> refused {};
    team->run (2, [&] (std::int32_t signal) noexcept {
        const std::array<float*, 2> raised = rows (2);
        for (std::int64_t at = framesDone; at < frames48;)
        {
            const std::int64_t n = std::min ({ largestStep, std::int64_t { blockCapacity }, frames48 - at });
            std::array<const float*, 2> in {};
            for (std::int32_t c = 0; c < channels; ++c)
            {
                const auto k = static_cast<std::size_t> (c);
                if (signal == 0)
                {
                    in[k] = keptMaster.get() + c * frames48 + at;
                    continue;
                }
                std::copy_n (keptReference.get() + c * frames48 + at, n, raised[k]);
                scale (raised[k], n, postGain);
                in[k] = raised[k];
            }
            CoreLoudnessMeter& meter = signal == 0 ? masterMeter : referenceMeter;
            if (! meter.process (in.data(), channels, static_cast<std::int32_t> (n)))
            {
                refused[static_cast<std::size_t> (signal)] = 1;
                return;
            }
            at += n;
        }
    });
    if (refused[0] != 0 || refused[1] != 0)
        return false;
    framesDone = frames48;
    return true;
}

void DamageGrader::resampleSegment (std::int32_t k) noexcept
{
    RationalResampler& r = segmentResamplers[static_cast<std::size_t> (k)];
    const std::int64_t frames48 = plan.frames48;
    const std::int64_t up = plan.ratio.up;
    const std::int64_t down = plan.ratio.down;
    const std::int64_t taps = plan.ratio.tapsPerPhase;
    const std::int64_t skip = r.skip;
    const bool last = k == sourceSegments - 1;
    // Output o falls on source frame o × down / up; the render's frame is o − skip.
    const auto firstOutput = [up, down] (std::int64_t frame) { return (frame * up + down - 1) / down; };
    const std::int64_t from = sourceFrames * k / sourceSegments;
    const std::int64_t to = sourceFrames * (k + 1) / sourceSegments;
    const std::int64_t begin = k == 0 ? skip : firstOutput (from);
    const std::int64_t end = last ? frames48 + skip : firstOutput (to);

    std::array<const float*, 2> in {};
    std::array<float*, 2> out {};
    const auto feed = [&] (std::int64_t at, std::int64_t frames, float* const* into, std::int64_t most) {
        for (std::int32_t c = 0; c < channels; ++c)
            in[static_cast<std::size_t> (c)] = source[static_cast<std::size_t> (c)] + at;
        return std::int64_t { r.process (in.data(), static_cast<std::int32_t> (frames), into, most) };
    };
    if (k == 0)
    {
        r.reset();
    }
    else
    {
        r.startAt (from - (taps - 1));
        feed (from - (taps - 1), taps - 1, nullptr, 0);
    }
    std::int64_t got = 0;
    const auto into = [&] {
        for (std::int32_t c = 0; c < channels; ++c)
            out[static_cast<std::size_t> (c)] = keptMaster.get() + c * frames48 + (begin - skip) + got;
        return out.data();
    };
    got += feed (from, to - from, into(), end - begin);
    // After the source, silence brings out what the filter still holds, as the blocks did.
    for (std::int64_t calls = 0; last && got < end - begin && calls < end - begin + 2; ++calls)
    {
        const std::int64_t written = r.process (nullptr, static_cast<std::int32_t> (largestStep), into(), end - begin - got);
        got += written;
    }
    segmentFailed[static_cast<std::size_t> (k)] = got == end - begin ? 0 : 1;
    copyIntoReference (begin - skip, got);
}

void DamageGrader::copyIntoReference (std::int64_t at, std::int64_t count) noexcept
{
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const float* master = keptMaster.get() + c * plan.frames48 + at;
        float* reference = keptReference.get() + c * plan.frames48 + at;
        std::copy_n (master, count, reference);
        if (inputScaled != 0)
            scale (reference, count, inputScale);
    }
}

bool DamageGrader::limitKeptRenders (bool& refused) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    refused = false;
    if (wholeAt >= frames48)
    {
        refused = ! flushKeptRender (0) || ! flushKeptRender (1);
        return ! refused;
    }

    // A wave of both renders through their chains in place.
    const std::int64_t n = std::min (waves->waveFrames, frames48 - wholeAt);
    std::array<float*, 2> master {};
    std::array<float*, 2> reference {};
    for (std::int32_t c = 0; c < channels; ++c)
    {
        master[static_cast<std::size_t> (c)] = keptMaster.get() + c * frames48 + wholeAt;
        reference[static_cast<std::size_t> (c)] = keptReference.get() + c * frames48 + wholeAt;
    }
    const std::int32_t block = masterChain->block;
    const bool paired = block > 0 && n % block == 0 && masterChain->wavesServe (*waves, team) && referenceChain.wavesServe (*waves, team)
                        && masterChain->readyForWave() && referenceChain.readyForWave();
    bool ok = true;
    if (paired)
    {
        // The stages before the limiters hold the two renders' state apart: they run at once, and
        // then the team limits one wave after the other.
        const std::int64_t blocks = n / block;
        team->run (2, [&] (std::int32_t task) noexcept {
            if (task == 0)
                masterChain->stageWave (master.data(), blocks, *waves);
            else
                referenceChain.stageWave (reference.data(), blocks, *waves, 1);
        });
        ok = masterChain->limitStagedWave (master.data(), blocks, *waves, team);
        ok = referenceChain.limitStagedWave (reference.data(), blocks, *waves, team, 1) && ok;
    }
    else
    {
        ok = masterChain->processOnTeam (master.data(), channels, static_cast<int> (n), *waves, team);
        ok = referenceChain.processOnTeam (reference.data(), channels, static_cast<int> (n), *waves, team) && ok;
    }
    if (! ok)
    {
        refused = true;
        return false;
    }
    placeWave (0, n);
    placeWave (1, n);
    wholeAt += n;
    return false;
}

void DamageGrader::placeWave (std::int32_t signal, std::int64_t n) noexcept
{
    // Frame t of what the chain put out is the render's frame t - latency, so it moves back by
    // the latency, over frames already moved on.
    float* kept = signal == 0 ? keptMaster.get() : keptReference.get();
    const std::int64_t from = std::max (wholeAt, latency);
    for (std::int32_t c = 0; c < channels && from < wholeAt + n; ++c)
    {
        float* row = kept + c * plan.frames48;
        std::copy (row + from, row + wholeAt + n, row + from - latency);
    }
}

bool DamageGrader::flushKeptRender (std::int32_t signal) noexcept
{
    // Silence flushes the chain's latency: what comes out fills the render's last frames.
    const std::int64_t frames48 = plan.frames48;
    ProcessingChain& chain = signal == 0 ? *masterChain : referenceChain;
    float* kept = signal == 0 ? keptMaster.get() : keptReference.get();
    const std::array<float*, 2> tail = rows (1);
    for (std::int64_t t = frames48; t < frames48 + latency;)
    {
        const std::int64_t n = std::min<std::int64_t> (blockCapacity, frames48 + latency - t);
        for (std::int32_t c = 0; c < channels; ++c)
            std::fill_n (tail[static_cast<std::size_t> (c)], n, 0.0f);
        if (! chain.process (tail.data(), channels, static_cast<int> (n)))
            return false;
        for (std::int32_t c = 0; c < channels; ++c)
            for (std::int64_t i = std::max<std::int64_t> (0, latency - t); i < n; ++i)
                kept[c * frames48 + t + i - latency] = tail[static_cast<std::size_t> (c)][i];
        t += n;
    }
    return true;
}
} // namespace vantrel::session
