/*
 * Turns a refused request into the catalogue message that explains it. rejectionMessage is the
 * main path: it maps the code to a message id, checks that id's row and, for the three codes that
 * concern a field, finds the field's term from the request before fieldRejectionMessage fills in
 * the numbers. When a detail is lacking, the result falls back to a plainer message.
 */
#include "core/messages/RejectionMessages.h"

#include "core/messages/MessageIds.h"
#include "core/messages/MessageRow.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
// The "field" terms a refusal names (ids of the catalogue's term rows).
namespace field
{
constexpr std::uint16_t targetLufs = 3, targetTp = 4, hpfFq = 5, hpfSlope = 6, monoBassFq = 7, monoBassWidth = 8,
                        glueUpToDb = 9, saturationDrive = 10, saturationMix = 11, tiltDb = 13, limiterNeedles = 14,
                        limiterNeedlesDb = 15, lowDb = 16, audio = 17, saturationType = 55, bandsBody = 134,
                        bandsMud = 135, bandsForward = 136, bandsBrightness = 137, bandsAir = 138,
                        targetLoudnessMode = 149, glueMix = 151, glueThresholdDb = 154, glueRatio = 155,
                        glueKneeDb = 156, glueAttackMs = 157, glueReleaseMs = 158, limiterReleaseMs = 159,
                        limiterLookaheadMs = 160, limiterOversampling = 161, glueShare = 164, saturationShare = 165,
                        limiterCutShare = 166;
} // namespace field

constexpr std::uint8_t notFinite = 12, notOneOf = 13, outOfDomain = 14, deliveryFormat = 34;

// Turns the tables' 0, which marks a slot without a field, into nullopt.
std::optional<std::uint16_t> present (std::uint16_t term) noexcept
{
    return term != 0 ? std::optional<std::uint16_t> (term) : std::nullopt;
}

std::optional<std::uint16_t> fieldOf (const RefusedRequest& r) noexcept
{
    switch (r.requestKind)
    {
        case RequestKind::setLevels:
            return overrideFieldId (r.knob);
        case RequestKind::setStage:
        case RequestKind::clearStage:
            return rejectionDetailId (r.requestStage, r.knob);
        case RequestKind::loadSource:
            return field::audio;
        case RequestKind::settingsDocument:
            // Knob numbers overlap: knob 1 means targetTp without a stage but hpfFq in stage 0, so
            // the stage decides which table is read.
            return r.stage.has_value() ? rejectionDetailId (*r.stage, r.knob) : overrideFieldId (r.knob);
        default:
            return std::nullopt;
    }
}

/** True when a value truncated toward zero fits a signed 64-bit integer. */
bool fitsWhole (double v) noexcept
{
    // The upper bound is 2^63, one more than the largest signed 64-bit integer. That integer has
    // no exact double, so the test is a strict < against 2^63.
    return std::isfinite (v) && v > -9223372036854775809.0 && v < 9223372036854775808.0;
}
} // namespace

std::optional<std::uint16_t> rejectionMessageId (std::uint8_t code) noexcept
{
    // Codes 1 to 39 except 27 have a message; its id is the base id plus the code, so the
    // catalogue's rows must keep the order of the codes.
    if (code == 0 || code == 27 || code > 39)
        return std::nullopt;
    return static_cast<std::uint16_t> (messageId::rejections + code);
}

std::optional<std::uint16_t> rejectionDetailId (std::uint8_t stage, std::uint8_t knob) noexcept
{
    using namespace field;
    // By StageKind code, then knob index; 0 names no field. Saturation's index 3 is vacant.
    static constexpr std::uint16_t fields[9][9] = {
        { 0, hpfFq, hpfSlope },
        { 0, monoBassFq, monoBassWidth },
        { 0, glueUpToDb, glueMix, glueThresholdDb, glueRatio, glueKneeDb, glueAttackMs, glueReleaseMs, glueShare },
        { 0, saturationDrive, saturationMix, 0, saturationType, saturationShare },
        { 0, tiltDb },
        { limiterNeedles, limiterNeedlesDb, limiterReleaseMs, limiterLookaheadMs, limiterOversampling, limiterCutShare },
        { 0 },
        { 0, lowDb },
        { bandsBody, bandsMud, bandsForward, bandsBrightness, bandsAir },
    };
    // Short rows are filled up with zeros, so a knob a stage lacks gives 0 and then nullopt; stage
    // 2 with knob 3 gives glueThresholdDb. This check keeps both indices inside the table.
    if (stage >= 9 || knob >= 9)
        return std::nullopt;
    return present (fields[stage][knob]);
}

