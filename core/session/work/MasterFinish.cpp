#include "core/session/work/MasterFinish.h"

#include "core/chain/LandingPlan.h"
#include "core/chain/LoudnessModes.h"
#include "core/chain/ModeLaws.h"
#include "core/messages/MessageIds.h"
#include "core/session/ResultNotes.h"
#include "core/tuning/sections/EngineTuning.h"

#include <optional>

namespace vantrel::session
{
void MasterResultNotes::add (const EngineMessage& message) noexcept
{
    if (count < capacity)
        messages[count++] = message;
}

namespace
{
void post (MasterResultNotes& notes, const EngineMessage& message) noexcept
{
    notes.add (message);
}

void post (MasterResultNotes& notes, const std::optional<EngineMessage>& message) noexcept
{
    if (message.has_value())
        notes.add (*message);
}
} // namespace

MasterResultNotes masterResultNotes (const MasterEngine& engine) noexcept
{
    MasterResultNotes notes;
    const SearchEndResults& result = engine.results;
    const EngineTuning* tuning = engineTuning();
    const bool maxMode = isMaxMode (static_cast<config::LoudnessMode> (result.mode));
    const double take = engine.search.settledStatistic();

    // The outcome is read again from the search; its pass records are not kept here.
    LandingOutcome outcome;
    std::array<PassRecord, passRecordCapacity> records {};
    if (! landingOutcome (engine.search, 0, 0, records.data(), passRecordCapacity, outcome))
        outcome = LandingOutcome {};

    const double tolerance = engine.pass.params.toleranceLu;
    LandingFigures figures;
    figures.budgetDb = tuning != nullptr ? limiterBudgetDb (tuning->tuning, result.target) : LandingFigures::nan;
    figures.takeDb = take;

    if (maxMode)
        post (notes, maxModeMessage (result, tuning != nullptr ? maxModeBudgetDb (tuning->tuning, result.mode)
                                                                       : LandingFigures::nan,
                                             take));
    else
        post (notes, landingMessage (result, outcome, tolerance, figures));

    const std::optional<EngineMessage> wall = landingWallDetailMessage (outcome);
    post (notes, wall);

    post (notes, curveLimiterMessage (result));
    post (notes, curve4CeilingMessage (result));
    post (notes, peaksAboveCeilingMessage (result));

    const std::optional<EngineMessage> gate = landingGateMessage (result, tolerance, figures);
    post (notes, gate);
    if (! gate.has_value() && ! maxMode && ! wall.has_value())
        post (notes, landingGapMessage (result));

    for (const CauseSlot& reason : result.causes)
        if (reason.valid != 0)
            post (notes, stopReasonMessage (reason));

    const CostReadings& costs = engine.store.costs;
    if (engine.plan.asIsKind == 0)
    {
        post (notes, shapeCostMessage (costs));
        post (notes, sectionCostMessage (costs));
        post (notes, sectionsCountMessage (costs));
        if (costs[impactLossWhole].present())
        {
            post (notes, crestCostMessage (costs));
            post (notes, bandsCostMessage (costs));
        }
        if (costs[limiterPumping].present())
            post (notes, pumpingCostMessage (costs));
        post (notes, limiterCostMessage (costs));
        post (notes, activeCostMessage (costs));
        post (notes, glueCostMessage (costs));
        post (notes, saturationCostMessage (costs));
    }

    post (notes, damageMessage (engine.store.grade));
    post (notes, lraChangeMessage (result.rangeChange));

    post (notes, vinylReadyMessage (result, engine.plan.vinyl));
    const VinylDepartures departures = vinylDepartureMessages (result, engine.plan.vinyl);
    for (std::uint8_t i = 0; i < departures.count; ++i)
        post (notes, departures.messages[i]);
    post (notes, vinylCheckedMessage (result, engine.plan.vinyl));
    return notes;
}

EngineMessage asIsDeliveryNote (const EnginePlan& plan) noexcept
{
    if (plan.landingDecided != 0)
        return landingNote627 (plan.asIsAtLufs, plan.asIsKind, plan.asIsPushDb, plan.asIsGainDb);
    if (plan.asIsKind == 1)
        return makeMessage (messageId::sourceDeliveryAsIs);
    return makeMessage2 (messageId::sourceDeliveryPeaksOnly, numberArg (plan.asIsGainDb, MessageUnit::db, 1),
                         numberArg (plan.asIsCeilingDbTp, MessageUnit::dbtp, 1));
}
} // namespace vantrel::session
