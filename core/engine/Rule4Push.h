#pragma once

#include "core/chain/CeilingApproachPlan.h"
#include "core/chain/PushTrial.h"
#include "core/engine/EngineStages.h"
#include "core/engine/ProbeRow.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** What the rule-4 push search leaves for the report of a curve-4 master: the trials, what the
    ceiling room and the fill took or added, the first passes and the pump model's readings. */
struct Rule4Report
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr int mostPasses = 32;

    double startTrialDb = nan;                  ///< the first trial: the second start reading less the first
    double pushDb = nan;                        ///< the push reading, after the room and the fill
    std::uint8_t overRoom = 0;
    double overRoomDb = 0.0;
    std::uint8_t filled = 0;
    double fillDb = 0.0;
    std::array<std::array<double, 5>, mostPasses> passes {}; ///< gain, offset, loudness, true peak, statistic
    std::int32_t passCount = 0;
    std::int32_t acceptedPass = -1;
    double pumpingAtAccepted = nan;             ///< the model's pumping at the accepted pass's push
    std::uint8_t peakOver = 0;
    double pumpingAtLimit = nan;                ///< the model's pumping at the plan's limiter push
    std::uint8_t capBelowLimit = 0;             ///< the pumping cap allows less than the limiter push
};

/** The push search of a rule-4 render as the gain search's steering runs it: its plan, its state,
    the trial waiting for its pass, the engine's two start readings, the stages whose envelope
    feeds the pump model, and the report. Reset with each run. */
struct Rule4Push
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    /** What a call of the push callback came to. */
    enum Status : std::int32_t
    {
        trialNamed = 0,     ///< a next trial is named
        searchDone = 1,     ///< no further trial: the search is done
        noReport = 2,       ///< the engine keeps no curve-4 report
        notPendingTrial = 3, ///< the latest pass did not run the pending trial
        noStartReading = 4  ///< the first start reading is not a number
    };

    CeilingApproachPlan plan;
    PushTrialState state;
    double pendingTrialDb = nan;
    double firstStartDb = nan;
    double secondStartDb = nan;
    EngineStages* stages = nullptr;             ///< not owned; null: no pump model
    std::uint8_t reportPresent = 0;
    Rule4Report report;
};

/** One call of the push search after `passCount` passes of the render (`passes`, in pass order;
    a pass's trial is its gain less its offset): the first call names the first trial and builds
    the pump model once; later calls check that the latest pass ran the pending trial, step the
    search with it and record the report. `accepted` and `next` take the step's answers. */
Rule4Push::Status pushTrialCallback (Rule4Push& push, const ProbeRow* passes, std::int32_t passCount, bool confirm,
                                     bool& accepted, double& next) noexcept;

/** `pushTrialCallback` as the gain search's steering hook; `user` is the `Rule4Push`. True when
    a next trial is named. */
bool pushTrialHook (void* user, const ProbeRow* rows, std::int32_t count, bool passes, bool& acceptNewest,
                    double& nextValue) noexcept;
} // namespace vantrel::session
