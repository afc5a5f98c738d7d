#include "core/engine/EngineSteps.h"

#include "core/numeric/WorkerTeam.h"

#include <algorithm>

namespace vantrel::session::detail
{
namespace
{
std::int32_t deliveryEnds (MasterEngine& e, DeliveryStatus status, DeliveryReason reason) noexcept
{
    e.results.delivery.mark (status, reason);
    e.state = EngineState::finished;
    return goOn;
}

// The programme floor comes from the session's crest analysis: none is known while it is pending
// (or without one); once it is done its floor rows stand beside the statistics when its report
// belongs to them; an analysis that did not run gives its own reason.
void judgeProgrammeFloor (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    DeliveryStats& d = e.results.delivery;
    s.floorApplied = 0;
    const EngineJob* job = e.job;
    const AnalysisItem* crest = job != nullptr ? job->crestItem : nullptr;
    if (crest == nullptr || job->floorMatches == nullptr || crest->state == ItemState::pending)
    {
        d.mark (DeliveryStatus::notMade, DeliveryReason::noFloorKnown);
        return;
    }
    if (crest->state != ItemState::done)
    {
        d.mark (DeliveryStatus::failed, static_cast<DeliveryReason> (crest->reason));
        return;
    }
    const double* values = nullptr;
    const std::uint64_t count = 5 * s.rowCount;
    if (! job->floorMatches (*crest, d, e.analysis.crest, values) || values == nullptr || s.floorRows.length() < count)
    {
        d.mark (DeliveryStatus::failed, DeliveryReason::notPrepared);
        return;
    }
    std::copy (values, values + count, s.floorRows.data());
    s.floorApplied = 1;
    d.mark (DeliveryStatus::made, DeliveryReason::none);
}

// The pieces of a round on the team, the heaviest first: the chain, the band split's three
// shares (pieces 1 to 3, `multibandTeamShares` in order), the oversampling.
constexpr std::int32_t chainPiece = 0;
constexpr std::int32_t oversamplePiece = 4;

bool inRounds (const MasterEngine& e) noexcept
{
    return e.team != nullptr && e.team->members() > 1 && e.channels > 0 && e.store.rounds.channels == e.channels;
}

// The chain's piece of a round: `frames` frames from `from` rendered in the blocks a step without
// a team renders, the master's frames among them copied into round `round`; the count delivered.
bool renderRound (MasterEngine& e, std::uint8_t round, std::int64_t from, std::int64_t frames, std::int64_t& filled) noexcept
{
    EngineRunStore& s = e.store;
    filled = 0;
    for (std::int64_t done = 0; done < frames;)
    {
        const auto n = static_cast<std::int32_t> (std::min (mostFrames, frames - done));
        std::array<float*, 16> delivered {};
        std::int64_t deliver = 0;
        if (! e.renderDeliveredBlock (n, s.renderLength, from + done, delivered, deliver))
            return false;
        for (std::int32_t c = 0; c < e.channels; ++c)
            std::copy (delivered[static_cast<std::size_t> (c)], delivered[static_cast<std::size_t> (c)] + deliver,
                       s.rounds.deliveredRow (round, c) + filled);
        filled += deliver;
        done += n;
    }
    return true;
}

// The oversampling's piece of a round: the frames delivered in round `from`, put on the output's
// grid here rather than beside the chain, or for a kept master the kept frames it names,
// oversampled into round `into`.
bool oversampleRound (MasterEngine& e, std::uint8_t from, std::uint8_t into) noexcept
{
    DeliveryRounds& r = e.store.rounds;
    std::array<const float*, 16> rows {};
    if (e.delivery.keep != 0)
    {
        for (std::int32_t c = 0; c < e.channels; ++c)
            rows[static_cast<std::size_t> (c)] = e.keptPcm.get() + static_cast<std::int64_t> (c) * e.sourceFrames + r.deliveredFrom[from];
    }
    else
    {
        std::array<float*, 16> own {};
        for (std::int32_t c = 0; c < e.channels; ++c)
            own[static_cast<std::size_t> (c)] = r.deliveredRow (from, c);
        e.putOnGrid (own.data(), r.deliveredFrames[from]);
        std::copy (own.begin(), own.end(), rows.begin());
    }
    return e.store.levels->oversampleInto (rows.data(), e.channels, r.deliveredFrames[from], r.oversampledRound (into),
                                           DeliveryRounds::oversampledStride);
}

// One round of the render on the team: the chain renders the next frames of the current round
// while the other round's delivered frames are oversampled and its oversampled frames run
// through the band split's shares. The round's size does not follow the budget, so the frames
// meet the chain and the statistics in the same blocks and order whatever the steps are.
std::int32_t deliveryRoundStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    DeliveryRounds& r = s.rounds;
    LevelStatistics& levels = *s.levels;
    const std::uint8_t now = r.current;
    const auto before = static_cast<std::uint8_t> (1 - now);
    const bool kept = e.delivery.keep != 0;
    const std::int64_t frames = std::min (DeliveryRounds::roundFrames, s.renderLength - s.rendered);
    if (frames < 0 || (kept && e.keptPcm == nullptr))
        return deliveryEnds (e, DeliveryStatus::failed, DeliveryReason::renderFailed);
    if (kept)
    {
        r.deliveredFrom[now] = s.rendered;
        r.deliveredFrames[now] = frames;
    }

