/*
 * Starts a second gain search when a max-mode master's first one landed below its loudness floor.
 * Both searches run in the same object, so the first one's result and zone records are saved
 * before it is set up again.
 */
#include "core/engine/EngineSteps.h"

#include "core/chain/LoudnessModes.h"
#include "core/engine/LandingOutcome.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session::detail
{
std::int32_t beginSecondLanding (MasterEngine& e) noexcept
{
    const GainSearch& first = e.search;
    const SearchSettings& floorLanding = e.plan.search;
    const double floor = floorLanding.aim;
    const double landed = first.last.finalLoudness;
    // The tolerance widens the floor downwards: with a floor of -9 and a tolerance of 0.1, a
    // landing at -9.05 is near enough, while one at -9.3 starts the second search.
    if (! isMaxMode (static_cast<config::LoudnessMode> (e.plan.mode)) || e.firstLanding.secondLanding != 0
        || first.state != GainSearchState::landed || first.last.finished == 0 || ! std::isfinite (floor) || ! std::isfinite (landed)
        || ! (landed < floor - floorLanding.tolerance))
        return notDue;

    FirstLanding& kept = e.firstLanding;
    // While this mark is set, a later call returns notDue.
    kept.secondLanding = 1;
    kept.loudness = landed;
    kept.passes = first.passesRun;
    kept.work = first.last.stepCount;
    if (! zoneRecordsCopy (first, kept.records.data(), FirstLanding::mostRecords))
        return fail (e);
    // A negative row count would turn into a huge unsigned one.
    kept.recordCount = static_cast<std::uint32_t> (std::max (0, first.last.rowCount));

    // The stages the first search rendered with; the second starts where the first landed.
    const StageSettings& stages = e.plan.altStagesPresent != 0 ? e.plan.alternate.stages : e.plan.stages;
    SearchSettings settings = floorLanding;
    settings.aimOverReferenceDb = first.last.gainDb;
    e.chain.targetStages = stages;
    e.chain.settingsApplied = 1;
    RateConverter* const link = e.sourceRate != e.chainRate ? &e.converter : nullptr;
    const std::array<std::uint64_t, 2> start {};
    if (! e.search.setUp (e, e.feeder, stages, e.inputs.data(), e.sourceFrames, e.sourceRate, e.outputs.data(), e.channels,
                          e.outFrames, settings, start, link))
        return fail (e);
    e.state = EngineState::gainSearch;
    return goOn;
}
} // namespace vantrel::session::detail
