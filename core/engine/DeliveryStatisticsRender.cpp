#include "core/engine/EngineSteps.h"

#include <algorithm>

namespace vantrel::session::detail
{
namespace
{
std::int32_t deliveryEnds (MasterEngine& e, std::uint8_t status, std::uint8_t reason) noexcept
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
    if (crest == nullptr || job->floorMatches == nullptr || crest->state == static_cast<std::uint8_t> (ItemState::pending))
    {
        d.mark (deliveryNotMade, deliveryNoFloorKnown);
        return;
    }
    if (crest->state != static_cast<std::uint8_t> (ItemState::done))
    {
        d.mark (deliveryFailed, crest->reason);
        return;
    }
    const double* values = nullptr;
    const std::uint64_t count = 5 * s.rowCount;
    if (! job->floorMatches (*crest, d, e.analysis.crest, values) || values == nullptr || s.floorRows.length() < count)
    {
        d.mark (deliveryFailed, deliveryNotPrepared);
        return;
    }
    std::copy (values, values + count, s.floorRows.data());
    s.floorApplied = 1;
    d.mark (deliveryMade, deliveryNoReason);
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
        return deliveryEnds (e, deliveryFailed, deliveryNoRoom);

    if (e.delivery.keep == 0)
    {
        if (! prepareChain (e.chain, static_cast<double> (e.sourceRate), e.channels, e.plan.chain.layout))
            return deliveryEnds (e, deliveryFailed, deliveryNotPrepared);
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
        return deliveryEnds (e, deliveryFailed, deliveryNotPrepared);
    d.sectionCount = static_cast<std::uint32_t> (std::min<std::int64_t> (s.levels->sectionCount, UINT32_MAX));
    s.rendered = 0;
    e.delivery.doneFrames = 0;
    e.delivery.totalFrames = static_cast<std::uint64_t> (s.renderLength);
    e.state = EngineState::deliveryRender;
    return goOn;
}

std::int32_t deliveryRenderStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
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
        return deliveryEnds (e, deliveryFailed, deliveryRenderFailed);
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
        return deliveryEnds (e, deliveryFailed, failure != LevelStatistics::noFailure ? deliveryNoRoom : deliveryRenderFailed);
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