    std::int32_t pieces[5] {};
    std::int32_t count = 0;
    if (! kept && frames > 0)
        pieces[count++] = chainPiece;
    const bool sharesRun = r.oversampledFrames[before] > 0;
    for (std::int32_t share = 1; share <= 3 && sharesRun; ++share)
        pieces[count++] = share;
    const bool oversampleRuns = r.deliveredFrames[before] > 0;
    if (oversampleRuns)
        pieces[count++] = oversamplePiece;

    const MultibandCounters start = multibandCounters (levels.split);
    MultibandCounters reached[3] { start, start, start };
    std::uint64_t failures[3] {};
    std::int64_t filled = 0;
    bool chainOk = true;
    bool oversampleOk = true;
    e.team->run (count, [&] (std::int32_t i) noexcept
    {
        const std::int32_t piece = pieces[i];
        if (piece == chainPiece)
            chainOk = renderRound (e, now, s.rendered, frames, filled);
        else if (piece == oversamplePiece)
            oversampleOk = oversampleRound (e, before, now);
        else
            reached[piece - 1] = multibandShare (levels.split, multibandTeamShares[piece - 1], start, r.oversampledRound (before),
                                                 DeliveryRounds::oversampledStride, 4 * r.oversampledFrames[before], e.channels,
                                                 failures[piece - 1]);
    });

    if (! chainOk || ! oversampleOk || ! sameMultibandCounters (reached[0], reached[1]) || ! sameMultibandCounters (reached[0], reached[2]))
        return deliveryEnds (e, DeliveryStatus::failed, DeliveryReason::renderFailed);
    if (sharesRun)
    {
        const auto add = [] (std::uint64_t a, std::uint64_t b)
        { return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b; };
        levels.takeShares (reached[0], add (add (failures[0], failures[1]), failures[2]));
        r.oversampledFrames[before] = 0;
    }
    if (oversampleRuns)
    {
        r.oversampledFrames[now] = r.deliveredFrames[before];
        r.deliveredFrames[before] = 0;
    }
    if (! kept)
        r.deliveredFrames[now] = filled;
    r.current = before;
    s.rendered += frames;
    e.delivery.doneFrames = static_cast<std::uint64_t> (s.rendered);
    if (s.rendered >= s.renderLength && ! r.pending())
    {
        e.results.delivery.rateDiffers = e.sourceRate != e.chainRate ? 1 : 0;
        e.state = EngineState::deliveryFlush;
    }
    return goOn;
}
} // namespace

std::int32_t deliveryPrepareStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    DeliveryStats& d = e.results.delivery;
    const CrestSettings& setup = e.analysis.crest;
    d.sourceFrames = e.sourceFrames;
    d.setup = deliverySetupOf (setup);
    d.rateDiffers = e.sourceRate != e.chainRate ? 1 : 0;
    d.sourceRate = e.sourceRate;
    d.statisticsRows = nullptr;
    d.statisticsDoubles = 0;
    d.floorRows = nullptr;
    d.floorDoubles = 0;
    if (s.rowCapacity == 0 || s.levels == nullptr)
        return deliveryEnds (e, DeliveryStatus::failed, DeliveryReason::noRoom);

    if (e.delivery.keep == 0)
    {
        if (! prepareChain (e.chain, static_cast<double> (e.sourceRate), e.channels, e.plan.chain.layout))
            return deliveryEnds (e, DeliveryStatus::failed, DeliveryReason::notPrepared);
        ChainSettings landed;
        e.finalSettings (landed);
        e.chain.targetStages = landed.stages;
        e.chain.settingsApplied = 1;
        e.chain.rollPassTotals();
        s.renderLength = e.sourceFrames + e.chain.latency;
    }
    else
    {
        s.renderLength = e.sourceFrames;
    }

    s.levels->setup = setup;
    if (! s.levels->prepare (static_cast<double> (e.sourceRate), e.channels, e.sourceFrames))
        return deliveryEnds (e, DeliveryStatus::failed, DeliveryReason::notPrepared);
    d.sectionCount = static_cast<std::uint32_t> (std::min<std::int64_t> (s.levels->sectionCount, UINT32_MAX));
    s.rendered = 0;
    s.rounds.clear();
    e.delivery.doneFrames = 0;
    e.delivery.totalFrames = static_cast<std::uint64_t> (s.renderLength);
    e.state = EngineState::deliveryRender;
    return goOn;
}

