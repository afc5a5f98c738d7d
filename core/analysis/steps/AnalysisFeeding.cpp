#include "core/analysis/steps/AnalysisPassSteps.h"

#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/LowEndAnalyzer.h"
#include "core/analysis/plan/AnalyzerFeed.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/analysis/steps/AnalysisPass.h"
#include "core/session/Session.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <type_traits>

namespace vantrel::session::analysispass
{
namespace
{
using Phase = AnalysisPassState::Phase;
using EarlyFeed = AnalysisPassState::EarlyFeed;

// The frames from `from` to `to` to the analyser of `kind`, in blocks of at most 1024 frames, and
// for the stereo kind to the whole-source stereo sums.
void feedKind (Session& s, AnalysisPassState& pass, std::uint8_t kind, std::uint64_t from, std::uint64_t to) noexcept
{
    for (std::uint64_t first = from; first < to; first += blockFrames)
    {
        const std::uint64_t count = std::min (to - first, blockFrames);
        const float* planes[2] {};
        for (std::uint32_t c = 0; c < s.channels; ++c)
            planes[c] = s.sourceChannel (c) + first;
        feedAnalyzers (*s.analyzers, kind, planes, static_cast<std::int32_t> (s.channels), static_cast<std::int32_t> (count));
        if (kind == stereo)
        {
            const float* right = planes[s.channels > 1 ? 1 : 0];
            for (std::uint64_t i = 0; i < count; ++i)
                pass.finishing.stereo.add (planes[0][i], right[i]);
        }
    }
}

// One piece of a team call: a kind fed over the call's frames, one of kind 3's three analysers,
// or the crest analyser's oversampling (part 0) or one share of its band split (parts 1 to 3).
struct FeedTask
{
    std::uint8_t kind = 0;
    std::uint8_t part = 0;
    double weight = 0.0;
};

// What the crest band split's shares of one call start from and reach.
struct CrestShares
{
    MultibandCounters start;
    MultibandCounters reached[3];
    std::uint64_t failures[3] {};
};

const float* crestHalf (const Session& s, const AnalysisPassState& pass, std::uint8_t half) noexcept
{
    return pass.crestWork.get() + static_cast<std::uint64_t> (half) * s.channels * pass.crestStride;
}

// Share `share` of the crest band split over the pending oversampled frames.
void runCrestShare (Session& s, AnalysisPassState& pass, std::int32_t share, CrestShares& shares) noexcept
{
    CrestAnalyzer& a = *s.analyzers->crest();
    shares.reached[share] = multibandShare (a.split, multibandTeamShares[share], shares.start, crestHalf (s, pass, pass.crestHalf),
                                            static_cast<std::int64_t> (pass.crestStride), static_cast<std::int64_t> (4 * pass.crestPending),
                                            static_cast<std::int32_t> (s.channels), shares.failures[share]);
}

// Once every share ran the pending frames: the split takes what they reached, which is the same
// for all of them, and nothing is pending.
void takeCrestShares (Session& s, AnalysisPassState& pass, const CrestShares& shares) noexcept
{
    if (! sameMultibandCounters (shares.reached[0], shares.reached[1]) || ! sameMultibandCounters (shares.reached[0], shares.reached[2]))
        tuningTrap();
    s.analyzers->crest()->takeShares (shares.reached[0],
                                      saturatingAdd (saturatingAdd (shares.failures[0], shares.failures[1]), shares.failures[2]));
    pass.crestPending = 0;
}

// Runs the band split over the pending crest frames: on the team, or on the caller.
void drainCrest (Session& s, AnalysisPassState& pass) noexcept
{
    if (pass.crestPending == 0)
        return;
    CrestShares shares;
    shares.start = multibandCounters (s.analyzers->crest()->split);
    const auto task = [&] (std::int32_t i) noexcept { runCrestShare (s, pass, i, shares); };
    if (teamed (pass))
        pass.team->run (3, task);
    else
        for (std::int32_t i = 0; i < 3; ++i)
            task (i);
    takeCrestShares (s, pass, shares);
}

// The frames from `from` to `to` to one of kind 3's analysers, in blocks of at most 1024 frames.
void feedLowEnd (Session& s, std::int32_t part, std::uint64_t from, std::uint64_t to) noexcept
{
    for (std::uint64_t first = from; first < to; first += blockFrames)
    {
        const std::uint64_t count = std::min (to - first, blockFrames);
        const float* planes[2] {};
        for (std::uint32_t c = 0; c < s.channels; ++c)
            planes[c] = s.sourceChannel (c) + first;
        feedLowEndPart (*s.analyzers, part, planes, static_cast<std::int32_t> (s.channels), static_cast<std::int32_t> (count));
    }
}

// The frames from `from` to `to` oversampled by the crest analyser into the half of its work that
// is not pending, in the chunks its own feed takes them.
void oversampleCrest (Session& s, AnalysisPassState& pass, std::uint64_t from, std::uint64_t to) noexcept
{
    const float* planes[2] {};
    for (std::uint32_t c = 0; c < s.channels; ++c)
        planes[c] = s.sourceChannel (c) + from;
    float* work = pass.crestWork.get() + static_cast<std::uint64_t> (1 - pass.crestHalf) * s.channels * pass.crestStride;
    if (! s.analyzers->crest()->oversampleInto (planes, static_cast<std::int32_t> (s.channels), static_cast<std::int64_t> (to - from),
                                                work, static_cast<std::int64_t> (pass.crestStride)))
        tuningTrap();
}

// Feeds the current kind, unless it was fed ahead, and the kinds riding with it from the first
// frame not yet fed: one block alone, or with a team 32 blocks at once. On the team each member
// takes one piece and walks it over all 32 blocks in their order: a kind, or one of kind 3's
// three analysers, which share nothing. The crest analyser, the heaviest by far, is cut in
// four: one member oversamples these frames while three run the band split's shares over the
// frames it oversampled in the call before, so its band split lags one call behind and catches
// up in the call that feeds the last frames. The heaviest pieces go first, so that a team
// smaller than the pieces starts on the longest.
void feedBlocks (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    std::uint8_t fed[std::extent_v<decltype (AnalysisPassState::early)>] {};
    std::int32_t feeds = 0;
    if (pass.early[kind] != EarlyFeed::fedAhead)
        fed[feeds++] = kind;
    for (std::size_t k = 0; k < std::size (pass.early); ++k)
        if (pass.early[k] == EarlyFeed::riding)
            fed[feeds++] = static_cast<std::uint8_t> (k);

    const std::uint64_t from = pass.framesDone;
    bool crestFed = false;
    for (std::int32_t i = 0; i < feeds; ++i)
        crestFed = crestFed || fed[i] == crest;
    const CrestAnalyzer* crestAnalyzer = s.analyzers->crest();
    const bool crestSplit = crestFed && pass.crestWork != nullptr && crestAnalyzer != nullptr
                            && crestAnalyzer->channels == static_cast<std::int32_t> (s.channels);
    if (teamed (pass) && (feeds > 1 || crestSplit || (feeds == 1 && fed[0] == lowEnd)))
    {
        FeedTask tasks[std::size (fed) + 5];
        std::int32_t count = 0;
        for (std::int32_t i = 0; i < feeds; ++i)
        {
            if (fed[i] == lowEnd)
            {
                tasks[count++] = { lowEnd, 0, 2.0 * analysisWeight (lowEnd) };
                tasks[count++] = { lowEnd, 1, 0.5 * analysisWeight (lowEnd150) };
                tasks[count++] = { lowEnd, 2, 0.5 * analysisWeight (infraLow) };
            }
            else if (fed[i] == crest && crestSplit)
            {
                tasks[count++] = { crest, 0, 0.25 * analysisWeight (crest) };
                for (std::uint8_t share = 1; share <= 3 && pass.crestPending != 0; ++share)
                    tasks[count++] = { crest, share, 0.25 * analysisWeight (crest) };
            }
            else
            {
                tasks[count++] = { fed[i], 0, analysisWeight (fed[i]) };
            }
        }
        for (std::int32_t i = 1; i < count; ++i)
            for (std::int32_t j = i; j > 0 && tasks[j].weight > tasks[j - 1].weight; --j)
                std::swap (tasks[j], tasks[j - 1]);

        const std::uint64_t to = std::min (s.frames, from + blocksPerTeamCall * blockFrames);
        CrestShares shares;
        if (crestSplit && pass.crestPending != 0)
            shares.start = multibandCounters (crestAnalyzer->split);
        pass.team->run (count, [&] (std::int32_t i) noexcept
        {
            const FeedTask& t = tasks[i];
            if (t.kind == lowEnd)
                feedLowEnd (s, t.part, from, to);
            else if (t.kind == crest && crestSplit && t.part == 0)
                oversampleCrest (s, pass, from, to);
            else if (t.kind == crest && crestSplit)
                runCrestShare (s, pass, t.part - 1, shares);
            else
                feedKind (s, pass, t.kind, from, to);
        });
        if (crestSplit)
        {
            if (pass.crestPending != 0)
                takeCrestShares (s, pass, shares);
            pass.crestHalf = static_cast<std::uint8_t> (1 - pass.crestHalf);
            pass.crestPending = to - from;
            if (to >= s.frames)
                drainCrest (s, pass);
        }
        pass.framesFed = to;
        return;
    }
    drainCrest (s, pass);
    const std::uint64_t to = std::min (s.frames, from + blockFrames);
    for (std::int32_t i = 0; i < feeds; ++i)
        feedKind (s, pass, fed[i], from, to);
    pass.framesFed = to;
}

} // namespace

// Phase 1: the next block of at most 1024 frames, fed now unless a team fed it with those before.
void feedStep (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept
{
    // The session's copy holds every channel whole; anything else is a broken load.
    if (s.channels < 1 || s.channels > 2 || ! s.holdsWholeSource())
        tuningTrap();
    if (pass.framesDone < s.frames)
    {
        if (pass.framesFed <= pass.framesDone)
            feedBlocks (s, pass, kind);
        pass.framesDone += std::min (s.frames - pass.framesDone, blockFrames);
    }
    if (pass.framesDone >= s.frames)
    {
        pass.phase = Phase::finish;
        for (EarlyFeed& e : pass.early)
            if (e == EarlyFeed::riding)
                e = EarlyFeed::fedAhead;
    }
}
} // namespace vantrel::session::analysispass
