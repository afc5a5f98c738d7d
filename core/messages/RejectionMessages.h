#pragma once

#include "core/messages/EngineMessage.h"
#include "core/messages/RequestKind.h"

#include <cstdint>
#include <optional>

namespace vantrel::session
{
/** What a refused request tells about itself, as the session's answer and the request carry it:
    the refusal code and its details, and which request it was. A plain record, so that the words
    of a refusal need nothing of the session itself. */
struct RefusedRequest
{
    /** The refusal code, 1..39. */
    std::uint8_t code = 0;
    /** The stage (a `StageKind` code) the answer names, when it names one. */
    std::optional<std::uint8_t> stage;
    /** The knob index within the stage or within the loudness overrides; 255 names none. */
    std::uint8_t knob = 255;
    /** Code 34: the delivery's bit depth and sample rate in Hz. */
    std::uint8_t deliveryBits = 0;
    std::uint32_t deliveryRate = 0;
    /** Codes 13 and 14: the refused value and the lowest and highest accepted values. */
    std::optional<double> value;
    std::optional<double> low;
    std::optional<double> high;
    /** The refused request's kind. */
    RequestKind requestKind = RequestKind::loadSource;
    /** Request kinds 3 and 4: the stage (a `StageKind` code) the request edits. */
    std::uint8_t requestStage = 0;
};

/** The message of a refusal code: 100 + code for codes 1..26 and 28..39; none for 0, 27 and 40
    and above. */
std::optional<std::uint16_t> rejectionMessageId (std::uint8_t code) noexcept;

/** The catalogue term (group "field") that names a stage's knob, by `StageKind` code and knob
    index; none for a knob without a field, the dither stage and stages 9 and above. */
std::optional<std::uint16_t> rejectionDetailId (std::uint8_t stage, std::uint8_t knob) noexcept;

/** The field term of a loudness override by knob index: 0 the loudness, 1 the ceiling, 2 the
    loudness mode; none for other indices. */
std::optional<std::uint16_t> overrideFieldId (std::uint8_t knob) noexcept;

/** The unit in which a field's values are shown in a refusal. */
MessageUnit rejectionFieldUnit (std::uint16_t fieldTerm) noexcept;

/** The message of a refused field value: 181 with the value truncated toward zero for code 13
    with a finite value; 180 with value, low and high in the field's unit, each with the decimals
    it needs, for code 14 with all three; else 100 + code with the field alone. */
EngineMessage fieldRejectionMessage (std::uint8_t code, std::uint16_t fieldTerm, std::optional<double> value,
                                     std::optional<double> low, std::optional<double> high) noexcept;

/** The refusal explained: none when the code has no message; the plain message for a code whose
    message takes no arguments; the delivery format for code 34; the refused field for codes 12,
    13 and 14, or message 131 when the request names no field. */
std::optional<EngineMessage> rejectionMessage (const RefusedRequest& refusal) noexcept;
} // namespace vantrel::session
