#pragma once

#include "core/chain/OptionalNumber.h"

#include <cstdint>

namespace vantrel::session
{
/** Why the machine's high-pass corner is where it is; the stage notes choose their message by it. */
enum class HpfReason : std::uint8_t
{
    fromNote = 0,         ///< the lowest sounding note sets it
    floorAboveCutoff = 1, ///< the target's floor lies above the note's corner
    floorAboveNote = 2,   ///< the target's floor lies above the note itself
    top = 3,              ///< the note's corner lies above the machine's top
    noNote = 4,           ///< no lowest sounding note was found
    shortInput = 5,
    quietInput = 6,
    unmeasured = 7        ///< the low end was not measured, or not yet
};

/** Why the machine switches mono bass on or off. */
enum class MonoBassReason : std::uint8_t
{
    lowLoss = 0,  ///< the loss is below the warning level: on
    warnLoss = 1, ///< between the warning and the off level: on
    highLoss = 2, ///< above the off level: off
    noLoss = 3,   ///< no loss reading, or not yet
    monoSource = 4,
    quietInput = 5
};

/** Where the session's high-pass or mono-bass values stand against the machine's of today. */
enum class ValueState : std::uint8_t
{
    asMachine = 0, ///< the values are the machine's
    byHand = 1,    ///< they differ, and a hand value is set
    kept = 2,      ///< they differ without a hand value: stored machine values, as from a settings document
    off = 3        ///< the stage is switched off or not offered
};

/** How the machine placed the high-pass corner, for the stage notes. */
struct HpfMachineDetail
{
    HpfReason reason = HpfReason::unmeasured;
    double cutoff = 0.0;            ///< Hz
    OptionalInt note;               ///< MIDI note of the lowest sounding note
    OptionalNumber noteHz;
    OptionalNumber loss;            ///< what the note loses at the cutoff, dB
    ValueState hpfValueState = ValueState::asMachine; ///< filled by the chain resolution
    double hpfFq = 0.0;             ///< filled by the chain resolution
    std::int32_t hpfSlope = 0;      ///< filled by the chain resolution
};

/** How the machine decided mono bass, for the stage notes. */
struct MonoBassMachineDetail
{
    MonoBassReason reason = MonoBassReason::noLoss;
    double crossover = 0.0;                   ///< the machine crossover, Hz
    OptionalNumber loss;                      ///< what making the bass mono takes, dB
    double soundingSeconds = 0.0;             ///< of bass the loss was measured on
    OptionalNumber covered;                   ///< seconds the low-end blocks cover, when not the whole source
    double whole = 0.0;                       ///< the source's length in seconds, with covered
    std::uint8_t monoBassOnAgainstMachine = 0; ///< filled by the chain resolution
    ValueState monoBassValueState = ValueState::asMachine; ///< filled by the chain resolution
    double monoBassFq = 0.0;                  ///< filled by the chain resolution
};

/** What the machine found for the high-pass and mono bass, beyond their values. */
struct MachineDetail
{
    HpfMachineDetail hpf;
    MonoBassMachineDetail monoBass;
};
} // namespace vantrel::session