std::optional<std::uint16_t> overrideFieldId (std::uint8_t knob) noexcept
{
    static constexpr std::uint16_t fields[] = { field::targetLufs, field::targetTp, field::targetLoudnessMode };
    return knob < 3 ? std::optional<std::uint16_t> (fields[knob]) : std::nullopt;
}

MessageUnit rejectionFieldUnit (std::uint16_t fieldTerm) noexcept
{
    using namespace field;
    // A term not listed here is shown in dB, so a new field with another unit needs its own case.
    switch (fieldTerm)
    {
        case targetLufs:
            return MessageUnit::lufs;
        case targetTp:
            return MessageUnit::dbtp;
        case hpfFq:
        case monoBassFq:
            return MessageUnit::hz;
        case glueThresholdDb:
            return MessageUnit::dbfs;
        case glueAttackMs:
        case glueReleaseMs:
        case limiterReleaseMs:
        case limiterLookaheadMs:
            return MessageUnit::ms;
        case hpfSlope:
        case monoBassWidth:
        case saturationMix:
        case targetLoudnessMode:
        case glueMix:
        case glueRatio:
        case limiterOversampling:
        case glueShare:
        case saturationShare:
        case limiterCutShare:
            return MessageUnit::none;
        default:
            return MessageUnit::db;
    }
}

EngineMessage fieldRejectionMessage (std::uint8_t code, std::uint16_t fieldTerm, std::optional<double> value,
                                     std::optional<double> low, std::optional<double> high) noexcept
{
    const MessageArg f = termArg (fieldTerm);
    if (value.has_value())
    {
        // The value and both bounds share one unit; if either bound is missing, the plain message
        // is used.
        if (code == outOfDomain && low.has_value() && high.has_value())
        {
            const MessageUnit unit = rejectionFieldUnit (fieldTerm);
            return makeMessage4 (messageId::rejectedOutOfDomainValue, f, exactNumberArg (unit, *value),
                                 exactNumberArg (unit, *low), exactNumberArg (unit, *high));
        }
        // A value with no whole part to show (NaN, an infinity, beyond 64 bits) keeps the plain
        // message instead of a conversion without a result.
        if (code == notOneOf && fitsWhole (*value))
            return makeMessage2 (messageId::rejectedNotOneOfValue, f, integerArg (static_cast<std::int64_t> (*value)));
    }
    // Also the path for notFinite, whose value is never shown. The code is not checked here, so a
    // caller must pass one whose message takes just the field.
    return makeMessage1 (static_cast<std::uint16_t> (messageId::rejections + code), f);
}

std::optional<EngineMessage> rejectionMessage (const RefusedRequest& refusal) noexcept
{
    const std::optional<std::uint16_t> id = rejectionMessageId (refusal.code);
    if (! id.has_value())
        return std::nullopt;
    const MessageRow* row = findMessageRow (*id);
    // A row whose count is 0 gets no arguments, whatever the code, and the request's details are
    // dropped.
    if (row == nullptr || row->count == 0)
        return makeMessage (*id);
    // This has to come before the next test, which would return the message without the bits and
    // the rate.
    if (refusal.code == deliveryFormat)
        return makeMessage2 (*id, integerArg (refusal.deliveryBits),
                             numberArg (static_cast<double> (refusal.deliveryRate), MessageUnit::hz, 0));
    if (refusal.code != notFinite && refusal.code != notOneOf && refusal.code != outOfDomain)
        return makeMessage (*id);

    const std::optional<std::uint16_t> term = fieldOf (refusal);
    // The messages of these three codes name a field. A request without one, such as setStage on
    // stage 6, whose row is empty, gets the general contract message.
    if (! term.has_value())
        return makeMessage (messageId::rejectedContract);
    return fieldRejectionMessage (refusal.code, *term, refusal.value, refusal.low, refusal.high);
}
} // namespace vantrel::session
