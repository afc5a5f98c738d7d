#pragma once

#include "core/chain/OptionalNumber.h"

#include <cstdint>

namespace vantrel::session
{
/** Why the machine's high-pass corner is where it is. */
namespace hpfReason
{
inline constexpr std::uint8_t fromNote = 0;         ///< the lowest sounding note sets it
inline constexpr std::uint8_t floorAboveCutoff = 1; ///< the target's floor lies above the note's corner
inline constexpr std::uint8_t floorAboveNote = 2;   ///< the target's floor lies above the note itself
inline constexpr std::uint8_t top = 3;              ///< the note's corner lies above the machine's top
inline constexpr std::uint8_t noNote = 4;           ///< no lowest sounding note was found
inline constexpr std::uint8_t shortInput = 5;
inline constexpr std::uint8_t quietInput = 6;
inline constexpr std::uint8_t unmeasured = 7;       ///< the low end was not measured, or not yet
} // namespace hpfReason

/** Why the machine switches mono bass on or off. */
namespace monoBassReason
{
inline constexpr std::uint8_t lowLoss = 0;     ///< the loss is below the warning level: on
inline constexpr std::uint8_t warnLoss = 1;    ///< between the warning and the off level: on
inline constexpr std::uint8_t highLoss = 2;    ///< above the off level: off
inline constexpr std::uint8_t noLoss = 3;      ///< no loss reading, or not yet
inline constexpr std::uint8_t monoSource = 4;
inline constexpr std::uint8_t quietInput = 5;
} // namespace monoBassReason

/** The `machineWhy` codes of the stage decisions; a stage uses those that fit it. */
namespace machineWhy
{
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t notOffered = 1;
inline constexpr std::uint8_t monoSource = 2;
inline constexpr std::uint8_t byTarget = 3;   ///< the target rules it out: no peak clipper, a bit depth without dither
inline constexpr std::uint8_t unmeasured = 4; ///< the reading it needs is missing
inline constexpr std::uint8_t bySource = 5;   ///< the source speaks against it: anti-phase bass, needles the clipper should leave
inline constexpr std::uint8_t quietInput = 6;
inline constexpr std::uint8_t waiting = 7;    ///< its analysis has not ended
} // namespace machineWhy

/** How the machine placed the high-pass corner, for the stage notes. */
struct HpfMachineDetail
{
    std::uint8_t reason = hpfReason::unmeasured;
    double cutoff = 0.0;            ///< Hz
    OptionalInt note;               ///< MIDI note of the lowest sounding note
    OptionalNumber noteHz;
    OptionalNumber loss;            ///< what the note loses at the cutoff, dB
    std::uint8_t hpfValueState = 0; ///< filled by the chain resolution
    double hpfFq = 0.0;             ///< filled by the chain resolution
    std::int32_t hpfSlope = 0;      ///< filled by the chain resolution
};

/** How the machine decided mono bass, for the stage notes. */
struct MonoBassMachineDetail
{
    std::uint8_t reason = monoBassReason::noLoss;
    double crossover = 0.0;                   ///< the machine crossover, Hz
    OptionalNumber loss;                      ///< what making the bass mono takes, dB
    double soundingSeconds = 0.0;             ///< of bass the loss was measured on
    OptionalNumber covered;                   ///< seconds the low-end blocks cover, when not the whole source
    double whole = 0.0;                       ///< the source's length in seconds, with covered
    std::uint8_t monoBassOnAgainstMachine = 0; ///< filled by the chain resolution
    std::uint8_t monoBassValueState = 0;      ///< filled by the chain resolution
    double monoBassFq = 0.0;                  ///< filled by the chain resolution
};

/** What the machine found for the high-pass and mono bass, beyond their values. */
struct MachineDetail
{
    HpfMachineDetail hpf;
    MonoBassMachineDetail monoBass;
};
} // namespace vantrel::session