std::int32_t deliveryRenderStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    // Once rounds run, a budget of no frames renders nothing rather than leave them pending.
    if (inRounds (e))
        return budget > 0 ? deliveryRoundStep (e) : budget == 0 ? goOn : deliveryEnds (e, DeliveryStatus::failed, DeliveryReason::renderFailed);
    const std::int64_t n = std::min ({ budget, mostFrames, s.renderLength - s.rendered });
    bool ok = n >= 0 && (e.delivery.keep == 0 || e.keptPcm != nullptr);
    if (ok && n > 0 && e.delivery.keep != 0)
    {
        std::array<const float*, 16> rows {};
        for (std::int32_t c = 0; c < e.channels; ++c)
            rows[static_cast<std::size_t> (c)] = e.keptPcm.get() + static_cast<std::int64_t> (c) * e.sourceFrames + s.rendered;
        ok = s.levels->process (rows.data(), e.channels, n);
    }
    else if (ok && n > 0)
    {
        ok = e.renderStatisticsBlock (static_cast<std::int32_t> (n), s.renderLength, s.rendered, *s.levels);
    }
    if (! ok)
        return deliveryEnds (e, DeliveryStatus::failed, DeliveryReason::renderFailed);
    s.rendered += n;
    e.delivery.doneFrames = static_cast<std::uint64_t> (s.rendered);
    if (s.rendered >= s.renderLength)
    {
        e.results.delivery.rateDiffers = e.sourceRate != e.chainRate ? 1 : 0;
        e.state = EngineState::deliveryFlush;
    }
    return goOn;
}

std::int32_t deliveryFlushStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    LevelStatistics& levels = *s.levels;
    if (levels.active != 0)
        levels.flush();
    s.rowCount = levels.active != 0 ? static_cast<std::uint64_t> (levels.windowCount()) : 0;
    e.results.delivery.noFrameLeftOut = levels.droppedFrames == 0 && levels.framesCounted == e.sourceFrames ? 1 : 0;
    const LevelStatistics::Failure failure = levels.failureKind();
    if (failure != LevelStatistics::noFailure || levels.active == 0 || s.rowCount == 0 || e.results.delivery.noFrameLeftOut == 0
        || s.rowCount > s.rowCapacity)
        return deliveryEnds (e, DeliveryStatus::failed, failure != LevelStatistics::noFailure ? DeliveryReason::noRoom : DeliveryReason::renderFailed);
    // The sections the statistics closed, not the room prepared for them: a floor report is
    // compared by the rows they make.
    e.results.delivery.sectionCount = static_cast<std::uint32_t> (std::clamp<std::int64_t> (levels.split.rowsStored, 0, UINT32_MAX));
    judgeProgrammeFloor (e);
    s.rowPosition = 0;
    e.delivery.size = s.rowCount;
    e.delivery.writtenFrames = 0;
    e.state = EngineState::deliveryRows;
    return goOn;
}

std::int32_t deliveryRowsStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    const LevelStatistics& levels = *s.levels;
    const std::uint64_t end = std::min<std::uint64_t> (s.rowCount, s.rowPosition + 128);
    for (std::uint64_t r = s.rowPosition; r < end; ++r)
    {
        double* row = s.rows.data() + 10 * r;
        for (std::int32_t k = 0; k < 5; ++k)
        {
            row[2 * k] = levels.windowPeak (static_cast<std::int64_t> (r), k);
            row[2 * k + 1] = levels.windowMeanSquare (static_cast<std::int64_t> (r), k);
        }
    }
    s.rowPosition = end;
    e.delivery.writtenFrames = end;
    if (end < s.rowCount)
        return goOn;
    DeliveryStats& d = e.results.delivery;
    d.statisticsRows = s.rows.data();
    d.statisticsDoubles = 10 * s.rowCount;
    d.floorRows = s.floorApplied != 0 ? s.floorRows.data() : nullptr;
    d.floorDoubles = s.floorApplied != 0 ? 5 * s.rowCount : 0;
    e.state = EngineState::finished;
    return goOn;
}
} // namespace vantrel::session::detail
