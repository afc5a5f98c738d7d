#pragma once

#include "core/chain/MachineDetail.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"
#include "core/chain/StageDecisions.h"

#include <cstdint>

namespace vantrel::session
{
/** Writes every stage's machine values for the target row and channel count before the source
    is considered: the tuning's stage switches, the row's floor, slope, crossover and low gain,
    the glue, saturation and limiter defaults. Non-finite values become 0; hand values are left
    alone. A "saturation.shape" outside the curve list stops the program. */
void stageDefaults (const EngineTuning& tuning, TargetRowIndex row, std::uint32_t channels, StageLayers& out) noexcept;

/** The machine values for the session's target and source: stageDefaults, then the high-pass
    corner from the lowest sounding note, mono bass from its loss, and each stage's why code
    and flags; a stage the session does not offer is switched off with why code 1. Writes the
    machine layers, the decisions' machineWhy, flag and waiting bytes and the whole detail;
    hand values and the decisions' other fields are left alone. */
void machineStageValues (const SessionTuning& tuning, StageLayers& out, StageDecisions& decisions, MachineDetail& detail) noexcept;

/** Places the machine's high-pass corner: the highest at which the lowest sounding note loses
    at most the row's "noteLossDb" through the machine slope, within the row's floor and
    "hpf.machineTopHz"; the floor while the low end is unmeasured, quiet or short. */
void decideHpfMachine (const SessionTuning& tuning, HpfValues& machine, StageDecision& decision, HpfMachineDetail& detail) noexcept;

/** Switches mono bass on when making the bass mono at the machine crossover loses at most
    "monoBass.loss.offAboveDb", off otherwise or without a reading; never on a mono source. */
void decideMonoBassMachine (const SessionTuning& tuning, MonoBassValues& machine, StageDecision& decision,
                            MonoBassMachineDetail& detail) noexcept;
} // namespace vantrel::session
