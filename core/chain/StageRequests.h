#pragma once

#include "core/chain/KnobDomains.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/StageKind.h"
#include "core/chain/StageKnobs.h"
#include "core/messages/EngineMessage.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** One knob's value in a request. A real knob reads `number`; an on switch (0 or 1), a curve, a
    needles mode and a whole-number knob read `integer`. */
struct RequestedKnob
{
    bool present = false;
    double number = 0.0;
    std::int64_t integer = 0;
};

/** The most knobs a stage has, the saturation's vacant position included. */
inline constexpr int stageKnobCapacity = 9;

/** A stage-setting request: the stage and its knob values by knob index (saturation's index 3
    stays vacant). */
struct StageSettingRequest
{
    StageKind stage = StageKind::hpf;
    std::array<RequestedKnob, stageKnobCapacity> knobs {};

    /** Sets knob i to a real value. */
    StageSettingRequest& withNumber (int i, double value) noexcept;

    /** Sets knob i to a whole value (a switch, a curve, a mode, a slope or a factor). */
    StageSettingRequest& withInteger (int i, std::int64_t value) noexcept;
};

/** A clear request: one flag per knob of the stage, in knob order without saturation's vacant
    position (saturation: on, drive, mix, type, share). */
struct StageClearRequest
{
    StageKind stage = StageKind::hpf;
    std::array<bool, stageKnobCapacity> flags {};
};

/** Checks every present knob of the request against its domain, in knob order; the first
    failing knob names the rejection: `rejectedNotFinite` for a value that is not finite,
    `rejectedNotOneOf` for a value that is not one of the knob's values, `rejectedOutOfDomain` for
    one outside its domain. Accepted is `notRejected` on knob 255 (status 0xff00). sampleRate
    serves the "sourceNyquist" domains. */
Rejection validateStageSetting (const StageSettingRequest& request, const EngineTuning& tuning, std::uint32_t sampleRate) noexcept;

/** For a `rejectedNotOneOf` or `rejectedOutOfDomain` rejection whose knob is present in the
    request: records the value and the knob domain's bounds, or for a whole-number knob refused as
    not one of its values (the hpf slope, the limiter oversampling) the refused integer. */
void noteStageRejection (const StageSettingRequest& request, const EngineTuning& tuning, Rejection& rejection,
                         std::uint32_t sampleRate) noexcept;

/** True when the request carries no knob value, or the clear request no flag: it changes nothing. */
bool isEmptyStageSetting (const StageSettingRequest& request) noexcept;
bool isEmptyStageClear (const StageClearRequest& request) noexcept;

/** Writes every present knob of the request into the stage's hand value: reals with -0 stored
    as +0, switches, curves, modes and whole numbers as given. The machine values are not touched. */
void applyStageSetting (const StageSettingRequest& request, StageLayers& stages) noexcept;

/** Makes the hand value of every flagged knob absent. */
void clearStageSetting (const StageClearRequest& request, StageLayers& stages) noexcept;

/** The catalogue term naming a stage's knob in messages (`rejectionDetailId`); 0 when the knob
    has none. */
std::uint16_t knobFieldTerm (StageKind stage, std::uint8_t knob) noexcept;

/** The message of a rejection: for `rejectedNotFinite`, `rejectedNotOneOf` and
    `rejectedOutOfDomain` `fieldRejectionMessage` with the knob's field term and the recorded
    value and bounds, else 100 + reason. */
EngineMessage rejectionMessage (const Rejection& rejection, std::uint16_t fieldTerm) noexcept;
} // namespace vantrel::session
